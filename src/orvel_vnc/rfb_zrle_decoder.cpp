#include "rfb_zrle_decoder.h"
#include "rfb_zlib_stream.h"

#include <algorithm>
#include <cstring>

namespace orvel_vnc {

struct ZrleDecoder::Stream : ZlibStream {};

namespace {
// Reads the inflated bytes of a rectangle; past the end it reports short and
// yields zeros.
struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    bool short_read = false;

    bool has(int64_t n) {
        if (end - p >= n)
            return true;
        short_read = true;
        return false;
    }
    int u8() { return has(1) ? *p++ : 0; }
    const uint8_t* take(int64_t n) {
        if (!has(n))
            return nullptr;
        const uint8_t* r = p;
        p += n;
        return r;
    }
    // A run length: bytes summed while they are 255, plus one; -1 when short.
    int64_t run(int64_t limit) {
        int64_t len = 1;
        for (;;) {
            if (!has(1))
                return -1;
            const int b = *p++;
            len += b;
            if (len > limit)
                return len; // the caller refuses it; no need to read on
            if (b != 255)
                return len;
        }
    }
};

// A CPIXEL (blue, green, red, then the unused byte of a four-byte one) as a
// pixel of the client format.
inline uint32_t pixel_of(const uint8_t* cpixel) {
    return uint32_t(cpixel[0]) | uint32_t(cpixel[1]) << 8 | uint32_t(cpixel[2]) << 16;
}

// Tile pixels in order, row by row, into the desktop.
struct TileWriter {
    PixelRows rows;
    int width;
    int64_t count;
    int64_t done = 0;
    int x = 0, y = 0; // of the next pixel

    uint32_t* line() const { return reinterpret_cast<uint32_t*>(rows.first + y * rows.stride); }
    void fill(uint32_t pixel, int64_t n) {
        done += n;
        while (n > 0) {
            const int k = int(std::min<int64_t>(n, width - x));
            std::fill_n(line() + x, k, pixel);
            x += k;
            n -= k;
            if (x == width) {
                x = 0;
                ++y;
            }
        }
    }
};
} // namespace

ZrleDecoder::ZrleDecoder() : mStream(std::make_unique<Stream>()) {}
ZrleDecoder::~ZrleDecoder() = default;

void ZrleDecoder::reset() {
    mStream->close();
    mLength = -1;
}

int64_t ZrleDecoder::max_inflated(int width, int height) {
    int64_t total = 0;
    for (int y = 0; y < height; y += TILE)
        for (int x = 0; x < width; x += TILE) {
            const int64_t n = int64_t(std::min(TILE, width - x)) * std::min(TILE, height - y);
            // Plain RLE of one-pixel runs, or palette RLE with 127 colours and
            // one-pixel runs written as runs.
            total += 1 + std::max(n * (MAX_CPIXEL_BYTES + 1), 127 * MAX_CPIXEL_BYTES + 2 * n);
        }
    return total;
}

Decode ZrleDecoder::begin(const RectHeader& r, RectContext& ctx) {
    ctx.damaged(r);
    if (!ctx.inside(r)) {
        ctx.error = "ZRLE rectangle outside the desktop";
        return Decode::Failed;
    }
    mRect = r;
    mMaxData = ctx.limits.max_receive_buffer / 2;
    mLength = -1;
    return resume(ctx);
}

Decode ZrleDecoder::resume(RectContext& ctx) {
    if (mLength < 0) {
        if (!ctx.buffered(4))
            return Decode::Wait;
        const int64_t len = ctx.buf.u32(0);
        if (len > mMaxData) {
            ctx.error = "ZRLE data too long: " + std::to_string(len) + " bytes";
            return Decode::Failed;
        }
        ctx.buf.consume(4);
        mLength = len;
    }
    if (!ctx.buffered(mLength))
        return Decode::Wait;
    const bool ok = inflate_data(reinterpret_cast<const uint8_t*>(ctx.buf.data()), mLength, ctx) &&
                    decode_tiles(ctx);
    ctx.buf.consume(mLength);
    mLength = -1;
    return ok ? Decode::Done : Decode::Failed;
}

