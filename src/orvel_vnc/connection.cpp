#include "connection.h"

#include "platform/engine.h"
#include "tuvi/tuvi.h"
#include "rfb_tcp_stream.h"

#include <QScopeGuard>

namespace orvel_vnc {

Connection::Connection(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("connection"));
    mStreamFactory = [] { return std::make_unique<RfbTcpStream>(); };
    mDesktopFb = new RFBFramebuffer(this);
    mDesktopFb->setObjectName(QStringLiteral("desktop_fb"));
    mCursorFb = new RFBFramebuffer(this);
    mCursorFb->setObjectName(QStringLiteral("cursor_fb"));
    auto make_timer = [this](const char* name, double interval, void (Connection::*tick)()) {
        auto* t = new platform::Timer(interval, false, this);
        t->setObjectName(QLatin1String(name));
        connect(t, &platform::Timer::timeout, this, tick);
        return t;
    };
    mReadTimer = make_timer("read_data_timer", READ_INTERVAL, &Connection::read_step);
    mSendTimer = make_timer("send_data_timer", SEND_INTERVAL, &Connection::send_step);
    mPointerTimer = make_timer("update_pointer_timer", POINTER_INTERVAL, &Connection::pointer_step);
}

Connection::~Connection() {
    mLife->alive = false;
    if (mStream)
        mStream->on_ready_read = nullptr;
}

void Connection::ready() {
    QObject* io = findChild<QObject*>(QStringLiteral("io_ports"), Qt::FindDirectChildrenOnly);
    if (io)
        QMetaObject::invokeMethod(io, "initialize", Q_ARG(QObject*, this));
}

void Connection::log_error(const QString& text) {
    if (tuvi::Tuvi* c = tuvi::core())
        c->log_error(this, text);
}

void Connection::log_debug(const QString& text) {
    if (tuvi::Tuvi* c = tuvi::core())
        c->log_debug(this, text);
}

void Connection::set_state(int state) {
    mState = state;
    emit connection_state_changed(state);
}

Connection::Step Connection::fail(const QString& text) {
    if (!text.isEmpty()) {
        mError = text;
        log_error(text);
    }
    enter_error();
    return Step::Failed;
}

Connection::Step Connection::fail_with_reason(const QString& reason) {
    mError = reason;
    log_error(reason);
    enter_error();
    return Step::Failed;
}

void Connection::enter_error() {
    if (mStream) {
        mStream->on_ready_read = nullptr;
        mStream->close();
    }
    mReadTimer->stop();
    mSendTimer->stop();
    mPointerTimer->stop();
    mRecv.clear();
    mSend.clear();
    mRaw = {};
    set_state(CS_ERROR);
}

bool Connection::connect_to_server(const QString& address, int port) {
    ++mLife->generation;
    const Epoch e = epoch();
    mRemoteAddress = address;
    mRemotePort = port;
    mPassword.reset();
    mRecv.clear();
    mSend.clear();
    mProtocolVersion = -1;
    mStateData.clear();
    mNumRects = 0;
    mRaw = {};
    mDesktopDirty = mCursorDirty = false;
    mSendTimer->stop();
    mPointerTimer->stop();
    mReadTimer->stop();
    if (mStream) {
        mStream->on_ready_read = nullptr;
        mStream->close();
    }
    set_state(CS_CONNECTING);
    if (e.changed())
        return true; // a listener has connected again
    mStream = mStreamFactory ? mStreamFactory() : nullptr;
    if (!mStream || !mStream->open(address, port)) {
        fail(QStringLiteral("Failed to initialize connection"));
        return false;
    }
    mStream->on_ready_read = [this] { read_step(); };
    mReadTimer->start();
    log_debug(QStringLiteral("Connecting to %1:%2").arg(address).arg(port));
    return true;
}

void Connection::set_password(const QString& password) {
    mPassword = password;
    if (mState == CS_WAITING_FOR_PASSWORD)
        set_state(CS_RECEIVE_VNC_AUTH_CHALLENGE);
}

void Connection::send_data(const QByteArray& bytes) {
    // Without an open stream there is nobody to send to: nothing is queued.
    if (!mStream || mState == CS_ERROR || mState == CS_READY_TO_CONNECT || bytes.isEmpty())
        return;
    mSend.append(bytes);
    if (mSendTimer->is_stopped())
        mSendTimer->start();
    send_step();
}

