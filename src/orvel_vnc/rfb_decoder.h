#pragma once

#include "platform/byte_buffer.h"
#include "rfb_handler.h"
#include "rfb_limits.h"
#include "rfb_source.h"

#include <cstdint>
#include <string>

namespace orvel_vnc {

constexpr int RFB_BYTES_PER_PIXEL = 4;

struct RectHeader {
    int x = 0, y = 0, width = 0, height = 0;
    int32_t encoding = 0;
};

enum class Decode { Wait, Done, Failed };

// What the rectangles of one framebuffer update share: the desktop's size and
// what the update has changed so far.
struct UpdateState {
    int width = 0, height = 0; // of the desktop
    int compact_bytes = 3;     // of ZRLE's and Tight's pixels in the format in force
    bool desktop_dirty = false;
    bool cursor_dirty = false;
    bool resized = false;   // the next update request is not incremental
    bool last_rect = false; // the rectangle just decoded ends the update
};

// What a rectangle decoder works with: the receive buffer (its front is the
// rectangle's next byte), the source behind it (none when only buffered bytes
// count), the handler, the caps, the update, and how many bytes may be read
// past the rectangle.
struct RectContext {
    platform::ByteBuffer& buf;
    RfbSource* src;
    RfbHandler& handler;
    const RfbLimits& limits;
    UpdateState& update;
    int64_t ahead;
    std::string error; // set with Decode::Failed when the failure has a text

    // True once n bytes are buffered; reads exactly the missing ones otherwise.
    bool buffered(int64_t n);
    // The rectangle changes these desktop pixels.
    void damaged(const RectHeader& r) {
        update.desktop_dirty = true;
        handler.desktop_damaged(r.x, r.y, r.width, r.height);
    }
    // The rectangle lies inside the desktop.
    bool inside(const RectHeader& r) const {
        return int64_t(r.x) + r.width <= update.width && int64_t(r.y) + r.height <= update.height;
    }
};

// One rectangle encoding: begin() takes a rectangle whose header was just read;
// on Decode::Wait, resume() goes on once more bytes have come. The decoders are
// made from one table by encoding number (rfb_decoders.cpp).
class Decoder {
  public:
    virtual ~Decoder() = default;
    // A new connection: what lasts across rectangles (zlib streams) starts again.
    virtual void reset() {}
    virtual Decode begin(const RectHeader& r, RectContext& ctx) = 0;
    virtual Decode resume(RectContext& ctx) = 0;
};

} // namespace orvel_vnc