bool ZrleDecoder::inflate_data(const uint8_t* data, int64_t size, RectContext& ctx) {
    mOut.clear();
    if (!mStream->start()) {
        ctx.error = "ZRLE: zlib failed to start";
        return false;
    }
    const int64_t cap = max_inflated(mRect.width, mRect.height);
    z_stream& z = mStream->z;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    // One byte more than the rectangle can need shows data that is too long.
    mOut.resize(size_t(std::min<int64_t>(cap + 1, std::max<int64_t>(size * 4, 4096))));
    int64_t have = 0;
    for (;;) {
        if (have == int64_t(mOut.size())) {
            if (have > cap)
                break;
            mOut.resize(size_t(std::min<int64_t>(cap + 1, have * 2)));
        }
        z.next_out = mOut.data() + have;
        z.avail_out = uInt(int64_t(mOut.size()) - have);
        const uInt before = z.avail_out;
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        have += before - z.avail_out;
        if (rc == Z_STREAM_END) {
            ctx.error = "ZRLE zlib stream ended";
            return false;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            ctx.error = std::string("ZRLE zlib stream corrupt: ") + (z.msg ? z.msg : "error");
            return false;
        }
        // Done once all input is in and the output did not fill up (nothing
        // pending), or when zlib can make no progress.
        if ((z.avail_in == 0 && z.avail_out > 0) || rc == Z_BUF_ERROR)
            break;
    }
    if (have > cap) {
        ctx.error = "ZRLE data inflates past its rectangle";
        return false;
    }
    mOut.resize(size_t(have));
    return true;
}

bool ZrleDecoder::decode_tiles(RectContext& ctx) {
    Cursor c{mOut.data(), mOut.data() + mOut.size()};
    // Past the 127 a tile may use, zeros: indices there are refused.
    uint32_t palette[128] = {};
    const int cp_bytes = ctx.update.compact_bytes;
    for (int ty = 0; ty < mRect.height; ty += TILE) {
        for (int tx = 0; tx < mRect.width; tx += TILE) {
            const int tw = std::min(TILE, mRect.width - tx);
            const int th = std::min(TILE, mRect.height - ty);
            const int64_t n = int64_t(tw) * th;
            TileWriter out{ctx.handler.desktop_rows(mRect.x + tx, mRect.y + ty), tw, n};
            const int sub = c.u8();
            const int colours = sub & 127;
            const bool rle = sub & 128;
            if (c.short_read)
                break;
            if ((!rle && colours > 16) || (rle && colours == 1)) {
                ctx.error = "ZRLE tile subencoding " + std::to_string(sub) + " unknown";
                return false;
            }
            if (!rle && colours == 0) { // raw
                const uint8_t* p = c.take(n * cp_bytes);
                if (!p)
                    break;
                for (int y = 0; y < th; ++y, out.y++) {
                    uint32_t* line = out.line();
                    for (int x = 0; x < tw; ++x, p += cp_bytes)
                        line[x] = pixel_of(p);
                }
                continue;
            }
            if (colours > 0) {
                const uint8_t* pal = c.take(int64_t(colours) * cp_bytes);
                if (!pal)
                    break;
                for (int i = 0; i < colours; ++i)
                    palette[i] = pixel_of(pal + i * cp_bytes);
            }
            if (!rle && colours == 1) { // solid
                out.fill(palette[0], n);
                continue;
            }
            if (!rle) { // packed palette
                const int bits = colours <= 2 ? 1 : colours <= 4 ? 2 : 4;
                const int64_t row_bytes = (int64_t(tw) * bits + 7) / 8;
                const uint8_t* p = c.take(row_bytes * th);
                if (!p)
                    break;
                // Indices past the palette pick a marker; any use of it fails below.
                bool past = false;
                for (int y = 0; y < th; ++y, out.y++) {
                    const uint8_t* row = p + y * row_bytes;
                    uint32_t* line = out.line();
                    for (int x = 0; x < tw; ++x) {
                        const int bit = x * bits;
                        const int index =
                            (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
                        past |= index >= colours;
                        line[x] = palette[index];
                    }
                }
                if (past) {
                    ctx.error = "ZRLE palette index past the palette";
                    return false;
                }
                continue;
            }
            // Plain RLE (no palette) or palette RLE.
            while (out.done < n && !c.short_read) {
                uint32_t colour;
                int64_t len = 1;
                if (colours == 0) {
                    const uint8_t* cp = c.take(cp_bytes);
                    if (!cp)
                        break;
                    colour = pixel_of(cp);
                    len = c.run(n - out.done);
                } else {
                    const int b = c.u8();
                    if (c.short_read)
                        break;
                    const int index = b & 127;
                    if (index >= colours) {
                        ctx.error = "ZRLE palette index past the palette";
                        return false;
                    }
                    colour = palette[index];
                    if (b & 128)
                        len = c.run(n - out.done);
                }
                if (len < 0)
                    break;
                if (len > n - out.done) {
                    ctx.error = "ZRLE run past its tile";
                    return false;
                }
                out.fill(colour, len);
            }
            if (c.short_read)
                break;
        }
        if (c.short_read)
            break;
    }
    if (c.short_read) {
        ctx.error = "ZRLE data ends inside its rectangle";
        return false;
    }
    if (c.p != c.end) {
        ctx.error = "ZRLE data inflates past its rectangle";
        return false;
    }
    return true;
}

} // namespace orvel_vnc
