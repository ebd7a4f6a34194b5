// Cutouts on a sheet of their own: the mask line and fill, the lasso's
// pick-up from one frame and from a range, trimming, the transform history
// and its resampling, the preview under the pointer, the paste through the
// paint table, and the pen operations on a held cutout.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "settings/options.h"
#include "sheet/cutout.h"
#include "shell/platform/graphics_system.h"
#include "tests/harness/fake_surface.h"
#include "tests/harness/memory_shortage.h"
#include "tests/harness/spiral_mask.h"
#include "tests/sheet/pen_tools_fixture.h"
#include "tests/sheet/sheet_fixture.h"

namespace {

constexpr u8 kBackground = 200;

// A plain 8-bit surface with padded rows.
struct Surface : harness::FakeSurface {
    Surface(i32 w, i32 h) : FakeSurface(w, h, w + 8, kBackground) {}
    void Clear() { Fill(kBackground); }
};

struct CutTools : PenTools {
    std::vector<std::string> texts;
    std::vector<std::string> jobs;
    std::vector<std::array<u32, 2>> functions;
    bool jobRunning = false;
    void DrawSheetText(const char* text, i32, i32) override { texts.emplace_back(text); }
    void StartCutoutJob(const char* title) override {
        jobs.emplace_back(title);
        jobRunning = true;
    }
    void SetCutoutJobProgress(u32, bool done) override {
        if (done) jobRunning = false;
    }
    void RunFunction(u32 number, u32 arg) override { functions.push_back({number, arg}); }
    std::vector<std::string> notices;
    void ShowNotice(const char* heading, const char* text) override {
        notices.push_back(std::string(heading) + ": " + text);
    }
    // The central object says why the drawing was not stored.
    bool StoreBeforeCut() override {
        if (StoreCurrentFrame()) return true;
        notices.push_back("not stored");
        return false;
    }
    // Steps the transform job to its end, as the long-job mode would.
    void FinishJob() {
        for (int i = 0; jobRunning && i < 100000; i++)
            TransformCutoutStep();
    }
};

// The Part's sweep fill, as the oracle of the scanline fill.
void SweepFill(u8* m, i32 w, i32 h, u8 value) {
    if (m[0] == 3) return;
    m[0] = value;
    auto spread = [&](i32 x, i32 y, bool& changed) {
        if (m[size_t(y) * w + x] != value) return;
        const i32 nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; k++) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
            u8& c = m[size_t(ny[k]) * w + nx[k]];
            if (c == 1) {
                c = value;
                changed = true;
            }
        }
    };
    for (;;) {
        bool changed = false;
        for (i32 y = 0; y < h; y++)
            for (i32 x = 0; x < w; x++)
                spread(x, y, changed);
        if (!changed) return;
        changed = false;
        for (i32 y = h; y-- > 0;)
            for (i32 x = w; x-- > 0;)
                spread(x, y, changed);
        if (!changed) return;
    }
}

u8 PatternPixel(u32 frame, u32 x, u32 y) {
    return u8(64 + (x * 3 + y * 5 + frame * 7) % 63);
}

class CutoutTest : public PenToolsTest {
  protected:
    void SetUp() override {
        PenToolsTest::SetUp();
        optSkipClonesWhenFlipping = 0;
        optDrawOnCloneKeepsClone = 0;
        Renew();
        transformHistory.Reset();
        transformHistory.SetAntialias(true);
        for (u32 k : {u32(kKeyCtrl), u32(kKeyEsc), u32(kKeyN)})
            keyState[k] = 0;
    }
    void TearDown() override {
        if (t) t->renderTarget = nullptr;
        optSkipClonesWhenFlipping = 0;
        mouseInWindow = 0;
        for (u32 k : {u32(kKeyCtrl), u32(kKeyEsc), u32(kKeyN)})
            keyState[k] = 0;
        transformHistory.Reset();
        PenToolsTest::TearDown();
    }
    void Renew() {
        auto fresh = std::make_unique<CutTools>();
        ASSERT_TRUE(fresh->ResizePixelBuffers());
        fresh->sheet.Fill(BlankPaper);
        fresh->layoutSheet.Fill(BlankPaper);
        for (u32 L = 0; L < kLayerCount; L++)
            ASSERT_TRUE(fresh->ResetLayer(L));
        t = std::move(fresh);
        t->renderTarget = &surface;
    }
    CutTools& c() { return static_cast<CutTools&>(*t); }

    // Frames 0..n-1 of the active layer, each its own pattern; the sheet
    // shows frame 0.
    void MakeFrames(u32 n) {
        LayerRecord& r = t->Active();
        std::vector<u8> image(t->SheetBytes());
        for (u32 f = 0; f < n; f++) {
            for (u32 y = 0; y < sheetHeight; y++)
                for (u32 x = 0; x < sheetWidth; x++)
                    image[size_t(y) * sheetWidth + x] = PatternPixel(f, x, y);
            r.frames[f] = FrameRef::Make();
            ASSERT_TRUE(r.frames[f]->Pack(image.data(), u32(image.size())));
            r.thumbs[f] = FrameRef::Make();
            std::vector<u8> thumb(kThumbBytes, BlankPaper);
            r.thumbs[f]->Pack(thumb.data(), kThumbBytes);
            r.isClone[f] = 0;
        }
        r.lastFrame = n - 1;
        r.rangeStart = 0;
        r.rangeEnd = n - 1;
        t->SetCurrentFrame(0);
        r.frames[0]->Unpack(t->sheet, t->SheetBytes());
    }
    std::vector<u8> FramePixels(u32 f) {
        std::vector<u8> out(t->SheetBytes());
        t->Active().frames[f]->Unpack(out.data(), out.size());
        return out;
    }
    std::vector<u8> Still(u32 k) {
        std::vector<u8> out(size_t(t->CutoutWidth) * t->CutoutHeight);
        EXPECT_TRUE(t->CutoutStillFrames[k]);
        if (t->CutoutStillFrames[k]) t->CutoutStillFrames[k]->Unpack(out.data(), out.size());
        return out;
    }
    // Holds a still cutout of w x h pixels from `pixels` (row after row).
    void Hold(u32 w, u32 h, const std::vector<u8>& pixels) {
        t->ReleaseCutoutStore();
        t->CutoutStillFrames[0] = FrameRef::Make();
        ASSERT_TRUE(t->CutoutStillFrames[0]->Pack(pixels.data(), w * h));
        t->CutoutWidth = w;
        t->CutoutHeight = h;
        t->CutoutFrameCount = 1;
        t->CutoutFrame = 0;
        t->GrabHandleX = i32(w / 2);
        t->GrabHandleY = i32(h / 2);
        t->ToolState = ToolCutoutHeld;
        t->CutoutOperation = 0;
    }
    // A lasso through screen points, the pen lifted at the last one.
    void Lasso(const std::vector<std::array<i32, 2>>& points) {
        Step(points[0][0], points[0][1], 0);
        for (const auto& p : points)
            Step(p[0], p[1], 255);
        Step(points.back()[0], points.back()[1], 0);
    }
    // The cells the lasso picks, worked out with the Part's fill from the
    // outline of the same sheet points (zoom 1: sheet = screen - (48, 12)).
    std::vector<u8> Oracle(const std::vector<std::array<i32, 2>>& points) {
        const i32 W = i32(sheetWidth) + 2, H = i32(sheetHeight) + 2;
        std::vector<u8> m(size_t(W) * H, 1);
        for (size_t i = 0; i < points.size(); i++) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            SheetTools::DrawMaskLine(m.data(), W, H, a[0] - 48 + 1, a[1] - 12 + 1, b[0] - 48 + 1,
                                     b[1] - 12 + 1, 3);
        }
        SweepFill(m.data(), W, H, 0);
        return m;
    }

    Surface surface{800, 600};
};

// ------------------------------------------------------------ mask and fill

