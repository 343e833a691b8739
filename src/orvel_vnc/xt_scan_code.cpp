#include "xt_scan_code.h"

#include <QtGlobal>

namespace orvel_vnc {

namespace {
struct Pair {
    int evdev;
    uint32_t xt;
};

// The keys whose XT code differs from their evdev code (1..83 are equal).
const Pair EVDEV_XT[] = {
    {85, 0x76},  // Zenkaku/Hankaku
    {86, 0x56},  // 102nd key
    {87, 0x57},  // F11
    {88, 0x58},  // F12
    {89, 0x73},  // Ro
    {90, 0x78},  // Katakana
    {91, 0x77},  // Hiragana
    {92, 0x79},  // Henkan
    {93, 0x70},  // Katakana/Hiragana
    {94, 0x7b},  // Muhenkan
    {95, 0x5c},  // keypad comma (JP)
    {96, 0x9c},  // keypad Enter
    {97, 0x9d},  // right Ctrl
    {98, 0xb5},  // keypad /
    {99, 0xb7},  // Print Screen / SysRq
    {100, 0xb8}, // right Alt (AltGr)
    {102, 0xc7}, // Home
    {103, 0xc8}, // Up
    {104, 0xc9}, // Page Up
    {105, 0xcb}, // Left
    {106, 0xcd}, // Right
    {107, 0xcf}, // End
    {108, 0xd0}, // Down
    {109, 0xd1}, // Page Down
    {110, 0xd2}, // Insert
    {111, 0xd3}, // Delete
    {113, 0xa0}, // Mute
    {114, 0xae}, // Volume Down
    {115, 0xb0}, // Volume Up
    {116, 0xde}, // Power
    {117, 0x59}, // keypad =
    {119, 0xc6}, // Pause
    {121, 0x7e}, // keypad comma
    {122, 0xf2}, // Hangeul
    {123, 0xf1}, // Hanja
    {124, 0x7d}, // Yen
    {125, 0xdb}, // left Meta
    {126, 0xdc}, // right Meta
    {127, 0xdd}, // Menu
};
} // namespace

uint32_t xt_from_evdev(int code) {
    if (code >= 1 && code <= 83)
        return uint32_t(code);
    for (const Pair& p : EVDEV_XT)
        if (p.evdev == code)
            return p.xt;
    return 0;
}

uint32_t xt_from_windows(int code) {
    const uint32_t make = uint32_t(code) & 0x7f;
    if (code <= 0 || code > 0x1ff || make == 0 || (code & 0x80))
        return 0;
    return code & 0x100 ? make | 0x80 : make;
}

uint32_t xt_from_native(int code) {
#if defined(Q_OS_ANDROID)
    return xt_from_evdev(code);
#elif defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return xt_from_evdev(code - 8);
#elif defined(Q_OS_WIN)
    return xt_from_windows(code);
#else
    (void)code;
    return 0;
#endif
}

} // namespace orvel_vnc
