// The screen overlays: which pixels each one writes, where it stops (the
// screen, the surface, the sheet view), and the rectangles it queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "sheet/sheet_tools.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"

namespace {

constexpr f64 kPi = 3.14159265358979323846;
constexpr u8 kBackground = 200;
constexpr u8 kGuard = 0x5A;
constexpr i32 kPadColumns = 16, kPadRows = 4;

// An 8-bit surface whose rows are padded and which has spare rows below it:
// a write beyond the surface's width or height lands in the guard bytes.
class GuardedSurface : public CAbstractGraphicsSystem {
  public:
    GuardedSurface(i32 w, i32 h)
        : w(w), h(h), bytes(size_t(w + kPadColumns) * (h + kPadRows), kGuard) {
        for (i32 y = 0; y < h; y++)
            std::fill_n(bytes.begin() + size_t(y) * GetPitch(), w, kBackground);
    }
    u32 Flip() override { return 1; }
    u32 Init() override { return 1; }
    u32 Shutdown() override { return 1; }
    u8* Lock() override {
        if (lockFails) return nullptr;
        locks++;
        return bytes.data();
    }
    u32 Unlock() override {
        unlocks++;
        return 1;
    }
    u32 SetVideoMode(i32, i32, u8) override { return 1; }
    u32 SetPalette(const u8*, u32, u32) override { return 1; }
    u32 GetPalette(u8*, u32, u32) override { return 1; }
    i32 GetWidth() override { return w; }
    i32 GetHeight() override { return h; }
    i32 GetPitch() override { return w + kPadColumns; }

    bool GuardsIntact() {
        for (i32 y = 0; y < h + kPadRows; y++)
            for (i32 x = 0; x < GetPitch(); x++)
                if ((x >= w || y >= h) && bytes[size_t(y) * GetPitch() + x] != kGuard) return false;
        return true;
    }
    // The pixels an overlay wrote, row by row.
    std::set<std::pair<i32, i32>> Drawn() {
        std::set<std::pair<i32, i32>> out;
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++) {
                const u8 v = bytes[size_t(y) * GetPitch() + x];
                EXPECT_TRUE(v == kBackground || v == 3) << x << "," << y << " " << int(v);
                if (v == 3) out.insert({x, y});
            }
        return out;
    }
    void Clear() {
        for (i32 y = 0; y < h; y++)
            std::fill_n(bytes.begin() + size_t(y) * GetPitch(), w, kBackground);
    }

    i32 w, h;
    std::vector<u8> bytes;
    bool lockFails = false;
    int locks = 0, unlocks = 0;
};

struct Rect {
    i32 x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

// The sheet tools with their queued rectangles recorded.
struct RecordingTools : SheetTools {
    std::vector<Rect> queued;
    void QueueViewRect(i32 x, i32 y, i32 w, i32 h) override { queued.push_back({x, y, w, h}); }
};

using Pixels = std::set<std::pair<i32, i32>>;

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override { Screen(800, 600, 800, 600); }
    void TearDown() override { SetScreenGeometry(800, 600); }

    // A screen of the given size on a surface of the given size.
    void Screen(u32 screenW, u32 screenH, i32 surfaceW, i32 surfaceH) {
        SetScreenGeometry(screenW, screenH);
        surface = std::make_unique<GuardedSurface>(surfaceW, surfaceH);
        tools.renderTarget = surface.get();
        tools.queued.clear();
    }
    Pixels Drawn() { return surface->Drawn(); }
    bool InView(i32 x, i32 y) {
        return x >= i32(viewX) && x < i32(viewX + viewWidth) && y >= i32(viewY) &&
               y < i32(viewY + viewHeight);
    }

    RecordingTools tools;
    std::unique_ptr<GuardedSurface> surface;
};

} // namespace

// ------------------------------------------------------------ solid line

