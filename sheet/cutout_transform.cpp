// A held cutout's transformations: the resampling of its frames through the
// transform history (a frame per tick, as a long job that Esc, N and M can
// steer), and the pen step's blocks that paste it, step its frames, move its
// grab handle and scale, rotate and shear it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "settings/options.h"
#include "sheet/sheet_tools.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

namespace {
constexpr u32 kFnStepForward = 7;
constexpr u32 kKeyM = 50;
// Operation codes held in CutoutOperation; paste is the resting one, and grab, scale, rotate and
// shear each set it back to kOpPaste when the pen is lifted.
constexpr u32 kOpPaste = 0, kOpScale = 1, kOpGrab = 2, kOpRotate = 3, kOpShear = 4;

bool ShiftDown() {
    return keyState[kKeyLShift] || keyState[kKeyRShift];
}
} // namespace

// -------------------------------------------------------------- resampling

void SheetTools::CutoutMatrices(Mat2& m, Mat2& inv) const {
    m = transformHistory.Matrix();
    inv = transformHistory.InverseMatrix();
    // A transformed frame is kept within twice the sheet in each direction:
    // a chain that would grow beyond it is shrunk evenly to fit.
    const MatrixBox b = MapCorners(i32(CutoutWidth), i32(CutoutHeight), m);
    const f64 ex = b.maxX - b.minX, ey = b.maxY - b.minY;
    const f64 maxW = 2.0 * sheetWidth, maxH = 2.0 * sheetHeight;
    f64 f = 1.0;
    // The smaller factor of the two sides wins, so the shape is kept. For example, with a sheet
    // 640 wide, maxW is 1280, and a frame 2000 wide gives f = 1279 / 2000, about 0.64.
    if (1.0 + ex > maxW) f = std::min(f, (maxW - 1.0) / ex);
    if (1.0 + ey > maxH) f = std::min(f, (maxH - 1.0) / ey);
    // A factor of 1 means nothing needs shrinking. A factor that is not positive, or not a number,
    // leaves both matrices as the history gave them.
    if (!(f < 1.0) || !(f > 0.0)) return;
    // Scaling the matrix by f and its inverse by 1/f keeps the two inverse to each other.
    for (int i = 0; i < 4; i++) {
        m[size_t(i)] *= f;
        inv[size_t(i)] /= f;
    }
}

void SheetTools::TransformCutoutFrame(u32 i) {
    if (i >= CutoutFrameCount || i >= kMaxCutoutFrames || !CutoutStillFrames[i]) return;
    const i32 w = i32(CutoutWidth), h = i32(CutoutHeight);
    const size_t n = size_t(w) * size_t(h);
    // Both buffers must hold the whole frame. On any early return the frame's transformed slot
    // keeps whatever it held before.
    if (n == 0 || n > unpackBuffer.size() || n > workBuffer.size()) return;
    if (!CutoutStillFrames[i]->Unpack(unpackBuffer, n)) return;
    if (w < 4 || h < 4) return;

    u8* pixels = unpackBuffer;
    // Marks are applied in history order. Mark 1 moves blue ink (128–191) down by 64 into the
    // black range, mark 2 moves black (64–126) up by 64 into blue, and mark 3 erases blue ink to
    // paper.
    for (u32 mark = transformHistory.FirstMark(); mark; mark = transformHistory.NextMark()) {
        for (size_t k = 0; k < n; k++) {
            u8& p = pixels[k];
            if (mark == 1 && p >= 128 && p <= 191) p = u8(p - 64);
            if (mark == 2 && p >= 64 && p <= 126) p = u8(p + 64);
            if (mark == 3 && p >= 128 && p <= 191) p = BlankPaper;
        }
    }
    // Only a frame holding both inks needs the two-layer path below.
    bool black = false, blue = false;
    for (size_t k = 0; k < n; k++) {
        black |= pixels[k] >= 64 && pixels[k] <= 126;
        blue |= pixels[k] >= 128 && pixels[k] <= 191;
    }
    Mat2 m, inv;
    CutoutMatrices(m, inv);
    // The output cap is the same bound of twice the sheet that CutoutMatrices keeps the matrix
    // within.
    const size_t maxBytes = size_t(2 * sheetWidth) * size_t(2 * sheetHeight);
    const bool aa = transformHistory.Antialias() != 0;
    std::vector<u8> result;
    i32 bw = 0, bh = 0;
    if (black && blue) {
        // Two layers, blue laid over black: one pass would let the sampler's
        // vote give each mixed neighbourhood a single ink. Red ink belongs
        // to neither layer and is dropped.
        for (size_t k = 0; k < n; k++)
            if (pixels[k] < 127 || pixels[k] > 191) pixels[k] = BlankPaper;
        u8* blackLayer = workBuffer;
        CutoutStillFrames[i]->Unpack(blackLayer, n);
        // The black layer keeps only values 64–127; everything else becomes paper.
        for (size_t k = 0; k < n; k++)
            if (blackLayer[k] > 127 || blackLayer[k] < 64) blackLayer[k] = BlankPaper;
        std::vector<u8> under;
        i32 uw = 0, uh = 0;
        // Both layers go through the same matrices. If either fails, or their sizes differ, the
        // frame is left as it was.
        if (!ResampleThroughMatrix(pixels, w, h, m, inv, aa, result, bw, bh, maxBytes) ||
            !ResampleThroughMatrix(blackLayer, w, h, m, inv, aa, under, uw, uh, maxBytes) ||
            uw != bw || uh != bh)
            return;
        // Blue is laid over black: wherever the blue layer came out as paper, the black layer
        // shows through.
        for (size_t k = 0; k < result.size(); k++)
            if (result[k] == BlankPaper) result[k] = under[k];
    } else if (!ResampleThroughMatrix(pixels, w, h, m, inv, aa, result, bw, bh, maxBytes)) {
        return;
    }
    // Each transformed frame overwrites the result size; FinishRestart copies it into the size on
    // show.
    CutoutResultWidth = u32(bw);
    CutoutResultHeight = u32(bh);
    FrameRef f = FrameRef::Make();
    previewFrameData = nullptr;
    // The new frame replaces the slot only when packing succeeds.
    if (f && f->Pack(result.data(), u32(result.size()))) CutoutTransformedFrames[i] = f;
}

