#pragma once

#include <QByteArray>
#include <QString>

// Byte builders for the server side of RFB (big-endian), used by fake servers.
namespace rfb_fake {

inline QByteArray u8(int v) {
    return QByteArray(1, char(v));
}
inline QByteArray u16(int v) {
    return u8(v >> 8) + u8(v);
}
inline QByteArray u32(quint32 v) {
    return u16(int(v >> 16)) + u16(int(v & 0xffff));
}
inline QByteArray s32(qint32 v) {
    return u32(quint32(v));
}

inline QByteArray version(const char* text) {
    return QByteArray(text);
}
inline QByteArray counted(const QByteArray& text) {
    return u32(quint32(text.size())) + text;
}

// A 16-byte pixel format: the one Xtigervnc announces by default.
inline QByteArray server_pixel_format() {
    return u8(32) + u8(24) + u8(0) + u8(1) + u16(255) + u16(255) + u16(255) + u8(16) + u8(8) +
           u8(0) + QByteArray(3, '\0');
}
inline QByteArray server_init(int w, int h, const QByteArray& name) {
    return u16(w) + u16(h) + server_pixel_format() + counted(name);
}
inline QByteArray fb_update(int num_rects) {
    return u8(0) + u8(0) + u16(num_rects);
}
inline QByteArray rect_header(int x, int y, int w, int h, qint32 enc) {
    return u16(x) + u16(y) + u16(w) + u16(h) + s32(enc);
}
// Raw pixels: every pixel B, G, R, 0 from a function of its position.
template <class F> QByteArray raw_pixels(int w, int h, F colour) {
    QByteArray b;
    b.reserve(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const quint32 c = colour(x, y); // 0xRRGGBB
            b.append(char(c & 0xff))
                .append(char((c >> 8) & 0xff))
                .append(char((c >> 16) & 0xff))
                .append('\0');
        }
    return b;
}
inline QByteArray solid_raw(int x, int y, int w, int h, quint32 rgb) {
    return rect_header(x, y, w, h, 0) + raw_pixels(w, h, [rgb](int, int) { return rgb; });
}
inline QByteArray copy_rect(int x, int y, int w, int h, int sx, int sy) {
    return rect_header(x, y, w, h, 1) + u16(sx) + u16(sy);
}
inline QByteArray cursor(int hx, int hy, int w, int h, quint32 rgb, quint8 mask_byte) {
    return rect_header(hx, hy, w, h, -239) + raw_pixels(w, h, [rgb](int, int) { return rgb; }) +
           QByteArray(((w + 7) / 8) * h, char(mask_byte));
}
inline QByteArray bell() {
    return u8(2);
}
inline QByteArray server_cut_text(const QByteArray& text) {
    return u8(3) + QByteArray(3, '\0') + counted(text);
}

// Client messages as the client must send them.
inline QByteArray fb_request(bool incremental, int w, int h) {
    return u8(3) + u8(incremental ? 1 : 0) + u16(0) + u16(0) + u16(w) + u16(h);
}
inline QByteArray set_encodings() {
    return u8(2) + u8(0) + u16(13) + s32(7) + s32(16) + s32(5) + s32(0) + s32(1) + s32(-239) +
           s32(-308) + s32(-223) + s32(-224) + s32(-258) + s32(-261) + s32(-262) +
           s32(qint32(0xC0A1E5CE));
}
inline QByteArray set_pixel_format() {
    return u8(0) + QByteArray(3, '\0') + u8(32) + u8(24) + u8(0) + u8(1) + u16(255) + u16(255) +
           u16(255) + u8(16) + u8(8) + u8(0) + QByteArray(3, '\0');
}
inline QByteArray init_messages(int w, int h) {
    return set_encodings() + set_pixel_format() + fb_request(false, w, h);
}

} // namespace rfb_fake
