#pragma once

#include "rfb_decoder.h"

#include <array>
#include <memory>
#include <vector>

struct z_stream_s;

namespace orvel_vnc {

// Tight: a compression-control byte, then one of three forms. Its low four
// bits reset zlib streams 0..3 (kept per connection) before the rectangle;
// its high four say the form:
// - 0..7, basic: bits 4-5 name the stream and bit 6 says a filter byte
//   follows (copy, palette of 2..256 colours, or gradient), then the filtered
//   data: as it is when it is under 12 bytes, else a compact length and that
//   many bytes of the stream;
// - 8, fill: one pixel for the whole rectangle;
// - 9, JPEG: a compact length and a JPEG image of the rectangle's size;
// - 10 and 14, basic without zlib (bit 6 says a filter byte follows): the
//   filtered data as it is under 12 bytes, else a compact length and the
//   data itself (servers send it at compression level 0).
// Pixels (TPIXELs) are three bytes (red, green, blue) in the client format
// (depth 24), four (the pixel as it is) in one whose colours do not fit in
// three. The rectangle is decoded once it is buffered whole.
class TightDecoder : public Decoder {
  public:
    static constexpr int STREAMS = 4;
    static constexpr int MAX_TPIXEL_BYTES = 4;
    // Filtered data under this size is sent without zlib.
    static constexpr int MIN_TO_COMPRESS = 12;
    static constexpr int FILL = 8, JPEG = 9, BASIC_NO_ZLIB = 10, BASIC_NO_ZLIB_FILTER = 14;
    static constexpr int FILTER_COPY = 0, FILTER_PALETTE = 1, FILTER_GRADIENT = 2;
    // Filtered rows are inflated this many bytes at a time (at least a row).
    static constexpr int64_t CHUNK_BYTES = 1 << 20;

    TightDecoder();
    ~TightDecoder() override;
    TightDecoder(const TightDecoder&) = delete;
    TightDecoder& operator=(const TightDecoder&) = delete;

    // A new connection starts new zlib streams.
    void reset() override;
    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;

    // The most compressed bytes accepted for data that inflates to `raw`
    // bytes, and for a JPEG image of a rectangle of `pixels` pixels.
    static int64_t max_compressed(int64_t raw) { return raw + raw / 8 + 4096; }
    // A TPIXEL of `bytes` bytes as a pixel of the client format.
    static uint32_t pixel_of(const uint8_t* p, int bytes);
    static int64_t max_jpeg(int64_t pixels) { return pixels * 8 + 65536; }

  private:
    // Where the parts of the buffered rectangle lie.
    struct Layout {
        int control = 0;
        bool basic = false; // the basic form, with or without zlib
        bool zlib = true;   // a basic form's data goes through its stream
        int filter = FILTER_COPY;
        int colours = 0;         // of a palette
        int64_t palette = 0;     // offset of the palette
        int64_t data = 0;        // offset of the data
        int64_t data_size = 0;   // on the wire
        int64_t raw_size = 0;    // filtered, uncompressed
        bool compressed = false; // through zlib
    };
    // The bytes the rectangle needs at least, knowing the `have` buffered at
    // p (more than `have`: wait; -1: bad data, ctx.error set).
    int64_t layout(const uint8_t* p, int64_t have, Layout& l, RectContext& ctx) const;
    bool decode(const uint8_t* p, const Layout& l, RectContext& ctx);
    bool jpeg(const uint8_t* data, int64_t size, RectContext& ctx);
    bool basic(const uint8_t* p, const Layout& l, RectContext& ctx);
    // Inflates n bytes of the rectangle's stream into dst: 1 when they came,
    // 0 when the data ended first, -1 on a zlib error (ctx.error set).
    int pull(uint8_t* dst, int64_t n, RectContext& ctx);
    // One row of TPIXELs into pixels.
    void copy_row(const uint8_t* in, uint32_t* out) const;
    // One row of palette indices into pixels; false for an index past it.
    bool palette_row(const uint32_t* colour, int colours, const uint8_t* in, uint32_t* out) const;
    void gradient_row(const uint8_t* in, uint8_t* out, const uint8_t* up) const;

    struct Stream;
    std::array<std::unique_ptr<Stream>, STREAMS> mStreams;
    void* mJpeg = nullptr;       // TurboJPEG decompressor, made at the first JPEG
    std::vector<uint8_t> mChunk; // filtered rows from the stream
    z_stream_s* mZ = nullptr;    // the stream of the rectangle being decoded
    RectHeader mRect;
    int mPixelBytes = 3; // of a TPIXEL
};

} // namespace orvel_vnc
