#pragma once

namespace remote_connector {

// Entry grid geometry: 22 pixels of margins, entries a finger wide (48 pixels),
// 2 pixels apart.
constexpr int ENTRY_WIDTH = 48;
constexpr int ENTRY_SPACING = 2;
constexpr int GRID_MARGINS = 4 + 8 + 10;

// Columns of a host box's entry grid on a canvas `canvas_width` pixels wide
// (at least one).
constexpr int grid_columns(int canvas_width) {
    const int free = canvas_width - GRID_MARGINS;
    const int n = free < 0 ? 0 : free / (ENTRY_WIDTH + ENTRY_SPACING);
    return n < 1 ? 1 : n;
}

} // namespace remote_connector