void SheetTools::StartTransformCutoutJob() {
    TransformJobRegenerating = 0;
    // The frame on show is transformed at once, before the job starts. Flushing drops keys queued
    // earlier, so they cannot steer the new job. The cursor restarts at 0, so the job's ticks
    // cover every frame, including this one again.
    TransformCutoutFrame(CutoutFrame);
    KeyQueue::Flush();
    TransformJobCursor = 0;
    StartCutoutJob("Transforming CutOut");
}

namespace {
// The end of every restart: the handle in transformed pixels and the size
// the transform produced. A cutout without a transformed frame on show (one
// under 4 pixels, or one whose resampling failed) stays untransformed.
void FinishRestart(SheetTools& t, bool mapHandle) {
    if (mapHandle) {
        Mat2 m, inv;
        t.CutoutMatrices(m, inv);
        TransformedPointInBox(t.GrabHandleX, t.GrabHandleY, i32(t.CutoutWidth), i32(t.CutoutHeight),
                              m, t.TransformedHandleX, t.TransformedHandleY);
    } else {
        t.RedrawView();
    }
    // Only the transformed slot of the frame on show decides whether the cutout counts as
    // transformed.
    if (t.CutoutFrame < kMaxCutoutFrames && t.CutoutTransformedFrames[t.CutoutFrame]) {
        t.CutoutTransformed = 1;
        t.CutoutTransformedWidth = t.CutoutResultWidth;
        t.CutoutTransformedHeight = t.CutoutResultHeight;
    } else {
        t.FreeTransformedCutout();
        t.TransformedHandleX = t.GrabHandleX;
        t.TransformedHandleY = t.GrabHandleY;
    }
}
} // namespace

void SheetTools::RestartCutoutTransform(bool mapHandle) {
    StartTransformCutoutJob();
    FinishRestart(*this, mapHandle);
}

