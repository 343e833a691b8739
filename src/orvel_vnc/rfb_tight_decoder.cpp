#include "rfb_tight_decoder.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace orvel_vnc {

struct TightDecoder::Stream {
    z_stream z{};
    bool open = false;

    ~Stream() { close(); }
    void close() {
        if (open)
            inflateEnd(&z);
        open = false;
    }
    bool start() {
        if (open)
            return true;
        z = z_stream{};
        open = inflateInit(&z) == Z_OK;
        return open;
    }
};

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

Decode TightDecoder::begin(const RectHeader& r, int desktop_width, int desktop_height,
                           RectContext& ctx) {
    if (int64_t(r.x) + r.width > desktop_width || int64_t(r.y) + r.height > desktop_height) {
        ctx.error = "Tight rectangle outside the desktop";
        return Decode::Failed;
    }
    mRect = r;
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
        l.data_size = TPIXEL_BYTES;
        return off + TPIXEL_BYTES;
    }
    if (form > JPEG) {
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
        off += int64_t(l.colours) * TPIXEL_BYTES;
        l.raw_size = l.colours == 2 ? int64_t((mRect.width + 7) / 8) * mRect.height : pixels;
    } else {
        l.raw_size = pixels * TPIXEL_BYTES;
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
    if (len > max_compressed(l.raw_size)) {
        ctx.error = "Tight data too long: " + std::to_string(len) + " bytes for " +
                    size_text(mRect.width, mRect.height);
        return -1;
    }
    l.compressed = true;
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
        uint32_t pixel;
        std::memcpy(&pixel, p + l.data, sizeof pixel);
        for (int y = 0; y < mRect.height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(rows.first + y * rows.stride), mRect.width,
                        pixel);
        return true;
    }
    const uint8_t* data = p + l.data;
    if (l.compressed) {
        if (!inflate_data((l.control >> 4) & 3, data, l.data_size, l.raw_size, ctx))
            return false;
        data = mOut.data();
    }
    switch (l.filter) {
    case FILTER_PALETTE:
        return palette(p + l.palette, l.colours, data, ctx);
    case FILTER_GRADIENT:
        gradient(data, ctx);
        return true;
    default:
        copy(data, ctx);
        return true;
    }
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

bool TightDecoder::inflate_data(int stream, const uint8_t* data, int64_t size, int64_t raw_size,
                                RectContext& ctx) {
    Stream& s = *mStreams[size_t(stream)];
    if (!s.start()) {
        ctx.error = "Tight: zlib failed to start";
        return false;
    }
    // One byte more than the rectangle needs shows data that is too long.
    mOut.resize(size_t(raw_size + 1));
    z_stream& z = s.z;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = mOut.data();
    z.avail_out = uInt(mOut.size());
    while (z.avail_in > 0 && z.avail_out > 0) {
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        if (rc == Z_STREAM_END) {
            ctx.error = "Tight zlib stream ended";
            return false;
        }
        if (rc == Z_BUF_ERROR)
            break;
        if (rc != Z_OK) {
            ctx.error = std::string("Tight zlib stream corrupt: ") + (z.msg ? z.msg : "error");
            return false;
        }
    }
    const int64_t have = int64_t(mOut.size()) - z.avail_out;
    if (have > raw_size) {
        ctx.error = "Tight data inflates past its rectangle";
        return false;
    }
    if (have < raw_size) {
        ctx.error = "Tight data ends inside its rectangle";
        return false;
    }
    return true;
}

void TightDecoder::copy(const uint8_t* data, RectContext& ctx) {
    const PixelRows rows = ctx.handler.desktop_rows(mRect.x, mRect.y);
    const size_t row_bytes = size_t(mRect.width) * TPIXEL_BYTES;
    for (int y = 0; y < mRect.height; ++y)
        std::memcpy(rows.first + y * rows.stride, data + y * row_bytes, row_bytes);
}

bool TightDecoder::palette(const uint8_t* pal, int colours, const uint8_t* data, RectContext& ctx) {
    uint32_t colour[256];
    std::memcpy(colour, pal, size_t(colours) * TPIXEL_BYTES);
    const PixelRows rows = ctx.handler.desktop_rows(mRect.x, mRect.y);
    const int w = mRect.width;
    if (colours == 2) {
        const int row_bytes = (w + 7) / 8;
        for (int y = 0; y < mRect.height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(rows.first + y * rows.stride);
            const uint8_t* in = data + int64_t(y) * row_bytes;
            for (int x = 0; x < w; ++x)
                out[x] = colour[(in[x >> 3] >> (7 - (x & 7))) & 1];
        }
        return true;
    }
    for (int y = 0; y < mRect.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(rows.first + y * rows.stride);
        const uint8_t* in = data + int64_t(y) * w;
        for (int x = 0; x < w; ++x) {
            if (in[x] >= colours) {
                ctx.error = "Tight palette index past the palette";
                return false;
            }
            out[x] = colour[in[x]];
        }
    }
    return true;
}

// Each colour byte is predicted from its left, upper and upper-left
// neighbours (left + upper - upper-left, kept to 0..255; zero outside the
// rectangle) and the data holds the difference modulo 256. The fourth byte
// carries no colour.
void TightDecoder::gradient(const uint8_t* data, RectContext& ctx) {
    const PixelRows rows = ctx.handler.desktop_rows(mRect.x, mRect.y);
    const int w = mRect.width;
    for (int y = 0; y < mRect.height; ++y) {
        uint8_t* out = rows.first + y * rows.stride;
        const uint8_t* up = y > 0 ? out - rows.stride : nullptr;
        const uint8_t* in = data + int64_t(y) * w * TPIXEL_BYTES;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int i = x * TPIXEL_BYTES + c;
                const int left = x > 0 ? out[i - TPIXEL_BYTES] : 0;
                const int upper = up ? up[i] : 0;
                const int corner = up && x > 0 ? up[i - TPIXEL_BYTES] : 0;
                const int predicted = std::clamp(left + upper - corner, 0, 255);
                out[i] = uint8_t(predicted + in[i]);
            }
            out[x * TPIXEL_BYTES + 3] = 0;
        }
    }
}

} // namespace orvel_vnc