TEST_F(CutoutTest, MaskLinesSetTheCellsOfEachStep) {
    struct Case {
        i32 x0, y0, x1, y1;
        std::vector<std::array<i32, 2>> cells;
    };
    const Case cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}},
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}},
        {2, 0, 0, 5, {{2, 0}, {2, 1}, {2, 2}, {1, 3}, {1, 4}, {0, 5}}},
        {3, 4, 3, 4, {{3, 4}}},
        {1, 5, 1, 2, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {4, 1, 1, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        // Cells outside the buffer are skipped, those inside still set.
        {-3, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1);
        std::vector<u8> buf(8 * 8 + 8, 0);
        SheetTools::DrawMaskLine(buf.data(), 8, 8, k.x0, k.y0, k.x1, k.y1, 3);
        std::vector<u8> want(buf.size(), 0);
        for (const auto& cell : k.cells)
            want[size_t(cell[1]) * 8 + size_t(cell[0])] = 3;
        EXPECT_EQ(buf, want);
    }
    SheetTools::DrawMaskLine(nullptr, 8, 8, 0, 0, 5, 5, 3); // does nothing
}

TEST_F(CutoutTest, TheFillMatchesTheSweepFillAndIgnoresOutlineSeeds) {
    // A ring touching the mask's edge, a closed square inside, an open hook.
    const i32 W = 40, H = 30;
    std::vector<u8> m(size_t(W) * H, 1);
    for (i32 x = 0; x < W; x++)
        m[size_t(15) * W + x] = 3;
    SheetTools::DrawMaskLine(m.data(), W, H, 5, 2, 12, 2, 3);
    SheetTools::DrawMaskLine(m.data(), W, H, 12, 2, 12, 9, 3);
    SheetTools::DrawMaskLine(m.data(), W, H, 12, 9, 5, 9, 3);
    SheetTools::DrawMaskLine(m.data(), W, H, 5, 9, 5, 2, 3);
    SheetTools::DrawMaskLine(m.data(), W, H, 20, 20, 30, 28, 3);
    std::vector<u8> want = m;
    SweepFill(want.data(), W, H, 0);
    std::vector<u8> got = m;
    SheetTools::FillMaskFromBorder(got.data(), W, H, 0, 0, 0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got[size_t(5) * W + 8], 1);  // inside the square
    EXPECT_EQ(got[size_t(20) * W + 2], 1); // below the wall: not reached

    // A seed outside the mask or on the outline changes nothing.
    for (auto seed : {std::array<i32, 2>{-1, 0}, {W, 0}, {0, H}, {5, 2}}) {
        std::vector<u8> same = m;
        SheetTools::FillMaskFromBorder(same.data(), W, H, seed[0], seed[1], 0);
        EXPECT_EQ(same, m);
    }
}

TEST_F(CutoutTest, ASpiralOnTheLargestSheetFillsToItsMiddle) {
    // A square spiral with a one-cell corridor: a sweep fill needs a pass
    // per turn of the corridor; the fill must not.
    const i32 W = 4098, H = 1746;
    std::vector<u8> m = harness::SpiralMask(W, H);
    // The limit only ends a fill that goes on and on (a pass per turn of the
    // corridor is some 1700 passes over 7 MB); the fill's time is measured by
    // BM_SpiralFill in bench/cutout_bench.cpp.
    const auto start = std::chrono::steady_clock::now();
    SheetTools::FillMaskFromBorder(m.data(), W, H, 0, 0, 0);
    const f64 s =
        std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(s, 60.0);
    EXPECT_EQ(m[size_t(1) * W + 1], 0);
    EXPECT_EQ(m[size_t(H / 2) * W + W / 2], 0); // the corridor leads to the middle
}

// ----------------------------------------------------------------- pick-up

TEST_F(CutoutTest, ALassoPicksExactlyTheEnclosedPixelsOfTheFrame) {
    MakeFrames(1);
    const std::vector<std::array<i32, 2>> triangle = {
        {148, 112}, {260, 130}, {170, 250}, {150, 200}};
    const std::vector<u8> mask = Oracle(triangle);
    for (u32 cut : {0u, 1u}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        MakeFrames(1);
        while (t->undoHead)
            delete t->PopUndoRecord();
        t->StartLasso(cut, 1);
        EXPECT_EQ(t->ToolState, u32(ToolLasso));
        Lasso(triangle);
        ASSERT_EQ(t->ToolState, u32(ToolCutoutHeld));
        // Every pixel of the pattern is ink, so the box is the outline's.
        const u32 W = sheetWidth;
        EXPECT_EQ(t->CutoutOriginX, 100);
        EXPECT_EQ(t->CutoutOriginY, 100);
        EXPECT_EQ(t->CutoutWidth, 113u);
        EXPECT_EQ(t->CutoutHeight, 139u);
        EXPECT_EQ(t->GrabHandleX, 56);
        EXPECT_EQ(t->GrabHandleY, 69);
        const std::vector<u8> still = Still(0);
        const std::vector<u8> frame = FramePixels(0);
        size_t picked = 0, mismatches = 0;
        for (u32 y = 0; y < t->CutoutHeight; y++) {
            for (u32 x = 0; x < t->CutoutWidth; x++) {
                const u32 sx = 100 + x, sy = 100 + y;
                const bool in = mask[size_t(sy + 1) * (W + 2) + sx + 1] != 0;
                picked += in;
                const u8 want = in ? PatternPixel(0, sx, sy) : BlankPaper;
                mismatches += still[size_t(y) * t->CutoutWidth + x] != want;
                const u8 left = in && cut ? BlankPaper : PatternPixel(0, sx, sy);
                mismatches += frame[size_t(sy) * W + sx] != left;
                mismatches += t->sheet[size_t(sy) * W + sx] != left;
            }
        }
        EXPECT_GT(picked, 5000u);
        EXPECT_EQ(mismatches, 0u);
        EXPECT_EQ(UndoCount(*t), cut ? 2u : 0u);
    }
}

