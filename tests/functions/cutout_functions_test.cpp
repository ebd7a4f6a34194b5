// The cutout functions through the executor: the lasso starts, the frame
// steps of an animated cutout, the pointer operations, the history
// functions with their job, putting a cutout away and fetching it back.
#include <array>
#include <string>
#include <vector>

#include "sheet/paint_tables.h"
#include "tests/functions/program_fixture.h"

namespace functions_test {
namespace {

struct CutoutFunctions : Program {
    // Holds a still cutout of w x h pixels of ink `v`.
    void Hold(u32 w, u32 h, u8 v = 70) {
        vel->ExecuteFunction(FnCopyStillCutout, 0);
        std::vector<u8> px(size_t(w) * h, v);
        vel->CutoutStillFrames[0] = FrameRef::Make();
        ASSERT_TRUE(vel->CutoutStillFrames[0]->Pack(px.data(), w * h));
        vel->CutoutWidth = w;
        vel->CutoutHeight = h;
        vel->CutoutFrameCount = 1;
        vel->GrabHandleX = i32(w / 2);
        vel->GrabHandleY = i32(h / 2);
        vel->ToolState = ToolCutoutHeld;
    }
    // Runs the long-job mode until it hands back to the drawing mode.
    void FinishJob() {
        for (int i = 0; i < 100 && vel->AppMode == AppModeLongJob; i++)
            Tick();
    }
    // One frame holding a 30 x 20 block of ink 70 at sheet (100, 100).
    void InkBlock() {
        Layer("o");
        for (u32 y = 100; y < 120; y++)
            for (u32 x = 100; x < 130; x++)
                vel->sheet[size_t(y) * sheetWidth + x] = 70;
        vel->sheetChanged = 1;
        vel->StoreCurrentFrame();
    }
};

TEST_F(CutoutFunctions, ALassoStartSetsTheFrameCountFromTheRange) {
    Layer("oooooooo");
    vel->Active().rangeStart = 3;
    vel->Active().rangeEnd = 7;
    vel->CutoutOperation = 1;
    vel->ExecuteFunction(FnCopyAnimCutout, 2);
    EXPECT_EQ(vel->ToolState, u32(ToolLasso));
    EXPECT_EQ(vel->lassoFrameCount, 5u);
    EXPECT_EQ(vel->lassoPlayMode, 2u);
    EXPECT_EQ(vel->CutoutCutMode, 0u);
    EXPECT_EQ(vel->CutoutOperation, 1u); // kept by the animated starts
    vel->ExecuteFunction(FnCutStillCutout, 0);
    EXPECT_EQ(vel->lassoFrameCount, 1u);
    EXPECT_EQ(vel->lassoPlayMode, CutoutStore::kNoLassoPlayMode);
    EXPECT_EQ(vel->CutoutCutMode, 1u);
    vel->ExecuteFunction(FnCopyStillCutout, 0);
    EXPECT_EQ(vel->CutoutOperation, 0u);
    vel->layoutEditing = 1;
    vel->ExecuteFunction(FnCutAnimCutout, 0);
    EXPECT_EQ(vel->lassoFrameCount, 1u);
    vel->layoutEditing = 0;
}

TEST_F(CutoutFunctions, SteppingFollowsThePlayingDirection) {
    struct Case {
        u32 n, d, i;
        bool forward;
        u32 wantI, wantD;
    };
    const Case cases[] = {
        {4, 0, 3, true, 0, 0},  {4, 0, 0, false, 3, 0}, {4, 1, 0, true, 3, 1},
        {4, 1, 3, false, 0, 1}, {4, 2, 3, true, 2, 3},  {4, 2, 0, false, 1, 3},
        {4, 3, 0, true, 1, 2},  {4, 3, 3, false, 2, 2}, {4, 2, 1, true, 2, 2},
        {1, 2, 0, true, 0, 3},  {1, 3, 0, true, 0, 2},  {1, 0, 0, false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.n << " " << k.d << " " << k.i << " " << k.forward);
        vel->CutoutFrameCount = k.n;
        vel->CutoutPlayMode = k.d;
        vel->CutoutFrame = k.i;
        vel->ExecuteFunction(k.forward ? FnStepCutoutForward : FnStepCutoutBack, 0);
        EXPECT_EQ(vel->CutoutFrame, k.wantI);
        EXPECT_EQ(vel->CutoutPlayMode, k.wantD);
    }
    vel->CutoutFrameCount = 6;
    vel->ExecuteFunction(FnGotoCutoutEnd, 0);
    EXPECT_EQ(vel->CutoutFrame, 5u);
    vel->ExecuteFunction(FnGotoCutoutStart, 0);
    EXPECT_EQ(vel->CutoutFrame, 0u);
}

TEST_F(CutoutFunctions, PointerOperationsNeedAHeldCutout) {
    vel->ExecuteFunction(FnRotateCutout, 0);
    vel->ExecuteFunction(FnScaleCutout, 0);
    EXPECT_EQ(vel->CutoutOperation, 0u);
    Hold(30, 20);
    vel->CutoutScaleMode = 2;
    vel->ExecuteFunction(FnScaleCutout, 1); // the pop-up's choice stays
    EXPECT_EQ(vel->CutoutOperation, 1u);
    EXPECT_EQ(vel->CutoutScaleMode, 2u);
    EXPECT_EQ(vel->CutoutResultWidth, 30u);
    vel->ExecuteFunction(FnScaleCutout, 0);
    EXPECT_EQ(vel->CutoutScaleMode, 1u);
    vel->PenWasDown = 1;
    vel->SheetPointerX = 300;
    vel->SheetPointerY = 200;
    vel->ExecuteFunction(FnRotateCutout, 0);
    EXPECT_EQ(vel->CutoutOperation, 3u);
    EXPECT_EQ(vel->PenWasDown, 0u);
    EXPECT_EQ(vel->DragAnchorX, 268);
    vel->ExecuteFunction(FnShearCutout, 0);
    EXPECT_EQ(vel->CutoutOperation, 4u);
    vel->ExecuteFunction(FnMoveGrabHandle, 0);
    EXPECT_EQ(vel->CutoutOperation, 2u);
}

TEST_F(CutoutFunctions, MirrorRunsTheJobOnAHeldCutoutOnly) {
    // A stale operation with nothing held mirrors nothing.
    vel->ToolState = ToolIdle;
    vel->CutoutOperation = 1;
    vel->ExecuteFunction(FnMirrorCutoutHorizontally, 0);
    EXPECT_EQ(transformHistory.NodeCount(), 1u);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));

