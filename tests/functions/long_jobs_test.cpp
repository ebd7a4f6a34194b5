// The long jobs: one frame per tick of the long-job mode, the progress the
// top bar shows, Esc where the job allows it, and the end of a job.
#include "tests/functions/frame_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace {

using frametest::DrawingOf;
using frametest::FrameFixture;
using frametest::Pixels;

using LongJobs = FrameFixture;

std::string Status(const CVEL& v) {
    char text[160];
    v.JobStatusText(text, sizeof text);
    return text;
}

// The status text the top bar would show in each tick, read before the tick
// runs its step, until the job ends.
std::vector<std::string> StatusPerTick(CVEL& v, int limit = 1000) {
    std::vector<std::string> seen;
    while (v.AppMode == AppModeLongJob && int(seen.size()) < limit) {
        seen.push_back(Status(v));
        v.Run();
    }
    return seen;
}

TEST_F(LongJobs, StatusTextShowsTheTitleThenThePercentage) {
    std::strcpy(vel->jobTitle, "Clearing frames");
    vel->jobPercent = 0;
    EXPECT_EQ(Status(*vel), "Clearing frames...");
    vel->jobPercent = 75;
    EXPECT_EQ(Status(*vel), "Clearing frames: 75% complete");
    char small[8];
    vel->JobStatusText(small, sizeof small);
    EXPECT_STREQ(small, "Clearin");
}

TEST_F(LongJobs, BlueToBlackOnARangeOfFourShowsItsProgress) {
    Lay("ABCDEF");
    Layer().rangeStart = 1;
    Layer().rangeEnd = 4;
    vel->ExecuteFunction(FnBlueToBlack, 1);
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob));
    const std::string title = "Converting frames from blue to black";
    std::vector<std::string> want = {title + "...", title + ": 50% complete",
                                     title + ": 75% complete", title + ": 100% complete"};
    EXPECT_EQ(StatusPerTick(*vel), want);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    // The blue marks of frames 1..4 are black now; 0 and 5 are untouched.
    for (u32 i = 0; i < 6; i++) {
        Pixels p = MarksOf(Layer().frames[i]), d = DrawingOf(char('A' + i));
        bool inRange = i >= 1 && i <= 4;
        EXPECT_EQ(p[1], inRange ? u8(d[1] - 64) : d[1]) << i;
        EXPECT_EQ(p[0], d[0]) << i;
        EXPECT_EQ(p[2], d[2]) << "red layout ink never changes";
        // Thumbnails were rebuilt from the converted frames.
        std::vector<u8> img(kWidth * kHeight);
        Layer().frames[i]->Unpack(img.data(), img.size());
        u8 thumb[kThumbBytes], stored[kThumbBytes];
        BuildThumbnail(img.data(), kWidth, kHeight, thumb);
        Layer().thumbs[i]->Unpack(stored, kThumbBytes);
        EXPECT_EQ(0, std::memcmp(thumb, stored, kThumbBytes)) << i;
    }
}

TEST_F(LongJobs, EveryInkJobOverTheRangeAndAllFrames) {
    struct Case {
        u32 fn, arg;
        const char* title;
    };
    const Case cases[] = {
        {FnBlueToBlack, 2, "Converting frames from blue to black"},
        {FnBlackToBlue, 1, "Converting frames from black to blue"},
        {FnBlackToBlue, 2, "Converting frames from black to blue"},
        {FnClearBlue, 1, "Deleting blue from frames in range"},
        {FnClearBlue, 2, "Deleting blue from all frames"},
    };
    for (const Case& c : cases) {
        // A clone inside the range keeps its flag and shows the result.
        Lay("ABbCD");
        Layer().rangeStart = 1;
        Layer().rangeEnd = 3;
        GoTo(4);
        vel->ExecuteFunction(c.fn, c.arg);
        EXPECT_STREQ(vel->jobTitle, c.title);
        int ticks = RunJob();
        EXPECT_EQ(ticks, c.arg == 1 ? 3 : 5) << "one tick per frame, clones included";
        u8 rule[256];
        for (int p = 0; p < 256; p++)
            rule[p] = u8(p);
        ApplyInkFunction(rule, 256, c.fn);
        for (u32 i = 0; i < 5; i++) {
            const char letter = "ABBCD"[i];
            Pixels d = DrawingOf(letter), p = MarksOf(Layer().frames[i]);
            const bool done = c.arg == 2 || (i >= 1 && i <= 3);
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(p[k], done ? rule[d[k]] : d[k]) << c.fn << " frame " << i;
        }
        EXPECT_EQ(Layer().isClone[2], 1u);
        ExpectSoundSharing();
        // The sheet follows for a job over all frames, also outside the range.
        Pixels d = DrawingOf('D');
        Pixels sheetWant = c.arg == 2 ? Pixels{rule[d[0]], rule[d[1]], rule[d[2]], rule[d[3]]} : d;
        EXPECT_EQ(SheetMarks(), sheetWant) << c.fn;
    }
}

