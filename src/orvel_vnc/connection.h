#pragma once

#include "platform/byte_buffer.h"
#include "platform/input_event.h"
#include "platform/lifetime.h"
#include "platform/node.h"
#include "rfb_auto_jpeg.h"
#include "rfb_encodings.h"
#include "rfb_framebuffer.h"
#include "rfb_handler.h"
#include "rfb_pixel_format.h"
#include "rfb_reader.h"
#include "rfb_stream.h"
#include "rfb_util.h"
#include "rlib/net_failure.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Timer;
}

namespace orvel_vnc {

// The client end of one RFB connection (versions 3.3, 3.7, 3.8): the shell
// around the protocol core (RfbReader). It owns the stream (a TCP socket unless
// a test sets a factory), the buffers, the timers and the signals; the core
// decodes and reports, and the shell announces the reports after each step.
class Connection : public QObject, public platform::Node, private RfbHandler {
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

    // Server messages handled per read tick; a framebuffer update with all its
    // rectangles counts as one.
    static constexpr int MAX_STEPS_PER_TICK = 10;
    static constexpr double READ_INTERVAL = 1.0 / 60.0;
    static constexpr double SEND_INTERVAL = 1.0 / 60.0;
    static constexpr double POINTER_INTERVAL = 1.0 / 30.0;
    // While more than this waits to be sent, nothing is read from the server.
    static constexpr qint64 SEND_HIGH_WATER = 1 << 20;
    // Seconds the send buffer may stay above SEND_HIGH_WATER without draining.
    static constexpr double SEND_STALL_LIMIT = 30.0;
    // Seconds each handshake state may wait for the server.
    static constexpr double HANDSHAKE_LIMIT = 30.0;
    // Button changes kept for one PointerEvent each until the next pointer tick.
    static constexpr int MAX_BUTTON_CHANGES = 32;
    // Keys process_key_event remembers as down.
    static constexpr int MAX_KEYS_DOWN = 64;

    using Limits = RfbLimits;

    using StreamFactory = std::function<std::unique_ptr<RfbStream>()>;

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Finds the child "io_ports" and hands itself to its initialize(QObject*).
    void ready() override;

    void set_stream_factory(StreamFactory factory) { mStreamFactory = std::move(factory); }
    void set_limits(const Limits& limits);
    const Limits& limits() const { return mCore.limits(); }
    // The encodings offered to the server, by hand: from here on they no longer
    // follow the encoding preferences (until set_encoding_prefs).
    void set_encodings(std::vector<int32_t> encodings) {
        mFollowPrefs = false;
        mCore.set_encodings(std::move(encodings));
    }
    // The encodings offered as preferences say; once connected, the server is
    // told at once.
    // With Auto preferred, the Auto rule sets the JPEG quality (see
    // AutoJpegRule); the server hears of each change.
    void set_encoding_prefs(const EncodingPrefs& prefs);
    const EncodingPrefs& get_encoding_prefs() const { return mEncodingPrefs; }
    // The preferences as offered now: Auto's JPEG quality filled in.
    EncodingPrefs get_effective_encoding_prefs() const;
    const AutoJpegRule& auto_jpeg_rule() const { return mAuto; }
    // True once the server has opened the extended clipboard (UTF-8 text).
    bool get_extended_clipboard_open() const { return mCore.extended_clipboard().open(); }
    // True once the server has acknowledged QEMU extended key events: keys
    // with a scan code go to it with their XT code.
    bool get_extended_keys() const { return mExtendedKeys; }
    // The server's lock-key LEDs (RfbLed bits); -1 until it has said.
    int get_led_state() const { return mLedState; }
    // Bytes received from the server in this connection.
    qint64 get_bytes_received() const { return mBytesIn; }
    // Rectangles received in this connection, by encoding.
    const std::map<int32_t, int64_t>& get_rect_counts() const { return mCore.rect_counts(); }

    // Handshake and transport.
    bool connect_to_server(const QString& address, int port);
    void set_password(const QString& password);
    void send_data(const QByteArray& bytes);

    QString get_error() const { return mError; }
    // The last failure as a person reads it: what went wrong, the server's
    // address and what to try (also what the log gets); empty before any.
    QString get_error_message() const { return mErrorMessage; }
    QString get_remote_address() const { return mRemoteAddress; }
    int get_remote_port() const { return mRemotePort; }
    int get_connection_state() const { return int(mCore.state()); }
    int get_protocol_version() const { return mCore.protocol_version(); }
    QVariantMap get_state_data() const;
    const RfbPixelFormat& get_pixel_format() const { return mPixelFormat; }
    const RfbPixelFormat& get_natural_pixel_format() const { return mNaturalPixelFormat; }

