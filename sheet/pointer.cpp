// The pointer as the sheet tools see it: where it is this tick, whether it
// is over the sheet, and the cursor that shows what a press will do.
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "sheet/sheet_tools.h"

void SheetTools::ComputePointerOverSheet() {
    // The sheet view lies between the two side columns and the two 12-pixel
    // bars; a visible function panel or an open dialog takes the pointer.
    PointerOverSheet = 0;
    if (IsDialogOpen()) return;
    if (SheetPointerX < i32(viewX) || SheetPointerX >= i32(screenWidth) - 32) return;
    if (SheetPointerY < 12 || SheetPointerY >= i32(screenHeight) - 12) return;
    if (PointOnFunctionPanel(SheetPointerX, SheetPointerY)) return;
    PointerOverSheet = 1;
}

void SheetTools::TrackPointer() {
    SheetPointerX = pointerX;
    SheetPointerY = pointerY;
    SheetPointerXF = pointerXF;
    SheetPointerYF = pointerYF;
    ComputePointerOverSheet();
    if (!mouseInWindow) return;

    // Cursor kinds: 0 pen, 2 arrow, 5 lasso, 8 busy.
    constexpr u32 kPen = 0, kArrow = 2, kLasso = 5, kBusy = 8;
    if (GetMode() == 10) {
        ShowCursorKind(kBusy);
    } else if (ToolState == ToolLasso) {
        // On the sheet and off it. The 11 x 18 piece around the pointer is
        // redrawn at the next flush, which also brings the growing lasso
        // outline beneath it onto the screen.
        ShowCursorKind(kLasso);
        QueueViewRectOnce(ClampNonNegative(SheetPointerX - 5 - i32(viewX)),
                          ClampNonNegative(SheetPointerY - 9 - i32(viewY)), 11, 18);
    } else if (!PointerOverSheet) {
        if (!IsSheetCursorHidden()) ShowCursorKind(kArrow);
    } else if (ToolState == ToolCutoutHeld) {
        // The held cutout's own cursor comes from HandleSheetPointer.
    } else if (ToolState == ToolZoomPanDial) {
        ShowCursorKind(kArrow);
    } else if (IsMarkingMenuOpen()) {
        ShowCursorKind(kArrow);
    } else if (!IsSheetCursorHidden()) {
        ShowCursorKind(kPen);
    }
}