TEST_F(LongJobs, AOneFrameRangeEndsInTheFirstStep) {
    Lay("ABC");
    Layer().rangeStart = Layer().rangeEnd = 1;
    GoTo(1);
    vel->ExecuteFunction(FnClearBlue, 1);
    EXPECT_EQ(RunJob(), 1);
    EXPECT_EQ(vel->jobPercent, 200u) << "the range form, computed after the last step";
    EXPECT_EQ(SheetMarks()[1], BlankPaper) << "the current frame is in the range";
}

TEST_F(LongJobs, RangeJobsUncloneTheRangeEnds) {
    // Frame 1 starts the range as a clone of 0; frame 3 after it is a clone
    // of 2. Neither outside frame may change with the range.
    Lay("AaaaB");
    Layer().rangeStart = 1;
    Layer().rangeEnd = 2;
    vel->ExecuteFunction(FnClearBlue, 1);
    RunJob();
    const Pixels a = DrawingOf('A'), cleared = {a[0], 127, a[2], a[3]};
    EXPECT_EQ(MarksOf(Layer().frames[0]), a);
    EXPECT_EQ(MarksOf(Layer().frames[1]), cleared);
    EXPECT_EQ(MarksOf(Layer().frames[2]), cleared);
    EXPECT_EQ(MarksOf(Layer().frames[3]), a);
    const u32 clones[5] = {0, 0, 1, 0, 0};
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(Layer().isClone[i], clones[i]) << i;
    ExpectSoundSharing();
}

TEST_F(LongJobs, ClearingARangeMakesEveryFrameABlankOriginal) {
    Lay("ABbbCD");
    Layer().rangeStart = 2;
    Layer().rangeEnd = 4;
    GoTo(3);
    vel->ExecuteFunction(FnClear, 1);
    EXPECT_STREQ(vel->jobTitle, "Clearing frames");
    // While the job runs, every frame still has a picture to show.
    while (vel->AppMode == AppModeLongJob) {
        vel->Run();
        ExpectSoundSharing();
    }
    EXPECT_EQ(Pattern(), "AB___D");
    EXPECT_EQ(SheetMarks(), (Pixels{127, 127, 127, 127}));
    ExpectSoundSharing();
}

TEST_F(LongJobs, ClonesInsideAClearedBlockKeepTheirDrawingUntilTheirTick) {
    // Frame 1 gets new blank objects in the second tick; its clones 2 and 3
    // are cleared only in their own ticks and show B until then, from
    // objects that must still be alive (the sanitizer build checks).
    Lay("ABbbC");
    vel->ExecuteFunction(FnClear, 2);
    vel->Run();
    vel->Run();
    EXPECT_EQ(MarksOf(Layer().frames[1]), (Pixels{127, 127, 127, 127}));
    for (u32 i : {2u, 3u}) {
        EXPECT_EQ(MarksOf(Layer().frames[i]), DrawingOf('B')) << i;
        ASSERT_TRUE(Layer().thumbs[i]);
        u8 thumb[kThumbBytes];
        EXPECT_EQ(Layer().thumbs[i]->Unpack(thumb, kThumbBytes), 1u);
    }
    RunJob();
    EXPECT_EQ(Pattern(), "_____");
    ExpectSoundSharing();
}