TEST_F(OverlayTest, SolidLineWritesBothEndsAndQueuesItsBoxGrownByThree) {
    struct Case {
        i32 x0, y0, x1, y1;
        Pixels pixels;
        Rect rect;
    };
    const Pixels steep = {{10, 10}, {10, 11}, {10, 12}, {10, 13}, {11, 14}, {11, 15},
                          {11, 16}, {12, 17}, {12, 18}, {12, 19}, {13, 20}};
    const Case cases[] = {
        // Near the top-left corner the box starts at view (0, 0), full size.
        {10, 10, 13, 20, steep, {0, 0, 9, 16}},
        {13, 20, 10, 10, steep, {0, 0, 9, 16}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}, {0, 0, 11, 8}},
        {200, 300, 200, 300, {{200, 300}}, {149, 285, 6, 6}},
        {100,
         50,
         100,
         54,
         {{100, 50}, {100, 51}, {100, 52}, {100, 53}, {100, 54}},
         {49, 35, 6, 10}},
        {104,
         50,
         100,
         50,
         {{100, 50}, {101, 50}, {102, 50}, {103, 50}, {104, 50}},
         {49, 35, 10, 6}},
        // Rising to the right: the row steps up.
        {100,
         100,
         106,
         97,
         {{100, 100}, {101, 100}, {102, 99}, {103, 99}, {104, 98}, {105, 98}, {106, 97}},
         {49, 82, 12, 9}},
    };
    for (const Case& c : cases) {
        surface->Clear();
        tools.queued.clear();
        tools.DrawOverlayLine(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Drawn(), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        ASSERT_EQ(tools.queued.size(), 1u);
        EXPECT_EQ(tools.queued[0], c.rect);
        EXPECT_EQ(surface->locks, surface->unlocks);
    }
}

TEST_F(OverlayTest, SolidLineStopsAtTheScreenAndTheSurface) {
    // Off the left edge, off the bottom-right corner, and past a surface that
    // is smaller than the screen (as during a resize).
    tools.DrawOverlayLine(-5, 5, 5, 5);
    tools.DrawOverlayLine(790, 590, 830, 610);
    tools.DrawOverlayLine(-300, -200, 1000, 900);
    for (auto [x, y] : Drawn())
        EXPECT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 600);
    EXPECT_TRUE(Drawn().count({0, 5}));
    EXPECT_TRUE(Drawn().count({799, 594}) || Drawn().count({799, 595}));
    EXPECT_TRUE(surface->GuardsIntact());

    Screen(800, 600, 700, 500);
    tools.DrawOverlayLine(690, 10, 710, 10);
    tools.DrawOverlayLine(10, 490, 30, 620);
    tools.DrawOverlayLine(0, 0, 799, 599);
    const Pixels drawn = Drawn();
    EXPECT_TRUE(drawn.count({699, 10}));
    EXPECT_TRUE(surface->GuardsIntact());
}

// -------------------------------------------------- dashes, circle, pixel

TEST_F(OverlayTest, DashedLineNeedsBothEndsOnTheScreen) {
    auto dashes = [](i32 from, i32 to) {
        std::vector<i32> v;
        for (i32 i = 0; from + i <= to; i++)
            if (i % 8 < 4) v.push_back(from + i);
        return v;
    };
    // Ending on the last column, from either end: the dashes count from the
    // smaller x.
    for (auto [x0, x1] : {std::pair{780, 799}, {799, 780}}) {
        surface->Clear();
        tools.DrawDashedLine(x0, 100, x1, 100);
        Pixels want;
        for (i32 x : dashes(780, 799))
            want.insert({x, 100});
        EXPECT_EQ(Drawn(), want);
    }
    surface->Clear();
    tools.DrawDashedLine(100, 580, 100, 599);
    Pixels want;
    for (i32 y : dashes(580, 599))
        want.insert({100, y});
    EXPECT_EQ(Drawn(), want);
    // One coordinate beyond the screen, or equal ends: nothing.
    surface->Clear();
    for (auto [x0, y0, x1, y1] : {std::array{780, 100, 800, 100},
                                  {100, 580, 100, 600},
                                  {-1, 10, 20, 30},
                                  {10, -1, 20, 30},
                                  {50, 50, 50, 50}})
        tools.DrawDashedLine(x0, y0, x1, y1);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(tools.queued.empty());
    // A slanted one: 4 on and 4 off along 22.4 unit steps from the first
    // pixel, the end point itself left out; of the 12 samples drawn, three
    // pairs share a pixel.
    tools.DrawDashedLine(10, 10, 30, 20);
    const Pixels slanted = Drawn();
    EXPECT_EQ(slanted.size(), 9u);
    EXPECT_TRUE(slanted.count({10, 10}));
    EXPECT_FALSE(slanted.count({30, 20}));
    EXPECT_TRUE(std::all_of(slanted.begin(), slanted.end(),
                            [](auto p) { return p.first >= 10 && p.first < 30; }));
}

