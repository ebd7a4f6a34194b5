// The stroke rasterisers: the values they lay, where they lay them, the
// window each sweep visits, and the sheet's edges. Besides the real paint
// tables the tests use three of their own: one that records the new value
// (so the raw pen value shows), one that counts visits, and one that turns
// every visited pixel to paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "sheet/paint_tables.h"
#include "sheet/sheet_tools.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"

namespace {

enum class Kind { Hard, Smooth, Eraser };

const char* Name(Kind k) {
    return k == Kind::Hard ? "hard" : k == Kind::Smooth ? "smooth" : "eraser";
}

std::array<u8, 65536> MakeTable(int rule) {
    std::array<u8, 65536> t{};
    for (u32 o = 0; o < 256; o++)
        for (u32 n = 0; n < 256; n++)
            t[o * 256 + n] = rule == 0 ? u8(n) : rule == 1 ? u8(o + 1) : BlankPaper;
    return t;
}
const std::array<u8, 65536> kRecordNew = MakeTable(0); // the pixel becomes the new value
const std::array<u8, 65536> kCountVisits = MakeTable(1);
const std::array<u8, 65536> kClobber = MakeTable(2);

// A pixel and its value.
struct Pixel {
    i64 c, r;
    u8 v;
    bool operator==(const Pixel& o) const { return c == o.c && r == o.r && v == o.v; }
};
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << p.c << "," << p.r << ")=" << int(p.v);
}

constexpr f64 kFullShade = 63.0 / 64.0;
// Bytes after the sheet that no stroke may reach: more rows than any window.
constexpr size_t kGuardRows = 32;
constexpr u8 kGuard = 0xA5;

class StrokeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { BuildPaintTables(); }
    void SetUp() override { NewSheet(40, 30, BlankPaper); }
    void TearDown() override {
        s.reset();
        sheetWidth = 720;
        sheetHeight = 576;
        keyState[kKeyLShift] = keyState[kKeyRShift] = 0;
    }

    // A sheet of W x H filled with `fill`, its sheet and layout sheet each
    // followed by guard bytes.
    void NewSheet(u32 W, u32 H, u8 fill) {
        s.reset();
        sheetWidth = W;
        sheetHeight = H;
        s = std::make_unique<SheetTools>();
        ASSERT_TRUE(s->ResizePixelBuffers());
        for (PixelBuffer* b : {&s->sheet, &s->layoutSheet}) {
            PixelBuffer guarded;
            ASSERT_TRUE(PixelBuffer::Allocate(size_t(W) * H + kGuardRows * W, kGuard, guarded));
            std::memset(guarded.data(), fill, size_t(W) * H);
            b->Swap(guarded);
        }
        s->PenColour = BlankPaper;
        s->Antialias = 1;
        s->layoutEditing = 0;
    }
    bool GuardsIntact() {
        for (PixelBuffer* b : {&s->sheet, &s->layoutSheet})
            for (size_t i = size_t(sheetWidth) * sheetHeight; i < b->size(); i++)
                if ((*b)[i] != kGuard) return false;
        return true;
    }
    u8& At(i64 c, i64 r) { return s->sheet[size_t(r) * sheetWidth + size_t(c)]; }
    void Fill(u8 v) { std::memset(s->sheet.data(), v, size_t(sheetWidth) * sheetHeight); }
    std::vector<u8> Sheet() const {
        return std::vector<u8>(s->sheet.data(), s->sheet.data() + size_t(sheetWidth) * sheetHeight);
    }

    void Draw(Kind k, f64 x0, f64 y0, f64 x1, f64 y1, f64 s0, f64 s1, f64 r0, f64 r1,
              const u8* table) {
        switch (k) {
        case Kind::Hard:
            s->DrawStrokeSegment(x0, y0, x1, y1, s0, s1, r0, r1, table);
            break;
        case Kind::Smooth:
            s->DrawStrokeSegmentAA(x0, y0, x1, y1, s0, s1, r0, r1, table);
            break;
        case Kind::Eraser:
            s->DrawEraserSegment(x0, y0, x1, y1, s0, s1, r0, r1, table);
            break;
        }
    }

    // The pixels that differ from `before`, row by row.
    std::vector<Pixel> Changes(const std::vector<u8>& before) {
        std::vector<Pixel> out;
        for (i64 r = 0; r < sheetHeight; r++)
            for (i64 c = 0; c < sheetWidth; c++)
                if (At(c, r) != before[size_t(r) * sheetWidth + c]) out.push_back({c, r, At(c, r)});
        return out;
    }

    std::unique_ptr<SheetTools> s;
};

} // namespace

