#pragma once

#include "rfb_pixel_format.h"

#include <QByteArray>
#include <QString>

// Encoders of the client-to-server messages (big-endian on the wire).
namespace orvel_vnc::rfb {

constexpr quint8 MSG_SET_PIXEL_FORMAT = 0, MSG_SET_ENCODINGS = 2, MSG_FB_UPDATE_REQUEST = 3;
constexpr quint8 MSG_KEY_EVENT = 4, MSG_POINTER_EVENT = 5, MSG_CLIENT_CUT_TEXT = 6;
constexpr quint8 MSG_FB_UPDATE = 0, MSG_SET_COLOUR_MAP_ENTRIES = 1, MSG_BELL = 2;
constexpr quint8 MSG_SERVER_CUT_TEXT = 3;
constexpr qint32 ENCODING_RAW = 0, ENCODING_COPY_RECT = 1, ENCODING_CURSOR = -239;
constexpr quint8 SECURITY_INVALID = 0, SECURITY_NONE = 1, SECURITY_VNC_AUTH = 2;

QByteArray client_init(bool shared = true);
QByteArray set_encodings();
QByteArray set_pixel_format(const RFBPixelFormat& format);
QByteArray fb_update_request(bool incremental, int x, int y, int width, int height);
QByteArray key_event(bool down, quint32 keysym);
QByteArray pointer_event(int button_mask, int x, int y);
// One byte per character: ISO 8859-1; other characters become '?'.
QByteArray client_cut_text(const QString& text);

} // namespace orvel_vnc::rfb
