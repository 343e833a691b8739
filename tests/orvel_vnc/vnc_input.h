#pragma once

#include "../fakes/rfb_fake_server.h"
#include "platform/input_event.h"
#include "support/input_events.h"

#include <QByteArray>
#include <QPointF>
#include <QString>

// Input events as the canvas hands them on, and the client messages they become.
namespace vnc_test {

inline platform::InputEvent key_input(int qt_key, const QString& text, bool pressed) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Key;
    e.key = qt_key;
    e.text = text;
    e.pressed = pressed;
    return e;
}

inline platform::InputEvent touch_input(int index, QPointF pos, bool pressed) {
    return tuvi_test::touch(index, pos, pressed);
}

inline platform::InputEvent drag_input(int index, QPointF pos, QPointF relative) {
    platform::InputEvent e = tuvi_test::drag(index, pos);
    e.relative = relative;
    return e;
}

inline QByteArray pointer_msg(int mask, int x, int y) {
    return rfb_fake::u8(5) + rfb_fake::u8(mask) + rfb_fake::u16(x) + rfb_fake::u16(y);
}

inline QByteArray key_msg(bool down, quint32 keysym) {
    return rfb_fake::u8(4) + rfb_fake::u8(down ? 1 : 0) + rfb_fake::u16(0) + rfb_fake::u32(keysym);
}

inline QByteArray cut_msg(const QByteArray& text) {
    return rfb_fake::u8(6) + QByteArray(3, '\0') + rfb_fake::u32(quint32(text.size())) + text;
}

} // namespace vnc_test
