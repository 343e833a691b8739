#pragma once

#include "platform/node.h"
#include "tuvi/lib/widget_contract.h"
#include "virtual_gamepads/widgets/gamepad_config.h"

#include <QWidget>

namespace virtual_gamepads {

class ConfigGui;
class MainGui;

// The gamepad action widget: one or two pads over its area ("main_gui") and
// their settings ("config_canvas/config_gui"); its configuration is saved as a
// JSON text with the host.
class ActionWidget : public QWidget,
                     public platform::Node,
                     public tuvi::WidgetGuis,
                     public tuvi::WidgetConfig {
    Q_OBJECT
  public:
    ActionWidget();
    ~ActionWidget() override;

    // Before the widget enters the tree. It also gives the values a partial
    // saved configuration lacks.
    void set_initial_config(const QVariantMap& config);
    void ready() override;

    QObject* get_main_gui() override;
    QObject* get_config_gui() override;
    MainGui* main_gui() const { return mMainGui; }
    ConfigGui* config_gui() const { return mConfigGui; }
    QVariantMap config() const { return mConfig ? *mConfig : QVariantMap(); }
    SharedConfig shared_config() const { return mConfig; }

    QVariant create_widget_config_string() override;
    bool load_widget_config_string(const QVariant& text) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void load_config(const QVariantMap& config);

    SharedConfig mConfig;
    QVariantMap mInitialConfig;
    bool mHasInitial = false;
    bool mStarted = false;
    MainGui* mMainGui;
    ConfigGui* mConfigGui;
};

} // namespace virtual_gamepads