    // Server messages.
    RfbFramebuffer* get_desktop_fb() const { return mDesktopFb; }
    QSize get_desktop_size() const { return mDesktopSize; }
    QString get_desktop_name() const { return mDesktopName; }
    RfbFramebuffer* get_cursor_fb() const { return mCursorFb; }
    QSize get_cursor_size() const { return mCursorSize; }
    QPoint get_cursor_hotspot() const { return mCursorHotspot; }
    // The desktop rectangles changed by the update that desktop_fb_changed announces.
    const QList<QRect>& get_desktop_damage() const { return mDesktopDamage; }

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
    // Sends the release of every key process_key_event holds down (the last
    // pressed first) and, with a button down, a PointerEvent without buttons.
    void release_input();
    // View-only: no PointerEvent, KeyEvent or ClientCutText goes out, whatever
    // asks for it (the viewer, the input ports); update requests go on.
    // Turning it on first releases what is down.
    void set_view_only(bool on);
    bool view_only() const { return mViewOnly; }

    // The protocol core, for tests and fuzzers: bytes appended to the receive
    // buffer, and up to max_steps processing steps over it (the number of
    // messages handled is returned).
    void receive_data(const QByteArray& bytes);
    int process_received(int max_steps = MAX_STEPS_PER_TICK);
    qint64 receive_buffer_size() const { return mRecv.size(); }
    // Bytes the receive buffer has allocated.
    qint64 receive_buffer_footprint() const { return mRecv.footprint(); }
    qint64 send_buffer_size() const { return mSend.size(); }
    // True while the send buffer is above SEND_HIGH_WATER: nothing is read.
    bool reading_paused() const { return mSend.size() > SEND_HIGH_WATER; }

    // Timer ticks (the timers call these; tests may too).
    void read_step();
    void send_step();
    void pointer_step();

    platform::Timer* read_data_timer() const { return mReadTimer; }
    platform::Timer* send_data_timer() const { return mSendTimer; }
    platform::Timer* update_pointer_timer() const { return mPointerTimer; }
    platform::Timer* handshake_timer() const { return mHandshakeTimer; }
    platform::Timer* send_stall_timer() const { return mStallTimer; }

  signals:
    void connection_state_changed(int state);
    void connection_established();
    void connection_error(int status);
    void desktop_fb_changed(orvel_vnc::RfbFramebuffer* fb);
    // The server resized the desktop; desktop_fb_changed follows with the update.
    void desktop_size_changed(const QSize& size);
    void cursor_fb_changed(orvel_vnc::RfbFramebuffer* fb);
    void bell_msg_received();
    // The server's lock-key LEDs changed (RfbLed bits).
    void led_state_changed(int leds);
    void server_cut_text_msg_received(const QString& text);
    // The Auto rule turned JPEG on or off (get_effective_encoding_prefs).
    void auto_jpeg_changed(bool on);

  private:
    using State = RfbState;

    struct Pointer {
        double fpos_x = 0, fpos_y = 0;
        int ipos_x = -1, ipos_y = -1;
        double speed_x = 0, speed_y = 0;
        double speed_multiplier = 20;
        int button_mask = 0;
        // The masks set since the last PointerEvent, in order: each goes out.
        std::vector<int> button_changes;
        int sent_mask = 0; // of the last PointerEvent sent in this connection
        bool dirty = false;
    };
    // A key sent down by process_key_event: the key (scan code, else key code)
    // and the keysym and XT code (0: the press went without) its release must send.
    struct KeyDown {
        qint64 key;
        quint32 keysym;
        quint32 xt_code;
    };
    // RfbHandler: the core's reports (each queued, and announced after the
    // step) and its questions.
    void state_changed(RfbState state) override;
    void established() override;
    void desktop_changed() override;
    void size_changed() override;
    void cursor_changed() override;
    void bell() override;
    void extended_keys() override;
    void led_state(int leds) override;
    void cut_text(std::string_view text, bool utf8) override;
    void failed(RfbFailure kind, std::optional<std::string_view> text) override;
    void debug(std::string_view text) override;
    bool has_password() const override { return mPassword.has_value(); }
    void auth_response(const uint8_t* challenge, uint8_t* response) override;
    bool desktop_resized(int width, int height) override;
    bool server_init(int width, int height, const uint8_t* pixel_format,
                     std::string_view name) override;
    PixelRows desktop_rows(int x, int y) override;
    void copy_rect(int sx, int sy, int width, int height, int dx, int dy) override;
    void desktop_damaged(int x, int y, int width, int height) override;
    PixelRows cursor_shape(int hotspot_x, int hotspot_y, int width, int height) override;
    void cursor_shape_done() override;

