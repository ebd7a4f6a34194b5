// The drawing-mode tick with the pen step, through the real loop: strokes of
// injected pen samples give the pixels of the segment chain, one undo copy
// per stroke, the animation marked modified and a clone made an original;
// the order of the tick's calls; the keypad view keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sheet/paint_tables.h"
#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"

namespace {

// The pen's pressure (0..255) for a tablet's raw pressure.
u32 Curved(u16 raw) {
    return PressureCurve[MapRange(raw, pressureMin, pressureMax, 0, 255)];
}

// What the pen step draws, tick by tick, on a sheet of its own: the Part's
// chain of segments with the same arguments, for comparison.
struct StrokeModel {
    std::unique_ptr<SheetTools> c{new SheetTools};
    const CVEL* vel = nullptr;
    f64 lastX = 0, lastY = 0;
    u32 prevPressure = 0;
    bool wasDown = false, drawing = false;

    void Start(const CVEL& program) {
        vel = &program;
        ASSERT_TRUE(c->ResizePixelBuffers());
        std::memcpy(c->sheet, program.sheet, program.SheetBytes());
        c->Antialias = program.Antialias;
        c->PenColour = program.PenColour;
    }
    static f64 Effective(u32 follows, u32 setting, u32 p) {
        return follows ? p * (63.0 - setting) / 255.0 : 63.0 - setting;
    }
    // One tick with the pointer at (x, y), the pen's pressure and buttons,
    // and whether a sample was queued at the pointer.
    void Tick(f64 x, f64 y, u32 p, u32 buttons, bool shift = false) {
        const bool down = p != 0 && (buttons & 1);
        const bool over = x >= viewX && x < screenWidth - 32 && y >= 12 && y < screenHeight - 12;
        if (!wasDown && down && !drawing && over) drawing = true;
        if (down && drawing) {
            f64 ax, ay, bx, by;
            const f64 h = viewZoom / 2;
            ViewToSheet(lastX - viewX - h, lastY - viewY - h, i32(sheetWidth), i32(sheetHeight), ax,
                        ay);
            ViewToSheet(x - viewX - h, y - viewY - h, i32(sheetWidth), i32(sheetHeight), bx, by);
            if (vel->DrawMode == 0 || (buttons & 8)) {
                c->DrawEraserSegment(
                    ax, ay, bx, by,
                    Effective(vel->EraserShadeFollowsPressure, vel->EraserShade, prevPressure) / 64,
                    Effective(vel->EraserShadeFollowsPressure, vel->EraserShade, p) / 64,
                    Effective(vel->EraserSizeFollowsPressure, vel->EraserSize, prevPressure) / 12,
                    Effective(vel->EraserSizeFollowsPressure, vel->EraserSize, p) / 12, EraseTable);
            } else {
                const u8* table = !shift                ? PaintTable
                                  : c->PenColour == 191 ? RecolourToBlueTable
                                                        : RecolourToBlackTable;
                const f64 s0 =
                    Effective(vel->PenShadeFollowsPressure, vel->PenShade, prevPressure) / 64;
                const f64 s1 = Effective(vel->PenShadeFollowsPressure, vel->PenShade, p) / 64;
                const f64 r0 =
                    Effective(vel->PenSizeFollowsPressure, vel->PenSize, prevPressure) / 12;
                const f64 r1 = Effective(vel->PenSizeFollowsPressure, vel->PenSize, p) / 12;
                if (c->Antialias)
                    c->DrawStrokeSegmentAA(ax, ay, bx, by, s0, s1, r0, r1, table);
                else
                    c->DrawStrokeSegment(ax, ay, bx, by, s0, s1, r0, r1, table);
            }
        }
        lastX = x;
        lastY = y;
        prevPressure = p;
        if (!down) drawing = false;
        wasDown = down;
    }
};

struct PenStep : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};
    StrokeModel model;
    // The pen as the last injected sample left it.
    f64 x = 0, y = 0;
    u32 pressure = 0, buttons = 0;
    bool shift = false;

    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
        viewZoom = 1.0;
        viewRotation = viewPanX = viewPanY = 0.0;
        SetViewTransform(0.0, 1.0, 0.0, 0.0);
        optDrawOnCloneKeepsClone = 0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(vel->Init(), 1u);
        testing::internal::GetCapturedStdout();
        Tick(2);
    }
    void TearDown() override {
        optDrawOnCloneKeepsClone = 0;
        if (vel) vel->Shutdown();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; i++)
            session.Pass(*vel);
    }
    // One pen sample: a loop pass ticks once with the state as it was and
    // once after the sample; the model follows both ticks.
    void Sample(f64 sx, f64 sy, u16 raw, u16 tip = 1) {
        session.PenSample(sx, sy, raw, tip);
        model.Tick(x, y, pressure, buttons, shift);
        x = sx;
        y = sy;
        pressure = Curved(raw);
        buttons = (raw && !pointerIsPenTip ? 8 : 0) + (raw ? 1 : 0);
        model.Tick(x, y, pressure, buttons, shift);
        Tick();
    }
    // A stroke rising to full pressure and falling back, then lifted.
    void RisingAndFallingStroke(f64 x0, f64 y0) {
        const u16 raws[] = {0, 9000, 20000, 40000, 65535, 65535, 50000, 30000, 12000, 0};
        for (int i = 0; i < 10; i++)
            Sample(x0 + 7.25 * i, y0 + 3.5 * i + (i % 3) * 0.75, raws[i]);
        Sample(x0 + 80, y0 + 40, 0);
    }
    size_t Differences(const u8* a, const u8* b) const {
        size_t n = 0;
        for (u32 i = 0; i < vel->SheetBytes(); i++)
            n += a[i] != b[i];
        return n;
    }
    u32 UndoCount() const {
        u32 n = 0;
        for (const UndoRecord* r = vel->undoHead; r; r = r->next)
            n++;
        return n;
    }
};