void SheetTools::TransformCutoutStep() {
    TransformCutoutFrame(TransformJobCursor);
    TransformJobCursor++;
    // Counting at least one frame keeps the division below away from zero. For example, with 3
    // frames and the cursor at 2, progress is 66.
    const u32 count = std::max<u32>(CutoutFrameCount, 1);
    const bool done = TransformJobCursor >= count;
    SetCutoutJobProgress(u32(u64(TransformJobCursor) * 100 / count), done);
    // The tick that finishes the job ignores N, M and Esc.
    if (done) return;

    if (keyState[kKeyN]) {
        KeyQueue::Consume(kKeyN);
        // With no earlier step in the history, N does nothing and the job runs on. Otherwise the
        // job starts over from frame 0 through the shortened history.
        if (!transformHistory.Back()) return;
        FreeTransformedCutout();
        RestartCutoutTransform(true);
        return;
    }
    if (keyState[kKeyM]) {
        KeyQueue::Consume(kKeyM);
        if (!transformHistory.Forward()) return;
        FreeTransformedCutout();
        RestartCutoutTransform(true);
        return;
    }
    // Only Esc is taken from the queue here; any other key is left where it is.
    if (KeyQueue::GetKey() != kKeyEsc) return;
    KeyQueue::Consume(kKeyEsc);
    // A second Esc comes during the regenerating job. It rewinds the whole history and puts the
    // handle back on the still grab handle. Progress is set to done, which ends the job.
    if (TransformJobRegenerating) {
        // A second Esc drops every transformation.
        FreeTransformedCutout();
        transformHistory.Rewind();
        TransformedHandleX = GrabHandleX;
        TransformedHandleY = GrabHandleY;
        SetCutoutJobProgress(0, true);
        return;
    }
    // The first Esc undoes the operation that started the job.
    TransformJobRegenerating = 1;
    // The first Esc sets the flag, so the next Esc takes the branch above; then the job reruns all
    // frames through the history without its last step.
    transformHistory.RevertLast();
    KeyQueue::Flush();
    FreeTransformedCutout();
    TransformCutoutFrame(CutoutFrame);
    TransformJobCursor = 0;
    StartCutoutJob("Regenerating CutOut (ESC = go to original)");
    FinishRestart(*this, true);
}

// ---------------------------------------------------------- the pen blocks

void SheetTools::RunCutoutPaste() {
    // A held Enter pastes once per press: every tick would push an undo copy
    // each and wipe the undo history within half a second.
    const bool enter = keyState[kKeyEnter] != 0;
    // Only the edge from up to down counts, using the state of the previous tick.
    const bool enterPress = enter && !EnterWasDown;
    if (!PointerOverSheet || !((!PenWasDown && penDown) || enterPress)) return;
    if (ToolState != ToolCutoutHeld || CutoutOperation != kOpPaste) return;
    // Nothing to lay down (an empty slot) takes no undo copy either.
    i32 w, h;
    if (!CutoutFrameInUse(w, h)) return;
    // The flag makes RunCutoutFrameStep advance the frame when Enter is released, as it does when
    // the pen is lifted.
    if (enter) enterPasteHeld = 1;
    // The undo copy is taken before the paste changes the sheet.
    PushUndo();
    PasteCutout();
    sheetChanged = 1;
    StoreCurrentFrame();
    if (ShiftDown()) RunFunction(kFnStepForward, optSkipClonesWhenFlipping);
}

void SheetTools::RunCutoutFrameStep() {
    if (ToolState != ToolCutoutHeld || CutoutOperation != kOpPaste) return;
    const bool enter = keyState[kKeyEnter] != 0;
    // The frame steps when the pen is lifted, or when Enter is released after an Enter paste.
    if (!((PenWasDown && !penDown) || (!enter && enterPasteHeld))) return;
    const i32 n = i32(CutoutFrameCount);
    i32 c = i32(CutoutFrame);
    // Mode 0 steps forward and wraps, and mode 1 steps back and wraps. Modes 2 and 3 bounce: with
    // 4 frames, mode 2 at frame 3 turns to mode 3 at frame 2, and mode 3 at frame 0 turns to mode
    // 2 at frame 1.
    switch (CutoutPlayMode) {
    case 0:
        c = c + 1 >= n ? 0 : c + 1;
        break;
    case 1:
        if (c == 0) c = n;
        c = c - 1;
        break;
    case 2:
        c++;
        if (c >= n) {
            CutoutPlayMode = 3;
            c = std::max(n - 2, 0);
        }
        break;
    case 3:
        if (c == 0) {
            CutoutPlayMode = 2;
            c = std::min(n - 1, 1);
        } else {
            c--;
        }
        break;
    default:
        break;
    }
    // A negative result, as with no frames in mode 1, becomes frame 0.
    CutoutFrame = u32(std::max(c, 0));
    if (enterPasteHeld) {
        RunFunction(kFnStepForward, optSkipClonesWhenFlipping);
        enterPasteHeld = 0;
    }
}