// ------------------------------------------------------- worked segments

TEST_F(StrokeTest, WorkedSegmentsLayTheirValuesOnExactlyTheirPixels) {
    struct Case {
        Kind kind;
        u8 paper;   // every pixel before the stroke
        u32 smooth; // Antialias
        f64 x0, y0, x1, y1, radius;
        std::vector<Pixel> expected;
    };
    const u8* paint = PaintTable;
    const Case cases[] = {
        // Black on blank paper, thinnest pen, full shade.
        {Kind::Hard, 127, 1, 10, 10, 11, 10, 0, {{10, 10, 64}, {11, 10, 64}}},
        // Distance 0 is not below R - 1 = -0.2: the edge value 77.3875.
        {Kind::Smooth, 127, 1, 10, 10, 11, 10, 0, {{10, 10, 77}, {11, 10, 77}}},
        // Coinciding ends: only the hard pen leaves its start dot.
        {Kind::Hard, 127, 1, 10, 10, 10, 10, 0, {{10, 10, 64}}},
        {Kind::Smooth, 127, 1, 10, 10, 10, 10, 0, {}},
        {Kind::Eraser, 64, 0, 10, 10, 10, 10, 0, {}},
        // Working radius 1.05: the four direct neighbours, not the diagonal.
        {Kind::Hard,
         127,
         1,
         10,
         10,
         10,
         10,
         3.0 / 12,
         {{10, 9, 64}, {9, 10, 64}, {10, 10, 64}, {11, 10, 64}, {10, 11, 64}}},
        // Erasing black ink 64: 126 (paper) with a hard edge, 113 (black of
        // shade 49) with the smooth edge.
        {Kind::Eraser, 64, 0, 10, 10, 11, 10, 0, {{10, 10, 127}, {11, 10, 127}}},
        {Kind::Eraser, 64, 1, 10, 10, 11, 10, 0, {{10, 10, 113}, {11, 10, 113}}},
        // On black ink the darker shade stays, and the rest of the window
        // passes through unchanged: 64 and 77 beat shade 36, 77 loses to
        // shade 6; erasing blank paper leaves paper.
        {Kind::Hard, 100, 1, 10, 10, 11, 10, 0, {{10, 10, 64}, {11, 10, 64}}},
        {Kind::Smooth, 100, 1, 10, 10, 11, 10, 0, {{10, 10, 77}, {11, 10, 77}}},
        {Kind::Smooth, 70, 1, 10, 10, 11, 10, 0, {}},
        {Kind::Eraser, 127, 1, 10, 10, 11, 10, 0, {}},
    };
    for (const Case& c : cases) {
        Fill(c.paper);
        s->Antialias = c.smooth;
        const auto before = Sheet();
        Draw(c.kind, c.x0, c.y0, c.x1, c.y1, kFullShade, kFullShade, c.radius, c.radius,
             c.kind == Kind::Eraser ? EraseTable : paint);
        EXPECT_EQ(Changes(before), c.expected)
            << Name(c.kind) << " (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
    }
}

TEST_F(StrokeTest, FullShadeGivesTheDarkestValueOfEachInkGroup) {
    struct Case {
        u32 penColour;
        u32 layout; // layoutEditing: the layout sheet is the target
        u8 paper;
        u8 darkest;
    };
    for (const Case& c : {Case{127, 0, 127, 64}, {191, 0, 127, 128}, {255, 1, 255, 192}})
        for (Kind k : {Kind::Hard, Kind::Smooth}) {
            NewSheet(40, 30, 127);
            std::memset(s->layoutSheet.data(), c.paper, size_t(sheetWidth) * sheetHeight);
            s->PenColour = c.penColour;
            s->layoutEditing = c.layout;
            // Radius 1: (10, 10) lies well inside the edge.
            Draw(k, 10, 10, 20, 10, kFullShade, kFullShade, 1.0, 1.0, PaintTable);
            PixelBuffer& target = c.layout ? s->layoutSheet : s->sheet;
            PixelBuffer& other = c.layout ? s->sheet : s->layoutSheet;
            EXPECT_EQ(target[10 * sheetWidth + 15], c.darkest) << Name(k) << " " << c.penColour;
            // The other buffer is never touched.
            for (size_t i = 0; i < size_t(sheetWidth) * sheetHeight; i++)
                ASSERT_EQ(other[i], 127) << Name(k) << " " << i;
        }
}

