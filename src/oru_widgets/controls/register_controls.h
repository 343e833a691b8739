#pragma once

namespace oru_widgets {

// Registers the scenes of the control widgets (fader, toggle, label, knob, XY pad).
void register_controls();

} // namespace oru_widgets
