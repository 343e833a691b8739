#pragma once

#include "platform/node.h"
#include "tuvi/task_handle.h"
#include "widget_panel_task.h"

#include <QImage>
#include <QObject>
#include <QPointer>

namespace tuvi {
class Canvas;
}

namespace widget_panels {

class WidgetPanelsMainGui;
struct HostListKind;

// The main task of a hosts module with the list screen.
class MainGuiTask : public QObject {
    Q_OBJECT
  public:
    MainGuiTask(QObject* parent, const QString& name, const QString& icon,
                const HostListKind& list);
    ~MainGuiTask() override;
    void show();
    void hide();
    int get_task_id() const { return mTask.id(); }
    WidgetPanelsMainGui* get_gui() const { return mGui; }
    tuvi::Canvas* canvas() const { return mCanvas; }

  private:
    QString mName;
    QImage mIcon;
    tuvi::Canvas* mCanvas;
    WidgetPanelsMainGui* mGui;
    tuvi::TaskHandle mTask;
};

// What a hosts module is: its name, its main task, the holder of its host task
// objects and what those are, and its list screen.
struct HostsModuleKind {
    QString name;
    QString main_task_name;
    QString main_icon;
    QString tasks_holder;
    HostTaskKind task;
};

// A module that keeps a list of hosts (panels, grids): the main task with the
// list and one task object per listed host, nested under the main task.
class HostsModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    HostsModule(const HostsModuleKind& kind, const HostListKind& list);
    ~HostsModule() override;

    void ready() override;
    void ending() override;

    // Makes and initialises the host's task object (nothing when it exists), with
    // the port prefix it was made with (none: the kind's prefix of id and label).
    WidgetPanelTask* show_host(const QString& id, const QString& label, bool shown = true,
                               const QString& prefix = QString());
    // Destroys the host's task object at once, with its task and widgets.
    void hide_host(const QString& id);
    WidgetPanelTask* host_task(const QString& id) const;

    MainGuiTask* main_gui_task() const { return mMainTask; }
    QObject* host_tasks() const { return mHostTasks; }

  private:
    HostsModuleKind mKind;
    MainGuiTask* mMainTask;
    QPointer<QObject> mHostTasks;
    bool mStarted = false;
};

} // namespace widget_panels
