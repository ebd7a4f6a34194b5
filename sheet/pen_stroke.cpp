// The pen step: pressure-shaded pen and eraser strokes from the queued pen
// samples, one undo copy per stroke, and the other tools that act on the
// pen's presses, each in its fixed place of the step.
#include <algorithm>

#include "sheet/paint_tables.h"
#include "sheet/sheet_tools.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

namespace {

// Samples a tick draws at most; the input queue's last slot is overwritten
// when more arrive and is never counted.
constexpr u32 kSamplesPerTick = 15;

// The settings are stored inverted (0 the darkest shade, the largest size):
// the effective value is 63 minus the setting, scaled by the pressure when
// it follows the pressure. A setting beyond 63 counts as 63.
f64 Effective(u32 followsPressure, u32 setting, u32 pressure) {
    const f64 full = f64(63 - std::min<u32>(setting, 63));
    return followsPressure ? f64(pressure) * full / 255.0 : full;
}

} // namespace

void SheetTools::UpdatePenFromPressure() {
    PenShadeValue = Effective(PenShadeFollowsPressure, PenShade, penPressure);
    PenSizeValue = Effective(PenSizeFollowsPressure, PenSize, penPressure);
}

void SheetTools::UpdateEraserFromPressure() {
    EraserShadeValue = Effective(EraserShadeFollowsPressure, EraserShade, penPressure);
    EraserSizeValue = Effective(EraserSizeFollowsPressure, EraserSize, penPressure);
}

void SheetTools::DrawPenStroke() {
    // 1. A pointer that has not moved since the last step lets the loop rest.
    if (StrokeLastXF == SheetPointerXF && StrokeLastYF == SheetPointerYF) idleSleep = 1;

    // 2. An open marking menu owns the pen: nothing of the step runs, and the
    // queued samples wait for the step after it closes.
    if (IsMarkingMenuOpen()) return;

    // 3. The eraser when the pen is set to erase or the stylus is turned over.
    const bool eraser = DrawMode == 0 || (penButtons & 8) != 0;

    // 4. Stroke start: one undo copy for the whole stroke, the redo list
    // dropped. When the budget cannot hold the copy the stroke goes on.
    if (!PenWasDown && penDown && ToolState == ToolIdle && PointerOverSheet) {
        ToolState = ToolDrawing;
        PushUndoRecord(currentFrame, currentFrame, true, layoutEditing != 0);
    }

    // 5. Stroke tick: this tick's segments.
    if (penDown && ToolState == ToolDrawing) {
        const u32 pressure = penPressure;
        DrawStrokeTick(eraser);
        penPressure = pressure;
        sheetChanged = 1;
    }

    // 6. The next tick continues from here.
    penSampleCount = 0;
    previousPenPressure = penPressure;
    StrokeLastXF = SheetPointerXF;
    StrokeLastYF = SheetPointerYF;

    // 7. Stroke end. The sheet is committed when its frame is left, not here.
    if (!penDown && ToolState == ToolDrawing) ToolState = ToolIdle;

    // 8. Paste of a held cutout.
    RunCutoutPaste();
    // 9. The held cutout's next frame after a paste.
    RunCutoutFrameStep();
    // 10. Grab-handle press, drag and release.
    RunGrabHandle();
    // 11. Lasso press, drag and release with the pick-up; a lasso too small
    // to pick anything up ends the step here.
    if (!RunLasso()) {
        EnterWasDown = keyState[kKeyEnter] != 0;
        return;
    }
    // 12. Scale, rotate and shear press, drag and release.
    RunCutoutScale();
    RunCutoutRotate();
    RunCutoutShear();

    // 13. The frame ruler and its range markers.
    RunRulerTools();

    // 14. Presses and releases are edges against this step's end.
    PenWasDown = penDown;
    EnterWasDown = keyState[kKeyEnter] != 0;
}

