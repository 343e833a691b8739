#include "rfb_tight_decoder.h"
#include "rfb_zlib_stream.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace orvel_vnc {

struct TightDecoder::Stream : ZlibStream {};

namespace {
// A compact length: 7 bits in each of the first two bytes while the top bit
// says another follows, 8 in the third. The bytes it takes, 0 when more
// must be buffered.
int compact_length(const uint8_t* p, int64_t have, int64_t& len) {
    len = 0;
    for (int i = 0; i < 3; ++i) {
        if (i >= have)
            return 0;
        const int b = p[i];
        if (i == 2) {
            len |= int64_t(b) << 14;
            return 3;
        }
        len |= int64_t(b & 0x7f) << (7 * i);
        if (!(b & 0x80))
            return i + 1;
    }
    return 0;
}

std::string size_text(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}
} // namespace

TightDecoder::TightDecoder() {
    for (auto& s : mStreams)
        s = std::make_unique<Stream>();
}

TightDecoder::~TightDecoder() {
    if (mJpeg)
        tjDestroy(mJpeg);
}

void TightDecoder::reset() {
    for (auto& s : mStreams)
        s->close();
}

Decode TightDecoder::begin(const RectHeader& r, RectContext& ctx) {
    ctx.damaged(r);
    if (!ctx.inside(r)) {
        ctx.error = "Tight rectangle outside the desktop";
        return Decode::Failed;
    }
    mRect = r;
    mPixelBytes = ctx.update.compact_bytes;
    return resume(ctx);
}

