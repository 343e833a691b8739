#pragma once

#include <QWidget>

namespace tuvi {
class CanvasWindow;
}

namespace oru_widgets {

// Shows another task's canvas in its window.
class TaskWidget : public QWidget {
    Q_OBJECT
  public:
    TaskWidget();
    // Shows the canvas of that task and takes its size; nothing for an unknown task.
    void display_task(int task_id);
    int task_id() const { return mTaskId; }
    tuvi::CanvasWindow* window() const { return mWindow; }

  private:
    int mTaskId = -1;
    tuvi::CanvasWindow* mWindow;
};

} // namespace oru_widgets
