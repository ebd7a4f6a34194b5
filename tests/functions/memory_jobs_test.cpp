// Long jobs that run short of memory partway: each stops where it is (the
// resize, which changes every frame or none, gives up whole) and its notice
// says truly what it kept. Also the jobs stopping on their own
// when the memory reserve finds no headroom, before anything else runs short.
#include <algorithm>
#include <functional>

#include "sheet/paint_tables.h"
#include "shell/app/main_loop.h"
#include "shell/platform/memory_reserve.h"
#include "tests/functions/frame_fixture.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace {

using frametest::DrawingOf;
using frametest::FrameFixture;
using frametest::Pixels;

struct MemoryJobs : FrameFixture {
    std::string Heading() {
        const Widget* heading = FindShownWidget(*vel, WidgetPanel, 3);
        return heading && vel->AppMode == AppModeSaveFailed ? heading->text : "";
    }
    // Runs ticks while memory is short (every nothrow array of `from` bytes
    // or more refused) until the job has ended.
    int RunShort(size_t from, int limit = 100) {
        harness::MemoryShortage shortage(from);
        return RunJob(limit);
    }
    // The thumbnail each frame from `from` on holds is the one its picture
    // makes.
    void ExpectThumbnailsMatchFrames(u32 from = 0) {
        LayerRecord& r = Layer();
        std::vector<u8> img(size_t(sheetWidth) * sheetHeight);
        for (u32 i = from; i <= r.lastFrame; i++) {
            ASSERT_TRUE(r.frames[i] && r.thumbs[i]) << i;
            ASSERT_EQ(r.frames[i]->Unpack(img.data(), img.size()), 1u) << i;
            u8 want[kThumbBytes], have[kThumbBytes];
            BuildThumbnail(img.data(), sheetWidth, sheetHeight, want);
            ASSERT_EQ(r.thumbs[i]->Unpack(have, kThumbBytes), 1u) << i;
            EXPECT_EQ(0, std::memcmp(want, have, kThumbBytes)) << "thumbnail of frame " << i;
        }
    }
    // The objects every entry of layer L holds, and its clone flags.
    struct Entries {
        std::vector<const CPackedFrame*> frames, thumbs;
        std::vector<u32> clones;
        u32 lastFrame = 0;
        bool operator==(const Entries& o) const {
            return frames == o.frames && thumbs == o.thumbs && clones == o.clones &&
                   lastFrame == o.lastFrame;
        }
    };
    Entries EntriesOf(u32 L) {
        const LayerRecord& r = vel->layers[L];
        Entries e;
        e.lastFrame = r.lastFrame;
        for (u32 i = 0; i <= r.lastFrame + 1 && i < MaxFramesPerLayer; i++) {
            e.frames.push_back(r.frames[i].get());
            e.thumbs.push_back(r.thumbs[i].get());
            e.clones.push_back(r.isClone[i]);
        }
        return e;
    }
};

