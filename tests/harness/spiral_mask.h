// A lasso mask that is hard to fill: a square spiral wall with a corridor
// one cell wide from the border to the middle. A fill that sweeps the mask
// row by row needs a pass per turn of the corridor (some 1700 passes on the
// largest sheet); a fill that follows the corridor needs one.
#pragma once
#include <vector>

#include "sheet/sheet_tools.h"
#include "shell/types.h"

namespace harness {

// A width x height mask of 1s with the spiral drawn in 3s.
inline std::vector<u8> SpiralMask(i32 width, i32 height) {
    std::vector<u8> m(size_t(width) * height, 1);
    i32 x0 = 2, y0 = 2, x1 = width - 3, y1 = height - 3;
    while (x1 - x0 > 4 && y1 - y0 > 4) {
        SheetTools::DrawMaskLine(m.data(), width, height, x0, y0, x1, y0, 3);
        SheetTools::DrawMaskLine(m.data(), width, height, x1, y0, x1, y1, 3);
        SheetTools::DrawMaskLine(m.data(), width, height, x1, y1, x0 + 2, y1, 3);
        SheetTools::DrawMaskLine(m.data(), width, height, x0 + 2, y1, x0 + 2, y0 + 2, 3);
        x0 += 2;
        y0 += 2;
        x1 -= 2;
        y1 -= 2;
    }
    return m;
}

} // namespace harness