Decode TightDecoder::resume(RectContext& ctx) {
    Layout l;
    int64_t need = 1;
    for (;;) {
        if (!ctx.buffered(need))
            return Decode::Wait;
        const auto* p = reinterpret_cast<const uint8_t*>(ctx.buf.data());
        const int64_t more = layout(p, ctx.buf.size(), l, ctx);
        if (more < 0)
            return Decode::Failed;
        if (more <= ctx.buf.size())
            break;
        need = more;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(ctx.buf.data());
    const bool ok = decode(p, l, ctx);
    ctx.buf.consume(l.data + l.data_size);
    return ok ? Decode::Done : Decode::Failed;
}

int64_t TightDecoder::layout(const uint8_t* p, int64_t have, Layout& l, RectContext& ctx) const {
    const int64_t pixels = int64_t(mRect.width) * mRect.height;
    l = Layout{};
    l.control = p[0];
    const int form = l.control >> 4;
    int64_t off = 1;
    if (form == FILL) {
        l.data = off;
        l.data_size = mPixelBytes;
        return off + mPixelBytes;
    }
    l.basic = form < FILL || form == BASIC_NO_ZLIB || form == BASIC_NO_ZLIB_FILTER;
    if (!l.basic && form != JPEG) {
        ctx.error = "Tight compression type " + std::to_string(form) + " unknown";
        return -1;
    }
    if (form == JPEG) {
        int64_t len;
        const int n = compact_length(p + off, have - off, len);
        if (n == 0)
            return have + 1;
        if (len > max_jpeg(pixels)) {
            ctx.error = "Tight data too long: " + std::to_string(len) + " bytes for " +
                        size_text(mRect.width, mRect.height);
            return -1;
        }
        l.data = off + n;
        l.data_size = len;
        return l.data + len;
    }
    l.zlib = form < FILL;
    if (l.control & 0x40) {
        if (have <= off)
            return off + 1;
        l.filter = p[off++];
        if (l.filter > FILTER_GRADIENT) {
            ctx.error = "Tight filter " + std::to_string(l.filter) + " unknown";
            return -1;
        }
    }
    if (l.filter == FILTER_PALETTE) {
        if (have <= off)
            return off + 1;
        l.colours = p[off++] + 1;
        if (l.colours < 2) {
            ctx.error = "Tight palette of " + std::to_string(l.colours) + " colour";
            return -1;
        }
        l.palette = off;
        off += int64_t(l.colours) * mPixelBytes;
        l.raw_size = l.colours == 2 ? int64_t((mRect.width + 7) / 8) * mRect.height : pixels;
    } else {
        l.raw_size = pixels * mPixelBytes;
    }
    if (l.raw_size < MIN_TO_COMPRESS) {
        l.data = off;
        l.data_size = l.raw_size;
        return off + l.raw_size;
    }
    if (have <= off)
        return off + 1;
    int64_t len;
    const int n = compact_length(p + off, have - off, len);
    if (n == 0)
        return have + 1;
    if (len > (l.zlib ? max_compressed(l.raw_size) : l.raw_size) || (!l.zlib && len < l.raw_size)) {
        ctx.error = "Tight data " + std::string(len > l.raw_size ? "too long" : "too short") +
                    ": " + std::to_string(len) + " bytes for " +
                    size_text(mRect.width, mRect.height);
        return -1;
    }
    l.compressed = l.zlib;
    l.data = off + n;
    l.data_size = len;
    return l.data + len;
}

bool TightDecoder::decode(const uint8_t* p, const Layout& l, RectContext& ctx) {
    for (int i = 0; i < STREAMS; ++i)
        if (l.control & (1 << i))
            mStreams[size_t(i)]->close();
    const int form = l.control >> 4;
    if (form == JPEG)
        return jpeg(p + l.data, l.data_size, ctx);
    if (mRect.width == 0 || mRect.height == 0)
        return true;
    if (form == FILL) {
        const PixelRows rows = ctx.handler.desktop_rows(mRect.x, mRect.y);
        const uint32_t pixel = pixel_of(p + l.data, mPixelBytes);
        for (int y = 0; y < mRect.height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(rows.first + y * rows.stride), mRect.width,
                        pixel);
        return true;
    }
    return basic(p, l, ctx);
}

bool TightDecoder::jpeg(const uint8_t* data, int64_t size, RectContext& ctx) {
    if (!mJpeg && !(mJpeg = tjInitDecompress())) {
        ctx.error = "Tight: JPEG decoder failed to start";
        return false;
    }
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(mJpeg, data, static_cast<unsigned long>(size), &w, &h, &subsampling,
                            &colourspace) != 0) {
        ctx.error = std::string("Tight JPEG data corrupt: ") + tjGetErrorStr2(mJpeg);
        return false;
    }
    if (w <= 0 || h <= 0) { // a header cut short before the frame
        ctx.error = "Tight JPEG data corrupt: no image size";
        return false;
    }
    if (w != mRect.width || h != mRect.height) {
        ctx.error = "Tight JPEG of " + size_text(w, h) + " for a rectangle of " +
                    size_text(mRect.width, mRect.height);
        return false;
    }
    const PixelRows rows = ctx.handler.desktop_rows(mRect.x, mRect.y);
    // Blue, green, red, unused: the framebuffer's own layout, written in place.
    if (tjDecompress2(mJpeg, data, static_cast<unsigned long>(size), rows.first, w,
                      int(rows.stride), h, TJPF_BGRX, TJFLAG_STOPONWARNING) != 0) {
        ctx.error = std::string("Tight JPEG data corrupt: ") + tjGetErrorStr2(mJpeg);
        return false;
    }
    return true;
}

int TightDecoder::pull(uint8_t* dst, int64_t n, RectContext& ctx) {
    z_stream& z = *mZ;
    z.next_out = dst;
    z.avail_out = uInt(n);
    while (z.avail_out > 0) {
        const uInt in = z.avail_in, out = z.avail_out;
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        if (rc == Z_STREAM_END) {
            ctx.error = "Tight zlib stream ended";
            return -1;
        }
        if (rc == Z_BUF_ERROR || (z.avail_in == in && z.avail_out == out))
            break; // all input is in and nothing more comes out
        if (rc != Z_OK) {
            ctx.error = std::string("Tight zlib stream corrupt: ") + (z.msg ? z.msg : "error");
            return -1;
        }
    }
    return z.avail_out == 0 ? 1 : 0;
}

