// Sheet rendering on the real 8-bit screen (SDL's dummy driver): the layer
// stack, the composite of other layers and light slots, the three drawing
// paths with the desk around the sheet, and the clipping of everything that
// writes to the screen.
#include <gtest/gtest.h>

#include "tests/harness/fake_surface.h"
#include "tests/harness/pencil_drawing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "sheet/key_marks.h"
#include "sheet/sheet_state.h"
#include "sheet/tint_packed.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"

namespace {

// A sheet whose application mode and tool state the test sets.
struct TestSheet : SheetState {
    u32 mode = 1;
    u32 tool = 0;
    u32 GetMode() override { return mode; }
    u32& ToolStateRef() override { return tool; }
};

// A screen surface of exactly its size, so that the sanitizer build catches
// any write past it.
struct ExactSurface : harness::FakeSurface {
    using FakeSurface::FakeSurface;
    int Count(u8 v) const { return int(std::count(bytes.begin(), bytes.end(), v)); }
};

constexpr u8 kUntouched = 200; // a value the renderer never writes

// Ink that differs from each of its eight neighbours (never paper).
u8 TileInk(i64 x, i64 y) {
    return u8(64 + (x % 7) * 9 + (y % 7));
}

class RenderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(theGraphicsSystem.Init(), 1u);
        ASSERT_EQ(theGraphicsSystem.SetVideoMode(800, 600, 8), 1u);
    }

    void SetUp() override { NewSheet(720, 576, 800, 600); }
    void TearDown() override {
        s.reset();
        sheetWidth = 720;
        sheetHeight = 576;
        SetScreenGeometry(800, 600);
        ResetView();
        if (theGraphicsSystem.GetWidth() != 800) theGraphicsSystem.SetVideoMode(800, 600, 8);
    }

    static void ResetView() {
        viewZoom = 1.0;
        viewRotation = viewPanX = viewPanY = 0.0;
        SetViewTransform(0.0, 1.0, 0.0, 0.0);
    }

    void NewSheet(u32 W, u32 H, u32 screenW, u32 screenH) {
        s.reset();
        sheetWidth = W;
        sheetHeight = H;
        SetScreenGeometry(screenW, screenH);
        ResetView();
        s = std::make_unique<TestSheet>();
        ASSERT_TRUE(s->ResizePixelBuffers());
        s->sheet.Fill(BlankPaper);
        s->layoutSheet.Fill(BlankPaper);
        for (u32 L = 0; L < kLayerCount; L++) {
            ASSERT_TRUE(s->ResetLayer(L));
            ClearKeys(L);
        }
        s->BuildLightTables();
        lastLightOn = 0;
        KeyMode = 0;
    }

    // Frames 0..n-1 of layer L, frame f holding `ink` at (f, 0) and the
    // layer's mark at `at`; the clones listed repeat the frame before them.
    void MakeFrames(u32 L, u32 n, std::vector<u32> clones = {}, u8 ink = 90,
                    std::pair<u32, u32> at = {5, 5}) {
        LayerRecord& r = s->layers[L];
        r.ReleaseAll();
        std::vector<u8> img(s->SheetBytes());
        for (u32 f = 0; f < n; f++) {
            if (std::find(clones.begin(), clones.end(), f) != clones.end()) {
                r.MakeClone(f);
                continue;
            }
            std::fill(img.begin(), img.end(), BlankPaper);
            img[f] = u8(64 + f % 60);
            img[size_t(at.second) * sheetWidth + at.first] = ink;
            FrameRef frame = FrameRef::Make();
            ASSERT_TRUE(frame->Pack(img.data(), u32(img.size())));
            r.frames[f] = frame;
        }
        r.lastFrame = n - 1;
        r.rangeStart = 0;
        r.rangeEnd = n - 1;
    }

    void FillScreen(u8 v) {
        u8* p = theGraphicsSystem.Lock();
        ASSERT_NE(p, nullptr);
        std::memset(p, v, size_t(theGraphicsSystem.GetPitch()) * theGraphicsSystem.GetHeight());
        theGraphicsSystem.Unlock();
    }
    // A pixel of the screen in screen positions, or in view positions.
    u8 Screen(i64 x, i64 y) {
        const u8* p = theGraphicsSystem.Lock();
        const u8 v = p[y * theGraphicsSystem.GetPitch() + x];
        theGraphicsSystem.Unlock();
        return v;
    }
    u8 View(i64 vx, i64 vy) { return Screen(viewX + vx, viewY + vy); }
    void RenderAll() { s->RenderSheet(0, 0, i32(viewWidth), i32(viewHeight)); }

    void PaintTiles(u8* buffer) {
        for (u32 y = 0; y < sheetHeight; y++)
            for (u32 x = 0; x < sheetWidth; x++)
                buffer[size_t(y) * sheetWidth + x] = TileInk(x, y);
    }

    // Every view pixel (every step-th) against the pen: the sheet pixel the
    // pen lands on there, the one nearest to ViewToSheet(v - zoom / 2), or
    // the desk where that lies off the sheet. Returns the mismatches.
    int CheckAgainstConversion(i32 step = 1) {
        SetViewTransform(viewRotation, viewZoom, viewPanX, viewPanY);
        const i64 W = sheetWidth, H = sheetHeight;
        int bad = 0;
        for (i64 vy = 0; vy < viewHeight; vy += step)
            for (i64 vx = 0; vx < viewWidth; vx += step) {
                f64 sx, sy;
                ViewToSheet(f64(vx) - viewZoom / 2, f64(vy) - viewZoom / 2, i32(W), i32(H), sx, sy);
                const i64 px = i64(std::floor(sx + 0.5)), py = i64(std::floor(sy + 0.5));
                const bool on = px >= 0 && py >= 0 && px < W && py < H;
                const u8 want = on ? TileInk(px, py) : 1;
                const u8 got = View(vx, vy);
                if (got != want && bad < 3)
                    ADD_FAILURE() << "view " << vx << "," << vy << " shows " << int(got)
                                  << ", the pen names " << px << "," << py;
                bad += got != want;
            }
        return bad;
    }

    std::unique_ptr<TestSheet> s;
};

} // namespace

