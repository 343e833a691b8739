#pragma once

#include "platform/func_ref.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <optional>

namespace tuvi {

// The property names of a task: the wire format of add_task/change_task.
namespace task_keys {
inline const QString NAME = QStringLiteral("name");
inline const QString ICON = QStringLiteral("icon");
inline const QString ICON_SPIN_SPEED = QStringLiteral("icon_spin_speed");
inline const QString CANVAS = QStringLiteral("canvas");
inline const QString CANVAS_REGION = QStringLiteral("canvas_region");
inline const QString FULLSCREEN = QStringLiteral("fullscreen");
inline const QString OPS = QStringLiteral("ops");
inline const QString TYPE = QStringLiteral("type");
// A function reference (no arguments, returns bool): true while the task's canvas
// takes the Escape key as a key of its own rather than as a back request.
inline const QString TAKES_ESCAPE = QStringLiteral("takes_escape");
// Keys inside "ops".
inline const QString GO_BACK = QStringLiteral("go_back");
inline const QString KILL = QStringLiteral("kill");
} // namespace task_keys

// One entry of the core's task list, named by its id, placed under "tasks" or
// under its parent task.
class Task : public QObject {
    Q_OBJECT
  public:
    Task(int id, const QVariantMap& properties);

    // The wire form. The canvas in it is only a plain pointer: read it through
    // canvas(), which knows when it is gone.
    QVariantMap properties;
    int get_id() const;
    int get_parent_task_id() const;

    // Merges `changes` into the properties.
    void change(const QVariantMap& changes);
    // The properties with the canvas as it is now (null once destroyed).
    QVariantMap current_properties() const;

    QString name() const;
    QImage icon() const;
    double icon_spin_speed() const;
    // Null when there is none or it is gone (destroyed or ended).
    QObject* canvas() const;
    // Nothing when unset or not a valid rectangle.
    std::optional<QRectF> canvas_region() const;
    bool fullscreen() const;
    QVariantMap ops() const;
    platform::FuncRef op(const QString& key) const;
    QString type() const;

  private:
    QPointer<QObject> mCanvas;
};

} // namespace tuvi
