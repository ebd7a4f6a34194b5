// The cutout functions of the executor.
#include "functions/cutout_functions.h"

#include <algorithm>

#include "functions/function_table.h"
#include "shell/app/cvel.h"

namespace {

bool Held(const CVEL& v) {
    return v.ToolState == ToolCutoutHeld;
}

// Steps the cutout frame with (forward) or against its playing direction;
// oscillation turns at both ends without showing an end frame twice.
void StepCutout(CVEL& v, bool forward) {
    // Play modes as the switch reads them: 0 steps up with wrap, 1 steps down with wrap, and 2 and
    // 3 oscillate and swap into each other at an end. A backward step runs each mode's opposite
    // move, and any other mode leaves the frame where it is.
    const i32 n = i32(v.CutoutFrameCount);
    i32 i = i32(v.CutoutFrame);
    u32& d = v.CutoutPlayMode;
    auto up = [&]() { i = i + 1 >= n ? 0 : i + 1; };
    // Below 0 the frame wraps to the last one, or to 0 when there are no frames, so the index
    // never goes negative.
    auto down = [&]() { i = i - 1 < 0 ? std::max(n - 1, 0) : i - 1; };
    auto oscillateUp = [&](u32 turn) {
        i++;
        if (i >= n) {
            d = turn;
            // With 4 frames at frame 3 in mode 2, a forward step reaches 4, switches to mode 3 and
            // lands on 2, so frame 3 is not shown twice. Going down, frame 0 turns to frame 1, and
            // with one frame either turn lands on 0.
            i = std::max(n - 2, 0);
        }
    };
    auto oscillateDown = [&](u32 turn) {
        if (i > 0) {
            i--;
        } else {
            d = turn;
            i = std::min(n - 1, 1);
        }
    };
    switch (d) {
    case 0:
        forward ? up() : down();
        break;
    case 1:
        forward ? down() : up();
        break;
    case 2:
        forward ? oscillateUp(3) : oscillateDown(3);
        break;
    case 3:
        forward ? oscillateDown(2) : oscillateUp(2);
        break;
    default:
        break;
    }
    v.CutoutFrame = u32(std::max(i, 0));
}

void StartPickUp(CVEL& v, u32 function, u32 arg) {
    const bool cut = function == FnCutAnimCutout || function == FnCutStillCutout;
    const bool animated = function == FnCopyAnimCutout || function == FnCutAnimCutout;
    u32 count = 1;
    // An animated pick-up outside layout editing takes one frame per frame of the active layer's
    // range, so a range of 3 to 7 gives 5. A still pick-up, or any pick-up during layout editing,
    // takes 1.
    if (animated && !v.layoutEditing) count = v.Active().rangeEnd - v.Active().rangeStart + 1;
    // Play modes above 3 are clamped to 3, and only an animated pick-up passes a mode to the
    // lasso.
    const u32 playMode = std::min<u32>(arg, 3);
    v.StartLasso(cut ? 1 : 0, count, animated ? &playMode : nullptr);
    // Only a copied still cutout sets the operation to 0, after the lasso has started.
    if (function == FnCopyStillCutout) v.CutoutOperation = 0;
}

// A change of the history that the still frames are resampled through.
template <typename Change> void Rebuild(CVEL& v, Change change, bool mapHandle) {
    // The transformed frames are freed before the history changes and the transform restarts after
    // it, so the restart works from the changed history. Mirrors and history steps pass true for
    // mapHandle, and ink changes pass false.
    v.FreeTransformedCutout();
    change();
    v.RestartCutoutTransform(mapHandle);
}

} // namespace

u32 TransformCutoutJobStep() {
    // Without a program nothing is transformed, yet the step still returns 1.
    if (theProgram) theProgram->TransformCutoutStep();
    return 1;
}

void CVEL::StartCutoutJob(const char* title) {
    StartLongJob(TransformCutoutJobStep, title);
}

void CVEL::SetCutoutJobProgress(u32 percent, bool done) {
    jobPercent = percent;
    // The percentage is stored either way; only a finished job puts the application back in
    // drawing mode.
    if (done) AppMode = AppModeDrawing;
}

void PutCutoutAway(CVEL& v) {
    if (!Held(v)) return;
    v.ToolState = ToolIdle;
    // The flag and the still frames, which are not freed here, are what FnGetCutoutBack needs to
    // hold the cutout again.
    v.cutoutPutAway = 1;
    v.FreeTransformedCutout();
}

