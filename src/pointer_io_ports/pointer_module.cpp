#include "pointer_module.h"

#include "platform/engine.h"
#include "platform/icons.h"
#include "platform/input_event.h"
#include "platform/meta.h"
#include "platform/scene_registry.h"
#include "pointer_io_ports.h"
#include "tuvi/tuvi.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace pointer_io_ports {

Q_LOGGING_CATEGORY(lc_pointer, "tuvi.pointer_io_ports", QtWarningMsg)

namespace {
const QString DATA_TYPE = QStringLiteral("data_type");
const QString PORT_TYPE = QStringLiteral("port_type");

QString path(const QString& below) {
    return PREFIX + QLatin1Char('/') + below;
}

bool is_true(const QVariant& v) {
    return v.isValid() && !v.isNull() && v.toBool();
}

void put_if_changed(data_router::OutputPort* port, const QVariant& value) {
    if (port)
        port->put_if_changed(value);
}
} // namespace

PointerIoPorts::PointerIoPorts() {
    setObjectName(QStringLiteral("pointer_io_ports"));
}

PointerIoPorts::~PointerIoPorts() {
    ending();
}

void PointerIoPorts::ready() {
    if (!mPorts.empty())
        return;
    add_ports();
    watch_view();
}

void PointerIoPorts::add_ports() {
    auto* r = data_router::router();
    if (!r)
        return;
    auto add_out = [this](const QString& below, const QVariant& initial, const QString& type,
                          int kind) {
        mPorts.push_back(data_router::PortHandle::output(path(below), initial));
        QObject* port = mPorts.back().get();
        if (port) {
            platform::set_meta(port, DATA_TYPE, type);
            platform::set_meta(port, PORT_TYPE, kind);
        }
        return mPorts.back().output_port();
    };
    const QString f = QStringLiteral("float");
    const QString b = QStringLiteral("bool");
    mPosX = add_out(QStringLiteral("pos/x"), {}, f, PORT_POS);
    mPosY = add_out(QStringLiteral("pos/y"), {}, f, PORT_POS);
    mPosXY = add_out(QStringLiteral("pos/xy"), {}, f, PORT_POS);
    mSpeedX = add_out(QStringLiteral("speed/x"), {}, f, PORT_SPEED);
    mSpeedY = add_out(QStringLiteral("speed/y"), {}, f, PORT_SPEED);
    mSpeedXY = add_out(QStringLiteral("speed/xy"), {}, f, PORT_SPEED);
    if (QObject* pos = r->get_output_port(path(QStringLiteral("pos"))))
        platform::set_meta(
            pos, QStringLiteral("icon32"),
            platform::load_icon(QStringLiteral("data_router/icons/pointer.svg"), 32));
    if (QObject* speed = r->get_output_port(path(QStringLiteral("speed"))))
        platform::set_meta(speed, QStringLiteral("icon32"),
                           platform::load_icon(QStringLiteral("pointer_io_ports/speed.svg"), 32));

    const QImage button_icon =
        platform::load_icon(QStringLiteral("data_router/icons/button.svg"), 32);
    const Qt::MouseButtons down = QGuiApplication::mouseButtons();
    for (int i = 1; i <= NUM_BUTTONS; ++i) {
        bool pressed = false;
        for (int bit = 0; bit < 32; ++bit)
            if ((down & (1u << bit)) && platform::button_number(Qt::MouseButton(1u << bit)) == i)
                pressed = true;
        auto* port =
            add_out(QStringLiteral("buttons/") + QString::number(i), pressed, b, PORT_BUTTON);
        mButtons[i - 1] = port;
        if (port) {
            platform::set_meta(port, QStringLiteral("button_index"), i);
            platform::set_meta(port, QStringLiteral("icon32"), button_icon);
        }
    }
    mCapturedOut = add_out(QStringLiteral("captured"), false, b, PORT_CAPTURED);
    if (mCapturedOut)
        connect(mCapturedOut, &data_router::OutputPort::data_access, this,
                [this] { put_if_changed(mCapturedOut, mCaptured); });

    mPorts.push_back(data_router::PortHandle::input(path(QStringLiteral("captured"))));
    mCapturedIn = mPorts.back().input_port();
    if (mCapturedIn) {
        platform::set_meta(mCapturedIn, QStringLiteral("port_class"), PORT_CAPTURED);
        platform::set_meta(mCapturedIn, DATA_TYPE, b);
        connect(mCapturedIn, &data_router::InputPort::data_changed, this,
                [this](const QVariant&, const QVariant& v) { set_captured(is_true(v)); });
    }
}

void PointerIoPorts::watch_view() {
    auto* core = tuvi::core();
    mView = core ? core->root_view() : nullptr;
    if (!mView)
        return;
    // The window takes every mouse event of the view first, whichever child it is for.
    mWindow = mView->windowHandle();
    if (mWindow)
        mWindow->installEventFilter(this);
    else
        mView->installEventFilter(this);
}

