/* The picture the tiny test servers show: a gradient, a two-colour checker, a
 * few solid blocks on a plain ground and noise of five colours, one quarter
 * each, so every encoding uses its several forms. Colour as 0xRRGGBB. */
#ifndef TINY_PICTURE_H
#define TINY_PICTURE_H

#include <stdint.h>

static uint32_t picture_pixel(int x, int y, int w, int h) {
    const int right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom)
        return (uint32_t)((x * 255 / (w / 2)) << 16 | (y * 255 / (h / 2)) << 8 | 0x40);
    if (right && !bottom)
        return ((x / 8 + y / 8) & 1) ? 0xf0e010u : 0x102080u;
    if (!right && bottom) {
        if (x % 40 > 10 && x % 40 < 30 && y % 30 > 5 && y % 30 < 20)
            return 0xc03030u;
        return 0x305030u;
    }
    static const uint32_t colours[5] = {0x000000u, 0xffffffu, 0x808080u, 0x2060c0u, 0xe08020u};
    uint32_t n = (uint32_t)x * 2654435761u ^ (uint32_t)y * 40503u;
    n ^= n >> 13;
    return colours[(n * 2246822519u >> 28) % 5];
}

#endif
