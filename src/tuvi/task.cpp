#include "task.h"

#include "platform/end.h"

namespace tuvi {

Task::Task(int id, const QVariantMap& props) {
    setObjectName(QString::number(id));
    change(props);
}

int Task::get_id() const {
    return objectName().toInt();
}

int Task::get_parent_task_id() const {
    auto* parent_task = qobject_cast<const Task*>(parent());
    return parent_task ? parent_task->get_id() : 0;
}

void Task::change(const QVariantMap& changes) {
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        properties.insert(it.key(), it.value());
    if (changes.contains(task_keys::CANVAS))
        mCanvas = changes.value(task_keys::CANVAS).value<QObject*>();
}

QVariantMap Task::current_properties() const {
    QVariantMap out = properties;
    if (out.contains(task_keys::CANVAS))
        out.insert(task_keys::CANVAS, QVariant::fromValue(canvas()));
    return out;
}

QString Task::name() const {
    return properties.value(task_keys::NAME).toString();
}

QImage Task::icon() const {
    return properties.value(task_keys::ICON).value<QImage>();
}

double Task::icon_spin_speed() const {
    return properties.value(task_keys::ICON_SPIN_SPEED).toDouble();
}

QObject* Task::canvas() const {
    return platform::is_ended(mCanvas) ? nullptr : mCanvas.data();
}

std::optional<QRectF> Task::canvas_region() const {
    const QVariant v = properties.value(task_keys::CANVAS_REGION);
    if (v.isNull() || !v.isValid() || !v.canConvert<QRectF>())
        return std::nullopt;
    const QRectF r = v.toRectF();
    return r.isValid() ? std::optional<QRectF>(r) : std::nullopt;
}

bool Task::fullscreen() const {
    return properties.value(task_keys::FULLSCREEN).toBool();
}

QVariantMap Task::ops() const {
    return properties.value(task_keys::OPS).toMap();
}

platform::FuncRef Task::op(const QString& key) const {
    return platform::FuncRef::from(ops().value(key));
}

QString Task::type() const {
    return properties.value(task_keys::TYPE).toString();
}

} // namespace tuvi
