#pragma once

#include "rfb_decoder.h"

namespace orvel_vnc {

// The LastRect pseudo-encoding: no data; the update ends with it, whatever
// its rectangle count said.
class LastRectDecoder : public Decoder {
  public:
    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;
};

} // namespace orvel_vnc
