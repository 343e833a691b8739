#include "rfb_desktop_size_decoder.h"

namespace orvel_vnc {

Decode DesktopSizeDecoder::decode(const RectHeader& r, bool extended, bool same_size, int max_side,
                                  RectContext& ctx) {
    if (r.width < 1 || r.height < 1 || r.width > max_side || r.height > max_side) {
        ctx.error =
            "Desktop size invalid: " + std::to_string(r.width) + "x" + std::to_string(r.height);
        return Decode::Failed;
    }
    int64_t n = 0;
    if (extended) {
        if (!ctx.buffered(4))
            return Decode::Wait;
        n = 4 + int64_t(ctx.buf.at(0)) * SCREEN_BYTES;
        if (!ctx.buffered(n))
            return Decode::Wait;
    }
    if (!same_size && !ctx.handler.desktop_resized(r.width, r.height)) {
        ctx.error = "Failed to allocate the desktop framebuffer";
        return Decode::Failed;
    }
    ctx.buf.consume(n);
    return Decode::Done;
}

} // namespace orvel_vnc