TEST_F(OverlayTest, HandleCircleIsSixteenPixelsOrNothing) {
    tools.DrawHandleCircle(100, 100);
    const Pixels ring = {{99, 97},   {100, 97}, {101, 97},  {98, 98},  {102, 98},  {97, 99},
                         {103, 99},  {97, 100}, {103, 100}, {97, 101}, {103, 101}, {98, 102},
                         {102, 102}, {99, 103}, {100, 103}, {101, 103}};
    EXPECT_EQ(Drawn(), ring);
    struct Case {
        i32 x, y;
        bool drawn;
    };
    for (const Case& c : {Case{3, 100, false},
                          {4, 100, true},
                          {796, 100, true},
                          {797, 100, false},
                          {100, 3, false},
                          {100, 4, true},
                          {100, 596, true},
                          {100, 597, false}}) {
        surface->Clear();
        tools.DrawHandleCircle(c.x, c.y);
        EXPECT_EQ(Drawn().size(), c.drawn ? 16u : 0u) << c.x << "," << c.y;
    }
    // On a surface smaller than the screen the surface decides.
    Screen(800, 600, 700, 500);
    tools.DrawHandleCircle(697, 100);
    tools.DrawHandleCircle(100, 497);
    EXPECT_TRUE(Drawn().empty());
    tools.DrawHandleCircle(696, 496);
    EXPECT_EQ(Drawn().size(), 16u);
    EXPECT_TRUE(tools.queued.empty());
}

TEST_F(OverlayTest, PixelPlotWritesOnlyInsideTheScreenAndTheSurface) {
    Screen(800, 600, 700, 650);
    u8* pixels = surface->Lock();
    for (auto [x, y] : {std::pair{10, 10},
                        {-1, 0},
                        {0, -1},
                        {699, 599},
                        {700, 10},
                        {750, 10},
                        {10, 600},
                        {10, 640}})
        tools.PlotOverlayPixel(x, y, pixels);
    tools.PlotOverlayPixel(20, 20, nullptr);
    surface->Unlock();
    EXPECT_EQ(Drawn(), (Pixels{{10, 10}, {699, 599}}));
    EXPECT_TRUE(surface->GuardsIntact());
}

// ------------------------------------------------------------ rotation arc

TEST_F(OverlayTest, RotationArcAtNoTurnHasOnlyItsRadiusLine) {
    // The angle folds to just above a full turn: no samples, and the radius
    // ends at (cx + r, cy - 1) because the sine there is a tiny positive.
    tools.SheetPointerX = 400;
    tools.SheetPointerY = 300;
    tools.DrawRotationArc(400, 300, 0.0, 50);
    RecordingTools reference;
    GuardedSurface refSurface(800, 600);
    reference.renderTarget = &refSurface;
    reference.DrawOverlayLine(400, 300, 450, 299);
    EXPECT_EQ(Drawn(), refSurface.Drawn());
    EXPECT_EQ(tools.queued, reference.queued);
    // With the pointer outside the circle nothing at all.
    surface->Clear();
    tools.queued.clear();
    tools.SheetPointerX = 460;
    tools.DrawRotationArc(400, 300, 0.0, 50);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(tools.queued.empty());
}

TEST_F(OverlayTest, RotationArcAtHalfATurnIsTheUpperHalfInDashes) {
    // 262 samples from the right-hand end, six on and six off: 132 plotted,
    // far enough apart at radius 200 to be distinct pixels.
    tools.SheetPointerX = 0;
    tools.SheetPointerY = 0;
    tools.DrawRotationArc(400, 300, 3.14159265359, 200);
    const Pixels drawn = Drawn();
    EXPECT_EQ(drawn.size(), 132u);
    EXPECT_TRUE(drawn.count({600, 300})); // the first sample, on the right
    for (auto [x, y] : drawn) {
        EXPECT_LE(y, 300);
        EXPECT_NEAR(std::hypot(x - 400, y - 300), 200.0, 1.5);
        // Samples 6..11 are the first gap: nothing between rows 272 and 287.
        if (x > 500) {
            EXPECT_FALSE(y >= 272 && y <= 287) << x << "," << y;
        }
    }
    // The last plotted sample (257) is near the left-hand end.
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](auto p) { return p.first <= 201; }));
    EXPECT_TRUE(tools.queued.empty());
}

