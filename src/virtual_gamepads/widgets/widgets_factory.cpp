#include "widgets_factory.h"

#include "action_widget/action_widget.h"
#include "gamepad_config.h"

namespace virtual_gamepads {

namespace {
QObject* create(int type) {
    auto* w = new ActionWidget;
    w->set_initial_config(get_default_config(type));
    return w;
}
} // namespace

WidgetsFactory::WidgetsFactory(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("widgets_factory"));
}

QObject* WidgetsFactory::create_stick_widget() {
    return create(TYPE_STICK);
}
QObject* WidgetsFactory::create_dpad_widget() {
    return create(TYPE_DPAD);
}
QObject* WidgetsFactory::create_1button_widget() {
    return create(TYPE_SINGLE_BUTTON);
}
QObject* WidgetsFactory::create_2button_widget() {
    return create(TYPE_DUAL_BUTTON);
}
QObject* WidgetsFactory::create_trigger_widget() {
    return create(TYPE_TRIGGER);
}

void WidgetsFactory::ready() {
    if (mStarted)
        return;
    mStarted = true;
    mTasks[TYPE_STICK].publish(QStringLiteral("Gamepad Widget (Stick)"), PRODUCT_ID,
                               &create_stick_widget, QStringLiteral("Stick"));
    mTasks[TYPE_DPAD].publish(QStringLiteral("Gamepad Widget (DPad)"), PRODUCT_ID,
                              &create_dpad_widget, QStringLiteral("D-pad"));
    mTasks[TYPE_SINGLE_BUTTON].publish(QStringLiteral("Gamepad Widget (1 Button)"), PRODUCT_ID,
                                       &create_1button_widget, QStringLiteral("Button"));
    mTasks[TYPE_DUAL_BUTTON].publish(QStringLiteral("Gamepad Widget (2 Buttons)"), PRODUCT_ID,
                                     &create_2button_widget, QStringLiteral("Buttons"));
    mTasks[TYPE_TRIGGER].publish(QStringLiteral("Gamepad Widget (Trigger)"), PRODUCT_ID,
                                 &create_trigger_widget, QStringLiteral("Trigger"));
}

} // namespace virtual_gamepads
