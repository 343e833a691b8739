#pragma once

#include "keys_layout.h"

#include <QList>
#include <QMap>

namespace orvel_vnc {

// The keys bar's modifiers. A tap latches a modifier for the next key; a
// second tap within DOUBLE_TAP locks it until it is tapped again; a tap on a
// latched modifier later than that, or on a locked one, lets it go. A key
// goes out wrapped in the modifiers active then (pressed in the order they
// were latched, released in reverse) and the latched ones end with it: no
// modifier is ever left down on the remote desktop between keys.
class StickyModifiers {
  public:
    enum class State { Off, Latched, Locked };
    static constexpr double DOUBLE_TAP = 0.4;

    // The state after a tap at time t (seconds).
    State tap(quint32 modifier, double t);
    State state(quint32 modifier) const { return mStates.value(modifier, State::Off); }
    bool any() const { return !mOrder.isEmpty(); }
    // The modifiers' presses before a key, and their releases after it (which
    // ends the latched ones).
    QList<KeyStep> presses() const;
    QList<KeyStep> releases();
    // A key's steps wrapped in the active modifiers; the latched ones end.
    QList<KeyStep> wrap(const QList<KeyStep>& key);
    // Everything off.
    void clear();

  private:
    QMap<quint32, State> mStates;
    QMap<quint32, double> mLatchedAt;
    QList<quint32> mOrder; // active modifiers, in the order they were latched
};

} // namespace orvel_vnc
