#include "virtual_gamepads_module.h"

#include "platform/scene_registry.h"
#include "widgets/action_widget/action_widget.h"
#include "widgets/widgets_factory.h"

namespace virtual_gamepads {

VirtualGamepadsModule::VirtualGamepadsModule() {
    setObjectName(QStringLiteral("virtual_gamepads"));
    mFactory = new WidgetsFactory(this);
}

void register_scenes() {
    platform::register_scene<VirtualGamepadsModule>(
        QStringLiteral("virtual_gamepads/virtual_gamepads"));
    platform::register_scene<ActionWidget>(
        QStringLiteral("virtual_gamepads/widgets/action_widget/action_widget"));
}

} // namespace virtual_gamepads
