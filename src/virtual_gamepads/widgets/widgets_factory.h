#pragma once

#include "platform/node.h"
#include "tuvi/lib/widget_factory_task.h"
#include "virtual_gamepads/widgets/gamepad_config.h"

#include <QObject>
#include <array>

namespace virtual_gamepads {

// Publishes the gamepad widget factories when it enters the tree; they
// all make the action widget, each with its own starting configuration.
class WidgetsFactory : public QObject, public platform::Node {
    Q_OBJECT
  public:
    static inline const QString PRODUCT_ID = QStringLiteral("virtual_gamepads.action_widget");

    explicit WidgetsFactory(QObject* parent = nullptr);
    void ready() override;

    static QObject* create_stick_widget();
    static QObject* create_dpad_widget();
    static QObject* create_1button_widget();
    static QObject* create_2button_widget();
    static QObject* create_trigger_widget();
    int task_id(int type) const { return mTasks.at(size_t(type)).id(); }

  private:
    std::array<tuvi::WidgetFactoryTask, NUM_TYPES> mTasks;
    bool mStarted = false;
};

} // namespace virtual_gamepads
