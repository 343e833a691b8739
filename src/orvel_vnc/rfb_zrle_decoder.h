#pragma once

#include "rfb_decoder.h"

#include <memory>
#include <vector>

struct z_stream_s;

namespace orvel_vnc {

// ZRLE: a u32 length and that many bytes of one zlib stream that runs through
// the whole connection. Inflated, the rectangle is 64x64 tiles, left to right
// and top to bottom, each a subencoding byte and its data: raw, solid, packed
// palette (2..16 colours), plain RLE or palette RLE. Colours are CPIXELs:
// three bytes (blue, green, red) in the client format (depth 24), four in a
// format whose colours do not fit in three.
class ZrleDecoder : public Decoder {
  public:
    static constexpr int TILE = 64;
    static constexpr int MAX_CPIXEL_BYTES = 4;

    ZrleDecoder();
    ~ZrleDecoder() override;
    ZrleDecoder(const ZrleDecoder&) = delete;
    ZrleDecoder& operator=(const ZrleDecoder&) = delete;

    // A new connection starts a new zlib stream.
    void reset() override;
    // At most half the receive buffer's cap of compressed bytes are accepted.
    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;

    // The most bytes a rectangle of this size can inflate to.
    static int64_t max_inflated(int width, int height);

  private:
    bool inflate_data(const uint8_t* data, int64_t size, RectContext& ctx);
    bool decode_tiles(RectContext& ctx);

    struct Stream;
    std::unique_ptr<Stream> mStream;
    std::vector<uint8_t> mOut;
    RectHeader mRect;
    int64_t mMaxData = 0;
    int64_t mLength = -1; // of the compressed data, once read
};

} // namespace orvel_vnc
