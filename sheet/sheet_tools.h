// What the pen does on the sheet: the stroke rasterisers, the transient
// overlays drawn over the rendered view, and the pen step with its tool
// state. The central object inherits this struct; where these operations
// need the rest of the program (the screen's dirty rectangles, running a
// function, the interface's state) they ask through virtual hooks that the
// central object overrides.
#pragma once
#include "sheet/cutout.h"
#include "sheet/pen_settings.h"
#include "sheet/sheet_state.h"

struct SheetTools : SheetState, PenSettings, CutoutStore {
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

    // ------------------------------------------------------ the pen step
    // This tick's effective shade and size (0..63) of the pen and of the
    // eraser from penPressure and their settings.
    void UpdatePenFromPressure();
    void UpdateEraserFromPressure();
    // The pen step, once per drawing-mode tick after the pointer was read:
    // strokes from the queued pen samples, then the tools that share the
    // pen's presses (cutouts, lasso, the frame ruler and its range markers).
    void DrawPenStroke();

    // The sub-pixel pointer at the end of the previous pen step, where the
    // next stroke segment starts.
    f64 StrokeLastXF = 0, StrokeLastYF = 0;
    // Where a drag began, or the previous lasso point (screen pixels).
    i32 DragAnchorX = 0, DragAnchorY = 0;
    // penPressure at the end of the previous pen step.
    u32 previousPenPressure = 0;
    // A cutout was pasted with the Enter key, which is still held.
    u32 enterPasteHeld = 0;
    // The Enter key as it was at the end of the previous pen step, so that a
    // held Enter counts as one press.
    u32 EnterWasDown = 0;
    // The pen scrubs the frame ruler, from the press on its band to release.
    u32 RulerScrubbing = 0;
    // 0 none, 1 dragging the range-start marker, 2 the range-end marker;
    // 3..5 are drags of the X-strip. Every pen release ends them.
    u32 FrameDragMode = 0;

    // The frame of the active layer under screen column x of the frame ruler
    // (x = 187 .. screenWidth - 136; left of it the first frame, right of it
    // the last). Needs a layer of more than one frame.
    u32 RulerFrame(i32 x) const;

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
    // The same in the bank the next flush redraws only.
    virtual void QueueViewRectOnce(i32 x, i32 y, i32 w, i32 h) {}
    // Drops every queued rectangle of the screen.
    virtual void ClearQueuedRects() {}
    // Stops the loaded sound, if there is one.
    virtual void StopLoadedSound() {}
    // Runs numbered function `number` with `arg` through the executor.
    virtual void RunFunction(u32 number, u32 arg) {}
    // Starts the long job that steps TransformCutoutStep once per tick, and
    // reports its progress (done returns to the drawing mode).
    virtual void StartCutoutJob(const char* title) {}
    virtual void SetCutoutJobProgress(u32 percent, bool done) {}
    // Draws a line of picture text at a screen position.
    virtual void DrawSheetText(const char* text, i32 x, i32 y) {}
    // The commit before another frame is shown; false (the frame then stays)
    // when the drawing cannot be stored, which the central object also says
    // on screen.
    virtual bool StoreBeforeFrameChange() { return StoreCurrentFrame(); }
    // The same before a cut; false (nothing is cut) when the drawing cannot
    // be stored, which the central object also says on screen.
    virtual bool StoreBeforeCut() { return StoreCurrentFrame(); }
    // The notice of something refused: the heading and words stay on screen
    // until answered; a sheet on its own has no screen to show them on.
    virtual void ShowNotice(const char* heading, const char* text) {}

    // ------------------------------------------------------------ cutouts
    // Sets the cells of a straight line, both ends included, to value; cell
    // (x, y) is buffer[y * pitch + x], and cells outside pitch x rows are
    // left alone.
    static void DrawMaskLine(u8* buffer, i32 pitch, i32 rows, i32 x0, i32 y0, i32 x1, i32 y1,
                             u8 value);
    // Sets the seed cell to value and spreads it into every cell of 1 that
    // is connected to it through the four neighbours; a seed outside the
    // mask or on an outline cell (3) changes nothing.
    static void FillMaskFromBorder(u8* mask, i32 width, i32 height, i32 seedX, i32 seedY, u8 value);
    // Starts a lasso: a held cutout goes, both outline buffers are cleared;
    // `count` frames to pick up (cut: clear them), an animated pick-up's
    // play direction in playMode (null keeps the store's). A put-away
    // cutout stays, to be fetched back, until the lasso picks up another.
    void StartLasso(u32 cut, u32 count, const u32* playMode = nullptr);
    // Shrinks the held cutout's frames to the box of their ink; when memory
    // runs out for any of them, every frame stays as it was.
    void TrimCutout();
    void FreeTransformedCutout();
    // Frees every frame the store holds, held or put away.
    void ReleaseCutoutStore();
    // The cutout goes whole: its frames, the put-away mark, its history.
    void DropCutout();
    // Replaces whatever the store holds, held or put away, by a complete
    // cutout read elsewhere (frames are taken, each width x height pixels)
    // and holds it on the pointer at its first frame with no transform.
    // playMode null keeps the play direction the store has.
    void TakeCutout(std::vector<FrameRef>& frames, u32 width, u32 height, i32 handleX, i32 handleY,
                    const u32* playMode);
    void CutoutRedToBlue();
    // The frame in use: the transformed frame while CutoutTransformed is 1,
    // else the still one; null when the slot is empty.
    CPackedFrame* CutoutFrameInUse(i32& w, i32& h);
    // The composed matrices of the history for the still size, limited so
    // that a transformed frame is at most twice the sheet in each direction.
    void CutoutMatrices(Mat2& m, Mat2& inv) const;
    void TransformCutoutFrame(u32 i);
    void StartTransformCutoutJob();
    void TransformCutoutStep();
    // After a change of the history: the job started, the handle mapped (or
    // the view redrawn for a colour mark), the transformed size taken.
    void RestartCutoutTransform(bool mapHandle);
    void DrawCutoutPreview();
    void PasteCutout();
    // The current size: transformed while transformed, else still.
    void CutoutCurrentSize(i32& w, i32& h) const;

  private:
    // The pen step's pieces, in the step's order.
    void DrawStrokeTick(bool eraser);
    // One segment between two screen positions (sub-pixel), drawn into the
    // sheet and its screen rectangle queued.
    void DrawOneSegment(bool eraser, f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1,
                        f64 radius0, f64 radius1);
    void RunRulerTools();
    // The cutout blocks of the pen step, in the step's order; RunLasso
    // returns false when a cancelled lasso ends the step for this tick.
    void RunCutoutPaste();
    void RunCutoutFrameStep();
    void RunGrabHandle();
    bool RunLasso();
    // Picks up what the lasso encloses as a w x h cutout (the box at
    // lassoMinX, lassoMinY) and holds it; a cut clears it from the frames.
    // A cut is made aside and put in only once all of it is made: false,
    // with the notice and nothing changed (a put-away cutout stays), when
    // the drawing could not be stored first or memory ran out for it.
    bool PickUpLasso(u32 w, u32 h);
    void RunCutoutScale();
    void RunCutoutRotate();
    void RunCutoutShear();
    // Commits the sheet and shows frame f of the active layer; false (the
    // frame is left as it is) when the sheet could not be committed.
    bool ShowFrameFromRuler(u32 f);
};