void CutoutFunction(CVEL& v, u32 function, u32 arg) {
    switch (function) {
    case FnStepCutoutBack:
    case FnStepCutoutForward:
        StepCutout(v, function == FnStepCutoutForward);
        break;
    case FnGotoCutoutStart:
        v.CutoutFrame = 0;
        break;
    case FnGotoCutoutEnd:
        v.CutoutFrame = v.CutoutFrameCount ? v.CutoutFrameCount - 1 : 0;
        break;

    case FnCopyAnimCutout:
    case FnCopyStillCutout:
    case FnCutAnimCutout:
    case FnCutStillCutout:
        StartPickUp(v, function, arg);
        break;

    case FnRotateCutout:
        if (!Held(v)) break;
        v.CutoutOperation = 3;
        v.PenWasDown = 0;
        // The drag anchor sits 32 pixels left of the pointer, and the rotation starts from 0.
        v.DragAnchorX = v.SheetPointerX - 32;
        v.DragAnchorY = v.SheetPointerY;
        v.CutoutRotation = 0.0;
        break;
    case FnScaleCutout:
        if (!Held(v)) break;
        v.ScaleKeyOverride = 0;
        // Arg 0 also sets scale mode 1. Arg 0 or 1 starts a scale from the cutout's current size,
        // and a larger arg only clears the key override.
        if (arg == 0) v.CutoutScaleMode = 1;
        if (arg <= 1) {
            i32 w, h;
            v.CutoutCurrentSize(w, h);
            v.CutoutOperation = 1;
            v.PenWasDown = 0;
            v.CutoutResultWidth = u32(w);
            v.CutoutResultHeight = u32(h);
        }
        break;
    case FnShearCutout:
        if (!Held(v)) break;
        v.CutoutOperation = 4;
        v.PenWasDown = 0;
        break;
    case FnMoveGrabHandle:
        if (!Held(v)) break;
        v.CutoutOperation = 2;
        v.PenWasDown = 0;
        break;

    // Mirroring needs a held cutout: an operation left over from an earlier
    // cutout is no reason to transform frames that are put away or gone.
    case FnMirrorCutoutHorizontally:
        if (Held(v) && v.CutoutWidth != 1)
            Rebuild(
                v, [] { transformHistory.Mirror(1, 0); }, true);
        break;
    case FnMirrorCutoutVertically:
        if (Held(v) && v.CutoutHeight != 1)
            Rebuild(
                v, [] { transformHistory.Mirror(0, 1); }, true);
        break;
    case FnBlueToBlackInCutout:
        if (Held(v))
            Rebuild(
                v, [] { transformHistory.MarkBlueToBlack(); }, false);
        break;
    case FnBlackToBlueInCutout:
        if (Held(v))
            Rebuild(
                v, [] { transformHistory.MarkBlackToBlue(); }, false);
        break;
    case FnBlueClearInCutout:
        if (Held(v))
            Rebuild(
                v, [] { transformHistory.MarkClearBlue(); }, false);
        break;
    case FnTransformHistoryBack:
        // The history step rebuilds only when Back reports that it moved.
        if (Held(v) && transformHistory.Back())
            Rebuild(
                v, [] {}, true);
        break;
    case FnTransformHistoryForward:
        if (Held(v) && transformHistory.Forward())
            Rebuild(
                v, [] {}, true);
        break;

    case FnGetCutoutBack:
        // A put-away cutout is held again only when the tool is idle and the current frame,
        // checked against kMaxCutoutFrames, has a still frame. Otherwise a transformed cutout
        // loses its transforms, and its handle goes back to the grab handle.
        if (v.cutoutPutAway && v.ToolState == ToolIdle && v.CutoutFrame < kMaxCutoutFrames &&
            v.CutoutStillFrames[v.CutoutFrame]) {
            v.ToolState = ToolCutoutHeld;
            v.CutoutOperation = 0;
            transformHistory.Rewind();
        } else if (v.CutoutTransformed) {
            v.CutoutOperation = 0;
            v.FreeTransformedCutout();
            transformHistory.Rewind();
            v.TransformedHandleX = v.GrabHandleX;
            v.TransformedHandleY = v.GrabHandleY;
        }
        break;
    default:
        break;
    }
}
