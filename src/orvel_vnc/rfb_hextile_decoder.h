#pragma once

#include "rfb_decoder.h"

namespace orvel_vnc {

// Hextile: the rectangle in 16x16 tiles, left to right and top to bottom (the
// last ones in a row or column smaller). Each tile is one subencoding byte and
// its data: Raw pixels, or a background, a foreground and subrectangles. The
// background and foreground carry over from tile to tile. A tile is decoded
// once it is buffered whole, so a rectangle resumes at its next tile.
class HextileDecoder : public Decoder {
  public:
    static constexpr int TILE = 16;
    static constexpr uint8_t RAW = 1, BACKGROUND = 2, FOREGROUND = 4, ANY_SUBRECTS = 8,
                             SUBRECTS_COLOURED = 16;

    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;

  private:
    // The bytes of the tile at the front of the buffer, or -1 to wait.
    int64_t tile_bytes(RectContext& ctx, int tw, int th);
    // Decodes the buffered tile at (tx, ty) of size tw x th; false on bad data.
    bool tile(const uint8_t* p, int tx, int ty, int tw, int th, RectContext& ctx);

    RectHeader mRect;
    int mTileX = 0, mTileY = 0; // the next tile, rectangle-relative
    uint8_t mBackground[RFB_BYTES_PER_PIXEL] = {};
    uint8_t mForeground[RFB_BYTES_PER_PIXEL] = {};
};

} // namespace orvel_vnc
