// The layer buttons of the right-hand column driven through the real tick:
// taps choose and toggle layers, drags move them, drops onto a row's middle
// ask to merge, and the merge dialog's answers.
#include <cstring>

#include "functions/frame_jobs.h"
#include "gfx/regions.h"
#include "shell/screen/raw.h"
#include "tests/interface/layer_panel_fixture.h"

namespace {

using frametest::DrawingOf;
struct LayerPanel : layertest::LayerPanelFixture {
    void SetUp() override {
        LayerPanelFixture::SetUp();
        // Each record carries its old index in its opacity, so a move shows
        // where every record went.
        for (u32 L = 0; L < kLayerCount; L++) {
            vel->layers[L].opacity = f32(L);
            vel->layers[L].visible = 1;
        }
    }
    // The pointer is read one tick late: every step gives the tick that
    // tracks the new position and the tick that acts on it.
    void Move(i32 x, i32 y, bool held) {
        session.MouseMove(x, y, held);
        Tick(2);
    }
    void Press(i32 x, i32 y) {
        Move(x, y, false);
        session.MouseButton(1, true, x, y);
        Tick(2);
    }
    void Release(i32 x, i32 y) {
        Move(x, y, true);
        session.MouseButton(1, false, x, y);
        Tick(2);
    }
    std::string Order() {
        std::string s;
        for (u32 L = 0; L < kLayerCount; L++)
            s += char('0' + int(vel->layers[L].opacity));
        return s;
    }
    std::string Visible() {
        std::string s;
        for (u32 L = 0; L < kLayerCount; L++)
            s += vel->layers[L].visible ? '1' : '0';
        return s;
    }
};

// Row i's middle is at y = 28 + 16 i; the boundary before row i at 20 + 16 i.
// The left part of a button is x = W - 25, its visibility part x = W - 5.
struct GestureCase {
    const char* name;
    i32 pressX, pressY; // x as an offset from the screen's right edge
    i32 dragY;          // -1: no drag
    i32 releaseX, releaseY;
    u32 active;
    const char* visible;
    const char* order;
    i32 mergeFrom, mergeTo; // -1: no merge dialog
};

TEST_F(LayerPanel, TapsTogglesMovesAndMergesFollowThePointer) {
    const GestureCase cases[] = {
        {"tap C's left part", 25, 60, -1, 25, 60, 2, "111111", "012345", -1, -1},
        {"tap C's visibility part", 5, 60, -1, 5, 60, 0, "110111", "012345", -1, -1},
        {"press visibility, release left", 5, 60, -1, 25, 60, 0, "111111", "012345", -1, -1},
        {"press left, release visibility", 25, 60, -1, 5, 60, 0, "111111", "012345", -1, -1},
        {"B to the boundary of D and E", 25, 44, 84, 25, 84, 0, "111111", "023145", -1, -1},
        {"B to the boundary below itself: a tap", 25, 44, 52, 25, 52, 1, "111111", "012345", -1,
         -1},
        {"A below the last button: to the end", 25, 28, 130, 25, 130, 5, "111111", "123450", -1,
         -1},
        {"F onto A's middle", 25, 108, 28, 25, 28, 0, "111111", "012345", 5, 0},
        {"C onto E's middle", 25, 60, 92, 25, 92, 0, "111111", "012345", 2, 4},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        vel.reset(new CVEL);
        SetUp();
        testing::internal::CaptureStdout();
        Press(W() - c.pressX, c.pressY);
        if (c.dragY >= 0) Move(W() - c.pressX, c.dragY, true);
        Release(W() - c.releaseX, c.releaseY);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(vel->activeLayer, c.active);
        EXPECT_EQ(Visible(), c.visible);
        EXPECT_EQ(Order(), c.order);
        if (c.mergeFrom < 0) {
            EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        } else {
            EXPECT_EQ(vel->AppMode, u32(AppModeMergeDialog));
            EXPECT_EQ(MergeSourceLayer, u32(c.mergeFrom));
            EXPECT_EQ(MergeTargetLayer, u32(c.mergeTo));
            char line[64];
            std::snprintf(line, sizeof line, "merging layer %i to layer %i\n", c.mergeFrom,
                          c.mergeTo);
            EXPECT_NE(out.find(line), std::string::npos) << out;
        }
        EXPECT_EQ(LayerDragRow, -1);
        EXPECT_EQ(LayerDropTarget, -1);
    }
}

// In full screen a row drag shows its own sprite under the pointer: the
// move sprite between rows, the merge sprite over a row's middle.
TEST_F(LayerPanel, FullScreenRowDragsShowTheirSprites) {
    struct Case {
        const char* what;
        i32 dragY;
        const gfxregion::Rect& sprite;
        i32 up;
    } cases[] = {
        {"move between D and E", 84, gfxregion::kLayerMovePointer, 9},
        {"merge onto E", 92, gfxregion::kLayerMergePointer, 8},
    };
    fullScreen = 1;
    mouseInWindow = 1;
    const CRaw& gui = *vel->gui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const i32 x = W() - 25;
        Press(x, 44);
        Move(x, c.dragY, true);
        Move(x, c.dragY, true);
        int drawn = 0, same = 0;
        for (i32 r = 0; r < c.sprite.h; r++)
            for (i32 k = 0; k < c.sprite.w; k++) {
                const u8 src = gui.pixels[(c.sprite.y + r) * i32(gui.width) + c.sprite.x + k];
                if (src == 1) continue;
                drawn++;
                same += session.PixelAt(x - 15 + k, c.dragY - c.up + r) == src;
            }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(same, drawn);
        // Back onto its own row: nothing moves, nothing merges.
        Move(x, 44, true);
        Release(x, 44);
        if (vel->AppMode != u32(AppModeDrawing)) {
            session.Tap(SDLK_n);
            Tick();
        }
    }
    fullScreen = 0;
    mouseInWindow = 0;
}

