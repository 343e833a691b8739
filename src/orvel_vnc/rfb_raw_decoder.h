#pragma once

#include "rfb_decoder.h"
#include "rfb_row_fill.h"

namespace orvel_vnc {

// Raw: width x height pixels, rows top to bottom, written into the desktop as
// they arrive.
class RawDecoder : public Decoder {
  public:
    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;

  private:
    RowFill mFill;
};

} // namespace orvel_vnc
