#include "hosts_module.h"

#include "platform/end.h"
#include "platform/icons.h"
#include "platform/node.h"
#include "tuvi/lib/canvas.h"
#include "widget_panel_task.h"
#include "widget_panels_main_gui.h"

namespace widget_panels {

MainGuiTask::MainGuiTask(QObject* parent, const QString& name, const QString& icon,
                         const HostListKind& list)
    : QObject(parent), mName(name) {
    setObjectName(QStringLiteral("main_gui_task"));
    mIcon = platform::load_icon(icon, 48);
    mCanvas = new tuvi::Canvas(this);
    mCanvas->setObjectName(QStringLiteral("canvas"));
    mCanvas->set_min_size(QSize(320, 240));
    mGui = new WidgetPanelsMainGui(list);
    mCanvas->set_content(mGui);
}

MainGuiTask::~MainGuiTask() {
    mTask.reset();
}

void MainGuiTask::show() {
    if (mTask.is_added())
        return;
    mTask.set_name(mName);
    mTask.set_icon(mIcon);
    mTask.set_canvas(mCanvas);
    mTask.add();
}

void MainGuiTask::hide() {
    mTask.reset();
}

HostsModule::HostsModule(const HostsModuleKind& kind, const HostListKind& list) : mKind(kind) {
    setObjectName(kind.name);
    mMainTask = new MainGuiTask(this, kind.main_task_name, kind.main_icon, list);
    mHostTasks = new QObject(this);
    mHostTasks->setObjectName(kind.tasks_holder);
}

// Host tasks are nested under the main task: they go first.
HostsModule::~HostsModule() {
    delete mHostTasks.data();
}

void HostsModule::ready() {
    if (mStarted)
        return;
    mStarted = true;
    mMainTask->show();
    mMainTask->get_gui()->initialize(this);
}

void HostsModule::ending() {
    for (QObject* t : mHostTasks->children())
        if (auto* task = qobject_cast<WidgetPanelTask*>(t))
            task->ending();
    mMainTask->hide();
}

WidgetPanelTask* HostsModule::host_task(const QString& id) const {
    return mHostTasks->findChild<WidgetPanelTask*>(
        mKind.task.object_prefix + id + mKind.task.object_suffix, Qt::FindDirectChildrenOnly);
}

WidgetPanelTask* HostsModule::show_host(const QString& id, const QString& label, bool shown,
                                        const QString& prefix) {
    if (WidgetPanelTask* existing = host_task(id))
        return existing;
    auto* task = new WidgetPanelTask(mKind.task);
    task->setParent(mHostTasks);
    task->initialize(id, label, mMainTask->get_task_id(), shown, prefix);
    return task;
}

void HostsModule::hide_host(const QString& id) {
    if (WidgetPanelTask* task = host_task(id))
        platform::end(task);
}

} // namespace widget_panels