    Hold(30, 20);
    vel->GrabHandleX = 5;
    vel->ExecuteFunction(FnMirrorCutoutHorizontally, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob));
    EXPECT_STREQ(vel->jobTitle, "Transforming CutOut");
    FinishJob();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->CutoutTransformed, 1u);
    EXPECT_EQ(vel->CutoutTransformedWidth, 31u);
    EXPECT_EQ(vel->TransformedHandleX, 25);

    // Back to the head and forward again; at the head Back does nothing.
    vel->ExecuteFunction(FnTransformHistoryBack, 0);
    FinishJob();
    EXPECT_EQ(transformHistory.CurrentIndex(), 0u);
    vel->ExecuteFunction(FnTransformHistoryBack, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    vel->ExecuteFunction(FnTransformHistoryForward, 0);
    FinishJob();
    EXPECT_EQ(transformHistory.CurrentIndex(), 1u);

    // A one-pixel-wide cutout is not mirrored sideways.
    Hold(1, 20);
    vel->ExecuteFunction(FnMirrorCutoutHorizontally, 0);
    EXPECT_EQ(transformHistory.NodeCount(), 1u);
}

TEST_F(CutoutFunctions, EscapePutsTheCutoutAwayAndGetBackHoldsItAgain) {
    Hold(30, 20);
    vel->ExecuteFunction(FnBlackToBlueInCutout, 0);
    FinishJob();
    ASSERT_EQ(vel->CutoutTransformed, 1u);
    vel->ExecuteFunction(FnEscape, 0);
    EXPECT_EQ(vel->ToolState, u32(ToolIdle));
    EXPECT_EQ(vel->CutoutTransformed, 0u);
    EXPECT_FALSE(vel->CutoutTransformedFrames[0]);
    EXPECT_TRUE(vel->CutoutStillFrames[0]);
    vel->ExecuteFunction(FnGetCutoutBack, 0);
    EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(vel->CutoutTransformed, 0u);
    EXPECT_EQ(transformHistory.CurrentIndex(), 0u);

    // Get Cutout Back drops a transformation of a held cutout.
    vel->ExecuteFunction(FnMirrorCutoutVertically, 0);
    FinishJob();
    vel->ExecuteFunction(FnGetCutoutBack, 0);
    EXPECT_EQ(vel->CutoutTransformed, 0u);
    EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld));

    // A lasso given up leaves the put-away cutout to be fetched back.
    vel->ExecuteFunction(FnEscape, 0);
    vel->ExecuteFunction(FnCopyAnimCutout, 3);
    vel->ExecuteFunction(FnEscape, 0);
    vel->ExecuteFunction(FnGetCutoutBack, 0);
    EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(vel->CutoutWidth, 30u);
    EXPECT_EQ(vel->CutoutFrameCount, 1u);
    EXPECT_EQ(vel->CutoutPlayMode, 0u);
    EXPECT_TRUE(vel->CutoutStillFrames[0]);
}

