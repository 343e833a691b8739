#include "sticky_modifiers.h"

namespace orvel_vnc {

StickyModifiers::State StickyModifiers::tap(quint32 modifier, double t) {
    State next = State::Latched;
    switch (state(modifier)) {
    case State::Off:
        next = State::Latched;
        break;
    case State::Latched:
        next = t - mLatchedAt.value(modifier) <= DOUBLE_TAP ? State::Locked : State::Off;
        break;
    case State::Locked:
        next = State::Off;
        break;
    }
    if (next == State::Off) {
        mStates.remove(modifier);
        mOrder.removeAll(modifier);
    } else {
        mStates.insert(modifier, next);
        if (!mOrder.contains(modifier))
            mOrder.append(modifier);
        if (next == State::Latched)
            mLatchedAt.insert(modifier, t);
    }
    return next;
}

QList<KeyStep> StickyModifiers::presses() const {
    QList<KeyStep> out;
    for (quint32 m : mOrder)
        out.append({m, true});
    return out;
}

QList<KeyStep> StickyModifiers::releases() {
    QList<KeyStep> out;
    for (auto it = mOrder.rbegin(); it != mOrder.rend(); ++it)
        out.append({*it, false});
    for (auto it = mOrder.begin(); it != mOrder.end();) {
        if (mStates.value(*it) == State::Latched) {
            mStates.remove(*it);
            it = mOrder.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

QList<KeyStep> StickyModifiers::wrap(const QList<KeyStep>& key) {
    QList<KeyStep> out = presses();
    for (const KeyStep& s : key)
        // A modifier the key itself holds (Ctrl of Ctrl+Alt+Del) is not sent twice.
        if (!mOrder.contains(s.keysym))
            out.append(s);
    out += releases();
    return out;
}

void StickyModifiers::clear() {
    mStates.clear();
    mOrder.clear();
}

} // namespace orvel_vnc
