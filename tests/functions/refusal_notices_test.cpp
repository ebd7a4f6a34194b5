// What is refused because the drawing on the sheet cannot be stored (memory
// ran out as it was packed into its frame) says so on screen, in words that
// fit what was refused, and the drawing stays on the sheet.
#include <algorithm>
#include <functional>

#include "interface/bars.h"
#include <string>
#include <vector>

#include "tests/functions/program_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace {

struct Refusals : functions_test::Program {
    std::vector<u8> drawn;

    // Frames 0..4 (frame 2 current) and a stroke on the sheet not yet stored.
    void Draw() {
        Layer("ooooo");
        vel->SetCurrentFrame(2);
        LoadCurrentFrame(*vel);
        for (u32 i = 0; i < 300; i++)
            vel->sheet[i * 61 % vel->SheetBytes()] = 5;
        drawn.assign(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes());
        vel->sheetChanged = 1;
    }
    std::string Heading() {
        const Widget* panel = FindShownWidget(*vel, WidgetPanel, 3);
        return panel && panel->text ? panel->text : "";
    }
    // The notice is on screen with these words, and OK closes it back to
    // the drawing, which is still on the sheet, still to be stored.
    void ExpectNotice(const std::string& heading, const std::string& refused) {
        ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
        EXPECT_EQ(Heading(), heading);
        EXPECT_EQ(std::string(vel->saveFailureText),
                  "Not enough memory to store the drawing on the sheet; " + refused);
        const Widget* line = FindShownWidget(*vel, WidgetLabel, 6);
        ASSERT_NE(line, nullptr) << "the words are laid out";
        EXPECT_EQ(vel->currentFrame, 2u);
        EXPECT_EQ(vel->sheetChanged, 1u);
        EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), vel->sheet.data()))
            << "the drawing stays on the sheet";
        session.Tap(SDLK_SPACE);
        Tick();
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), vel->sheet.data()));
    }
};

TEST_F(Refusals, ARequesterThatCannotOpenSaysWhy) {
    struct Case {
        u32 function;
        const char* name;
        const char* heading;
        const char* refused;
    };
    const char* kShut = "the requester was not opened.";
    const Case cases[] = {
        {FnLoad, "Load", "Requester not opened", kShut},
        {FnLoadCutout, "Load Cutout", "Requester not opened", kShut},
        {FnLoadLayout, "Load Layout", "Requester not opened", kShut},
        {FnLoadSound, "Load Sound", "Requester not opened", kShut},
        {FnLoadConfig, "Load Config", "Requester not opened", kShut},
        {FnSetProject, "Set Project", "Requester not opened", kShut},
        {FnNewProject, "New Project", "Requester not opened", kShut},
        {FnSaveAs, "Save as", "Save failed", "nothing was saved."},
        {FnSaveLayout, "Save Layout", "Save failed", "nothing was saved."},
        {FnSaveConfig, "Save Config", "Save failed", "nothing was saved."},
    };
    Draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            harness::MemoryShortage shortage(vel->SheetBytes());
            vel->ExecuteFunction(c.function, 0);
            Tick();
        }
        ExpectNotice(c.heading, c.refused);
    }
    // With the memory back the requester opens.
    vel->ExecuteFunction(FnLoad, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeFileRequester));
    EXPECT_EQ(vel->sheetChanged, 0u);
}

