#include "task_widget.h"

#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/tuvi.h"

namespace oru_widgets {

TaskWidget::TaskWidget() {
    setObjectName(QStringLiteral("task_widget"));
    setStyleSheet(QStringLiteral("#task_widget { background: #2b3846; }"));
    resize(160, 120);
    mWindow = new tuvi::CanvasWindow(this);
}

void TaskWidget::display_task(int task_id) {
    tuvi::Tuvi* c = tuvi::core();
    tuvi::Task* task = c ? c->get_task(task_id) : nullptr;
    auto* canvas = task ? qobject_cast<tuvi::Canvas*>(task->canvas()) : nullptr;
    if (!canvas)
        return;
    mTaskId = task_id;
    const QSize size = canvas->size();
    mWindow->set_frame(QPointF(0, 0), QSizeF(size), false);
    mWindow->show_canvas(canvas);
    resize(size);
}

} // namespace oru_widgets