TEST_F(LongJobs, AFrameAfterADeletedBlockKeepsTheDrawingItCloned) {
    // Started without the function's own preparation: frame 2 clones frame
    // 1, which the block removes. It keeps showing B, now as an original.
    Lay("ABbC");
    vel->StartLongJob(DeleteFramesStep, "Deleting frames");
    JobBegin = JobCursor = 1;
    JobEnd = 1;
    RunJob();
    EXPECT_EQ(Pattern(), "ABC");
    ExpectSoundSharing();
}

TEST_F(LongJobs, ClearingFramesUsesTheBlankTemplateNotAScratchBuffer) {
    // Rendering and a held cutout's preview use the unpack buffer between
    // the job's ticks: the first frame must still come out blank, and so
    // must every cleared frame's thumbnail, which the X-strip shows.
    u8 paper[kThumbBytes];
    {
        std::vector<u8> blank(size_t(kWidth) * kHeight, BlankPaper);
        BuildThumbnail(blank.data(), kWidth, kHeight, paper);
    }
    for (u32 arg : {1u, 2u}) {
        Lay("ABbD");
        Layer().rangeStart = 1;
        Layer().rangeEnd = 2;
        vel->ExecuteFunction(FnClear, arg);
        while (vel->AppMode == AppModeLongJob) {
            std::memset(vel->unpackBuffer.data(), 150, vel->unpackBuffer.size());
            vel->Run();
        }
        EXPECT_EQ(Pattern(), arg == 1 ? "A__D" : "____") << arg;
        for (u32 i = 0; i < 4; i++) {
            u8 thumb[kThumbBytes];
            ASSERT_EQ(Layer().thumbs[i]->Unpack(thumb, kThumbBytes), 1u);
            const bool cleared = arg == 2 || (i >= 1 && i <= 2);
            EXPECT_EQ(std::memcmp(thumb, paper, kThumbBytes) == 0, cleared)
                << "thumbnail of frame " << i << ", clear " << arg;
        }
    }
}

TEST_F(LongJobs, ClearAllDropsTheSheetAndIsProgressive) {
    Lay("ABCD");
    GoTo(2);
    vel->sheet[0] = 70;
    vel->sheetChanged = 1;
    vel->ExecuteFunction(FnClear, 2);
    std::vector<std::string> want = {"Clearing frames...", "Clearing frames: 25% complete",
                                     "Clearing frames: 50% complete",
                                     "Clearing frames: 75% complete"};
    EXPECT_EQ(StatusPerTick(*vel), want);
    EXPECT_EQ(Pattern(), "____");
    EXPECT_EQ(vel->sheetChanged, 0u);
    EXPECT_EQ(vel->sheet[0], BlankPaper);
}

