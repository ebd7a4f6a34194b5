// The live thumbnail follows the pen: after each redraw only the cells under
// the redrawn view rectangle are recomputed from the sheet.
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"

void SheetState::UpdateLiveThumbnail(i32 x, i32 y, i32 w, i32 h) {
    const f64 vx[4] = {f64(x), f64(x) + w, f64(x) + w, f64(x)};
    const f64 vy[4] = {f64(y), f64(y) + h, f64(y), f64(y) + h};
    f64 sx[4], sy[4];
    for (int i = 0; i < 4; i++)
        ViewToSheet(vx[i], vy[i], i32(sheetWidth), i32(sheetHeight), sx[i], sy[i]);
    UpdateLiveThumbnailCorners(sx, sy);
}
