#pragma once

#include "platform/input_event.h"
#include "platform/node.h"
#include "rfb_byte_buffer.h"
#include "rfb_framebuffer.h"
#include "rfb_pixel_format.h"
#include "rfb_stream.h"
#include "rfb_util.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Timer;
}

namespace orvel_vnc {

// The client end of one RFB connection (versions 3.3, 3.7, 3.8): transport,
// handshake, server messages and client input. The protocol core works on the
// receive buffer only; the stream (a TCP socket unless a test sets a factory)
// just moves bytes in and out.
class Connection : public QObject, public platform::Node {
    Q_OBJECT
public:
    static constexpr int CS_ERROR = -1;
    static constexpr int CS_READY_TO_CONNECT = 0;
    static constexpr int CS_CONNECTING = 1;
    static constexpr int CS_RECEIVE_PROTOCOL_VERSION = 2;
    static constexpr int CS_RECEIVE_SECURITY_MSG = 3;
    static constexpr int CS_WAITING_FOR_PASSWORD = 4;
    static constexpr int CS_RECEIVE_VNC_AUTH_CHALLENGE = 5;
    static constexpr int CS_RECEIVE_SECURITY_RESULT_MSG = 6;
    static constexpr int CS_RECEIVE_SERVER_INIT_MSG = 7;
    static constexpr int CS_RECEIVE_SERVER_MESSAGES = 8;
    static constexpr int CS_RECEIVE_FRAMEBUFFER_RECT = 9;

    static constexpr int PROTOCOL_VERSION_3_3 = 0;
    static constexpr int PROTOCOL_VERSION_3_7 = 1;
    static constexpr int PROTOCOL_VERSION_3_8 = 2;

    static constexpr int MAX_STEPS_PER_TICK = 10;
    static constexpr double READ_INTERVAL = 1.0 / 60.0;
    static constexpr double SEND_INTERVAL = 1.0 / 60.0;
    static constexpr double POINTER_INTERVAL = 1.0 / 30.0;

    // Caps on what an untrusted server may announce; beyond them the connection
    // fails with a clear error instead of waiting for or allocating the bytes.
    struct Limits {
        qint64 max_cut_text = 16 << 20;
        qint64 max_name = 64 << 10; // desktop names and reason texts
        int max_cursor_side = 1024;
        int max_desktop_side = 16384;
        // The receive buffer stops taking bytes from the stream beyond this.
        qint64 max_receive_buffer = 32 << 20;
    };

    using StreamFactory = std::function<std::unique_ptr<RfbStream>()>;

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Finds the child "io_ports" and hands itself to its initialize(QObject*).
    void ready() override;

    void set_stream_factory(StreamFactory factory) { mStreamFactory = std::move(factory); }
    void set_limits(const Limits& limits) { mLimits = limits; }
    const Limits& limits() const { return mLimits; }

    // Handshake and transport.
    bool connect_to_server(const QString& address, int port);
    void set_password(const QString& password);
    void send_data(const QByteArray& bytes);

    QString get_error() const { return mError; }
    QString get_remote_address() const { return mRemoteAddress; }
    int get_remote_port() const { return mRemotePort; }
    int get_connection_state() const { return mState; }
    int get_protocol_version() const { return mProtocolVersion; }
    QVariantMap get_state_data() const { return mStateData; }
    const RFBPixelFormat& get_pixel_format() const { return mPixelFormat; }
    const RFBPixelFormat& get_natural_pixel_format() const { return mNaturalPixelFormat; }

    // Server messages.
    RFBFramebuffer* get_desktop_fb() const { return mDesktopFb; }
    QSize get_desktop_size() const { return mDesktopSize; }
    QString get_desktop_name() const { return mDesktopName; }
    RFBFramebuffer* get_cursor_fb() const { return mCursorFb; }
    QSize get_cursor_size() const { return mCursorSize; }
    QPoint get_cursor_hotspot() const { return mCursorHotspot; }

    // Client input.
    void set_pointer_pos_x(const QVariant& value);
    void set_pointer_pos_y(const QVariant& value);
    void set_pointer_speed_x(const QVariant& value);
    void set_pointer_speed_y(const QVariant& value);
    void set_pointer_speed_multiplier(const QVariant& value);
    void set_button_pressed(int button, const QVariant& value);
    void send_pointer();
    QPoint get_pointer_pos() const { return {mPointer.ipos_x, mPointer.ipos_y}; }
    QPointF get_pointer_fpos() const { return {mPointer.fpos_x, mPointer.fpos_y}; }
    QPointF get_pointer_speed() const { return {mPointer.speed_x, mPointer.speed_y}; }
    double get_pointer_speed_multiplier() const { return mPointer.speed_multiplier; }
    int get_button_mask() const { return mPointer.button_mask; }
    void set_key_pressed(quint32 keysym, bool pressed = true);
    void send_char(const QString& character);
    void send_text(const QString& text);
    void send_clipboard(const QString& text);
    void process_key_event(const platform::InputEvent& event);

