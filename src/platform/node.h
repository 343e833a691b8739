#pragma once

#include <QObject>

namespace platform {

// Objects that do work when they are placed in the tree implement Node. Whoever
// places an object calls make_ready() right after placing it; platform::end()
// calls ending() before the object leaves the tree.
class Node {
public:
    virtual ~Node() = default;
    virtual void ready() {}
    virtual void ending() {}
};

// Readies a subtree: children first (in child order), then the object itself.
void make_ready(QObject* obj);

// A positive integer that names obj for the rest of the run (group names use it).
quint64 instance_id(QObject* obj);

// Path of names from the top of obj's tree, beginning with "/" ("/root/tuvi/modules/1").
QString absolute_path(const QObject* obj);
// Finds a descendant by a relative path of names ("canvas/logger_gui/log").
QObject* find_node(const QObject* from, const QString& relative_path);
template <class T> T* find_node(const QObject* from, const QString& relative_path) {
    return qobject_cast<T*>(find_node(from, relative_path));
}

} // namespace platform
