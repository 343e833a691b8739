#pragma once

#include <cstdint>

namespace orvel_vnc {

// XT scan codes (set 1 make codes) as QEMU's extended key event carries them:
// one byte, 0x80 set for a key whose code follows an 0xE0 prefix. 0: unknown.

// Of a Linux input event key code.
uint32_t xt_from_evdev(int code);
// Of a Windows keyboard scan code (bit 8 set for an extended key).
uint32_t xt_from_windows(int code);
// Of the platform's native scan code of a key event: an X or Wayland key code
// (evdev + 8) on Linux, the evdev code on Android, the scan code on Windows;
// 0 elsewhere (macOS has no scan codes).
uint32_t xt_from_native(int code);

} // namespace orvel_vnc
