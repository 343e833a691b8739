#pragma once

#include <QString>

namespace tuvi {
class RootView;
}

namespace tuvi_app {

// For tests that drive the application from outside: on each SIGUSR1 the state
// is written to `path` (replaced whole) as JSON: a sequence number, the view's
// screen geometry, the tasks with their task bar items, the active task, and the
// controls of the shown canvas that carry text (labels, buttons, tabs, text
// inputs; hidden password text left out), each with its rectangle on the screen.
void install_state_dump(tuvi::RootView* view, const QString& path);

} // namespace tuvi_app