TEST_F(Refusals, AFrameFlipThatCannotStoreTheDrawingSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> flip;
    };
    const auto key = [this](SDLKey k) {
        return [this, k] {
            session.Tap(k);
            Tick();
        };
    };
    const Case cases[] = {
        {"step forward (2)", key(SDLK_2)},
        {"step back (1)", key(SDLK_1)},
        {"step forward (Right)", key(SDLK_RIGHT)},
        {"start of the range (Home)", key(SDLK_HOME)},
        {"end of the range (End)", key(SDLK_END)},
        {"a frame of the X-strip", [this] { vel->XStripGoTo(4); }},
        {"a press on the frame ruler",
         [this] {
             session.MouseMove(187, 595);
             Tick();
             session.MouseButton(1, true, 187, 595);
             Tick();
             session.MouseButton(1, false, 187, 595);
             Tick();
         }},
        {"a typed frame number",
         [this] {
             const ScreenControl field = BottomBarField(4, i32(screenWidth), i32(screenHeight));
             session.MouseMove(field.CentreX(), field.CentreY());
             Tick();
             session.MouseButton(1, true, field.CentreX(), field.CentreY());
             Tick();
             session.MouseButton(1, false, field.CentreX(), field.CentreY());
             Tick();
             ASSERT_EQ(vel->AppMode, u32(AppModeTextInput));
             session.Tap(SDLK_3);
             session.Tap(SDLK_RETURN);
             Tick();
         }},
    };
    Draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            harness::MemoryShortage shortage(vel->SheetBytes());
            c.flip();
        }
        ExpectNotice("Frame not changed", "the frame was not changed.");
    }
    // With the memory back the flip stores the drawing and goes on.
    session.Tap(SDLK_2);
    Tick();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->currentFrame, 3u);
    EXPECT_EQ(vel->sheetChanged, 0u);
}

TEST_F(Refusals, FrameEditingThatCannotStoreTheDrawingSaysWhy) {
    // Every frame-editing function that stores the sheet before it changes
    // the frames.
    struct Case {
        u32 function, arg;
        const char* name;
    };
    const Case cases[] = {
        {FnAddCloneFrame, 0, "add clone frame"},
        {FnAddBlankFrame, 0, "insert (add blank frame)"},
        {FnAddBlankFrame, 1, "add blank frame after the clones"},
        {FnDeleteFrame, 0, "delete frame"},
        {FnDeleteFrame, 1, "delete the range"},
        {FnDeleteFrame, 2, "delete all frames"},
        {FnBlueToBlack, 1, "blue to black in the range"},
        {FnBlueToBlack, 2, "blue to black in all frames"},
        {FnBlackToBlue, 1, "black to blue in the range"},
        {FnBlackToBlue, 2, "black to blue in all frames"},
        {FnClearBlue, 1, "clear blue in the range"},
        {FnClearBlue, 2, "clear blue in all frames"},
        {FnClear, 1, "clear the range"},
        {FnClear, 2, "clear all frames"},
        {FnCycleRange, 0, "cycle the range"},
        {FnCopyRangeToCurrent, 0, "copy the range"},
        {FnStretchRange, 0, "stretch the range"},
        {FnForceClone, 0, "force clone"},
        {FnForceOriginal, 0, "force original"},
    };
    Draw();
    const LayerRecord& r = vel->Active();
    const auto entries = [&r] {
        std::vector<std::pair<const void*, u32>> e;
        for (u32 f = r.firstFrame; f <= r.lastFrame; f++)
            e.push_back({r.frames[f].get(), r.isClone[f]});
        return e;
    };
    const auto before = entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            harness::MemoryShortage shortage(vel->SheetBytes());
            vel->ExecuteFunction(c.function, c.arg);
            Tick();
        }
        EXPECT_EQ(entries(), before) << "the frames are as they were";
        EXPECT_EQ(r.rangeStart, 0u);
        EXPECT_EQ(r.rangeEnd, 4u);
        ExpectNotice("Frame not changed", "the frame was not changed.");
    }
    // With the memory back Insert stores the drawing and adds the frame.
    vel->ExecuteFunction(FnAddBlankFrame, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(r.lastFrame, 5u);
    EXPECT_EQ(vel->currentFrame, 3u);
    std::vector<u8> stored(vel->SheetBytes());
    ASSERT_TRUE(r.frames[2]->Unpack(stored.data(), vel->SheetBytes()));
    EXPECT_EQ(stored, drawn) << "the stroke was stored in its frame";
}

