#pragma once
// Input events as the root canvas hands them on: fingers, mouse buttons, keys.

#include "platform/input_event.h"

#include <QChar>
#include <QPointF>
#include <QString>

namespace tuvi_test {

inline platform::InputEvent touch(int index, QPointF pos, bool pressed, int device = 0) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::ScreenTouch;
    e.index = index;
    e.position = pos;
    e.pressed = pressed;
    e.device = device;
    return e;
}

// The same with the point first, for tests that mostly use finger 0.
inline platform::InputEvent touch(QPointF pos, bool pressed, int index = 0) {
    return touch(index, pos, pressed);
}

inline platform::InputEvent drag(int index, QPointF pos, int device = 0) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::ScreenDrag;
    e.index = index;
    e.position = pos;
    e.device = device;
    return e;
}

inline platform::InputEvent drag(QPointF pos, int index = 0) {
    return drag(index, pos);
}

inline platform::InputEvent button(int button_index, QPointF pos, bool pressed) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::MouseButton;
    e.button_index = button_index;
    e.button_mask = pressed ? 1 : 0;
    e.position = pos;
    e.pressed = pressed;
    return e;
}

// A key press or release of a typed character; '\n' is Return.
inline platform::InputEvent key(QChar ch, bool pressed) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Key;
    e.key = ch == QLatin1Char('\n') ? int(Qt::Key_Return) : int(ch.toUpper().unicode());
    e.text = ch == QLatin1Char('\n') ? QStringLiteral("\r") : QString(ch);
    e.pressed = pressed;
    return e;
}

} // namespace tuvi_test
