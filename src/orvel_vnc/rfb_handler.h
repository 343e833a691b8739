#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvel_vnc {

// Rows of pixels in memory: the first row of a rectangle and the distance
// between rows.
struct PixelRows {
    uint8_t* first = nullptr;
    int64_t stride = 0;
};

// What the protocol core reports while it decodes, and the few things it asks.
// Reports happen inside a step; the receiver queues what it must announce and
// announces it after the step.
class RfbHandler {
  public:
    enum class Event {
        State,
        Established,
        DesktopChanged,
        DesktopResized,
        CursorChanged,
        Bell,
        CutText,
        Failed,
        Debug
    };

    static constexpr int CUT_TEXT_UTF8 = 1;
    // What an Event::Failed value says about its text.
    static constexpr int FAILED_OWN = 0;           // the client's own words
    static constexpr int FAILED_SERVER_REASON = 1; // the server's reason for refusing
    static constexpr int FAILED_AUTH = 2;          // authentication failed, in the client's words
    static constexpr int FAILED_AUTH_REASON = 3;   // authentication failed, the server's reason
    static constexpr int FAILED_VERSION = 4;       // no protocol version in common

    virtual ~RfbHandler() = default;
    // Event::State carries the state number; Event::CutText, Event::Failed and
    // Event::Debug carry text (Failed: `has_text` false when it has none).
    // Cut text is Latin-1, or UTF-8 when its value is CUT_TEXT_UTF8.
    virtual void report(Event event, int value = 0, std::string_view text = {},
                        bool has_text = true) = 0;

    virtual bool has_password() const = 0;
    // The 16-byte VNC Authentication response to a 16-byte challenge.
    virtual void auth_response(const uint8_t* challenge, uint8_t* response) = 0;
    // ServerInit: false when the desktop framebuffer cannot be allocated.
    virtual bool server_init(int width, int height, const uint8_t* pixel_format,
                             std::string_view name) = 0;
    // The server resized the desktop (content undefined until updated): false
    // when the framebuffer cannot be allocated.
    virtual bool desktop_resized(int width, int height) = 0;
    // Rows of a rectangle that lies inside the desktop.
    virtual PixelRows desktop_rows(int x, int y) = 0;
    virtual void copy_rect(int sx, int sy, int width, int height, int dx, int dy) = 0;
    // A desktop rectangle that the current update changes (Raw or CopyRect).
    virtual void desktop_damaged(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    // A new cursor shape of this size, its rows (nothing for an empty shape), and
    // the shape finished once its mask is applied.
    virtual PixelRows cursor_shape(int hotspot_x, int hotspot_y, int width, int height) = 0;
    virtual void cursor_shape_done() = 0;
};

} // namespace orvel_vnc
