#pragma once

#include "platform/byte_buffer.h"
#include "rfb_decoder.h"
#include "rfb_decoders.h"
#include "rfb_extended_clipboard.h"
#include "rfb_handler.h"
#include "rfb_handshake.h"
#include "rfb_limits.h"
#include "rfb_pixel_format.h"
#include "rfb_progress.h"
#include "rfb_source.h"
#include "rfb_state.h"
#include "rfb_writer.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace orvel_vnc {

// The client side of RFB 3.3, 3.7 and 3.8 as a state machine over the receive
// buffer: each step decodes one message from its front (a framebuffer update
// with all its rectangles is one message), answers through the writer and
// reports to the handler. The handshake has a class of its own, and each
// rectangle encoding a decoder from the decoder table. Bytes come from the
// buffer first and then from the source: header bytes through the buffer in
// small reads, pixel data straight into the framebuffer.
class RfbReader {
  public:
    using State = RfbState;
    using Step = RfbStep;
    static constexpr int PROTOCOL_3_3 = RfbHandshake::PROTOCOL_3_3;
    static constexpr int PROTOCOL_3_7 = RfbHandshake::PROTOCOL_3_7;
    static constexpr int PROTOCOL_3_8 = RfbHandshake::PROTOCOL_3_8;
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
    State state() const { return mProgress.state(); }
    // Sets and reports the state.
    void set_state(State s) { mProgress.enter(s); }
    // Sets the state without a report (the caller announces it).
    void set_state_quietly(State s) { mProgress.set_state_quietly(s); }
    int protocol_version() const { return mHandshake.protocol_version(); }
    int desktop_width() const { return mUpdate.width; }
    int desktop_height() const { return mUpdate.height; }
    // The pixel format the server sends in: the client's once the session began.
    const RfbPixelFormat& pixel_format() const { return mFormat; }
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
    // `first_fallback` as ExtendedClipboard::send_text sets it.
    bool send_clipboard_utf8(std::string_view text, bool* first_fallback = nullptr) {
        return mClipboard.send_text(text, mWriter, first_fallback);
    }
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
    Step wait(int64_t need) { return mProgress.wait(need); }
    Step fail(RfbFailure kind = RfbFailure::Own) { return mProgress.fail(kind); }
    Step fail(std::string_view text) { return mProgress.fail(text); }

    // ServerInit is handled: the session's first messages go out.
    void session_begins();
    Step server_message(RfbSource* src);
    Step extended_cut_text(int64_t length);
    Step rectangles(RfbSource* src);
    void finish_update();

    RfbHandler& mHandler;
    platform::ByteBuffer& mRecv;
    RfbWriter mWriter;
    RfbLimits mLimits;
    RfbProgress mProgress{mHandler, mRecv};
    RfbHandshake mHandshake{mProgress, mWriter, mLimits};
    int mNumRects = 0;
    bool mUpdateSeen = false;
    UpdateState mUpdate;
    RfbPixelFormat mFormat; // in force

    DecoderTable mDecoders;
    Decoder* mDecoder = nullptr; // of the rectangle being read
    RectHeader mHeader;
    std::vector<int32_t> mEncodings = default_encodings();
    std::map<int32_t, int64_t> mRectCounts;
    ExtendedClipboard mClipboard{mLimits.max_cut_text};
};

} // namespace orvel_vnc
