#pragma once

#include "tuvi/lib/widget_contract.h"
#include "virtual_gamepads/widgets/gamepad_config.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace virtual_gamepads {

// A slider with its value label, as "<name>/slider" and "<name>/value_label".
class ValueSlider : public QWidget {
    Q_OBJECT
  public:
    ValueSlider(const QString& name, const QString& title, int min, int max, QWidget* parent);
    QSlider* slider() const { return mSlider; }
    QLabel* value_label() const { return mValue; }
    // Shows `value` on the label.
    std::function<QString(int)> format = [](int v) { return QString::number(v); };
    void show_value(int value);

  private:
    QSlider* mSlider;
    QLabel* mValue;
};

// The page of one mode's settings: radius and dead zone (stick, d-pad) or the
// button number. It writes what the user sets into its sub-object of the pad
// configuration and asks for the pads to be built again.
class ModeConfigGui : public QWidget {
    Q_OBJECT
  public:
    ModeConfigGui(const QString& sub_key, QWidget* parent);

    std::function<void(const QString& key, int value)> changed;
    void load_stick_config(const QVariantMap& sub) { load(sub); }
    void load_dpad_config(const QVariantMap& sub) { load(sub); }
    void load_button_config(const QVariantMap& sub) { load(sub); }
    ValueSlider* radius() const { return mRadius; }
    ValueSlider* threshold() const { return mThreshold; }
    ValueSlider* button_num() const { return mButton; }

  private:
    void load(const QVariantMap& sub);
    void on_radius(int value);
    void update_threshold_range(int radius);

    QString mSubKey;
    ValueSlider* mRadius = nullptr;
    ValueSlider* mThreshold = nullptr;
    ValueSlider* mButton = nullptr;
    bool mLoading = false;
};

// The settings of one pad: its mode and the mode's page.
class TouchpadConfigGui : public QWidget {
    Q_OBJECT
  public:
    explicit TouchpadConfigGui(QWidget* parent);

    // Called with the changed sub-object ("" for the mode), key and value.
    std::function<void(const QString& sub, const QString& key, const QVariant& value)> changed;
    void load_touchpad_config(const QVariantMap& pad);
    void set_mode(const QString& mode);
    QButtonGroup* mode_buttons() const { return mModeButtons; }
    QStackedWidget* tabs() const { return mTabs; }
    ModeConfigGui* stick_page() const { return mStick; }
    ModeConfigGui* dpad_page() const { return mDpad; }
    ModeConfigGui* button_page() const { return mButton; }

  private:
    QButtonGroup* mModeButtons;
    QStackedWidget* mTabs;
    ModeConfigGui* mStick;
    ModeConfigGui* mDpad;
    ModeConfigGui* mButton;
};

// The configuration GUI of a gamepad widget: one or two pads, and the page of
// the chosen pad. Every change rebuilds the pads at once.
class ConfigGui : public QWidget, public tuvi::ConfigGoBack {
    Q_OBJECT
  public:
    explicit ConfigGui(QWidget* parent = nullptr);

    // Asked after every change of the configuration.
    std::function<void()> reload_main_gui;

    void load_widget_config(const SharedConfig& config);
    void configure_pad(int index);
    int configured_pad() const { return mPad; }
    bool go_back() override { return false; }

    QPushButton* pad1_button() const { return mPad1; }
    QPushButton* pad2_button() const { return mPad2; }
    QPushButton* two_pads_button() const { return mTwoPads; }
    TouchpadConfigGui* touchpad_page() const { return mPage; }

  private:
    SharedConfig mConfig;
    int mPad = 0;
    QPushButton* mPad1;
    QPushButton* mPad2;
    QPushButton* mTwoPads;
    TouchpadConfigGui* mPage;
};

} // namespace virtual_gamepads
