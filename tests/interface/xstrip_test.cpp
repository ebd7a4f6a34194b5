// The X-strip: its geometry at the heights it knows, taps, and every timing
// drag (adding and removing clones, sliding a drawing), with the range, the
// key marks and a stroke on the sheet following their frames.
#include <string>
#include <vector>

#include "shell/platform/graphics_system.h"
#include "tests/functions/program_fixture.h"

namespace {

using functions_test::Mark;

struct XStrip : functions_test::Program {
    // Each frame as "<drawing>" or "<drawing>c", the drawing told by the mark
    // its original was made with.
    std::string Describe() {
        std::string s;
        const LayerRecord& r = vel->Active();
        for (u32 f = 0; f <= r.lastFrame; f++) {
            if (!s.empty()) s += ' ';
            s += std::to_string(StoredPixel(f) - 64);
            if (r.isClone[f]) s += 'c';
        }
        return s;
    }
    void TearDown() override {
        for (auto& row : KeyMarks)
            for (auto& k : row)
                k = 0;
        vel->XStripMode = 0;
        penDown = 0;
        pointerX = pointerY = 0;
        Program::TearDown();
    }
};

// ---------------------------------------------------------------- geometry

TEST_F(XStrip, GeometryAtEachHeight) {
    Layer("o" + std::string(99, 'c'));
    Current(50);
    const u32 savedH = screenHeight, savedVH = viewHeight, savedVY = viewY;
    struct Case {
        u32 H;
        i32 firstShown; // relative to the current frame
        i32 currentTop, beforeTop, afterTop;
    };
    // 600: 15 rows, cells F0..F0+16; 768 shifts the column by a cell (the
    // first cell would start above the view); 1200: 32 rows; 2500: 66.
    const Case cases[] = {
        {600, -8, 282, 243, 321},
        {768, -11, 403, 364, 442},
        {1200, -16, 582, 543, 621},
        {2500, -34, 1269, 1230, 1308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.H);
        screenHeight = c.H;
        viewY = 12;
        viewHeight = c.H - 24;
        EXPECT_EQ(vel->XStripFirstFrame(), 50 + c.firstShown);
        EXPECT_EQ(vel->XStripCellTop(50), c.currentTop);
        EXPECT_EQ(vel->XStripCellTop(49), c.beforeTop);
        EXPECT_EQ(vel->XStripCellTop(51), c.afterTop);
        // The middle of every whole cell in the view reads back as its frame.
        pointerX = 20;
        for (i32 f = vel->XStripFirstFrame(); f < 100; f++) {
            const i32 top = vel->XStripCellTop(f);
            if (top < 12 || top + 37 > i32(c.H) - 12) continue;
            pointerY = top + 18;
            EXPECT_EQ(vel->XStripFrameAt(), f) << "cell top " << top;
        }
        pointerX = 48;
        EXPECT_EQ(vel->XStripFrameAt(), -1);
    }
    screenHeight = savedH;
    viewHeight = savedVH;
    viewY = savedVY;
}

TEST_F(XStrip, SameDrawingInEitherOrder) {
    Layer("occoc");
    EXPECT_TRUE(vel->IsSameDrawingAnyOrder(0, 2));
    EXPECT_TRUE(vel->IsSameDrawingAnyOrder(2, 0));
    EXPECT_TRUE(vel->IsSameDrawingAnyOrder(1, 1));
    EXPECT_FALSE(vel->IsSameDrawingAnyOrder(2, 3));
    EXPECT_FALSE(vel->IsSameDrawingAnyOrder(0, 4));
    EXPECT_TRUE(vel->IsSameDrawingAnyOrder(4, 3));
}

// ------------------------------------------------------------ timing drags

struct DragCase {
    const char* what;
    const char* layer;
    u32 mode;                // 0 add clones, 1 slide
    std::vector<i32> path;   // the frame pressed, then each frame the pen passes
    const char* after;
    u32 rangeStart, rangeEnd, current;
};

TEST_F(XStrip, TimingDrags) {
    const DragCase cases[] = {
        {"clone dragged down three cells", "oco", 0, {1, 2, 3, 4}, "0 0c 0c 0c 0c 2", 0, 5, 4},
        {"and back up again", "oco", 0, {1, 2, 3, 4, 3, 2, 1}, "0 0c 2", 0, 2, 1},
        {"a jump adds every clone at once", "oco", 0, {1, 4}, "0 0c 0c 0c 0c 2", 0, 5, 4},
        {"removal stops at the first original", "ococc", 0, {4, 0}, "0 0c 2", 0, 2, 0},
        {"an original dragged up removes nothing", "ococ", 0, {2, 0}, "0 0c 2 2c", 0, 3, 0},
        {"below the last cell adds after it", "oo", 0, {1, 2, 3}, "0 1 1c 1c", 0, 3, 3},
        {"slide later", "ococo", 1, {2, 3}, "0 0c 0c 2 4", 0, 4, 3},
        {"slide earlier", "oco", 1, {2, 1}, "0 2 2c", 0, 2, 1},
        {"the first frame cannot slide", "oco", 1, {0, 1}, "0 0c 2", 0, 2, 0},
        {"no clone to take the place", "ooo", 1, {1, 2}, "0 1 2", 0, 2, 0},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        Layer(c.layer);
        vel->XStripMode = c.mode;
        vel->XStripPress(c.path[0]);
        for (size_t i = 1; i < c.path.size(); i++)
            vel->XStripTimingStep(c.path[i]);
        vel->XStripTap();
        EXPECT_EQ(Describe(), c.after);
        EXPECT_EQ(vel->Active().rangeStart, c.rangeStart);
        EXPECT_EQ(vel->Active().rangeEnd, c.rangeEnd);
        EXPECT_EQ(vel->currentFrame, c.current);
    }
}

TEST_F(XStrip, TapGoesToTheFramePressed) {
    Layer("ococ");
    vel->XStripPress(2);
    vel->XStripTimingStep(2); // the pen stays on the frame
    vel->XStripTap();
    EXPECT_EQ(vel->currentFrame, 2u);
    EXPECT_EQ(Describe(), "0 0c 2 2c");
    // Below the last cell: the last frame.
    vel->XStripPress(4);
    vel->XStripTap();
    EXPECT_EQ(vel->currentFrame, 3u);
}

TEST_F(XStrip, KeysFollowTheirFrames) {
    Layer("ocoo");
    KeyMarks[vel->activeLayer][2] = 1;
    KeyMarks[vel->activeLayer][3] = 1;
    vel->XStripPress(1);
    vel->XStripTimingStep(3);
    EXPECT_EQ(Describe(), "0 0c 0c 0c 2 3");
    EXPECT_EQ(KeyMarks[vel->activeLayer][2], 0);
    EXPECT_EQ(KeyMarks[vel->activeLayer][4], 1);
    EXPECT_EQ(KeyMarks[vel->activeLayer][5], 1);
    vel->XStripTimingStep(1);
    EXPECT_EQ(Describe(), "0 0c 2 3");
    EXPECT_EQ(KeyMarks[vel->activeLayer][2], 1);
    EXPECT_EQ(KeyMarks[vel->activeLayer][3], 1);
    EXPECT_EQ(KeyMarks[vel->activeLayer][4], 0);
}

// A stroke on the current frame's sheet stays with its drawing when frames
// before it are added, removed or slid, and undo copies by frame number go.
TEST_F(XStrip, StrokeStaysInItsOwnFrame) {
    struct Case {
        const char* what;
        const char* layer;
        u32 mode, current;
        std::vector<i32> path;
        u32 strokeFrame; // where the stroked drawing is afterwards
        u32 otherFrame;  // a frame of another drawing
    };
    const Case cases[] = {
        {"clones added before it", "oco", 0, 2, {1, 3}, 4, 0},
        {"clones removed before it", "occco", 0, 4, {3, 1}, 2, 0},
        {"slid later", "ococo", 1, 2, {2, 3}, 3, 1},
        {"slid earlier", "ococo", 1, 4, {4, 3}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer(c.layer);
        vel->XStripMode = c.mode;
        Current(c.current);
        const u8 drawing = vel->Active().isClone[c.current] ? 0 : u8(c.current);
        Stroke(5, 200);
        vel->XStripPress(c.path[0]);
        for (size_t i = 1; i < c.path.size(); i++)
            vel->XStripTimingStep(c.path[i]);
        EXPECT_EQ(StoredPixel(c.strokeFrame), Mark(drawing));
        EXPECT_EQ(StoredPixel(c.strokeFrame, 5), 200);
        EXPECT_NE(StoredPixel(c.otherFrame, 5), 200);
        EXPECT_EQ(vel->PopUndoRecord(), nullptr);
    }
}

TEST_F(XStrip, NoCloneBeyondTheLargestLayer) {
    Layer("o" + std::string(9997, 'c')); // 9998 frames
    vel->XStripPress(9997);
    vel->XStripTimingStep(9998);
    EXPECT_EQ(vel->Active().lastFrame, 9998u);
    vel->XStripTimingStep(9999);
    EXPECT_EQ(vel->Active().lastFrame, 9998u);
    EXPECT_EQ(vel->currentFrame, 9998u);
}

// The strip is painted whole on every tick: no pixel of its column keeps
// what was on the screen before (after a change of video mode that is a
// fresh surface), wherever the current frame stands in the layer.
TEST_F(XStrip, EveryPixelOfTheColumnIsPaintedEachTick) {
    constexpr u8 kStale = 250; // no picture piece uses it
    const i32 VY = i32(viewY), VH = i32(viewHeight);
    struct Case {
        const char* layer;
        u32 current;
    };
    const Case cases[] = {{"oooooo", 0}, {"oooooo", 3}, {"oooooo", 5}, {"o", 0}, {"occo", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " at " + std::to_string(c.current));
        Layer(c.layer);
        Current(c.current);
        pointerX = 400;
        pointerY = 300;
        u8* screen = theGraphicsSystem.Lock();
        ASSERT_NE(screen, nullptr);
        const i32 pitch = theGraphicsSystem.GetPitch();
        for (i32 y = VY; y < VY + VH; y++)
            std::memset(screen + i64(y) * pitch, kStale, 48);
        theGraphicsSystem.Unlock();
        vel->DrawXStrip();
        int stale = 0;
        for (i32 y = VY; y < VY + VH; y++)
            for (i32 x = 0; x < 48; x++)
                if (session.PixelAt(x, y) == kStale && stale++ == 0)
                    ADD_FAILURE() << "(" << x << ", " << y << ") was not painted";
        EXPECT_EQ(stale, 0);
    }
}

// Pressed and dragged through the pointer: the strip reads the cells under
// the pen, and waking the loop is asked for only while held near an end.
TEST_F(XStrip, DragThroughThePointer) {
    Layer("oco");
    Current(1);
    pointerX = 20;
    pointerY = vel->XStripCellTop(1) + 18;
    penDown = 1;
    vel->DrawXStrip();
    EXPECT_EQ(vel->StripArmed, 1u);
    EXPECT_FALSE(vel->TimedWorkPending());
    pointerY = vel->XStripCellTop(2) + 18; // the strip is held still
    vel->DrawXStrip();
    EXPECT_EQ(Describe(), "0 0c 0c 2");
    pointerY = 20;
    EXPECT_TRUE(vel->TimedWorkPending());
    penDown = 0;
    vel->DrawXStrip();
    EXPECT_FALSE(vel->TimedWorkPending());
    EXPECT_EQ(vel->XStripScroll, -1000);
}

// Pen steps on the strip: each sets the pointer and the pen and runs the
// strip once.
struct PenStep {
    i32 frame;   // the cell under the pen (its middle), as laid out at the press
    i32 offset;  // pixels below the cell's top
    u32 down, buttons;
    u32 rangeStart, rangeEnd, current, dragMode;
};

TEST_F(XStrip, RangeMarkersAndEraserSelection) {
    struct Case {
        const char* what;
        u32 rangeEnd;
        std::vector<PenStep> steps;
    };
    // At 800 x 600 with frame 0 current the range-start marker's top is 6
    // above frame 0's cell, the range-end marker's 27 below its cell's top.
    const Case cases[] = {
        {"range start dragged past the end pushes it",
         2,
         {{0, -4, 1, 1, 0, 2, 0, 3}, {1, 18, 1, 1, 1, 2, 1, 3}, {4, 18, 1, 1, 4, 4, 4, 3},
          {4, 18, 0, 0, 4, 4, 4, 0}}},
        {"range end dragged before the start pulls it",
         0,
         {{0, 29, 1, 1, 0, 0, 0, 4}, {3, 18, 1, 1, 0, 3, 3, 4}, {3, 18, 0, 0, 0, 3, 3, 0}}},
        {"eraser end selects from the press to the pen",
         5,
         {{2, 18, 1, 8, 2, 2, 2, 5}, {4, 18, 1, 8, 2, 4, 4, 5}, {1, 18, 1, 8, 1, 2, 1, 5},
          {1, 18, 0, 0, 1, 2, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer("oooooo");
        vel->Active().rangeEnd = c.rangeEnd;
        i32 tops[6];
        for (i32 f = 0; f < 6; f++)
            tops[f] = vel->XStripCellTop(f);
        for (size_t i = 0; i < c.steps.size(); i++) {
            SCOPED_TRACE(i);
            const PenStep& p = c.steps[i];
            pointerX = 10;
            pointerY = tops[p.frame] + p.offset;
            penDown = p.down;
            penButtons = p.buttons;
            vel->DrawXStrip();
            EXPECT_EQ(vel->Active().rangeStart, p.rangeStart);
            EXPECT_EQ(vel->Active().rangeEnd, p.rangeEnd);
            EXPECT_EQ(vel->currentFrame, p.current);
            EXPECT_EQ(vel->FrameDragMode, p.dragMode);
        }
        penButtons = 0;
        EXPECT_EQ(vel->XStripScroll, -1000);
        EXPECT_EQ(Describe(), "0 1 2 3 4 5");
    }
}

} // namespace