// -------------------------------------------------------------- layer stack

TEST_F(RenderTest, AtZoomOneTheViewIsTheSheetPixelForPixel) {
    for (u32 y = 0; y < sheetHeight; y++)
        for (u32 x = 0; x < sheetWidth; x++)
            s->sheet[size_t(y) * sheetWidth + x] = u8(64 + (x * 3 + y * 5) % 128);
    FillScreen(kUntouched);
    RenderAll();
    for (u32 y = 0; y < sheetHeight; y++)
        for (u32 x = 0; x < sheetWidth; x++)
            ASSERT_EQ(View(x, y), s->sheet[size_t(y) * sheetWidth + x]) << x << "," << y;
    // Around the view (the bars) nothing is written.
    EXPECT_EQ(Screen(0, 0), kUntouched);
    EXPECT_EQ(Screen(799, 599), kUntouched);
}

TEST_F(RenderTest, TheLayerStackFollowsModeLayoutAndLight) {
    // Probes: sheet ink only, layout ink only, other layer's ink only, all
    // three, nothing.
    const u32 px[5] = {10, 20, 30, 40, 50};
    s->sheet[10] = 70;
    s->sheet[40] = 70;
    s->layoutSheet[20] = 200;
    s->layoutSheet[40] = 200;
    MakeFrames(1, 1, {}, 80, {30, 0});
    std::vector<u8> img(s->SheetBytes(), BlankPaper);
    img[30] = img[40] = 80;
    s->layers[1].frames[0]->Pack(img.data(), u32(img.size()));
    const u8 t = s->LayerTintTable[0][1][80];
    const u8 P = BlankPaper;

    const struct {
        const char* what;
        u32 mode, editing, under, shown, layerVisible;
        u8 want[5];
    } cases[] = {
        {"editing the layout alone", 1, 1, 0, 0, 1, {P, 200, P, 200, P}},
        {"drawing under the layout, with layers", 1, 1, 1, 0, 1, {70, 200, t, 200, P}},
        {"drawing under the layout", 1, 1, 1, 0, 0, {70, 200, P, 200, P}},
        {"the sheet alone", 1, 0, 0, 0, 0, {70, P, P, 70, P}},
        {"layout being edited, outside the drawing mode", 2, 1, 0, 0, 0, {P, 200, P, 200, P}},
        {"layers under the sheet", 1, 0, 0, 0, 1, {70, P, t, 70, P}},
        {"layout shown under layers and sheet", 1, 0, 0, 1, 1, {70, 200, t, 70, P}},
        {"layout shown under the sheet", 1, 0, 0, 1, 0, {70, 200, P, 70, P}},
        {"editing outside the drawing mode, layout shown", 2, 1, 1, 1, 1, {70, 200, t, 70, P}},
    };
    for (const auto& c : cases) {
        s->mode = c.mode;
        s->layoutEditing = c.editing;
        s->showDrawingUnderLayout = c.under;
        s->layoutShown = c.shown;
        s->layers[1].visible = u8(c.layerVisible);
        s->layerCacheFrame = kNoFrame;
        FillScreen(kUntouched);
        RenderAll();
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(View(px[i], 0), c.want[i]) << c.what << ", probe " << i;
    }
}

// ---------------------------------------------------------------- composite

TEST_F(RenderTest, LowerLayersCoverHigherOnesAndTheLightTableCoversThemAll) {
    MakeFrames(1, 1, {}, 80);
    MakeFrames(3, 1, {}, 100);
    MakeFrames(0, 2, {}, 110); // the active layer: frame 1 is the light slot's
    s->layers[3].tintMode = 1;
    s->layers[1].visible = s->layers[3].visible = 1;
    s->SetCurrentFrame(0);
    // (5, 5) holds ink of layers 1 and 3; (0, 0) only frame 0's own mark.
    s->layers[1].frames[0]->Pack(std::vector<u8>(s->SheetBytes(), BlankPaper).data(),
                                 s->SheetBytes());
    MakeFrames(1, 1, {}, 80, {5, 5});
    RenderAll();
    EXPECT_EQ(View(5, 5), s->LayerTintTable[0][1][80]) << "layer 1 covers layer 3";
    s->layers[1].visible = 0;
    s->layerCacheFrame = kNoFrame;
    RenderAll();
    EXPECT_EQ(View(5, 5), s->LayerTintTableRed[0][3][100]) << "tint mode 1 uses the red table";

    // Slot 7 (offset +1) shows frame 1 of the active layer over layer 3.
    s->lightOn = 1;
    for (int i = 0; i < 8; i++)
        s->lightTable.on[i] = 0;
    s->lightTable.on[7] = 1;
    s->lightTable.frameOffset[7] = 1;
    RenderAll();
    EXPECT_EQ(View(5, 5), s->LightTintTable[0][7][110]);
    EXPECT_EQ(View(1, 0), s->LightTintTable[0][7][65]) << "frame 1's own mark";
    // A later slot covers an earlier one; the inverse display has its own fades.
    s->lightTable.on[0] = 1;
    s->lightTable.frameOffset[0] = 0;
    s->lightTable.fadeInverse[7] = 0.1f;
    s->BuildLightTables();
    s->inverseDisplay = 1;
    s->lightCacheFrame = kNoFrame;
    RenderAll();
    EXPECT_EQ(View(5, 5), s->LightTintTable[1][7][110]);
    EXPECT_EQ(View(0, 0), s->LightTintTable[1][0][64]) << "offset 0 shows the frame itself";
    EXPECT_NE(s->LightTintTable[1][7][110], s->LightTintTable[0][7][110]);
}

