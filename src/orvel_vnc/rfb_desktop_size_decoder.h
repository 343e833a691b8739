#pragma once

#include "rfb_decoder.h"

namespace orvel_vnc {

// DesktopSize and ExtendedDesktopSize: the header's width and height are the
// desktop's new size. DesktopSize carries nothing more; ExtendedDesktopSize
// carries a screen count (u8, 3 bytes padding) and 16 bytes per screen, which
// are skipped: the desktop is one framebuffer here.
class DesktopSizeDecoder {
  public:
    static constexpr int SCREEN_BYTES = 16;

    // A rectangle of the same size as the desktop leaves the framebuffer as it is.
    Decode decode(const RectHeader& r, bool extended, bool same_size, int max_side,
                  RectContext& ctx);
};

} // namespace orvel_vnc
