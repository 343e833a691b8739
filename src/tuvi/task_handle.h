#pragma once

#include "platform/func_ref.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace tuvi {

class Tuvi;

// A task's ops: what the task bar's ops button and the back key call.
struct TaskOps {
    platform::FuncRef go_back;
    platform::FuncRef kill;
};

// A typed view of one task of the core, owned by whoever shows the task. The
// setters change the task (or, before add(), what it will be added with); the
// task is removed when the handle goes or is reset.
//
//   mTask.set_name("Logger");
//   mTask.set_icon(icon);
//   mTask.set_canvas(mCanvas);
//   mTask.add();
class TaskHandle {
  public:
    TaskHandle() = default;
    ~TaskHandle();
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;
    TaskHandle(TaskHandle&& other) noexcept;
    TaskHandle& operator=(TaskHandle&& other) noexcept;

    // Adds the task to the core of this process with the properties set so far.
    // False when there is no core, the task is added already or the parent is
    // unknown.
    bool add(int parent_task_id = -1);
    // Removes the task (the properties stay for another add()).
    void reset();

    // False as well once the task was removed another way.
    bool is_added() const;
    // The task id, -1 when not added.
    int id() const;

    QString name() const { return mName; }
    void set_name(const QString& name);
    QImage icon() const { return mIcon; }
    void set_icon(const QImage& icon);
    double icon_spin_speed() const { return mIconSpinSpeed; }
    void set_icon_spin_speed(double speed);
    QObject* canvas() const { return mCanvas; }
    void set_canvas(QObject* canvas);
    std::optional<QRectF> canvas_region() const { return mCanvasRegion; }
    void set_canvas_region(std::optional<QRectF> region);
    bool fullscreen() const { return mFullscreen; }
    void set_fullscreen(bool on);
    const TaskOps& ops() const { return mOps; }
    void set_ops(const TaskOps& ops);
    QString type() const { return mType; }
    void set_type(const QString& type);
    const platform::FuncRef& takes_escape() const { return mTakesEscape; }
    void set_takes_escape(const platform::FuncRef& fn);

    // The properties in their wire form (only those that are set).
    QVariantMap to_properties() const;

  private:
    void change(const QString& key, const QVariant& value);

    QPointer<Tuvi> mCore;
    int mId = -1;
    QString mName;
    QImage mIcon;
    double mIconSpinSpeed = 0.0;
    QPointer<QObject> mCanvas;
    std::optional<QRectF> mCanvasRegion;
    bool mFullscreen = false;
    TaskOps mOps;
    QString mType;
    platform::FuncRef mTakesEscape;
};

} // namespace tuvi
