#pragma once

#include <QObject>
#include <QVariantMap>

namespace tuvi {

// One entry of the core's task list, named by its id, placed under "tasks" or
// under its parent task.
class Task : public QObject {
    Q_OBJECT
public:
    Task(int id, const QVariantMap& properties);

    QVariantMap properties;
    int get_id() const;
    int get_parent_task_id() const;
};

} // namespace tuvi
