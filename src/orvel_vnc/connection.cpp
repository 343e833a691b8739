#include "connection.h"

#include "platform/engine.h"
#include "rfb_tcp_stream.h"
#include "tuvi/log.h"
#include "tuvi/tuvi.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QScopeGuard>

#include <cstring>
#include <utility>

namespace orvel_vnc {

namespace {
bool waits_for_server(RfbReader::State s) {
    using S = RfbReader::State;
    switch (s) {
    case S::Connecting:
    case S::ProtocolVersion:
    case S::SecurityMsg:
    case S::VncAuthChallenge:
    case S::SecurityResult:
    case S::ServerInit:
        return true;
    default: // the password wait is the user's, not the server's
        return false;
    }
}

// The peer is this machine: nothing is gained by lossy compression.
bool loopback_like(const QString& address) {
    if (address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress a;
    if (!a.setAddress(address))
        return false;
    return a.isLoopback() || QNetworkInterface::allAddresses().contains(a);
}

double clock_now() {
    platform::Engine* engine = platform::Engine::instance();
    return engine ? engine->now() : 0.0;
}

// Counts what the core reads from the stream.
class CountingSource : public RfbSource {
  public:
    CountingSource(RfbSource* inner, qint64& count) : mInner(inner), mCount(count) {}
    int64_t available() override { return mInner->available(); }
    int64_t read_spans(const ByteSpan* spans, int count) override {
        const int64_t n = mInner->read_spans(spans, count);
        if (n > 0)
            mCount += n;
        return n;
    }

  private:
    RfbSource* mInner;
    qint64& mCount;
};

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
} // namespace

Connection::Connection(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("connection"));
    mStreamFactory = [] { return std::make_unique<RfbTcpStream>(); };
    mDesktopFb = new RfbFramebuffer(this);
    mDesktopFb->setObjectName(QStringLiteral("desktop_fb"));
    mCursorFb = new RfbFramebuffer(this);
    mCursorFb->setObjectName(QStringLiteral("cursor_fb"));
    auto make_timer = [this](const char* name, double interval, bool one_shot, auto tick) {
        auto* t = new platform::Timer(interval, one_shot, this);
        t->setObjectName(QLatin1String(name));
        connect(t, &platform::Timer::timeout, this, tick);
        return t;
    };
    mReadTimer = make_timer("read_data_timer", READ_INTERVAL, false, &Connection::read_step);
    mSendTimer = make_timer("send_data_timer", SEND_INTERVAL, false, &Connection::send_step);
    mPointerTimer =
        make_timer("update_pointer_timer", POINTER_INTERVAL, false, &Connection::pointer_step);
    mHandshakeTimer = make_timer("handshake_timer", HANDSHAKE_LIMIT, true, [this] {
        if (!waits_for_server(mCore.state()))
            return;
        rlib::NetFailure f;
        f.kind = rlib::NetFailure::Kind::NoAnswer;
        f.seconds = HANDSHAKE_LIMIT;
        f.connected = mCore.state() != State::Connecting;
        if (f.connected && (mCore.state() != State::ProtocolVersion || !mRecv.empty())) {
            f.kind = rlib::NetFailure::Kind::Protocol; // it answered, then fell silent
            f.reason = QStringLiteral("the server stopped answering for %1 s during the handshake")
                           .arg(HANDSHAKE_LIMIT);
        }
        enter_error(QStringLiteral("server did not answer"), f);
    });
    mStallTimer = make_timer("send_stall_timer", SEND_STALL_LIMIT, true, [this] {
        if (!reading_paused())
            return;
        rlib::NetFailure f;
        f.kind = rlib::NetFailure::Kind::Stalled;
        f.seconds = SEND_STALL_LIMIT;
        f.connected = f.established = true;
        enter_error(QStringLiteral("server stopped reading"), f);
    });
    mRecv.set_growth_limit(mCore.limits().max_receive_buffer);
}

Connection::~Connection() {
    release_input(); // while the stream is still open
    if (mStream)
        mStream->on_ready_read = nullptr;
}

void Connection::ready() {
    QObject* io = findChild<QObject*>(QStringLiteral("io_ports"), Qt::FindDirectChildrenOnly);
    if (io)
        QMetaObject::invokeMethod(io, "initialize", Q_ARG(QObject*, this));
}

void Connection::set_limits(const Limits& limits) {
    mCore.set_limits(limits);
    mRecv.set_growth_limit(limits.max_receive_buffer);
}

void Connection::set_encoding_prefs(const EncodingPrefs& prefs) {
    mEncodingPrefs = prefs;
    mFollowPrefs = true;
    apply_encoding_prefs();
}

EncodingPrefs Connection::get_effective_encoding_prefs() const {
    EncodingPrefs p = mEncodingPrefs;
    if (p.preferred == EncodingPrefs::Preferred::Auto)
        p.jpeg_quality = mAuto.jpeg_quality();
    return p;
}

void Connection::apply_encoding_prefs() {
    const QList<int32_t> list = encoding_list(get_effective_encoding_prefs());
    mCore.set_encodings(std::vector<int32_t>(list.begin(), list.end()));
    send_input([this](RfbWriter&) { mCore.send_encodings(); });
}

void Connection::update_began() {
    mUpdateStart = mStepStart;
    mUpdateBytes = mStepBytes;
}

void Connection::update_ended() {
    if (mUpdateStart < 0)
        return;
    const double start = std::exchange(mUpdateStart, -1);
    const bool changed = mAuto.update(start, clock_now(), mBytesIn - mUpdateBytes);
    if (changed && mFollowPrefs && mEncodingPrefs.preferred == EncodingPrefs::Preferred::Auto) {
        log_debug(mAuto.jpeg_on() ? QStringLiteral("Auto: JPEG on, updates too slow")
                                  : QStringLiteral("Auto: JPEG off, updates fast again"));
        apply_encoding_prefs();
        emit auto_jpeg_changed(mAuto.jpeg_on());
    }
}

QVariantMap Connection::get_state_data() const {
    QVariantMap m;
    if (mCore.update_seen())
        m.insert(QStringLiteral("num_rects"), mCore.num_rects());
    return m;
}

void Connection::log_error(const QString& text) {
    tuvi::log_error(this, text);
}

void Connection::log_debug(const QString& text) {
    tuvi::log_debug(this, text);
}

// ---- What the core reports, and its questions

void Connection::state_changed(RfbState state) {
    later([this, state] {
        if (state == State::FramebufferRect)
            update_began();
        else if (state == State::ServerMessages)
            update_ended();
        state_entered(state);
        emit connection_state_changed(int(state));
    });
}

void Connection::established() {
    later([this] {
        const platform::Lifetime::Watch w = mLife.watch();
        mSessionBegun = true;
        emit connection_established();
        if (w.same() && input_open())
            mPointerTimer->start();
    });
}

void Connection::desktop_changed() {
    later([this] {
        mDesktopDamage = std::exchange(mDamage, {});
        emit desktop_fb_changed(mDesktopFb);
    });
}

void Connection::size_changed() {
    later([this] {
        mAuto.set_desktop_size(mDesktopSize.width(), mDesktopSize.height());
        emit desktop_size_changed(mDesktopSize);
    });
}

void Connection::cursor_changed() {
    later([this] { emit cursor_fb_changed(mCursorFb); });
}

void Connection::bell() {
    later([this] { emit bell_msg_received(); });
}

void Connection::extended_keys() {
    if (!std::exchange(mExtendedKeys, true))
        later([this] { log_debug(QStringLiteral("The server takes extended key events")); });
}

void Connection::led_state(int leds) {
    if (leds == std::exchange(mLedState, leds))
        return;
    later([this, leds] {
        const auto on = [leds](int bit) { return leds & bit ? "on" : "off"; };
        log_debug(QStringLiteral("Server LEDs: Caps Lock %1, Num Lock %2, Scroll Lock %3")
                      .arg(QLatin1String(on(LED_CAPS_LOCK)), QLatin1String(on(LED_NUM_LOCK)),
                           QLatin1String(on(LED_SCROLL_LOCK))));
        emit led_state_changed(leds);
    });
}

void Connection::cut_text(std::string_view text, bool utf8) {
    later([this, t = utf8 ? QString::fromUtf8(text.data(), qsizetype(text.size())) : latin1(text)] {
        emit server_cut_text_msg_received(t);
    });
}

void Connection::failed(RfbFailure kind, std::optional<std::string_view> text) {
    later([this, kind, has_text = text.has_value(), t = latin1(text.value_or(std::string_view()))] {
        enter_error(has_text ? std::optional<QString>(t) : std::nullopt, core_failure(kind, t));
    });
}

void Connection::debug(std::string_view text) {
    later([this, t = latin1(text)] { log_debug(t); });
}

void Connection::auth_response(const uint8_t* challenge, uint8_t* response) {
    QByteArray key(8, '\0');
    const QString password = mPassword.value_or(QString());
    for (int i = 0; i < 8 && i < password.size(); ++i)
        key[i] = char(password[i].unicode() & 0xff);
    const QByteArray r =
        mUtil.des_encrypt(QByteArray(reinterpret_cast<const char*>(challenge), 16), key);
    key.fill('\0');
    std::memset(response, 0, 16);
    std::memcpy(response, r.constData(), size_t(std::min<qsizetype>(r.size(), 16)));
}

bool Connection::server_init(int width, int height, const uint8_t* pixel_format,
                             std::string_view name) {
    mDesktopSize = QSize(width, height);
    mNaturalPixelFormat = RfbPixelFormat::from_bytes(reinterpret_cast<const char*>(pixel_format));
    mDesktopName = latin1(name);
    mDesktopFb->set_pixel_format(mPixelFormat);
    mCursorFb->set_pixel_format(mPixelFormat);
    mAuto.set_desktop_size(width, height);
    return mDesktopFb->set_size(mDesktopSize);
}

bool Connection::desktop_resized(int width, int height) {
    mDesktopSize = QSize(width, height);
    if (!mDesktopFb->set_size(mDesktopSize))
        return false;
    mDesktopFb->clear();
    return true;
}

PixelRows Connection::desktop_rows(int x, int y) {
    return {mDesktopFb->pixels_at(x, y), mDesktopFb->bytes_per_line()};
}

void Connection::copy_rect(int sx, int sy, int width, int height, int dx, int dy) {
    mDesktopFb->copy_rect(QRect(sx, sy, width, height), QPoint(dx, dy));
}

void Connection::desktop_damaged(int x, int y, int width, int height) {
    mDamage.append(QRect(x, y, width, height));
}

PixelRows Connection::cursor_shape(int hotspot_x, int hotspot_y, int width, int height) {
    mCursorSize = QSize(width, height);
    mCursorHotspot = QPoint(hotspot_x, hotspot_y);
    mCursorFb->set_size(mCursorSize);
    if (width == 0 || height == 0)
        return {};
    return {mCursorFb->pixels_at(0, 0), mCursorFb->bytes_per_line()};
}

void Connection::cursor_shape_done() {
    mCursorFb->set_masked(!mCursorSize.isEmpty());
}

// ---- The shell

bool Connection::deliver() {
    const platform::Lifetime::Watch w = mLife.watch();
    while (w.same() && !mPending.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(mPending);
        for (const std::function<void()>& announce : batch) {
            // A listener may have destroyed the connection or connected it again:
            // nothing of the old step is announced after that.
            if (!w.same())
                return false;
            announce();
        }
    }
    return w.same();
}

void Connection::set_state(State state) {
    mCore.set_state(state);
    deliver();
}

void Connection::state_entered(State state) {
    if (waits_for_server(state))
        mHandshakeTimer->start();
    else
        mHandshakeTimer->stop();
}

rlib::NetFailure Connection::core_failure(RfbFailure kind, const QString& text) const {
    using K = rlib::NetFailure::Kind;
    rlib::NetFailure f;
    f.kind = K::Protocol;
    f.reason = text;
    f.connected = true;
    f.established = mSessionBegun;
    switch (kind) {
    case RfbFailure::ServerReason:
        f.kind = K::ServerReason;
        break;
    case RfbFailure::Auth:
        f.kind = K::AuthFailed;
        f.reason.clear(); // the client's words, not the server's
        break;
    case RfbFailure::AuthReason:
        f.kind = K::AuthFailed;
        break;
    case RfbFailure::Version: {
        // What the server sent instead of a version, printable.
        f.kind = K::Version;
        f.reason.clear();
        for (qint64 i = 0; i < std::min<qint64>(mRecv.size(), 12); ++i) {
            const char ch = mRecv.data()[i];
            if (ch >= 0x20 && ch < 0x7f)
                f.reason += QLatin1Char(ch);
        }
        break;
    }
    case RfbFailure::Own:
        if (f.reason.isEmpty())
            f.reason = QStringLiteral("the server sent data this client cannot read");
        break;
    }
    return f;
}

void Connection::enter_error(const std::optional<QString>& text, rlib::NetFailure failure) {
    if (text)
        mError = *text;
    mErrorMessage =
        rlib::net_failure_text(mRemoteAddress, mRemotePort, QStringLiteral("VNC server"), failure);
    log_error(mErrorMessage);
    if (mStream) {
        mStream->on_ready_read = nullptr;
        release_input();
        mStream->close();
    }
    for (platform::Timer* t : {mReadTimer, mSendTimer, mPointerTimer, mHandshakeTimer, mStallTimer})
        t->stop();
    mRecv.release();
    mSend.release();
    mPending.clear();
    set_state(State::Error);
}

bool Connection::connect_to_server(const QString& address, int port) {
    mLife.renew();
    const platform::Lifetime::Watch w = mLife.watch();
    release_input(); // to the server left, before its stream closes
    mPointer.button_changes.clear();
    mPointer.sent_mask = 0;
    mRemoteAddress = address;
    mRemotePort = port;
    mPassword.reset();
    mRecv.clear();
    mSend.clear();
    mPending.clear();
    mDamage.clear();
    mCore.reset();
    mAuto.reset(loopback_like(address), 0, 0);
    mBytesIn = 0;
    mUpdateStart = -1;
    mSessionBegun = false;
    mExtendedKeys = false;
    mLedState = -1;
    if (mFollowPrefs) { // Auto starts without JPEG again; told at ServerInit
        const QList<int32_t> list = encoding_list(get_effective_encoding_prefs());
        mCore.set_encodings(std::vector<int32_t>(list.begin(), list.end()));
    }
    for (platform::Timer* t : {mReadTimer, mSendTimer, mPointerTimer, mStallTimer})
        t->stop();
    if (mStream) {
        mStream->on_ready_read = nullptr;
        mStream->close();
    }
    set_state(State::Connecting);
    if (!w.same())
        return true; // a listener has connected again
    mStream = mStreamFactory ? mStreamFactory() : nullptr;
    if (!mStream || !mStream->open(address, port)) {
        rlib::NetFailure f;
        f.kind = rlib::NetFailure::Kind::BadAddress;
        if (mStream && mStream->error() != QAbstractSocket::UnknownSocketError) {
            f.kind = rlib::NetFailure::Kind::Socket; // the socket could not be made
            f.socket_error = mStream->error();
            f.words = mStream->error_words();
        }
        enter_error(QStringLiteral("Failed to initialize connection"), f);
        return false;
    }
    mStream->on_ready_read = [this] { read_step(); };
    mReadTimer->start();
    log_debug(QStringLiteral("Connecting to %1:%2").arg(address).arg(port));
    return true;
}

void Connection::set_password(const QString& password) {
    mPassword = password;
    if (mCore.state() == State::WaitingForPassword)
        set_state(State::VncAuthChallenge);
}

void Connection::send_data(const QByteArray& bytes) {
    // Without an open stream there is nobody to send to: nothing is queued.
    const State s = mCore.state();
    if (!mStream || s == State::Error || s == State::ReadyToConnect || bytes.isEmpty())
        return;
    mSend.append(bytes.constData(), bytes.size());
    queued();
}

void Connection::queued() {
    if (mSendTimer->is_stopped())
        mSendTimer->start();
    send_step();
}

void Connection::send_step() {
    const bool was_paused = reading_paused();
    if (!mSend.empty() && mStream) {
        const qint64 n = mStream->write(mSend.data(), mSend.size());
        if (n > 0) {
            mSend.consume(n);
            if (reading_paused())
                mStallTimer->start(); // it drains: the wait starts again
        }
    }
    if (mSend.empty())
        mSendTimer->stop();
    const bool paused = reading_paused();
    if (paused && mStallTimer->is_stopped())
        mStallTimer->start();
    if (!paused)
        mStallTimer->stop();
    if (paused != was_paused && mStream)
        mStream->set_read_enabled(!paused);
}

void Connection::read_step() {
    if (mInReadStep || !mStream || mCore.state() == State::Error)
        return;
    const platform::Lifetime::Watch w = mLife.watch();
    mInReadStep = true;
    // A listener may destroy the connection inside the step: reset only if alive.
    const auto reset = qScopeGuard([this, &w] {
        if (w.alive())
            mInReadStep = false;
    });
    const int status = mStream->status();
    if (status == RfbStream::STATUS_CONNECTING)
        return;
    if (status == RfbStream::STATUS_CONNECTED) {
        if (mCore.state() == State::Connecting) {
            set_state(State::ProtocolVersion);
            if (!w.same() || !mStream || mCore.state() == State::Error)
                return;
        }
        run_steps(MAX_STEPS_PER_TICK, mStream.get());
        return;
    }
    rlib::NetFailure f;
    f.socket_error = mStream->error();
    f.words = mStream->error_words();
    f.connected = mCore.state() != State::Connecting;
    f.established = mSessionBegun;
    if (f.socket_error == QAbstractSocket::UnknownSocketError &&
        status == RfbStream::STATUS_NOT_CONNECTED)
        f.socket_error = QAbstractSocket::RemoteHostClosedError;
    enter_error(QString::number(status), f);
    if (w.same())
        emit connection_error(status);
}

void Connection::receive_data(const QByteArray& bytes) {
    if (mCore.state() == State::Error)
        return;
    mRecv.append(bytes.constData(), bytes.size());
    mBytesIn += bytes.size();
}

int Connection::process_received(int max_steps) {
    return run_steps(max_steps, nullptr);
}

int Connection::run_steps(int max_steps, RfbSource* src) {
    int done = 0;
    while (done < max_steps) {
        // Back-pressure: nothing more is read while the server does not read.
        if (reading_paused())
            return done;
        mStepStart = clock_now();
        mStepBytes = mBytesIn;
        CountingSource counted(src, mBytesIn);
        const RfbReader::Step r = mCore.step(src ? &counted : nullptr);
        const State after_step = mCore.state();
        if (!deliver())
            return done;
        if (!mSend.empty())
            queued();
        if (r == RfbReader::Step::Failed || mCore.state() == State::Error)
            return done;
        if (r == RfbReader::Step::Wait) {
            // A listener may have moved the state on (a password given while
            // waiting): then the step runs again.
            if (mCore.state() == after_step)
                return done;
            continue;
        }
        ++done;
    }
    if (!mRecv.empty() || (src && src->available() > 0))
        schedule_continuation();
    return done;
}

void Connection::schedule_continuation() {
    platform::Engine* engine = platform::Engine::instance();
    if (mContinuationPending || !engine)
        return;
    mContinuationPending = true;
    // The next tick follows at the end of the frame, not inside this one.
    engine->defer([self = QPointer<Connection>(this)] {
        if (!self)
            return;
        self->mContinuationPending = false;
        if (self->mStream)
            self->read_step();
        else if (self->mCore.state() != State::Error)
            self->process_received(MAX_STEPS_PER_TICK);
    });
}

} // namespace orvel_vnc