TEST_F(OverlayTest, RotationArcRunsFromTheRightTheShortWayToTheAngle) {
    // Screen angles: y points down, so a positive angle turns clockwise.
    const i32 cx = 400, cy = 300, r = 150;
    for (f64 angle : {0.5, 1.2, 2.0, 3.0, -0.5, -1.2, -2.0, -3.0, 4.0, 5.5, 7.0, -7.0}) {
        surface->Clear();
        tools.queued.clear();
        tools.SheetPointerX = cx + 10; // inside: the radius line too
        tools.SheetPointerY = cy;
        tools.DrawRotationArc(cx, cy, angle, r);
        const f64 want = std::remainder(angle, 2 * kPi); // -pi..pi
        int onArc = 0;
        for (auto [x, y] : Drawn()) {
            const f64 d = std::hypot(x - cx, y - cy);
            if (d < r - 2) continue; // the radius line
            onArc++;
            const f64 at = std::atan2(f64(y - cy), f64(x - cx));
            // Between 0 and the angle, on the angle's side.
            EXPECT_LE(std::fabs(at), std::fabs(want) + 0.02) << angle;
            if (std::fabs(at) > 0.02) {
                EXPECT_EQ(at > 0, want > 0) << angle << " " << x << "," << y;
            }
        }
        EXPECT_GT(onArc, 3) << angle;
        // The radius line ends on the circle at the angle.
        ASSERT_EQ(tools.queued.size(), 1u) << angle;
        const f64 ex = cx + r * std::cos(want), ey = cy + r * std::sin(want);
        const Pixels drawn = Drawn();
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](auto p) {
            return std::hypot(p.first - ex, p.second - ey) < 1.5;
        })) << angle;
    }
}

TEST_F(OverlayTest, RotationArcNearTheEdgeStaysOnTheSurface) {
    Screen(800, 600, 640, 480);
    tools.SheetPointerX = 630;
    tools.SheetPointerY = 470;
    for (f64 angle : {0.3, 2.0, -2.5, -0.7})
        tools.DrawRotationArc(630, 470, angle, 300);
    tools.DrawRotationArc(5, 5, 2.0, 300);
    EXPECT_FALSE(Drawn().empty());
    EXPECT_TRUE(surface->GuardsIntact());
    // An angle that is not finite draws nothing and does not hang.
    surface->Clear();
    tools.DrawRotationArc(300, 300, std::numeric_limits<f64>::infinity(), 50);
    tools.DrawRotationArc(300, 300, std::nan(""), 50);
    tools.DrawRotationArc(300, 300, 1e300, 50);
    EXPECT_TRUE(Drawn().empty());
}

// ------------------------------------------------- rectangle and guides

TEST_F(OverlayTest, DashedRectNeedsThirtyTwoAndLeavesItsLastCorner) {
    tools.DrawDashedRect(100, 100, 120, 111); // 20 + 11 = 31: nothing
    tools.DrawDashedRect(100, 100, 100, 100);
    EXPECT_TRUE(Drawn().empty());
    tools.DrawDashedRect(120, 112, 100, 100); // 20 + 12, corners given either way
    Pixels want;
    for (i32 i : {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19}) {
        want.insert({100 + i, 100});
        want.insert({100 + i, 112});
    }
    for (i32 j : {0, 1, 2, 3, 8, 9, 10, 11}) {
        want.insert({100, 100 + j});
        want.insert({120, 100 + j});
    }
    EXPECT_EQ(Drawn(), want);
    EXPECT_FALSE(Drawn().count({120, 112}));
    EXPECT_TRUE(tools.queued.empty());
}

TEST_F(OverlayTest, DashedRectShowsOnlyInsideTheView) {
    tools.DrawDashedRect(20, 2, 90, 40);
    tools.DrawDashedRect(700, 500, 900, 700);
    tools.DrawDashedRect(-5000, -5000, 5000, 5000);
    const Pixels drawn = Drawn();
    EXPECT_FALSE(drawn.empty());
    for (auto [x, y] : drawn)
        EXPECT_TRUE(InView(x, y)) << x << "," << y;
    // The dashes keep their count from the corner outside the view.
    EXPECT_TRUE(drawn.count({52, 40}));  // i = 32
    EXPECT_FALSE(drawn.count({48, 40})); // i = 28
    EXPECT_TRUE(surface->GuardsIntact());
}

