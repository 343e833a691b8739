#include "touch_hold.h"

namespace oru_widgets {

bool TouchHold::press(int finger) {
    if (held())
        return false;
    mFinger = finger;
    mWaiting.clear();
    return true;
}

bool TouchHold::release(int finger, QHash<QString, QVariant>* held_back) {
    if (!owns(finger))
        return false;
    mFinger = NONE;
    *held_back = std::exchange(mWaiting, {});
    return true;
}

bool TouchHold::feedback(const QString& channel, const QVariant& value) {
    if (!held())
        return true;
    mWaiting.insert(channel, value);
    return false;
}

} // namespace oru_widgets
