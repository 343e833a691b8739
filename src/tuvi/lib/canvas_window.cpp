#include "canvas_window.h"

#include "canvas_style.h"

#include "canvas.h"
#include "platform/groups.h"
#include "platform/node.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tuvi {

namespace {
const QString CANVAS_GROUP = QStringLiteral("canvas_group");

QHash<QObject*, bool> displayed_states() {
    QHash<QObject*, bool> out;
    for (QObject* obj : platform::group_members(CANVAS_GROUP))
        if (auto* c = qobject_cast<Canvas*>(obj))
            out.insert(c, c->is_displayed());
    return out;
}

void announce_changes(const QHash<QObject*, bool>& before) {
    // Outer canvases first, so nested canvases see their outer state.
    for (QObject* obj : platform::group_members(CANVAS_GROUP)) {
        auto* c = qobject_cast<Canvas*>(obj);
        if (!c)
            continue;
        const bool was = before.value(c, false);
        const bool now = c->is_displayed();
        if (now == was)
            continue;
        c->set_rendering(now);
        if (now)
            emit c->display();
        else
            emit c->conceal();
    }
}
} // namespace

CanvasWindow::CanvasWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("window"));
    // Opaque only while it shows a canvas: an empty window paints nothing.
    setAttribute(Qt::WA_NoSystemBackground);
}

CanvasWindow::~CanvasWindow() {
    if (mCanvas) {
        disconnect(mChangedConn);
        disconnect(mDestroyedConn);
        const auto before = displayed_states();
        mCanvas->remove_display(this);
        mCanvas = nullptr;
        announce_changes(before);
    }
}

void CanvasWindow::ready() {
    if (canvas_path.isEmpty())
        return;
    for (QObject* from = this; from; from = from->parent())
        if (auto* c = platform::find_node<Canvas>(from, canvas_path)) {
            show_canvas(c);
            return;
        }
}

void CanvasWindow::show_canvas(Canvas* canvas, std::optional<QRectF> region) {
    if (canvas == mCanvas && (!canvas || region == mRegion))
        return;
    const auto before = displayed_states();
    if (mCanvas) {
        disconnect(mChangedConn);
        disconnect(mDestroyedConn);
        mCanvas->remove_display(this);
    }
    mCanvas = canvas;
    setAttribute(Qt::WA_OpaquePaintEvent, canvas != nullptr);
    if (!canvas) {
        mRegion.reset();
        disable_canvas_input(this);
    } else {
        mRegion = region;
        canvas->add_display(this);
        enable_canvas_input(this);
        mChangedConn =
            connect(canvas, &QGraphicsScene::changed, this, &CanvasWindow::canvas_changed);
        mDestroyedConn = connect(canvas, &QObject::destroyed, this, [this] {
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            mRegion.reset();
            disable_canvas_input(this);
            update();
        });
    }
    update();
    announce_changes(before);
}

QTransform CanvasWindow::frame_to_local() const {
    QTransform t;
    t.translate(mapFromParent(mOrigin.toPoint()).x(), mapFromParent(mOrigin.toPoint()).y());
    if (mTurned)
        t.rotate(90);
    return t;
}

void CanvasWindow::canvas_changed(const QList<QRectF>& rects) {
    // Without a view the scene reports whole items, so the whole window is redrawn.
    if (!rects.isEmpty())
        update();
}

void CanvasWindow::set_frame(const QPointF& origin, const QSizeF& size, bool turned) {
    if (origin == mOrigin && size == mSize && turned == mTurned)
        return;
    mOrigin = origin;
    mSize = size;
    mTurned = turned;
    if (turned)
        setGeometry(
            QRectF(origin.x() - size.height(), origin.y(), size.height(), size.width()).toRect());
    else
        setGeometry(QRectF(origin, size).toRect());
    update();
}

QRectF CanvasWindow::effective_region() const {
    if (mRegion)
        return *mRegion;
    if (mCanvas)
        return QRectF(QPointF(0, 0), QSizeF(mCanvas->size()));
    return {};
}