void SheetTools::DrawStrokeTick(bool eraser) {
    // Shade fraction and size radius at the previous tick's pressure, where
    // the tick's first segment starts, and at this tick's.
    const u32 current = penPressure;
    penPressure = previousPenPressure;
    UpdatePenFromPressure();
    UpdateEraserFromPressure();
    const f64 penShade0 = PenShadeValue / 64.0, penSize0 = PenSizeValue / 12.0;
    const f64 eraserShade0 = EraserShadeValue / 64.0, eraserSize0 = EraserSizeValue / 12.0;
    penPressure = current;
    UpdatePenFromPressure();
    UpdateEraserFromPressure();
    const f64 penShade1 = PenShadeValue / 64.0, penSize1 = PenSizeValue / 12.0;
    const f64 eraserShade1 = EraserShadeValue / 64.0, eraserSize1 = EraserSizeValue / 12.0;

    const u32 count = std::min(penSampleCount, kSamplesPerTick);
    if (count == 0) {
        if (eraser)
            DrawOneSegment(true, StrokeLastXF, StrokeLastYF, SheetPointerXF, SheetPointerYF,
                           eraserShade0, eraserShade1, eraserSize0, eraserSize1);
        else
            DrawOneSegment(false, StrokeLastXF, StrokeLastYF, SheetPointerXF, SheetPointerYF,
                           penShade0, penShade1, penSize0, penSize1);
        return;
    }

    // Every sample is a joint of the chain. The pen takes each joint's own
    // pressure; the eraser keeps the tick's two values on every segment.
    f64 x0 = StrokeLastXF, y0 = StrokeLastYF;
    f64 shade0 = penShade0, size0 = penSize0;
    for (u32 i = 0; i < count; i++) {
        const f64 x1 = penSampleX[i] / 4.0, y1 = penSampleY[i] / 4.0;
        if (eraser) {
            DrawOneSegment(true, x0, y0, x1, y1, eraserShade0, eraserShade1, eraserSize0,
                           eraserSize1);
        } else {
            penPressure = u32(std::max(penSamplePressure[i], 0));
            UpdatePenFromPressure();
            const f64 shade1 = PenShadeValue / 64.0, size1 = PenSizeValue / 12.0;
            DrawOneSegment(false, x0, y0, x1, y1, shade0, shade1, size0, size1);
            shade0 = shade1;
            size0 = size1;
        }
        x0 = x1;
        y0 = y1;
    }
}

void SheetTools::DrawOneSegment(bool eraser, f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1,
                                f64 radius0, f64 radius1) {
    // A screen position names the centre of its sheet pixel.
    const f64 half = viewZoom / 2.0;
    const i32 W = i32(sheetWidth), H = i32(sheetHeight);
    f64 ax, ay, bx, by;
    ViewToSheet(x0 - viewX - half, y0 - viewY - half, W, H, ax, ay);
    ViewToSheet(x1 - viewX - half, y1 - viewY - half, W, H, bx, by);

    if (eraser) {
        DrawEraserSegment(ax, ay, bx, by, shade0, shade1, radius0, radius1, EraseTable);
    } else {
        // With Shift the pen recolours the other ink group's lines into its
        // own instead of laying new ink.
        const bool shift = keyState[kKeyLShift] || keyState[kKeyRShift];
        const u8* table = !shift             ? PaintTable
                          : PenColour == 191 ? RecolourToBlueTable
                                             : RecolourToBlackTable;
        if (Antialias)
            DrawStrokeSegmentAA(ax, ay, bx, by, shade0, shade1, radius0, radius1, table);
        else
            DrawStrokeSegment(ax, ay, bx, by, shade0, shade1, radius0, radius1, table);
    }

    // The segment's screen rectangle, grown by the largest radius at this zoom.
    const f64 m = (eraser ? 12.0 : 8.0) * viewZoom;
    const i32 left = i32(std::min(x0, x1) - viewX - m);
    const i32 top = i32(std::min(y0, y1) - viewY - m);
    const i32 width = i32(std::max(x0, x1) - viewX + m - left);
    const i32 height = i32(std::max(y0, y1) - viewY + m - top);
    QueueViewRect(left, top, width, height);
}
