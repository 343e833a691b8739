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

} // namespace platform
