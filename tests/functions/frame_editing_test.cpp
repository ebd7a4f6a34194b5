// The frame-editing functions on one frame, the range and all frames, with
// clones and key marks, run through the executor of a started program.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/functions/frame_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace {

using frametest::DrawingOf;
using frametest::FrameFixture;
using frametest::Pixels;

using FrameEditing = FrameFixture;

TEST_F(FrameEditing, AddCloneFrameInsertsAfterTheCurrentFrame) {
    Lay("ABCDEF");
    Layer().rangeEnd = 5;
    GoTo(3);
    KeyMarks[0][4] = 1;
    vel->ExecuteFunction(FnAddCloneFrame, 0);
    EXPECT_EQ(Pattern(), "ABCDdEF");
    EXPECT_EQ(Layer().rangeEnd, 6u);
    EXPECT_EQ(vel->currentFrame, 4u);
    EXPECT_EQ(Layer().currentFrame, 4u);
    EXPECT_EQ(KeyMarks[0][4], 0);
    EXPECT_EQ(KeyMarks[0][5], 1);
    EXPECT_EQ(SheetMarks(), DrawingOf('D'));
    ExpectSoundSharing();
}

TEST_F(FrameEditing, FunctionsThatAddFramesStopAtTheLimit) {
    // 29 and 72 may make the 9999th frame; 68, 69 and 89 stop at 9998.
    struct Case {
        u32 fn, arg, frames, rangeLength, expectLast;
    };
    const Case cases[] = {
        {FnAddCloneFrame, 0, 9998, 1, 9998},      {FnAddCloneFrame, 0, 9999, 1, 9998},
        {FnAddBlankFrame, 0, 9998, 1, 9998},      {FnAddBlankFrame, 0, 9999, 1, 9998},
        {FnCycleRange, 0, 9996, 2, 9997},         {FnCycleRange, 0, 9997, 2, 9996},
        {FnCopyRangeToCurrent, 0, 9996, 2, 9997}, {FnCopyRangeToCurrent, 0, 9997, 2, 9996},
        {FnStretchRange, 0, 9996, 2, 9997},       {FnStretchRange, 0, 9997, 2, 9996},
        {FnStretchRange, 1, 9994, 2, 9997},       {FnStretchRange, 1, 9995, 2, 9994},
        {FnStretchRange, 0xffffffffu, 10, 2, 9},
    };
    for (const Case& c : cases) {
        Lay("A");
        LayerRecord& r = Layer();
        for (u32 i = 1; i < c.frames; i++)
            r.MakeClone(i);
        r.lastFrame = c.frames - 1;
        r.rangeEnd = c.rangeLength - 1;
        vel->ExecuteFunction(c.fn, c.arg);
        EXPECT_EQ(r.lastFrame, c.expectLast) << c.fn << " on " << c.frames;
    }
}

TEST_F(FrameEditing, AddBlankFrameAfterTheCurrentFrameOrItsClones) {
    struct Case {
        u32 arg;
        const char* after;
        u32 current;
        u32 keyAt;
    };
    // Frame 2 followed by its clones 3 and 4. With argument 0 the old clones
    // now follow the blank frame.
    const Case cases[] = {{1, "ABCcc_D", 5, 3}, {0, "ABC___D", 3, 4}};
    for (const Case& c : cases) {
        Lay("ABCccD");
        Layer().rangeEnd = 5;
        GoTo(2);
        KeyMarks[0][3] = 1;
        vel->PushUndo();
        vel->ExecuteFunction(FnAddBlankFrame, c.arg);
        EXPECT_EQ(Pattern(), c.after) << c.arg;
        EXPECT_EQ(vel->currentFrame, c.current) << c.arg;
        EXPECT_EQ(Layer().rangeEnd, 6u);
        EXPECT_EQ(Layer().isClone[c.current], 0u);
        EXPECT_EQ(SheetMarks(), (Pixels{127, 127, 127, 127}));
        EXPECT_EQ(KeyMarks[0][c.keyAt], 1) << "the key moved with its frame";
        EXPECT_EQ(vel->undoHead, nullptr);
        ExpectSoundSharing();
        ClearKeys(0);
    }
}