QPointF CanvasWindow::unturn(const QPointF& view_pos) const {
    QWidget* parent = parentWidget();
    const QPointF p = parent ? QPointF(parent->mapFrom(window(), view_pos.toPoint())) +
                                   (view_pos - view_pos.toPoint())
                             : view_pos;
    if (!mTurned)
        return p;
    // Undo a quarter turn clockwise (y down): (dx, dy) -> (dy, -dx).
    const QPointF d = p - mOrigin;
    return mOrigin + QPointF(d.y(), -d.x());
}

QPointF CanvasWindow::map_to_canvas(const QPointF& view_pos) const {
    const QPointF p = unturn(view_pos);
    const QRectF r = effective_region();
    const double sx = mSize.width() > 0 ? r.width() / mSize.width() : 1.0;
    const double sy = mSize.height() > 0 ? r.height() / mSize.height() : 1.0;
    const QPointF d = p - mOrigin;
    return QPointF(d.x() * sx, d.y() * sy) + r.topLeft();
}

void CanvasWindow::_canvas_input(const platform::InputEvent& event) {
    if (!shown_in_view(this) || !mCanvas)
        return;
    using E = platform::InputEvent;
    if (event.kind == E::Key) {
        mCanvas->send_key_event(event);
        return;
    }
    const int index = event.is_touch() ? event.index : 0;
    const QPointF p = unturn(event.position);
    const bool inside = QRectF(mOrigin, mSize).contains(p);
    if (!mCanvas->get_input_down(index) && !inside) {
        mCanvas->update_input(index, std::nullopt, false);
        return;
    }
    const QPointF cpos = map_to_canvas(event.position);
    std::optional<bool> down;
    if (event.kind == E::ScreenTouch || event.kind == E::MouseButton)
        down = event.pressed;
    mCanvas->update_input(index, cpos, down);
}

void CanvasWindow::wheelEvent(QWheelEvent* event) {
    // The wheel goes to the control under the pointer, as a wheel.
    const QPointF in_view = QPointF(mapTo(window(), event->position().toPoint())) +
                            (event->position() - event->position().toPoint());
    const QPointF p = unturn(in_view);
    if (!mCanvas || !QRectF(mOrigin, mSize).contains(p)) {
        event->ignore();
        return;
    }
    // The delta is kept as it is, also in a turned window: a wheel scrolls a
    // list along the list's own axis.
    event->setAccepted(
        mCanvas->send_wheel_event(map_to_canvas(in_view), event->angleDelta(), event->modifiers()));
}

void CanvasWindow::paintEvent(QPaintEvent* event) {
    if (!mCanvas)
        return; // what lies below shows through
    QPainter p(this);
    p.fillRect(event->rect(), canvas_style::WINDOW_BACKDROP);
    const QRectF r = effective_region();
    if (mSize.isEmpty() || r.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform to_local = frame_to_local();
    p.setTransform(to_local);
    // Only the exposed part of the frame, from the matching part of the region.
    const QRectF target = to_local.inverted()
                              .mapRect(QRectF(event->rect()))
                              .intersected(QRectF(QPointF(0, 0), mSize));
    if (target.isEmpty())
        return;
    const double sx = r.width() / mSize.width();
    const double sy = r.height() / mSize.height();
    const QRectF source(r.left() + target.left() * sx, r.top() + target.top() * sy,
                        target.width() * sx, target.height() * sy);
    QWidget* content = mCanvas->content();
    if (content && mCanvas->items().size() == 1) {
        // The scene draws an item whole; the content widget draws only the
        // children inside the source rectangle.
        p.scale(1 / sx, 1 / sy);
        p.translate(-r.topLeft());
        const QRect part =
            source.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(content->rect());
        content->render(&p, part.topLeft(), QRegion(part));
        return;
    }
    mCanvas->render(&p, target, source, Qt::IgnoreAspectRatio);
}

} // namespace tuvi
