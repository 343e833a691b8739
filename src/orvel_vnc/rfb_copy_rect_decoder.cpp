#include "rfb_copy_rect_decoder.h"

namespace orvel_vnc {

Decode CopyRectDecoder::begin(const RectHeader& r, RectContext& ctx) {
    mRect = r;
    return resume(ctx);
}

Decode CopyRectDecoder::resume(RectContext& ctx) {
    const RectHeader& r = mRect;
    if (!ctx.buffered(4))
        return Decode::Wait;
    const int sx = ctx.buf.u16(0), sy = ctx.buf.u16(2);
    if (!ctx.inside(r)) {
        ctx.error = "CopyRect destination outside the desktop";
        return Decode::Failed;
    }
    if (!ctx.inside({sx, sy, r.width, r.height, r.encoding})) {
        ctx.error = "CopyRect source outside the desktop";
        return Decode::Failed;
    }
    ctx.buf.consume(4);
    ctx.handler.copy_rect(sx, sy, r.width, r.height, r.x, r.y);
    ctx.damaged(r);
    return Decode::Done;
}

} // namespace orvel_vnc
