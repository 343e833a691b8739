#include "widget_grid_module.h"

#include "platform/end.h"
#include "platform/node.h"
#include "platform/paths.h"
#include "platform/scene_registry.h"
#include "tuvi/log.h"
#include "tuvi/services/widgets_service.h"
#include "tuvi/tuvi.h"
#include "widget_grid_control.h"
#include "widget_panels/widget_panel_gui.h"
#include "widget_panels/widget_panel_task.h"
#include "widget_panels/widget_panels_main_gui.h"

namespace widget_grid {

namespace {

widget_panels::HostKind grid_kind() {
    return {QStringLiteral("widget_grid_editor_gui"),
            QStringLiteral("grid_control"),
            WidgetGridModule::GRIDS_DIR,
            QStringLiteral("widget_grid_editor_"),
            WidgetGridModule::SERVICE_NAME,
            [] { return new WidgetGridControl; },
            QStringLiteral("output_node_selector"),
            QStringLiteral("input_node_selector")};
}

widget_panels::HostTaskKind grid_task_kind() {
    return {
        QString(), QString(), QStringLiteral("widget_grid/icons/widget_grid.svg"),
        [](const QString& id, const QString&) { return QStringLiteral("tuvi/widget_grid_") + id; },
        grid_kind};
}

widget_panels::HostListKind grid_list_kind() {
    return {QStringLiteral("widget_grids_main_gui"),
            QStringLiteral("Widget grids"),
            WidgetGridModule::GRIDS_DIR,
            WidgetGridModule::LIST_FILE,
            QStringLiteral("Widget Grid "),
            QStringLiteral("The grid's port names follow its number, not its label."),
            QStringLiteral("No grids yet. Tap New to make one.")};
}

} // namespace

WidgetGridService::WidgetGridService(WidgetGridModule* module) : mModule(module) {
    setObjectName(WidgetGridModule::SERVICE_NAME);
}

widget_panels::WidgetPanelTask* WidgetGridService::add_widget_grid_editor() {
    return mModule ? mModule->add_widget_grid_editor() : nullptr;
}

WidgetGridModule::WidgetGridModule()
    : HostsModule({QStringLiteral("widget_grid"), QStringLiteral("Widget Grids"),
                   QStringLiteral("widget_grid/icons/widget_grids.svg"),
                   QStringLiteral("widget_grid_editors"), grid_task_kind()},
                  grid_list_kind()) {}

// The editors go before the service they take their factories from.
WidgetGridModule::~WidgetGridModule() {
    delete widget_grid_editors();
    delete mService.data();
}

void WidgetGridModule::ready() {
    if (mReady)
        return;
    mReady = true;
    tuvi::log_debug(this, QStringLiteral("starting"));
    platform::make_user_dir(GRIDS_DIR);
    auto* service = new WidgetGridService(this);
    tuvi::Tuvi* c = tuvi::core();
    if (c && c->add_service(service)) {
        mService = service;
    } else {
        platform::end(service);
        tuvi::log_error(this, QStringLiteral("Unable to add widget_grid service"));
    }
    HostsModule::ready();
    tuvi::log_notice(this, QStringLiteral("Ready"));
}

widget_panels::WidgetPanelTask* WidgetGridModule::add_widget_grid_editor() {
    widget_panels::WidgetPanelsMainGui* list = main_gui_task()->get_gui();
    const QStringList before = [&] {
        QStringList ids;
        for (auto* item : list->items())
            ids << item->objectName();
        return ids;
    }();
    list->new_panel();
    for (auto* item : list->items())
        if (!before.contains(item->objectName()))
            return host_task(item->objectName());
    return nullptr;
}

WidgetGridControl* grid_of(const widget_panels::WidgetPanelTask* editor) {
    return editor ? qobject_cast<WidgetGridControl*>(editor->gui()->host()) : nullptr;
}

void register_scenes() {
    platform::register_scene<WidgetGridModule>(QStringLiteral("widget_grid/widget_grid"));
}

} // namespace widget_grid
