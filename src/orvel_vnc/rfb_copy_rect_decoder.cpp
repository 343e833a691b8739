#include "rfb_copy_rect_decoder.h"

namespace orvel_vnc {

Decode CopyRectDecoder::decode(const RectHeader& r, int desktop_width, int desktop_height,
                               RectContext& ctx) {
    if (!ctx.buffered(4))
        return Decode::Wait;
    const int sx = ctx.buf.u16(0), sy = ctx.buf.u16(2);
    auto inside = [&](int64_t x, int64_t y) {
        return x + r.width <= desktop_width && y + r.height <= desktop_height;
    };
    if (!inside(r.x, r.y)) {
        ctx.error = "CopyRect destination outside the desktop";
        return Decode::Failed;
    }
    if (!inside(sx, sy)) {
        ctx.error = "CopyRect source outside the desktop";
        return Decode::Failed;
    }
    ctx.buf.consume(4);
    ctx.handler.copy_rect(sx, sy, r.width, r.height, r.x, r.y);
    return Decode::Done;
}

} // namespace orvel_vnc