TEST_F(Refusals, ARefusedClearOrDeleteKeepsEveryFrameAndTheUndoHistory) {
    // Two strokes on frame 1, the second not yet stored: whatever is
    // refused, every frame keeps its drawing and U still takes back the
    // last stroke.
    struct Case {
        u32 function, arg;
        const char* name;
    };
    const Case cases[] = {
        {FnClear, 2, "clear all frames"},
        {FnClear, 1, "clear the range"},
        {FnDeleteFrame, 0, "delete frame"},
        {FnDeleteFrame, 1, "delete the range"},
        {FnDeleteFrame, 2, "delete all frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vel->FreeUndoLists();
        Layer("ooco");
        Current(1);
        Stroke(100, 70);
        ASSERT_TRUE(vel->StoreCurrentFrame());
        Stroke(200, 71);
        std::vector<std::vector<u8>> before;
        const LayerRecord& r = vel->Active();
        for (u32 f = 0; f <= r.lastFrame; f++)
            before.push_back(std::vector<u8>(vel->SheetBytes()));
        for (u32 f = 0; f <= r.lastFrame; f++)
            ASSERT_TRUE(r.frames[f]->Unpack(before[f].data(), vel->SheetBytes()));
        {
            harness::MemoryShortage shortage(vel->SheetBytes());
            vel->ExecuteFunction(c.function, c.arg);
            Tick();
        }
        ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
        EXPECT_EQ(Heading(), "Frame not changed");
        session.Tap(SDLK_SPACE);
        Tick();
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_EQ(r.lastFrame, 3u);
        std::vector<u8> now(vel->SheetBytes());
        for (u32 f = 0; f <= r.lastFrame; f++) {
            ASSERT_TRUE(r.frames[f]->Unpack(now.data(), now.size()));
            EXPECT_TRUE(now == before[f]) << "frame " << f << " keeps its drawing";
        }
        EXPECT_EQ(vel->sheet[100], 70);
        EXPECT_EQ(vel->sheet[200], 71);
        session.Tap(SDLK_u);
        Tick();
        EXPECT_EQ(vel->sheet[200], BlankPaper) << "U takes back the last stroke";
        EXPECT_EQ(vel->sheet[100], 70) << "and only that one";
    }
}

// A cut, of the frame (X) or of the range (Shift X), cuts the stored frames:
// when the drawing cannot be stored first the cut is refused and says so,
// nothing is picked up, a cutout put away before stays to be fetched back,
// and every frame, thumbnail and undo copy is as it was. With the memory
// back the same cut is made.
TEST_F(Refusals, ACutThatCannotStoreTheDrawingSaysWhy) {
    Draw();
    LayerRecord& r = vel->Active();
    r.MakeClone(3);
    r.rangeStart = 1;
    r.rangeEnd = 3;
    ASSERT_TRUE(vel->PushUndo());
    ASSERT_TRUE(vel->PushRedoRecord(2, 2, false));
    // A cutout put away.
    std::vector<u8> pixels(8 * 8, 70);
    FrameRef putAway = FrameRef::Make();
    ASSERT_TRUE(putAway->Pack(pixels.data(), u32(pixels.size())));
    vel->CutoutStillFrames[0] = putAway;
    vel->CutoutWidth = vel->CutoutHeight = 8;
    vel->CutoutFrameCount = 1;
    vel->cutoutPutAway = 1;
    const auto state = [&] {
        std::vector<std::vector<u8>> s;
        std::vector<u8> image(vel->SheetBytes());
        for (u32 f = 0; f <= r.lastFrame; f++) {
            r.frames[f]->Unpack(image.data(), image.size());
            s.push_back(image);
            s.push_back(std::vector<u8>(kThumbBytes));
            r.thumbs[f]->Unpack(s.back().data(), kThumbBytes);
            s.push_back({u8(r.isClone[f]), u8(r.frames[f] == r.frames[f ? f - 1 : 0])});
        }
        for (const UndoRecord* u = vel->undoHead; u; u = u->next)
            s.push_back(std::vector<u8>(u->pixels, u->pixels + u->size));
        for (const UndoRecord* u = vel->redoHead; u; u = u->next)
            s.push_back(std::vector<u8>(u->pixels, u->pixels + u->size));
        return s;
    };
    const auto before = state();
    const auto cutKey = [&](bool shift) {
        if (shift) session.KeyDown(SDLK_LSHIFT);
        session.Tap(SDLK_x);
        Tick();
        if (shift) session.KeyUp(SDLK_LSHIFT);
        Tick();
    };
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift X" : "X");
        {
            harness::MemoryShortage shortage(vel->SheetBytes());
            cutKey(shift);
            ASSERT_EQ(vel->ToolState, u32(ToolLasso));
            MouseLasso(1, 1, 200, 40);
        }
        EXPECT_EQ(vel->ToolState, u32(ToolIdle)) << "nothing picked up";
        EXPECT_EQ(vel->cutoutPutAway, 1u);
        EXPECT_EQ(vel->CutoutStillFrames[0], putAway);
        EXPECT_TRUE(state() == before) << "the frames and the undo lists are as they were";
        ExpectNotice("Not cut", "nothing was cut.");
    }
    session.Tap(SDLK_b);
    Tick();
    EXPECT_EQ(vel->ToolState, u32(ToolCutoutHeld)) << "B fetches the put-away cutout back";
    EXPECT_EQ(vel->CutoutStillFrames[0], putAway);
    session.Tap(SDLK_ESCAPE);
    Tick();

    // With the memory back the drawing is stored and the box cut from it.
    cutKey(false);
    MouseLasso(1, 1, 200, 40);
    ASSERT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    std::vector<u8> stored(vel->SheetBytes());
    ASSERT_TRUE(r.frames[2]->Unpack(stored.data(), stored.size()));
    const size_t inside = 25 * 61, outside = 100 * 61; // (85, 2) and (340, 8)
    ASSERT_EQ(drawn[inside], 5);
    ASSERT_EQ(drawn[outside], 5);
    EXPECT_EQ(stored[inside], BlankPaper);
    EXPECT_EQ(vel->sheet[inside], BlankPaper);
    EXPECT_EQ(stored[outside], 5);
    EXPECT_EQ(vel->sheet[outside], 5);
}

