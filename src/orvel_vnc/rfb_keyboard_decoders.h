#pragma once

#include "rfb_decoder.h"

namespace orvel_vnc {

// The QEMU extended key event pseudo-encoding: no data; the server says it
// takes key events with scan codes.
class ExtendedKeyDecoder : public Decoder {
  public:
    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;
};

// The LED state pseudo-encodings: one byte of RfbLed bits (the rectangle's
// geometry means nothing).
class LedStateDecoder : public Decoder {
  public:
    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;
};

} // namespace orvel_vnc
