// Flipping through the frames of the active layer, the range markers and
// the key marks.
#include <cstring>

#include "functions/frame_jobs.h"
#include "functions/function_cases.h"
#include "functions/function_table.h"
#include "sheet/key_marks.h"
#include "shell/app/cvel.h"

namespace {

// The frame after f when flipping forward: the range wraps at its end, the
// layer at its last frame.
u32 FrameAfter(const LayerRecord& r, u32 f) {
    f = f == r.rangeEnd ? r.rangeStart : f + 1;
    return f > r.lastFrame ? r.firstFrame : f;
}

// The frame before f: the range start wraps to the range end, the first
// frame to the last.
u32 FrameBefore(const LayerRecord& r, u32 f) {
    if (f == r.rangeStart) f = r.rangeEnd + 1;
    if (f == r.firstFrame) f = r.lastFrame + 1;
    return f - 1;
}

// Walks from the frame next to the current one (by `next`) to the first
// original. The walk follows the wrap rules, so it can fall into a loop that
// never comes back to where it started (the range's frames all clones, the
// walk entering the range from outside it): it visits at most one frame per
// frame of the layer, which reaches every frame it can reach, and stays
// where it is when none of them is an original.
template <typename Next> void WalkToOriginal(CVEL& vel, Next next) {
    const LayerRecord& r = vel.Active();
    const u32 start = next(r, vel.currentFrame);
    u32 j = start;
    for (u32 visited = 0; visited <= r.lastFrame && j <= r.lastFrame; visited++) {
        if (!r.isClone[j]) {
            vel.SetCurrentFrame(j);
            return;
        }
        j = next(r, j);
        if (j == start) return;
    }
}

} // namespace

void StepForward(CVEL& vel, u32 skipClones) {
    if (!vel.StoreBeforeFrameChange()) return; // the drawing stays on the sheet
    const LayerRecord& r = vel.Active();
    const u32 L = vel.activeLayer;
    if (KeyMode) {
        i32 k = NextKeyWrap(L, i32(vel.currentFrame));
        // A key beyond the layer's end (its frames were deleted) is passed over.
        if (u32(k) > r.lastFrame) k = KeyMarks[L][0] ? 0 : NextKeyWrap(L, 0);
        if (k >= 0 && u32(k) <= r.lastFrame) vel.SetCurrentFrame(u32(k));
    } else if (!skipClones) {
        vel.SetCurrentFrame(FrameAfter(r, vel.currentFrame));
    } else {
        WalkToOriginal(vel, FrameAfter);
    }
    LoadCurrentFrame(vel);
}

void StepBack(CVEL& vel, u32 skipClones) {
    if (!vel.StoreBeforeFrameChange()) return;
    const LayerRecord& r = vel.Active();
    const u32 L = vel.activeLayer;
    if (KeyMode) {
        i32 k = PrevKeyWrap(L, i32(vel.currentFrame));
        if (u32(k) > r.lastFrame) k = PrevKeyWrap(L, i32(r.lastFrame + 1));
        if (k >= 0 && u32(k) <= r.lastFrame) vel.SetCurrentFrame(u32(k));
    } else if (!skipClones) {
        const u32 f = FrameBefore(r, vel.currentFrame);
        if (f <= r.lastFrame) vel.SetCurrentFrame(f);
    } else {
        WalkToOriginal(vel, FrameBefore);
    }
    LoadCurrentFrame(vel);
}

void GotoRangeEnd(CVEL& vel, bool end) {
    if (!vel.StoreBeforeFrameChange()) return;
    const LayerRecord& r = vel.Active();
    vel.SetCurrentFrame(end ? r.rangeEnd : r.rangeStart);
    LoadCurrentFrame(vel);
}

void MoveRangeMarker(CVEL& vel, u32 function, u32 arg) {
    // The bars and the X-strip draw the range every tick: nothing to redraw.
    LayerRecord& r = vel.Active();
    const u32 cur = vel.currentFrame;
    switch (function) {
    case FnRangeStartBack:
        if (r.rangeStart > 0) r.rangeStart--;
        break;
    case FnRangeStartForward:
        if (r.rangeStart < r.lastFrame) r.rangeStart++;
        if (r.rangeStart > r.rangeEnd) r.rangeEnd++;
        break;
    case FnRangeEndBack:
        if (r.rangeEnd > 0) r.rangeEnd--;
        if (r.rangeEnd < r.rangeStart) r.rangeStart--;
        break;
    case FnRangeEndForward:
        if (r.rangeEnd < r.lastFrame) r.rangeEnd++;
        break;
    case FnRangeStartToFirst:
        r.rangeStart = 0;
        break;
    case FnRangeEndToLast:
        r.rangeEnd = r.lastFrame;
        break;
    case FnRangeStartToCurrent: {
        u32 f = cur;
        // Argument 1: the original whose drawing the current frame shows.
        if (arg == 1)
            while (f > 0 && f <= r.lastFrame && r.isClone[f])
                f--;
        r.rangeStart = f;
        if (r.rangeStart > r.rangeEnd) r.rangeEnd = r.rangeStart;
        break;
    }
    case FnRangeEndToCurrent: {
        u32 f = cur;
        // Argument 1: the last clone of the run that follows the current frame.
        if (arg == 1)
            while (f < r.lastFrame && r.isClone[f + 1])
                f++;
        r.rangeEnd = f;
        if (r.rangeStart > r.rangeEnd) r.rangeStart = r.rangeEnd;
        break;
    }
    default:
        break;
    }
}

void ChangeKeys(CVEL& vel, u32 function) {
    if (function == FnToggleKey)
        ToggleKey(vel.activeLayer, i32(vel.currentFrame));
    else if (function == FnToggleKeyMode)
        KeyMode = KeyMode ? 0 : 1;
    else
        ClearKeys(vel.activeLayer); // key mode ends with the keys
    // In key mode the light table shows keys: compose it again.
    vel.lightCacheFrame = kNoFrame;
    vel.ClearDirtyRects();
    vel.RedrawView();
}