TEST_F(StrokeTest, SmoothEdgeFallsOffLinearlyBetweenRMinusOneAndR) {
    // Working radius 2 round a row at y = 10.5, half shade: rows at distance
    // 0.5 get the full shade, at 1.5 half of it, at 2.5 nothing.
    s->PenColour = 127;
    Draw(Kind::Smooth, 5, 10.5, 30, 10.5, 0.5, 0.5, 1.2, 1.2, kRecordNew.data());
    const std::pair<i64, u8> rows[] = {{7, 127}, {8, 127},  {9, 111}, {10, 95},
                                       {11, 95}, {12, 111}, {13, 127}};
    for (auto [r, v] : rows)
        EXPECT_EQ(At(15, r), v) << "row " << r;
    // At exactly R the value is the paper of the group; at R - 1 the full shade.
    Draw(Kind::Smooth, 5, 20, 30, 20, 0.5, 0.5, 1.2, 1.2, kRecordNew.data());
    EXPECT_EQ(At(15, 22), 127);
    EXPECT_EQ(At(15, 21), 95);
    EXPECT_EQ(At(15, 20), 95);
}

TEST_F(StrokeTest, ShadeAndRadiusRunAlongTheSegment) {
    // From no shade to full over 20 pixels: at column 15 (t = 10.4) the shade
    // is 0.511875, so the hard pen lays 94 and the smooth one 101.
    Draw(Kind::Hard, 5, 10, 25, 10, 0.0, kFullShade, 0, 0, kRecordNew.data());
    EXPECT_EQ(At(15, 10), 94);
    Draw(Kind::Smooth, 5, 20, 25, 20, 0.0, kFullShade, 0, 0, kRecordNew.data());
    EXPECT_EQ(At(15, 20), 101);
    // The radius grows from 0.8 to 3.2: two rows below the line the ink
    // starts between columns 14 (R 1.928) and 15 (R 2.048).
    NewSheet(40, 30, 127);
    Draw(Kind::Hard, 5, 10, 25, 10, kFullShade, kFullShade, 0, 2.4, PaintTable);
    EXPECT_EQ(At(14, 12), 127);
    EXPECT_EQ(At(15, 12), 64);
    EXPECT_EQ(At(16, 12), 64);
}

TEST_F(StrokeTest, FaintestEraserChangesNothing) {
    // Shade 1/64 gives 64.984375, truncated to 64: the value that changes nothing.
    Draw(Kind::Eraser, 5, 10, 25, 12, 1.0 / 64, 1.0 / 64, 2, 2, kRecordNew.data());
    for (u8 v : Sheet())
        ASSERT_TRUE(v == 64 || v == 127) << int(v);
    Fill(80);
    const auto before = Sheet();
    Draw(Kind::Eraser, 5, 10, 25, 12, 1.0 / 64, 1.0 / 64, 2, 2, EraseTable);
    EXPECT_TRUE(Changes(before).empty());
}

TEST_F(StrokeTest, NoShadeAtEitherEndTouchesNothing) {
    for (Kind k : {Kind::Hard, Kind::Smooth, Kind::Eraser}) {
        const auto before = Sheet();
        Draw(k, 10, 10, 20, 15, 0.0, 0.0, 2, 2, kClobber.data());
        Draw(k, 10, 10, 10, 10, 0.0, 0.0, 2, 2, kClobber.data());
        EXPECT_TRUE(Changes(before).empty()) << Name(k);
    }
    // One end with shade is enough to sweep.
    Fill(100);
    const auto before = Sheet();
    Draw(Kind::Smooth, 10, 10, 20, 15, 0.0, 0.5, 2, 2, kClobber.data());
    EXPECT_FALSE(Changes(before).empty());
}

// -------------------------------------------------------- the swept window

