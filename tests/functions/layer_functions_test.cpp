// The layer functions: going to a layer, showing and hiding layers, and
// moving a layer in the stack with what points at it by index.
#include "functions/function_cases.h"
#include "tests/functions/frame_fixture.h"

namespace {

using frametest::DrawingOf;
using frametest::FrameFixture;
using frametest::Pixels;

struct Layers : FrameFixture {
    // Lays pattern on layer L and leaves layer `active` active.
    void LayOn(u32 L, const std::string& pattern) {
        const u32 keep = vel->activeLayer;
        vel->activeLayer = L;
        Lay(pattern);
        vel->activeLayer = keep;
    }
    // Each record carries its old index in its opacity, so a move shows
    // where every record went.
    void TagLayers() {
        for (u32 L = 0; L < kLayerCount; L++)
            vel->layers[L].opacity = f32(L);
    }
    std::string Order() {
        std::string s;
        for (u32 L = 0; L < kLayerCount; L++)
            s += char('0' + int(vel->layers[L].opacity));
        return s;
    }
};

TEST_F(Layers, GoingToALayerKeepsTheFrameWithinItAndRemembersTheLastLayer) {
    LayOn(2, "ABCDEFGH"); // C: frames 0..7
    vel->activeLayer = 0;
    Lay("ABCDEFGHIJKLMNOP");
    GoTo(12);
    vel->layers[2].rangeEnd = 15; // past its frames
    vel->ExecuteFunction(FnGoToLayerC, 0);
    EXPECT_EQ(vel->activeLayer, 2u);
    EXPECT_EQ(vel->lastActiveLayer, 0u);
    EXPECT_EQ(vel->currentFrame, 7u);
    EXPECT_EQ(vel->layers[2].rangeEnd, 7u);
    EXPECT_EQ(vel->layers[0].currentFrame, 12u) << "the layers' own fields stay";
    EXPECT_EQ(SheetMarks(), DrawingOf('H')) << "C's frame 7 is on the sheet";
    EXPECT_EQ(vel->lightCacheFrame, kNoFrame);
    EXPECT_EQ(vel->layerCacheFrame, kNoFrame);

    vel->ExecuteFunction(FnLastActiveLayer, 0);
    EXPECT_EQ(vel->activeLayer, 0u);
    EXPECT_EQ(vel->lastActiveLayer, 2u);
    EXPECT_EQ(vel->currentFrame, 12u);
    EXPECT_EQ(SheetMarks(), DrawingOf('M'));

    // Going to the layer already active reloads it and keeps the last layer.
    vel->sheet[0] = 99;
    vel->GoToLayer(0);
    EXPECT_EQ(vel->lastActiveLayer, 2u);
    EXPECT_EQ(vel->sheet[0], 64 + ('M' - 'A'));
    // Indexes of 6 and more wrap.
    vel->GoToLayer(8);
    EXPECT_EQ(vel->activeLayer, 2u);
}

// Tab swaps with the layer active before; right after the start that is
// layer B, pressed as the keyboard delivers it and run by the tick.
TEST_F(Layers, TabRightAfterTheStartGoesToLayerBAndBack) {
    LayOn(1, "XY");
    Lay("ABC");
    ASSERT_EQ(vel->activeLayer, 0u);
    KeyMode = 0;
    for (u32 want : {1u, 0u, 1u}) {
        session.Tap(SDLK_TAB);
        session.RunUntilIdle(*vel);
        EXPECT_EQ(vel->activeLayer, want);
        EXPECT_EQ(vel->lastActiveLayer, 1 - want);
    }
    EXPECT_EQ(SheetMarks(), DrawingOf('X')) << "B's frame 0 is on the sheet";
}

TEST_F(Layers, GoingToALayerCommitsTheSheetFirst) {
    LayOn(1, "XY");
    Lay("AB");
    vel->sheet[5] = 70;
    vel->sheetChanged = 1;
    vel->ExecuteFunction(FnGoToLayerB, 0);
    vel->activeLayer = 0;
    std::vector<u8> img(kWidth * kHeight);
    Layer().frames[0]->Unpack(img.data(), img.size());
    EXPECT_EQ(img[5], 70);
}

TEST_F(Layers, AboveBelowUpAndDownStopAtTheEnds) {
    TagLayers();
    vel->ExecuteFunction(FnGoToLayerAbove, 0);
    vel->ExecuteFunction(FnMoveLayerUp, 0);
    EXPECT_EQ(vel->activeLayer, 0u);
    EXPECT_EQ(Order(), "012345");
    vel->ExecuteFunction(FnGoToLayerF, 0);
    vel->ExecuteFunction(FnGoToLayerBelow, 0);
    vel->ExecuteFunction(FnMoveLayerDown, 0);
    EXPECT_EQ(vel->activeLayer, 5u);
    EXPECT_EQ(Order(), "012345");
    vel->ExecuteFunction(FnGoToLayerAbove, 0);
    EXPECT_EQ(vel->activeLayer, 4u);
    vel->ExecuteFunction(FnMoveLayerUp, 0);
    EXPECT_EQ(Order(), "012435");
    EXPECT_EQ(vel->activeLayer, 3u) << "the active layer stays on its record";
    vel->ExecuteFunction(FnMoveLayerDown, 0);
    EXPECT_EQ(Order(), "012345");
    EXPECT_EQ(vel->activeLayer, 4u);
    vel->ExecuteFunction(FnGoToLayerBelow, 0);
    EXPECT_EQ(vel->activeLayer, 5u);
}

TEST_F(Layers, MoveLayerPlacesTheRecordAndFollowsTheActiveOne) {
    struct Case {
        i32 from, before;
        u32 active;
        const char* order;
        u32 activeAfter;
    };
    const Case cases[] = {
        {0, 3, 0, "120345", 2}, {0, 3, 2, "120345", 1}, {4, 1, 2, "041235", 3},
        {2, 3, 2, "012345", 2}, {3, 3, 1, "012345", 1}, {5, 0, 0, "501234", 1},
        {0, 6, 5, "123450", 4}, {1, 6, 0, "023451", 0},
    };
    for (const Case& c : cases) {
        vel->activeLayer = c.active;
        TagLayers();
        testing::internal::CaptureStdout();
        vel->MoveLayer(c.from, c.before);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Order(), c.order) << c.from << " before " << c.before;
        EXPECT_EQ(vel->activeLayer, c.activeAfter) << c.from << " before " << c.before;
        EXPECT_EQ(out, "moving layer " + std::to_string(c.from) + " before layer " +
                           std::to_string(c.before) + "\n");
        // The fades are kept by index: they follow the moved records (the
        // record tagged 0 fades nothing, the others fade to paper).
        if (std::string(c.order) == "012345") continue;
        for (u32 L = 0; L < kLayerCount; L++) {
            EXPECT_EQ(vel->LayerTintTable[0][L][64], c.order[L] == '0' ? 64 : 127)
                << c.from << " before " << c.before << ", layer " << L;
        }
    }
}

