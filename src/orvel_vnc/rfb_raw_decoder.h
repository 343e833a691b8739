#pragma once

#include "rfb_decoder.h"
#include "rfb_row_fill.h"

namespace orvel_vnc {

// Raw: width x height pixels, rows top to bottom, written into the desktop as
// they arrive.
class RawDecoder {
public:
    // The rectangle must lie inside a desktop of this size.
    Decode begin(const RectHeader& r, int desktop_width, int desktop_height, RectContext& ctx);
    Decode resume(RectContext& ctx);

private:
    RowFill mFill;
};

} // namespace orvel_vnc
