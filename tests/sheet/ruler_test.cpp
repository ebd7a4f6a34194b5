// The pen on the frame ruler of the bottom bar: scrubbing through the frames
// and dragging the range markers, as blocks of the pen step.
#include <cstring>
#include <vector>

#include "tests/sheet/pen_tools_fixture.h"

namespace {

// Adds a helper to the pen fixture that builds a layer of numbered frames. The tests that loop
// over cases call SetUp() again for each one, so every case starts from a fresh document.
class RulerTest : public PenToolsTest {
  protected:
    // Frames 0..n-1 of the active layer; frame f holds ink 64 + f in its
    // first pixel. The sheet shows frame 0.
    void MakeFrames(u32 n) {
        // Dropping the layer's old frames lets MakeFrames run again within one test without frames
        // from the last case being left behind.
        LayerRecord& r = t->Active();
        r.ReleaseAll();
        // One image is reused for every frame, and only its first byte changes. The thumbnail
        // packs just the first kThumbBytes of the same image, so its first byte is also 64 + f,
        // which is what the liveThumb check relies on.
        std::vector<u8> img(t->SheetBytes(), BlankPaper);
        for (u32 f = 0; f < n; f++) {
            img[0] = u8(64 + f);
            FrameRef frame = FrameRef::Make(), thumb = FrameRef::Make();
            ASSERT_TRUE(frame->Pack(img.data(), u32(img.size())));
            ASSERT_TRUE(thumb->Pack(img.data(), kThumbBytes));
            r.frames[f] = frame;
            r.thumbs[f] = thumb;
        }
        // The range covers every frame. With n = 1, lastFrame, rangeStart and rangeEnd are all 0,
        // which is what the one-frame cases expect.
        r.lastFrame = n - 1;
        r.rangeStart = 0;
        r.rangeEnd = n - 1;
        t->SetCurrentFrame(0);
        // The first sheet byte is set to frame 0's ink, so the check that sheet[0] equals 64 +
        // currentFrame also holds in cases where the frame never changes.
        t->sheet[0] = 64;
    }
    // A pen that is down passes 255 to Step and a pen that is up passes 0.
    void Pen(i32 x, i32 y, bool down) { Step(x, y, down ? 255 : 0); }
};

// Screen 800 x 600: the ruler spans x = 187..664 (477 columns), its band
// lies below y = 592 and the marker band at y = 589..592. With ten frames,
// frame k sits at x = 187 + 53k.
constexpr i32 kBand = 595, kMarkers = 590;
// There are 477 columns over nine gaps, so each gap is 53 columns: At(0) = 187 and At(9) = 664.
// The spacing holds only for ten frames, and the one-frame cases use At(1) simply as a point on
// the band.
constexpr i32 At(u32 frame) {
    return 187 + 53 * i32(frame);
}

TEST_F(RulerTest, ScrubAndMarkerDrags) {
    struct Move {
        i32 x, y;
        bool down;
    };
    struct Case {
        const char* name;
        u32 frames, rangeStart, rangeEnd;
        std::vector<Move> moves;
        // In the expected values, drag mode 1 means the start marker is being dragged, 2 means the
        // end marker and 0 means no drag; scrubbing is 1 while a scrub is running.
        u32 wantFrame, wantStart, wantEnd, wantDragMode, wantScrubbing;
    };
    // clang-format off
    const Case cases[] = {
        {"a press on the band jumps to the frame under the pen", 10, 0, 9,
         {{At(1), kBand, true}}, 1, 0, 9, 0, 1},
        {"the nearest frame is taken", 10, 0, 9, {{At(4) + 26, kBand, true}}, 4, 0, 9, 0, 1},
        {"beyond the right end the last frame, off the bar too", 10, 0, 9,
         {{At(1), kBand, true}, {790, 300, true}}, 9, 0, 9, 0, 1},
        {"beyond the left end the first frame", 10, 0, 9,
         {{At(5), kBand, true}, {10, 300, true}}, 0, 0, 9, 0, 1},
        {"the pen release ends the scrub", 10, 0, 9,
         {{At(1), kBand, true}, {At(3), kBand, true}, {At(3), kBand, false}}, 3, 0, 9, 0, 0},
        {"moving onto the band with the pen down does not scrub", 10, 0, 9,
         {{100, kBand, true}, {At(3), kBand, true}}, 0, 0, 9, 0, 0},
        {"a press on the bar above both bands does nothing", 10, 0, 9, {{At(1), 588, true}}, 0, 0,
         9, 0, 0},
        {"a press next to the start marker drags it", 10, 0, 9,
         {{At(1), kMarkers, true}, {At(4), kMarkers, true}}, 0, 4, 9, 1, 0},
        {"the start marker pushes the end marker along", 10, 0, 5,
         {{At(0), kMarkers, true}, {At(9), 300, true}}, 0, 9, 9, 1, 0},
        {"both markers near: the end marker wins and pushes the start", 10, 4, 5,
         {{At(4), kMarkers, true}, {At(2), kMarkers, true}}, 0, 2, 2, 2, 0},
        {"left of the ruler counts as the first frame", 10, 1, 9,
         {{180, kMarkers, true}}, 0, 0, 9, 1, 0},
        {"a press far from both markers does nothing", 10, 0, 9,
         {{At(5), kMarkers, true}, {At(8), kMarkers, true}}, 0, 0, 9, 0, 0},
        {"right of the marker band does nothing", 10, 0, 9,
         {{800 - 124, kMarkers, true}}, 0, 0, 9, 0, 0},
        {"the pen release ends a marker drag", 10, 0, 9,
         {{At(1), kMarkers, true}, {At(4), kMarkers, true}, {At(7), kMarkers, false}}, 0, 4, 9,
         0, 0},
        {"a layer of one frame: no scrub", 1, 0, 0, {{At(1), kBand, true}}, 0, 0, 0, 0, 0},
        {"a layer of one frame: no marker", 1, 0, 0, {{At(0), kMarkers, true}}, 0, 0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MakeFrames(c.frames);
        t->Active().rangeStart = c.rangeStart;
        t->Active().rangeEnd = c.rangeEnd;
        // A pen that is up first makes the first move of the case count as a fresh press, not as a
        // move with the pen already held down.
        Pen(400, 300, false);
        for (const Move& m : c.moves)
            Pen(m.x, m.y, m.down);
        EXPECT_EQ(t->currentFrame, c.wantFrame);
        EXPECT_EQ(t->sheet[0], 64 + c.wantFrame) << "the sheet shows the current frame";
        EXPECT_EQ(t->Active().rangeStart, c.wantStart);
        EXPECT_EQ(t->Active().rangeEnd, c.wantEnd);
        EXPECT_EQ(t->FrameDragMode, c.wantDragMode);
        EXPECT_EQ(t->RulerScrubbing, c.wantScrubbing);
        EXPECT_EQ(t->ToolState, u32(ToolIdle)) << "no stroke from a press on the bar";
        // No ruler action may leave an undo step.
        EXPECT_EQ(UndoCount(*t), 0u);
    }
}

// A scrub that stays on the shown frame changes nothing. A scrub to another frame first stores the
// uncommitted drawing in frame 0, then loads the new frame and clears sheetChanged. Scrubbing back
// brings the drawing back.
TEST_F(RulerTest, ScrubbingCommitsTheDrawingAndRedrawsOnlyOnAChange) {
    MakeFrames(10);
    t->sheet[100] = 70; // a drawing on frame 0, not committed yet
    t->sheetChanged = 1;
    Pen(400, 300, false);
    Pen(At(0), kBand, true);
    EXPECT_EQ(t->redraws, 0) << "the frame already shown is not shown again";
    EXPECT_EQ(t->cleared, 0);
    EXPECT_EQ(t->sheetChanged, 1u);
    Pen(At(2), kBand, true);
    EXPECT_EQ(t->currentFrame, 2u);
    EXPECT_EQ(t->sheet[100], BlankPaper);
    EXPECT_EQ(t->sheetChanged, 0u);
    EXPECT_EQ(t->redraws, 1);
    EXPECT_EQ(t->cleared, 1);
    EXPECT_EQ(t->liveThumb[0], 64 + 2) << "the live thumbnail follows";
    // Three columns past frame 2 is still nearest to frame 2, so the count of redraws does not
    // grow.
    Pen(At(2) + 3, kBand, true);
    EXPECT_EQ(t->redraws, 1);
    // Off the bar, with the pen still down, the scrub carries on, and x = 187 is frame 0.
    Pen(At(0), 300, true);
    EXPECT_EQ(t->currentFrame, 0u);
    EXPECT_EQ(t->sheet[100], 70) << "the drawing went into its frame";
    EXPECT_EQ(t->redraws, 2);
}

TEST_F(RulerTest, EveryPenReleaseStopsTheSoundAndEndsAnyFrameDrag) {
    MakeFrames(10);
    Pen(400, 300, false);
    Pen(400, 300, true);
    Pen(400, 300, false);
    EXPECT_EQ(t->soundStops, 1) << "also a release that scrubbed nothing";
    Pen(400, 300, false);
    EXPECT_EQ(t->soundStops, 1) << "only at the release";

    // An X-strip drag (modes 3 to 5) keeps the ruler quiet and ends with it.
    for (u32 mode : {3u, 4u, 5u}) {
        t->FrameDragMode = mode;
        Pen(At(4), kBand, true);
        EXPECT_EQ(t->RulerScrubbing, 0u);
        EXPECT_EQ(t->currentFrame, 0u);
        EXPECT_EQ(t->FrameDragMode, mode);
        Pen(At(4), kBand, false);
        EXPECT_EQ(t->FrameDragMode, 0u);
    }
    // The count is four: one from the first release and one from each release in the loop.
    EXPECT_EQ(t->soundStops, 4);
}

// A lasso or the zoom-pan dial blocks the ruler, while a held cutout lets it through, both for
// scrubbing and for marker drags.
TEST_F(RulerTest, OnlyAnIdlePenOrAHeldCutoutUsesTheRuler) {
    for (u32 tool : {u32(ToolLasso), u32(ToolZoomPanDial), u32(ToolCutoutHeld)}) {
        SCOPED_TRACE(tool);
        SetUp();
        MakeFrames(10);
        t->ToolState = tool;
        Pen(400, 300, false);
        Pen(At(3), kBand, true);
        EXPECT_EQ(t->currentFrame, tool == ToolCutoutHeld ? 3u : 0u);
        Pen(At(3), kBand, false);
        // The release closed a lasso (too small: back to idle); the marker
        // drag starts with the tool again.
        t->ToolState = tool;
        Pen(At(1), kMarkers, true);
        Pen(At(5), kMarkers, true);
        EXPECT_EQ(t->Active().rangeStart, tool == ToolCutoutHeld ? 5u : 0u);
    }
}

// When the commit fails, the frame must not change, or the uncommitted drawing would be thrown
// away.
TEST_F(RulerTest, ASheetThatCannotBeCommittedIsNotScrubbedAway) {
    MakeFrames(10);
    t->sheet[100] = 70;
    t->sheetChanged = 1;
    // A sheet buffer one byte short of the sheet: the commit refuses it, as
    // it does when memory runs out.
    PixelBuffer shorter;
    ASSERT_TRUE(PixelBuffer::Allocate(t->SheetBytes() - 1, BlankPaper, shorter));
    std::memcpy(shorter.data(), t->sheet.data(), t->SheetBytes() - 1);
    t->sheet.Swap(shorter);
    Pen(400, 300, false);
    Pen(At(3), kBand, true);
    EXPECT_EQ(t->currentFrame, 0u);
    EXPECT_EQ(t->sheet[100], 70) << "the drawing stays on the sheet";
    EXPECT_EQ(t->sheetChanged, 1u);
    EXPECT_EQ(t->redraws, 0);
    // Swapping again puts the full-size sheet buffer back for the rest of the fixture.
    t->sheet.Swap(shorter);
}

// With two frames, frame 1 sits at x = 1464, so the midpoint is 187 + 638.5. Column 638 rounds to
// frame 0 and column 639 to frame 1, while columns outside the ruler clamp to the nearest end.
TEST_F(RulerTest, RulerFrameOnWiderScreens) {
    // 1600 wide: the ruler spans 187..1464 (1277 columns).
    SetScreenGeometry(1600, 1200);
    MakeFrames(2);
    EXPECT_EQ(t->RulerFrame(186), 0u);
    EXPECT_EQ(t->RulerFrame(187 + 638), 0u);
    EXPECT_EQ(t->RulerFrame(187 + 639), 1u);
    EXPECT_EQ(t->RulerFrame(1464), 1u);
    EXPECT_EQ(t->RulerFrame(1465), 1u);
    // The 800 x 600 geometry is put back, since At() and the band constants in the other tests
    // depend on it.
    SetScreenGeometry(800, 600);
}

} // namespace
