#include "rfb_writer.h"

namespace orvel_vnc {

const uint8_t RfbWriter::CLIENT_PIXEL_FORMAT[16] = {32, 24,  0,  1, 0, 255, 0, 255,
                                                    0,  255, 16, 8, 0, 0,   0, 0};

void RfbWriter::u16(uint16_t v) {
    const char b[2] = {char(v >> 8), char(v)};
    mOut.append(b, 2);
}

void RfbWriter::u32(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    mOut.append(b, 4);
}

void RfbWriter::protocol_version(int minor) {
    char text[] = "RFB 003.00?\n";
    text[10] = char('0' + minor);
    mOut.append(text, 12);
}

void RfbWriter::security_type(uint8_t type) {
    u8(type);
}

void RfbWriter::vnc_auth_response(const uint8_t* response16) {
    mOut.append(reinterpret_cast<const char*>(response16), 16);
}

void RfbWriter::client_init(bool shared) {
    u8(shared ? 1 : 0);
}

void RfbWriter::set_encodings(const std::vector<int32_t>& encodings) {
    u8(MSG_SET_ENCODINGS);
    u8(0);
    u16(uint16_t(encodings.size()));
    for (int32_t e : encodings)
        u32(uint32_t(e));
}

void RfbWriter::set_pixel_format(const uint8_t* format16) {
    u8(MSG_SET_PIXEL_FORMAT);
    u8(0);
    u16(0);
    mOut.append(reinterpret_cast<const char*>(format16), 16);
}

void RfbWriter::fb_update_request(bool incremental, int x, int y, int width, int height) {
    u8(MSG_FB_UPDATE_REQUEST);
    u8(incremental ? 1 : 0);
    u16(uint16_t(x));
    u16(uint16_t(y));
    u16(uint16_t(width));
    u16(uint16_t(height));
}

void RfbWriter::key_event(bool down, uint32_t keysym) {
    if (mInputBlocked)
        return;
    u8(MSG_KEY_EVENT);
    u8(down ? 1 : 0);
    u16(0);
    u32(keysym);
}

void RfbWriter::qemu_key_event(bool down, uint32_t keysym, uint32_t xt_code) {
    u8(MSG_QEMU);
    u8(QEMU_EXTENDED_KEY_EVENT);
    u16(down ? 1 : 0);
    u32(keysym);
    u32(xt_code);
}

void RfbWriter::pointer_event(int button_mask, int x, int y) {
    if (mInputBlocked)
        return;
    u8(MSG_POINTER_EVENT);
    u8(uint8_t(button_mask));
    u16(uint16_t(x));
    u16(uint16_t(y));
}

void RfbWriter::client_cut_text(const uint32_t* codes, int64_t count) {
    if (mInputBlocked)
        return;
    u8(MSG_CLIENT_CUT_TEXT);
    u8(0);
    u16(0);
    u32(uint32_t(count));
    char* out = mOut.reserve_back(count);
    for (int64_t i = 0; i < count; ++i)
        out[i] = codes[i] <= 0xff ? char(codes[i]) : '?';
    mOut.commit(count);
}

} // namespace orvel_vnc

namespace orvel_vnc {

void RfbWriter::client_cut_text_extended(std::string_view payload) {
    if (mInputBlocked)
        return;
    u8(MSG_CLIENT_CUT_TEXT);
    u8(0);
    u16(0);
    u32(uint32_t(-int64_t(payload.size())));
    mOut.append(payload.data(), int64_t(payload.size()));
}

} // namespace orvel_vnc
