#include "rfb_keyboard_decoders.h"

namespace orvel_vnc {

Decode ExtendedKeyDecoder::begin(const RectHeader&, RectContext& ctx) {
    ctx.handler.extended_keys();
    return Decode::Done;
}

Decode ExtendedKeyDecoder::resume(RectContext&) {
    return Decode::Done;
}

Decode LedStateDecoder::begin(const RectHeader&, RectContext& ctx) {
    return resume(ctx);
}

Decode LedStateDecoder::resume(RectContext& ctx) {
    if (!ctx.buffered(1))
        return Decode::Wait;
    const int leds = ctx.buf.at(0) & (LED_SCROLL_LOCK | LED_NUM_LOCK | LED_CAPS_LOCK);
    ctx.buf.consume(1);
    ctx.handler.led_state(leds);
    return Decode::Done;
}

} // namespace orvel_vnc