void PointerIoPorts::ending() {
    if (mCaptured) {
        mCaptured = false;
        apply_capture();
    }
    if (mWindow)
        mWindow->removeEventFilter(this);
    if (mView)
        mView->removeEventFilter(this);
    mPosX = mPosY = mPosXY = mSpeedX = mSpeedY = mSpeedXY = mCapturedOut = nullptr;
    std::fill(std::begin(mButtons), std::end(mButtons), nullptr);
    mCapturedIn = nullptr;
    mPorts.clear();
}

QPointF PointerIoPorts::hold_point() const {
    return mView ? QPointF(mView->width() / 2, mView->height() / 2) : QPointF();
}

bool PointerIoPorts::eventFilter(QObject* watched, QEvent* event) {
    // A view shown only now gets its window: watch that instead.
    if (watched == mView && !mWindow && mView->windowHandle()) {
        mView->removeEventFilter(this);
        mWindow = mView->windowHandle();
        mWindow->installEventFilter(this);
        return false;
    }
    if (watched != mWindow)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->source() != Qt::MouseEventNotSynthesized)
            return false;
        const QPointF p = me->position();
        if (!mCaptured) {
            const QPointF relative = mHaveLastPos ? p - mLastPlatformPos : QPointF();
            mLastPlatformPos = p;
            mHaveLastPos = true;
            mouse_motion(p, relative);
            return false;
        }
        // Captured: the pointer is put back in the middle after every motion, and
        // the motion that brings it there is not one of the user's. Where it cannot
        // be put back, motion is measured from where it was last.
        const QPointF hold = hold_point();
        QPointF relative;
        if (mPointerHeld) {
            if (p == hold)
                return false;
            relative = p - hold;
        } else {
            relative = mHaveLastPos ? p - mLastPlatformPos : QPointF();
            mLastPlatformPos = p;
            mHaveLastPos = true;
        }
        const QPointF moved(std::clamp(mPosition.x() + relative.x(), 0.0, double(mView->width())),
                            std::clamp(mPosition.y() + relative.y(), 0.0, double(mView->height())));
        mouse_motion(moved, relative);
        if (mPointerHeld)
            QCursor::setPos(mView->mapToGlobal(hold.toPoint()));
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->source() != Qt::MouseEventNotSynthesized)
            return false;
        mouse_button(platform::button_number(me->button()),
                     event->type() != QEvent::MouseButtonRelease);
        return false;
    }
    case QEvent::Wheel: {
        // Each step is a press and a release of its button.
        const QPoint d = static_cast<QWheelEvent*>(event)->angleDelta();
        const int button = d.y() > 0 ? 4 : d.y() < 0 ? 5 : d.x() > 0 ? 6 : d.x() < 0 ? 7 : 0;
        if (button) {
            mouse_button(button, true);
            mouse_button(button, false);
        }
        return false;
    }
    default:
        return false;
    }
}

void PointerIoPorts::mouse_motion(const QPointF& position, const QPointF& speed) {
    mPosition = position;
    mSpeed = speed;
    if (!mResetPending) {
        mResetPending = true;
        QPointer<PointerIoPorts> self(this);
        auto reset = [self] {
            if (self)
                self->reset_speed();
        };
        if (auto* engine = platform::Engine::instance())
            engine->defer(reset);
    }
    put_if_changed(mPosX, position.x());
    put_if_changed(mPosY, position.y());
    put_if_changed(mPosXY, position);
    put_speed(speed);
}

void PointerIoPorts::reset_speed() {
    if (!mResetPending)
        return;
    mResetPending = false;
    mSpeed = QPointF();
    put_speed(mSpeed);
}

void PointerIoPorts::put_speed(const QPointF& speed) {
    put_if_changed(mSpeedX, speed.x());
    put_if_changed(mSpeedY, speed.y());
    put_if_changed(mSpeedXY, speed);
}

void PointerIoPorts::mouse_button(int button_index, bool pressed) {
    if (button_index < 1 || button_index > NUM_BUTTONS)
        return;
    put_if_changed(mButtons[button_index - 1], pressed);
}

void PointerIoPorts::set_captured(bool on) {
    if (on == mCaptured)
        return;
    mCaptured = on;
    apply_capture();
    put_if_changed(mCapturedOut, mCaptured);
}

void PointerIoPorts::apply_capture() {
    if (!mView)
        return;
    if (mCaptured) {
        mView->grabMouse(Qt::BlankCursor);
        // Qt's Wayland client has no pointer lock and cannot move the pointer.
        mPointerHeld = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        if (mPointerHeld)
            QCursor::setPos(mView->mapToGlobal(hold_point().toPoint()));
        if (!mPointerHeld && !mCaptureNoticeGiven) {
            mCaptureNoticeGiven = true;
            const QString text = QStringLiteral(
                "Pointer capture is not available on Wayland: the pointer is hidden over "
                "the window but not held there");
            qCWarning(lc_pointer).noquote() << text;
            if (auto* core = tuvi::core())
                core->log_notice(this, text);
        }
    } else {
        mView->releaseMouse();
        // A held pointer was put back in the middle: its last place is not the user's.
        if (mPointerHeld)
            mHaveLastPos = false;
    }
    qCDebug(lc_pointer) << "captured" << mCaptured;
}

void register_scenes() {
    platform::register_scene<PointerIoPorts>(MODULE_SCENE);
}

} // namespace pointer_io_ports
