// The view transform: conversions, the pan and its clamp, the dial's entry
// and exit, and the resampling against a direct per-pixel evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "sheet/sheet_state.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"

namespace {

constexpr f64 kHalfTurn = 3.14159265359;
constexpr f64 kQuarterTurn = 1.570796326795;

// Puts the view and sheet geometry back to the start values around a test.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        viewZoom = 1.0;
        viewRotation = viewPanX = viewPanY = 0.0;
        SetScreenGeometry(800, 600);
        sheetWidth = 720;
        sheetHeight = 576;
        SetViewTransform(0.0, 1.0, 0.0, 0.0);
    }
    static void Apply() { SetViewTransform(viewRotation, viewZoom, viewPanX, viewPanY); }
};

// A sheet whose tool state and redraw requests can be watched.
struct WatchedSheet : SheetState {
    u32 tool = 0;
    int redraws = 0;
    u32& ToolStateRef() override { return tool; }
    void RedrawView() override { redraws++; }
};

struct ViewCase {
    f64 zoom, rotation, panX, panY;
    u32 W, H;
};

const ViewCase kViews[] = {
    {1.0, 0.0, 0.0, 0.0, 720, 576},        {2.0, 0.0, 30.0, -12.0, 720, 576},
    {0.5, 0.0, -100.0, 50.0, 721, 577},    {1.0, 0.7, 0.0, 0.0, 720, 576},
    {3.0, 2.5, 12.5, 7.25, 1920, 1080},    {0.25, 5.9, -300.0, 200.0, 4096, 1744},
    {8.0, kQuarterTurn, 0.0, 0.0, 32, 32},
};

} // namespace

TEST_F(ViewTest, AtZoomOneWithoutTurnOrPanEveryViewPixelIsTheSameSheetPixel) {
    // The view is the sheet's size, so the sheet fills it exactly.
    for (auto [vx, vy] : {std::pair{0, 0}, {719, 575}, {360, 288}, {17, 400}}) {
        f64 sx, sy;
        ViewToSheet(vx, vy, 720, 576, sx, sy);
        EXPECT_EQ(sx, vx);
        EXPECT_EQ(sy, vy);
    }
    i32 ox, oy;
    SheetState::SheetToViewVector(13, -7, ox, oy);
    EXPECT_EQ(ox, 13);
    EXPECT_EQ(oy, -7);
}

TEST_F(ViewTest, ViewToSheetAndBackReturnsTheStartingPosition) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<f64> pos(-200.0, 900.0);
    for (const ViewCase& v : kViews) {
        SetViewTransform(v.rotation, v.zoom, v.panX, v.panY);
        for (int i = 0; i < 50; i++) {
            const f64 vx = pos(rng), vy = pos(rng);
            f64 sx, sy, bx, by;
            ViewToSheet(vx, vy, v.W, v.H, sx, sy);
            SheetToView(sx, sy, v.W, v.H, bx, by);
            EXPECT_NEAR(bx, vx, 1e-7) << v.zoom << " " << v.rotation;
            EXPECT_NEAR(by, vy, 1e-7) << v.zoom << " " << v.rotation;
        }
    }
}

TEST_F(ViewTest, TheMatricesTurnClockwiseAndScale) {
    SetViewTransform(kQuarterTurn, 2.0, 0.0, 0.0);
    i32 x, y;
    ApplyViewMatrix(10, 0, x, y); // right turns to down on the screen
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 20);
    ApplyInverseViewMatrix(0, 20, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
    // The box of a W x H sheet turned a quarter: its corners run 0..W, 0..H.
    i32 bw, bh;
    ViewTransformedSize(720, 576, bw, bh);
    EXPECT_NEAR(bw, 2 * 576 + 1, 1);
    EXPECT_NEAR(bh, 2 * 720 + 1, 1);
    SetViewTransform(kQuarterTurn, 1.0, 0.0, 0.0);
    ViewTransformedSize(720, 576, bw, bh);
    EXPECT_NEAR(bw, 577, 1);
    EXPECT_NEAR(bh, 721, 1);
}