void Connection::send_step() {
    if (!mSend.empty() && mStream) {
        const qint64 n = mStream->write(mSend.data(), mSend.size());
        if (n > 0)
            mSend.consume(n);
    }
    if (mSend.empty())
        mSendTimer->stop();
}

qint64 Connection::read_from_stream() {
    const qint64 room = mLimits.max_receive_buffer - mRecv.size();
    const qint64 avail = mStream->bytes_available();
    const qint64 n = std::min(room, avail);
    if (n <= 0)
        return 0;
    char* dst = mRecv.reserve_back(n);
    const qint64 got = mStream->read(dst, n);
    mRecv.commit(got > 0 ? got : 0);
    return got;
}

void Connection::read_step() {
    if (mInReadStep || !mStream || mState == CS_ERROR)
        return;
    const Epoch e = epoch();
    mInReadStep = true;
    // A listener may destroy the connection inside the step: reset only if alive.
    const auto reset = qScopeGuard([this, &e] {
        if (e.alive())
            mInReadStep = false;
    });
    const int status = mStream->status();
    if (status == RfbStream::STATUS_CONNECTING)
        return;
    if (status == RfbStream::STATUS_CONNECTED) {
        if (mState == CS_CONNECTING) {
            set_state(CS_RECEIVE_PROTOCOL_VERSION);
            if (e.changed() || mState == CS_ERROR || !mStream)
                return;
        }
        if (mState == CS_RECEIVE_FRAMEBUFFER_RECT && mRaw.active && mRecv.empty())
            read_raw_in_place();
        read_from_stream();
        if (!mRecv.empty() || mRaw.complete())
            process_received(MAX_STEPS_PER_TICK);
        return;
    }
    mError = QString::number(status);
    log_error(mError);
    enter_error();
    if (!e.changed())
        emit connection_error(status);
}

void Connection::receive_data(const QByteArray& bytes) {
    if (mState == CS_ERROR)
        return;
    mRecv.append(bytes);
}

int Connection::process_received(int max_steps) {
    const Epoch e = epoch();
    int done = 0;
    while (done < max_steps && (!mRecv.empty() || mRaw.complete())) {
        const Step r = run_step();
        if (e.changed() || r != Step::Consumed)
            return done;
        ++done;
    }
    if (done == max_steps && !mRecv.empty())
        schedule_continuation();
    return done;
}

void Connection::schedule_continuation() {
    if (mContinuationPending)
        return;
    mContinuationPending = true;
    // The next tick follows at once, through the event loop, not inside this one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            mContinuationPending = false;
            if (mStream)
                read_step();
            else if (mState != CS_ERROR)
                process_received(MAX_STEPS_PER_TICK);
        },
        Qt::QueuedConnection);
}

Connection::Step Connection::run_step() {
    switch (mState) {
    case CS_RECEIVE_PROTOCOL_VERSION:
        return step_protocol_version();
    case CS_RECEIVE_SECURITY_MSG:
        return step_security();
    case CS_RECEIVE_VNC_AUTH_CHALLENGE:
        return step_vnc_auth_challenge();
    case CS_RECEIVE_SECURITY_RESULT_MSG:
        return step_security_result();
    case CS_RECEIVE_SERVER_INIT_MSG:
        return step_server_init();
    case CS_RECEIVE_SERVER_MESSAGES:
        return step_server_message();
    case CS_RECEIVE_FRAMEBUFFER_RECT:
        return step_framebuffer_rect();
    default: // CS_ERROR, CS_READY_TO_CONNECT, CS_CONNECTING, CS_WAITING_FOR_PASSWORD
        return Step::Wait;
    }
}

qint64 Connection::counted_text(qint64 offset, qint64 cap, const QString& too_long, Step& result) {
    result = Step::Wait;
    if (mRecv.size() < offset + 4)
        return -1;
    const qint64 len = mRecv.u32(offset);
    if (len > cap) {
        result = fail(too_long);
        return -2;
    }
    if (mRecv.size() < offset + 4 + len)
        return -1;
    return len;
}

} // namespace orvel_vnc
