#pragma once

#include "platform/node.h"
#include "tuvi/task.h"

#include <QList>
#include <QObject>

namespace tuvi::services {

// The service "widgets_service": the ids of the widget factory tasks in the
// order the service learnt of them. The list only grows; its users skip ids
// whose task is gone.
class WidgetsService : public QObject, public platform::Node {
    Q_OBJECT
  public:
    WidgetsService();

    void ready() override;

    const QList<int>& get_widget_factory_tasks() const { return mTaskIds; }
    // The first listed factory task that exists and gives this product id, or -1.
    int get_widget_factory_task_id(const QString& product_id) const;

  signals:
    void widget_factory_tasks_changed(const QList<int>& task_ids);

  private:
    void on_task_added(tuvi::Task* task);

    QList<int> mTaskIds;
    bool mStarted = false;
};

// The widgets service of the core of this process, or null.
WidgetsService* widgets_service();

} // namespace tuvi::services