TEST_F(RenderTest, TheCompositeIsWhatUnpackingAndTintingEachPictureInTurnGives) {
    // The composite is built band by band straight from the packed streams;
    // it must equal the plain way: unpack each picture, bottom first, and
    // write every pixel that is not paper through its tint table.
    auto Picture = [](int kind, u32 seed) {
        std::vector<u8> img = PencilDrawing(sheetWidth, sheetHeight, seed);
        std::mt19937 rng(seed);
        for (size_t i = 0; i < img.size(); i++) {
            if (kind == 1 && (i / 5000) % 7 == 0) img[i] = u8(rng());               // long literals
            if (kind == 2 && (i / 3000) % 5 == 0) img[i] = u8(140 + (i / 300) % 3); // ink runs
            if (kind == 3 && i % 9 < 4) img[i] = u8(64 + (i / 9) % 50);             // short runs
        }
        return img;
    };
    s->activeLayer = 2;
    for (u32 L = 0; L < kLayerCount; L++) {
        LayerRecord& r = s->layers[L];
        r.ReleaseAll();
        for (u32 f = 0; f < 5; f++) {
            const std::vector<u8> img = Picture(int((L + f) % 4), 10 * L + f);
            r.frames[f] = FrameRef::Make();
            ASSERT_TRUE(r.frames[f]->Pack(img.data(), u32(img.size())));
        }
        r.lastFrame = r.rangeEnd = 4;
        r.visible = 1;
        r.tintMode = u8(L % 2);
    }
    s->layers[4].visible = 0;
    s->lightOn = 1;
    s->countFrames = 1;
    for (int i = 0; i < 8; i++) {
        s->lightTable.on[i] = i != 3;
        s->lightTable.frameOffset[i] = i - 4;
        s->lightTable.fade[i] = 0.1f * i;
    }
    s->BuildLightTables();
    for (u32 current : {2u, 4u}) {
        s->SetCurrentFrame(current);
        s->RenderSheet(0, 0, 1, 1);
        std::vector<u8> want(s->SheetBytes(), BlankPaper), raw(s->SheetBytes());
        auto Lay = [&](const FrameRef& frame, const u8* table) {
            ASSERT_EQ(frame->Unpack(raw.data(), raw.size()), 1u);
            for (size_t i = 0; i < raw.size(); i++)
                if (raw[i] != BlankPaper) want[i] = table[raw[i]];
        };
        for (u32 L = kLayerCount; L-- > 0;)
            if (L != 2 && s->layers[L].visible)
                Lay(s->layers[L].frames[current],
                    s->layers[L].tintMode ? s->LayerTintTableRed[0][L] : s->LayerTintTable[0][L]);
        for (int i = 0; i < 8; i++) {
            const i32 f = s->LightSlotFrame(u32(i));
            if (s->lightTable.on[i] && f >= 0) Lay(s->layers[2].frames[f], s->LightTintTable[0][i]);
        }
        EXPECT_EQ(std::memcmp(s->compositeBuffer, want.data(), want.size()), 0) << current;
    }
}

TEST_F(RenderTest, TheCompositeComesOutTheSameHoweverItsBandsAreSplit) {
    // The bands are split into runs laid at the same time, each stream
    // passed over to where its run starts. Records of every kind lie across
    // the run boundaries (64 KB bands): a literal, an ink run and a paper
    // run start just before each band edge. Every split must give what
    // laying each whole picture in turn gives, byte for byte, and a run's
    // pass must stay out of the next run.
    constexpr size_t kBandBytes = 64 * 1024;
    const struct { u32 W, H; } sizes[] = {{720, 576}, {1921, 1081}, {4096, 1744}};
    for (const auto& size : sizes) {
        const size_t bytes = size_t(size.W) * size.H;
        std::vector<CPackedFrame> frames(5);
        std::vector<TintCursor> pass;
        std::vector<const u8*> tables;
        for (u32 k = 0; k < frames.size(); k++) {
            std::vector<u8> img = PencilDrawing(size.W, size.H, 40 + k);
            std::mt19937 rng(k);
            for (size_t edge = kBandBytes; edge < bytes; edge += kBandBytes) {
                const size_t from = edge - 3 - 11 * k, to = std::min(bytes, edge + 50);
                for (size_t i = from; i < to; i++)
                    img[i] = k % 3 == 0   ? u8(64 + rng() % 60) // a literal
                             : k % 3 == 1 ? u8(150)             // an ink run
                                          : BlankPaper;         // a paper run
            }
            ASSERT_TRUE(frames[k].Pack(img.data(), u32(img.size())));
            pass.push_back(TintCursor{frames[k].data, frames[k].packedSize});
            tables.push_back(s->LightTintTable[0][k]);
        }
        std::vector<u8> want(bytes, BlankPaper);
        for (u32 k = 0; k < frames.size(); k++)
            TintPackedOver(frames[k].data, frames[k].packedSize, want.data(), bytes, tables[k]);
        for (size_t parts : {1, 2, 3, 4, 7}) {
            std::vector<u8> got(bytes + 64, kUntouched);
            ComposePackedBands(pass.data(), tables.data(), int(pass.size()), got.data(), bytes,
                               parts);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), bytes), 0)
                << size.W << " x " << size.H << " in " << parts << " runs";
            EXPECT_EQ(std::count(got.begin() + i64(bytes), got.end(), kUntouched), 64);
        }
    }
}

