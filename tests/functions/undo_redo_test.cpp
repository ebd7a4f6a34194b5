#include "functions/frame_jobs.h"
#include "tests/functions/program_fixture.h"

namespace functions_test {
namespace {

struct UndoRedo : Program {
    // Until the layer functions are built, going to a layer is done here the
    // way they do it: commit, switch, show the layer's frame.
    void EmulateGoToLayer() {
        Record(false);
        functionCallHook = [](u32 n, u32) {
            if (n < FnGoToLayerA || n > FnGoToLayerF) return false;
            CVEL& v = *theProgram;
            v.StoreCurrentFrame();
            v.activeLayer = n - FnGoToLayerA;
            if (v.currentFrame > v.Active().lastFrame) v.currentFrame = v.Active().lastFrame;
            LoadCurrentFrame(v);
            return true;
        };
    }
};

constexpr u32 kAt = 5000; // where the test strokes land on the sheet

TEST_F(UndoRedo, FirstPressGoesToTheStrokesFrameAndTheNextTakesItBack) {
    Layer("oooooo");
    Current(3);
    Stroke(kAt, 70);
    vel->ExecuteFunction(FnStepForward, 0);
    vel->ExecuteFunction(FnStepForward, 0);
    ASSERT_EQ(vel->currentFrame, 5u);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->currentFrame, 3u);
    EXPECT_EQ(vel->sheet[kAt], 70) << "the sheet shows frame 3 with its stroke";
    EXPECT_NE(vel->undoHead, nullptr) << "going there used nothing up";
    EXPECT_EQ(vel->redoHead, nullptr);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->sheet[kAt], BlankPaper);
    EXPECT_EQ(StoredPixel(3, kAt), BlankPaper) << "the frame itself is written";
    EXPECT_EQ(vel->undoHead, nullptr);
    EXPECT_EQ(vel->undoUsed, 0u);
    ASSERT_NE(vel->redoHead, nullptr);

    vel->ExecuteFunction(FnStepForward, 0); // and back again: still without
    vel->ExecuteFunction(FnStepBack, 0);
    EXPECT_EQ(vel->sheet[kAt], BlankPaper);

    vel->ExecuteFunction(FnRedo, 0);
    EXPECT_EQ(vel->sheet[kAt], 70);
    EXPECT_EQ(StoredPixel(3, kAt), 70);
}

TEST_F(UndoRedo, UndoThenRedoRestoresSheetFrameThumbnailAndBudget) {
    Layer("oo");
    // A dark block, large enough to show in the thumbnail.
    ASSERT_TRUE(vel->PushUndo());
    const u32 corner = 100 * sheetWidth + 100;
    for (u32 y = 0; y < 64; y++)
        for (u32 x = 0; x < 64; x++)
            vel->sheet[corner + y * sheetWidth + x] = 64;
    vel->sheetChanged = 1;
    ASSERT_TRUE(vel->StoreCurrentFrame());
    std::vector<u8> after(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes());
    u8 thumbAfter[kThumbBytes];
    vel->Active().thumbs[0]->Unpack(thumbAfter, sizeof thumbAfter);
    const u32 used = vel->undoUsed;

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->sheet[corner], BlankPaper);
    u8 thumb[kThumbBytes];
    vel->Active().thumbs[0]->Unpack(thumb, sizeof thumb);
    EXPECT_NE(0, std::memcmp(thumb, thumbAfter, sizeof thumb)) << "the thumbnail follows";

    vel->ExecuteFunction(FnRedo, 0);
    EXPECT_EQ(0, std::memcmp(vel->sheet.data(), after.data(), after.size()));
    EXPECT_EQ(StoredPixel(0, corner), 64);
    vel->Active().thumbs[0]->Unpack(thumb, sizeof thumb);
    EXPECT_EQ(0, std::memcmp(thumb, thumbAfter, sizeof thumb));
    EXPECT_EQ(vel->undoUsed, used);
    EXPECT_EQ(vel->redoHead, nullptr);
    EXPECT_EQ(vel->sheetChanged, 0u) << "the frame is written directly, not committed";

    vel->ExecuteFunction(FnRedo, 0); // nothing left to redo
    EXPECT_EQ(StoredPixel(0, corner), 64);
}

TEST_F(UndoRedo, LayoutStrokesGoBackOnTheLayoutSheet) {
    Layer("oo");
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    Stroke(kAt, 200);
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    ASSERT_EQ(vel->layoutEditing, 0u);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->layoutEditing, 1u) << "the first press only starts editing the layout";
    EXPECT_EQ(vel->PenColour, 255u);
    EXPECT_EQ(vel->layoutSheet[kAt], 200);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->layoutSheet[kAt], BlankPaper);
    EXPECT_EQ(StoredPixel(0, kAt), BlankPaper) << "no frame takes a layout copy";

    vel->ExecuteFunction(FnRedo, 0);
    EXPECT_EQ(vel->layoutSheet[kAt], 200);
}

TEST_F(UndoRedo, SheetStrokeWhileEditingTheLayoutFirstLeavesTheLayout) {
    Layer("ooo");
    Current(1);
    Stroke(kAt, 70);
    vel->ExecuteFunction(FnStepForward, 0);
    vel->ExecuteFunction(FnToggleEditLayout, 0);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->layoutEditing, 0u);
    EXPECT_EQ(vel->PenColour, 127u);
    EXPECT_EQ(vel->currentFrame, 1u);
    EXPECT_EQ(vel->sheet[kAt], 70);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->sheet[kAt], BlankPaper);
}

TEST_F(UndoRedo, FirstPressGoesToTheStrokesLayer) {
    EmulateGoToLayer();
    vel->activeLayer = 1;
    Layer("oooo");
    Current(2);
    Stroke(kAt, 70);
    vel->ExecuteFunction(FnGoToLayerA, 0);
    Layer("oooo");
    Current(2);
    ASSERT_EQ(vel->activeLayer, 0u);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->activeLayer, 1u);
    EXPECT_EQ(vel->currentFrame, 2u);
    EXPECT_EQ(vel->sheet[kAt], 70);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->sheet[kAt], BlankPaper);
    EXPECT_EQ(StoredPixel(2, kAt), BlankPaper);

    // Redo from the other layer goes back to B first, then lays the stroke back.
    vel->ExecuteFunction(FnGoToLayerA, 0);
    vel->ExecuteFunction(FnRedo, 0);
    EXPECT_EQ(vel->activeLayer, 1u);
    EXPECT_EQ(vel->sheet[kAt], BlankPaper);
    vel->ExecuteFunction(FnRedo, 0);
    EXPECT_EQ(vel->sheet[kAt], 70);
    EXPECT_EQ(StoredPixel(2, kAt), 70);
    vel->activeLayer = 0;
    EXPECT_EQ(StoredPixel(2, kAt), BlankPaper) << "layer A never got B's stroke";
}

TEST_F(UndoRedo, EmptyListsAndForeignRecordsChangeNothing) {
    Layer("oo");
    vel->ExecuteFunction(FnUndo, 0);
    vel->ExecuteFunction(FnRedo, 0);
    EXPECT_EQ(vel->currentFrame, 0u);

    Stroke(kAt, 70);
    vel->undoHead->kind = 2;
    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->sheet[kAt], 70);
    EXPECT_NE(vel->undoHead, nullptr);
}

} // namespace
} // namespace functions_test
