#include "widget_panels_module.h"

#include "platform/end.h"
#include "platform/icons.h"
#include "platform/node.h"
#include "platform/scene_registry.h"
#include "tuvi/lib/canvas.h"
#include "widget_panel_task.h"
#include "widget_panels_main_gui.h"

namespace widget_panels {

MainGuiTask::MainGuiTask(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("main_gui_task"));
    mIcon = platform::load_icon(QStringLiteral("widget_panels/icons/widget_panels.svg"), 48);
    mCanvas = new tuvi::Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    mCanvas->set_min_size(QSize(320, 240));
    mGui = new WidgetPanelsMainGui;
    mCanvas->set_content(mGui);
}

MainGuiTask::~MainGuiTask() {
    mTask.reset();
}

void MainGuiTask::show() {
    if (mTask.is_added())
        return;
    mTask.set_name(QStringLiteral("Widget Panels"));
    mTask.set_icon(mIcon);
    mTask.set_canvas(mCanvas);
    mTask.add();
}

void MainGuiTask::hide() {
    mTask.reset();
}

WidgetPanelsModule::WidgetPanelsModule() {
    setObjectName(QStringLiteral("widget_panels"));
    mMainTask = new MainGuiTask(this);
    mPanelTasks = new QObject(this);
    mPanelTasks->setObjectName(QStringLiteral("widget_panel_tasks"));
}

// Panel tasks are nested under the main task: they go first.
WidgetPanelsModule::~WidgetPanelsModule() {
    delete mPanelTasks;
}

void WidgetPanelsModule::ready() {
    if (mStarted)
        return;
    mStarted = true;
    mMainTask->show();
    mMainTask->get_gui()->initialize(this);
}

void WidgetPanelsModule::ending() {
    for (QObject* t : mPanelTasks->children())
        if (auto* task = qobject_cast<WidgetPanelTask*>(t))
            task->ending();
    mMainTask->hide();
}

WidgetPanelTask* WidgetPanelsModule::panel_task(const QString& id) const {
    return mPanelTasks->findChild<WidgetPanelTask*>(
        QStringLiteral("widget_panel_") + id + QStringLiteral("_task"), Qt::FindDirectChildrenOnly);
}

WidgetPanelTask* WidgetPanelsModule::show_widget_panel(const QString& id, const QString& label,
                                                       bool shown) {
    if (WidgetPanelTask* existing = panel_task(id))
        return existing;
    auto* task = new WidgetPanelTask;
    task->setParent(mPanelTasks);
    task->initialize(id, label, mMainTask->get_task_id(), shown);
    return task;
}

void WidgetPanelsModule::hide_widget_panel(const QString& id) {
    if (WidgetPanelTask* task = panel_task(id))
        platform::end(task);
}

void register_scenes() {
    platform::register_scene<WidgetPanelsModule>(QStringLiteral("widget_panels/widget_panels"));
}

} // namespace widget_panels
