#include "task.h"

namespace tuvi {

Task::Task(int id, const QVariantMap& props) : properties(props) {
    setObjectName(QString::number(id));
}

int Task::get_id() const { return objectName().toInt(); }

int Task::get_parent_task_id() const {
    auto* parent_task = qobject_cast<const Task*>(parent());
    return parent_task ? parent_task->get_id() : 0;
}

} // namespace tuvi
