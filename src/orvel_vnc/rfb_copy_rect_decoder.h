#pragma once

#include "rfb_decoder.h"

namespace orvel_vnc {

// CopyRect: a u16 source x and y; the desktop copies the source rectangle to
// the header's position.
class CopyRectDecoder {
public:
    Decode decode(const RectHeader& r, int desktop_width, int desktop_height, RectContext& ctx);
};

} // namespace orvel_vnc
