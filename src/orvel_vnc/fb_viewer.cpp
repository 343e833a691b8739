#include "fb_viewer.h"

#include "connection.h"
#include "platform/engine.h"
#include "rfb_framebuffer.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/tuvi.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orvel_vnc {

namespace {
// Source pixels added around a repainted part, so filtering sees its neighbours.
constexpr double FILTER_MARGIN = 2.0;

double distance(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
} // namespace

FbViewer::FbViewer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fb_viewer"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(64, 64);
    mScrollTimer = new platform::Timer(SCROLL_DELAY, true, this);
    mScrollTimer->setObjectName(QStringLiteral("activate_scroll_state_timer"));
    connect(mScrollTimer, &platform::Timer::timeout, this, [this] {
        if (mState == STATE_SELECT)
            enter_state(STATE_SCROLL);
    });
}

FbViewer::~FbViewer() = default;

void FbViewer::initialize(Connection* connection) {
    mConnection = connection;
    mDesktopFb = connection->get_desktop_fb();
    connect(connection, &Connection::desktop_fb_changed, this, &FbViewer::on_desktop_changed);
    connect(connection, &Connection::cursor_fb_changed, this, &FbViewer::on_cursor_changed);
    tuvi::enable_canvas_input(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (mConnection)
            mConnection->release_input();
    });
    if (auto* canvas = qobject_cast<tuvi::Canvas*>(tuvi::view_of(this)))
        connect(canvas, &tuvi::Canvas::display, this, &FbViewer::watch_windows);
}

void FbViewer::set_zoom(double zoom) {
    zoom = std::max(MIN_ZOOM, zoom);
    if (zoom == mZoom)
        return;
    mZoom = zoom;
    update();
}

void FbViewer::set_view_centre(const QPointF& centre) {
    if (centre == mViewCentre)
        return;
    mViewCentre = centre;
    update();
}

QSize FbViewer::desktop_size() const {
    return mDesktopFb ? mDesktopFb->get_size() : QSize();
}

QPointF FbViewer::to_framebuffer(const QPointF& viewer_pos) const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    return mViewCentre + (viewer_pos - centre) / mZoom;
}

QPointF FbViewer::to_viewer(const QPointF& fb_pos) const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    return (fb_pos - mViewCentre) * mZoom + centre;
}

QRectF FbViewer::viewport() const {
    const QSizeF size(width() / mZoom, height() / mZoom);
    return QRectF(mViewCentre - QPointF(size.width() / 2, size.height() / 2), size);
}

QRect FbViewer::damage_rect(const QRect& fb_rect) const {
    const QRectF r(to_viewer(fb_rect.topLeft()), QSizeF(fb_rect.size()) * mZoom);
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
}

QRect FbViewer::cursor_rect() const {
    if (mCursor.isNull())
        return {};
    return QRect(QPoint(width() / 2, height() / 2) - mHotspot, mCursor.size());
}

// ---- Textures

void FbViewer::on_desktop_changed() {
    mDesktopDirty = true;
    if (isVisible())
        update_desktop(mConnection ? mConnection->get_desktop_damage() : QList<QRect>());
}

void FbViewer::on_cursor_changed() {
    mCursorDirty = true;
    if (isVisible())
        update_cursor();
}

void FbViewer::update_desktop(const QList<QRect>& damage) {
    mDesktopDirty = false;
    const QSize size = desktop_size();
    if (!mHasDesktop || size != mTextureSize) {
        // A first desktop, or one of another size: the view starts at its middle.
        mHasDesktop = true;
        mTextureSize = size;
        mViewCentre = QPointF(size.width() / 2.0, size.height() / 2.0);
        update();
        return;
    }
    mPendingDamage += damage;
    if (mPendingDamage.size() > MAX_DAMAGE_RECTS) {
        QRect all;
        for (const QRect& r : std::as_const(mPendingDamage))
            all |= r;
        mPendingDamage = {all};
    }
    if (mFlushQueued)
        return;
    // Repainted once a frame, however many updates arrive in between.
    if (auto* engine = platform::Engine::instance()) {
        mFlushQueued = true;
        connect(engine, &platform::Engine::frame, this, &FbViewer::flush_damage,
                Qt::SingleShotConnection);
    } else {
        flush_damage();
    }
}

void FbViewer::flush_damage() {
    mFlushQueued = false;
    const QList<QRect> damage = std::exchange(mPendingDamage, {});
    for (const QRect& r : damage)
        update(damage_rect(r));
}

