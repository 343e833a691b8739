#pragma once

namespace oru_widgets {

// Registers the module scene and the scenes its widget description files name.
void register_scenes();

} // namespace oru_widgets