TEST_F(MemoryJobs, AnInkJobStopsAtTheFrameItCannotConvert) {
    // "ABbCD", all frames: two ticks with memory convert A and B; the clone's
    // tick takes nothing; C's finds no memory. b shows B converted.
    Lay("ABbCD");
    GoTo(4);
    const std::string before = Pattern();
    vel->ExecuteFunction(FnBlueToBlack, 2);
    ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
    vel->Run();
    vel->Run();
    EXPECT_EQ(RunShort(1), 2);
    EXPECT_EQ(Heading(), "Converting stopped");
    EXPECT_STREQ(vel->saveFailureText,
                 "Not enough memory to convert every frame; 3 of 5 frames were converted, the "
                 "others are as they were.");
    u8 rule[256];
    for (int p = 0; p < 256; p++)
        rule[p] = u8(p);
    ApplyInkFunction(rule, 256, FnBlueToBlack);
    for (u32 i = 0; i < 5; i++) {
        const Pixels d = DrawingOf("ABBCD"[i]), p = MarksOf(Layer().frames[i]);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(p[k], i < 3 ? rule[d[k]] : d[k]) << "frame " << i;
    }
    EXPECT_EQ(Layer().isClone[2], 1u);
    ExpectSoundSharing();
    ExpectThumbnailsMatchFrames();
    EXPECT_EQ(SheetMarks(), DrawingOf('D')) << "the sheet shows the current frame as it is";
    // With memory back the same job converts the rest once more from the
    // start, as a new job does.
    session.Tap(SDLK_SPACE);
    session.Pass(*vel);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

TEST_F(MemoryJobs, AddingFramesStopsAndSaysHowManyItAdded) {
    Lay("AB");
    vel->StartLongJob(AddFramesStep, "Adding frames");
    JobCursor = 6; // four new frames wanted
    JobEnd = Layer().lastFrame + 1;
    vel->Run();
    vel->Run();
    EXPECT_EQ(RunShort(1), 1);
    EXPECT_EQ(Heading(), "Adding frames stopped");
    EXPECT_STREQ(vel->saveFailureText,
                 "Not enough memory to add every frame; 2 of 4 frames were added.");
    EXPECT_EQ(Pattern(), "AB__");
    ExpectSoundSharing();
    ExpectThumbnailsMatchFrames();
}

TEST_F(MemoryJobs, AMergeShortOfMemoryStopsAndLeavesBothLayersAsTheyWere) {
    LayOn(0, "ABCDE");
    LayOn(1, "FGgIJ");
    const Entries source = EntriesOf(0), target = EntriesOf(1);
    MergeSourceLayer = 0;
    MergeTargetLayer = 1;
    vel->StartLongJob(MergeLayersStep, "Merging layers... press ESC to cancel");
    vel->Run();
    vel->Run();
    EXPECT_EQ(RunShort(1), 1);
    EXPECT_EQ(Heading(), "Merge stopped");
    EXPECT_STREQ(vel->saveFailureText,
                 "Not enough memory to merge the layers; both layers are as they were.");
    EXPECT_TRUE(EntriesOf(0) == source);
    EXPECT_TRUE(EntriesOf(1) == target);
    for (u32 c = 0; c < 5; c++)
        EXPECT_FALSE(MergeResult.frames[c]) << c;
}

// Everything a resize may change, as bytes and objects.
struct ResizeSnapshot {
    u32 width = 0, height = 0;
    std::vector<std::vector<const CPackedFrame*>> objects;
    std::vector<std::vector<u32>> clones;
    std::vector<std::vector<u8>> pictures;
    std::vector<u8> sheet, layout;
    const UndoRecord* undo = nullptr;
    bool operator==(const ResizeSnapshot& o) const {
        return width == o.width && height == o.height && objects == o.objects &&
               clones == o.clones && pictures == o.pictures && sheet == o.sheet &&
               layout == o.layout && undo == o.undo;
    }
};

TEST_F(MemoryJobs, AResizeShortOfMemoryAtAnyPointLeavesTheAnimationAsItWas) {
    // Memory runs out at every allocation of a picture in turn, by each
    // method, until the resize finishes: each time short of it, the notice
    // says the sheet was not resized and every size, object, clone flag,
    // picture, the sheet, the layout and the undo copy are as before.
    auto snap = [&] {
        ResizeSnapshot s;
        s.width = sheetWidth;
        s.height = sheetHeight;
        for (u32 L : {0u, 1u}) {
            const LayerRecord& r = vel->layers[L];
            s.objects.emplace_back();
            s.clones.emplace_back();
            for (u32 i = 0; i <= r.lastFrame + 1; i++) {
                s.objects.back().push_back(r.frames[i].get());
                s.objects.back().push_back(r.thumbs[i].get());
                s.clones.back().push_back(r.isClone[i]);
                for (const FrameRef* f : {&r.frames[i], &r.thumbs[i]}) {
                    s.pictures.emplace_back(*f ? (*f)->rawSize : 0);
                    if (*f) {
                        EXPECT_EQ((*f)->Unpack(s.pictures.back().data(), (*f)->rawSize), 1u);
                    }
                }
            }
        }
        s.sheet.assign(vel->sheet.data(), vel->sheet.data() + vel->sheet.size());
        s.layout.assign(vel->layoutSheet.data(), vel->layoutSheet.data() + vel->layoutSheet.size());
        s.undo = vel->undoHead;
        return s;
    };
    for (i32 method = 1; method <= 3; method++) {
        SCOPED_TRACE(method);
        sheetWidth = kWidth;
        sheetHeight = kHeight;
        ASSERT_TRUE(vel->ResizePixelBuffers());
        LayOn(1, "EFf");
        Lay("ABbCcD");
        vel->layoutSheet.Fill(BlankPaper);
        vel->layoutSheet[5] = 200;
        GoTo(2);
        ASSERT_TRUE(vel->PushUndo());
        const ResizeSnapshot before = snap();
        bool finished = false;
        for (size_t served = 0; served < 100 && !finished; served++) {
            ResizeMethod = method;
            ASSERT_TRUE(StartSheetResize(*vel, kWidth * 2, kHeight * 2));
            {
                harness::MemoryShortage shortage(kWidth * kHeight, served);
                RunJob(100);
            }
            finished = Heading().empty();
            if (finished) break;
            EXPECT_EQ(Heading(), "Sheet not resized") << served;
            EXPECT_STREQ(vel->saveFailureText,
                         "Not enough memory to resize the sheet; the animation was not changed.");
            ASSERT_TRUE(snap() == before) << "short of memory after " << served << " pictures";
            EXPECT_EQ(vel->sheet.size(), size_t(kWidth) * kHeight);
            session.Tap(SDLK_SPACE);
            session.Pass(*vel);
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        }
        ASSERT_TRUE(finished);
        // The resize that had memory enough changed every frame.
        const u32 n = vel->SheetBytes();
        ASSERT_EQ(n, kWidth * kHeight * 4);
        for (u32 L : {0u, 1u})
            for (u32 i = 0; i <= vel->layers[L].lastFrame; i++)
                EXPECT_EQ(vel->layers[L].frames[i]->rawSize, n) << L << " " << i;
        ExpectSoundSharing();
        EXPECT_EQ(vel->undoHead, nullptr);
    }
    sheetWidth = kWidth;
    sheetHeight = kHeight;
}

// The reserve finds no headroom: each job that allocates as it goes stops
// at its next step with its notice, and nothing past that step changes.
TEST_F(MemoryJobs, EveryJobThatAllocatesStopsWhenNoHeadroomIsLeft) {
    struct Case {
        const char* name;
        std::function<void()> start;
        const char* heading;
        const char* text;
    };
    const Case cases[] = {
        {"clear all", [&] { vel->ExecuteFunction(FnClear, 2); }, "Clearing stopped",
         "Not enough memory to clear every frame; 1 of 4 frames were cleared, the others keep "
         "their drawings."},
        {"black to blue", [&] { vel->ExecuteFunction(FnBlackToBlue, 2); }, "Converting stopped",
         "Not enough memory to convert every frame; 1 of 4 frames were converted, the others "
         "are as they were."},
        {"add frames",
         [&] {
             vel->StartLongJob(AddFramesStep, "Adding frames");
             JobCursor = 8;
             JobEnd = Layer().lastFrame + 1;
         },
         "Adding frames stopped",
         "Not enough memory to add every frame; 1 of 4 frames were added."},
        {"merge",
         [&] {
             MergeSourceLayer = 1;
             MergeTargetLayer = 0;
             vel->StartLongJob(MergeLayersStep, "Merging layers... press ESC to cancel");
         },
         "Merge stopped", "Not enough memory to merge the layers; both layers are as they were."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOn(1, "EFGH");
        Lay("ABCD");
        c.start();
        ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
        vel->Run();
        {
            // Headroom no mapping can give: memory is short from here on,
            // and the reserve cannot be taken back.
            ASSERT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
            const Entries before = EntriesOf(0);
            EXPECT_EQ(RunJob(10), 1);
            EXPECT_TRUE(memory_reserve::Short());
            EXPECT_EQ(Heading(), c.heading);
            EXPECT_STREQ(vel->saveFailureText, c.text);
            // The step that found no headroom changed no entry.
            const Entries after = EntriesOf(0);
            for (size_t i = 0; i < before.frames.size(); i++) {
                EXPECT_EQ(after.frames[i], before.frames[i]) << i;
                EXPECT_EQ(after.thumbs[i], before.thumbs[i]) << i;
            }
            memory_reserve::Remove();
        }
        session.Tap(SDLK_SPACE);
        session.Pass(*vel);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
}

TEST_F(MemoryJobs, AResizeWithoutHeadroomIsRefusedBeforeAnythingChanges) {
    Lay("ABbC");
    const Entries before = EntriesOf(0);
    ResizeMethod = 1;
    ASSERT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
    EXPECT_FALSE(StartSheetResize(*vel, kWidth * 2, kHeight * 2));
    memory_reserve::Remove();
    EXPECT_EQ(sheetWidth, kWidth);
    EXPECT_EQ(sheetHeight, kHeight);
    EXPECT_TRUE(EntriesOf(0) == before);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

// The range jobs that make the range's ends originals before their first
// step: range 2..3 of "ABbbbbC" starts with a clone of B, and frame 4 after
// it is one too, with a clone of its own after it.
struct RangeJob {
    const char* name;
    u32 function;
    const char* heading;
    const char* text; // of a stop at the first frame
};
const RangeJob kRangeJobs[] = {
    {"clear", FnClear, "Clearing stopped",
     "Not enough memory to clear every frame; 0 of 2 frames were cleared, the others keep "
     "their drawings."},
    {"blue to black", FnBlueToBlack, "Converting stopped",
     "Not enough memory to convert every frame; 0 of 2 frames were converted, the others are "
     "as they were."},
    {"black to blue", FnBlackToBlue, "Converting stopped",
     "Not enough memory to convert every frame; 0 of 2 frames were converted, the others are "
     "as they were."},
    {"clear blue", FnClearBlue, "Converting stopped",
     "Not enough memory to convert every frame; 0 of 2 frames were converted, the others are "
     "as they were."},
};

struct MemoryRangeJobs : MemoryJobs {
    // "ABbbbbC" with the range 2..3 and frame `current` current.
    void LayRange(u32 current) {
        Lay("ABbbbbC");
        Layer().rangeStart = 2;
        Layer().rangeEnd = 3;
        GoTo(current);
    }
    void Start(const RangeJob& job) {
        vel->ExecuteFunction(job.function, 1);
        ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
    }
    void CloseNotice() {
        session.Tap(SDLK_SPACE);
        session.Pass(*vel);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
};

// Stopped before it changed a frame, a range job leaves the layer as it was:
// the ends are the clones they were, of the very objects they held, however
// memory ran short and wherever the current frame is.
TEST_F(MemoryRangeJobs, AJobStoppedAtItsFirstFrameLeavesTheRangeEndsClones) {
    enum Shortage { kNoHeadroom, kRefused };
    for (const RangeJob& job : kRangeJobs)
        for (Shortage shortage : {kNoHeadroom, kRefused})
            for (u32 current : {0u, 2u, 5u}) {
                SCOPED_TRACE(std::string(job.name) + (shortage == kRefused ? ", refused" : "") +
                             ", current frame " + std::to_string(current));
                LayRange(current);
                const Entries before = EntriesOf(0);
                u8 liveThumb[kThumbBytes];
                std::memcpy(liveThumb, vel->liveThumb, kThumbBytes);
                Start(job);
                ASSERT_EQ(Layer().isClone[2] + Layer().isClone[4], 0u) << "the ends were uncloned";
                if (shortage == kRefused) {
                    EXPECT_EQ(RunShort(1), 1);
                } else {
                    ASSERT_TRUE(
                        memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
                    EXPECT_EQ(RunJob(10), 1);
                    memory_reserve::Remove();
                }
                EXPECT_EQ(Heading(), job.heading);
                EXPECT_STREQ(vel->saveFailureText, job.text);
                EXPECT_TRUE(EntriesOf(0) == before);
                EXPECT_EQ(Pattern(), "ABbbbbC");
                ExpectSoundSharing();
                ExpectThumbnailsMatchFrames();
                EXPECT_EQ(0, std::memcmp(liveThumb, vel->liveThumb, kThumbBytes));
                EXPECT_EQ(SheetMarks(), DrawingOf(current < 2 ? 'A' : 'B'));
                CloseNotice();
            }
}

// Stopped after it changed a frame, a range job keeps the ends originals:
// frame 4 outside the range must not share the changed drawing of frame 3,
// the clone of frame 2 that was changed with it.
TEST_F(MemoryRangeJobs, AJobStoppedAfterAFrameKeepsTheRangeEndsOriginals) {
    for (const RangeJob& job : kRangeJobs) {
        SCOPED_TRACE(job.name);
        LayRange(0);
        Start(job);
        vel->Run();
        EXPECT_EQ(RunShort(1), 1);
        EXPECT_NE(std::string(vel->saveFailureText).find("; 1 of 2 frames were"), std::string::npos)
            << vel->saveFailureText;
        // A cleared frame's clone keeps the drawing it showed, as an
        // original; a converted frame's clone shows it converted.
        const u32 clones[7] = {0, 0, 0, job.function == FnClear ? 0u : 1u, 0, 1, 0};
        for (u32 i = 0; i < 7; i++)
            EXPECT_EQ(Layer().isClone[i], clones[i]) << i;
        const Pixels b = DrawingOf('B'), changed = MarksOf(Layer().frames[2]);
        EXPECT_NE(changed, b);
        if (job.function == FnClear) {
            EXPECT_EQ(Pattern(), "AB_BBbC");
        } else {
            EXPECT_EQ(MarksOf(Layer().frames[3]), changed);
            for (u32 i : {4u, 5u})
                EXPECT_EQ(MarksOf(Layer().frames[i]), b) << i;
        }
        ExpectSoundSharing();
        ExpectThumbnailsMatchFrames();
        CloseNotice();
    }
}

// A drawing on the range's first frame, a clone, is stored as the job
// starts: a job stopped at its first frame keeps it there, in an original
// that the range's clones follow, and makes only frame 4 a clone again.
TEST_F(MemoryRangeJobs, AJobStoppedAtItsFirstFrameKeepsTheDrawingItStored) {
    for (const RangeJob& job : kRangeJobs) {
        SCOPED_TRACE(job.name);
        LayRange(2);
        const Pixels d = DrawingOf('D');
        std::memcpy(vel->sheet.data(), d.data(), d.size());
        vel->sheetChanged = 1;
        Start(job);
        EXPECT_EQ(RunShort(1), 1);
        EXPECT_STREQ(vel->saveFailureText, job.text);
        EXPECT_EQ(Pattern(), "ABDdddC");
        EXPECT_EQ(SheetMarks(), d);
        ExpectSoundSharing();
        ExpectThumbnailsMatchFrames();
        CloseNotice();
    }
}

// Clear All stores the current frame first, and a current clone becomes an
// original; stopped before it cleared a frame, it makes the frame the clone
// it was, and every frame holds the objects it held.
TEST_F(MemoryRangeJobs, AClearOfEveryFrameStoppedAtItsFirstFrameLeavesTheCurrentCloneAClone) {
    for (u32 current : {0u, 3u}) {
        SCOPED_TRACE(current);
        LayRange(current);
        const Entries before = EntriesOf(0);
        vel->ExecuteFunction(FnClear, 2);
        ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
        EXPECT_EQ(RunShort(1), 1);
        EXPECT_EQ(Heading(), "Clearing stopped");
        EXPECT_TRUE(EntriesOf(0) == before);
        EXPECT_EQ(Pattern(), "ABbbbbC");
        ExpectSoundSharing();
        CloseNotice();
    }
}

// The loop takes the reserve back at the first tick that has room for it,
// and a long job then runs to its end; a reserve that cannot be taken back
// leaves memory short, and the job stops at its first step.
TEST_F(MemoryJobs, ATickWithMemoryBackTakesTheReserveBackAndAJobThenFinishes) {
    struct Case {
        const char* name;
        size_t reserve;
        bool finishes;
    } cases[] = {
        {"room for the reserve", memory_reserve::kReserveBytes, true},
        {"a reserve no mapping can give", size_t(1) << 56, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lay(std::string("A") + std::string(199, 'a'));
        ASSERT_EQ(memory_reserve::Install(c.reserve), c.finishes);
        testing::internal::CaptureStdout();
        memory_reserve::LetGo();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(memory_reserve::Short());
        TickProgram(vel.get());
        EXPECT_EQ(memory_reserve::Short(), !c.finishes);
        vel->ExecuteFunction(FnClear, 2);
        ASSERT_EQ(vel->AppMode, u32(AppModeLongJob));
        int ticks = 0;
        while (vel->AppMode == AppModeLongJob && ticks < 1000) {
            TickProgram(vel.get());
            ticks++;
        }
        memory_reserve::Remove();
        if (c.finishes) {
            EXPECT_EQ(ticks, 200);
            EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
            EXPECT_EQ(Pattern(), std::string(200, '_'));
        } else {
            EXPECT_EQ(ticks, 1);
            EXPECT_EQ(Heading(), "Clearing stopped");
            EXPECT_EQ(Pattern(), std::string("A") + std::string(199, 'a'));
            session.Tap(SDLK_SPACE);
            session.Pass(*vel);
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        }
    }
}

} // namespace
