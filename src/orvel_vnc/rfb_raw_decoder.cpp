#include "rfb_raw_decoder.h"

namespace orvel_vnc {

Decode RawDecoder::begin(const RectHeader& r, RectContext& ctx) {
    ctx.damaged(r);
    if (!ctx.inside(r)) {
        ctx.error = "Raw rectangle outside the desktop";
        return Decode::Failed;
    }
    if (int64_t(r.width) * r.height == 0)
        return Decode::Done;
    const PixelRows rows = ctx.handler.desktop_rows(r.x, r.y);
    if (!rows.first)
        return Decode::Failed;
    mFill.begin(rows, int64_t(r.width) * RFB_BYTES_PER_PIXEL, r.height);
    return resume(ctx);
}

Decode RawDecoder::resume(RectContext& ctx) {
    mFill.from_buffer(ctx.buf);
    while (!mFill.complete() && ctx.src && ctx.buf.empty())
        if (!mFill.from_source(*ctx.src, ctx.buf, ctx.ahead))
            break;
    if (!mFill.complete())
        return Decode::Wait;
    mFill.end();
    return Decode::Done;
}

} // namespace orvel_vnc
