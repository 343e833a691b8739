#pragma once

#include "platform/node.h"
#include "tuvi/task_handle.h"

#include <QImage>
#include <QObject>

namespace tuvi {
class Canvas;
}

namespace widget_panels {

class WidgetPanelTask;
class WidgetPanelsMainGui;

// The main task "Widget Panels" with the main screen.
class MainGuiTask : public QObject {
    Q_OBJECT
  public:
    explicit MainGuiTask(QObject* parent);
    ~MainGuiTask() override;
    void show();
    void hide();
    int get_task_id() const { return mTask.id(); }
    WidgetPanelsMainGui* get_gui() const { return mGui; }
    tuvi::Canvas* canvas() const { return mCanvas; }

  private:
    QImage mIcon;
    tuvi::Canvas* mCanvas;
    WidgetPanelsMainGui* mGui;
    tuvi::TaskHandle mTask;
};

// The module "widget_panels": the main task and one task object per listed panel.
class WidgetPanelsModule : public QObject, public platform::Node {
    Q_OBJECT
  public:
    WidgetPanelsModule();
    ~WidgetPanelsModule() override;

    void ready() override;
    void ending() override;

    // Makes and initialises the panel's task object (nothing when it exists).
    WidgetPanelTask* show_widget_panel(const QString& id, const QString& label, bool shown = true);
    // Destroys the panel's task object at once, with its task and widgets.
    void hide_widget_panel(const QString& id);
    WidgetPanelTask* panel_task(const QString& id) const;

    MainGuiTask* main_gui_task() const { return mMainTask; }
    QObject* widget_panel_tasks() const { return mPanelTasks; }

  private:
    MainGuiTask* mMainTask;
    QObject* mPanelTasks;
    bool mStarted = false;
};

void register_scenes();

} // namespace widget_panels