void SheetTools::RunGrabHandle() {
    if (ToolState != ToolCutoutHeld || CutoutOperation != kOpGrab) return;
    if (!PenWasDown && penDown) {
        DragAnchorX = SheetPointerX;
        DragAnchorY = SheetPointerY;
        HandleDragStartX = TransformedHandleX;
        HandleDragStartY = TransformedHandleY;
    }
    if (PenWasDown && penDown) {
        i32 dx, dy;
        // The pointer's offset from the anchor is taken back through the view matrix into sheet
        // units. The handle then moves with the pointer from where it stood at the press.
        ApplyInverseViewMatrix(DragAnchorX - SheetPointerX, DragAnchorY - SheetPointerY, dx, dy);
        TransformedHandleX = HandleDragStartX - dx;
        TransformedHandleY = HandleDragStartY - dy;
        // Without a transform, the still handle and the shown handle are the same point. Otherwise
        // the still handle is found by mapping back through the cutout's matrices.
        if (!CutoutTransformed) {
            GrabHandleX = TransformedHandleX;
            GrabHandleY = TransformedHandleY;
        } else {
            Mat2 m, inv;
            CutoutMatrices(m, inv);
            StillPointFromTransformed(TransformedHandleX, TransformedHandleY, i32(CutoutWidth),
                                      i32(CutoutHeight), m, inv, GrabHandleX, GrabHandleY);
        }
    }
    if (PenWasDown && !penDown) CutoutOperation = kOpPaste;
}

namespace {
// The press of scale, rotate and shear records the on-screen box.
void RecordOpBox(SheetTools& t) {
    i32 w, h, bw, bh;
    t.CutoutCurrentSize(w, h);
    ViewTransformedSize(w, h, bw, bh);
    // Both sides are at least 1, since the scale and shear code divide by them.
    t.OpBoxWidth = u32(std::max(bw, 1));
    t.OpBoxHeight = u32(std::max(bh, 1));
    t.CutoutResultWidth = t.OpBoxWidth;
    t.CutoutResultHeight = t.OpBoxHeight;
}
} // namespace

void SheetTools::RunCutoutScale() {
    if (ToolState != ToolCutoutHeld || CutoutOperation != kOpScale) return;
    if (!PenWasDown && penDown) {
        DragAnchorX = SheetPointerX;
        DragAnchorY = SheetPointerY;
        RecordOpBox(*this);
    }
    const i64 opW = std::max<u32>(OpBoxWidth, 1), opH = std::max<u32>(OpBoxHeight, 1);
    if (PenWasDown && penDown) {
        // In free mode, each side grows by the pointer's travel. For example, a box 100 wide
        // dragged 30 to the right becomes 130.
        i64 w = std::max<i64>(0, opW + (SheetPointerX - DragAnchorX));
        i64 h = std::max<i64>(0, opH + (SheetPointerY - DragAnchorY));
        // The anchor is taken as the box's bottom-right corner, so px and py measure the pointer
        // from its top-left corner.
        const i64 bx = DragAnchorX - opW, by = DragAnchorY - opH;
        const i64 px = SheetPointerX - bx, py = SheetPointerY - by;
        const u32 mode = ScaleKeyOverride ? ScaleKeyMode : CutoutScaleMode;
        if (mode == 1) {
            const f64 r = f64(opH) / f64(opW);
            // Proportional mode solves rw + rw·r = px + py. With a 100 by 50 box (r = 0.5) and the
            // pointer at 130, 65, this gives 130 by 65.
            const f64 rw = std::trunc(f64(px + py) / (1.0 + r));
            const f64 rh = std::trunc(rw * r);
            w = i64(rw);
            h = i64(rh);
            if (rw < 1.0 || rh < 1.0) w = h = 1;
        } else if (mode == 2) {
            // Squash keeps the area; neither side may reach 0 on the way,
            // since the other is the area divided by it.
            const f64 A = f64(opW * opH), d = f64(py - px);
            const f64 disc = d * d + 4.0 * A;
            if (disc >= 0.0) {
                // The side sw solves sw·(sw + d) = A, so sh = A / sw and sw − sh = px − py. A 100
                // by 100 box with px = py stays 100 by 100.
                f64 sw = std::trunc((-d + std::sqrt(disc)) / 2.0);
                if (sw < 0.0) sw = std::trunc((-d - std::sqrt(disc)) / 2.0);
                if (sw >= 0.0) {
                    i64 sw64 = i64(sw);
                    // The box is kept left of the view's right edge and above viewHeight + 12.
                    // Limiting one side recomputes the other from the area.
                    const i64 right = i64(viewX) + viewWidth, bottom = i64(viewHeight) + 12;
                    if (bx + sw64 >= right) sw64 = right - bx;
                    sw64 = std::max<i64>(sw64, 1);
                    i64 sh64 = std::max<i64>(i64(A) / sw64, 1);
                    if (by + sh64 >= bottom) {
                        sh64 = std::max<i64>(bottom - by, 1);
                        sw64 = std::max<i64>(i64(A) / sh64, 1);
                    }
                    w = sw64;
                    h = sh64;
                }
            }
        }
        // Each side stays below twice the sheet, the same bound CutoutMatrices enforces.
        w = std::min<i64>(w, 2 * i64(sheetWidth) - 1);
        h = std::min<i64>(h, 2 * i64(sheetHeight) - 1);
        CutoutResultWidth = u32(std::max<i64>(w, 0));
        CutoutResultHeight = u32(std::max<i64>(h, 0));
    }
    if (PenWasDown && !penDown) {
        // A side of 0 would make a zero scale factor, so it becomes 1.
        if (CutoutResultWidth == 0) CutoutResultWidth = 1;
        if (CutoutResultHeight == 0) CutoutResultHeight = 1;
        FreeTransformedCutout();
        i32 cw, ch;
        CutoutCurrentSize(cw, ch);
        // The factor is the dragged box over the recorded box; for example, 130 / 100 gives 1.3.
        f64 sx = f64(CutoutResultWidth) / f64(opW), sy = f64(CutoutResultHeight) / f64(opH);
        // The factor is limited by the cutout's own size, not by its box on
        // the screen, which differs from it by the zoom.
        if (cw > 0 && f64(cw) * sx > 2.0 * sheetWidth) sx = 2.0 * sheetWidth / cw;
        if (ch > 0 && f64(ch) * sy > 2.0 * sheetHeight) sy = 2.0 * sheetHeight / ch;
        // The scale becomes a new step in the history, and the job reruns every frame through it.
        transformHistory.Scale(sx, sy);
        RestartCutoutTransform(true);
        CutoutOperation = kOpPaste;
        if (CutoutScaleMode == 2) RedrawView();
    }
}

