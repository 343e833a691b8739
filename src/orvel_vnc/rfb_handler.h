#pragma once

#include "rfb_state.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel_vnc {

// The lock keys' LEDs as the LED state pseudo-encodings send them.
enum RfbLed { LED_SCROLL_LOCK = 1, LED_NUM_LOCK = 2, LED_CAPS_LOCK = 4 };

// Rows of pixels in memory: the first row of a rectangle and the distance
// between rows.
struct PixelRows {
    uint8_t* first = nullptr;
    int64_t stride = 0;
};

// What the protocol core reports while it decodes, and the few things it asks.
// Reports happen inside a step; the receiver queues what it must announce and
// announces it after the step. Texts are valid only during the call.
class RfbHandler {
  public:
    virtual ~RfbHandler() = default;

    // Reports.
    virtual void state_changed(RfbState /*state*/) {}
    // ServerInit is handled: the server messages begin.
    virtual void established() {}
    // An update changed the desktop (the damaged rectangles say where).
    virtual void desktop_changed() {}
    // The server resized the desktop (desktop_resized has allocated it).
    virtual void size_changed() {}
    virtual void cursor_changed() {}
    virtual void bell() {}
    // The server takes QEMU extended key events (XT scan codes with the keysyms).
    virtual void extended_keys() {}
    // The server's lock-key LEDs (RfbLed bits).
    virtual void led_state(int /*leds*/) {}
    // The server's clipboard: Latin-1, or UTF-8 from the extended clipboard.
    virtual void cut_text(std::string_view /*text*/, bool /*utf8*/) {}
    // The connection failed (state Error); `text` says why when it can.
    virtual void failed(RfbFailure /*kind*/, std::optional<std::string_view> /*text*/) {}
    // A developer trace.
    virtual void debug(std::string_view /*text*/) {}

    // Questions.
    virtual bool has_password() const = 0;
    // The 16-byte VNC Authentication response to a 16-byte challenge.
    virtual void auth_response(const uint8_t* challenge, uint8_t* response) = 0;

    // The framebuffer sink.
    // ServerInit: false when the desktop framebuffer cannot be allocated.
    virtual bool server_init(int width, int height, const uint8_t* pixel_format,
                             std::string_view name) = 0;
    // The server resized the desktop (content undefined until updated): false
    // when the framebuffer cannot be allocated.
    virtual bool desktop_resized(int width, int height) = 0;
    // Rows of a rectangle that lies inside the desktop.
    virtual PixelRows desktop_rows(int x, int y) = 0;
    virtual void copy_rect(int sx, int sy, int width, int height, int dx, int dy) = 0;
    // A desktop rectangle that the current update changes.
    virtual void desktop_damaged(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    // A new cursor shape of this size, its rows (nothing for an empty shape), and
    // the shape finished once its mask is applied.
    virtual PixelRows cursor_shape(int hotspot_x, int hotspot_y, int width, int height) = 0;
    virtual void cursor_shape_done() = 0;
};

} // namespace orvel_vnc