TEST_F(FrameEditing, DeleteFrameMovesTheCurrentFrameOnlyAtTheEnd) {
    struct Case {
        const char* before;
        u32 current, rangeStart, rangeEnd;
        const char* after;
        u32 currentAfter, rangeStartAfter, rangeEndAfter;
    };
    const Case cases[] = {
        {"ABCD", 3, 0, 3, "ABC", 2, 0, 2},   // the last frame: back by one
        {"ABCD", 0, 1, 3, "BCD", 0, 0, 2},   // frame 0: the old 1 is now 0
        {"AaaB", 0, 0, 0, "AaB", 0, 0, 0},   // a clone that loses its original keeps it
        {"ABbbC", 2, 3, 4, "ABbC", 2, 2, 3}, // a clone goes, the others stay clones
        {"A", 0, 0, 0, "A", 0, 0, 0},        // one frame: nothing
    };
    for (const Case& c : cases) {
        Lay(c.before);
        Layer().rangeStart = c.rangeStart;
        Layer().rangeEnd = c.rangeEnd;
        GoTo(c.current);
        vel->PushUndo();
        vel->ExecuteFunction(FnDeleteFrame, 0);
        EXPECT_EQ(Pattern(), c.after) << c.before;
        EXPECT_EQ(vel->currentFrame, c.currentAfter) << c.before;
        EXPECT_EQ(Layer().rangeStart, c.rangeStartAfter) << c.before;
        EXPECT_EQ(Layer().rangeEnd, c.rangeEndAfter) << c.before;
        EXPECT_EQ(vel->undoHead, nullptr) << "undo lists are freed for every argument";
        EXPECT_EQ(vel->sheetChanged, 0u);
        ExpectSoundSharing();
    }
}

TEST_F(FrameEditing, FrameStructureFunctionsDoNothingWhileTheLayoutIsEdited) {
    for (u32 fn : {FnAddCloneFrame, FnDeleteFrame, FnCycleRange, FnStretchRange, FnAddBlankFrame,
                   FnCopyRangeToCurrent}) {
        Lay("ABc");
        Layer().rangeEnd = 2;
        GoTo(1);
        vel->PushUndo();
        vel->layoutEditing = 1;
        vel->ExecuteFunction(fn, 0);
        vel->layoutEditing = 0;
        EXPECT_EQ(Pattern(), "ABb") << fn;
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << fn;
        EXPECT_NE(vel->undoHead, nullptr) << fn << " keeps the undo lists";
        vel->FreeUndoLists();
    }
}

TEST_F(FrameEditing, InkRulesOnTheCurrentFrame) {
    struct Case {
        u32 fn;
        u8 before, after;
    };
    const Case cases[] = {
        {FnBlueToBlack, 150, 86},  {FnBlueToBlack, 191, 127}, {FnBlueToBlack, 100, 100},
        {FnBlueToBlack, 200, 200}, {FnBlackToBlue, 100, 164}, {FnBlackToBlue, 127, 127},
        {FnBlackToBlue, 64, 128},  {FnBlackToBlue, 150, 150}, {FnClearBlue, 150, 127},
        {FnClearBlue, 191, 127},   {FnClearBlue, 100, 100},   {FnClearBlue, 255, 255},
        {FnBlueToBlack, 30, 30},
    };
    for (const Case& c : cases) {
        Lay("A");
        vel->sheet[5] = c.before;
        vel->ExecuteFunction(c.fn, 0);
        EXPECT_EQ(vel->sheet[5], c.after) << c.fn << " on " << int(c.before);
        std::vector<u8> img(kWidth * kHeight);
        Layer().frames[0]->Unpack(img.data(), img.size());
        EXPECT_EQ(img[5], c.after) << "the sheet is committed";
        ASSERT_NE(vel->undoHead, nullptr);
        EXPECT_EQ(vel->undoHead->pixels[5], c.before);
    }
}

TEST_F(FrameEditing, InkOnOneFrameWhileTheLayoutIsEditedKeepsAnUndoCopyOfTheSheet) {
    Lay("A");
    vel->layoutEditing = 1;
    vel->layoutSheet[0] = 210;
    vel->sheet[0] = 150;
    vel->ExecuteFunction(FnBlueToBlack, 0);
    EXPECT_EQ(vel->sheet[0], 86);
    EXPECT_EQ(vel->layoutSheet[0], 210) << "the layout sheet is not converted";
    ASSERT_NE(vel->undoHead, nullptr);
    EXPECT_EQ(vel->undoHead->kind, 1u) << "the copy is of what changed: the sheet";
    EXPECT_EQ(vel->undoHead->pixels[0], 150);
    // Clear while the layout is edited clears the layout sheet and keeps a copy of it.
    vel->ExecuteFunction(FnClear, 0);
    EXPECT_EQ(vel->layoutSheet[0], BlankPaper);
    EXPECT_EQ(vel->undoHead->kind, 3u);
    EXPECT_EQ(vel->undoHead->pixels[0], 210);
    vel->layoutEditing = 0;
}

