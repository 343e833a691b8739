#include "rfb_hextile_decoder.h"

#include <algorithm>
#include <cstring>

namespace orvel_vnc {

namespace {
void fill(PixelRows rows, int x, int y, int w, int h, const uint8_t* pixel) {
    uint32_t v;
    std::memcpy(&v, pixel, sizeof v);
    for (int j = 0; j < h; ++j)
        std::fill_n(reinterpret_cast<uint32_t*>(rows.first + (y + j) * rows.stride +
                                                int64_t(x) * RFB_BYTES_PER_PIXEL),
                    w, v);
}
} // namespace

Decode HextileDecoder::begin(const RectHeader& r, RectContext& ctx) {
    ctx.damaged(r);
    if (!ctx.inside(r)) {
        ctx.error = "Hextile rectangle outside the desktop";
        return Decode::Failed;
    }
    mRect = r;
    if (int64_t(r.width) * r.height == 0) {
        mTileY = r.height;
        return Decode::Done;
    }
    mTileX = mTileY = 0;
    std::memset(mBackground, 0, sizeof mBackground);
    std::memset(mForeground, 0, sizeof mForeground);
    return resume(ctx);
}

int64_t HextileDecoder::tile_bytes(RectContext& ctx, int tw, int th) {
    if (!ctx.buffered(1))
        return -1;
    const uint8_t mask = ctx.buf.at(0);
    if (mask & RAW)
        return 1 + int64_t(tw) * th * RFB_BYTES_PER_PIXEL;
    int64_t n = 1;
    if (mask & BACKGROUND)
        n += RFB_BYTES_PER_PIXEL;
    if (mask & FOREGROUND)
        n += RFB_BYTES_PER_PIXEL;
    if (!(mask & ANY_SUBRECTS))
        return n;
    if (!ctx.buffered(n + 1))
        return -1;
    const int count = ctx.buf.at(n);
    const int each = (mask & SUBRECTS_COLOURED) ? RFB_BYTES_PER_PIXEL + 2 : 2;
    return n + 1 + int64_t(count) * each;
}

bool HextileDecoder::tile(const uint8_t* p, int tx, int ty, int tw, int th, RectContext& ctx) {
    const uint8_t mask = *p++;
    const PixelRows rows = ctx.handler.desktop_rows(mRect.x + tx, mRect.y + ty);
    if (mask & RAW) {
        const int64_t line = int64_t(tw) * RFB_BYTES_PER_PIXEL;
        for (int j = 0; j < th; ++j, p += line)
            std::memcpy(rows.first + j * rows.stride, p, size_t(line));
        return true;
    }
    if (mask & BACKGROUND) {
        std::memcpy(mBackground, p, RFB_BYTES_PER_PIXEL);
        p += RFB_BYTES_PER_PIXEL;
    }
    if (mask & FOREGROUND) {
        std::memcpy(mForeground, p, RFB_BYTES_PER_PIXEL);
        p += RFB_BYTES_PER_PIXEL;
    }
    fill(rows, 0, 0, tw, th, mBackground);
    if (!(mask & ANY_SUBRECTS))
        return true;
    const int count = *p++;
    const bool coloured = mask & SUBRECTS_COLOURED;
    for (int i = 0; i < count; ++i) {
        const uint8_t* colour = mForeground;
        if (coloured) {
            colour = p;
            p += RFB_BYTES_PER_PIXEL;
        }
        const int sx = p[0] >> 4, sy = p[0] & 15;
        const int sw = (p[1] >> 4) + 1, sh = (p[1] & 15) + 1;
        p += 2;
        if (sx + sw > tw || sy + sh > th) {
            ctx.error = "Hextile subrectangle outside its tile";
            return false;
        }
        fill(rows, sx, sy, sw, sh, colour);
    }
    return true;
}

Decode HextileDecoder::resume(RectContext& ctx) {
    while (mTileY < mRect.height) {
        const int tw = std::min(TILE, mRect.width - mTileX);
        const int th = std::min(TILE, mRect.height - mTileY);
        const int64_t n = tile_bytes(ctx, tw, th);
        if (n < 0 || !ctx.buffered(n))
            return Decode::Wait;
        if (!tile(reinterpret_cast<const uint8_t*>(ctx.buf.data()), mTileX, mTileY, tw, th, ctx))
            return Decode::Failed;
        ctx.buf.consume(n);
        mTileX += TILE;
        if (mTileX >= mRect.width) {
            mTileX = 0;
            mTileY += TILE;
        }
    }
    return Decode::Done;
}

} // namespace orvel_vnc
