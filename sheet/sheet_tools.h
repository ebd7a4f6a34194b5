// What the pen does on the sheet: the stroke rasterisers, the transient
// overlays drawn over the rendered view, and the pen step with its tool
// state. The central object inherits this struct; where these operations
// need the rest of the program (the screen's dirty rectangles, running a
// function, the interface's state) they ask through virtual hooks that the
// central object overrides.
#pragma once
#include "sheet/pen_settings.h"
#include "sheet/sheet_state.h"

struct SheetTools : SheetState, PenSettings {
    u32& ToolStateRef() override { return ToolState; }

    // ------------------------------------------------------- rasterisers
    // One piece of a stroke from (x0, y0) to (x1, y1) in sheet pixels, with
    // a shade fraction and a radius at each end, laid into the sheet (or the
    // layout sheet while it is edited) through a 64 KB table indexed by
    // old x 256 + new. Hard-edged pen, antialiased pen, eraser.
    void DrawStrokeSegment(f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1, f64 radius0,
                           f64 radius1, const u8* table);
    void DrawStrokeSegmentAA(f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1, f64 radius0,
                             f64 radius1, const u8* table);
    void DrawEraserSegment(f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1, f64 radius0,
                           f64 radius1, const u8* table);

    // ---------------------------------------------------------- overlays
    // Guides in interface colour 3 straight into the screen, in screen
    // pixels; stored nowhere, so a caller draws them again every tick.
    void DrawOverlayLine(i32 x0, i32 y0, i32 x1, i32 y1);
    void DrawDashedLine(i32 x0, i32 y0, i32 x1, i32 y1);
    void DrawHandleCircle(i32 x, i32 y);
    void PlotOverlayPixel(i32 x, i32 y, u8* pixels);
    void DrawRotationArc(i32 cx, i32 cy, f64 angle, i32 radius);
    void DrawDashedRect(i32 x0, i32 y0, i32 x1, i32 y1);
    void DrawRisingDiagonalGuide(i32 x, i32 y);
    void DrawFallingDiagonalGuide(i32 x, i32 y);
    void DrawScaleGuideCurve(i32 x1, i32 y1, i32 x2, i32 y2);

    // ------------------------------------------------------- the pointer
    // The pointer as this tick's sheet tools see it (screen pixels; the
    // float pair keeps the pen's sub-pixel position).
    f64 SheetPointerXF = 0, SheetPointerYF = 0;
    // Inside the sheet view, over no visible function panel, no dialog open.
    u32 PointerOverSheet = 0;
    // Lasso, stroke and dial are idle: a cutout may be held, nothing else.
    bool IsCutoutIdle() const { return ToolState == ToolIdle || ToolState == ToolCutoutHeld; }
    // Computes PointerOverSheet from the pointer fields as they are.
    void ComputePointerOverSheet();
    // Takes the pointer for this tick and shows the cursor that fits the tool.
    void TrackPointer();
    // The held cutout under the pointer: its preview, handles and guides.
    void HandleSheetPointer();

    // ------------------------------------------------- the central object's
    // A dialog is open (the pointer is then never over the sheet).
    virtual bool IsDialogOpen() const { return false; }
    // Screen position (x, y) lies on a visible function panel.
    virtual bool PointOnFunctionPanel(i32 x, i32 y) const { return false; }
    // A marking menu is open / the layer panel hides the sheet cursor.
    virtual bool IsMarkingMenuOpen() const { return false; }
    virtual bool IsSheetCursorHidden() const { return false; }
    // Shows pointer cursor `kind` (0..10).
    virtual void ShowCursorKind(u32 kind) {}
    // Queues a rectangle of the sheet view (view coordinates) for redrawing
    // in both banks; a sheet on its own has no screen to queue on.
    virtual void QueueViewRect(i32 x, i32 y, i32 w, i32 h) {}
};