TEST_F(StrokeTest, EveryPixelOfTheWindowPassesThroughTheTable) {
    // From (10, 10) to (11, 10), radius 0: the sweep steps at t = -k x 0.8
    // onward, one column each, n from 10 - W to below 10 + W.
    struct Case {
        Kind kind;
        i64 colFrom, colTo, rowFrom, rowTo; // the sweep, inclusive
        bool dot;                           // plus the start dot
    };
    for (const Case& c : {Case{Kind::Hard, 8, 12, 0, 19, true},
                          {Kind::Smooth, 8, 12, 0, 19, false},
                          {Kind::Eraser, 7, 12, 0, 29, false}}) {
        Fill(0);
        Draw(c.kind, 10, 10, 11, 10, kFullShade, kFullShade, 0, 0, kCountVisits.data());
        int bad = 0;
        for (i64 r = 0; r < sheetHeight; r++)
            for (i64 col = 0; col < sheetWidth; col++) {
                const int inSweep =
                    col >= c.colFrom && col <= c.colTo && r >= c.rowFrom && r <= c.rowTo;
                const int inDot = c.dot && col < 20 && r < 20;
                bad += At(col, r) != inSweep + inDot;
            }
        EXPECT_EQ(bad, 0) << Name(c.kind);
        EXPECT_TRUE(GuardsIntact());
    }
}

TEST_F(StrokeTest, VisitsStayWithinTheSweepBound) {
    // One segment visits at most (k(R0 + R1) + M + 1)(2W + 1) pixels, besides
    // the hard pen's start dot of at most 20 x 21.
    NewSheet(200, 120, 0);
    struct Seg {
        f64 x0, y0, x1, y1, r0, r1;
    };
    const Seg segs[] = {{50, 60, 80, 70, 2, 5},      {50, 60, 60, 100, 5.25, 0.5},
                        {80.5, 30, 80.5, 70, 3, 3},  {20, 40.25, 120, 40.25, 1, 4},
                        {100, 60, 70.3, 49.9, 4, 2}, {30.7, 90.2, 31.1, 60.6, 5.25, 5.25}};
    for (Kind k : {Kind::Hard, Kind::Smooth, Kind::Eraser})
        for (const Seg& g : segs) {
            Fill(0);
            Draw(k, g.x0, g.y0, g.x1, g.y1, 0.5, 0.5, g.r0, g.r1, kCountVisits.data());
            size_t visits = 0;
            for (u8 v : Sheet())
                visits += v;
            const bool eraser = k == Kind::Eraser;
            const f64 kk = eraser ? 3 : 2, W = eraser ? 25 : 10;
            const f64 R0 = eraser ? g.r0 * 1.8 + 0.8 : g.r0 + 0.8;
            const f64 R1 = eraser ? g.r1 * 1.8 + 0.8 : g.r1 + 0.8;
            const f64 M = std::max(std::fabs(g.x1 - g.x0), std::fabs(g.y1 - g.y0));
            const f64 bound = (kk * (R0 + R1) + M + 1) * (2 * W + 1) + (k == Kind::Hard ? 441 : 0);
            EXPECT_LE(f64(visits), bound) << Name(k) << " " << g.x0 << "," << g.y0;
            EXPECT_GT(visits, 0u);
        }
}

TEST_F(StrokeTest, StraightSegmentsWithFractionalEndsSwitchToTheirCaps) {
    // The hard pen decides body or cap by the sweep position t, the others by
    // the pixel's own column. At column 10 the sweep of a segment starting at
    // x = 10.8 (radius 0.65, t = 0.1) is already in the body, while the pixel
    // still lies before the start: (10, 10) is 1.3 from the line but 1.526
    // from the start point, against a working radius of 1.45.
    struct Case {
        Kind kind;
        f64 x0, x1;
        u8 at10, at11; // (10, 10), (11, 10) afterwards
    };
    const Case cases[] = {
        {Kind::Hard, 10.8, 20.8, 64, 64},
        {Kind::Smooth, 10.8, 20.8, 127, 117},
        // Drawn the other way, the hard pen reaches column 10 at t past the
        // end: cap there too.
        {Kind::Hard, 20.8, 10.8, 127, 64},
    };
    for (const Case& c : cases) {
        Fill(127);
        Draw(c.kind, c.x0, 8.7, c.x1, 8.7, kFullShade, kFullShade, 0.65, 0.65, PaintTable);
        EXPECT_EQ(At(10, 10), c.at10) << Name(c.kind) << " from " << c.x0;
        EXPECT_EQ(At(11, 10), c.at11) << Name(c.kind) << " from " << c.x0;
    }
    // The eraser likewise goes by the pixel: radius 0.25 (working 1.25), the
    // first sweep step in the body at t = 0.25 reaches column 10 from x = 10.7.
    Fill(64);
    s->Antialias = 0;
    Draw(Kind::Eraser, 10.7, 8.9, 20.7, 8.9, kFullShade, kFullShade, 0.25, 0.25, EraseTable);
    EXPECT_EQ(At(10, 10), 64);  // 1.304 from the start point
    EXPECT_EQ(At(11, 10), 127); // 1.1 from the line
}

