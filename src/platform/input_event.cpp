#include "input_event.h"

namespace platform {

QString InputEvent::kind_name() const {
    switch (kind) {
    case Key: return QStringLiteral("key");
    case MouseButton: return QStringLiteral("mouse_button");
    case MouseMotion: return QStringLiteral("mouse_motion");
    case ScreenTouch: return QStringLiteral("screen_touch");
    case ScreenDrag: return QStringLiteral("screen_drag");
    }
    return {};
}

int button_number(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 3;
    case Qt::BackButton:
        return 8;
    case Qt::ForwardButton:
        return 9;
    default:
        break;
    }
    for (int i = 0; i < 7; ++i)
        if (button == Qt::MouseButton(Qt::ExtraButton3 << i))
            return 10 + i;
    return 0;
}

} // namespace platform