TEST_F(CutoutTest, ALassoTooSmallIsCancelledAndFourPixelsArePicked) {
    MakeFrames(1);
    t->StartLasso(0, 1);
    Lasso({{148, 112}, {150, 112}, {150, 121}, {148, 121}}); // 3 x 10
    EXPECT_EQ(t->ToolState, u32(ToolIdle));
    EXPECT_FALSE(t->CutoutStillFrames[0]);
    t->StartLasso(0, 1);
    Lasso({{148, 112}, {151, 112}, {151, 115}, {148, 115}}); // 4 x 4
    EXPECT_EQ(t->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(t->CutoutWidth, 4u);
    EXPECT_EQ(t->CutoutHeight, 4u);
}

TEST_F(CutoutTest, ARangePickUpTakesOneFrameADrawingAndCutsEveryFrame) {
    struct Case {
        u8 skipClones;
        u32 cut;
        std::vector<u32> sources;
    };
    const Case cases[] = {
        {0, 0, {1, 2, 3, 4}},
        {1, 0, {1, 3, 4}},
        {1, 1, {1, 3, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << int(k.skipClones) << " cut " << k.cut);
        SetUp();
        MakeFrames(6);
        LayerRecord& r = t->Active();
        r.MakeClone(2);
        r.rangeStart = 1;
        r.rangeEnd = 4;
        optSkipClonesWhenFlipping = k.skipClones;
        t->StartLasso(k.cut, 4); // current frame 0 lies before the range
        Lasso({{148, 112}, {178, 112}, {178, 132}, {148, 132}});
        ASSERT_EQ(t->ToolState, u32(ToolCutoutHeld));
        ASSERT_EQ(t->CutoutFrameCount, k.sources.size());
        for (size_t i = 0; i < k.sources.size(); i++) {
            const std::vector<u8> still = Still(u32(i));
            // Frame 2 is a clone: it shows frame 1's drawing.
            const u32 drawing = k.sources[i] == 2 ? 1 : k.sources[i];
            EXPECT_EQ(still[0], PatternPixel(drawing, 100, 100)) << i;
            EXPECT_EQ(still.back(), PatternPixel(drawing, 130, 120)) << i;
        }
        // Cutting clears the box in every frame of the range, the clone's
        // drawing included, and nowhere else; it leaves two undo copies.
        for (u32 f = 0; f < 6; f++) {
            const u8 p = FramePixels(f)[size_t(110) * sheetWidth + 110];
            const bool cleared = k.cut && f >= 1 && f <= 4;
            EXPECT_EQ(p, cleared ? BlankPaper : PatternPixel(f == 2 ? 1 : f, 110, 110)) << f;
        }
        EXPECT_EQ(UndoCount(*t), k.cut ? 2u : 0u);
        optSkipClonesWhenFlipping = 0;
    }
}

TEST_F(CutoutTest, ALassoOnTheLargestSheetAndScreenStaysInItsBuffers) {
    // Points far off the screen are clamped before anything is drawn: the
    // outline to the screen, the mask to the view and the sheet.
    SheetSize size(4096, 1744);
    SetScreenGeometry(3000, 2500);
    Renew();
    MakeFrames(1);
    t->StartLasso(0, 1);
    Lasso({{-5000, -5000}, {9000, -20}, {9000, 9000}, {2999, 2499}, {-40, 9000}});
    ASSERT_EQ(t->ToolState, u32(ToolCutoutHeld));
    // The whole view was enclosed: 2920 x 2476 view pixels show the middle
    // of the sheet at zoom 1, all of its height.
    EXPECT_EQ(t->CutoutWidth, 2920u);
    EXPECT_EQ(t->CutoutHeight, 1744u);
    EXPECT_EQ(t->screenOutline[2999], 3); // the corner the far point was clamped to
    SetScreenGeometry(800, 600);
}

TEST_F(CutoutTest, TrimmingShrinksEveryFrameToTheCommonInk) {
    std::vector<u8> a(100 * 80, BlankPaper), b(100 * 80, BlankPaper);
    a[size_t(5) * 100 + 12] = 70;  // (12, 5)
    b[size_t(9) * 100 + 19] = 150; // (19, 9)
    b[size_t(7) * 100 + 10] = 80;  // (10, 7)
    Hold(100, 80, a);
    t->CutoutStillFrames[1] = FrameRef::Make();
    t->CutoutStillFrames[1]->Pack(b.data(), 100 * 80);
    t->CutoutFrameCount = 2;
    t->CutoutOriginX = 30;
    t->CutoutOriginY = 40;
    t->TrimCutout();
    EXPECT_EQ(t->CutoutWidth, 10u);
    EXPECT_EQ(t->CutoutHeight, 5u);
    EXPECT_EQ(t->CutoutOriginX, 40);
    EXPECT_EQ(t->CutoutOriginY, 45);
    EXPECT_EQ(t->GrabHandleX, 5);
    EXPECT_EQ(t->GrabHandleY, 2);
    EXPECT_EQ(Still(0)[2], 70);
    EXPECT_EQ(Still(1)[4 * 10 + 9], 150);
    EXPECT_EQ(Still(1)[2 * 10 + 0], 80);

    // Frames of paper only leave the size as it was.
    Hold(20, 20, std::vector<u8>(400, BlankPaper));
    t->TrimCutout();
    EXPECT_EQ(t->CutoutWidth, 20u);
}

TEST_F(CutoutTest, RedInkOfAStillCutoutTurnsBlue) {
    Hold(4, 1, {200, 255, 127, 150});
    t->CutoutRedToBlue();
    EXPECT_EQ(Still(0), (std::vector<u8>{136, 255, 127, 150}));
}

// A put-away cutout stays whole through a lasso that picks nothing, to be
// fetched back as it was; a pick-up replaces it, every slot it filled.
TEST_F(CutoutTest, APutAwayCutoutOutlivesALassoUntilItPicksUpAnother) {
    MakeFrames(1);
    Hold(8, 8, std::vector<u8>(64, 70));
    t->CutoutStillFrames[1] = FrameRef::Make();
    t->CutoutFrameCount = 2;
    t->CutoutPlayMode = 1;
    t->GrabHandleX = 3;
    FrameRef watch = t->CutoutStillFrames[1];
    t->ToolState = ToolIdle; // put away: the frames stay for fetching back
    t->cutoutPutAway = 1;
    EXPECT_EQ(watch.UseCount(), 2u);

    const u32 playMode = 2;
    t->StartLasso(0, 5, &playMode);
    Lasso({{148, 112}, {150, 112}, {150, 121}, {148, 121}}); // 3 x 10: too small
    ASSERT_EQ(t->ToolState, u32(ToolIdle));
    EXPECT_EQ(watch.UseCount(), 2u) << "the put-away frames are kept";
    EXPECT_EQ(t->cutoutPutAway, 1u);
    EXPECT_EQ(t->CutoutFrameCount, 2u);
    EXPECT_EQ(t->CutoutPlayMode, 1u);
    EXPECT_EQ(t->CutoutWidth, 8u);
    EXPECT_EQ(t->CutoutHeight, 8u);
    EXPECT_EQ(t->GrabHandleX, 3);
    EXPECT_EQ(Still(0), std::vector<u8>(64, 70));

    t->StartLasso(0, 1);
    Lasso({{148, 112}, {178, 112}, {178, 132}, {148, 132}});
    ASSERT_EQ(t->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(watch.UseCount(), 1u) << "only this test holds the old frame now";
    EXPECT_FALSE(t->CutoutStillFrames[1]);
    EXPECT_EQ(t->CutoutFrameCount, 1u);
    EXPECT_EQ(t->CutoutPlayMode, 1u) << "a still pick-up keeps the play direction";
    EXPECT_EQ(t->cutoutPutAway, 0u);

    // A lasso started while a cutout is held lets that one go at once.
    watch = t->CutoutStillFrames[0];
    t->StartLasso(0, 1);
    EXPECT_EQ(watch.UseCount(), 1u);
    EXPECT_EQ(t->cutoutPutAway, 0u);
}

// ------------------------------------------------- cuts made aside first

// What a cut may change, each picture by a hash of its bytes: the frames
// and thumbnails of the active layer, which entries share an object, the
// clone flags, both undo lists, the sheet.
struct Document {
    std::vector<size_t> frames, thumbs;
    std::vector<u32> sharesFrame, sharesThumb, clones;
    std::vector<std::pair<u32, size_t>> undo;
    size_t redo = 0;
    size_t sheet = 0;
    u32 sheetChanged = 0;

    static size_t Hash(const u8* bytes, size_t n) {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(bytes), n));
    }
    explicit Document(SheetState& s) {
        const LayerRecord& r = s.Active();
        std::vector<u8> scratch(s.SheetBytes());
        auto unpacked = [&](const FrameRef& f, size_t n) {
            std::fill(scratch.begin(), scratch.begin() + n, 0);
            if (f) f->Unpack(scratch.data(), n);
            return Hash(scratch.data(), n);
        };
        // The first entry holding the same object.
        auto first = [&](const FrameRef* refs, u32 f) {
            u32 g = 0;
            while (refs[g] != refs[f])
                g++;
            return g;
        };
        for (u32 f = 0; f <= r.lastFrame; f++) {
            frames.push_back(unpacked(r.frames[f], s.SheetBytes()));
            thumbs.push_back(unpacked(r.thumbs[f], kThumbBytes));
            sharesFrame.push_back(first(r.frames, f));
            sharesThumb.push_back(first(r.thumbs, f));
            clones.push_back(r.isClone[f]);
        }
        for (const UndoRecord* u = s.undoHead; u; u = u->next)
            undo.push_back({u->frame, Hash(u->pixels, u->size)});
        for (const UndoRecord* u = s.redoHead; u; u = u->next)
            redo++;
        sheet = Hash(s.sheet.data(), s.SheetBytes());
        sheetChanged = s.sheetChanged;
    }
    // The drawings as the frames hold them, without the undo lists.
    bool SameFrames(const Document& o) const {
        return std::tie(frames, thumbs, sharesFrame, sharesThumb, clones, sheet, sheetChanged) ==
               std::tie(o.frames, o.thumbs, o.sharesFrame, o.sharesThumb, o.clones, o.sheet,
                        o.sheetChanged);
    }
    bool operator==(const Document& o) const {
        return SameFrames(o) && undo == o.undo && redo == o.redo;
    }
};

// Each cutout frame laid on paper of the sheet's size where it was picked
// up: the same pixels whether the frames were trimmed or not.
std::vector<std::vector<u8>> Laid(const CutoutStore& c) {
    std::vector<std::vector<u8>> out;
    for (u32 k = 0; k < c.CutoutFrameCount; k++) {
        std::vector<u8> sheet(size_t(sheetWidth) * sheetHeight, BlankPaper);
        std::vector<u8> still(size_t(c.CutoutWidth) * c.CutoutHeight, BlankPaper);
        if (c.CutoutStillFrames[k]) c.CutoutStillFrames[k]->Unpack(still.data(), still.size());
        for (u32 y = 0; y < c.CutoutHeight; y++)
            std::memcpy(&sheet[size_t(c.CutoutOriginY + i32(y)) * sheetWidth + c.CutoutOriginX],
                        &still[size_t(y) * c.CutoutWidth], c.CutoutWidth);
        out.push_back(sheet);
    }
    return out;
}

// The pick-up as it was made before cuts were made aside: every frame
// unpacked, picked and packed back in place in turn. A cut with memory to
// spare must leave what this leaves. `mask` is the lasso's, (W + 2) x
// (H + 2) with 0 outside; the box is w x h at (x0, y0).
std::vector<std::vector<u8>> PickUpInPlace(SheetState& s, const std::vector<u8>& mask, i32 x0,
                                           i32 y0, u32 w, u32 h, bool cut, u32 count) {
    const u32 W = sheetWidth;
    const size_t bytes = s.SheetBytes();
    s.StoreCurrentFrame();
    if (cut) s.PushUndo();
    LayerRecord& r = s.Active();
    u32 f =
        count == 1 ? s.currentFrame : std::min(std::max(s.currentFrame, r.rangeStart), r.rangeEnd);
    if (cut && count > 1) {
        s.UncloneFrame(r.rangeStart);
        s.UncloneFrame(r.rangeEnd + 1);
    }
    if (cut) s.PushUndo();
    auto next = [&](u32 g) { return g + 1 > r.rangeEnd ? r.rangeStart : g + 1; };
    std::vector<std::vector<u8>> laid;
    std::vector<u8> image(bytes);
    for (u32 i = 0; i < count; i++) {
        if (f > r.lastFrame || !r.frames[f]) break;
        r.frames[f]->Unpack(image.data(), bytes);
        std::vector<u8> still(bytes, BlankPaper);
        for (u32 y = 0; y < h; y++) {
            for (u32 x = 0; x < w; x++) {
                const size_t at = size_t(y0 + i32(y)) * W + size_t(x0 + i32(x));
                if (mask[size_t(y0 + i32(y) + 1) * (W + 2) + size_t(x0 + i32(x) + 1)] == 0)
                    continue;
                still[at] = image[at];
                if (cut) image[at] = BlankPaper;
            }
        }
        laid.push_back(still);
        if (cut && (optDrawOnCloneKeepsClone || !r.isClone[f])) {
            r.frames[f]->Pack(image.data(), u32(bytes));
            s.MakeThumbnail(f);
        }
        f = next(f);
        if (optSkipClonesWhenFlipping) {
            while (f <= r.lastFrame && r.isClone[f]) {
                f = next(f);
                if (++i >= count) break;
            }
        }
    }
    if (cut) r.frames[s.currentFrame]->Unpack(s.sheet, bytes);
    return laid;
}

// Cuts and copies of one frame and of the range, around clones inside the
// range and shared across its ends.
struct PickUpCase {
    const char* name;
    const char* layer; // 'o' an original, 'c' a clone of the frame before
    u32 current, rangeStart, rangeEnd;
    bool cut, animated, drawnUnstored;
    u8 keepClone, skipClones;
};
const PickUpCase kPickUpCases[] = {
    {"a cut of an original its clones share", "oocco", 1, 0, 4, true, false, true, 0, 0},
    {"a cut of a clone, its drawing kept shared", "occoo", 2, 0, 4, true, false, false, 1, 0},
    {"a cut of a clone alone", "occoo", 2, 0, 4, true, false, false, 0, 0},
    {"a cut of the range across shared ends", "oococc", 3, 2, 4, true, true, false, 0, 0},
    {"a cut of the range from before it, clones kept and skipped", "oococc", 0, 2, 4, true, true,
     false, 1, 1},
    {"a cut of the range from a clone, clones skipped", "ooccoc", 3, 1, 4, true, true, true, 0, 1},
    {"a copy of the range", "oococc", 3, 2, 4, false, true, true, 0, 0},
};

class CutAside : public CutoutTest {
  protected:
    const std::vector<std::array<i32, 2>> box = {{148, 112}, {260, 112}, {260, 200}, {148, 200}};

    // The case's layer, its range and current frame on the sheet; a stroke
    // on the sheet not yet stored when the case says so; an undo and a redo
    // copy, and a cutout put away.
    void Lay(const PickUpCase& k) {
        Renew();
        optDrawOnCloneKeepsClone = k.keepClone;
        optSkipClonesWhenFlipping = k.skipClones;
        const u32 n = u32(std::strlen(k.layer));
        MakeFrames(n);
        LayerRecord& r = t->Active();
        for (u32 f = 0; f < n; f++) {
            if (k.layer[f] == 'c')
                r.MakeClone(f);
            else
                ASSERT_TRUE(t->MakeThumbnail(f));
        }
        r.rangeStart = k.rangeStart;
        r.rangeEnd = k.rangeEnd;
        t->SetCurrentFrame(k.current);
        t->UnpackCurrentFrame();
        ASSERT_TRUE(t->PushUndo());
        ASSERT_TRUE(t->PushRedoRecord(k.current, k.current, false));
        if (k.drawnUnstored) {
            for (u32 y = 150; y < 160; y++)
                std::memset(&t->sheet[size_t(y) * sheetWidth + 90], 5, 40);
            t->sheetChanged = 1;
        }
        std::vector<u8> putAway(64, 70);
        Hold(8, 8, putAway);
        t->ToolState = ToolIdle;
        t->cutoutPutAway = 1;
    }
    u32 Count(const PickUpCase& k) { return k.animated ? k.rangeEnd - k.rangeStart + 1 : 1; }
    // Starts the case's lasso round the box and draws it up to the release.
    void DrawLasso(const PickUpCase& k) {
        t->StartLasso(k.cut ? 1 : 0, Count(k));
        Step(box[0][0], box[0][1], 0);
        for (const auto& p : box)
            Step(p[0], p[1], 255);
    }
    void Release() { Step(box.back()[0], box.back()[1], 0); }
};

// With memory to spare a pick-up leaves exactly what picking frame by frame
// in place leaves: the frames, thumbnails, shared objects, clone flags, undo
// copies, the sheet and the cutout's pixels.
TEST_F(CutAside, WithMemoryToSpareAPickUpLeavesWhatPickingInPlaceLeft) {
    const std::vector<u8> mask = Oracle(box);
    for (const PickUpCase& k : kPickUpCases) {
        SCOPED_TRACE(k.name);
        Lay(k);
        const std::vector<std::vector<u8>> want =
            PickUpInPlace(*t, mask, 100, 100, 113, 89, k.cut, Count(k));
        const Document reference(*t);

        Lay(k);
        DrawLasso(k);
        Release();
        ASSERT_EQ(t->ToolState, u32(ToolCutoutHeld));
        EXPECT_TRUE(Document(*t) == reference);
        EXPECT_TRUE(Laid(*t) == want);
        EXPECT_TRUE(c().notices.empty());
    }
}

// A cut that runs out of memory at any allocation of it either is made
// whole, as with memory to spare (the undo copies aside), or is refused
// with the notice and changes nothing: no drawing is ever lost, and the
// sheet shows the stored frame.
TEST_F(CutAside, ACutShortOfMemoryAtEachAllocationIsMadeWholeOrNotAtAll) {
    for (const PickUpCase& k : kPickUpCases) {
        if (!k.cut) continue;
        SCOPED_TRACE(k.name);
        Lay(k);
        DrawLasso(k);
        Release();
        const Document reference(*t);
        const std::vector<std::vector<u8>> want = Laid(*t);
        // What a cut refused once the drawing is stored leaves.
        Lay(k);
        ASSERT_TRUE(t->StoreCurrentFrame());
        const Document stored(*t);
        u32 refusedRuns = 0, madeRuns = 0;
        for (size_t served = 0;; served++) {
            SCOPED_TRACE(testing::Message() << served << " allocations served");
            ASSERT_LT(served, 500u);
            Lay(k);
            DrawLasso(k);
            const Document before(*t);
            FrameRef putAway = t->CutoutStillFrames[0];
            const size_t refused = harness::MemoryShortage::Refused();
            {
                harness::MemoryShortage shortage(1, served);
                Release();
            }
            const bool ranOut = harness::MemoryShortage::Refused() != refused;
            const Document after(*t);
            if (!c().notices.empty()) {
                EXPECT_EQ(t->ToolState, u32(ToolIdle));
                EXPECT_EQ(t->cutoutPutAway, 1u);
                EXPECT_EQ(t->CutoutStillFrames[0], putAway) << "the put-away cutout stays";
                EXPECT_EQ(t->CutoutWidth, 8u);
            }
            if (c().notices == std::vector<std::string>{"not stored"}) {
                refusedRuns++;
                EXPECT_TRUE(after == before) << "nothing changed";
                EXPECT_EQ(after.sheetChanged, 1u) << "the drawing is still to be stored";
            } else if (!c().notices.empty()) {
                refusedRuns++;
                EXPECT_EQ(c().notices,
                          std::vector<std::string>{
                              "Not cut: Not enough memory to make the cut; nothing was cut."});
                // A store short of memory for the thumbnail keeps the old one.
                Document storedOnly = after;
                for (size_t f = 0; f < after.thumbs.size(); f++) {
                    EXPECT_TRUE(after.thumbs[f] == stored.thumbs[f] ||
                                after.thumbs[f] == before.thumbs[f])
                        << f;
                    storedOnly.thumbs[f] = stored.thumbs[f];
                }
                EXPECT_TRUE(storedOnly == stored) << "nothing changed but the drawing stored";
                EXPECT_EQ(after.sheet, after.frames[t->currentFrame]);
            } else {
                madeRuns++;
                ASSERT_EQ(t->ToolState, u32(ToolCutoutHeld));
                EXPECT_TRUE(after.SameFrames(reference));
                EXPECT_EQ(after.sheet, after.frames[t->currentFrame]);
                EXPECT_TRUE(Laid(*t) == want) << "the cutout holds what was cut";
            }
            if (!ranOut) break;
        }
        EXPECT_GT(refusedRuns, 1u);
        EXPECT_GT(madeRuns, 0u);
    }
}

// ---------------------------------------------------------- the history

TEST_F(CutoutTest, RotationsAreFoldedAsTheDialMeasuresThem) {
    struct Case {
        f64 angle, pushed;
    };
    const Case cases[] = {
        {0.3, 6.28318530718 - 0.3},        {2.0, 2.0},
        {1.570796326795, 4.712388980385},  {4.7123889803850005, 1.570796326795},
        {-2.0 * 6.28318530718 + 2.0, 2.0},
    };
    for (const Case& k : cases) {
        transformHistory.Reset();
        transformHistory.Rotate(k.angle);
        const Mat2 m = transformHistory.Matrix();
        EXPECT_NEAR(m[0], std::cos(k.pushed), 1e-9) << k.angle;
        EXPECT_NEAR(m[2], std::sin(k.pushed), 1e-9) << k.angle;
        EXPECT_NEAR(m[1], -std::sin(k.pushed), 1e-9) << k.angle;
        EXPECT_EQ(transformHistory.LastOp(), 2u);
    }
}

TEST_F(CutoutTest, TheHistoryComposesStepsAndDropsWhatAPushReplaces) {
    transformHistory.Rotate(2.0);
    transformHistory.Scale(2.0, 2.0);
    const Mat2 m = transformHistory.Matrix(), inv = transformHistory.InverseMatrix();
    const f64 c = std::cos(2.0), s = std::sin(2.0);
    const Mat2 want = {2 * c, -2 * s, 2 * s, 2 * c};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(m[size_t(i)], want[size_t(i)], 1e-12);
    const Mat2 id = Multiply(inv, m);
    EXPECT_NEAR(id[0], 1.0, 1e-12);
    EXPECT_NEAR(id[1], 0.0, 1e-12);
    EXPECT_NEAR(id[3], 1.0, 1e-12);

    // Zero factors and shears push nothing; Mirror needs a flag.
    transformHistory.Scale(0.0, 1.0);
    transformHistory.Shear(0.0);
    transformHistory.Mirror(0, 0);
    EXPECT_EQ(transformHistory.NodeCount(), 3u);

    EXPECT_TRUE(transformHistory.Back());
    EXPECT_TRUE(transformHistory.Back());
    EXPECT_FALSE(transformHistory.Back());
    transformHistory.Shear(0.5);
    EXPECT_EQ(transformHistory.NodeCount(), 2u);
    EXPECT_FALSE(transformHistory.Forward());

    // [scale, mark 2, shear] composes to shear x scale; the mark is replayed.
    transformHistory.Reset();
    transformHistory.Scale(3.0, 2.0);
    transformHistory.MarkBlackToBlue();
    transformHistory.Shear(0.5);
    const Mat2 ms = transformHistory.Matrix();
    EXPECT_DOUBLE_EQ(ms[0], 3.0);
    EXPECT_DOUBLE_EQ(ms[1], 1.0); // 0.5 x 2
    EXPECT_DOUBLE_EQ(ms[3], 2.0);
    EXPECT_EQ(transformHistory.FirstMark(), 2u);
    EXPECT_EQ(transformHistory.NextMark(), 0u);

    // RevertLast drops a push, and undoes a step back or forward.
    transformHistory.RevertLast();
    EXPECT_EQ(transformHistory.NodeCount(), 3u);
    transformHistory.Back();
    transformHistory.RevertLast();
    EXPECT_EQ(transformHistory.CurrentIndex(), 2u);
    EXPECT_EQ(transformHistory.Rewind(), 1u);
    EXPECT_EQ(transformHistory.CurrentIndex(), 0u);
}

TEST_F(CutoutTest, GrabHandlePointsMapThroughTheTransformAndBack) {
    transformHistory.Rotate(2.0);
    transformHistory.Scale(1.5, 0.75);
    const Mat2 m = transformHistory.Matrix(), inv = transformHistory.InverseMatrix();
    i32 tx, ty, sx, sy;
    TransformedPointInBox(30, 12, 80, 40, m, tx, ty);
    StillPointFromTransformed(tx, ty, 80, 40, m, inv, sx, sy);
    EXPECT_NEAR(sx, 30, 2);
    EXPECT_NEAR(sy, 12, 2);
}

TEST_F(CutoutTest, TheInkSamplerAveragesDarknessAndVotesTheInk) {
    std::vector<u8> img(9, BlankPaper);
    img[4] = 74;
    EXPECT_EQ(SampleBilinearInk(img.data(), 3, 3, 1.0, 1.0), 73);
    img[4] = 64;
    EXPECT_EQ(SampleBilinearInk(img.data(), 3, 3, 1.0, 1.0), 64);
    img[4] = BlankPaper;
    EXPECT_EQ(SampleBilinearInk(img.data(), 3, 3, 1.0, 1.0), 127);
    img[4] = 150; // blue, and paper votes on both sides
    EXPECT_EQ(SampleBilinearInk(img.data(), 3, 3, 1.0, 1.0), 149 - 64 + 64);
    img[4] = 210; // red votes for the other side: black ink
    EXPECT_LT(SampleBilinearInk(img.data(), 3, 3, 1.0, 1.0), 128);
    // Neighbours outside the image add nothing.
    EXPECT_EQ(SampleBilinearInk(img.data(), 3, 3, -5.0, -5.0), 127);
}

TEST_F(CutoutTest, AQuarterTurnWithoutAntialiasGrowsByOneWithAPaperBorder) {
    const i32 w = 6, h = 4;
    std::vector<u8> src(size_t(w) * h);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = u8(64 + i);
    std::vector<u8> out;
    i32 bw, bh;
    ASSERT_TRUE(ResampleThroughMatrix(src.data(), w, h, {0, -1, 1, 0}, {0, 1, -1, 0}, false, out,
                                      bw, bh, 1 << 20));
    EXPECT_EQ(bw, h + 1);
    EXPECT_EQ(bh, w + 1);
    size_t ink = 0, paper = 0;
    for (u8 p : out)
        (p == BlankPaper ? paper : ink)++;
    EXPECT_EQ(ink, src.size());
    EXPECT_EQ(paper, size_t(bw) * bh - src.size());
    // The preview's turn of a box: no turn keeps the pixels, one wider and
    // higher with paper.
    std::vector<u8> turned;
    i32 tw, th;
    RotatePixels(src.data(), w, h, 0.0, turned, tw, th);
    EXPECT_EQ(tw, w + 1);
    EXPECT_EQ(th, h + 1);
    EXPECT_EQ(turned[size_t(1) * size_t(tw) + 2], src[size_t(1) * w + 2]);
    EXPECT_EQ(turned[size_t(tw) - 1], BlankPaper);
    // A result larger than allowed is refused, not written.
    EXPECT_FALSE(ResampleThroughMatrix(src.data(), w, h, {100, 0, 0, 100}, {0.01, 0, 0, 0.01}, true,
                                       out, bw, bh, 1000));
    EXPECT_TRUE(out.empty());
}

TEST_F(CutoutTest, CrossingBlackAndBlueLinesKeepBothInksWhenTurned) {
    std::vector<u8> px(40 * 40, BlankPaper);
    for (u32 i = 0; i < 40; i++) {
        px[size_t(20) * 40 + i] = 64;  // black row
        px[size_t(i) * 40 + 20] = 128; // blue column
    }
    Hold(40, 40, px);
    transformHistory.Rotate(0.4);
    t->FreeTransformedCutout();
    t->RestartCutoutTransform(true);
    c().FinishJob();
    ASSERT_EQ(t->CutoutTransformed, 1u);
    std::vector<u8> out(size_t(t->CutoutTransformedWidth) * t->CutoutTransformedHeight);
    ASSERT_TRUE(t->CutoutTransformedFrames[0]->Unpack(out.data(), out.size()));
    size_t black = 0, blue = 0;
    for (u8 p : out) {
        black += p >= 64 && p < 100;
        blue += p >= 128 && p < 164;
    }
    EXPECT_GT(black, 30u);
    EXPECT_GT(blue, 30u);
    EXPECT_EQ(c().jobs, std::vector<std::string>{"Transforming CutOut"});
}

// Red ink belongs to neither of the two inks laid one over the other: it is
// dropped, not kept red (nearest) nor voted into black (antialiased).
TEST_F(CutoutTest, RedInkBesideBlackAndBlueIsDroppedWhenTransformed) {
    const u32 w = 20, h = 12;
    std::vector<u8> px(w * h, BlankPaper);
    for (u32 x = 0; x < w; x++)
        for (u32 y : {2u, 3u, 5u, 6u, 8u, 9u})
            px[y * w + x] = y < 4 ? 70 : y < 7 ? 140 : u8(200 + x);
    for (u8 aa : {0, 1}) {
        SCOPED_TRACE(aa ? "antialiased" : "nearest");
        transformHistory.SetAntialias(aa);
        Hold(w, h, px);
        transformHistory.Reset();
        transformHistory.Mirror(1, 0);
        t->FreeTransformedCutout();
        t->RestartCutoutTransform(true);
        c().FinishJob();
        ASSERT_EQ(t->CutoutTransformed, 1u);
        const u32 bw = t->CutoutTransformedWidth, bh = t->CutoutTransformedHeight;
        ASSERT_GE(bh, h);
        std::vector<u8> out(size_t(bw) * bh);
        ASSERT_TRUE(t->CutoutTransformedFrames[0]->Unpack(out.data(), out.size()));
        // A mirror keeps the rows where they were.
        auto row = [&](u32 y) { return std::vector<u8>(&out[y * bw], &out[y * bw] + bw); };
        auto has = [](const std::vector<u8>& r, u8 lo, u8 hi) {
            return std::any_of(r.begin(), r.end(), [&](u8 p) { return p >= lo && p <= hi; });
        };
        EXPECT_TRUE(has(row(2), 64, 126)) << "black stays";
        EXPECT_TRUE(has(row(5), 128, 191)) << "blue stays";
        for (u32 y : {8u, 9u})
            EXPECT_EQ(row(y), std::vector<u8>(bw, BlankPaper)) << "row " << y;
        EXPECT_FALSE(has(out, 192, 255)) << "no red anywhere";
    }
    transformHistory.SetAntialias(1);
}

TEST_F(CutoutTest, TransformedFramesStayWithinTwiceTheSheet) {
    Hold(700, 500, std::vector<u8>(700 * 500, 70));
    transformHistory.Scale(8.0, 8.0);
    t->FreeTransformedCutout();
    t->RestartCutoutTransform(true);
    ASSERT_EQ(t->CutoutTransformed, 1u);
    EXPECT_LE(t->CutoutTransformedWidth, 2 * sheetWidth);
    EXPECT_LE(t->CutoutTransformedHeight, 2 * sheetHeight);
    EXPECT_GE(t->CutoutTransformedWidth, 2 * sheetWidth - 2); // shrunk evenly to fit
    // The handle lies in the transformed frame.
    EXPECT_GE(t->TransformedHandleX, 0);
    EXPECT_LT(u32(t->TransformedHandleX), t->CutoutTransformedWidth);
}

TEST_F(CutoutTest, ACutoutUnderFourPixelsStaysUntransformed) {
    Hold(3, 10, std::vector<u8>(30, 70));
    transformHistory.Mirror(1, 0);
    t->FreeTransformedCutout();
    t->RestartCutoutTransform(true);
    c().FinishJob();
    EXPECT_EQ(t->CutoutTransformed, 0u);
    // Preview and paste use the still frame.
    pointerX = 300;
    pointerY = 200;
    t->TrackPointer();
    t->PasteCutout();
    EXPECT_EQ(t->sheet[size_t(188 - 5) * sheetWidth + 252 - 1], PaintTable[127 * 256 + 70]);
}

TEST_F(CutoutTest, EscDuringTheJobUndoesTheOperationAndASecondDropsEverything) {
    Hold(20, 20, std::vector<u8>(400, 70));
    t->CutoutFrameCount = 1;
    t->CutoutStillFrames[1] = FrameRef::Make();
    t->CutoutStillFrames[1]->Pack(std::vector<u8>(400, 80).data(), 400);
    t->CutoutFrameCount = 2;
    transformHistory.Scale(2.0, 2.0);
    t->FreeTransformedCutout();
    t->RestartCutoutTransform(true);
    transformHistory.Rotate(2.0);
    t->FreeTransformedCutout();
    t->RestartCutoutTransform(true);
    KeyQueue::Flush();
    KeyQueue::PutKey(kKeyEsc, 1);
    t->TransformCutoutStep();
    EXPECT_EQ(c().jobs.back(), "Regenerating CutOut (ESC = go to original)");
    EXPECT_EQ(transformHistory.CurrentIndex(), 1u); // the rotation is gone
    EXPECT_EQ(t->CutoutTransformedWidth, 41u);
    KeyQueue::PutKey(kKeyEsc, 1);
    t->TransformCutoutStep();
    EXPECT_FALSE(c().jobRunning);
    EXPECT_EQ(t->CutoutTransformed, 0u);
    EXPECT_EQ(transformHistory.CurrentIndex(), 0u);
    KeyQueue::Flush();
}

// ------------------------------------------------------ preview and paste

TEST_F(CutoutTest, ThePreviewPutsTheHandleUnderThePointerAndThePasteMatchesIt) {
    std::vector<u8> px(20 * 10);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = i % 7 == 0 ? BlankPaper : u8(64 + i % 60);
    Hold(20, 10, px);
    t->GrabHandleX = 10;
    t->GrabHandleY = 5;
    pointerX = 300;
    pointerY = 200;
    t->TrackPointer();
    t->DrawCutoutPreview();
    size_t wrong = 0;
    for (i32 y = 190; y < 210; y++) {
        for (i32 x = 280; x < 320; x++) {
            const i32 cx = x - 290, cy = y - 195;
            u8 want = kBackground;
            if (cx >= 0 && cx < 20 && cy >= 0 && cy < 10 && px[size_t(cy) * 20 + cx] != BlankPaper)
                want = px[size_t(cy) * 20 + cx];
            wrong += surface.At(x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0u);
    ASSERT_FALSE(c().rects.empty());
    EXPECT_EQ(c().rects.back(), (std::array<i32, 4>{290 - 48, 195 - 12, 22, 12}));

    // The paste lays pixel (0, 0) on the sheet pixel under that corner.
    t->PasteCutout();
    const u8* s = t->sheet;
    wrong = 0;
    for (i32 cy = 0; cy < 10; cy++)
        for (i32 cx = 0; cx < 20; cx++)
            wrong += s[size_t(183 + cy) * sheetWidth + 242 + cx] !=
                     PaintTable[127 * 256 + px[size_t(cy) * 20 + cx]];
    EXPECT_EQ(wrong, 0u);

    // With O held both go to the origin instead.
    t->CutoutPasteAtOrigin = 1;
    t->CutoutOriginX = 7;
    t->CutoutOriginY = 9;
    surface.Clear();
    t->DrawCutoutPreview();
    EXPECT_EQ(surface.At(48 + 7 + 1, 12 + 9), px[1]);
    t->PasteCutout();
    EXPECT_EQ(s[size_t(9) * sheetWidth + 8], PaintTable[127 * 256 + px[1]]);
    t->CutoutPasteAtOrigin = 0;
}

TEST_F(CutoutTest, APasteOffTheSheetLaysOnlyItsPartOnTheSheet) {
    Hold(40, 30, std::vector<u8>(1200, 66));
    t->GrabHandleX = 0;
    t->GrabHandleY = 0;
    // Pointer over sheet pixel (700, 560): 20 x 16 of the cutout remain.
    pointerX = 48 + 700;
    pointerY = 12 + 560;
    t->TrackPointer();
    t->PasteCutout();
    size_t inked = 0;
    for (size_t i = 0; i < t->SheetBytes(); i++)
        inked += t->sheet[i] != BlankPaper;
    EXPECT_EQ(inked, 20u * 16u);
    // The view rectangle around the pasted pixels (zoom 1: the same place).
    EXPECT_EQ(c().rects.back(), (std::array<i32, 4>{699, 559, 23, 19}));
    // Entirely off the sheet: nothing changes, nothing is queued.
    t->GrabHandleX = 800;
    c().rects.clear();
    t->PasteCutout();
    EXPECT_TRUE(c().rects.empty());
}

TEST_F(CutoutTest, PastingOnTheLayoutTurnsTheInkRed) {
    Hold(3, 1, {70, 150, 127});
    t->GrabHandleX = t->GrabHandleY = 0;
    t->layoutEditing = 1;
    t->layoutSheet[size_t(10) * sheetWidth + 12] = 230;
    pointerX = 48 + 10;
    pointerY = 12 + 10;
    t->TrackPointer();
    t->PasteCutout();
    const u8* l = t->layoutSheet + size_t(10) * sheetWidth;
    EXPECT_EQ(l[10], PaintTable[127 * 256 + 198]);
    EXPECT_EQ(l[11], PaintTable[127 * 256 + 214]);
    EXPECT_EQ(l[12], 230);
    EXPECT_EQ(Still(0), (std::vector<u8>{70, 150, 127})); // the cutout keeps its ink
    t->layoutEditing = 0;
}

TEST_F(CutoutTest, AHeldEnterPastesOncePerPress) {
    Hold(10, 10, std::vector<u8>(100, 70));
    Step(300, 200, 0);
    keyState[kKeyEnter] = 1;
    for (int i = 0; i < 30; i++)
        Step(300, 200, 0);
    EXPECT_EQ(UndoCount(*t), 1u);
    keyState[kKeyEnter] = 0;
    Step(300, 200, 0);
    // Letting Enter go steps the frame once more.
    ASSERT_EQ(c().functions.size(), 1u);
    EXPECT_EQ(c().functions[0][0], 7u);
    keyState[kKeyEnter] = 1;
    Step(300, 200, 0);
    EXPECT_EQ(UndoCount(*t), 2u);
    keyState[kKeyEnter] = 0;
}

TEST_F(CutoutTest, APenPressPastesAndTheLiftStepsTheCutoutFrame) {
    Hold(10, 10, std::vector<u8>(100, 70));
    for (u32 k = 1; k < 3; k++) {
        t->CutoutStillFrames[k] = FrameRef::Make();
        t->CutoutStillFrames[k]->Pack(std::vector<u8>(100, u8(70 + k)).data(), 100);
    }
    t->CutoutFrameCount = 3;
    t->CutoutPlayMode = 2; // oscillating: 0, 1, 2, 1, 0, 1
    std::vector<u32> shown;
    for (int i = 0; i < 6; i++) {
        shown.push_back(t->CutoutFrame);
        Step(300, 200, 255);
        Step(300, 200, 0);
    }
    EXPECT_EQ(shown, (std::vector<u32>{0, 1, 2, 1, 0, 1}));
    EXPECT_EQ(UndoCount(*t), 6u);
    // A press on the top bar does not paste, but the lift still steps.
    Step(300, 5, 255);
    Step(300, 5, 0);
    EXPECT_EQ(UndoCount(*t), 6u);
    EXPECT_EQ(t->CutoutFrame, 1u);
}

// -------------------------------------------------- operations with the pen

class CutoutOps : public CutoutTest {
  protected:
    void SetUp() override {
        CutoutTest::SetUp();
        mouseInWindow = 1;
        Hold(100, 99, std::vector<u8>(9900, 70)); // on screen: 101 x 100
    }
    // One tick as the drawing mode runs it: the pointer handling, then the
    // pen step.
    void Tick(i32 x, i32 y, bool down) {
        surface.Clear();
        t->HandleSheetPointer();
        Step(x, y, down ? 255 : 0);
    }
};

TEST_F(CutoutOps, ScaleModesFollowThePopUpAndTheModifierKeys) {
    struct Case {
        const char* name;
        u32 mode;
        u32 key; // 0, Shift or Ctrl held during the drag
        i32 dx, dy;
        u32 w, h;
    };
    const Case cases[] = {
        {"free", 0, 0, 50, 20, 151, 120},
        {"free drag past twice the sheet", 0, 0, 3000, 0, 2 * 720 - 1, 100},
        {"proportional to the top-left corner", 1, 0, -101, -100, 1, 1},
        {"proportional", 1, 0, 50, 50, 151, 149},
        {"shift is free", 1, kKeyLShift, 50, 20, 151, 120},
        {"ctrl keeps the area", 0, kKeyCtrl, 40, -20, 135, 74},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        t->CutoutScaleMode = k.mode;
        t->CutoutOperation = 1;
        t->ScaleKeyOverride = 0;
        Tick(400, 300, false);
        Tick(400, 300, true);
        EXPECT_EQ(t->OpBoxWidth, 101u);
        EXPECT_EQ(t->OpBoxHeight, 100u);
        if (k.key) keyState[k.key] = 1;
        Tick(400 + k.dx, 300 + k.dy, true);
        Tick(400 + k.dx, 300 + k.dy, true);
        EXPECT_EQ(t->CutoutResultWidth, k.w);
        EXPECT_EQ(t->CutoutResultHeight, k.h);
        if (k.key) keyState[k.key] = 0;
    }
}

TEST_F(CutoutOps, LettingGoOfTheModifierGivesTheProportionalMode) {
    t->CutoutScaleMode = 0; // the pop-up chose free
    t->CutoutOperation = 1;
    Tick(400, 300, false);
    Tick(400, 300, true);
    keyState[kKeyLShift] = 1;
    Tick(450, 320, true);
    keyState[kKeyLShift] = 0;
    Tick(450, 350, true);
    Tick(450, 350, true);
    EXPECT_EQ(t->CutoutResultWidth, 151u);
    EXPECT_EQ(t->CutoutResultHeight, 149u);
    // The release pushes the factors and starts the job.
    Tick(450, 350, false);
    EXPECT_EQ(t->CutoutOperation, 0u);
    EXPECT_EQ(t->CutoutTransformed, 1u);
    EXPECT_EQ(c().jobs.size(), 1u);
    const Mat2 m = transformHistory.Matrix();
    EXPECT_NEAR(m[0], 151.0 / 101.0, 1e-12);
    EXPECT_NEAR(m[3], 149.0 / 100.0, 1e-12);
    c().FinishJob();
    EXPECT_EQ(t->CutoutTransformedWidth, t->CutoutResultWidth);
}

TEST_F(CutoutOps, SquashNearTheViewEdgeNeverDividesByZero) {
    t->CutoutScaleMode = 2;
    t->CutoutOperation = 1;
    Tick(40, 300, false); // the press need not be over the sheet
    Tick(40, 300, true);
    for (i32 y : {-4000, 0, 12, 700, 5000}) {
        Tick(-3000, y, true);
        EXPECT_GE(t->CutoutResultWidth, 1u);
        EXPECT_GE(t->CutoutResultHeight, 1u);
    }
    Tick(-3000, 5000, false);
    const Mat2 m = transformHistory.Matrix();
    EXPECT_TRUE(std::isfinite(m[0]) && std::isfinite(m[3]));
}

TEST_F(CutoutOps, TheRotateDialMeasuresAroundAPointLeftOfThePress) {
    struct Case {
        i32 x, y;
        f64 angle;
        const char* readout;
    };
    // Press at (400, 300): the dial's centre is (368, 300).
    const Case cases[] = {
        {400, 300, 0.0, "0.0\x7f"},
        {368, 250, 1.570796326795, "90.0\x7f"},
        {418, 350, 6.28318530718 + std::atan(-1.0), "315.0\x7f"},
        {318, 300, 3.14159265359, "180.0\x7f"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.readout);
        SetUp();
        t->CutoutOperation = 3;
        Tick(400, 300, false);
        Tick(400, 300, true);
        EXPECT_EQ(t->DragAnchorX, 368);
        Tick(k.x, k.y, true);
        EXPECT_DOUBLE_EQ(t->CutoutRotation, k.angle);
        c().texts.clear();
        Tick(k.x, k.y, true);
        ASSERT_FALSE(c().texts.empty());
        EXPECT_EQ(c().texts.back(), k.readout);
        EXPECT_DOUBLE_EQ(t->CutoutRotation, k.angle); // the preview puts it back
    }
}

TEST_F(CutoutOps, AShearDraggedRightLeansTheCutoutLeft) {
    t->CutoutOperation = 4;
    Tick(400, 300, false);
    Tick(400, 300, true);
    Tick(420, 300, true);
    EXPECT_EQ(t->CutoutShear, 20);
    Tick(420, 300, false);
    const Mat2 m = transformHistory.Matrix();
    EXPECT_DOUBLE_EQ(m[1], -0.2);
    EXPECT_EQ(t->CutoutOperation, 0u);
}

TEST_F(CutoutOps, MovingTheGrabHandleLeavesTheCutoutInPlace) {
    std::vector<u8> px(100 * 99);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = u8(64 + i % 50);
    Hold(100, 99, px);
    Tick(300, 200, false);
    Tick(300, 200, false);
    const std::vector<u8> before = surface.bytes;
    t->CutoutOperation = 2;
    Tick(300, 200, true);
    Tick(315, 190, true);
    EXPECT_EQ(t->GrabHandleX, 50 + 15);
    EXPECT_EQ(t->GrabHandleY, 49 - 10);
    Tick(315, 190, false);
    EXPECT_EQ(t->CutoutOperation, 0u);
    surface.Clear();
    t->HandleSheetPointer();
    EXPECT_EQ(surface.bytes, before);
}

// The largest sheet, a full-sheet cutout previewed at zoom 8 and pasted half
// off the sheet: every buffer holds what is written into it. (How long a
// preview tick takes is measured in bench/cutout_bench.cpp.)
TEST_F(CutoutTest, AFullSheetCutoutAtZoomEightOnTheLargestSheet) {
    SheetSize size(4096, 1744);
    SetScreenGeometry(1920, 1200);
    Surface big(1920, 1200);
    Renew();
    t->renderTarget = &big;
    std::vector<u8> px(size_t(4096) * 1744);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (i / 4096 + i) % 5 ? u8(64 + i % 63) : BlankPaper;
    Hold(4096, 1744, px);
    SetView(8.0);
    mouseInWindow = 1;
    pointerX = 900;
    pointerY = 600;
    t->TrackPointer();
    t->HandleSheetPointer(); // the first tick unpacks the frame
    for (int i = 0; i < 5; i++)
        t->HandleSheetPointer();
    EXPECT_NE(big.At(900, 600), kBackground);
    // Half off the sheet: the handle at the centre, the pointer at the left edge.
    SetView(1.0);
    pointerX = 48;
    t->TrackPointer();
    t->PasteCutout();
    // The sheet's left column shows cutout column 920; the cutout ends at
    // sheet column 3175.
    for (u32 x : {0u, 1u, 100u, 3175u})
        EXPECT_EQ(t->sheet[x], PaintTable[127 * 256 + px[x + 920]]) << x;
    EXPECT_EQ(t->sheet[3176], BlankPaper);
    // A scale to the limit of twice the sheet.
    transformHistory.Scale(4.0, 4.0);
    t->FreeTransformedCutout();
    t->RestartCutoutTransform(true);
    EXPECT_LE(t->CutoutTransformedWidth, 2u * 4096u);
    EXPECT_LE(t->CutoutTransformedHeight, 2u * 1744u);
    SetView(8.0);
    t->HandleSheetPointer();
    transformHistory.Reset();
    SetView(1.0);
    SetScreenGeometry(800, 600);
    t->ReleaseCutoutStore();
}

} // namespace