TEST_F(PenStep, PenSamplesDrawTheChainOfSegmentsWithOneUndoCopy) {
    struct Case {
        const char* name;
        u32 drawMode;
        bool eraserEnd;
    };
    const Case cases[] = {
        {"pen", 1, false},
        {"eraser end of the stylus", 1, true},
        {"pen set to erase", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vel->DrawMode = c.drawMode;
        // Ink under the eraser.
        if (c.drawMode == 0 || c.eraserEnd)
            for (u32 row = 150; row < 280; row++)
                std::memset(vel->sheet + row * sheetWidth + 120, 64 + 3, 200);
        vel->modified = 0;
        vel->sheetChanged = 0;
        model.Start(*vel);
        const std::vector<u8> before(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes());
        const u32 undoBefore = UndoCount();
        session.PenProximity(c.eraserEnd);
        Tick();
        RisingAndFallingStroke(200, 200);

        EXPECT_GT(Differences(vel->sheet, before.data()), 0u);
        EXPECT_EQ(Differences(vel->sheet, model.c->sheet), 0u);
        EXPECT_EQ(UndoCount(), undoBefore + 1);
        EXPECT_EQ(vel->modified, 1);
        EXPECT_EQ(vel->sheetChanged, 1u);
        EXPECT_EQ(vel->ToolState, u32(ToolIdle));
        EXPECT_EQ(vel->DrawMode, c.drawMode);
        session.PenProximity(false);
        vel->DrawMode = 1;
        Tick();
    }
}

TEST_F(PenStep, ShiftRecoloursThroughTheLoop) {
    for (u32 row = 150; row < 280; row++)
        for (u32 col = 120; col < 400; col++)
            vel->sheet[row * sheetWidth + col] = (row + col) % 2 ? 64 + 9 : 128 + 9;
    vel->PenColour = 191;
    model.Start(*vel);
    session.KeyDown(SDLK_LSHIFT);
    Tick();
    ASSERT_EQ(keyState[kKeyLShift], 1);
    shift = true;
    RisingAndFallingStroke(200, 200);
    session.KeyUp(SDLK_LSHIFT);
    Tick();
    EXPECT_EQ(Differences(vel->sheet, model.c->sheet), 0u);
    size_t blue = 0;
    for (u32 row = 150; row < 280; row++)
        for (u32 col = 120; col < 400; col++)
            blue += vel->sheet[row * sheetWidth + col] >= 128;
    EXPECT_GT(blue, 130u * 280 / 2) << "black ink under the stroke turned blue";
}

TEST_F(PenStep, TheStrokeReachesTheScreenThroughItsRectangles) {
    model.Start(*vel);
    RisingAndFallingStroke(300, 250);
    Tick(2); // a rectangle is redrawn at the second flush
    // Zoom 1, no turn, no pan: sheet pixel (x, y) is on screen at (48 + x, 12 + y).
    size_t ink = 0;
    for (i32 sy = 230; sy < 310; sy++)
        for (i32 sx = 230; sx < 360; sx++) {
            const u8 onSheet = vel->sheet[sy * i32(sheetWidth) + sx];
            ASSERT_EQ(session.PixelAt(48 + sx, 12 + sy), onSheet) << sx << "," << sy;
            ink += onSheet != BlankPaper;
        }
    EXPECT_GT(ink, 20u);
}

TEST_F(PenStep, AMouseDragDrawsOneStroke) {
    session.MouseMove(200, 300);
    Tick();
    session.MouseButton(1, true, 200, 300);
    Tick();
    for (int i = 1; i <= 10; i++) {
        session.MouseMove(200 + 10 * i, 300, true);
        Tick();
    }
    session.MouseButton(1, false, 300, 300);
    Tick();
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(vel->modified, 1);
    EXPECT_EQ(vel->ToolState, u32(ToolIdle));
    // Ink along the path (sheet rows 287 and 288 lie under screen row 300)
    // and nowhere far from it.
    for (u32 sx = 160; sx < 250; sx += 5) {
        const u8* column = vel->sheet + sx;
        EXPECT_TRUE(column[287 * sheetWidth] != BlankPaper ||
                    column[288 * sheetWidth] != BlankPaper)
            << sx;
    }
    for (u32 row = 0; row < sheetHeight; row++) {
        if (row >= 280 && row <= 295) continue;
        for (u32 col = 0; col < sheetWidth; col++)
            ASSERT_EQ(vel->sheet[row * sheetWidth + col], BlankPaper) << col << "," << row;
    }
}

TEST_F(PenStep, FirstStrokeOnACloneMakesItAnOriginalUnlessTheOptionKeepsIt) {
    for (u8 keep : {0, 1}) {
        SCOPED_TRACE(int(keep));
        vel->NewAnimation();
        ASSERT_TRUE(vel->InsertFrameSlots(0, 1, 1));
        vel->layers[0].MakeClone(1);
        vel->SetCurrentFrame(1);
        optDrawOnCloneKeepsClone = keep;
        model.Start(*vel);
        RisingAndFallingStroke(200, 200);
        EXPECT_EQ(vel->modified, 1);
        EXPECT_EQ(vel->layers[0].isClone[1], keep);
        EXPECT_EQ(vel->layers[0].frames[1] == vel->layers[0].frames[0], keep == 1);
        // Further strokes on the frame change neither.
        vel->modified = 0;
        RisingAndFallingStroke(250, 300);
        EXPECT_EQ(vel->modified, 0);
        EXPECT_EQ(vel->layers[0].isClone[1], keep);
        EXPECT_EQ(UndoCount(), 2u);
    }
}

TEST_F(PenStep, AnOpenMarkingMenuKeepsThePenFromTheSheet) {
    vel->MarkingMenuOpen = 1;
    model.Start(*vel);
    Sample(200, 200, 0);
    Sample(210, 205, 40000);
    Sample(220, 210, 40000);
    EXPECT_EQ(vel->ToolState, u32(ToolIdle));
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(vel->sheetChanged, 0u);
    EXPECT_EQ(vel->modified, 0);
    EXPECT_GT(penSampleCount, 0u) << "the samples wait for the menu to close";
    Sample(220, 210, 0);
}

// A central object that records, in the order of the tick, where the
// sheet's pointer stood each time the pointer was tested against the sheet
// (steps 7 and 17) and when the pen step ran (step 19).
struct OrderProbe : CVEL {
    mutable std::vector<std::string> calls;
    bool IsDialogOpen() const override {
        calls.push_back("over@" + std::to_string(SheetPointerX));
        return CVEL::IsDialogOpen();
    }
    bool IsMarkingMenuOpen() const override {
        calls.push_back("pen");
        return CVEL::IsMarkingMenuOpen();
    }
};

TEST(DrawingTick, CallsRunInTheirOrderAndAKeyThatLeavesTheModeSkipsThePointer) {
    harness::Session session;
    harness::Installation installation;
    viewZoom = 1.0;
    viewRotation = viewPanX = viewPanY = 0.0;
    std::unique_ptr<OrderProbe> vel(new OrderProbe);
    testing::internal::CaptureStdout();
    ASSERT_EQ(vel->Init(), 1u);
    testing::internal::GetCapturedStdout();
    session.MouseMove(300, 200);
    session.Pass(*vel);
    session.Pass(*vel);

    // The cutout pointer handling sees last tick's position, the tracking
    // takes the new one, and the pen step comes after both.
    vel->calls.clear();
    session.MouseMove(320, 210);
    session.Pass(*vel);
    // Two ticks: one before the move, one after it.
    EXPECT_EQ(vel->calls, (std::vector<std::string>{"over@300", "over@300", "pen", "over@300",
                                                    "over@320", "pen"}));
    EXPECT_EQ(vel->SheetPointerX, 320);

    // The key "4" starts playback in the keyboard pass: the pointer, which
    // has moved, is not tracked in that tick; the pen step still runs.
    vel->calls.clear();
    pointerX = 350;
    pointerXF = 350;
    keyState[5] = 1;
    vel->Run();
    keyState[5] = 0;
    EXPECT_EQ(vel->AppMode, u32(AppModePlayback));
    EXPECT_EQ(vel->SheetPointerX, 320) << "the pointer was not tracked";
    EXPECT_EQ(vel->StrokeLastXF, 320.0);
    EXPECT_EQ(vel->calls, (std::vector<std::string>{"over@320", "pen"}));
    vel->Shutdown();
}

TEST_F(PenStep, KeypadKeysWithShiftPanAndWithoutFocusDoNothing) {
    struct Case {
        SDLKey key;
        f64 panX, panY;
    };
    // A pan of 32 screen pixels is 32 sheet pixels at zoom 1 without a turn.
    const Case cases[] = {
        {SDLK_KP7, 32, 0}, {SDLK_KP8, -32, 0}, {SDLK_KP9, 0, -32}, {SDLK_KP_MULTIPLY, 0, 32}};
    session.KeyDown(SDLK_LSHIFT);
    Tick();
    for (const Case& c : cases) {
        viewPanX = viewPanY = 0;
        const f64 zoom = viewZoom, turn = viewRotation;
        session.KeyDown(c.key);
        Tick();
        session.KeyUp(c.key);
        Tick();
        EXPECT_NEAR(std::fabs(viewPanX), std::fabs(c.panX), 1e-9) << c.key;
        EXPECT_NEAR(std::fabs(viewPanY), std::fabs(c.panY), 1e-9) << c.key;
        EXPECT_EQ(viewZoom, zoom);
        EXPECT_EQ(viewRotation, turn);
    }
    session.KeyUp(SDLK_LSHIFT);
    Tick();

    // Without input focus the keys wait.
    penInWindow = 0;
    keyState[201] = 1;
    vel->Run();
    EXPECT_EQ(viewZoom, 1.0);
    EXPECT_EQ(keyState[201], 1);
    penInWindow = 1;
    vel->Run();
    EXPECT_EQ(viewZoom, 0.5);
    viewZoom = 1.0;
}

TEST_F(PenStep, AVisiblePanelTitleBarIncludedTakesThePointer) {
    FunctionPanel& p = vel->FunctionPanels[0];
    p.x = 200;
    p.y = 100;
    p.cols = 4;
    p.rows = 2;
    struct Case {
        i32 x, y;
        bool on;
    };
    // 4 x 2 cells of 32 under a 16-pixel title bar: x 200..327, y 100..179.
    const Case cases[] = {{200, 100, true},  {327, 179, true}, {199, 120, false},
                          {328, 120, false}, {250, 99, false}, {250, 180, false}};
    for (u32 visible : {1u, 0u}) {
        vel->panelVisible[0] = visible;
        for (const Case& c : cases)
            EXPECT_EQ(vel->PointOnFunctionPanel(c.x, c.y), c.on && visible)
                << c.x << "," << c.y << " visible " << visible;
    }
    // A press on a visible panel draws nothing on the sheet beneath it.
    vel->panelVisible[0] = 1;
    model.Start(*vel);
    Sample(250, 130, 0);
    Sample(260, 135, 60000);
    Sample(270, 140, 60000);
    Sample(270, 140, 0);
    EXPECT_EQ(vel->sheetChanged, 0u);
    EXPECT_EQ(UndoCount(), 0u);
}

} // namespace