TEST_F(LayerPanel, MergeTargetIsAlwaysAnotherOfTheSixLayers) {
    // Over F's middle, then the pen slides to F's bottom edge and lifts in
    // the very next tick: the row under the pen is still F, never a 7th.
    Press(W() - 25, 28);
    Move(W() - 25, 108, true);
    EXPECT_EQ(LayerMergeHover, 1);
    testing::internal::CaptureStdout();
    session.MouseMove(W() - 25, 115, true);
    session.MouseButton(1, false, W() - 25, 115);
    Tick(2);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(vel->AppMode, u32(AppModeMergeDialog));
    EXPECT_EQ(MergeSourceLayer, 0u);
    EXPECT_EQ(MergeTargetLayer, 5u);
    session.Tap(SDLK_n);
    Tick();
    ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));

    // Onto B's middle and back onto its own middle: no merge into itself.
    Press(W() - 25, 28);
    Move(W() - 25, 44, true);
    Move(W() - 25, 28, true);
    EXPECT_EQ(LayerMergeHover, 1);
    testing::internal::CaptureStdout();
    Release(W() - 25, 28);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("merging"), std::string::npos);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(Order(), "012345");

    // The dialog itself refuses a pair that is not two of the six layers.
    for (auto pair : {std::pair<u32, u32>{2, 2}, {1, 6}, {6, 0}}) {
        vel->OpenMergeDialog(pair.first, pair.second);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << pair.first << "," << pair.second;
    }
}

TEST_F(LayerPanel, MergeDialogAnswersAndCommitsAKeptClonesStrokes) {
    vel->activeLayer = 1;
    Lay("EFG");
    vel->activeLayer = 0;
    optDrawOnCloneKeepsClone = 1;
    Lay("Ab");
    GoTo(1);
    // Strokes on a clone that the option keeps a clone.
    vel->sheet[9] = 77;
    vel->sheetChanged = 1;

    testing::internal::CaptureStdout();
    vel->OpenMergeDialog(0, 1);
    session.Tap(SDLK_n);
    Tick();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << "N returns to drawing";
    EXPECT_EQ(vel->sheetChanged, 1u) << "a refused merge changes nothing";

    testing::internal::CaptureStdout();
    vel->OpenMergeDialog(0, 1);
    session.Tap(SDLK_y);
    Tick();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob));
    EXPECT_EQ(vel->sheetChanged, 0u);
    std::vector<u8> img(kWidth * kHeight);
    ASSERT_TRUE(vel->layers[0].frames[1]);
    vel->layers[0].frames[1]->Unpack(img.data(), img.size());
    EXPECT_EQ(img[9], 77) << "the clone's strokes go into the merge";
    RunJob();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    optDrawOnCloneKeepsClone = 0;
}

TEST_F(LayerPanel, PanelOpensWhileThePenRestsOnTheButtonsAndCardsCycleFrames) {
    Lay("ABCDEFGHIJKL");
    Move(W() - 25, 60, false);
    EXPECT_EQ(LayerPanelOpen, 1);
    const u32 first = LayerCardFrame;
    // Four seconds of 10-ms ticks at 12.5 frames a second step the cards.
    for (int i = 0; i < 50; i++) {
        harness::AdvanceClock(10);
        Tick();
    }
    EXPECT_GT(LayerCardFrame, first);
    Move(W() / 2, 200, false);
    EXPECT_EQ(LayerPanelOpen, 0);
}

} // namespace
