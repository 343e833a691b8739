#pragma once

#include "rfb_decoder.h"

namespace orvel_vnc {

// CopyRect: a u16 source x and y; the desktop copies the source rectangle to
// the header's position.
class CopyRectDecoder : public Decoder {
  public:
    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;

  private:
    RectHeader mRect;
};

} // namespace orvel_vnc
