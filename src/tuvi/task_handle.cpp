#include "task_handle.h"

#include "task.h"
#include "tuvi.h"

#include <utility>

namespace tuvi {

namespace {
QVariant ops_value(const TaskOps& ops) {
    QVariantMap out;
    if (ops.go_back.is_valid())
        out.insert(task_keys::GO_BACK, ops.go_back.to_variant());
    if (ops.kill.is_valid())
        out.insert(task_keys::KILL, ops.kill.to_variant());
    return out;
}

QVariant region_value(const std::optional<QRectF>& region) {
    return region ? QVariant(*region) : QVariant();
}
} // namespace

TaskHandle::~TaskHandle() {
    reset();
}

TaskHandle::TaskHandle(TaskHandle&& other) noexcept {
    *this = std::move(other);
}

TaskHandle& TaskHandle::operator=(TaskHandle&& other) noexcept {
    if (this == &other)
        return *this;
    reset();
    mCore = std::exchange(other.mCore, nullptr);
    mId = std::exchange(other.mId, -1);
    mName = std::move(other.mName);
    mIcon = std::move(other.mIcon);
    mIconSpinSpeed = other.mIconSpinSpeed;
    mCanvas = std::move(other.mCanvas);
    mCanvasRegion = other.mCanvasRegion;
    mFullscreen = other.mFullscreen;
    mOps = std::move(other.mOps);
    mType = std::move(other.mType);
    mTakesEscape = std::move(other.mTakesEscape);
    return *this;
}

bool TaskHandle::is_added() const {
    return mId >= 0 && mCore && mCore->get_task(mId);
}

int TaskHandle::id() const {
    return is_added() ? mId : -1;
}

bool TaskHandle::add(int parent_task_id) {
    Tuvi* c = core();
    if (!c || is_added())
        return false;
    const int id = c->add_task(to_properties(), parent_task_id);
    if (id < 0)
        return false;
    mCore = c;
    mId = id;
    return true;
}

void TaskHandle::reset() {
    const QPointer<Tuvi> c = std::exchange(mCore, nullptr);
    const int id = std::exchange(mId, -1);
    if (c && id >= 0)
        c->remove_task(id);
}

QVariantMap TaskHandle::to_properties() const {
    QVariantMap p;
    if (!mName.isNull())
        p.insert(task_keys::NAME, mName);
    if (!mIcon.isNull())
        p.insert(task_keys::ICON, mIcon);
    if (mIconSpinSpeed != 0.0)
        p.insert(task_keys::ICON_SPIN_SPEED, mIconSpinSpeed);
    if (mCanvas)
        p.insert(task_keys::CANVAS, QVariant::fromValue(mCanvas.data()));
    if (mCanvasRegion)
        p.insert(task_keys::CANVAS_REGION, *mCanvasRegion);
    if (mFullscreen)
        p.insert(task_keys::FULLSCREEN, true);
    if (mOps.go_back.is_valid() || mOps.kill.is_valid())
        p.insert(task_keys::OPS, ops_value(mOps));
    if (!mType.isNull())
        p.insert(task_keys::TYPE, mType);
    if (mTakesEscape.is_valid())
        p.insert(task_keys::TAKES_ESCAPE, mTakesEscape.to_variant());
    return p;
}

void TaskHandle::change(const QString& key, const QVariant& value) {
    if (is_added())
        mCore->change_task(mId, {{key, value}});
}

void TaskHandle::set_name(const QString& name) {
    mName = name;
    change(task_keys::NAME, name);
}

void TaskHandle::set_icon(const QImage& icon) {
    mIcon = icon;
    change(task_keys::ICON, icon);
}

void TaskHandle::set_icon_spin_speed(double speed) {
    mIconSpinSpeed = speed;
    change(task_keys::ICON_SPIN_SPEED, speed);
}

void TaskHandle::set_canvas(QObject* canvas) {
    mCanvas = canvas;
    change(task_keys::CANVAS, QVariant::fromValue(canvas));
}

void TaskHandle::set_canvas_region(std::optional<QRectF> region) {
    mCanvasRegion = region;
    change(task_keys::CANVAS_REGION, region_value(region));
}

void TaskHandle::set_fullscreen(bool on) {
    mFullscreen = on;
    change(task_keys::FULLSCREEN, on);
}

void TaskHandle::set_ops(const TaskOps& ops) {
    mOps = ops;
    change(task_keys::OPS, ops_value(ops));
}

void TaskHandle::set_type(const QString& type) {
    mType = type;
    change(task_keys::TYPE, type);
}

void TaskHandle::set_takes_escape(const platform::FuncRef& fn) {
    mTakesEscape = fn;
    change(task_keys::TAKES_ESCAPE, fn.to_variant());
}

} // namespace tuvi
