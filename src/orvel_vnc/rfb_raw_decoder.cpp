#include "rfb_raw_decoder.h"

namespace orvel_vnc {

Decode RawDecoder::begin(const RectHeader& r, int desktop_width, int desktop_height,
                         RectContext& ctx) {
    if (int64_t(r.x) + r.width > desktop_width || int64_t(r.y) + r.height > desktop_height) {
        ctx.error = "Raw rectangle outside the desktop";
        return Decode::Failed;
    }
    if (int64_t(r.width) * r.height == 0)
        return Decode::Done;
    mFill.begin(ctx.handler.desktop_rows(r.x, r.y), int64_t(r.width) * RFB_BYTES_PER_PIXEL,
                r.height);
    return resume(ctx);
}

Decode RawDecoder::resume(RectContext& ctx) {
    mFill.from_buffer(ctx.buf);
    while (!mFill.complete() && ctx.src && ctx.buf.empty()) {
        if (mFill.from_source(*ctx.src, ctx.buf, ctx.ahead) == 0)
            break;
    }
    if (!mFill.complete())
        return Decode::Wait;
    mFill.end();
    return Decode::Done;
}

} // namespace orvel_vnc