// A copy takes the drawing from the sheet: one that cannot be stored is
// copied all the same, and stays on the sheet to be stored.
TEST_F(Refusals, ACopyTakesTheDrawingThatCannotBeStored) {
    Draw();
    {
        harness::MemoryShortage shortage(vel->SheetBytes());
        session.Tap(SDLK_c);
        Tick();
        MouseLasso(1, 1, 200, 40);
    }
    ASSERT_EQ(vel->ToolState, u32(ToolCutoutHeld));
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << "no notice";
    EXPECT_EQ(vel->sheetChanged, 1u);
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), vel->sheet.data()));
    // Every pixel of the drawing strictly inside the lasso is in the cutout.
    const u32 w = vel->CutoutWidth, h = vel->CutoutHeight;
    std::vector<u8> still(size_t(w) * h);
    ASSERT_TRUE(vel->CutoutStillFrames[0]);
    ASSERT_TRUE(vel->CutoutStillFrames[0]->Unpack(still.data(), still.size()));
    size_t copied = 0, missing = 0;
    for (u32 y = 2; y < 40; y++) {
        for (u32 x = 2; x < 200; x++) {
            if (drawn[size_t(y) * sheetWidth + x] != 5) continue;
            const i32 cx = i32(x) - vel->CutoutOriginX, cy = i32(y) - vel->CutoutOriginY;
            const bool in = cx >= 0 && cy >= 0 && cx < i32(w) && cy < i32(h);
            (in && still[size_t(cy) * w + cx] == 5 ? copied : missing)++;
        }
    }
    EXPECT_GT(copied, 20u);
    EXPECT_EQ(missing, 0u);
}

// A drawing on a clone becomes its own original when it is stored; when
// memory runs out for that, whatever asked for the store is refused and the
// frame stays the clone it was, sharing its original's objects, with the
// drawing still on the sheet.
TEST_F(Refusals, ADrawingOnACloneThatCannotBeStoredLeavesItAClone) {
    struct Case {
        u32 function, arg;
        const char* name;
    };
    const Case cases[] = {
        {FnStepForward, 0, "step forward"},   {FnAddCloneFrame, 0, "add clone frame"},
        {FnCycleRange, 0, "cycle the range"}, {FnCopyRangeToCurrent, 0, "copy the range"},
        {FnClear, 1, "clear the range"},      {FnBlueToBlack, 1, "blue to black in the range"},
    };
    const LayerRecord& r = vel->Active();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer("ooco");
        vel->Active().rangeStart = vel->Active().rangeEnd = 1;
        Current(2);
        // Drawn as the tick draws when it could not make the clone an
        // original at the first change.
        for (u32 i = 0; i < 300; i++)
            vel->sheet[i * 61 % vel->SheetBytes()] = 5;
        drawn.assign(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes());
        vel->sheetChanged = 1;
        {
            harness::MemoryShortage shortage(vel->SheetBytes());
            vel->ExecuteFunction(c.function, c.arg);
            Tick();
        }
        EXPECT_EQ(r.lastFrame, 3u);
        EXPECT_EQ(r.isClone[2], 1u);
        EXPECT_EQ(r.frames[2], r.frames[1]);
        EXPECT_EQ(r.thumbs[2], r.thumbs[1]);
        ExpectNotice("Frame not changed", "the frame was not changed.");
    }
    // With the memory back the drawing is stored in objects of the frame's own.
    vel->ExecuteFunction(FnStepForward, 0);
    EXPECT_EQ(vel->currentFrame, 3u);
    EXPECT_EQ(r.isClone[2], 0u);
    EXPECT_NE(r.frames[2], r.frames[1]);
    EXPECT_EQ(StoredPixel(1), functions_test::Mark(1));
    std::vector<u8> stored(vel->SheetBytes());
    ASSERT_TRUE(r.frames[2]->Unpack(stored.data(), vel->SheetBytes()));
    EXPECT_EQ(stored, drawn);
}