TEST_F(RenderTest, ACutOffStreamIsLaidOnlyAsFarAsItGoes) {
    // A stream cut inside a record, and a destination shorter than the
    // picture: the pass stops, writes nothing past either, and what it
    // wrote is what the whole stream writes there.
    const std::vector<u8> img = PencilDrawing(200, 100, 3);
    CPackedFrame f;
    ASSERT_TRUE(f.Pack(img.data(), u32(img.size())));
    const u8* table = s->LayerTintTable[0][0];
    std::vector<u8> whole(img.size() + 64, 9);
    TintPackedOver(f.data, f.packedSize, whole.data(), img.size(), table);
    for (u32 cut : {f.packedSize / 3, f.packedSize / 2 + 1, f.packedSize - 1})
        for (size_t capacity : {img.size(), img.size() / 2 + 3}) {
            std::vector<u8> part(img.size() + 64, 9);
            TintPackedOver(f.data, cut, part.data(), capacity, table);
            for (size_t i = 0; i < part.size(); i++)
                ASSERT_TRUE(part[i] == 9 || (i < capacity && part[i] == whole[i]))
                    << "cut " << cut << " capacity " << capacity << " at " << i;
        }
}

TEST_F(RenderTest, EachPlayModeChoosesTheFrameAnotherLayerShows) {
    const struct {
        u8 playMode;
        u32 last, rangeStart, rangeEnd, current;
        i32 want;
    } cases[] = {
        {0, 4, 0, 4, 3, 3},  {0, 4, 0, 4, 7, -1}, // plain: nothing past the end
        {1, 4, 0, 4, 7, 4},  {1, 4, 0, 4, 2, 2},  // hold the last frame
        {2, 2, 0, 2, 7, 1},  {2, 4, 0, 4, 4, 4},  // loop the layer
        {3, 9, 2, 4, 7, 4},  {3, 9, 2, 4, 1, 1},  // loop the range
        {3, 9, 5, 4, 7, -1}, {3, 3, 2, 6, 9, -1}, // a broken range, a range past the end
        {9, 4, 0, 4, 3, 3},                       // unknown modes play plainly
    };
    for (const auto& c : cases) {
        MakeFrames(2, c.last + 1);
        LayerRecord& r = s->layers[2];
        r.playMode = c.playMode;
        r.rangeStart = c.rangeStart;
        r.rangeEnd = c.rangeEnd;
        s->SetCurrentFrame(c.current);
        EXPECT_EQ(s->LayerFrameShown(2), c.want)
            << "mode " << int(c.playMode) << " current " << c.current;
    }
}

TEST_F(RenderTest, AFrameOfAnotherSizeIsNotShown) {
    MakeFrames(1, 1, {}, 80);
    FrameRef small = FrameRef::Make();
    std::vector<u8> img(100, 70);
    ASSERT_TRUE(small->Pack(img.data(), 100));
    s->layers[1].frames[0] = small;
    s->layers[1].visible = 1;
    RenderAll();
    EXPECT_EQ(View(0, 0), BlankPaper);
    EXPECT_EQ(View(5, 5), BlankPaper);
}

// -------------------------------------------------------------- light slots

