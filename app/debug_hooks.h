#pragma once

namespace tuvi {
class RootView;
}

namespace tuvi_app {

// Environment hooks for looking at the shell and measuring it:
// TUVI_REPORT_FIRST_PAINT=1 prints "first_paint" on standard error at the first
// painted frame; TUVI_DEBUG_SPAWN=logger,... spawns modules and
// TUVI_DEBUG_DEMO_TASKS=N adds demo tasks after start-up;
// TUVI_DEBUG_SHOW_TASK=ID shows that task then; TUVI_DEBUG_STATE_FILE=PATH writes
// the state to PATH as JSON on each SIGUSR1 (state_dump.h).
void install_debug_hooks(tuvi::RootView* view);

} // namespace tuvi_app
