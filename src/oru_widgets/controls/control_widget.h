#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"
#include "touch_hold.h"
#include "tuvi/lib/widget_contract.h"

#include <QPointF>
#include <QVariantMap>
#include <QWidget>
#include <map>

namespace oru_widgets {

class SettingsForm;

// One setting of a control as its settings screen shows it.
struct SettingField {
    enum Kind { Number, Integer, Bool, Choice, Text };
    QString key;
    QString label;
    Kind kind = Number;
    QStringList choices; // Choice: the values offered
};

// What the control widgets share: per value channel an output port (what the
// finger sets) and an input port of the same name (feedback, shown without
// being put out again), a "touched" output (1 while a finger holds it, 0
// after), the touch rules of TouchHold, and settings that are saved with the
// panel as a JSON text and edited on the settings screen.
class ControlWidget : public QWidget,
                      public platform::Node,
                      public tuvi::WidgetFrameInputReceiver,
                      public tuvi::WidgetGuis,
                      public tuvi::WidgetConfig {
    Q_OBJECT
  public:
    ~ControlWidget() override;

    void ready() override;
    void ending() override;

    QVariantMap settings() const { return mSettings; }
    // Missing or unusable entries take the defaults.
    void set_settings(const QVariantMap& settings);
    QVariant value(const QString& channel) const { return mValues.value(channel); }
    bool touched() const { return mHold.held(); }
    QStringList channels() const { return mChannels; }
    const QList<SettingField>& fields() const { return mFields; }

    QObject* get_main_gui() override { return this; }
    QObject* get_config_gui() override;
    QVariant create_widget_config_string() override;
    bool load_widget_config_string(const QVariant& text) override;
    void _widget_frame_input(const platform::InputEvent& event) override;

  protected:
    ControlWidget(const QString& object_name, const QStringList& channels, bool touchable,
                  const QVariantMap& defaults, const QList<SettingField>& fields);

    // The settings as they now are (after set_settings).
    virtual void settings_changed() {}
    virtual void pressed(const QPointF&) {}
    virtual void dragged(const QPointF&) {}
    virtual void released(const QPointF&) {}
    // A feedback value to show; the default shows it as it came.
    virtual QVariant feedback_value(const QString&, const QVariant& v) { return v; }

    // Sets a channel's value and puts it out when it changed.
    void put_value(const QString& channel, const QVariant& value);
    // Sets a channel's value without putting it out.
    void show_value(const QString& channel, const QVariant& value);
    double setting_number(const QString& key) const;
    bool setting_bool(const QString& key) const;
    QString setting_text(const QString& key) const;

  private:
    void apply_feedback(const QString& channel, const QVariant& value);

    QStringList mChannels;
    bool mTouchable;
    QVariantMap mDefaults;
    QVariantMap mSettings;
    QList<SettingField> mFields;
    QHash<QString, QVariant> mValues;
    TouchHold mHold;
    struct Ports {
        data_router::PortHandle out;
        data_router::PortHandle in;
    };
    std::map<QString, Ports> mPorts;
    data_router::PortHandle mTouched;
    QWidget* mConfigHolder = nullptr;
    SettingsForm* mForm = nullptr;
    bool mStarted = false;
};

// A setting value as text for the form, and a text as the value it stands for
// (a number when it reads as one, true/false for those words, else the text).
QVariant parse_setting_value(const QString& text);

} // namespace oru_widgets
