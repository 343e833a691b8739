#include "node.h"

#include <QStringList>
#include <QVariant>

namespace platform {

void make_ready(QObject* obj) {
    if (!obj)
        return;
    const QObjectList children = obj->children();
    for (QObject* child : children)
        make_ready(child);
    if (auto* node = dynamic_cast<Node*>(obj))
        node->ready();
}

quint64 instance_id(QObject* obj) {
    static quint64 next = 1;
    if (!obj)
        return 0;
    const QVariant v = obj->property("_instance_id");
    if (v.isValid())
        return v.toULongLong();
    const quint64 id = next++;
    obj->setProperty("_instance_id", id);
    return id;
}

QString absolute_path(const QObject* obj) {
    QStringList names;
    for (const QObject* cur = obj; cur; cur = cur->parent())
        names.prepend(cur->objectName());
    return QLatin1Char('/') + names.join(QLatin1Char('/'));
}

QObject* find_node(const QObject* from, const QString& relative_path) {
    if (!from)
        return nullptr;
    QObject* cur = const_cast<QObject*>(from);
    const QStringList parts = relative_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QObject* next = nullptr;
        for (QObject* child : cur->children())
            if (child->objectName() == part) {
                next = child;
                break;
            }
        if (!next)
            return nullptr;
        cur = next;
    }
    return cur;
}

} // namespace platform
