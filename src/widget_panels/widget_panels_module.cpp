#include "widget_panels_module.h"

#include "new_gamepad_dialog.h"
#include "platform/scene_registry.h"
#include "widget_panels_main_gui.h"

namespace widget_panels {

WidgetPanelsModule::WidgetPanelsModule()
    : HostsModule({QStringLiteral("widget_panels"), QStringLiteral("Widget Panels"),
                   QStringLiteral("widget_panels/icons/widget_panels.svg"),
                   QStringLiteral("widget_panel_tasks"), panel_task_kind()},
                  panel_list_kind()) {
    NewGamepadDialog::attach(main_gui_task()->get_gui(), this);
}

void register_scenes() {
    platform::register_scene<WidgetPanelsModule>(QStringLiteral("widget_panels/widget_panels"));
}

} // namespace widget_panels
