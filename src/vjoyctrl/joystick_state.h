#pragma once

#include <QLatin1StringView>
#include <array>

namespace vjoyctrl {

constexpr int NUM_AXES = 8;
constexpr int NUM_BUTTONS = 128;
constexpr int NUM_CONTROLLERS = 16;

// Axis keys in state order; also the bit order of an update packet's axis mask.
inline constexpr std::array<QLatin1StringView, NUM_AXES> AXIS_NAMES = {
    QLatin1StringView("axis_x"),     QLatin1StringView("axis_y"),     QLatin1StringView("axis_z"),
    QLatin1StringView("axis_x_rot"), QLatin1StringView("axis_y_rot"), QLatin1StringView("axis_z_rot"),
    QLatin1StringView("slider1"),    QLatin1StringView("slider2"),
};

// Index of an axis key in AXIS_NAMES, or -1.
template <class S> int axis_index(const S& key) {
    for (int i = 0; i < NUM_AXES; ++i)
        if (key == AXIS_NAMES[i])
            return i;
    return -1;
}

// One virtual joystick: eight axes from -1 to 1 and 128 buttons (index = number - 1).
struct JoystickState {
    std::array<double, NUM_AXES> axes{};
    std::array<bool, NUM_BUTTONS> buttons{};
};

} // namespace vjoyctrl