TEST_F(FrameEditing, ClearOneFrameKeepsAnUndoCopy) {
    Lay("AB");
    GoTo(1);
    vel->ExecuteFunction(FnClear, 0);
    EXPECT_EQ(Pattern(), "A_");
    EXPECT_EQ(SheetMarks(), (Pixels{127, 127, 127, 127}));
    ASSERT_NE(vel->undoHead, nullptr);
    EXPECT_EQ(vel->undoHead->pixels[0], DrawingOf('B')[0]);
}

TEST_F(FrameEditing, CycleRangeRepeatsTheRangeAfterItself) {
    Lay("ABCDEFGHIJ");
    Layer().rangeStart = 2;
    Layer().rangeEnd = 4;
    KeyMarks[0][6] = 1;
    GoTo(1);
    vel->ExecuteFunction(FnCycleRange, 0);
    EXPECT_EQ(Pattern(), "ABCDECDEFGHIJ");
    EXPECT_EQ(Layer().rangeStart, 2u);
    EXPECT_EQ(Layer().rangeEnd, 7u);
    EXPECT_EQ(KeyMarks[0][6], 1) << "keys stay on their numbers";
    EXPECT_EQ(vel->currentFrame, 1u);
    ExpectSoundSharing();
    // The copies are drawings of their own.
    EXPECT_NE(Layer().frames[5], Layer().frames[2]);
}

TEST_F(FrameEditing, CycleRangeKeepsClonesAsClonesOfTheirCopies) {
    // The range starts on a clone and the frame after it is a clone too.
    Lay("AaaaC");
    Layer().rangeStart = 1;
    Layer().rangeEnd = 2;
    GoTo(0);
    vel->ExecuteFunction(FnCycleRange, 0);
    EXPECT_EQ(Pattern(), "AAaAaAC");
    ExpectSoundSharing();
}

TEST_F(FrameEditing, CycleRangeKeepsTheCurrentDrawingOnTheSheet) {
    Lay("ABCDE");
    Layer().rangeStart = 0;
    Layer().rangeEnd = 1;
    GoTo(3);
    vel->ExecuteFunction(FnCycleRange, 0);
    EXPECT_EQ(Pattern(), "ABABCDE");
    // The sheet still shows D; the current frame is where D now is, so a
    // later commit cannot write D over another drawing.
    EXPECT_EQ(SheetMarks(), DrawingOf('D'));
    EXPECT_EQ(vel->currentFrame, 5u);
    vel->sheetChanged = 1;
    vel->StoreCurrentFrame();
    EXPECT_EQ(Pattern(), "ABABCDE");
}

TEST_F(FrameEditing, CopyRangeToCurrentInsertsCopiesAfterIt) {
    struct Case {
        const char* before;
        u32 current, rs, re;
        const char* after;
        u32 rsAfter, reAfter;
    };
    const Case cases[] = {
        {"ABCDEFG", 0, 5, 6, "AFGBCDEFG", 7, 8},
        {"ABCDE", 3, 1, 2, "ABCDBCE", 1, 2},
        {"ABCDE", 2, 1, 3, "ABCBCDDE", 1, 6},
        // Starting on a clone: the range start and the frame after the
        // current one become originals first; copied clones stay clones.
        {"AaCcD", 0, 1, 3, "AACcACcD", 4, 6},
        // The frame after the current one is a clone in the range: it is
        // copied as the original it becomes.
        {"AaCcD", 2, 1, 3, "AACACCCD", 1, 6},
    };
    for (const Case& c : cases) {
        Lay(c.before);
        Layer().rangeStart = c.rs;
        Layer().rangeEnd = c.re;
        GoTo(c.current);
        vel->ExecuteFunction(FnCopyRangeToCurrent, 0);
        EXPECT_EQ(Pattern(), c.after) << c.before;
        EXPECT_EQ(Layer().rangeStart, c.rsAfter) << c.before;
        EXPECT_EQ(Layer().rangeEnd, c.reAfter) << c.before;
        EXPECT_EQ(vel->currentFrame, c.current);
        EXPECT_EQ(SheetMarks(), DrawingOf(c.before[c.current]));
        ExpectSoundSharing();
    }
}