void SheetTools::RunCutoutRotate() {
    if (ToolState != ToolCutoutHeld || CutoutOperation != kOpRotate) return;
    if (!PenWasDown && penDown) {
        // The anchor sits 32 units left of the press, so the press point itself reads as angle 0.
        DragAnchorX = SheetPointerX - 32;
        DragAnchorY = SheetPointerY;
        CutoutRotation = 0.0;
        RecordOpBox(*this);
    }
    if (PenWasDown && penDown) {
        // dy is flipped so that upward counts as positive.
        const i32 dx = SheetPointerX - DragAnchorX, dy = DragAnchorY - SheetPointerY;
        const f64 t = dx != 0 ? std::atan(f64(dy) / f64(dx)) : 0.0;
        // This gives an angle in [0, 2π) by quadrant. For example, dx = −10 and dy = 10 give t =
        // −π/4 and a rotation of 3π/4.
        if (dx == 0 && dy == 0)
            CutoutRotation = 0.0;
        else if (dx == 0)
            CutoutRotation = dy < 0 ? 4.712388980385 : 1.570796326795;
        else if (dy == 0)
            CutoutRotation = dx > 0 ? 0.0 : 3.14159265359;
        else if (dx > 0)
            CutoutRotation = dy < 0 ? 6.28318530718 + t : t;
        else
            CutoutRotation = 3.14159265359 - t;
    }
    if (PenWasDown && !penDown) {
        FreeTransformedCutout();
        transformHistory.Rotate(CutoutRotation);
        RestartCutoutTransform(true);
        CutoutOperation = kOpPaste;
    }
}

void SheetTools::RunCutoutShear() {
    if (ToolState != ToolCutoutHeld || CutoutOperation != kOpShear) return;
    if (!PenWasDown && penDown) {
        DragAnchorX = SheetPointerX;
        DragAnchorY = SheetPointerY;
        CutoutShear = 0;
        RecordOpBox(*this);
    }
    // Only the horizontal travel from the press counts.
    if (PenWasDown && penDown) CutoutShear = SheetPointerX - DragAnchorX;
    if (PenWasDown && !penDown) {
        FreeTransformedCutout();
        // The shear factor is the negated travel over the recorded box height; for example, 50
        // across a box 100 high gives −0.5.
        transformHistory.Shear(-f64(CutoutShear) / f64(std::max<u32>(OpBoxHeight, 1)));
        RestartCutoutTransform(true);
        CutoutOperation = kOpPaste;
    }
}
