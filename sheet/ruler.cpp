// The pen on the bottom bar's frame ruler: pressing on its lower band and
// dragging scrubs through the frames of the active layer; pressing just
// above it next to a range marker drags that marker.
#include <algorithm>

#include "sheet/sheet_tools.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"

namespace {

// The ruler spans columns kRulerLeft .. screenWidth - kRulerRightMargin.
constexpr i32 kRulerLeft = 187;
constexpr i32 kRulerRightMargin = 136;

bool Within1(u32 a, u32 b) {
    return (a > b ? a - b : b - a) <= 1;
}

} // namespace

u32 SheetTools::RulerFrame(i32 x) const {
    const LayerRecord& r = layers[activeLayer];
    if (x < kRulerLeft) return r.firstFrame;
    if (x > i32(screenWidth) - kRulerRightMargin) return r.lastFrame;
    const u32 gaps = FrameCount() - 1;
    const u32 width = screenWidth - u32(kRulerLeft + kRulerRightMargin);
    // Half a tick's spacing added picks the nearest frame.
    const u32 f = ((u32(x) + (width / 2) / gaps - u32(kRulerLeft)) * gaps) / width;
    return std::min(f, r.lastFrame);
}

bool SheetTools::ShowFrameFromRuler(u32 f) {
    // A sheet that cannot be committed stays where it is rather than being
    // overwritten by the next frame.
    if (!StoreBeforeFrameChange()) return false;
    SetCurrentFrame(f);
    ClearQueuedRects();
    RedrawView();
    UnpackCurrentFrame(); // after the redraw is queued, which clears its mark
    return true;
}

void SheetTools::RunRulerTools() {
    const i32 x = SheetPointerX, y = SheetPointerY;
    const i32 sw = i32(screenWidth), sh = i32(screenHeight);
    const bool pressed = !PenWasDown && penDown;
    // With one frame there is nothing to pick (and no tick spacing).
    const bool usable = IsCutoutIdle() && FrameCount() > 1;

    // Scrub: a press on the ruler's lower band starts it; once started the
    // pen may leave the bar.
    const bool onBand = y > sh - 8 && x > kRulerLeft - 1 && x < sw - kRulerRightMargin;
    if (penDown && FrameDragMode == 0 && usable && (RulerScrubbing || (pressed && onBand))) {
        RulerScrubbing = 1;
        const u32 f = RulerFrame(x);
        if (f != currentFrame) ShowFrameFromRuler(f);
    }

    // Every pen release silences the sound that scrubbing plays.
    if (PenWasDown && !penDown) {
        StopLoadedSound();
        RulerScrubbing = 0;
    }

    // Range markers: a press in the band just above the ruler takes the
    // marker within one frame of it, the end marker when both are.
    LayerRecord& r = Active();
    if (FrameDragMode == 0 && !RulerScrubbing && pressed && y > sh - 12 && y <= sh - 8 && x > 174 &&
        x < sw - 124 && usable) {
        const u32 f = RulerFrame(x);
        if (Within1(f, r.rangeStart)) FrameDragMode = 1;
        if (Within1(f, r.rangeEnd)) FrameDragMode = 2;
    }
    if ((FrameDragMode == 1 || FrameDragMode == 2) && penDown && usable) {
        const u32 f = RulerFrame(x);
        if (FrameDragMode == 1) {
            r.rangeStart = f;
            if (r.rangeEnd < r.rangeStart) r.rangeEnd = r.rangeStart;
        } else {
            r.rangeEnd = f;
            if (r.rangeEnd < r.rangeStart) r.rangeStart = r.rangeEnd;
        }
    }
    if (FrameDragMode != 0 && !penDown) FrameDragMode = 0;
}