TEST_F(ViewTest, AZoomOfZeroKeepsThePreviousTransform) {
    SetViewTransform(0.3, 2.0, 10.0, 20.0);
    const f64 before[4] = {viewMatrix[0], viewMatrix[1], viewMatrix[2], viewMatrix[3]};
    for (f64 zoom : {0.0, std::numeric_limits<f64>::quiet_NaN()}) {
        SetViewTransform(1.0, zoom, 99.0, 99.0);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(viewMatrix[i], before[i]);
        EXPECT_EQ(transformPanX, 10.0);
        EXPECT_EQ(transformPanY, 20.0);
    }
}

TEST_F(ViewTest, AnglesAreReducedIntoOneTurnWhateverTheirSize) {
    const struct {
        f64 in, out;
    } cases[] = {
        {6.283, 6.283},
        {kFullTurn, 0.0},
        {-0.5, kFullTurn - 0.5},
        {3 * kFullTurn + 0.25, 0.25},
        {-7 * kFullTurn - 1.0, kFullTurn - 1.0},
        {std::numeric_limits<f64>::quiet_NaN(), 0.0},
        {std::numeric_limits<f64>::infinity(), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ReduceAngle(c.in), c.out, 1e-9) << c.in;
    // One step, not a loop of subtractions: an absurd angle still lands.
    for (f64 a : {1e300, -1e300, 1e18, -1e-300}) {
        const f64 r = ReduceAngle(a);
        EXPECT_GE(r, 0.0) << a;
        EXPECT_LT(r, kFullTurn) << a;
    }
}

TEST_F(ViewTest, PanningMovesTheSheetWithThePointer) {
    // PanViewBy(d) is given the pointer's movement taken the other way round:
    // the sheet point that was under view position P lies under P - d after.
    const struct {
        f64 zoom, rotation, dx, dy;
    } cases[] = {{1.0, 0.0, 32, 0},
                 {2.0, 0.0, 0, -32},
                 {0.5, 0.8, 10, 25},
                 {4.0, 3.5, -17, 9},
                 {1.0, kQuarterTurn, 32, 0}};
    for (const auto& c : cases) {
        viewZoom = c.zoom;
        viewRotation = c.rotation;
        viewPanX = viewPanY = 0.0;
        Apply();
        f64 sx, sy;
        ViewToSheet(300, 200, 720, 576, sx, sy);
        SheetState::PanViewBy(c.dx, c.dy);
        Apply();
        f64 ax, ay;
        SheetToView(sx, sy, 720, 576, ax, ay);
        EXPECT_NEAR(ax, 300 - c.dx, 1e-6) << c.zoom << " " << c.rotation;
        EXPECT_NEAR(ay, 200 - c.dy, 1e-6) << c.zoom << " " << c.rotation;
    }
}

TEST_F(ViewTest, ThePanStaysWithinHalfTheSheet) {
    const struct {
        u32 W, H;
        f64 dx, dy, wantX, wantY;
    } cases[] = {
        {720, 576, 1000, 0, 360, 0},      {720, 576, -1000, 0, -360, 0},
        {720, 576, 0, 5000, 0, 288},      {721, 577, 1e6, -1e6, 360, -288},
        {721, 577, -1e6, 1e6, -360, 288}, {32, 32, 17, -15, 16, -15},
    };
    for (const auto& c : cases) {
        sheetWidth = c.W;
        sheetHeight = c.H;
        viewPanX = viewPanY = 0.0;
        SheetState::PanViewBy(c.dx, c.dy);
        EXPECT_EQ(viewPanX, c.wantX) << c.W << " " << c.dx;
        EXPECT_EQ(viewPanY, c.wantY) << c.H << " " << c.dy;
    }
    // The turning operations keep the rotation inside one turn.
    viewRotation = -0.25;
    SheetState::PanViewBy(0, 0);
    EXPECT_NEAR(viewRotation, kFullTurn - 0.25, 1e-12);
}

TEST_F(ViewTest, KeepSheetPointAtPutsThePointUnderTheScreenPosition) {
    const struct {
        f64 zoom, rotation, screenX, screenY, sheetX, sheetY;
    } cases[] = {{1.0, 0.0, 400, 300, 360, 288},
                 {2.0, 0.0, 100, 80, 200, 150},
                 {3.0, 1.1, 600, 500, 500, 400},
                 {0.5, 4.0, 500, 250, 300, 260}};
    for (const auto& c : cases) {
        viewZoom = c.zoom;
        viewRotation = c.rotation;
        KeepSheetPointAt(c.screenX, c.screenY, c.sheetX, c.sheetY);
        Apply();
        f64 sx, sy;
        ViewToSheet(c.screenX - viewX, c.screenY - viewY, 720, 576, sx, sy);
        // The view centres the sheet's box by whole pixels: within a pixel.
        EXPECT_NEAR(sx, c.sheetX, 1.0 / c.zoom + 1e-9) << c.zoom << " " << c.rotation;
        EXPECT_NEAR(sy, c.sheetY, 1.0 / c.zoom + 1e-9) << c.zoom << " " << c.rotation;
    }
}

TEST_F(ViewTest, AngleOfVectorGivesTheDialsAngles) {
    // a = -(x offset), b = y offset of the pointer from the dial's centre.
    const struct {
        f64 dx, dy, want;
    } cases[] = {
        {10, 0, kQuarterTurn},
        {0, -10, 0.0},
        {0, 10, kHalfTurn},
        {-10, 0, 4.7123889803850005},
        {0, 0, 0.0},
        {10, 10, kHalfTurn - std::atan(1.0)},  // right and below
        {-10, 10, kHalfTurn + std::atan(1.0)}, // left and below
        {10, -10, -std::atan(1.0)},            // right and above
        {-10, -10, kFullTurn + std::atan(1.0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AngleOfVector(-c.dx, c.dy), c.want, 1e-12) << c.dx << "," << c.dy;
    EXPECT_EQ(ClampNonNegative(-5), 0);
    EXPECT_EQ(ClampNonNegative(7), 7);
}

TEST_F(ViewTest, TheDialOpensOnTheSheetPointUnderItsCentre) {
    WatchedSheet s;
    // Zoom 2 shows the middle of the sheet: the view centre is the sheet's.
    viewZoom = 2.0;
    s.tool = 3;
    s.EnterZoomPanDial(1);
    EXPECT_EQ(s.tool, 5u);
    EXPECT_EQ(s.savedToolState, 3u);
    EXPECT_EQ(s.dialMode, 1u);
    EXPECT_EQ(dialX, 360 + 48 - 228);
    EXPECT_EQ(dialY, 288 + 12 - 235);
    EXPECT_NEAR(dialPivotX, 360, 1);
    EXPECT_NEAR(dialPivotY, 288, 1);

    // Open already, or a lasso in progress: nothing happens.
    for (u32 busy : {5u, 2u}) {
        s.tool = busy;
        s.savedToolState = 9;
        s.EnterZoomPanDial(2);
        EXPECT_EQ(s.tool, busy);
        EXPECT_EQ(s.savedToolState, 9u);
    }

    s.tool = 5;
    s.savedToolState = 3;
    s.LeaveZoomPanDial();
    EXPECT_EQ(s.tool, 3u);
    EXPECT_EQ(s.redraws, 1);
}

TEST_F(ViewTest, TheDialOpenedOverTheDeskTakesTheNearestSheetEdge) {
    WatchedSheet s;
    viewZoom = 0.5; // the sheet covers the middle of the view only
    const struct {
        i32 px, py;
        f64 wantX, wantY;
    } cases[] = {{50, 20, 0, 0}, {790, 590, 719, 575}, {400, 20, -1, 0}, {50, 300, 0, -1}};
    for (const auto& c : cases) {
        s.tool = 0;
        pointerX = c.px;
        pointerY = c.py;
        s.EnterZoomPanDial(0);
        EXPECT_EQ(dialX, c.px - 228);
        EXPECT_EQ(dialY, c.py - 235);
        EXPECT_GE(dialPivotX, 0.0);
        EXPECT_LE(dialPivotX, 719.0);
        EXPECT_GE(dialPivotY, 0.0);
        EXPECT_LE(dialPivotY, 575.0);
        if (c.wantX >= 0) {
            EXPECT_EQ(dialPivotX, c.wantX) << c.px;
        }
        if (c.wantY >= 0) {
            EXPECT_EQ(dialPivotY, c.wantY) << c.py;
        }
    }
    pointerX = pointerY = 0;
}
