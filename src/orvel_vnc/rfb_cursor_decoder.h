#pragma once

#include "rfb_decoder.h"
#include "rfb_row_fill.h"

namespace orvel_vnc {

// The Cursor pseudo-encoding: x and y are the hotspot; width x height pixels as
// in Raw, then the bitmask (1 = opaque, most significant bit first, rows padded
// to whole bytes). Pixels go into the cursor shape as they arrive; the mask,
// once whole, sets each pixel's alpha.
class CursorDecoder : public Decoder {
  public:
    static int64_t mask_bytes(int width, int height) { return int64_t((width + 7) / 8) * height; }

    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;

  private:
    void apply_mask(const uint8_t* mask);

    RowFill mFill;
    PixelRows mRows;
    int mWidth = 0, mHeight = 0;
};

} // namespace orvel_vnc