void FbViewer::update_cursor() {
    mCursorDirty = false;
    update(cursor_rect());
    RfbFramebuffer* fb = mConnection ? mConnection->get_cursor_fb() : nullptr;
    mCursor = fb && !fb->get_size().isEmpty() ? fb->get_image() : QImage();
    mHotspot = mConnection ? mConnection->get_cursor_hotspot() : QPoint();
    update(cursor_rect());
}

void FbViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watch_windows();
    if (mDesktopDirty)
        update_desktop({QRect(QPoint(0, 0), desktop_size())});
    if (mCursorDirty)
        update_cursor();
}

void FbViewer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (mConnection)
        mConnection->release_input();
}

bool FbViewer::has_keyboard() const {
    if (!mConnection || !isVisible())
        return false;
    const int state = mConnection->get_connection_state();
    return state == Connection::CS_RECEIVE_SERVER_MESSAGES ||
           state == Connection::CS_RECEIVE_FRAMEBUFFER_RECT;
}

// ---- Drawing

void FbViewer::paintEvent(QPaintEvent* event) {
    ++mPaintCount;
    mLastPaintRegion = event->region();
    QPainter p(this);
    // The desktop's pixels in place; their fourth byte is unused, not alpha.
    QImage desktop;
    if (mHasDesktop && mDesktopFb && !mDesktopFb->image().isNull()) {
        const QImage& fb = mDesktopFb->image();
        desktop = QImage(fb.constBits(), fb.width(), fb.height(), fb.bytesPerLine(),
                         QImage::Format_RGB32);
    }
    const QImage* image = desktop.isNull() ? nullptr : &desktop;
    const QRectF fb_rect(QPointF(0, 0), QSizeF(desktop_size()));
    QRegion background = event->region();
    if (image && !image->isNull()) {
        // Pixels wholly covered by the desktop are not filled first.
        const QRectF dest_all(to_viewer(fb_rect.topLeft()), fb_rect.size() * mZoom);
        const QPoint inner_tl(int(std::ceil(dest_all.left())), int(std::ceil(dest_all.top())));
        const QPoint inner_br(int(std::floor(dest_all.right())) - 1,
                              int(std::floor(dest_all.bottom())) - 1);
        background -= QRegion(QRect(inner_tl, inner_br));
    }
    for (const QRect& r : background)
        p.fillRect(r, BACKGROUND);
    if (image && !image->isNull()) {
        const QPointF origin = to_viewer(QPointF(0, 0));
        const bool scaled = mZoom != 1.0 || origin != QPointF(origin.toPoint());
        p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
        for (const QRect& exposed : event->region()) {
            QRectF source(to_framebuffer(exposed.topLeft()), QSizeF(exposed.size()) / mZoom);
            if (scaled) {
                // Whole source pixels with a margin, so neighbouring parts filter alike.
                source.adjust(-FILTER_MARGIN, -FILTER_MARGIN, FILTER_MARGIN, FILTER_MARGIN);
                source = QRectF(source.toAlignedRect());
            }
            source = source.intersected(fb_rect);
            if (source.isEmpty())
                continue;
            const QRectF dest(to_viewer(source.topLeft()), source.size() * mZoom);
            p.setClipRect(exposed);
            p.drawImage(dest, *image, source);
        }
        p.setClipping(false);
    }
    if (!mCursor.isNull() && event->region().intersects(cursor_rect())) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(cursor_rect().topLeft(), mCursor);
    }
}

// ---- Input

QPointF FbViewer::local_pos(const platform::InputEvent& event) const {
    return event.position - QPointF(mapTo(window(), QPoint(0, 0)));
}

void FbViewer::_canvas_input(const platform::InputEvent& event) {
    using E = platform::InputEvent;
    if (!mHasDesktop || !isVisible() || event.kind == E::Key)
        return;
    const QPointF pos = local_pos(event);
    switch (event.kind) {
    case E::ScreenTouch:
        handle_touch(event, pos);
        break;
    case E::MouseButton:
        if (event.button_index == 1)
            handle_touch(event, pos);
        break;
    case E::ScreenDrag:
    case E::MouseMotion:
        handle_drag(event, pos);
        break;
    default:
        break;
    }
}

void FbViewer::enter_state(State state) {
    mState = state;
    if (state == STATE_SELECT)
        mScrollTimer->start();
    else
        mScrollTimer->stop();
}

