// A pencil drawing for tests and benchmarks: strokes of varying shade and
// width on paper, black and some blue, like a frame a user draws. Where two
// strokes cross, the darker pixel stays.
#pragma once
#include <random>
#include <vector>

#include "shell/types.h"

inline std::vector<u8> PencilDrawing(u32 w, u32 h, u32 seed = 7, int strokes = 40,
                                     int minLength = 100, int lengthSpread = 400) {
    std::vector<u8> img(size_t(w) * h, 127);
    std::mt19937 rng(seed);
    for (int stroke = 0; stroke < strokes; stroke++) {
        double x = rng() % w, y = rng() % h;
        double dx = (int(rng() % 200) - 100) / 100.0, dy = (int(rng() % 200) - 100) / 100.0;
        u8 group = (rng() % 4 == 0) ? 128 : 64;
        int len = minLength + int(rng() % u32(lengthSpread)), width = 1 + rng() % 3;
        for (int i = 0; i < len; i++) {
            x += dx;
            y += dy;
            dx += (int(rng() % 21) - 10) / 200.0;
            dy += (int(rng() % 21) - 10) / 200.0;
            for (int oy = 0; oy < width; oy++)
                for (int ox = 0; ox < width; ox++) {
                    long px = long(x) + ox, py = long(y) + oy;
                    if (px < 0 || py < 0 || px >= long(w) || py >= long(h)) continue;
                    u8 shade = u8(10 + (i * 7 + ox * 13 + oy * 29) % 40);
                    u8& p = img[size_t(py) * w + size_t(px)];
                    if (p == 127 || (p & 63) > shade) p = u8(group + shade);
                }
        }
    }
    return img;
}

// The same with one stroke for every pixelsPerStroke pixels of the sheet.
inline std::vector<u8> PencilDrawingOfDensity(u32 w, u32 h, size_t pixelsPerStroke, u32 seed = 7) {
    return PencilDrawing(w, h, seed, int(size_t(w) * h / pixelsPerStroke), 50, 200);
}