TEST_F(FrameEditing, StretchRangeHoldsEachDrawing) {
    struct Case {
        const char* before;
        u32 arg, rs, re, current;
        const char* after;
        u32 reAfter, currentAfter;
    };
    const Case cases[] = {
        {"ABCD", 1, 0, 1, 1, "AaaBbbCD", 5, 5},
        {"ABCD", 0, 0, 1, 0, "AaBbCD", 3, 0},
        {"ABCD", 2, 1, 2, 3, "ABbbbCcccD", 8, 9},
        // A clone of the old range is repeated as a clone of the drawing before it.
        {"ABbC", 0, 1, 3, 0, "ABbbbCc", 6, 0},
        // The range starts on a clone.
        {"AaB", 0, 1, 2, 0, "AaaBb", 4, 0},
    };
    for (const Case& c : cases) {
        Lay(c.before);
        Layer().rangeStart = c.rs;
        Layer().rangeEnd = c.re;
        GoTo(c.current);
        vel->PushUndo();
        vel->ExecuteFunction(FnStretchRange, c.arg);
        EXPECT_EQ(Pattern(), c.after) << c.before << " arg " << c.arg;
        EXPECT_EQ(Layer().rangeStart, c.rs);
        EXPECT_EQ(Layer().rangeEnd, c.reAfter) << c.before;
        EXPECT_EQ(vel->currentFrame, c.currentAfter) << c.before;
        for (const LayerRecord& layer : vel->layers)
            EXPECT_EQ(layer.currentFrame, c.currentAfter) << "every layer moves along";
        EXPECT_EQ(SheetMarks(), DrawingOf(c.after[c.currentAfter]));
        EXPECT_EQ(vel->undoHead, nullptr);
        ExpectSoundSharing();
    }
}

TEST_F(FrameEditing, StretchRangeWhenTheCurrentFrameIsACloneOfAMovedOriginal) {
    // The current frame 3 is a clone of frame 2, whose old position is
    // overwritten; the sheet must come from the drawing, not from freed memory.
    Lay("ABCcD");
    Layer().rangeStart = 1;
    Layer().rangeEnd = 3;
    GoTo(3);
    vel->ExecuteFunction(FnStretchRange, 0);
    EXPECT_EQ(Pattern(), "ABbCcccD");
    EXPECT_EQ(vel->currentFrame, 6u);
    EXPECT_EQ(SheetMarks(), DrawingOf('C'));
    ExpectSoundSharing();
}

// A range function that memory runs out for, at each of its allocations in
// turn, leaves every frame as it was: the same objects in every entry, every
// clone still a clone. A clone of a frame before the range that starts it,
// and one after the range (or after the current frame) that shares a drawing
// in it, must be made originals, and a forced store may make a current clone
// one: all of it happens only when the function goes through, which it does
// once memory lasts, with the same result as without a shortage.
TEST_F(FrameEditing, ARangeFunctionRefusedAtAnyAllocationLeavesEveryFrameAsItWas) {
    struct Case {
        const char* name;
        u32 function, arg, current;
    };
    // Range 1..3 of AaBbbCc: its first frame is a clone of frame 0 and
    // frame 4 a clone of the frame before it; frame 6 a clone outside it.
    const Case cases[] = {
        {"cycle the range", FnCycleRange, 0, 0},
        {"copy the range after a clone's original", FnCopyRangeToCurrent, 0, 5},
        {"copy the range after its own original", FnCopyRangeToCurrent, 0, 2},
        {"delete the range, at the clone after it", FnDeleteFrame, 1, 4},
        {"blue to black in the range, at its first frame", FnBlueToBlack, 1, 1},
        {"clear blue in the range, at the clone after it", FnClearBlue, 1, 4},
        {"clear the range, at its first frame", FnClear, 1, 1},
        {"clear the range, at a clone outside it", FnClear, 1, 6},
    };
    using Entry = std::tuple<const void*, const void*, u32>;
    const auto entries = [this] {
        std::vector<Entry> out;
        const LayerRecord& r = Layer();
        for (u32 f = 0; f <= r.lastFrame; f++)
            out.emplace_back(r.frames[f].get(), r.thumbs[f].get(), r.isClone[f]);
        return out;
    };
    const auto start = [this](const Case& c) {
        vel->FreeUndoLists();
        Lay("AaBbbCc");
        Layer().rangeStart = 1;
        Layer().rangeEnd = 3;
        GoTo(c.current);
    };
    // The layer and where the program stands once the function is done.
    const auto outcome = [this] {
        RunJob();
        const LayerRecord& r = Layer();
        return Pattern() + " range " + std::to_string(r.rangeStart) + "-" +
               std::to_string(r.rangeEnd) + " at " + std::to_string(vel->currentFrame);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c);
        vel->ExecuteFunction(c.function, c.arg);
        const std::string expected = outcome();
        ExpectSoundSharing();
        u32 refusals = 0;
        for (size_t served = 0;; served++) {
            SCOPED_TRACE(served);
            ASSERT_LT(served, 64u) << "the function never went through";
            start(c);
            const auto before = entries();
            const std::string pattern = Pattern();
            u8 liveThumb[kThumbBytes];
            std::memcpy(liveThumb, vel->liveThumb, kThumbBytes);
            {
                harness::MemoryShortage shortage(1, served);
                vel->ExecuteFunction(c.function, c.arg);
            }
            if (vel->AppMode != AppModeSaveFailed) {
                EXPECT_EQ(outcome(), expected);
                ExpectSoundSharing();
                break;
            }
            refusals++;
            EXPECT_EQ(entries(), before);
            EXPECT_EQ(Pattern(), pattern);
            EXPECT_EQ(Layer().rangeStart, 1u);
            EXPECT_EQ(Layer().rangeEnd, 3u);
            EXPECT_EQ(vel->currentFrame, c.current);
            EXPECT_EQ(vel->sheetChanged, 0u) << "nothing to store on the next frame change";
            EXPECT_EQ(0, std::memcmp(liveThumb, vel->liveThumb, kThumbBytes));
            const Widget* heading = FindShownWidget(*vel, WidgetPanel, 3);
            ASSERT_NE(heading, nullptr);
            EXPECT_STREQ(heading->text, "Frame not changed");
            session.Tap(SDLK_SPACE);
            session.Pass(*vel);
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        }
        EXPECT_GT(refusals, 0u);
    }
}