TEST_F(Layers, AMovedLayerTakesItsUndoCopiesAndKeyMarksAlong) {
    LayOn(1, "PQR");
    Lay("ABC"); // layer A active
    ToggleKey(0, 1);
    ToggleKey(1, 2);
    GoTo(1);
    // A stroke on A's frame 1 with its undo copy.
    ASSERT_TRUE(vel->PushUndo());
    vel->sheet[10] = 90;
    vel->sheetChanged = 1;
    vel->ExecuteFunction(FnMoveLayerDown, 0); // commits, A goes to index 1
    EXPECT_EQ(vel->activeLayer, 1u);
    ASSERT_TRUE(vel->undoHead);
    EXPECT_EQ(vel->undoHead->layer, 1u) << "the copy follows its drawing";
    EXPECT_EQ(KeyMarks[1][1], 1) << "A's key moved with it";
    EXPECT_EQ(KeyMarks[1][2], 0);
    EXPECT_EQ(KeyMarks[0][2], 1) << "the old B's key moved with it";
    EXPECT_EQ(KeyMarks[0][1], 0);

    // Undo lays the copy back onto A's frame 1, not onto the layer now at 0.
    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->activeLayer, 1u);
    EXPECT_EQ(vel->sheet[10], BlankPaper);
    EXPECT_EQ(MarksOf(vel->layers[0].frames[1]), DrawingOf('Q')) << "the other layer untouched";
    std::vector<u8> img(kWidth * kHeight);
    vel->layers[1].frames[1]->Unpack(img.data(), img.size());
    EXPECT_EQ(img[10], BlankPaper);
}

TEST_F(Layers, TogglesShowAndHideAndToggleLayersRestoresTheFlags) {
    // Right after start-up every layer is hidden: the first 124 shows all.
    vel->ExecuteFunction(FnToggleLayers, 0);
    for (u32 L = 0; L < kLayerCount; L++)
        EXPECT_EQ(vel->layers[L].visible, 1) << L;
    vel->ExecuteFunction(FnToggleLayerB, 0);
    vel->ExecuteFunction(FnToggleLayerE, 0);
    EXPECT_EQ(vel->layers[1].visible, 0);
    EXPECT_EQ(vel->layerCacheFrame, kNoFrame);
    vel->layerCacheFrame = vel->lightCacheFrame = 3;
    vel->ExecuteFunction(FnToggleLayers, 0);
    for (u32 L = 0; L < kLayerCount; L++)
        EXPECT_EQ(vel->layers[L].visible, 0) << L;
    EXPECT_EQ(vel->layerCacheFrame, kNoFrame);
    EXPECT_EQ(vel->lightCacheFrame, kNoFrame);
    vel->ExecuteFunction(FnToggleLayers, 0);
    const u8 want[6] = {1, 0, 1, 1, 0, 1};
    for (u32 L = 0; L < kLayerCount; L++)
        EXPECT_EQ(vel->layers[L].visible, want[L]) << L;
}

} // namespace
