#include "rfb_messages.h"

#include <QList>
#include <QtEndian>

namespace orvel_vnc::rfb {

namespace {
void put16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8)).append(char(v));
}
void put32(QByteArray& b, quint32 v) {
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
} // namespace

QByteArray client_init(bool shared) { return QByteArray(1, shared ? '\1' : '\0'); }

QByteArray set_encodings() {
    QByteArray b;
    b.append(char(MSG_SET_ENCODINGS)).append('\0');
    put16(b, 3);
    put32(b, quint32(ENCODING_RAW));
    put32(b, quint32(ENCODING_COPY_RECT));
    put32(b, quint32(ENCODING_CURSOR));
    return b;
}

QByteArray set_pixel_format(const RFBPixelFormat& format) {
    QByteArray b(4, '\0');
    b[0] = char(MSG_SET_PIXEL_FORMAT);
    return b + format.to_bytes();
}

QByteArray fb_update_request(bool incremental, int x, int y, int width, int height) {
    QByteArray b;
    b.append(char(MSG_FB_UPDATE_REQUEST)).append(incremental ? '\1' : '\0');
    put16(b, quint16(x));
    put16(b, quint16(y));
    put16(b, quint16(width));
    put16(b, quint16(height));
    return b;
}

QByteArray key_event(bool down, quint32 keysym) {
    QByteArray b;
    b.append(char(MSG_KEY_EVENT)).append(down ? '\1' : '\0').append('\0').append('\0');
    put32(b, keysym);
    return b;
}

QByteArray pointer_event(int button_mask, int x, int y) {
    QByteArray b;
    b.append(char(MSG_POINTER_EVENT)).append(char(button_mask));
    put16(b, quint16(x));
    put16(b, quint16(y));
    return b;
}

QByteArray client_cut_text(const QString& text) {
    QByteArray b;
    b.append(char(MSG_CLIENT_CUT_TEXT)).append('\0').append('\0').append('\0');
    const QList<uint> chars = text.toUcs4();
    put32(b, quint32(chars.size()));
    b.reserve(b.size() + chars.size());
    for (uint c : chars)
        b.append(c <= 0xff ? char(c) : '?');
    return b;
}

} // namespace orvel_vnc::rfb
