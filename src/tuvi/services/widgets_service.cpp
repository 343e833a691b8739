#include "widgets_service.h"

#include "platform/scene_registry.h"
#include "tuvi/lib/widget_contract.h"
#include "tuvi/tuvi.h"

namespace tuvi::services {

WidgetsService::WidgetsService() {
    setObjectName(QStringLiteral("widgets_service"));
}

void WidgetsService::ready() {
    Tuvi* c = core();
    if (!c || mStarted)
        return;
    mStarted = true;
    connect(c, &Tuvi::task_added, this, &WidgetsService::on_task_added);
    // Removals are heard and change nothing: users skip ids whose task is gone.
    connect(c, &Tuvi::task_removed, this, [](tuvi::Task*) {});
    const QList<Task*> existing = c->get_task_list().values();
    for (Task* task : existing)
        on_task_added(task);
}

void WidgetsService::on_task_added(tuvi::Task* task) {
    if (!task || task->type() != factory_keys::WIDGET_FACTORY || mTaskIds.contains(task->get_id()))
        return;
    mTaskIds.append(task->get_id());
    emit widget_factory_tasks_changed(mTaskIds);
}

int WidgetsService::get_widget_factory_task_id(const QString& product_id) const {
    Tuvi* c = core();
    if (!c)
        return -1;
    for (int id : mTaskIds) {
        const QVariant props = c->get_task_properties(id);
        if (props.isNull())
            continue;
        if (props.toMap().value(factory_keys::PRODUCT_ID).toString() == product_id)
            return id;
    }
    return -1;
}

WidgetsService* widgets_service() {
    Tuvi* c = core();
    return c ? qobject_cast<WidgetsService*>(c->get_service(QStringLiteral("widgets_service")))
             : nullptr;
}

} // namespace tuvi::services