// A frame change that cannot get what it needs once the drawing is stored
// (a blank frame, copies of drawings shared across the range's ends or of
// the range itself) changes nothing and says why.
TEST_F(Refusals, AFrameChangeThatCannotGetWhatItNeedsSaysWhy) {
    struct Case {
        u32 function, arg;
        size_t from, servedFirst; // the shortage
        const char* name;
        const char* couldNot;
    };
    const char* kShared = "copy a drawing the range shares with a frame outside it";
    const Case cases[] = {
        {FnDeleteFrame, 1, 1, 0, "delete the range", kShared},
        {FnBlueToBlack, 1, 1, 0, "blue to black in the range", kShared},
        {FnBlackToBlue, 1, 1, 0, "black to blue in the range", kShared},
        {FnClearBlue, 1, 1, 0, "clear blue in the range", kShared},
        // The drawing is stored; the blank frame is the next sheet-sized
        // allocation.
        {FnClear, 1, 720 * 576, 1, "clear the range", "make a blank frame"},
        {FnClear, 2, 720 * 576, 1, "clear all frames", "make a blank frame"},
        {FnAddBlankFrame, 0, 720 * 576, 1, "insert", "make a blank frame"},
        {FnAddBlankFrame, 1, 720 * 576, 1, "add blank frame after the clones",
         "make a blank frame"},
        // The drawing needs no storing; the copies are refused.
        {FnCycleRange, 0, 1, 0, "cycle the range", "copy the range"},
        {FnCopyRangeToCurrent, 0, 1, 0, "copy the range", "copy the range"},
        {FnForceOriginal, 0, 1, 0, "force original", "copy the drawing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frame 2 is a clone of frame 1, the range; frame 2 is current for
        // Force Original, 3 for the rest.
        Layer("ooco");
        vel->Active().rangeStart = vel->Active().rangeEnd = 1;
        Current(c.function == FnForceOriginal ? 2 : 3);
        // An insert stores a drawing that changed.
        vel->sheetChanged = c.function == FnAddBlankFrame;
        const LayerRecord& r = vel->Active();
        std::vector<std::pair<const void*, u32>> before;
        for (u32 f = 0; f <= r.lastFrame; f++)
            before.push_back({r.frames[f].get(), r.isClone[f]});
        {
            harness::MemoryShortage shortage(c.from, c.servedFirst);
            vel->ExecuteFunction(c.function, c.arg);
            Tick();
        }
        ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
        EXPECT_EQ(Heading(), "Frame not changed");
        EXPECT_EQ(std::string(vel->saveFailureText),
                  std::string("Not enough memory to ") + c.couldNot +
                      "; the frames were not changed.");
        for (u32 f = 0; f <= r.lastFrame; f++) {
            EXPECT_EQ(r.isClone[f], before[f].second) << "frame " << f;
            EXPECT_EQ(StoredPixel(f), functions_test::Mark(f == 2 ? 1 : f)) << "frame " << f;
        }
        EXPECT_EQ(r.lastFrame, 3u);
        session.Tap(SDLK_SPACE);
        Tick();
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
}

} // namespace