// ---------------------------------------------------------- sheet edges

TEST_F(StrokeTest, SegmentsOffTheSheetWriteOnlyInsideIt) {
    // A wide sheet, so that a write that wrapped round a row edge would land
    // far from the stroke.
    NewSheet(120, 60, 0);
    struct Seg {
        f64 x0, y0, x1, y1;
    };
    const Seg segs[] = {
        {-8, 20, 4, 24},        {-30, 10, -20, 50},       {115, 5, 130, 40},
        {60, -6, 70, 3},        {60, 55, 64, 70},         {-5, -5, 125, 65},
        {-40, 30, -40, 31},     {130, -10, 130, 80},      {-100, -100, 300, 300},
        {50.5, -0.5, 50.5, -9}, {-3.2, 30.6, -0.4, 30.6},
    };
    for (Kind k : {Kind::Hard, Kind::Smooth, Kind::Eraser})
        for (const Seg& g : segs) {
            Fill(0);
            Draw(k, g.x0, g.y0, g.x1, g.y1, 0.5, 0.5, 5.25, 5.25, kCountVisits.data());
            ASSERT_TRUE(GuardsIntact()) << Name(k) << " " << g.x0 << "," << g.y0;
            // Every visited pixel lies within the window's reach of the segment.
            const f64 reach = (k == Kind::Eraser ? 25 + 3 * 10.25 : 10 + 2 * 6.05) * 1.5;
            const f64 dx = g.x1 - g.x0, dy = g.y1 - g.y0, L2 = dx * dx + dy * dy;
            for (i64 r = 0; r < sheetHeight; r++)
                for (i64 c = 0; c < sheetWidth; c++) {
                    if (!At(c, r)) continue;
                    const f64 u = std::clamp(((c - g.x0) * dx + (r - g.y0) * dy) / L2, 0.0, 1.0);
                    const f64 d = std::hypot(c - (g.x0 + u * dx), r - (g.y0 + u * dy));
                    ASSERT_LE(d, reach)
                        << Name(k) << " (" << c << "," << r << ") for " << g.x0 << "," << g.y0;
                }
        }
    // Wholly outside and beyond every window: nothing at all.
    for (Kind k : {Kind::Hard, Kind::Smooth, Kind::Eraser}) {
        Fill(0);
        Draw(k, -60, 10, -70, 40, 0.5, 0.5, 5.25, 5.25, kCountVisits.data());
        Draw(k, 10, 200, 90, 190, 0.5, 0.5, 5.25, 5.25, kCountVisits.data());
        for (u8 v : Sheet())
            ASSERT_EQ(v, 0) << Name(k);
    }
}

TEST_F(StrokeTest, AMajorCoordinateJustAboveTheSheetReachesTheFirstRow) {
    // A vertical segment ending at y = -0.5: the sweep steps at a = -0.1 and
    // a = 0.9 both truncate to row 0, which is visited twice, with the end
    // cap's distance 0.5 each time.
    Fill(0);
    Draw(Kind::Smooth, 5, -3.5, 5, -0.5, kFullShade, kFullShade, 0, 0, kCountVisits.data());
    EXPECT_EQ(At(5, 0), 2);
    EXPECT_EQ(At(5, 1), 0);
    Fill(127);
    Draw(Kind::Smooth, 5, -3.5, 5, -0.5, kFullShade, kFullShade, 0, 0, PaintTable);
    // (-63 x ((0.8 - 0.5) x 63/64)) + 127 = 108.39...
    EXPECT_EQ(At(5, 0), 108);
    EXPECT_EQ(At(4, 0), 127);
}

