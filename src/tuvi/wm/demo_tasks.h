#pragma once

namespace tuvi {

// Adds a task with a small form (buttons, text field, slider, list) for looking
// at the shell; only debug runs call it.
int add_demo_task(int number);

} // namespace tuvi