    // The protocol core, for tests and fuzzers: bytes appended to the receive
    // buffer, and up to max_steps processing steps over it (the number of steps
    // that consumed bytes is returned).
    void receive_data(const QByteArray& bytes);
    int process_received(int max_steps = MAX_STEPS_PER_TICK);
    qint64 receive_buffer_size() const { return mRecv.size(); }
    qint64 send_buffer_size() const { return mSend.size(); }

    // Timer ticks (the timers call these; tests may too).
    void read_step();
    void send_step();
    void pointer_step();

    platform::Timer* read_data_timer() const { return mReadTimer; }
    platform::Timer* send_data_timer() const { return mSendTimer; }
    platform::Timer* update_pointer_timer() const { return mPointerTimer; }

signals:
    void connection_state_changed(int state);
    void connection_established();
    void connection_error(int status);
    void desktop_fb_changed(orvel_vnc::RFBFramebuffer* fb);
    void cursor_fb_changed(orvel_vnc::RFBFramebuffer* fb);
    void bell_msg_received();
    void server_cut_text_msg_received(const QString& text);

private:
    enum class Step { Wait, Consumed, Failed };

    struct Pointer {
        double fpos_x = 0, fpos_y = 0;
        int ipos_x = -1, ipos_y = -1;
        double speed_x = 0, speed_y = 0;
        double speed_multiplier = 20;
        int button_mask = 0;
        bool dirty = false;
    };

    // The Raw rectangle being read in CS_RECEIVE_FRAMEBUFFER_RECT: its pixel bytes
    // go into the desktop as they arrive.
    struct RawRect {
        bool active = false;
        QRect rect;
        qint64 done = 0;
        qint64 total = 0;
        bool complete() const { return active && done == total; }
    };

    void set_state(int state);
    // Input messages (key, pointer, clipboard) go out only once the server
    // messages have begun: in the handshake the server would read them as replies.
    bool input_open() const {
        return mState == CS_RECEIVE_SERVER_MESSAGES || mState == CS_RECEIVE_FRAMEBUFFER_RECT;
    }
    void send_input(const QByteArray& message);
    // Fails into CS_ERROR: stores and logs the text when there is one, closes the
    // stream, stops the timers and drops both buffers.
    Step fail(const QString& text = {});
    // Fails with a text the server sent, which becomes the error even when empty.
    Step fail_with_reason(const QString& reason);
    void enter_error();
    void log_error(const QString& text);
    void log_debug(const QString& text);
    void schedule_continuation();
    qint64 read_from_stream();

    Step run_step();
    Step step_protocol_version();
    Step step_security();
    Step step_vnc_auth_challenge();
    Step step_security_result();
    Step step_server_init();
    Step step_server_message();
    Step step_framebuffer_rect();
    Step step_raw_bytes();
    void read_raw_in_place();
    void finish_rect();
    void finish_update();
    // Reads a u32 length at offset and waits for that many bytes after it.
    // Returns the text length, -1 to wait, -2 when it exceeds cap (then failed).
    qint64 counted_text(qint64 offset, qint64 cap, const QString& too_long, Step& result);

    Limits mLimits;
    StreamFactory mStreamFactory;
    std::unique_ptr<RfbStream> mStream;
    QString mRemoteAddress;
    int mRemotePort = -1;
    std::optional<QString> mPassword;
    QString mError;
    ByteBuffer mRecv;
    ByteBuffer mSend;
    int mState = CS_READY_TO_CONNECT;
    QVariantMap mStateData;
    int mProtocolVersion = -1;
    RFBUtil mUtil;
    RFBPixelFormat mNaturalPixelFormat;
    RFBPixelFormat mPixelFormat = RFBPixelFormat::client_format();

    RFBFramebuffer* mDesktopFb = nullptr;
    QSize mDesktopSize;
    QString mDesktopName;
    bool mDesktopDirty = false;
    RFBFramebuffer* mCursorFb = nullptr;
    QSize mCursorSize{0, 0};
    QPoint mCursorHotspot{0, 0};
    bool mCursorDirty = false;
    int mNumRects = 0;
    RawRect mRaw;

    Pointer mPointer;

    platform::Timer* mReadTimer = nullptr;
    platform::Timer* mSendTimer = nullptr;
    platform::Timer* mPointerTimer = nullptr;
    // Shared with running steps: the generation is bumped by every connect and
    // `alive` cleared by the destructor, so a step can tell after emitting a
    // signal that a listener restarted or destroyed the connection under it.
    struct Life {
        quint64 generation = 0;
        bool alive = true;
    };
    struct Epoch {
        std::shared_ptr<const Life> life;
        quint64 generation;
        bool alive() const { return life->alive; }
        bool changed() const { return !life->alive || life->generation != generation; }
    };
    Epoch epoch() const { return {mLife, mLife->generation}; }
    std::shared_ptr<Life> mLife = std::make_shared<Life>();
    bool mContinuationPending = false;
    bool mInReadStep = false;
};

} // namespace orvel_vnc
