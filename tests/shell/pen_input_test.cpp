/*
 * Tests of pen input: the pressure curve and MapRange, the pen globals that TabletEventHandler
 * sets from tablet samples (pressure, tip, eraser and side buttons, smoothing, the per-tick sample
 * queue, clamping, focus), and how the mouse and tablet take turns through inputSource and
 * mouseEventCount. The last tests feed recorded XInput2 motion events to TranslateTabletMotion and
 * ScalePressure. PenTest injects input through a session and then calls Run, so the probe
 * program's ticks have handled it before the globals are checked.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/xinput_tablet.h"
#include "tests/harness/harness.h"

namespace {

struct PenTest : ::testing::Test {
    harness::Session session;
    harness::ProbeProgram program;
    void Run() { session.RunUntilIdle(program); }
};

TEST(PressureCurve, MatchesReferencePoints) {
    // InitPenInput is called before PressureCurve is read.
    InitPenInput();
    struct {
        int in, out;
    } cases[] = {{0, 0},    {7, 0},     {8, 1},     {32, 3},    {64, 8},    {128, 30},
                 {192, 93}, {224, 159}, {240, 207}, {252, 252}, {253, 255}, {255, 255}};
    for (auto c : cases)
        EXPECT_EQ(PressureCurve[c.in], c.out) << c.in;
}

TEST(PressureCurve, MapRangeOfRawPressure) {
    EXPECT_EQ(MapRange(0, 0, 65535, 0, 255), 0u);
    // The result is truncated: 256*255/65535 is just under 1 and gives 0, 257 gives exactly 1, and
    // 1285 gives exactly 5.
    EXPECT_EQ(MapRange(256, 0, 65535, 0, 255), 0u);
    EXPECT_EQ(MapRange(257, 0, 65535, 0, 255), 1u);
    EXPECT_EQ(MapRange(1285, 0, 65535, 0, 255), 5u);
    EXPECT_EQ(MapRange(65535, 0, 65535, 0, 255), 255u);
    // Input above the source range is clamped to 255.
    EXPECT_EQ(MapRange(70000, 0, 65535, 0, 255), 255u);
}

TEST_F(PenTest, PressureSetsTipAndPenDownAsCurveAllows) {
    struct {
        u16 raw;
        u32 pressure, buttons, down;
    } cases[] = {{0, 0, 0, 0}, {1285, 0, 1, 0}, {65535, 255, 1, 1}, {32768, 30, 1, 1}};
    for (auto c : cases) {
        session.PenSample(100.5, 50.25, c.raw);
        Run();
        EXPECT_EQ(penPressure, c.pressure) << c.raw;
        EXPECT_EQ(penButtons, c.buttons) << c.raw;
        EXPECT_EQ(penDown, c.down) << c.raw;
    }
    // Fractional positions are truncated: 100.5 becomes 100 and 50.25 becomes 50; inputSource 2
    // marks the tablet in charge.
    EXPECT_EQ(pointerX, 100);
    EXPECT_EQ(pointerY, 50);
    EXPECT_EQ(inputSource, 2u);
}

TEST_F(PenTest, EraserEndAndSideButtons) {
    session.PenProximity(true);
    session.PenSample(10, 10, 40000, 1 | 2 | 4);
    Run();
    // Tablet buttons 1, 2 and 4 pass through and the eraser end adds bit 8; bits 2 and 4 also set
    // the two stylus button flags.
    EXPECT_EQ(penButtons, 1u | 2u | 4u | 8u);
    EXPECT_EQ(stylusButton1, 1u);
    EXPECT_EQ(stylusButton2, 1u);
    session.PenProximity(false);
    session.PenSample(10, 10, 40000, 1);
    Run();
    EXPECT_EQ(penButtons, 1u);
    EXPECT_EQ(stylusButton1, 0u);
}

TEST_F(PenTest, SmoothingAveragesTheNewestSamples) {
    struct {
        double smoothing;
        int count; // samples averaged
    } cases[] = {{1.0, 1}, {0.5, 9}, {0.0, 16}, {-3.0, 16}, {7.0, 1}};
    for (auto c : cases) {
        for (int i = 0; i < 16; i++)
            penHistoryX[i] = penHistoryY[i] = 0;
        penSmoothing = c.smoothing;
        for (int i = 1; i <= 16; i++)
            session.PenSample(i * 10.0, 20.0, 65535);
        Run();
        double sum = 0;
        for (int i = 16 - c.count + 1; i <= 16; i++)
            sum += i * 10.0;
        EXPECT_DOUBLE_EQ(pointerXF, sum / c.count) << c.smoothing;
        EXPECT_GE(penSmoothing, 0.0);
        EXPECT_LE(penSmoothing, 1.0);
    }
}

TEST_F(PenTest, QueueKeepsFifteenSamplesPerTick) {
    for (int i = 0; i < 20; i++) {
        InputEvent ev{InputEventKind::TabletPoint};
        ev.hasTabletPoint = true;
        ev.x = 10 + i;
        ev.y = 5;
        ev.pressure = 65535;
        TabletEventHandler(ev); // all within one tick
    }
    // Of 20 samples queued in one tick only the first 15 are kept; positions are stored times 4 (x
    // 10 becomes 40, y 5 becomes 20) and raw 65535 becomes pressure 255.
    EXPECT_EQ(penSampleCount, 15u);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(penSampleX[i], 4 * (10 + i)) << i;
    EXPECT_EQ(penSampleY[0], 20);
    EXPECT_EQ(penSamplePressure[0], 255);
}

TEST_F(PenTest, PositionsAreClampedToTheScreen) {
    // -5.5 is clamped to 0 and 2000 to the last screen row, both for the pointer and for the
    // queued sample.
    session.PenSample(-5.5, 2000.0, 65535);
    Run();
    EXPECT_EQ(pointerX, 0);
    EXPECT_EQ(pointerY, i32(screenHeight) - 1);
    EXPECT_EQ(program.seen.back().sampleCount, 1u);
    EXPECT_EQ(penSampleX[0], 0);
    EXPECT_LT(penSampleY[0], i32(4 * screenHeight));
    // The mouse too.
    inputSource = 0;
    // With inputSource 0 and a count of 20, the mouse is already in charge, so its position is
    // used and clamped.
    mouseEventCount = 20;
    session.MouseMove(900, 700);
    Run();
    EXPECT_EQ(pointerX, i32(screenWidth) - 1);
    EXPECT_EQ(pointerY, i32(screenHeight) - 1);
}

TEST_F(PenTest, SamplesWithoutFocusAreDropped) {
    // Without pen focus the position, tip and queue are left alone, but the side button (bit 2) is
    // still recorded and the tablet stays in charge.
    penInWindow = 0;
    session.PenSample(100, 100, 65535, 1 | 2);
    Run();
    EXPECT_EQ(pointerX, 0);
    EXPECT_EQ(penDown, 0u);
    EXPECT_EQ(penSampleCount, 0u);
    EXPECT_EQ(inputSource, 2u);
    EXPECT_EQ(tabletSideButton1, 1u);
}

TEST_F(PenTest, MouseTakesOverOnlyAfterTwelveEventsOfSilence) {
    // The tablet was last in charge.
    session.PenSample(50, 50, 0);
    Run();
    mouseEventCount = 0;
    for (int i = 1; i <= 12; i++) {
        session.MouseMove(200 + i, 300);
        Run();
        // The tablet keeps charge for 5 mouse moves, an intermediate state 1 follows up to the
        // 11th, and the 12th hands over; for example i = 6 gives 1. The pointer only follows from
        // the 12th move, at 200 + 12 = 212.
        u32 want = i <= 5 ? 2u : (i <= 11 ? 1u : 0u);
        EXPECT_EQ(inputSource, want) << i;
        if (i <= 11) {
            EXPECT_EQ(pointerX, 50) << i;
        }
    }
    EXPECT_EQ(inputSource, 0u);
    EXPECT_EQ(pointerX, 212);
}

TEST_F(PenTest, TabletSampleThenMouseMoveLeavesTabletInCharge) {
    session.PenSample(50, 50, 0);
    session.MouseMove(400, 300);
    Run();
    EXPECT_EQ(inputSource, 2u);
    // A mouse move in the same run as a tablet sample does not count towards handing over.
    EXPECT_EQ(mouseEventCount, 0);
    EXPECT_EQ(pointerX, 50);
}

TEST_F(PenTest, MouseButtonsGivePenAndStylusButton) {
    session.MouseButton(1, true, 10, 10);
    Run();
    // The left button gives penDown with full pressure 255; the right button (3) gives
    // stylusButton1 and lifts the pen.
    EXPECT_EQ(penDown, 1u);
    EXPECT_EQ(penPressure, 255u);
    session.MouseButton(1, false, 10, 10);
    session.MouseButton(3, true, 10, 10);
    Run();
    EXPECT_EQ(penDown, 0u);
    EXPECT_EQ(penPressure, 0u);
    EXPECT_EQ(stylusButton1, 1u);
}

TEST_F(PenTest, MouseDownDuringTabletUseLeavesPressureToTheTablet) {
    session.PenSample(50, 50, 32768);
    Run();
    u32 pressure = penPressure;
    session.MouseButton(1, true, 50, 50);
    Run();
    EXPECT_EQ(penDown, 1u);
    // While the tablet is in charge, a mouse press sets penDown but keeps the tablet's curved
    // pressure.
    EXPECT_EQ(penPressure, pressure);
}

// ---- XInput2 translation on recorded events

struct RecordedMotion {
    // The masks and values live in this object and ev points into them, so ev is only usable while
    // the object lives.
    XIDeviceEvent ev{};
    unsigned char valuatorMask[2] = {};
    unsigned char buttonMask[1] = {};
    double values[4] = {};
    RecordedMotion(double x, double y, std::initializer_list<std::pair<int, double>> valuators,
                   std::initializer_list<int> buttons) {
        ev.event_x = x;
        ev.event_y = y;
        ev.valuators.mask_len = sizeof valuatorMask;
        ev.valuators.mask = valuatorMask;
        ev.valuators.values = values;
        int n = 0;
        for (auto& v : valuators) {
            XISetMask(valuatorMask, v.first);
            // XInput2 packs values in ascending order of the set mask bits, so the valuators must
            // be listed in ascending order, at most 4 of them.
            values[n++] = v.second;
        }
        ev.buttons.mask_len = sizeof buttonMask;
        ev.buttons.mask = buttonMask;
        for (int b : buttons)
            XISetMask(buttonMask, b);
    }
};

TEST(XInputTablet, MotionBecomesTabletPointWithScaledPressure) {
    TabletDevice pen;
    pen.deviceId = 11;
    pen.pressureValuator = 2;
    pen.pressureMin = 0;
    pen.pressureMax = 2047;
    // last already names device 11, so motion from the pen gives a single event with no proximity
    // first.
    int last = 11;
    InputEvent out[2];
    RecordedMotion full(120.25, 80.5, {{0, 5000}, {1, 4000}, {2, 2047}}, {1});
    ASSERT_EQ(TranslateTabletMotion(full.ev, pen, &last, out), 1);
    EXPECT_EQ(out[0].kind, InputEventKind::TabletPoint);
    EXPECT_TRUE(out[0].hasTabletPoint);
    EXPECT_DOUBLE_EQ(out[0].x, 120.25);
    EXPECT_DOUBLE_EQ(out[0].y, 80.5);
    // Valuator 2 at its maximum of 2047 scales to 65535; X button n becomes bit n-1, so {1} gives
    // 1, {1, 2} gives 3 and {3} gives 4.
    EXPECT_EQ(out[0].pressure, 65535);
    EXPECT_EQ(out[0].buttons, 1);

    // Only x changed: the pressure of the last event holds.
    RecordedMotion moved(121, 80, {{0, 5010}}, {1, 2});
    // Valuator 2 is missing from this event, so the pressure held from the previous event is used.
    ASSERT_EQ(TranslateTabletMotion(moved.ev, pen, &last, out), 1);
    EXPECT_EQ(out[0].pressure, 65535);
    EXPECT_EQ(out[0].buttons, 1 | 2);

    // 1023.5 is half of 0..2047, so about 32768.
    RecordedMotion half(121, 80, {{2, 1023.5}}, {3});
    TranslateTabletMotion(half.ev, pen, &last, out);
    EXPECT_NEAR(out[0].pressure, 32768, 1);
    EXPECT_EQ(out[0].buttons, 4);
}

TEST(XInputTablet, SwitchingToTheEraserSendsProximityFirst) {
    TabletDevice pen, eraser;
    pen.deviceId = 11;
    eraser.deviceId = 12;
    eraser.eraser = true;
    pen.pressureValuator = eraser.pressureValuator = 2;
    pen.pressureMax = eraser.pressureMax = 65535;
    int last = 11;
    InputEvent out[2];
    RecordedMotion m(5, 5, {{2, 30000}}, {1});
    // A motion from another device than last gives two events, a proximity event for the new end
    // and then the motion, and updates last; switching back to the pen does the same with
    // pointerType 1.
    ASSERT_EQ(TranslateTabletMotion(m.ev, eraser, &last, out), 2);
    EXPECT_EQ(out[0].kind, InputEventKind::TabletProximity);
    EXPECT_NE(out[0].pointerType, 1);
    ASSERT_EQ(TranslateTabletMotion(m.ev, pen, &last, out), 2);
    EXPECT_EQ(out[0].pointerType, 1);

    // Fed to the handler, the eraser end shows as bit 8.
    harness::ResetShellState();
    RecordedMotion e(5, 5, {{2, 30000}}, {1});
    // last is the pen's 11 again after the previous call, so the eraser motion again starts with a
    // proximity event.
    int n = TranslateTabletMotion(e.ev, eraser, &last, out);
    for (int i = 0; i < n; i++)
        TabletEventHandler(out[i]);
    EXPECT_EQ(penButtons & 8u, 8u);
    EXPECT_EQ(penButtons & 1u, 1u);
    harness::ResetShellState();
}

TEST(XInputTablet, ScalePressureClampsAndRejectsEmptyRanges) {
    // Values below min give 0 and values above max give 65535; an empty range (min equal to max)
    // gives 0.
    EXPECT_EQ(ScalePressure(-5, 0, 1023), 0);
    EXPECT_EQ(ScalePressure(5000, 0, 1023), 65535);
    EXPECT_EQ(ScalePressure(3, 3, 3), 0);
}

} // namespace