// Row by row: each filtered row comes from the data as it is or from the
// stream, then the filter makes its pixels; the stream must hold exactly the
// rectangle's rows.
bool TightDecoder::basic(const uint8_t* p, const Layout& l, RectContext& ctx) {
    const int w = mRect.width;
    const int64_t row_bytes = l.filter == FILTER_PALETTE
                                  ? (l.colours == 2 ? int64_t(w + 7) / 8 : int64_t(w))
                                  : int64_t(w) * mPixelBytes;
    mZ = nullptr;
    if (l.compressed) {
        Stream& s = *mStreams[size_t((l.control >> 4) & 3)];
        if (!s.start()) {
            ctx.error = "Tight: zlib failed to start";
            return false;
        }
        mZ = &s.z;
        mZ->next_in = const_cast<Bytef*>(p + l.data);
        mZ->avail_in = uInt(l.data_size);
    }
    uint32_t colour[256] = {}; // indices past the palette fail, after the row
    if (l.filter == FILTER_PALETTE)
        for (int i = 0; i < l.colours; ++i)
            colour[i] = pixel_of(p + l.palette + int64_t(i) * mPixelBytes, mPixelBytes);
    // Rows come from the stream a chunk at a time, so memory stays bounded
    // whatever the rectangle's size; each call ends with zlib saving its
    // window, so chunks are large (servers send rectangles of up to 256 KB).
    const int chunk_rows = int(std::clamp<int64_t>(CHUNK_BYTES / row_bytes, 1, mRect.height));
    mChunk.resize(size_t(chunk_rows * row_bytes));
    const PixelRows rows = ctx.handler.desktop_rows(mRect.x, mRect.y);
    for (int y = 0; y < mRect.height; ++y) {
        uint8_t* out = rows.first + y * rows.stride;
        const uint8_t* in = p + l.data + y * row_bytes;
        if (mZ) {
            const int k = y % chunk_rows;
            if (k == 0) {
                const int n = std::min(chunk_rows, mRect.height - y);
                const int got = pull(mChunk.data(), n * row_bytes, ctx);
                if (got <= 0) {
                    if (got == 0)
                        ctx.error = "Tight data ends inside its rectangle";
                    return false;
                }
            }
            in = mChunk.data() + k * row_bytes;
        }
        switch (l.filter) {
        case FILTER_PALETTE:
            if (!palette_row(colour, l.colours, in, reinterpret_cast<uint32_t*>(out))) {
                ctx.error = "Tight palette index past the palette";
                return false;
            }
            break;
        case FILTER_GRADIENT:
            gradient_row(in, out, y > 0 ? out - rows.stride : nullptr);
            break;
        default:
            copy_row(in, reinterpret_cast<uint32_t*>(out));
        }
    }
    if (mZ) {
        uint8_t more;
        const int got = pull(&more, 1, ctx);
        if (got != 0) {
            if (got > 0)
                ctx.error = "Tight data inflates past its rectangle";
            return false;
        }
    }
    return true;
}

uint32_t TightDecoder::pixel_of(const uint8_t* p, int bytes) {
    if (bytes == 3)
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    uint32_t pixel;
    std::memcpy(&pixel, p, sizeof pixel);
    return pixel;
}

void TightDecoder::copy_row(const uint8_t* in, uint32_t* out) const {
    if (mPixelBytes == 4) {
        std::memcpy(out, in, size_t(mRect.width) * 4);
        return;
    }
    for (int x = 0; x < mRect.width; ++x, in += 3)
        out[x] = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
}

bool TightDecoder::palette_row(const uint32_t* colour, int colours, const uint8_t* in,
                               uint32_t* out) const {
    const int w = mRect.width;
    if (colours == 2) {
        for (int x = 0; x < w; ++x)
            out[x] = colour[(in[x >> 3] >> (7 - (x & 7))) & 1];
        return true;
    }
    bool past = false;
    for (int x = 0; x < w; ++x) {
        past |= in[x] >= colours;
        out[x] = colour[in[x]];
    }
    return !past;
}

// Each colour byte is predicted from its left, upper and upper-left
// neighbours (left + upper - upper-left, kept to 0..255; zero outside the
// rectangle) and the data holds the difference modulo 256. A three-byte
// TPIXEL holds red, green, blue; a four-byte one the client format's blue,
// green, red and a fourth byte that carries no colour.
void TightDecoder::gradient_row(const uint8_t* in, uint8_t* out, const uint8_t* up) const {
    const int w = mRect.width;
    const int n = mPixelBytes;
    for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
            const int i = x * 4 + (n == 3 ? 2 - c : c); // the colour's framebuffer byte
            const int left = x > 0 ? out[i - 4] : 0;
            const int upper = up ? up[i] : 0;
            const int corner = up && x > 0 ? up[i - 4] : 0;
            const int predicted = std::clamp(left + upper - corner, 0, 255);
            out[i] = uint8_t(predicted + in[x * n + c]);
        }
        out[x * 4 + 3] = 0;
    }
}

} // namespace orvel_vnc