TEST_F(StrokeTest, ArgumentsNoPenCanGiveDrawNothing) {
    const f64 inf = std::numeric_limits<f64>::infinity(), nan = std::nan("");
    struct Seg {
        f64 x0, y0, x1, y1, s0, r0;
    };
    const Seg segs[] = {{nan, 10, 20, 10, 0.5, 1},   {10, 10, inf, 10, 0.5, 1},
                        {10, 10, 20, 10, nan, 1},    {10, 10, 20, 10, 0.5, inf},
                        {10, 10, 20, 10, 0.5, 1e12}, {-1e15, 10, 1e15, 10, 0.5, 1},
                        {10, 10, 20, 10, 1e30, 1}};
    for (Kind k : {Kind::Hard, Kind::Smooth, Kind::Eraser})
        for (const Seg& g : segs) {
            const auto before = Sheet();
            Draw(k, g.x0, g.y0, g.x1, g.y1, g.s0, g.s0, g.r0, g.r0, kClobber.data());
            EXPECT_TRUE(Changes(before).empty()) << Name(k) << " " << g.x0 << " " << g.r0;
        }
    // A null table, or a sheet buffer smaller than the sheet, draws nothing.
    s->DrawStrokeSegment(10, 10, 20, 10, 0.5, 0.5, 1, 1, nullptr);
    PixelBuffer small;
    ASSERT_TRUE(PixelBuffer::Allocate(16, 127, small));
    s->sheet.Swap(small);
    s->DrawStrokeSegment(10, 10, 20, 10, 0.5, 0.5, 1, 1, kClobber.data());
    for (size_t i = 0; i < 16; i++)
        EXPECT_EQ(s->sheet[i], 127);
}

// ------------------------------------------------------------- the eraser

TEST_F(StrokeTest, EraserWithShiftTakesOutBlueInkOnly) {
    // Bands of black, blue and red ink across the path of the eraser.
    for (u8 shiftKey : {u8(kKeyLShift), u8(kKeyRShift)}) {
        for (i64 r = 0; r < sheetHeight; r++)
            for (i64 c = 0; c < sheetWidth; c++)
                At(c, r) = c < 13 ? 80 : c < 26 ? 150 : 200;
        keyState[shiftKey] = 1;
        const auto before = Sheet();
        Draw(Kind::Eraser, 2, 15, 38, 15, kFullShade, kFullShade, 2, 2, kClobber.data());
        keyState[shiftKey] = 0;
        int blueErased = 0;
        for (const Pixel& p : Changes(before)) {
            ASSERT_TRUE(p.c >= 13 && p.c < 26) << p.c << "," << p.r;
            blueErased++;
        }
        EXPECT_GT(blueErased, 0);
    }
    // On the layout sheet, which holds red ink only, it changes nothing.
    std::memset(s->layoutSheet.data(), 230, size_t(sheetWidth) * sheetHeight);
    s->layoutEditing = 1;
    keyState[kKeyLShift] = 1;
    Draw(Kind::Eraser, 2, 15, 38, 15, kFullShade, kFullShade, 2, 2, EraseTable);
    for (size_t i = 0; i < size_t(sheetWidth) * sheetHeight; i++)
        ASSERT_EQ(s->layoutSheet[i], 230);
    // Without Shift the same stroke erases the layout ink.
    keyState[kKeyLShift] = 0;
    Draw(Kind::Eraser, 2, 15, 38, 15, kFullShade, kFullShade, 2, 2, EraseTable);
    EXPECT_EQ(s->layoutSheet[15 * sheetWidth + 20], 127);
}

TEST_F(StrokeTest, EraserEdgeFollowsAntialias) {
    // Working radius 0.25 x 1.8 + 0.8 = 1.25; the pixel 1 below the line is
    // on the edge: a full erase value with the hard edge, a partial one
    // (64 + 0.25 x 0.5 x 63 = 71.875) with the smooth edge.
    for (u32 smooth : {0u, 1u}) {
        s->Antialias = smooth;
        Draw(Kind::Eraser, 5, 10, 30, 10, 0.5, 0.5, 0.25, 0.25, kRecordNew.data());
        EXPECT_EQ(At(15, 10), 95); // 64 + 31.5
        EXPECT_EQ(At(15, 11), smooth ? 71 : 95);
        EXPECT_EQ(At(15, 12), 64);
    }
}
