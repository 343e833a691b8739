#pragma once

#include <QHash>
#include <optional>

namespace orvel_vnc {

// The scan-code map: Qt key codes to X11 keysyms. Keypad keys are looked up as
// the key code combined with Qt::KeypadModifier.
const QHash<int, quint32>& scancode2keysym();

// The keysym of a key code with its modifiers (only Qt::KeypadModifier counts;
// a keypad key missing from the map falls back to the plain key).
std::optional<quint32> keysym_for_key(int key, int modifiers);

} // namespace orvel_vnc