void FbViewer::handle_touch(const platform::InputEvent& event, const QPointF& pos) {
    const int index = event.is_touch() ? event.index : 0;
    const int before = int(mTouchList.size());
    if (event.pressed) {
        if (QRectF(rect()).contains(pos) && !mTouchList.contains(index)) {
            mTouchList.append(index);
            mInitialPos.insert(index, pos);
        }
    } else {
        mTouchList.removeAll(index);
    }
    const int after = int(mTouchList.size());
    mLastPos.insert(index, pos);
    if (before == 0 && after == 1) {
        enter_state(STATE_SELECT);
    } else if (before == 2 && after == 1) {
        enter_state(STATE_SCROLL);
    } else if (before == 1 && after == 2) {
        enter_state(STATE_ZOOM);
    } else if (before == 1 && after == 0) {
        if (mState == STATE_SELECT && QRectF(rect()).contains(pos))
            tap(pos);
        enter_state(STATE_IDLE);
    }
}

void FbViewer::handle_drag(const platform::InputEvent& event, const QPointF& pos) {
    const int index = event.is_touch() ? event.index : 0;
    const bool own = mTouchList.contains(index);
    switch (mState) {
    case STATE_SELECT:
        if (own && pos != mInitialPos.value(index))
            enter_state(STATE_SCROLL);
        break;
    case STATE_SCROLL:
        if (own)
            scroll_by(event.relative);
        break;
    case STATE_ZOOM:
        if (own)
            pinch(index, pos);
        break;
    case STATE_IDLE:
        break;
    }
    mLastPos.insert(index, pos);
}

void FbViewer::tap(const QPointF& pos) {
    const QPointF p = to_framebuffer(pos);
    const QSize size = desktop_size();
    if (p.x() < 0 || p.y() < 0 || p.x() > size.width() || p.y() > size.height())
        return;
    mViewCentre = p;
    send_pointer();
    // A tap goes out at once, within the frame that handles it.
    if (mConnection)
        mConnection->send_pointer();
    update();
}

void FbViewer::scroll_by(const QPointF& relative) {
    const QSize size = desktop_size();
    const QPointF c = mViewCentre - relative / mZoom;
    mViewCentre = QPointF(std::clamp(c.x(), 0.0, double(size.width())),
                          std::clamp(c.y(), 0.0, double(size.height())));
    send_pointer();
    update();
}

void FbViewer::pinch(int index, const QPointF& pos) {
    if (mTouchList.size() < 2)
        return;
    const int a = mTouchList[0];
    const int b = mTouchList[1];
    if (index != a && index != b)
        return;
    const QPointF pa = mLastPos.value(a);
    const QPointF pb = mLastPos.value(b);
    const double before = distance(pa, pb);
    const double after = distance(index == a ? pos : pa, index == b ? pos : pb);
    if (before <= 0.0 || after <= 0.0)
        return;
    const double zoom = std::clamp(mZoom * after / before, MIN_ZOOM, MAX_PINCH_ZOOM);
    if (zoom != mZoom) {
        mZoom = zoom;
        update();
    }
}

void FbViewer::send_pointer() {
    if (!mConnection)
        return;
    mConnection->set_pointer_pos_x(int(std::floor(mViewCentre.x())));
    mConnection->set_pointer_pos_y(int(std::floor(mViewCentre.y())));
}

bool FbViewer::wheel_zoom(const QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || !mHasDesktop || !isVisible())
        return false;
    set_zoom(mZoom + ZOOM_STEP * event->angleDelta().y() / 120.0);
    return true;
}

void FbViewer::wheelEvent(QWheelEvent* event) {
    event->setAccepted(wheel_zoom(event));
}

void FbViewer::watch_windows() {
    // The windows get the platform's wheel events; the canvas's input carries none.
    if (auto* canvas = qobject_cast<tuvi::Canvas*>(tuvi::view_of(this)))
        for (tuvi::CanvasWindow* w : canvas->displays())
            w->installEventFilter(this);
}

bool FbViewer::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<tuvi::CanvasWindow*>(watched);
    if (!w || event->type() != QEvent::Wheel || w->get_canvas() != tuvi::view_of(this))
        return false;
    auto* we = static_cast<QWheelEvent*>(event);
    const QPointF in_view = we->position() + QPointF(w->mapTo(w->window(), QPoint(0, 0)));
    const QPointF local = w->map_to_canvas(in_view) - QPointF(mapTo(window(), QPoint(0, 0)));
    if (!QRectF(rect()).contains(local))
        return false;
    return wheel_zoom(we);
}

} // namespace orvel_vnc
