#pragma once

#include "platform/byte_buffer.h"
#include "rfb_copy_rect_decoder.h"
#include "rfb_cursor_decoder.h"
#include "rfb_desktop_size_decoder.h"
#include "rfb_extended_clipboard.h"
#include "rfb_handler.h"
#include "rfb_hextile_decoder.h"
#include "rfb_raw_decoder.h"
#include "rfb_source.h"
#include "rfb_tight_decoder.h"
#include "rfb_writer.h"
#include "rfb_zrle_decoder.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace orvel_vnc {

// Caps on what an untrusted server may announce; beyond them the connection
// fails with a clear error instead of waiting for or allocating the bytes.
struct RfbLimits {
    int64_t max_cut_text = 16 << 20;
    int64_t max_name = 64 << 10; // desktop names and reason texts
    int max_cursor_side = 1024;
    int max_desktop_side = 16384;
    // The receive buffer never holds more than this.
    int64_t max_receive_buffer = 32 << 20;
};

// The client side of RFB 3.3, 3.7 and 3.8 as a state machine over the receive
// buffer: each step decodes one message from its front (a framebuffer update
// with all its rectangles is one message), answers through the writer and
// reports to the handler. Bytes come from the buffer first and then from the
// source: header bytes through the buffer in small reads, pixel data straight
// into the framebuffer.
class RfbReader {
  public:
    enum class State {
        Error = -1,
        ReadyToConnect = 0,
        Connecting = 1,
        ProtocolVersion = 2,
        SecurityMsg = 3,
        WaitingForPassword = 4,
        VncAuthChallenge = 5,
        SecurityResult = 6,
        ServerInit = 7,
        ServerMessages = 8,
        FramebufferRect = 9,
    };
    enum class Step { Wait, Done, Failed };
    static constexpr int PROTOCOL_3_3 = 0, PROTOCOL_3_7 = 1, PROTOCOL_3_8 = 2;
    // Bytes read into the buffer while waiting for a server message: several
    // small messages at once; of an update, its header, the first rectangle's
    // header and at most 48 of its pixel bytes (copied on from the buffer).
    static constexpr int64_t MESSAGE_READ_AHEAD = 64;

    RfbReader(RfbHandler& handler, platform::ByteBuffer& recv, platform::ByteBuffer& send);

    void set_limits(const RfbLimits& limits) {
        mLimits = limits;
        mClipboard.set_max_text(limits.max_cut_text);
    }
    const RfbLimits& limits() const { return mLimits; }

    // Forgets the last connection (state unchanged).
    void reset();
    State state() const { return mState; }
    // Sets and reports the state.
    void set_state(State s);
    // Sets the state without a report (the caller announces it).
    void set_state_quietly(State s) { mState = s; }
    int protocol_version() const { return mProtocol; }
    int desktop_width() const { return mWidth; }
    int desktop_height() const { return mHeight; }
    int num_rects() const { return mNumRects; }
    bool update_seen() const { return mUpdateSeen; }
    RfbWriter& writer() { return mWriter; }
    // What SetEncodings offers after ServerInit, most preferred first.
    void set_encodings(std::vector<int32_t> encodings) { mEncodings = std::move(encodings); }
    const std::vector<int32_t>& encodings() const { return mEncodings; }
    static std::vector<int32_t> default_encodings();
    // SetEncodings with encodings(), and the extended clipboard's pseudo-encoding.
    void send_encodings();
    // Text for the server's clipboard as UTF-8, once the server has opened the
    // extended clipboard: false when it has not (then Latin-1 is the way).
    bool send_clipboard_utf8(std::string_view text) { return mClipboard.send_text(text, mWriter); }
    const ExtendedClipboard& extended_clipboard() const { return mClipboard; }
    // Rectangles decoded so far in this connection, by encoding.
    const std::map<int32_t, int64_t>& rect_counts() const { return mRectCounts; }

    // One step; src may be null (then only buffered bytes count).
    Step step(RfbSource* src);

  private:
    Step try_step(RfbSource* src);
    // Reads from src into the buffer for a step that needs `need` bytes there;
    // false when nothing more came.
    bool fill(RfbSource* src, int64_t need);
    Step wait(int64_t need) {
        mNeed = need;
        return Step::Wait;
    }
    Step fail(int kind = RfbHandler::FAILED_OWN);
    Step fail(std::string_view text, int kind = RfbHandler::FAILED_OWN);
    void debug(const std::string& text) { mHandler.report(RfbHandler::Event::Debug, 0, text); }
    // A u32 length at offset, then that many bytes: the length, or -1 to wait
    // (mNeed set), or -2 when it is over cap (then failed).
    int64_t counted_text(int64_t offset, int64_t cap, std::string_view too_long, Step& result);

    Step protocol_version();
    Step security();
    Step vnc_auth_challenge();
    Step security_result();
    Step server_init();
    Step server_message(RfbSource* src);
    Step extended_cut_text(int64_t length);
    Step rectangles(RfbSource* src);
    Decode desktop_size(RectContext& ctx);
    void finish_update();

    RfbHandler& mHandler;
    platform::ByteBuffer& mRecv;
    RfbWriter mWriter;
    RfbLimits mLimits;
    State mState = State::ReadyToConnect;
    int mProtocol = -1;
    int64_t mNeed = 1;
    int mWidth = 0, mHeight = 0;
    int mNumRects = 0;
    bool mUpdateSeen = false;
    bool mDesktopDirty = false, mCursorDirty = false;

    enum class Rect { None, Raw, CopyRect, Cursor, Hextile, Zrle, Tight, DesktopSize };
    Rect mRect = Rect::None;
    RectHeader mHeader;
    RawDecoder mRaw;
    CopyRectDecoder mCopyRect;
    CursorDecoder mCursor;
    HextileDecoder mHextile;
    ZrleDecoder mZrle;
    TightDecoder mTight;
    DesktopSizeDecoder mDesktopSize;
    bool mResized = false; // in this update: the next request is not incremental
    std::vector<int32_t> mEncodings = default_encodings();
    std::map<int32_t, int64_t> mRectCounts;
    ExtendedClipboard mClipboard{mLimits.max_cut_text};
};

} // namespace orvel_vnc