TEST_F(OverlayTest, DiagonalGuidesCrossTheViewAndQueueTheirTwoParts) {
    auto diagonal = [&](i32 x, i32 y, i32 dir) {
        Pixels p;
        for (i32 i = -2000; i <= 2000; i++)
            if (InView(x + i, y + dir * i)) p.insert({x + i, y + dir * i});
        return p;
    };
    tools.DrawRisingDiagonalGuide(300, 200);
    EXPECT_EQ(Drawn(), diagonal(300, 200, -1));
    EXPECT_EQ(tools.queued, (std::vector<Rect>{{0, 188, 253, 388}, {252, 0, 468, 188}}));

    surface->Clear();
    tools.queued.clear();
    tools.DrawFallingDiagonalGuide(300, 200);
    EXPECT_EQ(Drawn(), diagonal(300, 200, 1));
    EXPECT_EQ(tools.queued, (std::vector<Rect>{{0, 0, 252, 188}, {252, 188, 468, 388}}));

    // Outside the view the rising guide does nothing; the falling one draws
    // the part of its line that crosses the view.
    surface->Clear();
    tools.queued.clear();
    tools.DrawRisingDiagonalGuide(20, 30);
    tools.DrawRisingDiagonalGuide(300, 590);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(tools.queued.empty());
    tools.DrawFallingDiagonalGuide(20, 30);
    EXPECT_EQ(Drawn(), diagonal(20, 30, 1));
    EXPECT_TRUE(Drawn().count({48, 58}));
    EXPECT_EQ(tools.queued, (std::vector<Rect>{{0, 0, -28, 18}, {-28, 18, 748, 558}}));
}

TEST_F(OverlayTest, DiagonalGuidesStayOnASmallerSurface) {
    Screen(800, 600, 500, 400);
    tools.DrawRisingDiagonalGuide(450, 350);
    tools.DrawFallingDiagonalGuide(450, 350);
    tools.DrawFallingDiagonalGuide(100, 50);
    const Pixels drawn = Drawn();
    EXPECT_TRUE(drawn.count({450, 350}));
    EXPECT_TRUE(drawn.count({499, 301}));
    EXPECT_TRUE(surface->GuardsIntact());
}

TEST_F(OverlayTest, ScaleGuideCurveKeepsTheAreaAndStaysInTheView) {
    // K = 50 x 100, asymptotes at c = 100 and r = 50: through (200, 100),
    // (300, 75) and (150, 150).
    tools.DrawScaleGuideCurve(200, 100, 300, 150);
    Pixels drawn = Drawn();
    for (auto p : {std::pair{200, 100}, {300, 75}, {150, 150}, {125, 250}, {600, 60}})
        EXPECT_TRUE(drawn.count(p)) << p.first << "," << p.second;
    for (auto [x, y] : drawn) {
        EXPECT_TRUE(InView(x, y));
        EXPECT_NEAR(f64(x - 100) * (y - 50), 5000.0, std::max(x - 100, y - 50) + 1.0);
    }
    // No gaps: every pixel but the two ends has a neighbour on each side.
    for (auto [x, y] : drawn) {
        int neighbours = 0;
        for (i32 dy = -1; dy <= 1; dy++)
            for (i32 dx = -1; dx <= 1; dx++)
                neighbours += (dx || dy) && drawn.count({x + dx, y + dy});
        EXPECT_GE(neighbours, 1) << x << "," << y;
    }
    // Asymptotes left of and above the view: only the view's part.
    surface->Clear();
    tools.DrawScaleGuideCurve(60, 20, 100, 40);
    drawn = Drawn();
    EXPECT_TRUE(drawn.count({60, 20}));
    for (auto [x, y] : drawn)
        EXPECT_TRUE(InView(x, y)) << x << "," << y;
    // Not a box growing right and down: nothing.
    surface->Clear();
    tools.DrawScaleGuideCurve(200, 100, 200, 150);
    tools.DrawScaleGuideCurve(200, 100, 300, 100);
    tools.DrawScaleGuideCurve(300, 150, 200, 100);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(tools.queued.empty());
    EXPECT_TRUE(surface->GuardsIntact());
}

// ------------------------------------------------------- no surface lock

TEST_F(OverlayTest, WithoutALockNothingIsDrawnOrQueued) {
    surface->lockFails = true;
    tools.SheetPointerX = 400;
    tools.SheetPointerY = 300;
    tools.DrawOverlayLine(10, 10, 100, 100);
    tools.DrawDashedLine(10, 10, 100, 100);
    tools.DrawHandleCircle(100, 100);
    tools.DrawRotationArc(400, 300, 1.0, 50);
    tools.DrawDashedRect(100, 100, 200, 200);
    tools.DrawRisingDiagonalGuide(300, 200);
    tools.DrawFallingDiagonalGuide(300, 200);
    tools.DrawScaleGuideCurve(200, 100, 300, 150);
    surface->lockFails = false;
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(tools.queued.empty());
    EXPECT_EQ(surface->unlocks, 0);
}
