#include "rfb_desktop_size_decoder.h"

#include "rfb_writer.h"

namespace orvel_vnc {

Decode DesktopSizeDecoder::begin(const RectHeader& r, RectContext& ctx) {
    mRect = r;
    return resume(ctx);
}

Decode DesktopSizeDecoder::resume(RectContext& ctx) {
    const RectHeader& r = mRect;
    const int max_side = ctx.limits.max_desktop_side;
    if (r.width < 1 || r.height < 1 || r.width > max_side || r.height > max_side) {
        ctx.error =
            "Desktop size invalid: " + std::to_string(r.width) + "x" + std::to_string(r.height);
        return Decode::Failed;
    }
    if (int64_t(r.width) * r.height > ctx.limits.max_desktop_pixels) {
        ctx.error =
            "Desktop size too large: " + std::to_string(r.width) + "x" + std::to_string(r.height);
        return Decode::Failed;
    }
    int64_t n = 0;
    if (r.encoding == RfbWriter::ENCODING_EXTENDED_DESKTOP_SIZE) {
        if (!ctx.buffered(4))
            return Decode::Wait;
        n = 4 + int64_t(ctx.buf.at(0)) * SCREEN_BYTES;
        if (!ctx.buffered(n))
            return Decode::Wait;
    }
    UpdateState& u = ctx.update;
    const bool same_size = r.width == u.width && r.height == u.height;
    if (!same_size && !ctx.handler.desktop_resized(r.width, r.height)) {
        ctx.error = "Failed to allocate the desktop framebuffer";
        return Decode::Failed;
    }
    ctx.buf.consume(n);
    if (same_size)
        return Decode::Done;
    u.width = r.width;
    u.height = r.height;
    u.resized = u.desktop_dirty = true;
    ctx.handler.size_changed();
    ctx.handler.desktop_damaged(0, 0, u.width, u.height);
    ctx.handler.debug("Desktop resized to " + std::to_string(u.width) + "x" +
                      std::to_string(u.height));
    return Decode::Done;
}

} // namespace orvel_vnc