    // Queues an announcement of what the core reported.
    void later(std::function<void()> announce) { mPending.push_back(std::move(announce)); }
    // Announces what the core reported, in order. False once a listener has
    // destroyed the connection or connected it again: the caller stops at once.
    bool deliver();
    // Sets the state and announces it now (outside the core's steps).
    void set_state(State state);
    void state_entered(State state);
    // Input messages (key, pointer, clipboard) go out only once the server
    // messages have begun: in the handshake the server would read them as replies.
    bool input_open() const {
        return mCore.state() == State::ServerMessages || mCore.state() == State::FramebufferRect;
    }
    // A key event: with its XT code when the server takes extended key events.
    void write_key(RfbWriter& w, bool down, quint32 keysym, quint32 xt_code) const;
    // Starts sending what the writer has queued.
    void queued();
    // Encodes an input message when input is open, and sends it.
    template <class F> void send_input(F&& write) {
        if (!input_open())
            return;
        write(mCore.writer());
        queued();
    }
    // Fails into CS_ERROR: stores the text when there is one, logs the message
    // the failure makes, closes the stream, stops the timers and drops both buffers.
    void enter_error(const std::optional<QString>& text, rlib::NetFailure failure);
    // The failure the core reported.
    rlib::NetFailure core_failure(RfbFailure kind, const QString& text) const;
    void log_error(const QString& text);
    void log_debug(const QString& text);
    // Runs up to max_steps steps; the count of messages handled.
    int run_steps(int max_steps, RfbSource* src);
    // Offers the effective preferences: stored in the core, and told to the
    // server once connected.
    void apply_encoding_prefs();
    // The timing of updates for the Auto rule.
    void update_began();
    void update_ended();
    void schedule_continuation();

    StreamFactory mStreamFactory;
    std::unique_ptr<RfbStream> mStream;
    QString mRemoteAddress;
    int mRemotePort = -1;
    std::optional<QString> mPassword;
    QString mError;
    QString mErrorMessage;
    bool mSessionBegun = false; // ServerInit was handled in this connection
    platform::ByteBuffer mRecv;
    platform::ByteBuffer mSend;
    RfbReader mCore{*this, mRecv, mSend};
    std::vector<std::function<void()>> mPending; // announcements of the step
    RfbUtil mUtil;
    RfbPixelFormat mNaturalPixelFormat;
    RfbPixelFormat mPixelFormat = RfbPixelFormat::client_format();

    RfbFramebuffer* mDesktopFb = nullptr;
    QSize mDesktopSize;
    QString mDesktopName;
    RfbFramebuffer* mCursorFb = nullptr;
    QSize mCursorSize{0, 0};
    QPoint mCursorHotspot{0, 0};
    QList<QRect> mDamage;        // of the update being read
    QList<QRect> mDesktopDamage; // of the update last announced

    Pointer mPointer;
    std::vector<KeyDown> mKeysDown; // in the order of their presses
    bool mViewOnly = false;
    bool mExtendedKeys = false;     // the server acknowledged extended key events
    int mLedState = -1;
    EncodingPrefs mEncodingPrefs;
    bool mFollowPrefs = true; // the encodings follow mEncodingPrefs
    AutoJpegRule mAuto;
    qint64 mBytesIn = 0;
    // Clock and byte count when the current step began, and when the update
    // being read did (start -1: none).
    double mStepStart = 0;
    qint64 mStepBytes = 0;
    double mUpdateStart = -1;
    qint64 mUpdateBytes = 0;

    platform::Timer* mReadTimer = nullptr;
    platform::Timer* mSendTimer = nullptr;
    platform::Timer* mPointerTimer = nullptr;
    platform::Timer* mHandshakeTimer = nullptr;
    platform::Timer* mStallTimer = nullptr;
    // Renewed by every connect, so code that emitted a signal can tell that a
    // listener restarted or destroyed the connection under it.
    platform::Lifetime mLife;
    bool mContinuationPending = false;
    bool mInReadStep = false;
};

} // namespace orvel_vnc
