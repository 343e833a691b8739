#pragma once

#include <cstdint>

namespace orvel_vnc {

// Caps on what an untrusted server may announce; beyond them the connection
// fails with a clear error instead of waiting for or allocating the bytes.
int64_t default_max_desktop_pixels();

struct RfbLimits {
    int64_t max_cut_text = 16 << 20;
    int64_t max_name = 64 << 10; // desktop names and reason texts
    int max_cursor_side = 1024;
    int max_desktop_side = 16384;
    // Width times height: at most 64 M pixels and a quarter of physical memory.
    int64_t max_desktop_pixels = default_max_desktop_pixels();
    // The receive buffer never holds more than this.
    int64_t max_receive_buffer = 32 << 20;
};

} // namespace orvel_vnc
