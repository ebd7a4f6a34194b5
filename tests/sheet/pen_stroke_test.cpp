// The pen step's strokes: the chain of segments through the queued samples
// with the pressure at each joint, the eraser's per-tick values, Shift
// recolouring, one undo copy per stroke, the queued rectangles, and the
// presses that start no stroke.
#include <cstring>

#include "tests/sheet/pen_tools_fixture.h"

namespace {

class PenStrokeTest : public PenToolsTest {
  protected:
    void SetUp() override {
        PenToolsTest::SetUp();
        want = NewTools();
    }

    // Where a screen position lies on the sheet: the centre of the sheet
    // pixel it names.
    static void OnSheet(f64 x, f64 y, f64& sx, f64& sy) {
        ViewToSheet(x - viewX - viewZoom / 2, y - viewY - viewZoom / 2, i32(sheetWidth),
                    i32(sheetHeight), sx, sy);
    }
    // An effective value (0..63) of an inverted setting at a pressure.
    static f64 Effective(u32 followsPressure, u32 setting, u32 pressure) {
        const f64 full = 63.0 - setting;
        return followsPressure ? pressure * full / 255.0 : full;
    }
    // The pen segment a..b with each end's own pressure, on the expected sheet.
    void WantPen(Sample a, Sample b, const u8* table = PaintTable) {
        f64 ax, ay, bx, by;
        OnSheet(a.x, a.y, ax, ay);
        OnSheet(b.x, b.y, bx, by);
        const f64 s0 = Effective(t->PenShadeFollowsPressure, t->PenShade, a.pressure) / 64;
        const f64 s1 = Effective(t->PenShadeFollowsPressure, t->PenShade, b.pressure) / 64;
        const f64 r0 = Effective(t->PenSizeFollowsPressure, t->PenSize, a.pressure) / 12;
        const f64 r1 = Effective(t->PenSizeFollowsPressure, t->PenSize, b.pressure) / 12;
        if (t->Antialias)
            want->DrawStrokeSegmentAA(ax, ay, bx, by, s0, s1, r0, r1, table);
        else
            want->DrawStrokeSegment(ax, ay, bx, by, s0, s1, r0, r1, table);
    }
    // The eraser segment a..b with the tick's pressures p0 and p1.
    void WantEraser(Sample a, Sample b, u32 p0, u32 p1) {
        f64 ax, ay, bx, by;
        OnSheet(a.x, a.y, ax, ay);
        OnSheet(b.x, b.y, bx, by);
        const f64 s0 = Effective(t->EraserShadeFollowsPressure, t->EraserShade, p0) / 64;
        const f64 s1 = Effective(t->EraserShadeFollowsPressure, t->EraserShade, p1) / 64;
        const f64 r0 = Effective(t->EraserSizeFollowsPressure, t->EraserSize, p0) / 12;
        const f64 r1 = Effective(t->EraserSizeFollowsPressure, t->EraserSize, p1) / 12;
        want->DrawEraserSegment(ax, ay, bx, by, s0, s1, r0, r1, EraseTable);
    }
    // Both sheets start from the same picture, with the same ink group.
    void SameStart() {
        std::memcpy(want->sheet, t->sheet, t->SheetBytes());
        want->PenColour = t->PenColour;
    }
    size_t Differences(const u8* a, const u8* b) const {
        size_t n = 0;
        for (u32 i = 0; i < t->SheetBytes(); i++)
            n += a[i] != b[i];
        return n;
    }
    std::unique_ptr<PenTools> want;
};

TEST_F(PenStrokeTest, RisingAndFallingPressureDrawsTheChainThroughEverySample) {
    struct Case {
        u32 antialias, sizeFollows, shadeFollows, size, shade;
    };
    const Case cases[] = {
        {1, 1, 1, 20, 5}, // both follow the pressure
        {0, 1, 1, 20, 5}, // the hard-edged pen
        {1, 0, 1, 56, 0}, // the start-up pen
        {0, 1, 0, 0, 30}, // only the size follows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "antialias " << c.antialias << " size " << c.size << " shade " << c.shade);
        SetUp();
        t->Antialias = c.antialias;
        t->PenSizeFollowsPressure = c.sizeFollows;
        t->PenShadeFollowsPressure = c.shadeFollows;
        t->PenSize = c.size;
        t->PenShade = c.shade;
        SameStart();

        Step(200, 200, 0); // hovering
        Step(210, 205, 40);
        // The first segment starts where the pen hovered, at its pressure 0.
        WantPen({200, 200, 0}, {210, 205, 40});
        ASSERT_EQ(t->rects.size(), 1u);
        EXPECT_EQ(t->rects[0], (std::array<i32, 4>{144, 180, 26, 21}));
        Step(226.25, 213.5, 120, {{215, 207, 60}, {220, 210, 90}, {226.25, 213.5, 120}});
        WantPen({210, 205, 40}, {215, 207, 60});
        WantPen({215, 207, 60}, {220, 210, 90});
        WantPen({220, 210, 90}, {226.25, 213.5, 120});
        EXPECT_EQ(t->rects.size(), 4u) << "one rectangle per segment";
        EXPECT_EQ(penSampleCount, 0u) << "the step empties the queue";
        Step(240, 220, 200);
        WantPen({226.25, 213.5, 120}, {240, 220, 200});
        Step(260.5, 225.75, 80, {{250, 222, 150}, {260.5, 225.75, 80}});
        WantPen({240, 220, 200}, {250, 222, 150});
        WantPen({250, 222, 150}, {260.5, 225.75, 80});
        Step(270, 228, 10);
        WantPen({260.5, 225.75, 80}, {270, 228, 10});
        EXPECT_EQ(t->ToolState, u32(ToolDrawing));
        Step(270, 228, 0); // lifted: nothing drawn
        EXPECT_EQ(t->ToolState, u32(ToolIdle));
        Step(300, 300, 0);

        EXPECT_GT(Differences(t->sheet, t->BlankSheet()), 0u) << "the stroke left ink";
        EXPECT_EQ(Differences(t->sheet, want->sheet), 0u);
        EXPECT_EQ(t->sheetChanged, 1u);
        EXPECT_EQ(UndoCount(*t), 1u);
        EXPECT_EQ(penPressure, 0u);
    }
}

TEST_F(PenStrokeTest, EraserKeepsTheTicksTwoValuesOnEverySegment) {
    struct Case {
        const char* name;
        u32 drawMode, buttons, shadeFollows, sizeFollows;
    };
    const Case cases[] = {
        {"pen set to erase", 0, 1, 0, 1},
        {"eraser end of the stylus", 1, 9, 0, 1},
        {"shade following the pressure", 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Ink to erase.
        for (u32 y = 150; y < 260; y++)
            std::memset(t->sheet + y * sheetWidth + 100, 64 + 5, 300);
        SameStart();
        const std::vector<u8> start(t->sheet.data(), t->sheet.data() + t->SheetBytes());
        t->DrawMode = c.drawMode;
        t->EraserShadeFollowsPressure = c.shadeFollows;
        t->EraserSizeFollowsPressure = c.sizeFollows;
        t->EraserShade = 10;

        Step(250, 200, 0);
        penButtons = c.buttons;
        Step(260, 204, 100, {{255, 202, 30}, {260, 204, 100}});
        // The samples' own pressures do not count: previous tick to this one.
        WantEraser({250, 200, 0}, {255, 202, 0}, 0, 100);
        WantEraser({255, 202, 0}, {260, 204, 0}, 0, 100);
        Step(280, 210, 250, {{270, 205, 10}, {275, 208, 255}, {280, 210, 250}});
        WantEraser({260, 204, 0}, {270, 205, 0}, 100, 250);
        WantEraser({270, 205, 0}, {275, 208, 0}, 100, 250);
        WantEraser({275, 208, 0}, {280, 210, 0}, 100, 250);
        Step(300, 212, 60);
        WantEraser({280, 210, 0}, {300, 212, 0}, 250, 60);
        penButtons = 0;
        Step(300, 212, 0);

        EXPECT_GT(Differences(t->sheet, start.data()), 0u) << "the eraser took ink away";
        EXPECT_EQ(Differences(t->sheet, want->sheet), 0u);
        EXPECT_EQ(UndoCount(*t), 1u);
        EXPECT_EQ(t->DrawMode, c.drawMode) << "the eraser end leaves the pen's mode alone";
    }
}

TEST_F(PenStrokeTest, ShiftRecoloursTheOtherInkIntoThePensOwn) {
    struct Case {
        u32 key, penColour;
        const u8* table;
    };
    const Case cases[] = {
        {kKeyLShift, 191, RecolourToBlueTable},
        {kKeyRShift, 191, RecolourToBlueTable},
        {kKeyLShift, 127, RecolourToBlackTable},
        {kKeyRShift, 255, RecolourToBlackTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " colour " << c.penColour);
        SetUp();
        // Black and blue ink in stripes, with paper between them.
        for (u32 y = 150; y < 260; y++)
            for (u32 x = 100; x < 400; x++) {
                const u32 k = (x + y) % 3;
                t->sheet[y * sheetWidth + x] = k == 0 ? 64 + 7 : k == 1 ? 128 + 20 : BlankPaper;
            }
        t->PenColour = c.penColour;
        SameStart();
        t->PenSizeFollowsPressure = 0;
        t->PenSize = 0;
        keyState[c.key] = 1;

        Step(200, 200, 0);
        Step(230, 210, 255, {{215, 204, 200}, {230, 210, 255}});
        WantPen({200, 200, 0}, {215, 204, 200}, c.table);
        WantPen({215, 204, 200}, {230, 210, 255}, c.table);
        Step(230, 210, 0);
        keyState[c.key] = 0;

        EXPECT_GT(Differences(t->sheet, t->BlankSheet()), 0u);
        EXPECT_EQ(Differences(t->sheet, want->sheet), 0u);
        // Recolouring lays no new ink on paper.
        for (u32 i = 0; i < t->SheetBytes(); i++)
            if (t->BlankSheet()[i] == BlankPaper && want->BlankSheet()[i] == BlankPaper) {
                const u32 y = i / sheetWidth, x = i % sheetWidth;
                const bool stripePaper =
                    y >= 150 && y < 260 && x >= 100 && x < 400 && (x + y) % 3 == 2;
                const bool outside = !(y >= 150 && y < 260 && x >= 100 && x < 400);
                if (stripePaper || outside) {
                    ASSERT_EQ(t->sheet[i], BlankPaper) << x << "," << y;
                }
            }
    }
}

TEST_F(PenStrokeTest, OneUndoCopyPerStrokeTakenAtPenDown) {
    ASSERT_TRUE(t->PushRedoRecord(0, 0, false));
    const u8 before = t->sheet[0];
    Step(200, 200, 0);
    Step(210, 200, 200);
    EXPECT_EQ(UndoCount(*t), 1u);
    EXPECT_EQ(t->redoHead, nullptr) << "a new stroke drops the redo list";
    EXPECT_EQ(t->undoHead->kind, 1u);
    EXPECT_EQ(t->undoHead->pixels[0], before);
    for (int i = 0; i < 5; i++)
        Step(220 + i * 5, 205, 200);
    EXPECT_EQ(UndoCount(*t), 1u) << "none during the stroke";
    // The copy holds the sheet as it was before the stroke.
    EXPECT_EQ(Differences(t->undoHead->pixels, t->BlankSheet()), 0u);
    Step(240, 205, 0);
    Step(300, 300, 0);
    Step(310, 300, 255);
    Step(320, 300, 0);
    EXPECT_EQ(UndoCount(*t), 2u);

    // While the layout sheet is edited the copy is of the layout sheet.
    t->layoutEditing = 1;
    Step(330, 300, 255);
    Step(330, 300, 0);
    EXPECT_EQ(t->undoHead->kind, 3u);
    EXPECT_EQ(UndoCount(*t), 3u);
}

TEST_F(PenStrokeTest, AStrokeGoesOnWhenItsUndoCopyDoesNotFit) {
    t->UndoBudget = 100;
    Step(200, 200, 0);
    Step(230, 200, 255);
    Step(230, 200, 0);
    EXPECT_EQ(UndoCount(*t), 0u);
    EXPECT_EQ(t->sheetChanged, 1u);
    EXPECT_GT(Differences(t->sheet, t->BlankSheet()), 0u);
}

TEST_F(PenStrokeTest, PressesThatStartNoStroke) {
    struct Case {
        const char* name;
        f64 x, y;
        u32 tool;
    };
    const Case cases[] = {
        {"on the top bar", 300, 5, ToolIdle},
        {"on the bottom bar", 300, 590, ToolIdle},
        {"on the right column", 780, 300, ToolIdle},
        {"while a lasso is drawn", 300, 300, ToolLasso},
        {"while a cutout is held", 300, 300, ToolCutoutHeld},
        {"while the dial is open", 300, 300, ToolZoomPanDial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        t->ToolState = c.tool;
        Step(c.x, c.y, 0);
        Step(c.x, c.y, 255);
        // Dragged onto the sheet, the pen that went down elsewhere stays idle.
        Step(300, 300, 255);
        Step(320, 310, 255);
        Step(320, 310, 0);
        // A lasso closes at the release and holds what it enclosed (a copy:
        // nothing on the sheet changes).
        EXPECT_EQ(t->ToolState, c.tool == ToolLasso ? u32(ToolCutoutHeld) : c.tool);
        EXPECT_EQ(UndoCount(*t), 0u);
        EXPECT_EQ(t->sheetChanged, 0u);
        EXPECT_EQ(Differences(t->sheet, t->BlankSheet()), 0u);
    }
}

TEST_F(PenStrokeTest, AnOpenMarkingMenuLeavesThePenStateForLater) {
    Step(200, 200, 0);
    t->menuOpen = true;
    idleSleep = 0;
    Step(200, 200, 255, {{200, 200, 255}});
    EXPECT_EQ(idleSleep, 1) << "a still pointer still rests the loop";
    EXPECT_EQ(t->PenWasDown, 0u);
    EXPECT_EQ(t->ToolState, u32(ToolIdle));
    EXPECT_EQ(penSampleCount, 1u) << "the samples wait";
    Step(220, 210, 255, {{210, 205, 255}, {220, 210, 255}});
    EXPECT_EQ(t->StrokeLastXF, 200.0);
    EXPECT_EQ(t->StrokeLastYF, 200.0);
    EXPECT_EQ(t->previousPenPressure, 0u);
    EXPECT_EQ(Differences(t->sheet, t->BlankSheet()), 0u);
    EXPECT_TRUE(t->rects.empty());

    // Closed again, the press is seen and the waiting samples are drawn.
    t->menuOpen = false;
    t->TrackPointer();
    t->DrawPenStroke();
    EXPECT_EQ(t->ToolState, u32(ToolDrawing));
    EXPECT_EQ(t->rects.size(), 2u);
    EXPECT_EQ(penSampleCount, 0u);
}

TEST_F(PenStrokeTest, AStillPointerRequestsTheIdleSleep) {
    Step(200, 200, 0);
    idleSleep = 0;
    Step(200, 200, 0);
    EXPECT_EQ(idleSleep, 1);
    idleSleep = 0;
    Step(200.25, 200, 0);
    EXPECT_EQ(idleSleep, 0);
    // A press where the pen already was starts a stroke with a segment
    // whose ends coincide, and still rests.
    Step(200.25, 200, 255);
    EXPECT_EQ(idleSleep, 1);
    EXPECT_EQ(t->ToolState, u32(ToolDrawing));
    EXPECT_EQ(t->rects.size(), 1u);
}

TEST_F(PenStrokeTest, EffectiveValuesFromPressureAndInvertedSettings) {
    struct Case {
        u32 follows, setting, pressure;
        f64 value;
    };
    const Case cases[] = {
        {0, 0, 0, 63.0},
        {0, 63, 255, 0.0},
        {1, 0, 255, 63.0},
        {1, 0, 0, 0.0},
        {1, 13, 51, 51 * 50 / 255.0},
        {1, 13, 200, 200 * 50 / 255.0},
        {0, 200, 255, 0.0}, // a setting past 63 (from a damaged file) counts as 63
        {1, 4000000000u, 255, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.follows << " " << c.setting << " " << c.pressure);
        penPressure = c.pressure;
        t->PenShadeFollowsPressure = t->PenSizeFollowsPressure = c.follows;
        t->EraserShadeFollowsPressure = t->EraserSizeFollowsPressure = c.follows;
        t->PenShade = t->PenSize = t->EraserShade = t->EraserSize = c.setting;
        t->UpdatePenFromPressure();
        t->UpdateEraserFromPressure();
        for (f64 v : {t->PenShadeValue, t->PenSizeValue, t->EraserShadeValue, t->EraserSizeValue})
            EXPECT_DOUBLE_EQ(v, c.value);
    }
    // Each routine keeps to its own tool.
    t->PenShade = 0;
    t->EraserShade = 63;
    t->PenShadeFollowsPressure = t->EraserShadeFollowsPressure = 0;
    t->UpdatePenFromPressure();
    EXPECT_EQ(t->EraserShadeValue, 0.0);
    EXPECT_EQ(t->PenShadeValue, 63.0);
}

TEST_F(PenStrokeTest, RectanglesGrowWithTheZoomAndMoreForTheEraser) {
    SetView(2.0);
    t->DrawMode = 0;
    Step(100, 100, 0);
    Step(110.5, 104, 100, {{105, 102, 80}, {110.5, 104, 100}});
    // m = 12 x zoom, end points as raw screen positions.
    ASSERT_EQ(t->rects.size(), 2u);
    EXPECT_EQ(t->rects[0], (std::array<i32, 4>{28, 64, 53, 50}));
    EXPECT_EQ(t->rects[1], (std::array<i32, 4>{33, 66, 53, 50}));
    t->DrawMode = 1;
    t->rects.clear();
    Step(120, 100, 100);
    // m = 8 x zoom for the pen.
    ASSERT_EQ(t->rects.size(), 1u);
    EXPECT_EQ(t->rects[0], (std::array<i32, 4>{46, 72, 42, 36}));
}

} // namespace