TEST_F(FrameEditing, ForceCloneAndForceOriginal) {
    Lay("ABCDEFff");
    GoTo(5);
    vel->PushUndo();
    vel->ExecuteFunction(FnForceClone, 0);
    EXPECT_EQ(Pattern(), "ABCDEeee");
    EXPECT_EQ(SheetMarks(), DrawingOf('E'));
    EXPECT_EQ(vel->undoHead, nullptr);
    ExpectSoundSharing();
    // On frame 0 or a clone: nothing.
    vel->ExecuteFunction(FnForceClone, 0);
    EXPECT_EQ(Pattern(), "ABCDEeee");
    GoTo(0);
    vel->ExecuteFunction(FnForceClone, 0);
    EXPECT_EQ(Pattern(), "ABCDEeee");
    // Force Original on frame 6: own copies, and frame 7 follows them.
    GoTo(6);
    vel->ExecuteFunction(FnForceOriginal, 0);
    EXPECT_EQ(Pattern(), "ABCDEeEe");
    ExpectSoundSharing();
    vel->ExecuteFunction(FnForceOriginal, 0);
    EXPECT_EQ(Pattern(), "ABCDEeEe");
}

TEST_F(FrameEditing, RenumberingFunctionsFreeTheUndoLists) {
    // An undo record names its frame by number: after renumbering it would
    // restore a picture over a different drawing.
    for (u32 fn : {FnAddCloneFrame, FnCycleRange, FnCopyRangeToCurrent, FnAddBlankFrame,
                   FnStretchRange, FnForceClone, FnForceOriginal}) {
        Lay("ABcD");
        Layer().rangeStart = 0;
        Layer().rangeEnd = 1;
        GoTo(fn == FnForceOriginal ? 2 : 1);
        vel->PushUndo();
        vel->PushRedoRecord(1, 1, false);
        vel->ExecuteFunction(fn, 0);
        EXPECT_EQ(vel->undoHead, nullptr) << fn;
        EXPECT_EQ(vel->redoHead, nullptr) << fn;
        EXPECT_EQ(vel->undoUsed, 0u) << fn;
    }
}

TEST_F(FrameEditing, FunctionsInvalidateTheLightTableWhenItIsOn) {
    for (u32 fn : {FnAddCloneFrame, FnAddBlankFrame, FnCycleRange, FnStretchRange,
                   FnCopyRangeToCurrent, FnForceClone, FnForceOriginal, FnClear}) {
        Lay("ABcD");
        GoTo(fn == FnForceOriginal ? 2 : 3);
        vel->lightOn = 1;
        vel->lightCacheFrame = 2;
        vel->ExecuteFunction(fn, 0);
        EXPECT_EQ(vel->lightCacheFrame, kNoFrame) << fn;
        vel->lightOn = 0;
    }
}

} // namespace
