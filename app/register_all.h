#pragma once

class QWidget;

namespace tuvi_app {

// Registers the scenes of every subsystem linked into the application.
void register_all_scenes();
// The application's top-level view.
QWidget* make_top_level_view();

} // namespace tuvi_app
