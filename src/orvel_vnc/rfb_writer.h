#pragma once

#include "platform/byte_buffer.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvel_vnc {

// Encodes the client-to-server messages (big-endian) at the back of a buffer.
class RfbWriter {
  public:
    static constexpr uint8_t MSG_SET_PIXEL_FORMAT = 0, MSG_SET_ENCODINGS = 2;
    static constexpr uint8_t MSG_FB_UPDATE_REQUEST = 3, MSG_KEY_EVENT = 4;
    static constexpr uint8_t MSG_POINTER_EVENT = 5, MSG_CLIENT_CUT_TEXT = 6;
    static constexpr int32_t ENCODING_RAW = 0, ENCODING_COPY_RECT = 1, ENCODING_CURSOR = -239;
    static constexpr int32_t ENCODING_HEXTILE = 5, ENCODING_TIGHT = 7, ENCODING_ZRLE = 16;
    static constexpr int32_t ENCODING_DESKTOP_SIZE = -223, ENCODING_LAST_RECT = -224;
    static constexpr int32_t ENCODING_EXTENDED_DESKTOP_SIZE = -308;
    // The server takes QEMU extended key events (acknowledged by a rectangle
    // of this encoding), and the lock keys' LED state as rectangles.
    static constexpr int32_t ENCODING_QEMU_EXTENDED_KEY = -258;
    static constexpr int32_t ENCODING_LED_STATE = -261, ENCODING_QEMU_LED_STATE = -262;
    static constexpr uint8_t MSG_QEMU = 255, QEMU_EXTENDED_KEY_EVENT = 0;
    // Compression level 0..9 and JPEG quality 0..9 as pseudo-encodings.
    static constexpr int32_t compression_level(int level) { return -256 + level; }
    static constexpr int32_t jpeg_quality(int level) { return -32 + level; }
    // The client pixel format: 32 bits, depth 24, little-endian, true colour,
    // maxima 255, shifts 16, 8, 0.
    static const uint8_t CLIENT_PIXEL_FORMAT[16];

    explicit RfbWriter(platform::ByteBuffer& out) : mOut(out) {}

    // While on (a view-only session), KeyEvent, PointerEvent and ClientCutText
    // write nothing, whoever asks: the user's input and the extended clipboard's
    // own replies alike.
    void set_input_blocked(bool on) { mInputBlocked = on; }
    bool input_blocked() const { return mInputBlocked; }

    void protocol_version(int minor); // "RFB 003.00<minor>\n"
    void security_type(uint8_t type);
    void vnc_auth_response(const uint8_t* response16);
    void client_init(bool shared = true);
    void set_encodings(const std::vector<int32_t>& encodings);
    void set_pixel_format(const uint8_t* format16);
    void fb_update_request(bool incremental, int x, int y, int width, int height);
    void key_event(bool down, uint32_t keysym);
    // A key with its XT scan code (one byte; 0x80 set for an 0xE0-prefixed key).
    void qemu_key_event(bool down, uint32_t keysym, uint32_t xt_code);
    void pointer_event(int button_mask, int x, int y);
    // Text as character codes; one byte each on the wire, '?' beyond ISO 8859-1.
    void client_cut_text(const uint32_t* codes, int64_t count);
    // A cut text of the extended clipboard: the payload under a negative length.
    void client_cut_text_extended(std::string_view payload);

  private:
    void u8(uint8_t v) { mOut.append(reinterpret_cast<const char*>(&v), 1); }
    void u16(uint16_t v);
    void u32(uint32_t v);

    platform::ByteBuffer& mOut;
    bool mInputBlocked = false;
};

} // namespace orvel_vnc