TEST_F(LongJobs, AClearThatRunsOutOfMemoryStopsThereAndSaysHowManyFramesItCleared) {
    // Memory runs out before the tick of the frame at which the job stops:
    // the frames before it are blank, it and the rest keep their drawings,
    // and a clone of a cleared frame keeps the drawing it showed, now as an
    // original.
    struct Case {
        const char* name;
        u32 arg, rs, re, current;
        int ticks; // run with memory
        const char* after;
        const char* text;
    };
    const Case cases[] = {
        {"all, at the clone of a cleared frame", 2, 0, 0, 3, 2, "__BCD",
         "2 of 5 frames were cleared"},
        {"all, at the first frame", 2, 0, 0, 1, 0, "ABbCD", "0 of 5 frames were cleared"},
        {"all, at the last frame", 2, 0, 0, 4, 4, "____D", "4 of 5 frames were cleared"},
        {"the range, past its cleared clone", 1, 1, 3, 4, 2, "A__CD",
         "2 of 3 frames were cleared"},
        // The clone of the range's first frame keeps the drawing it showed.
        {"the range, with the first frame's clone showing it", 1, 1, 3, 4, 1, "A_BCD",
         "1 of 3 frames were cleared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lay("ABbCD");
        Layer().rangeStart = c.rs;
        Layer().rangeEnd = c.re;
        GoTo(c.current);
        vel->ExecuteFunction(FnClear, c.arg);
        ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
        for (int t = 0; t < c.ticks; t++)
            vel->Run();
        {
            harness::MemoryShortage shortage(1);
            vel->Run();
        }
        ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
        const Widget* heading = FindShownWidget(*vel, WidgetPanel, 3);
        ASSERT_NE(heading, nullptr);
        EXPECT_STREQ(heading->text, "Clearing stopped");
        EXPECT_EQ(std::string(vel->saveFailureText),
                  std::string("Not enough memory to clear every frame; ") + c.text +
                      ", the others keep their drawings.");
        EXPECT_EQ(Pattern(), c.after);
        ExpectSoundSharing();
        // The sheet shows what the current frame holds now.
        EXPECT_EQ(SheetMarks(), MarksOf(Layer().frames[c.current]));
        EXPECT_EQ(vel->sheetChanged, 0u);
        session.Tap(SDLK_SPACE);
        session.Pass(*vel);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
    // With the memory back the same clear runs to its end.
    vel->ExecuteFunction(FnClear, 2);
    RunJob();
    EXPECT_EQ(Pattern(), "_____");
}

TEST_F(LongJobs, DeletingTheRange) {
    struct Case {
        const char* before;
        u32 rs, re, current;
        const char* after;
        u32 rsAfter, reAfter, currentAfter;
        u32 keyFrom, keyTo; // a key mark and where it ends up
    };
    const Case cases[] = {
        // A range end past the new last frame comes back to it.
        {"ABCDEFG", 2, 4, 1, "ABFG", 2, 3, 1, 5, 2},
        // The current frame past the new end moves to it.
        {"ABCDEFG", 3, 6, 6, "ABC", 2, 2, 2, 1, 1},
        // The range covers the whole layer: its first frame survives.
        {"ABCD", 0, 3, 2, "A", 0, 0, 0, 0, 0},
        // The frame after the block was a clone of a frame in it.
        {"ABbbC", 1, 2, 0, "ABC", 1, 2, 0, 4, 2},
    };
    for (const Case& c : cases) {
        Lay(c.before);
        Layer().rangeStart = c.rs;
        Layer().rangeEnd = c.re;
        GoTo(c.current);
        ClearKeys(0);
        KeyMarks[0][c.keyFrom] = 1;
        vel->ExecuteFunction(FnDeleteFrame, 1);
        EXPECT_STREQ(vel->jobTitle, "Deleting frames in range");
        // Each tick, the layer still shows every frame it lists.
        while (vel->AppMode == AppModeLongJob) {
            vel->Run();
            ExpectSoundSharing();
        }
        EXPECT_EQ(Pattern(), c.after) << c.before;
        EXPECT_EQ(Layer().rangeStart, c.rsAfter) << c.before;
        EXPECT_EQ(Layer().rangeEnd, c.reAfter) << c.before;
        EXPECT_EQ(vel->currentFrame, c.currentAfter) << c.before;
        EXPECT_EQ(SheetMarks(), DrawingOf(c.after[c.currentAfter])) << c.before;
        EXPECT_EQ(KeyMarks[0][c.keyTo], 1) << c.before;
        EXPECT_EQ(vel->undoHead, nullptr);
    }
}

TEST_F(LongJobs, DeletingAllFramesKeepsTheCurrentDrawing) {
    Lay("ABbCD");
    GoTo(3);
    vel->sheet[7] = 66; // drawn, not yet committed
    vel->sheetChanged = 1;
    KeyMarks[0][0] = 1;
    KeyMode = 1;
    vel->ExecuteFunction(FnDeleteFrame, 2);
    EXPECT_STREQ(vel->jobTitle, "Deleting all frames");
    // The job starts with the current drawing already in frame 0.
    EXPECT_EQ(MarksOf(Layer().frames[0]), DrawingOf('C'));
    EXPECT_EQ(KeyMarks[0][0], 0);
    EXPECT_EQ(KeyMode, 0u);
    std::vector<std::string> want = {"Deleting all frames...", "Deleting all frames: 50% complete",
                                     "Deleting all frames: 75% complete",
                                     "Deleting all frames: 100% complete"};
    EXPECT_EQ(StatusPerTick(*vel), want);
    EXPECT_EQ(Pattern(), "C");
    EXPECT_EQ(vel->currentFrame, 0u);
    EXPECT_EQ(vel->sheet[7], 66);
    ExpectSoundSharing();
}

TEST_F(LongJobs, DeleteBlockFromTheFrameCountInput) {
    // The block 5..9 of a 20-frame layer, as the frame-count entry starts it.
    std::string pattern;
    for (int i = 0; i < 20; i++)
        pattern += char('A' + i);
    Lay(pattern);
    Layer().rangeStart = 6;
    Layer().rangeEnd = 12;
    GoTo(18);
    vel->StartLongJob(DeleteFramesStep, "Deleting frames");
    JobBegin = JobCursor = 5;
    JobEnd = 9;
    EXPECT_EQ(Status(*vel), "Deleting frames...");
    vel->Run();
    EXPECT_EQ(vel->jobPercent, 6u * 100 / 9) << "not a value near 0";
    RunJob();
    EXPECT_EQ(Pattern(), "ABCDEKLMNOPQRST");
    EXPECT_EQ(Layer().rangeStart, 6u);
    EXPECT_EQ(Layer().rangeEnd, 7u);
    EXPECT_EQ(vel->currentFrame, 14u);
    EXPECT_EQ(SheetMarks(), DrawingOf('T'));
}

TEST_F(LongJobs, OtherJobsIgnoreEsc) {
    Lay("ABCD");
    vel->ExecuteFunction(FnBlackToBlue, 2);
    keyState[kKeyEsc] = 1;
    EXPECT_EQ(RunJob(), 4);
    EXPECT_EQ(keyState[kKeyEsc], 1) << "the key is left to whoever wants it";
    keyState[kKeyEsc] = 0;
}

TEST_F(LongJobs, AddingFramesStopsWithEscKeepingWhatWasMade) {
    struct Case {
        u32 rangeEnd;
        int escBeforeTick; // 0: never
        u32 lastAfter, rangeEndAfter;
    };
    const Case cases[] = {{9, 5, 14, 14}, {3, 5, 14, 3}, {9, 0, 29, 29}};
    for (const Case& c : cases) {
        Lay("ABCDEFGHIJ");
        Layer().rangeEnd = c.rangeEnd;
        vel->PushUndo();
        vel->StartLongJob(AddFramesStep, "Adding frames");
        JobCursor = 30;
        JobEnd = Layer().lastFrame + 1;
        int tick = 0;
        while (vel->AppMode == AppModeLongJob && tick < 100) {
            ++tick;
            if (tick == c.escBeforeTick) keyState[kKeyEsc] = 1;
            vel->Run();
            if (vel->AppMode == AppModeLongJob) {
                EXPECT_EQ(Layer().lastFrame, 9u) << "the layer grows only at the end";
                EXPECT_EQ(vel->jobPercent, JobEnd * 100 / 30);
            }
        }
        EXPECT_EQ(keyState[kKeyEsc], 0);
        EXPECT_EQ(Layer().lastFrame, c.lastAfter);
        EXPECT_EQ(Layer().rangeEnd, c.rangeEndAfter);
        EXPECT_EQ(vel->undoHead, nullptr);
        EXPECT_EQ(Pattern(), std::string("ABCDEFGHIJ") + std::string(c.lastAfter - 9, '_'));
        ExpectSoundSharing();
    }
}

TEST_F(LongJobs, TheTickKeepsTheInterfaceRunning) {
    Lay("ABC");
    vel->ExecuteFunction(FnClearBlue, 2);
    session.MouseMove(300, 200);
    session.Pass(*vel);
    EXPECT_EQ(vel->SheetPointerX, 300) << "the pointer is tracked during the job";
    EXPECT_EQ(vel->PointerOverSheet, 1u);
    RunJob();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

TEST_F(LongJobs, QuitQuestionAnsweredNoFinishesTheJob) {
    Lay("ABbbC");
    Layer().rangeStart = 1;
    Layer().rangeEnd = 3;
    vel->ExecuteFunction(FnDeleteFrame, 1);
    vel->Run();
    vel->ExecuteFunction(FnExit, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeQuitDialog));
    keyState[kKeyN] = 1;
    vel->Run();
    keyState[kKeyN] = 0;
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob));
    RunJob();
    EXPECT_EQ(Pattern(), "AC");
    ExpectSoundSharing();
}

} // namespace
