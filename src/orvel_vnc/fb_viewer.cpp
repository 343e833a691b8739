#include "fb_viewer.h"

#include "connection.h"
#include "platform/engine.h"
#include "rfb_framebuffer.h"
#include "tuvi/lib/canvas.h"
#include "tuvi/lib/canvas_window.h"
#include "tuvi/tuvi.h"

#include <QGuiApplication>
#include <QMouseEvent>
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
    mGestureTimer = new platform::Timer(1.0, true, this);
    mGestureTimer->setObjectName(QStringLiteral("gesture_timer"));
    connect(mGestureTimer, &platform::Timer::timeout, this, [this] {
        apply(mGestures.tick(now()));
        arm_gesture_timer();
    });
    TouchGestures::Config c;
    c.slop = SLOP_AT_96_DPI * logicalDpiX() / 96.0;
    c.pinch_threshold = 2 * c.slop;
    mGestures.set_config(c);
}

FbViewer::~FbViewer() = default;

void FbViewer::initialize(Connection* connection) {
    mConnection = connection;
    mDesktopFb = connection->get_desktop_fb();
    connect(connection, &Connection::desktop_fb_changed, this, &FbViewer::on_desktop_changed);
    connect(connection, &Connection::cursor_fb_changed, this, &FbViewer::on_cursor_changed);
    tuvi::enable_canvas_input(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FbViewer::cancel_input);
    // A dropped connection: the gesture ends; nothing of it goes to the next one.
    connect(connection, &Connection::connection_state_changed, this, [this](int state) {
        if (state != Connection::CS_RECEIVE_SERVER_MESSAGES &&
            state != Connection::CS_RECEIVE_FRAMEBUFFER_RECT)
            mGestures.cancel();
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
    emit zoom_changed(mZoom);
}

void FbViewer::fit() {
    const QSize size = desktop_size();
    if (size.isEmpty() || width() <= 0 || height() <= 0)
        return;
    set_zoom(std::min(double(width()) / size.width(), double(height()) / size.height()));
    set_view_centre(QPointF(size.width() / 2.0, size.height() / 2.0));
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
    const QPoint at =
        mMode == TouchMode::Classic
            ? QPoint(width() / 2, height() / 2)
            : to_viewer(QPointF(std::floor(mPointer.x()), std::floor(mPointer.y()))).toPoint();
    return QRect(at - mHotspot, mCursor.size());
}

double FbViewer::now() const {
    auto* engine = platform::Engine::instance();
    return engine ? engine->now() : 0.0;
}

void FbViewer::set_touch_mode(TouchMode mode) {
    if (mode == mMode)
        return;
    cancel_input();
    update(cursor_rect());
    mMode = mode;
    mGestures.set_mode(mode == TouchMode::Touchpad ? TouchGestures::Mode::Touchpad
                                                   : TouchGestures::Mode::Direct);
    // The pointer stays where the remote desktop has it.
    if (mConnection && mConnection->get_pointer_pos().x() >= 0)
        mPointer = mConnection->get_pointer_fpos();
    else if (mode != TouchMode::Classic)
        mPointer = mViewCentre;
    update(cursor_rect());
}

void FbViewer::set_gesture_config(const TouchGestures::Config& config) {
    mGestures.set_config(config);
}

void FbViewer::cancel_input() {
    apply(mGestures.cancel());
    mGestureTimer->stop();
    if (mConnection)
        mConnection->release_input();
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
        // Where the remote pointer is cannot be asked: it is shown, and moves
        // from, the middle until a gesture places it.
        mPointer = mViewCentre;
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
    cancel_input();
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
    if (mMode != TouchMode::Classic) {
        gesture_input(event, pos);
        return;
    }
    switch (event.kind) {
    case E::ScreenTouch:
        handle_touch(event, pos);
        break;
    case E::MouseButton:
        if (event.button_index == 1)
            handle_touch(event, pos);
        else if (event.button_index == 2 || event.button_index == 3)
            mouse_button(event.button_index == 2 ? 3 : 2, event.pressed, std::nullopt);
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
    if (zoom != mZoom)
        set_zoom(zoom);
}

void FbViewer::send_pointer() {
    mPointer = mViewCentre;
    if (!mConnection)
        return;
    mConnection->set_pointer_pos_x(int(std::floor(mViewCentre.x())));
    mConnection->set_pointer_pos_y(int(std::floor(mViewCentre.y())));
}

bool FbViewer::wheel_zoom(const QWheelEvent* event) {
    if (!mHasDesktop || !isVisible())
        return false;
    if (event->modifiers() & Qt::ControlModifier)
        set_zoom(mZoom + ZOOM_STEP * event->angleDelta().y() / 120.0);
    else
        wheel_clicks(event->angleDelta());
    return true;
}

void FbViewer::wheel_clicks(const QPoint& angle_delta) {
    if (!mConnection)
        return;
    // A notch is 120; finer wheels add up to one.
    mWheelRest += angle_delta;
    const int buttons[2][2] = {{6, 7}, {4, 5}}; // x: left, right; y: up, down
    bool clicked = false;
    for (int axis = 0; axis < 2; ++axis) {
        int& rest = axis == 0 ? mWheelRest.rx() : mWheelRest.ry();
        while (std::abs(rest) >= 120) {
            const int b = buttons[axis][rest > 0 ? 0 : 1];
            rest -= rest > 0 ? 120 : -120;
            mConnection->set_button_pressed(b, true);
            mConnection->set_button_pressed(b, false);
            clicked = true;
        }
    }
    if (clicked)
        mConnection->send_pointer();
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
    if (!w || w->get_canvas() != tuvi::view_of(this))
        return false;
    const bool wheel = event->type() == QEvent::Wheel;
    const bool button =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (!wheel && !button)
        return false;
    auto* pe = static_cast<QSinglePointEvent*>(event);
    const QPointF in_view = pe->position() + QPointF(w->mapTo(w->window(), QPoint(0, 0)));
    const QPointF local = w->map_to_canvas(in_view) - QPointF(mapTo(window(), QPoint(0, 0)));
    if (!QRectF(rect()).contains(local))
        return false;
    if (wheel)
        return wheel_zoom(static_cast<QWheelEvent*>(event));
    // The canvas carries the left button only: the right and middle ones are
    // taken here, from the window.
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->source() != Qt::MouseEventNotSynthesized || !mHasDesktop || !isVisible())
        return false;
    const int rfb = me->button() == Qt::RightButton ? 3 : me->button() == Qt::MiddleButton ? 2 : 0;
    if (rfb == 0)
        return false;
    mouse_button(rfb, event->type() == QEvent::MouseButtonPress,
                 mMode == TouchMode::Classic ? std::nullopt : std::optional<QPointF>(local));
    return true;
}

// ---- Gestures

void FbViewer::gesture_input(const platform::InputEvent& event, const QPointF& pos) {
    using E = platform::InputEvent;
    const double t = now();
    switch (event.kind) {
    case E::ScreenTouch:
        if (event.pressed) {
            if (!QRectF(rect()).contains(pos))
                return;
            // Panning is for a desktop larger than the view.
            const QRectF fb(QPointF(0, 0), QSizeF(desktop_size()));
            mGestures.set_pan_region(
                viewport().contains(fb) || mMode != TouchMode::Direct
                    ? QRectF()
                    : QRectF(rect()).adjusted(EDGE_BAND, EDGE_BAND, -EDGE_BAND, -EDGE_BAND));
            apply(mGestures.down(event.index, pos, t));
        } else {
            apply(mGestures.up(event.index, pos, t));
        }
        break;
    case E::ScreenDrag:
        apply(mGestures.move(event.index, pos, t));
        break;
    case E::MouseButton: {
        const int rfb = event.button_index == 1   ? 1
                        : event.button_index == 2 ? 3
                        : event.button_index == 3 ? 2
                                                  : 0;
        if (rfb)
            mouse_button(rfb, event.pressed, pos);
        break;
    }
    case E::MouseMotion:
        move_pointer(to_framebuffer(pos));
        break;
    default:
        break;
    }
    arm_gesture_timer();
}

void FbViewer::arm_gesture_timer() {
    const std::optional<double> due = mGestures.deadline();
    if (!due) {
        mGestureTimer->stop();
        return;
    }
    mGestureTimer->start(std::max(0.001, *due - now()));
}

void FbViewer::move_pointer(const QPointF& fb_pos) {
    const QSize size = desktop_size();
    const QPointF p(std::clamp(fb_pos.x(), 0.0, std::max(0.0, size.width() - 1.0)),
                    std::clamp(fb_pos.y(), 0.0, std::max(0.0, size.height() - 1.0)));
    if (p == mPointer)
        return;
    const QRect before = cursor_rect();
    mPointer = p;
    if (mMode == TouchMode::Touchpad)
        follow_pointer();
    if (mMode != TouchMode::Classic) {
        update(before);
        update(cursor_rect());
    }
    if (mConnection) {
        mConnection->set_pointer_pos_x(int(std::floor(mPointer.x())));
        mConnection->set_pointer_pos_y(int(std::floor(mPointer.y())));
    }
}

void FbViewer::follow_pointer() {
    // Within the edge band, the view moves so the pointer stays out of it.
    const QPointF at = to_viewer(mPointer);
    const double band = std::min<double>(EDGE_BAND, std::min(width(), height()) / 4.0);
    QPointF shift;
    if (at.x() < band)
        shift.rx() = at.x() - band;
    else if (at.x() > width() - band)
        shift.rx() = at.x() - (width() - band);
    if (at.y() < band)
        shift.ry() = at.y() - band;
    else if (at.y() > height() - band)
        shift.ry() = at.y() - (height() - band);
    if (shift.isNull())
        return;
    const QSize size = desktop_size();
    const QPointF c = mViewCentre + shift / mZoom;
    set_view_centre(QPointF(std::clamp(c.x(), 0.0, double(size.width())),
                            std::clamp(c.y(), 0.0, double(size.height()))));
}

void FbViewer::mouse_button(int rfb_button, bool pressed, std::optional<QPointF> at) {
    if (at)
        move_pointer(to_framebuffer(*at));
    if (!mConnection)
        return;
    mConnection->set_button_pressed(rfb_button, pressed);
    mConnection->send_pointer();
}

void FbViewer::apply(const GestureActions& actions) {
    if (actions.empty())
        return;
    bool moved = false;
    for (const GestureAction& a : actions) {
        switch (a.kind) {
        case GestureAction::MoveTo:
            move_pointer(to_framebuffer(a.pos));
            moved = true;
            break;
        case GestureAction::MoveBy:
            move_pointer(mPointer + a.delta / mZoom);
            moved = true;
            break;
        case GestureAction::Press:
        case GestureAction::Release:
            if (mConnection) {
                mConnection->set_button_pressed(a.button, a.kind == GestureAction::Press);
                // Each change goes out where the pointer is now.
                mConnection->send_pointer();
            }
            moved = false;
            break;
        case GestureAction::Wheel:
            if (mConnection) {
                mConnection->set_button_pressed(a.button, true);
                mConnection->set_button_pressed(a.button, false);
                mConnection->send_pointer();
            }
            moved = false;
            break;
        case GestureAction::Zoom:
            set_zoom(std::clamp(mZoom * a.factor, MIN_ZOOM, MAX_PINCH_ZOOM));
            break;
        case GestureAction::Pan: {
            const QSize size = desktop_size();
            const QPointF c = mViewCentre - a.delta / mZoom;
            set_view_centre(QPointF(std::clamp(c.x(), 0.0, double(size.width())),
                                    std::clamp(c.y(), 0.0, double(size.height()))));
            break;
        }
        }
    }
    // A touch's pointer goes out within the frame that handles it.
    if (moved && mConnection)
        mConnection->send_pointer();
}

} // namespace orvel_vnc
