#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// Named groups of objects. Members leave their groups when they are destroyed.
void add_to_group(QObject* obj, const QString& group);
void remove_from_group(QObject* obj, const QString& group);
bool is_in_group(const QObject* obj, const QString& group);
// Members in tree order (depth-first, parents before children, siblings in child
// order); members under different roots are ordered by the order they joined.
QList<QObject*> group_members(const QString& group);
QList<QObject*> group_members_reverse(const QString& group);
// True when a comes before b in tree order.
bool tree_order_less(const QObject* a, const QObject* b);

} // namespace platform
