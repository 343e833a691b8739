#include "root_canvas.h"

#include "platform/end.h"
#include "platform/engine.h"
#include "platform/input_event.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWindow>

namespace tuvi {

namespace {
RootCanvas* gRoot = nullptr;

int button_mask(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
           (b & Qt::MiddleButton ? 4 : 0);
}
} // namespace

RootCanvas::RootCanvas(QWidget* view, QObject* parent) : QObject(parent), mView(view) {
    setObjectName(QStringLiteral("root_canvas"));
    gRoot = this;
    if (view) {
        view->setAttribute(Qt::WA_AcceptTouchEvents);
        view->installEventFilter(this);
        attach_window();
    }
}

RootCanvas::~RootCanvas() {
    if (gRoot == this)
        gRoot = nullptr;
}

RootCanvas* RootCanvas::instance() {
    return gRoot;
}

QString RootCanvas::group_name() const {
    return input_group_name(mView);
}

void RootCanvas::attach_window() {
    QWindow* w = mView ? mView->windowHandle() : nullptr;
    if (!w || w == mFilteredWindow)
        return;
    if (mFilteredWindow)
        mFilteredWindow->removeEventFilter(this);
    w->installEventFilter(this);
    mFilteredWindow = w;
}

std::optional<QPointF> RootCanvas::get_screen_touch_pos(int index) const {
    auto it = mScreenTouches.constFind(index);
    if (it == mScreenTouches.constEnd())
        return std::nullopt;
    return *it;
}

void RootCanvas::handle_event(platform::InputEvent e) {
    using E = platform::InputEvent;
    mLastInputEventId = e.id;
    // Only the left button (1) is input; the others (0: one without a number) end here.
    if (e.kind == E::MouseButton && e.button_index != 1)
        return;
    const int index = e.is_touch() ? e.index : 0;
    if (e.device >= 0) {
        if (e.kind == E::ScreenDrag || e.kind == E::MouseMotion) {
            mScreenTouches.insert(index, e.position);
        } else if (e.kind == E::ScreenTouch || e.kind == E::MouseButton) {
            if (e.pressed) {
                mScreenTouches.insert(index, e.position);
                mDownIndexes.insert(index);
                ++mTouchesDown;
            } else {
                mScreenTouches.remove(index);
                mDownIndexes.remove(index);
                mTouchesDown = std::max(0, mTouchesDown - 1);
            }
            if (auto* engine = platform::Engine::instance())
                engine->set_target_fps(mTouchesDown > 0 ? MAX_TARGET_FPS : DEFAULT_TARGET_FPS);
        }
    }
    if (mView)
        dispatch_input(group_name(), e);
}

int RootCanvas::touch_index_for(int point_id, bool pressed) {
    auto it = mTouchIndexById.constFind(point_id);
    if (it != mTouchIndexById.constEnd())
        return *it;
    if (!pressed)
        return -1;
    for (int i = 0; i < 64; ++i) {
        bool used = false;
        for (int v : std::as_const(mTouchIndexById))
            used = used || v == i;
        if (!used) {
            mTouchIndexById.insert(point_id, i);
            return i;
        }
    }
    return -1;
}

bool RootCanvas::translate(QEvent* event) {
    using E = platform::InputEvent;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Mouse events made from touches: the touch was dispatched already.
        if (me->source() != Qt::MouseEventNotSynthesized ||
            (me->device() && me->device()->type() == QInputDevice::DeviceType::TouchScreen))
            return false;
        E e;
        e.id = ++mNextPlatformEventId;
        e.position = me->position();
        e.button_mask = button_mask(me->buttons());
        e.modifiers = int(me->modifiers());
        if (event->type() == QEvent::MouseMove) {
            e.kind = E::MouseMotion;
            const auto last = mScreenTouches.value(0, e.position);
            e.relative = e.position - last;
            e.speed = e.relative;
        } else {
            e.kind = E::MouseButton;
            e.button_index = platform::button_number(me->button());
            e.pressed = event->type() != QEvent::MouseButtonRelease;
        }
        handle_event(e);
        return false;
    }
    case QEvent::Wheel:
        // Not an input event of the system: the wheel goes on to the widget
        // under the pointer (a desktop window hands it to its canvas's control).
        return false;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* te = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& pt : te->points()) {
            const bool pressed = pt.state() == QEventPoint::Pressed;
            const bool released =
                pt.state() == QEventPoint::Released || event->type() == QEvent::TouchCancel;
            if (pt.state() == QEventPoint::Stationary)
                continue;
            const int index = touch_index_for(pt.id(), pressed);
            if (index < 0)
                continue;
            E e;
            e.id = ++mNextPlatformEventId;
            e.index = index;
            e.position = pt.position();
            if (pressed || released) {
                e.kind = E::ScreenTouch;
                e.pressed = pressed;
            } else {
                e.kind = E::ScreenDrag;
                e.relative = pt.position() - pt.lastPosition();
                e.speed = pt.velocity().toPointF();
            }
            if (released)
                mTouchIndexById.remove(pt.id());
            handle_event(e);
        }
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool press = event->type() == QEvent::KeyPress;
        if (ke->key() == Qt::Key_Q && (ke->modifiers() & Qt::ControlModifier)) {
            if (press && !ke->isAutoRepeat() && on_quit_request)
                on_quit_request();
            return true;
        }
        // Escape on a keyboard is the platform's back key, unless the shown task
        // takes it as a key; a release goes where its press went.
        if (ke->key() == Qt::Key_Escape && press && !ke->isAutoRepeat())
            mEscapeIsKey = on_escape_is_key && on_escape_is_key();
        if (ke->key() == Qt::Key_Back || (ke->key() == Qt::Key_Escape && !mEscapeIsKey)) {
            if (!press && !ke->isAutoRepeat() && on_back_request)
                on_back_request();
            return true;
        }
        E e;
        e.id = ++mNextPlatformEventId;
        e.kind = E::Key;
        e.pressed = event->type() == QEvent::KeyPress;
        e.key = ke->key();
        e.scan_code = int(ke->nativeScanCode());
        e.modifiers = int(ke->modifiers());
        e.text = ke->text();
        e.echo = ke->isAutoRepeat();
        handle_event(e);
        return false;
    }
    default:
        return false;
    }
}

