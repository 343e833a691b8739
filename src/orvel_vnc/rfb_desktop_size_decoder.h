#pragma once

#include "rfb_decoder.h"

namespace orvel_vnc {

// DesktopSize and ExtendedDesktopSize: the header's width and height are the
// desktop's new size. DesktopSize carries nothing more; ExtendedDesktopSize
// carries a screen count (u8, 3 bytes padding) and 16 bytes per screen, which
// are skipped: the desktop is one framebuffer here. A rectangle of the
// desktop's own size (as servers announce it at first) changes nothing; another
// size resizes the framebuffer and damages all of it.
class DesktopSizeDecoder : public Decoder {
  public:
    static constexpr int SCREEN_BYTES = 16;

    Decode begin(const RectHeader& r, RectContext& ctx) override;
    Decode resume(RectContext& ctx) override;

  private:
    RectHeader mRect;
};

} // namespace orvel_vnc