// C, Esc, then B as the keyboard delivers them: the cutout put away before
// the lasso comes back whole; a lasso that picks something replaces it.
TEST_F(CutoutFunctions, BFetchesBackTheCutoutPutAwayBeforeALassoGivenUp) {
    InkBlock();
    auto key = [&](SDLKey k) {
        session.KeyDown(k);
        Tick();
        session.KeyUp(k);
        Tick();
    };
    key(SDLK_c);
    MouseLasso(90, 90, 140, 130);
    ASSERT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    ASSERT_EQ(vel->CutoutWidth, 30u);
    key(SDLK_ESCAPE);
    ASSERT_EQ(vel->ToolState, u32(ToolIdle));

    struct Case {
        const char* what;
        bool drawSmallLasso;
    } cases[] = {{"C then Esc", false}, {"C, a lasso too small to pick, Esc", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        key(SDLK_c);
        ASSERT_EQ(vel->ToolState, u32(ToolLasso));
        if (c.drawSmallLasso) MouseLasso(300, 300, 302, 330);
        key(SDLK_ESCAPE);
        key(SDLK_b);
        EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld));
        EXPECT_EQ(vel->CutoutWidth, 30u);
        EXPECT_EQ(vel->CutoutHeight, 20u);
        EXPECT_EQ(vel->CutoutFrameCount, 1u);
        std::vector<u8> still(30 * 20);
        ASSERT_TRUE(vel->CutoutStillFrames[0]);
        vel->CutoutStillFrames[0]->Unpack(still.data(), still.size());
        EXPECT_EQ(still, std::vector<u8>(30 * 20, 70));
        key(SDLK_ESCAPE);
    }
    // A lasso that picks up replaces the put-away cutout.
    key(SDLK_c);
    MouseLasso(95, 95, 110, 125);
    ASSERT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(vel->CutoutWidth, 11u);
    EXPECT_EQ(vel->cutoutPutAway, 0u);
}

TEST_F(CutoutFunctions, CKeyLassoAndAClickMoveADrawing) {
    // The keyboard starts the lasso, the pen draws it, a click pastes.
    InkBlock();
    session.KeyDown(SDLK_c);
    Tick();
    session.KeyUp(SDLK_c);
    Tick();
    ASSERT_EQ(vel->ToolState, u32(ToolLasso));
    MouseLasso(90, 90, 140, 130);
    ASSERT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(vel->CutoutWidth, 30u);
    EXPECT_EQ(vel->CutoutHeight, 20u);
    // The handle sits at the cutout's centre: a click at sheet (400, 300)
    // puts the box at (385, 290).
    session.MouseMove(48 + 400, 12 + 300);
    Tick();
    session.MouseButton(1, true, 48 + 400, 12 + 300);
    Tick();
    session.MouseButton(1, false, 48 + 400, 12 + 300);
    Tick();
    EXPECT_EQ(vel->sheet[size_t(290) * sheetWidth + 385], PaintTable[127 * 256 + 70]);
    EXPECT_EQ(vel->sheet[size_t(309) * sheetWidth + 414], PaintTable[127 * 256 + 70]);
    EXPECT_EQ(vel->sheet[size_t(289) * sheetWidth + 385], BlankPaper);
    EXPECT_EQ(vel->sheet[size_t(100) * sheetWidth + 100], 70); // copied, not cut
}

} // namespace
} // namespace functions_test
