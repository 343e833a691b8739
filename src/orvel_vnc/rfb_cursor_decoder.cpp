#include "rfb_cursor_decoder.h"

#include <cstring>

namespace orvel_vnc {

Decode CursorDecoder::begin(const RectHeader& r, RectContext& ctx) {
    const int max_side = ctx.limits.max_cursor_side;
    if (r.width > max_side || r.height > max_side) {
        ctx.error =
            "Cursor shape too large: " + std::to_string(r.width) + "x" + std::to_string(r.height);
        return Decode::Failed;
    }
    mWidth = r.width;
    mHeight = r.height;
    mRows = ctx.handler.cursor_shape(r.x, r.y, r.width, r.height);
    if (mWidth == 0 || mHeight == 0) {
        ctx.handler.cursor_shape_done();
        ctx.update.cursor_dirty = true;
        return Decode::Done;
    }
    if (!mRows.first) {
        ctx.error = "Failed to allocate the cursor shape";
        return Decode::Failed;
    }
    mFill.begin(mRows, int64_t(mWidth) * RFB_BYTES_PER_PIXEL, mHeight);
    return resume(ctx);
}

Decode CursorDecoder::resume(RectContext& ctx) {
    if (mFill.active()) {
        mFill.from_buffer(ctx.buf);
        // The mask follows at once: it is read into the buffer, not ahead of it.
        while (!mFill.complete() && ctx.src && ctx.buf.empty())
            if (!mFill.from_source(*ctx.src, ctx.buf, 0))
                break;
        if (!mFill.complete())
            return Decode::Wait;
        mFill.end();
    }
    const int64_t mask = mask_bytes(mWidth, mHeight);
    if (!ctx.buffered(mask))
        return Decode::Wait;
    apply_mask(reinterpret_cast<const uint8_t*>(ctx.buf.data()));
    ctx.buf.consume(mask);
    ctx.handler.cursor_shape_done();
    ctx.update.cursor_dirty = true;
    return Decode::Done;
}

void CursorDecoder::apply_mask(const uint8_t* mask) {
    const int stride = (mWidth + 7) / 8;
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* line = mRows.first + y * mRows.stride;
        const uint8_t* m = mask + int64_t(y) * stride;
        for (int x = 0; x < mWidth; ++x) {
            const bool opaque = m[x >> 3] & (0x80u >> (x & 7));
            line[x * RFB_BYTES_PER_PIXEL + 3] = opaque ? 0xff : 0x00;
        }
    }
}

} // namespace orvel_vnc
