#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace oru_widgets {

// The touch rules of a control: the finger that pressed on it holds it until
// it lifts (other fingers, and the same finger sliding elsewhere, change
// nothing else); feedback that comes while it is held waits and the newest of
// each channel is applied on release.
class TouchHold {
  public:
    bool held() const { return mFinger != NONE; }
    int finger() const { return mFinger; }
    // True when the finger takes the control (nothing held it).
    bool press(int finger);
    bool owns(int finger) const { return held() && finger == mFinger; }
    // True when it was the holding finger; `held_back` gets the feedback that
    // waited, by channel.
    bool release(int finger, QHash<QString, QVariant>* held_back);
    // True when the value may be applied now; otherwise it waits.
    bool feedback(const QString& channel, const QVariant& value);

  private:
    static constexpr int NONE = -1000;
    int mFinger = NONE;
    QHash<QString, QVariant> mWaiting;
};

} // namespace oru_widgets
