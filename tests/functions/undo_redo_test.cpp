/*
 * Tests undo and redo, driven through ExecuteFunction and through key presses. In these tests the
 * first press of either key only brings back the place a record belongs to (its frame, its layer,
 * or layout editing) and uses nothing up. The next press writes the saved pixels into both the
 * sheet and the stored frame, moves the record to the other list, and brings the thumbnail and
 * undoUsed along. Layer switching is emulated by a hook. A memory shortage harness checks that a
 * press it starves changes nothing and shows a notice.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "functions/frame_jobs.h"
#include "tests/functions/program_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace functions_test {
namespace {

struct UndoRedo : Program {
    // Until the layer functions are built, going to a layer is done here the
    // way they do it: commit, switch, show the layer's frame.
    void EmulateGoToLayer() {
        // Installs a hook that takes the six go-to-layer functions. It stores the current frame,
        // switches layer, clamps the current frame to the new layer's last frame and loads that
        // frame; any other function number makes it return false.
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

    // The stroke was made on frame 3 while frame 5 is shown, so this press only goes back to frame
    // 3.
    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->currentFrame, 3u);
    EXPECT_EQ(vel->sheet[kAt], 70) << "the sheet shows frame 3 with its stroke";
    EXPECT_NE(vel->undoHead, nullptr) << "going there used nothing up";
    EXPECT_EQ(vel->redoHead, nullptr);

    // The second press lays the old pixels back into the sheet and into the stored frame, moves
    // the record to the redo list, and returns the budget to 0.
    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->sheet[kAt], BlankPaper);
    EXPECT_EQ(StoredPixel(3, kAt), BlankPaper) << "the frame itself is written";
    EXPECT_EQ(vel->undoHead, nullptr);
    EXPECT_EQ(vel->undoUsed, 0u);
    ASSERT_NE(vel->redoHead, nullptr);

    // Stepping away and back reloads frame 3 from storage, which shows that the undo was written
    // into the frame and not only onto the sheet.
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
    // The budget after the stroke; redo must return it to this value.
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
    // The stroke lands on the layout sheet, and layout editing is then switched off again.
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    Stroke(kAt, 200);
    vel->ExecuteFunction(FnToggleEditLayout, 0);
    ASSERT_EQ(vel->layoutEditing, 0u);

    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->layoutEditing, 1u) << "the first press only starts editing the layout";
    EXPECT_EQ(vel->PenColour, 255u);
    EXPECT_EQ(vel->layoutSheet[kAt], 200);

    // The undo restores only the layout; frame 0 was never touched by the stroke.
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

    // The record belongs to frame 1 of the sheet. So the first press leaves layout editing and
    // goes back to frame 1, with the stroke still showing.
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
    // The stroke is on layer 1, frame 2; layer 0 is then laid out and also shown at frame 2.
    vel->ExecuteFunction(FnGoToLayerA, 0);
    Layer("oooo");
    Current(2);
    ASSERT_EQ(vel->activeLayer, 0u);

    // The first press only switches back to layer 1, where the stroke was made.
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
    // A record whose kind is set to 2 is not applied, and it stays at the head of the list.
    vel->undoHead->kind = 2;
    vel->ExecuteFunction(FnUndo, 0);
    EXPECT_EQ(vel->sheet[kAt], 70);
    EXPECT_NE(vel->undoHead, nullptr);
}

// U and Shift U when memory runs out for what the press needs (the frame's
// picture, the copy for the other list) at each point in turn: the press is
// refused with a notice and changes nothing, so once memory is back the same
// press and the one that reverses it work as normal.
TEST_F(UndoRedo, APressThatMemoryRunsOutForIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        bool redo;
        const char* heading;
        const char* keptCopy; // the notice when the other list's copy is refused
    };
    const Case cases[] = {
        {"undo", false, "Not undone", "keep a redo copy of the sheet"},
        {"redo", true, "Not redone", "keep an undo copy of the sheet"},
    };
    // Snapshot of a list as its record pointers, so a refused press can be checked for not adding,
    // dropping or reordering records.
    const auto list = [](const UndoRecord* r) {
        std::vector<const UndoRecord*> out;
        for (; r; r = r->next)
            out.push_back(r);
        return out;
    };
    // Presses U through the session, holding Shift for redo. A Tick after the tap and another
    // after the release let each event be handled.
    const auto press = [this](bool redo) {
        if (redo) session.KeyDown(SDLK_LSHIFT);
        session.Tap(SDLK_u);
        Tick();
        if (redo) session.KeyUp(SDLK_LSHIFT);
        Tick();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vel->FreeUndoLists();
        Layer("ooo");
        Current(1);
        // Two strokes on frame 1, each stored, leave two records: 70 at kAt and 71 at kAt + 1. For
        // redo, one undo first takes the 71 back, so a redo record exists.
        Stroke(kAt, 70);
        ASSERT_TRUE(vel->StoreCurrentFrame());
        Stroke(kAt + 1, 71);
        ASSERT_TRUE(vel->StoreCurrentFrame());
        if (c.redo) vel->ExecuteFunction(FnUndo, 0);
        const u8 shown = c.redo ? BlankPaper : 71, other = c.redo ? 71 : BlankPaper;
        ASSERT_EQ(vel->sheet[kAt + 1], shown);

        const std::vector<u8> sheet(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes());
        const auto undo = list(vel->undoHead), redo = list(vel->redoHead);
        const u32 used = vel->undoUsed;
        const void* frame = vel->Active().frames[1].get();
        std::vector<std::string> refusals;
        // The press has gone through once the record it lays back is taken.
        const auto wentThrough = [&] {
            // An undo press takes from the undo list and a redo press from the redo list, so only
            // a change in that list shows the press went through.
            return c.redo ? list(vel->redoHead) != redo : list(vel->undoHead) != undo;
        };
        // served grows by one each round and is passed, with the sheet size, to a shortage that
        // lasts only for the inner block. The two expected refusals mean the press must go through
        // on the third round; the cap of 8 ends a press that never does.
        for (size_t served = 0;; served++) {
            ASSERT_LT(served, 8u) << "the press never went through";
            {
                harness::MemoryShortage shortage(vel->SheetBytes(), served);
                vel->ExecuteFunction(c.redo ? FnRedo : FnUndo, 0);
            }
            if (wentThrough()) break;
            SCOPED_TRACE(served);
            // A refused press must leave the sheet, the stored pixel, the frame reference, both
            // lists, the budget, the frame number and sheetChanged as they were.
            EXPECT_TRUE(std::equal(sheet.begin(), sheet.end(), vel->sheet.data()));
            EXPECT_EQ(StoredPixel(1, kAt + 1), shown);
            EXPECT_EQ(vel->Active().frames[1].get(), frame);
            EXPECT_EQ(list(vel->undoHead), undo);
            EXPECT_EQ(list(vel->redoHead), redo);
            EXPECT_EQ(vel->undoUsed, used);
            EXPECT_EQ(vel->currentFrame, 1u);
            EXPECT_EQ(vel->sheetChanged, 0u);
            // The next Tick shows the notice with its heading. Space dismisses it and drawing
            // resumes, ready for the next round.
            Tick();
            ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
            const Widget* heading = FindShownWidget(*vel, WidgetPanel, 3);
            ASSERT_NE(heading, nullptr);
            EXPECT_STREQ(heading->text, c.heading);
            refusals.push_back(vel->saveFailureText);
            session.Tap(SDLK_SPACE);
            Tick();
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        }
        const std::string done = c.redo ? "redone." : "undone.";
        // The first refusal is for storing the frame, and the second is for the copy kept on the
        // other list, in that order.
        EXPECT_EQ(refusals, (std::vector<std::string>{
                                "Not enough memory to store the frame; nothing was " + done,
                                std::string("Not enough memory to ") + c.keptCopy +
                                    "; nothing was " + done}));
        // The press that went through once memory was back did its work.
        EXPECT_EQ(vel->sheet[kAt + 1], other);
        EXPECT_EQ(StoredPixel(1, kAt + 1), other);
        EXPECT_EQ(vel->sheet[kAt], 70);
        // And the press that reverses it, by its key, finds its copy.
        press(!c.redo);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_EQ(vel->sheet[kAt + 1], shown);
        EXPECT_EQ(StoredPixel(1, kAt + 1), shown);
        press(c.redo);
        EXPECT_EQ(vel->sheet[kAt + 1], other);
        EXPECT_EQ(StoredPixel(1, kAt + 1), other);
        EXPECT_EQ(vel->sheet[kAt], 70);
    }
}

} // namespace
} // namespace functions_test
