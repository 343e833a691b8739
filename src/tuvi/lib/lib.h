#pragma once

namespace tuvi::lib {

// Sets the core's view resolver so that input groups follow canvases.
void register_scenes();

} // namespace tuvi::lib