bool RootCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mView) {
        // The window handle appears on show; platform input is taken there.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            attach_window();
        if (event->type() == QEvent::Close && on_quit_request) {
            event->ignore();
            on_quit_request();
            return true;
        }
        return false;
    }
    if (watched == mFilteredWindow)
        return translate(event);
    return false;
}

void RootCanvas::feed_gui_event(const platform::InputEvent& e) {
    using E = platform::InputEvent;
    if (!mView || (e.kind != E::MouseButton && e.kind != E::MouseMotion))
        return;
    const QPoint pos = e.position.toPoint();
    // Focusing may end the target (a list rebuilt on focus): held by a guard.
    QPointer<QWidget> target = mFedTarget;
    if (!target || (e.kind == E::MouseButton && e.pressed)) {
        target = mView->childAt(pos);
        if (!target)
            target = mView;
    }
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = (e.button_mask & 1) ? Qt::LeftButton : Qt::NoButton;
    if (e.kind == E::MouseButton) {
        if (e.button_index != 1)
            return;
        button = Qt::LeftButton;
        type = e.pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease;
        buttons = e.pressed ? Qt::LeftButton : Qt::NoButton;
        if (e.pressed) {
            mFedTarget = target;
            for (QWidget* w = target; w; w = w->parentWidget())
                if (w->focusPolicy() & Qt::ClickFocus) {
                    w->setFocus(Qt::MouseFocusReason);
                    break;
                }
        }
    }
    if (!target || platform::is_ended(target))
        return;
    const QPointF local = target->mapFrom(mView, pos);
    QMouseEvent ev(type, local, mView->mapToGlobal(pos), button, buttons,
                   Qt::KeyboardModifiers(e.modifiers));
    QApplication::sendEvent(target, &ev);
    if (type == QEvent::MouseButtonRelease)
        mFedTarget = nullptr;
}

} // namespace tuvi
