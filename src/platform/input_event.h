#pragma once

#include <QPointF>
#include <QString>
#include <QtCore/qnamespace.h>

namespace platform {

// The input event record handed along the input dispatch.
struct InputEvent {
    enum Kind { Key, MouseButton, MouseMotion, ScreenTouch, ScreenDrag };

    Kind kind = MouseMotion;
    int id = 0;
    int device = 0;        // -1: made by the application itself
    int index = 0;         // touch index (touch and drag)
    QPointF position;      // in pixels of the receiving view
    bool pressed = false;  // touch, button and key
    int button_index = 0;  // 1 is the left button
    int button_mask = 0;
    QPointF relative;      // motion and drag
    QPointF speed;         // motion and drag
    int key = 0;           // Qt key code
    // The platform's code of the physical key, 0 when unknown. Unlike the key
    // code it stays the same between a key's press and its release.
    int scan_code = 0;
    int modifiers = 0;     // Qt keyboard modifiers
    QString text;          // text a key produces
    bool echo = false;     // key repeat

    bool is_touch() const { return kind == ScreenTouch || kind == ScreenDrag; }
    QString kind_name() const;
};

// A mouse button's number as input events and ports count them: left 1, right 2,
// middle 3, back 8, forward 9, Qt::ExtraButton3..9 as 10..16; 0 for any other.
int button_number(Qt::MouseButton button);

} // namespace platform
