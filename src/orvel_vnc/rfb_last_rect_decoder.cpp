#include "rfb_last_rect_decoder.h"

namespace orvel_vnc {

Decode LastRectDecoder::begin(const RectHeader&, RectContext& ctx) {
    ctx.update.last_rect = true;
    return Decode::Done;
}

Decode LastRectDecoder::resume(RectContext&) {
    return Decode::Done;
}

} // namespace orvel_vnc
