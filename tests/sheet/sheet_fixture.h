// A document of a given sheet size for the sheet tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "sheet/key_marks.h"
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"

// Sets the sheet size for one test and puts the old one back afterwards.
struct SheetSize {
    SheetSize(u32 w, u32 h) : oldW(sheetWidth), oldH(sheetHeight) {
        sheetWidth = w;
        sheetHeight = h;
    }
    ~SheetSize() {
        sheetWidth = oldW;
        sheetHeight = oldH;
    }
    u32 oldW, oldH;
};

// Six fresh layers with one blank frame each, as a new animation has.
inline std::unique_ptr<SheetState> NewDocument() {
    auto s = std::make_unique<SheetState>();
    EXPECT_TRUE(s->ResizePixelBuffers());
    for (u32 L = 0; L < kLayerCount; L++)
        EXPECT_TRUE(s->ResetLayer(L));
    for (u32 L = 0; L < kLayerCount; L++)
        ClearKeys(L);
    return s;
}

// A pencil drawing: strokes of varying shade and width on paper, black and
// some blue, like a frame a user draws.
inline std::vector<u8> PencilDrawing(u32 w, u32 h, u32 seed = 7) {
    std::vector<u8> img(size_t(w) * h, 127);
    std::mt19937 rng(seed);
    for (int stroke = 0; stroke < 40; stroke++) {
        double x = rng() % w, y = rng() % h;
        double dx = (int(rng() % 200) - 100) / 100.0, dy = (int(rng() % 200) - 100) / 100.0;
        u8 group = (rng() % 4 == 0) ? 128 : 64;
        int len = 100 + rng() % 400, width = 1 + rng() % 3;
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
                    u8 v = u8(group + shade);
                    if (p == 127 || (p & 63) > shade) p = v;
                }
        }
    }
    return img;
}