TEST_F(RenderTest, LightSlotsFindTheirFrames) {
    struct Case {
        const char* what;
        u32 frames;
        std::vector<u32> clones;
        u32 rangeStart, rangeEnd, current;
        i32 offset;
        u32 countFrames, wrapAround, wrapInRange, showOutside;
        i32 want;
    };
    const Case cases[] = {
        {"a clone's own drawing is not counted", 7, {5}, 0, 6, 5, -1, 0, 0, 0, 1, 3},
        {"nothing before the first frame", 7, {}, 0, 6, 0, -1, 0, 0, 0, 1, -1},
        {"wrapping before the first frame", 7, {}, 0, 6, 0, -1, 0, 1, 0, 1, 6},
        {"offset 0 is the frame itself", 7, {5}, 0, 6, 5, 0, 0, 0, 0, 1, 5},
        {"clones are passed over forwards", 10, {2, 3}, 0, 9, 0, 2, 0, 0, 0, 1, 4},
        {"counting frames passes clones", 10, {2, 3}, 0, 9, 0, 2, 1, 0, 0, 1, 2},
        {"counting frames past the end", 5, {}, 0, 4, 2, 3, 1, 0, 0, 1, -1},
        {"counting frames wraps the layer", 5, {}, 0, 4, 2, 3, 1, 1, 0, 1, 0},
        {"counting frames inside the layer ignores the range", 10, {}, 2, 4, 4, 1, 1, 0, 1, 1, 5},
        {"counting frames wraps the range at the layer's end", 5, {}, 2, 4, 4, 1, 1, 0, 1, 1, 2},
        {"drawings wrap the range", 10, {}, 2, 4, 4, 1, 0, 0, 1, 1, 2},
        {"outside the range is left out", 10, {}, 1, 3, 2, 2, 1, 0, 0, 0, -1},
        {"outside the range is shown", 10, {}, 1, 3, 2, 2, 1, 0, 0, 1, 4},
        {"outside the range counts only inside it", 10, {}, 1, 3, 5, -3, 1, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        MakeFrames(0, c.frames, c.clones);
        LayerRecord& r = s->layers[0];
        r.rangeStart = c.rangeStart;
        r.rangeEnd = c.rangeEnd;
        s->SetCurrentFrame(c.current);
        s->lightTable.frameOffset[2] = c.offset;
        s->countFrames = c.countFrames;
        s->wrapAround = c.wrapAround;
        s->wrapInRange = c.wrapInRange;
        s->showOutsideRange = c.showOutside;
        EXPECT_EQ(s->LightSlotFrame(2), c.want) << c.what;
    }
}

TEST_F(RenderTest, KeyModeStepsFromKeyToKey) {
    MakeFrames(0, 10);
    for (i32 k : {1, 4, 8})
        ToggleKey(0, k);
    KeyMode = 1;
    s->SetCurrentFrame(4);
    const struct {
        i32 offset;
        u32 wrap;
        i32 want;
    } cases[] = {{0, 0, 4}, {-1, 0, 1}, {1, 0, 8},         {2, 0, -1},
                 {2, 1, 1}, {-2, 1, 8}, {INT32_MAX, 1, 8}, {INT32_MIN, 1, 8}};
    for (const auto& c : cases) {
        s->wrapAround = c.wrap;
        s->lightTable.frameOffset[0] = c.offset;
        EXPECT_EQ(s->LightSlotFrame(0), c.want) << c.offset << " wrap " << c.wrap;
    }
    // Without keys, wrapping stays on the current frame however far it goes.
    ClearKeys(0);
    KeyMode = 1;
    s->wrapAround = 1;
    s->lightTable.frameOffset[0] = INT32_MAX;
    EXPECT_EQ(s->LightSlotFrame(0), 4);
    KeyMode = 0;
}

TEST_F(RenderTest, FarFrameOffsetsWrapAsOneStepAtATimeWould) {
    // The search jumps over whole passes; it must land where the passes
    // taken one by one land, and quickly for any offset.
    MakeFrames(0, 10);
    LayerRecord& r = s->layers[0];
    r.rangeStart = 2;
    r.rangeEnd = 5;
    s->countFrames = 1;
    s->showOutsideRange = 1;
    auto StepByStep = [&](i64 f) -> i32 {
        const i64 R = 4, L = 10;
        while (f < 0 || f > 9) {
            if (f > 5 && s->wrapInRange) f -= R;
            if (f < 2 && s->wrapInRange) f += R;
            if (f > 9) f -= L;
            if (f < 0) f += L;
        }
        return i32(f);
    };
    for (u32 inRange : {0u, 1u}) {
        s->wrapAround = 1;
        s->wrapInRange = inRange;
        for (u32 current : {0u, 3u, 9u})
            for (i32 o : {11, -11, 37, -40, 1001, -999, 123457, -654321}) {
                s->SetCurrentFrame(current);
                s->lightTable.frameOffset[1] = o;
                EXPECT_EQ(s->LightSlotFrame(1), StepByStep(i64(current) + o))
                    << "offset " << o << " from " << current << " range wrap " << inRange;
            }
        for (i32 o : {INT32_MAX, INT32_MIN}) {
            s->lightTable.frameOffset[1] = o;
            const i32 f = s->LightSlotFrame(1);
            EXPECT_GE(f, 0);
            EXPECT_LE(f, 9);
        }
    }
}

// -------------------------------------------------------------------- cache

TEST_F(RenderTest, TheCompositeIsBuiltOncePerFrameAndLightSwitch) {
    MakeFrames(1, 3, {}, 80);
    MakeFrames(0, 3);
    s->layers[1].visible = 1;
    s->lightOn = 1;
    s->lightTable.on[3] = 1;
    s->lightTable.frameOffset[3] = -1;
    s->SetCurrentFrame(1);
    RenderAll();
    EXPECT_EQ(s->layerCacheFrame, 1u);
    EXPECT_EQ(s->lightCacheFrame, 1u);
    const u8 slotInk = s->compositeBuffer[0]; // frame 0's mark through slot 3 (-1)
    EXPECT_NE(slotInk, BlankPaper);

    // Switching the light off rebuilds once, with the other layers only.
    s->lightOn = 0;
    RenderAll();
    EXPECT_EQ(s->compositeBuffer[0], BlankPaper);
    EXPECT_EQ(View(5, 5), s->LayerTintTable[0][1][80]);
    // Later renders reuse it: a mark put into the composite stays visible.
    s->compositeBuffer[size_t(9) * sheetWidth + 9] = 99;
    RenderAll();
    EXPECT_EQ(View(9, 9), 99);
    // A marker set to "no frame", or another frame, rebuilds it.
    s->layerCacheFrame = kNoFrame;
    RenderAll();
    EXPECT_EQ(View(9, 9), BlankPaper);
    s->compositeBuffer[size_t(9) * sheetWidth + 9] = 99;
    s->SetCurrentFrame(2);
    RenderAll();
    EXPECT_EQ(View(9, 9), BlankPaper);
    EXPECT_EQ(View(2, 0), s->LayerTintTable[0][1][66]);
}

// A size change fills no buffer. Whatever the fresh buffers hold, once the
// sheet and the layout sheet are laid again the view is what it was: the
// composite, the stacked regions and the turned path's copy are all built
// anew before they are shown.
TEST_F(RenderTest, AfterASizeChangeAndBackTheViewIsWhatItWas) {
    const struct {
        const char* what;
        u32 light, layout;
        f64 zoom, turn;
    } cases[] = {
        {"other layers at zoom 1", 0, 0, 1.0, 0.0},
        {"light table and layout at zoom 2", 1, 1, 2.0, 0.0},
        {"light table, turned", 1, 0, 1.0, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewSheet(720, 576, 800, 600);
        MakeFrames(1, 3, {}, 80, {300, 200});
        MakeFrames(0, 3, {}, 90, {310, 210});
        s->layers[1].visible = 1;
        s->lightOn = c.light;
        s->lightTable.on[3] = 1;
        s->lightTable.frameOffset[3] = -1;
        s->layoutShown = c.layout;
        s->SetCurrentFrame(1);
        s->UnpackCurrentFrame();
        s->layoutSheet[size_t(250) * sheetWidth + 320] = 200;
        std::vector<u8> layout(s->layoutSheet.data(), s->layoutSheet.data() + s->SheetBytes());
        viewZoom = c.zoom;
        viewRotation = c.turn;
        FillScreen(kUntouched);
        RenderAll();
        std::vector<u8> before(size_t(viewWidth) * viewHeight);
        for (u32 y = 0; y < viewHeight; y++)
            for (u32 x = 0; x < viewWidth; x++)
                before[size_t(y) * viewWidth + x] = View(x, y);

        sheetWidth = 640;
        sheetHeight = 480;
        ASSERT_TRUE(s->ResizePixelBuffers());
        s->sheet.Fill(BlankPaper);
        s->layoutSheet.Fill(BlankPaper);
        RenderAll();
        sheetWidth = 720;
        sheetHeight = 576;
        ASSERT_TRUE(s->ResizePixelBuffers());
        // What fresh memory may hold: anything.
        for (PixelBuffer* b : {&s->compositeBuffer, &s->unpackBuffer, &s->workBuffer, &s->penBuffer,
                               &s->thumbnailBuffer})
            b->Fill(7);
        s->UnpackCurrentFrame();
        std::memcpy(s->layoutSheet, layout.data(), layout.size());
        FillScreen(kUntouched);
        RenderAll();
        int bad = 0;
        for (u32 y = 0; y < viewHeight; y++)
            for (u32 x = 0; x < viewWidth; x++)
                bad += View(x, y) != before[size_t(y) * viewWidth + x];
        EXPECT_EQ(bad, 0);
        EXPECT_GT(std::count(before.begin(), before.end(), s->LayerTintTable[0][1][80]), 0)
            << "the other layer shows";
        const PixelBuffer& paper = s->BlankSheet();
        EXPECT_EQ(std::count(paper.data(), paper.data() + paper.size(), BlankPaper),
                  i64(paper.size()));
    }
    ResetView();
}

TEST_F(RenderTest, AScreenThatCannotBeLockedGetsNothingButTheCompositeIsUpdated) {
    ExactSurface surface(800, 600);
    surface.lockFails = true;
    s->renderTarget = &surface;
    MakeFrames(1, 1, {}, 80);
    s->layers[1].visible = 1;
    RenderAll();
    s->FillScreenRect(0, 0, 10, 10, 5);
    EXPECT_EQ(surface.Count(kUntouched), 800 * 600);
    EXPECT_EQ(s->layerCacheFrame, 0u);
    EXPECT_EQ(s->compositeBuffer[size_t(5) * sheetWidth + 5], s->LayerTintTable[0][1][80]);
}

// ------------------------------------------------------ zoom, turn and pan

TEST_F(RenderTest, ZoomTwoShowsTheMiddleOfTheSheetInTwoByTwoBlocks) {
    PaintTiles(s->sheet);
    viewZoom = 2.0;
    RenderAll();
    for (u32 vy = 0; vy < viewHeight; vy++)
        for (u32 vx = 0; vx < viewWidth; vx++)
            ASSERT_EQ(View(vx, vy), TileInk(180 + vx / 2, 144 + vy / 2)) << vx << "," << vy;
}

TEST_F(RenderTest, EveryPathPutsEverySheetPixelWhereThePenLands) {
    // Odd and even sheets, a view narrower and wider than the sheet,
    // fractional pans either way, every path.
    const struct {
        u32 W, H, screenW, screenH;
    } sheets[] = {
        {720, 576, 800, 600}, {721, 577, 800, 600}, {719, 575, 801, 601}, {33, 35, 120, 90}};
    const struct {
        f64 zoom, rotation, panX, panY;
    } views[] = {
        {1.0, 0.0, 0.0, 0.0},   {1.0, 0.0, -0.5, -0.5},         {1.0, 0.0, -0.25, 0.75},
        {1.0, 0.0, 0.7, -0.3},  {1.0, 0.0, -37.6, 20.2},        {0.5, 0.0, -0.5, 0.25},
        {0.5, 0.0, 13.3, -7.7}, {2.0, 0.0, -0.5, -0.75},        {2.0, 0.0, 0.3, 0.5},
        {3.0, 0.0, -0.4, 0.6},  {3.0, 0.0, 11.0, -9.5},         {1.0, 0.7, -0.5, 0.5},
        {2.0, 1.9, 0.25, -0.6}, {0.5, 3.14159265359, 0.0, 0.0}, {3.0, 1.570796326795, -0.5, 0.5},
    };
    for (const auto& g : sheets) {
        NewSheet(g.W, g.H, g.screenW, g.screenH);
        PaintTiles(s->sheet);
        for (const auto& v : views) {
            viewZoom = v.zoom;
            viewRotation = v.rotation;
            viewPanX = v.panX;
            viewPanY = v.panY;
            FillScreen(kUntouched);
            RenderAll();
            EXPECT_EQ(CheckAgainstConversion(), 0)
                << g.W << "x" << g.H << " zoom " << v.zoom << " turn " << v.rotation << " pan "
                << v.panX << "," << v.panY;
            // A rectangle redrawn on its own shows what the whole view did.
            FillScreen(kUntouched);
            const i32 rx = i32(viewWidth) / 3, ry = i32(viewHeight) / 4;
            s->RenderSheet(rx, ry, i32(viewWidth) / 3, i32(viewHeight) / 2);
            int differ = 0;
            for (i32 vy = ry; vy < ry + i32(viewHeight) / 2; vy++)
                for (i32 vx = rx; vx < rx + i32(viewWidth) / 3; vx++) {
                    f64 sx, sy;
                    ViewToSheet(vx - viewZoom / 2, vy - viewZoom / 2, i32(g.W), i32(g.H), sx, sy);
                    const i64 px = i64(std::floor(sx + 0.5)), py = i64(std::floor(sy + 0.5));
                    const bool on = px >= 0 && py >= 0 && px < g.W && py < g.H;
                    differ += View(vx, vy) != (on ? TileInk(px, py) : 1);
                }
            EXPECT_EQ(differ, 0) << "part, " << g.W << "x" << g.H << " zoom " << v.zoom;
        }
    }
}

TEST_F(RenderTest, APanAHairFromAWholePixelStillMatchesThePen) {
    // The conversion rounds such pans differently from column to column;
    // the one-to-one path must follow it rather than assume a block.
    PaintTiles(s->sheet);
    for (f64 pan : {3.0 - 1e-13, -5.0 + 1e-13, 0.5 - 1e-14, -0.5 + 1e-15, 1e-17}) {
        viewPanX = pan;
        viewPanY = -pan;
        FillScreen(kUntouched);
        RenderAll();
        EXPECT_EQ(CheckAgainstConversion(), 0) << pan;
    }
}

TEST_F(RenderTest, ZoomedAndTurnedViewsShowTheSheetWhereThePenLands) {
    PaintTiles(s->sheet);
    const struct {
        f64 zoom, rotation, panX, panY;
    } cases[] = {
        {0.5, 0.0, 0.0, 0.0},    {0.37, 0.0, 100.0, -60.0}, {3.0, 0.0, -200.0, 150.0},
        {1.0, 0.0, 37.0, -20.0}, {1.0, 0.7, 0.0, 0.0},      {1.3, 2.0, 50.0, 20.0},
        {0.25, 4.5, 0.0, 0.0},   {1.0, 6.283, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        viewZoom = c.zoom;
        viewRotation = c.rotation;
        viewPanX = c.panX;
        viewPanY = c.panY;
        FillScreen(kUntouched);
        RenderAll();
        EXPECT_EQ(CheckAgainstConversion(), 0) << c.zoom << " " << c.rotation;
    }
    // A small zoom leaves the desk around the sheet.
    viewZoom = 0.5;
    viewRotation = viewPanX = viewPanY = 0.0;
    RenderAll();
    EXPECT_EQ(View(0, 0), 1);
    EXPECT_EQ(View(719, 575), 1);
    EXPECT_EQ(View(360, 288), TileInk(360, 288));
}

TEST_F(RenderTest, ANearlyUnturnedViewIsDrawnOneToOne) {
    PaintTiles(s->sheet);
    viewRotation = 0.005;
    RenderAll();
    EXPECT_EQ(viewRotation, 0.0);
    for (u32 vy = 0; vy < viewHeight; vy += 7)
        for (u32 vx = 0; vx < viewWidth; vx += 3)
            ASSERT_EQ(View(vx, vy), TileInk(vx, vy));
    viewRotation = 6.283;
    RenderAll();
    EXPECT_EQ(viewRotation, 6.283);
    viewRotation = -kFullTurn * 3 - 0.004;
    RenderAll();
    EXPECT_NEAR(viewRotation, kFullTurn - 0.004, 1e-9);
}

TEST_F(RenderTest, OnlyTheRectangleAskedForIsDrawn) {
    // Whatever the view, a render writes every pixel of its rectangle and
    // nothing else: the desk around a small or far sheet stays inside it.
    PaintTiles(s->sheet);
    const struct {
        f64 zoom, rotation, panX, panY;
    } views[] = {{1.0, 0.0, 0.0, 0.0},  {1.0, 0.0, 360.0, 288.0},   {1.0, 0.0, -360.0, -288.0},
                 {0.25, 0.0, 0.0, 0.0}, {0.25, 0.0, 360.0, -288.0}, {4.0, 0.0, -360.0, 288.0},
                 {0.3, 1.0, 0.0, 0.0},  {2.0, 3.0, 300.0, 100.0}};
    const struct {
        i32 x, y, w, h;
    } rects[] = {{0, 0, 50, 40},
                 {670, 536, 50, 40},
                 {300, 250, 60, 30},
                 {0, 500, 720, 76},
                 {700, 0, 20, 576}};
    for (const auto& v : views)
        for (const auto& r : rects) {
            viewZoom = v.zoom;
            viewRotation = v.rotation;
            viewPanX = v.panX;
            viewPanY = v.panY;
            FillScreen(kUntouched);
            s->RenderSheet(r.x, r.y, r.w, r.h);
            int outside = 0, missed = 0;
            const u8* p = theGraphicsSystem.Lock();
            const i32 pitch = theGraphicsSystem.GetPitch();
            for (i32 y = 0; y < 600; y++)
                for (i32 x = 0; x < 800; x++) {
                    const i32 vx = x - i32(viewX), vy = y - i32(viewY);
                    const bool in = vx >= r.x && vx < r.x + r.w && vy >= r.y && vy < r.y + r.h;
                    const bool untouched = p[size_t(y) * pitch + x] == kUntouched;
                    outside += !in && !untouched;
                    missed += in && untouched;
                }
            theGraphicsSystem.Unlock();
            EXPECT_EQ(outside, 0) << "zoom " << v.zoom << " turn " << v.rotation << " rect " << r.x
                                  << "," << r.y;
            EXPECT_EQ(missed, 0) << "zoom " << v.zoom << " turn " << v.rotation << " rect " << r.x
                                 << "," << r.y;
        }
}

TEST_F(RenderTest, ARectangleOffTheSheetIsAllDesk) {
    PaintTiles(s->sheet);
    const struct {
        f64 zoom, rotation, panX;
    } views[] = {{0.5, 0.0, 0.0}, {1.0, 0.0, -360.0}, {0.5, 0.4, 0.0}};
    for (const auto& v : views) {
        viewZoom = v.zoom;
        viewRotation = v.rotation;
        viewPanX = v.panX;
        FillScreen(kUntouched);
        s->RenderSheet(0, 0, 40, 40);
        for (i32 y = 0; y < 40; y++)
            for (i32 x = 0; x < 40; x++)
                ASSERT_EQ(View(x, y), 1) << v.zoom << " " << v.rotation << " at " << x << "," << y;
    }
}

TEST_F(RenderTest, TheLargestSheetOnTheLargestScreen) {
    ASSERT_EQ(theGraphicsSystem.SetVideoMode(3000, 2500, 8), 1u);
    NewSheet(4096, 1744, 3000, 2500);
    PaintTiles(s->sheet);
    MakeFrames(1, 1, {}, 80);
    s->layers[1].visible = 1;
    s->lightOn = 1;
    const struct { f64 zoom, rotation; } views[] = {{1.0, 0.0}, {0.5, 0.0}, {2.0, 0.0}, {0.8, 0.6}};
    for (const auto& v : views) {
        viewZoom = v.zoom;
        viewRotation = v.rotation;
        FillScreen(kUntouched);
        RenderAll();
        EXPECT_EQ(CheckAgainstConversion(13), 0) << v.zoom << " " << v.rotation;
    }
}

// ---------------------------------------------------------------- clipping

TEST_F(RenderTest, RefreshKeepsToTheView) {
    PaintTiles(s->sheet);
    const struct {
        i32 x, y, w, h;
        i32 wantX, wantY, wantW, wantH; // wantW 0: nothing drawn
    } cases[] = {
        {-10, -5, 30, 25, 0, 0, 20, 20}, {700, 560, 100, 100, 700, 560, 20, 16},
        {720, 0, 10, 10, 0, 0, 0, 0},    {0, 576, 10, 10, 0, 0, 0, 0},
        {-40, 0, 30, 10, 0, 0, 0, 0},    {5, 5, 0, 10, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        FillScreen(kUntouched);
        s->Refresh(c.x, c.y, c.w, c.h);
        int written = 0;
        for (i32 y = 0; y < 600; y++)
            for (i32 x = 0; x < 800; x++)
                written += Screen(x, y) != kUntouched;
        EXPECT_EQ(written, c.wantW * c.wantH) << c.x << "," << c.y;
        if (c.wantW) {
            EXPECT_EQ(View(c.wantX, c.wantY), TileInk(c.wantX, c.wantY));
            EXPECT_NE(View(c.wantX + c.wantW - 1, c.wantY + c.wantH - 1), kUntouched);
        }
    }
}

TEST_F(RenderTest, ASurfaceSmallerThanTheViewIsDrawnOnlyWhereItIs) {
    // A window resize whose screen mode failed leaves the view larger than
    // the surface; every path must stay on the surface.
    PaintTiles(s->sheet);
    ExactSurface surface(400, 300);
    s->renderTarget = &surface;
    s->tool = 2; // the lasso outline pass too
    ASSERT_TRUE(s->FitScreenOutline());
    std::fill(s->screenOutline.data(), s->screenOutline.data() + s->screenOutline.size(), 3);
    for (auto [zoom, rotation] : {std::pair{1.0, 0.0}, {2.0, 0.0}, {0.5, 0.0}, {1.0, 1.0}}) {
        viewZoom = zoom;
        viewRotation = rotation;
        std::fill(surface.bytes.begin(), surface.bytes.end(), kUntouched);
        RenderAll();
        EXPECT_EQ(surface.bytes[size_t(299) * 400 + 399], 3) << zoom;
        EXPECT_EQ(surface.bytes[0], kUntouched) << "the top bar is not the view's";
    }
}

TEST_F(RenderTest, FillScreenRectIsClippedToTheSurface) {
    ExactSurface surface(100, 50);
    s->renderTarget = &surface;
    const struct {
        u32 x;
        i32 y, w;
        u32 h;
        int want;
    } cases[] = {
        {10, 5, 20, 10, 200}, {90, 0, 50, 5, 50},
        {0, -3, 10, 5, 20},   {0, 45, 10, 100, 50},
        {200, 0, 10, 10, 0},  {0, 0, -5, 10, 0},
        {0, -100, 10, 50, 0}, {0, INT_MIN, 1, 0xFFFFFFFFu, 50},
    };
    for (const auto& c : cases) {
        std::fill(surface.bytes.begin(), surface.bytes.end(), kUntouched);
        s->FillScreenRect(c.x, c.y, c.w, c.h, 9);
        EXPECT_EQ(surface.Count(9), c.want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

// ------------------------------------------------------------ lasso outline

TEST_F(RenderTest, TheLassoOutlineShowsOverTheWholeViewAndFollowsTheScreenSize) {
    PaintTiles(s->sheet);
    s->tool = 2;
    ASSERT_TRUE(s->FitScreenOutline());
    EXPECT_EQ(s->screenOutline.size(), size_t(800) * 600);
    auto Mark = [&](u32 x, u32 y) { s->screenOutline[size_t(y) * s->screenOutlineWidth + x] = 3; };
    Mark(100, 100); // in the view, outside the rectangle rendered
    Mark(60, 20);   // inside the rectangle
    Mark(20, 5);    // in the top bar, outside the view
    FillScreen(kUntouched);
    s->RenderSheet(0, 0, 40, 40);
    EXPECT_EQ(Screen(100, 100), 3);
    EXPECT_EQ(Screen(60, 20), 3);
    EXPECT_EQ(Screen(20, 5), kUntouched);
    EXPECT_EQ(Screen(61, 20), TileInk(13, 8));

    // Not while no lasso is drawn.
    s->tool = 0;
    FillScreen(kUntouched);
    s->RenderSheet(0, 0, 40, 40);
    EXPECT_EQ(Screen(60, 20), TileInk(12, 8));

    // A larger window: the buffer grows with it and keeps its marks.
    s->tool = 2;
    ASSERT_EQ(theGraphicsSystem.SetVideoMode(1000, 700, 8), 1u);
    SetScreenGeometry(1000, 700);
    FillScreen(kUntouched);
    s->RenderSheet(0, 0, 40, 40);
    EXPECT_EQ(s->screenOutlineWidth, 1000u);
    EXPECT_EQ(s->screenOutlineHeight, 700u);
    EXPECT_EQ(Screen(100, 100), 3);
    EXPECT_EQ(s->screenOutline[size_t(650) * 1000 + 950], 1) << "new area is undecided";
    // And a smaller one again.
    ASSERT_EQ(theGraphicsSystem.SetVideoMode(800, 600, 8), 1u);
    SetScreenGeometry(800, 600);
    ASSERT_TRUE(s->FitScreenOutline());
    EXPECT_EQ(s->screenOutline.size(), size_t(800) * 600);
    EXPECT_EQ(s->screenOutline[size_t(100) * 800 + 100], 3);
}
