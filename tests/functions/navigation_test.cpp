/*
 * Table-driven tests that run the navigation functions through ExecuteFunction on a started
 * program. Each case lays out a layer of originals ('o') and clones ('c') with the fixture's Layer
 * helper, then sets the range, key marks, key mode and current frame. It runs one function and
 * checks where the current frame, range or key state ends up. Step cases also check that every
 * layer moves to the same frame, that the sheet holds the drawing of the original behind the
 * target frame, and that the live thumbnail equals the stored one. The remaining tests check three
 * things: leaving a changed sheet packs it into its frame first, range functions leave the frame
 * and the view alone, and key functions drop the light-table cache and queue a whole-view redraw.
 */
#include <initializer_list>

#include "tests/functions/program_fixture.h"

namespace functions_test {
namespace {

using Navigation = Program;

// One step: a layer pattern, range, key marks and starting frame, the function with its argument,
// and the frame expected after it.
struct StepCase {
    const char* what;
    const char* layer; // 'o' original, 'c' clone
    u32 rangeStart, rangeEnd;
    // An entry below zero is not toggled, so {-1} switches key mode on while leaving every frame
    // unmarked.
    std::initializer_list<i32> keys; // key mode on when any are given
    u32 current;
    u32 function, arg;
    u32 want;
};

// The original whose drawing frame f shows in the layer pattern.
u32 OriginalOf(const char* layer, u32 f) {
    // Walks back over 'c' entries to the nearest 'o'. For example, "occcoooooo" with f = 3 gives
    // 0. The loop stops at frame 0 whatever that entry is.
    while (f > 0 && layer[f] == 'c')
        f--;
    return f;
}

TEST_F(Navigation, StepsFollowRangesClonesKeysAndWrapRules) {
    const char* ten = "oooooooooo";
    // With arg 1 the plain steps pass over clones. Take "oocoocoooo" with range 2..5, stepping
    // forward from 4: frame 5 is a clone, so the walk wraps to range start 2, also a clone, and
    // ends at 3. In key mode, marks beyond the ten-frame layer are passed over. With keys {2, 12},
    // forward from 7 gives 2. With only {12}, the frame stays at 3.
    const StepCase cases[] = {
        // Plain flipping: the range wraps at its end, the layer at its last frame.
        {"range end wraps to range start", ten, 3, 5, {}, 5, FnStepForward, 0, 3},
        {"last frame wraps to first", ten, 3, 5, {}, 9, FnStepForward, 0, 0},
        {"into the range from before it", ten, 3, 5, {}, 2, FnStepForward, 0, 3},
        {"range start wraps back to range end", ten, 3, 5, {}, 3, FnStepBack, 0, 5},
        {"first frame wraps back to last", ten, 3, 5, {}, 0, FnStepBack, 0, 9},
        {"back into the range from after it", ten, 3, 5, {}, 6, FnStepBack, 0, 5},
        {"one frame forward", "o", 0, 0, {}, 0, FnStepForward, 0, 0},
        {"one frame back", "o", 0, 0, {}, 0, FnStepBack, 0, 0},
        {"one frame forward skipping", "o", 0, 0, {}, 0, FnStepForward, 1, 0},
        {"one frame back skipping", "o", 0, 0, {}, 0, FnStepBack, 1, 0},
        // Skipping clones.
        {"forward over clones", "occcoooooo", 0, 9, {}, 0, FnStepForward, 1, 4},
        {"back over clones", "occcoooooo", 0, 9, {}, 4, FnStepBack, 1, 0},
        {"forward skipping by 91", "occcoooooo", 0, 9, {}, 0, FnStepForwardSkippingClones, 0, 4},
        {"back skipping by 90", "occcoooooo", 0, 9, {}, 4, FnStepBackSkippingClones, 0, 0},
        {"skip wraps at the range end", "oocoocoooo", 2, 5, {}, 4, FnStepForward, 1, 3},
        {"walk round to the start", "occccc", 0, 5, {}, 0, FnStepForward, 1, 0},
        // The range holds only clones and the walk enters it from outside:
        // it would go round the range for ever.
        {"bounded walk forward", "occccc", 3, 5, {}, 0, FnStepForward, 1, 0},
        {"bounded walk back", "occccc", 3, 5, {}, 0, FnStepBack, 1, 0},
        {"bounded walk forward by 91", "occccc", 3, 5, {}, 0, FnStepForwardSkippingClones, 0, 0},
        // Key mode.
        {"next key", ten, 0, 9, {2, 7}, 2, FnStepForward, 0, 7},
        {"keys wrap forward", ten, 0, 9, {2, 7}, 7, FnStepForward, 0, 2},
        {"keys wrap back", ten, 0, 9, {2, 7}, 2, FnStepBack, 0, 7},
        {"previous key", ten, 0, 9, {2, 7}, 7, FnStepBack, 0, 2},
        {"key beyond the layer is passed", ten, 0, 9, {2, 12}, 7, FnStepForward, 0, 2},
        {"key at 0 after one beyond the layer", ten, 0, 9, {0, 12}, 5, FnStepForward, 0, 0},
        {"only a key beyond the layer", ten, 0, 9, {12}, 3, FnStepForward, 0, 3},
        {"key beyond the layer going back", ten, 0, 9, {4, 12}, 2, FnStepBack, 0, 4},
        {"key mode ignores skipping", "occcoooooo", 0, 9, {2}, 5, FnStepForward, 1, 2},
        {"key mode without keys", ten, 0, 9, {-1}, 6, FnStepForward, 0, 6},
        // Range ends.
        {"goto start", ten, 3, 5, {}, 8, FnGotoStart, 0, 3},
        {"goto end", ten, 3, 5, {}, 1, FnGotoEnd, 0, 5},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Layer resets the range to the whole layer and the current frame to 0, so the case's
        // range and frame must be set after it.
        Layer(c.layer);
        vel->Active().rangeStart = c.rangeStart;
        vel->Active().rangeEnd = c.rangeEnd;
        ClearKeys(vel->activeLayer);
        for (i32 k : c.keys)
            if (k >= 0) ToggleKey(vel->activeLayer, k);
        // Key mode follows whether the case lists any entries at all, not whether a mark was set.
        KeyMode = c.keys.size() ? 1 : 0;
        Current(c.current);
        // Mark never yields 0 (it runs from 64 to 126), so a zero left here would show the frame
        // was not loaded.
        vel->sheet[0] = 0; // the step must load the frame, even an unchanged one
        vel->ExecuteFunction(c.function, c.arg);
        EXPECT_EQ(vel->currentFrame, c.want);
        for (const LayerRecord& r : vel->layers)
            EXPECT_EQ(r.currentFrame, c.want) << "every layer has the same current frame";
        // A clone shows its original's drawing. Landing on frame 2 of "occcoooooo" must put
        // Mark(0) = 64 on the sheet.
        EXPECT_EQ(vel->sheet[0], Mark(OriginalOf(c.layer, c.want)));
        u8 thumb[kThumbBytes];
        // Each case lands on an 'o' frame, so the thumb that Layer made there exists to unpack.
        vel->Active().thumbs[c.want]->Unpack(thumb, sizeof thumb);
        EXPECT_EQ(0, std::memcmp(thumb, vel->liveThumb, sizeof thumb));
    }
}

TEST_F(Navigation, LeavingAFrameCommitsItsDrawingFirst) {
    Layer("oooo");
    // Layer filled every frame with BlankPaper except pixel 0, so pixel 100 tells the stroke apart
    // from any stored drawing.
    vel->sheet[100] = 70;
    vel->sheetChanged = 1;
    vel->ExecuteFunction(FnStepForward, 0);
    EXPECT_EQ(vel->currentFrame, 1u);
    EXPECT_EQ(vel->sheet[100], BlankPaper);
    // The forward step packed the changed sheet into frame 0 before loading frame 1.
    EXPECT_EQ(StoredPixel(0, 100), 70);
    vel->ExecuteFunction(FnStepBack, 0);
    EXPECT_EQ(vel->sheet[100], 70);
    // Loading a frame clears the changed flag, so the next step does not pack the drawing again.
    EXPECT_EQ(vel->sheetChanged, 0u);
}

struct RangeCase {
    const char* what;
    const char* layer;
    u32 rangeStart, rangeEnd, current;
    u32 function, arg;
    u32 wantStart, wantEnd;
};

TEST_F(Navigation, RangeMarkersMoveWithinTheLayer) {
    const char* ten = "oooooooooo";
    // A start moved past the end pushes the end along, and an end moved before the start pulls the
    // start along. For example, start forward on 4..4 gives 5..5. With arg 1, take "ooocco....":
    // current 4 is a clone of a clone of frame 2. "Start to current" then moves the start to 2,
    // and "end to current" from 2 moves the end to 4, the drawing's last clone.
    const RangeCase cases[] = {
        {"start back", ten, 3, 5, 0, FnRangeStartBack, 0, 2, 5},
        {"start back at 0", ten, 0, 5, 0, FnRangeStartBack, 0, 0, 5},
        {"start forward pushes the end", ten, 4, 4, 0, FnRangeStartForward, 0, 5, 5},
        {"start forward at the last frame", ten, 9, 9, 0, FnRangeStartForward, 0, 9, 9},
        {"end back pulls the start", ten, 4, 4, 0, FnRangeEndBack, 0, 3, 3},
        {"end back at 0", ten, 0, 0, 0, FnRangeEndBack, 0, 0, 0},
        {"end forward", ten, 3, 5, 0, FnRangeEndForward, 0, 3, 6},
        {"end forward at the last frame", ten, 3, 9, 0, FnRangeEndForward, 0, 3, 9},
        {"start to first", ten, 3, 5, 0, FnRangeStartToFirst, 0, 0, 5},
        {"end to last", ten, 3, 5, 0, FnRangeEndToLast, 0, 3, 9},
        {"start to current after the end", ten, 3, 5, 7, FnRangeStartToCurrent, 0, 7, 7},
        {"end to current before the start", ten, 3, 5, 1, FnRangeEndToCurrent, 0, 1, 1},
        {"start to the drawing's original", "ooocco....", 0, 9, 4, FnRangeStartToCurrent, 1, 2, 9},
        {"start on an original stays", "ooocco....", 0, 9, 2, FnRangeStartToCurrent, 1, 2, 9},
        {"end to the drawing's last clone", "ooocco....", 0, 9, 2, FnRangeEndToCurrent, 1, 0, 4},
        {"end from inside the clones", "ooocco....", 0, 9, 3, FnRangeEndToCurrent, 1, 0, 4},
        {"end with no clone after", "ooocco....", 0, 9, 5, FnRangeEndToCurrent, 1, 0, 5},
        {"end with clones to the last frame", "occ", 0, 0, 0, FnRangeEndToCurrent, 1, 0, 2},
        {"one frame: start back", "o", 0, 0, 0, FnRangeStartBack, 0, 0, 0},
        {"one frame: start forward", "o", 0, 0, 0, FnRangeStartForward, 0, 0, 0},
        {"one frame: end back", "o", 0, 0, 0, FnRangeEndBack, 0, 0, 0},
        {"one frame: end forward", "o", 0, 0, 0, FnRangeEndForward, 0, 0, 0},
        {"one frame: start to current", "o", 0, 0, 0, FnRangeStartToCurrent, 1, 0, 0},
        {"one frame: end to current", "o", 0, 0, 0, FnRangeEndToCurrent, 1, 0, 0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string layer = c.layer;
        for (char& ch : layer)
            if (ch == '.') ch = 'o';
        Layer(layer);
        LayerRecord& r = vel->Active();
        r.rangeStart = c.rangeStart;
        r.rangeEnd = c.rangeEnd;
        Current(c.current);
        // Cleared first so that only rects queued by the function are counted.
        vel->ClearDirtyRects();
        vel->ExecuteFunction(c.function, c.arg);
        EXPECT_EQ(r.rangeStart, c.wantStart);
        EXPECT_EQ(r.rangeEnd, c.wantEnd);
        EXPECT_EQ(vel->currentFrame, c.current);
        EXPECT_EQ(QueuedRects(), 0u) << "the bars show the range; the view is not redrawn";
    }
}

TEST_F(Navigation, KeyFunctionsMarkTheActiveLayerAndRecomposeTheLightTable) {
    Layer("oooooo");
    vel->activeLayer = 2;
    Layer("oooooo");
    Current(3);
    struct {
        u32 function;
        u8 wantMark;
        u32 wantMode;
    } steps[] = {
        {FnToggleKey, 1, 0}, {FnToggleKeyMode, 1, 1}, {FnToggleKey, 0, 1},
        {FnToggleKey, 1, 1}, {FnClearKeys, 0, 0},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.function);
        vel->lightCacheFrame = 3;
        vel->ClearDirtyRects();
        // A small rect queued before the call. The checks show it is replaced by the whole view
        // rather than kept alongside it.
        vel->AddDirtyRect(5, 5, 10, 10, false);
        vel->ExecuteFunction(s.function, 0);
        EXPECT_EQ(KeyMarks[2][3], s.wantMark);
        EXPECT_EQ(KeyMode, s.wantMode);
        EXPECT_EQ(vel->lightCacheFrame, kNoFrame);
        EXPECT_EQ(QueuedRects(), 2u) << "only the whole view, in both banks";
        for (auto& bank : vel->dirtyRects)
            EXPECT_EQ(bank[0].w, viewWidth);
    }
    EXPECT_EQ(KeyMarks[0][3], 0) << "other layers keep their keys";
}

} // namespace
} // namespace functions_test
