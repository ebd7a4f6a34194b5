// The sheet resize and the layer merge jobs: the frames they leave, the
// clones they keep, Esc, and an interruption by the quit dialog.
#include <map>

#include "functions/frame_jobs.h"
#include "sheet/paint_tables.h"
#include "tests/functions/frame_fixture.h"

namespace {

using frametest::DrawingOf;
using frametest::FrameFixture;
using frametest::Pixels;

// Fixture helpers that build frame patterns and compute, outside the job, the pixels a resize
// should leave. Each test then compares the job's output with a direct call to the same packing
// routines.
struct SheetJobs : FrameFixture {
    // A pattern of n frames with an original every `every` frames.
    static std::string Clones(u32 n, u32 every, char first) {
        std::string s;
        // Worked example: Clones(5, 2, 'A') gives "AaBbC". An upper-case letter is an original
        // drawing, and the lower-case letters after it are clones showing that same drawing.
        for (u32 i = 0; i < n; i++)
            s += i % every ? char(std::tolower(first + i / every)) : char(first + i / every);
        return s;
    }
    // What frame `letter` becomes when fitted from the fixture's size to W x H.
    std::vector<u8> Fitted(char letter, u32 W, u32 H, i32 choice) {
        // The packing calls read the global sheet size as their target, so it is switched to W x H
        // here and restored at the end. Without the restore, later fixture calls would use the
        // wrong size.
        const u32 oldW = sheetWidth, oldH = sheetHeight;
        auto img = Image(DrawingOf(letter));
        CPackedFrame f;
        f.Pack(img.data(), u32(img.size()));
        sheetWidth = W;
        sheetHeight = H;
        std::vector<u8> work(size_t(W) * H);
        // Choice 3 takes the crop-or-centre path. Choices 1 and 2 both scale and differ only in
        // the flag passed: 1 for choice 1, 0 otherwise.
        u32 ok = choice == 3 ? f.PackCroppedOrCentred(kWidth, kHeight, work.data(), work.size())
                             : f.PackScaledToSheet(kWidth, kHeight, work.data(), work.size(),
                                                   choice == 1 ? 1 : 0);
        EXPECT_EQ(ok, 1u);
        sheetWidth = oldW;
        sheetHeight = oldH;
        return work;
    }
    // Unpacks n bytes of a stored frame or thumbnail. On a null reference it records a failure and
    // returns n zero bytes, so the caller's comparison fails instead of crashing.
    std::vector<u8> Raw(const FrameRef& f, size_t n) {
        std::vector<u8> out(n);
        EXPECT_TRUE(f);
        if (f) {
            EXPECT_EQ(f->Unpack(out.data(), out.size()), 1u);
        }
        return out;
    }
    // Opens the quit dialog over the running job and answers No.
    void QuitThenNo() {
        vel->ExecuteFunction(FnExit, 0);
        ASSERT_EQ(vel->AppMode, u32(AppModeQuitDialog));
        // One Run lets the dialog appear. N is then held for the next Run and released, so the
        // dialog sees exactly one press.
        vel->Run();
        keyState[kKeyN] = 1;
        vel->Run();
        keyState[kKeyN] = 0;
    }
};

// Each of the three methods is tried against presets 1 to 6. Every round restarts from the fixture
// size with freshly laid layers, so each resize begins from the same pictures.
TEST_F(SheetJobs, ResizeToEveryPresetByEveryMethodKeepsClonesAndEveryFrame) {
    for (i32 choice = 1; choice <= 3; choice++) {
        for (u32 preset = 1; preset <= 6; preset++) {
            const u32 W = u32(SheetSizePresetWidths[preset]),
                      H = u32(SheetSizePresetHeights[preset]);
            sheetWidth = kWidth;
            sheetHeight = kHeight;
            ASSERT_TRUE(vel->ResizePixelBuffers());
            // Layer 1 gets 37 frames with an original every 13; layer 0 gets 100 frames with an
            // original every 20.
            LayOn(1, Clones(37, 13, 'K'));
            LayOn(0, Clones(100, 20, 'A'));
            vel->layoutSheet.Fill(BlankPaper);
            vel->layoutSheet[0] = 70;  // black ink on the layout
            vel->layoutSheet[1] = 140; // blue ink
            ASSERT_TRUE(vel->PushUndo());
            ResizeMethod = choice;
            ASSERT_TRUE(StartSheetResize(*vel, W, H));
            // Starting the job leaves the sheet size unchanged; the new size takes effect only
            // through the job.
            EXPECT_EQ(NewSheetWidth, i32(kWidth));
            EXPECT_EQ(NewSheetHeight, i32(kHeight));
            // RunJob is expected to report 100, and jobPercent to reach 100.
            EXPECT_EQ(RunJob(), 100);
            EXPECT_EQ(vel->jobPercent, 100u);
            const size_t n = size_t(W) * H;
            std::map<char, std::vector<u8>> want;
            for (u32 L = 0; L < 2; L++) {
                const LayerRecord& r = vel->layers[L];
                const std::string pattern = L == 0 ? Clones(100, 20, 'A') : Clones(37, 13, 'K');
                ASSERT_EQ(r.lastFrame + 1, pattern.size());
                for (u32 i = 0; i <= r.lastFrame; i++) {
                    const char letter = char(std::toupper(pattern[i]));
                    EXPECT_EQ(r.isClone[i], std::islower(pattern[i]) ? 1u : 0u);
                    // A clone must still share its frame and thumbnail references with the frame
                    // before it, not hold a separate copy.
                    if (r.isClone[i]) {
                        ASSERT_EQ(r.frames[i], r.frames[i - 1]) << L << " " << i;
                        ASSERT_EQ(r.thumbs[i], r.thumbs[i - 1]) << L << " " << i;
                        continue;
                    }
                    // Expected pictures are computed once per letter and cached, since originals
                    // with the same letter start from the same drawing.
                    if (!want.count(letter)) want[letter] = Fitted(letter, W, H, choice);
                    ASSERT_EQ(r.frames[i]->rawSize, u32(n));
                    ASSERT_TRUE(Raw(r.frames[i], n) == want[letter])
                        << "choice " << choice << " preset " << preset << " frame " << i;
                    // Thumbnails are compared only for crop-or-centre, against one rebuilt from
                    // the expected frame.
                    if (choice == 3) {
                        u8 thumb[kThumbBytes];
                        BuildThumbnail(want[letter].data(), W, H, thumb);
                        auto stored = Raw(r.thumbs[i], kThumbBytes);
                        EXPECT_EQ(0, std::memcmp(thumb, stored.data(), kThumbBytes)) << i;
                    }
                }
            }
            // The layout holds only paper and red ink, at the new size.
            ASSERT_EQ(vel->layoutSheet.size(), n);
            // Two ink values were set before the resize. Afterwards each layout pixel must be
            // paper or a value of at least 192.
            for (size_t i = 0; i < n; i++)
                ASSERT_TRUE(vel->layoutSheet[i] == BlankPaper || vel->layoutSheet[i] >= 192) << i;
            EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
            // The resize leaves no undo record and resets both frame caches. The sheet shows the
            // fitted first drawing of layer 0, 'A'.
            EXPECT_EQ(vel->undoHead, nullptr);
            EXPECT_EQ(vel->lightCacheFrame, kNoFrame);
            EXPECT_EQ(vel->layerCacheFrame, kNoFrame);
            EXPECT_TRUE(std::vector<u8>(vel->sheet.data(), vel->sheet.data() + n) == want['A']);
        }
    }
    // Restores the fixture size for whatever runs after this test.
    sheetWidth = kWidth;
    sheetHeight = kHeight;
}

// A 64 x 40 drawing widened to 96 x 60 lands at offset (16, 10). Row 10, column 16 holds its first
// pixel, while row 9 above it and the sheet's first pixel are paper.
TEST_F(SheetJobs, CropOrCentreCentresOnPaperAndKeepsTheMiddle) {
    auto img = Image(DrawingOf('A'));
    Lay("A");
    ResizeMethod = 3;
    ASSERT_TRUE(StartSheetResize(*vel, 96, 60));
    RunJob();
    auto big = Raw(Layer().frames[0], 96 * 60);
    // The old (0, 0) lies at ((96 - 64) / 2, (60 - 40) / 2); around it paper.
    EXPECT_EQ(big[10 * 96 + 16], img[0]);
    EXPECT_EQ(big[10 * 96 + 17], img[1]);
    EXPECT_EQ(big[0], BlankPaper);
    EXPECT_EQ(big[9 * 96 + 16], BlankPaper);
    // Back to a smaller size keeps the middle: the drawing comes back whole.
    ResizeMethod = 3;
    ASSERT_TRUE(StartSheetResize(*vel, kWidth, kHeight));
    RunJob();
    EXPECT_TRUE(Raw(Layer().frames[0], kWidth * kHeight) == img);
}

TEST_F(SheetJobs, ResizeInterruptedByTheQuitDialogResumesOnNo) {
    LayOn(2, Clones(12, 3, 'P'));
    Lay(Clones(20, 4, 'A'));
    ResizeMethod = 2;
    ASSERT_TRUE(StartSheetResize(*vel, 128, 80));
    // Five Runs leave the resize partly done before the quit dialog interrupts it.
    for (int i = 0; i < 5; i++)
        vel->Run();
    QuitThenNo();
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob)) << "the job goes on";
    RunJob();
    // After resuming, each frame of layers 0 and 2 has the new size. Layer 1, which the test does
    // not lay out, has its frame 0 resized too.
    for (u32 L : {0u, 2u})
        for (u32 i = 0; i <= vel->layers[L].lastFrame; i++)
            EXPECT_EQ(vel->layers[L].frames[i]->rawSize, 128u * 80u) << L << " " << i;
    EXPECT_EQ(vel->layers[1].frames[0]->rawSize, 128u * 80u);
}

// ------------------------------------------------------------------ merge

struct Merge : SheetJobs {
    // The expected merged picture: a from the source, b from the target
    // (nullptr for none).
    std::vector<u8> Combined(const char* s, const char* t) {
        // Starts from the target drawing, or the source's when there is no target. With both, each
        // pixel is looked up in PaintTable, with the source pixel in the high byte and the target
        // pixel in the low byte.
        std::vector<u8> out = t ? Image(DrawingOf(*t)) : Image(DrawingOf(*s));
        if (s && t) {
            auto a = Image(DrawingOf(*s));
            for (size_t i = 0; i < out.size(); i++)
                out[i] = PaintTable[u32(a[i]) << 8 | out[i]];
        }
        return out;
    }
    // The merge job reads its layers from these globals, so they must be set before the long job
    // starts.
    void StartMerge(u32 s, u32 t) {
        MergeSourceLayer = s;
        MergeTargetLayer = t;
        vel->StartLongJob(MergeLayersStep, "Merging layers... press ESC to cancel");
    }
};

// For each of the four play modes, a 3-frame and a 10-frame layer are merged, first with the short
// one as source and then as target.
TEST_F(Merge, TheShorterLayerFollowsItsPlayMode) {
    // Source S: 3 frames, target T: 10 frames, and the other way round.
    for (int sourceShort = 0; sourceShort < 2; sourceShort++) {
        for (u8 mode = 0; mode < 4; mode++) {
            const std::string shortP = "ABC", longP = "DEFGHIJKLM";
            LayOn(0, sourceShort ? shortP : longP);
            LayOn(1, sourceShort ? longP : shortP);
            vel->layers[sourceShort ? 0 : 1].playMode = mode;
            ASSERT_TRUE(vel->PushUndo());
            StartMerge(0, 1);
            EXPECT_EQ(RunJob(), 10);
            const LayerRecord& T = vel->layers[1];
            ASSERT_EQ(T.lastFrame, 9u);
            for (u32 c = 0; c < 10; c++) {
                // Past frame 2 the short layer shows nothing in mode 0 and holds its last frame,
                // 'C', in mode 1. In modes 2 and 3 it repeats: frame 7 shows shortP[7 % 3], which
                // is 'B'.
                char sh = c < 3 ? shortP[c] : 0;
                if (c >= 3 && mode == 1) sh = 'C';
                if (c >= 3 && mode >= 2) sh = shortP[c % 3];
                const char lg = longP[c];
                std::vector<u8> want;
                // Where the short layer shows nothing, only the long layer's drawing is expected,
                // whichever side it was on.
                if (!sh)
                    want = Combined(&lg, nullptr);
                else if (sourceShort)
                    want = Combined(&sh, &lg);
                else
                    want = Combined(&lg, &sh);
                EXPECT_TRUE(Raw(T.frames[c], kWidth * kHeight) == want)
                    << "mode " << int(mode) << " frame " << c << " source short " << sourceShort;
                EXPECT_EQ(T.isClone[c], 0u);
                u8 thumb[kThumbBytes];
                BuildThumbnail(want.data(), kWidth, kHeight, thumb);
                EXPECT_EQ(0, std::memcmp(thumb, Raw(T.thumbs[c], kThumbBytes).data(), kThumbBytes));
            }
            // The merge rewrites only the target, leaves no undo record and empties MergeResult.
            EXPECT_EQ(vel->layers[0].lastFrame + 1, (sourceShort ? shortP : longP).size())
                << "the source is unchanged";
            EXPECT_EQ(vel->undoHead, nullptr) << "no undo copy of the old target survives";
            EXPECT_EQ(MergeResult.frames[0], nullptr);
        }
    }
}

// Covers every source and target pair, the same layer on both sides included, with lengths from 1
// to 8. Play modes are shifted by (L + s + t) % 4, so each pair meets a different mix.
TEST_F(Merge, EveryLayerPairWithDifferentLengthsAndPlayModes) {
    const char* patterns[6] = {"AbC", "DEfgH", "I", "JKlMNoP", "QR", "STUVWXyZ"};
    for (u32 s = 0; s < kLayerCount; s++) {
        for (u32 t = 0; t < kLayerCount; t++) {
            for (u32 L = 0; L < kLayerCount; L++) {
                LayOn(L, patterns[L]);
                vel->layers[L].playMode = u8((L + s + t) % 4);
                vel->layers[L].rangeEnd = vel->layers[L].lastFrame;
            }
            // A key on the target's frame 0 must survive the merge; ClearKeys removes it before
            // the next pair.
            ToggleKey(t, 0);
            const u32 lastS = vel->layers[s].lastFrame, lastT = vel->layers[t].lastFrame;
            const u32 keepRangeEnd = vel->layers[t].rangeEnd;
            StartMerge(s, t);
            RunJob();
            ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
            const LayerRecord& T = vel->layers[t];
            // The target grows to the longer of the two layers but keeps its own range end.
            EXPECT_EQ(T.lastFrame, std::max(lastS, lastT)) << s << "->" << t;
            EXPECT_EQ(T.rangeEnd, keepRangeEnd);
            EXPECT_EQ(KeyMarks[t][0], 1) << "the target keeps its keys";
            ClearKeys(t);
            for (u32 c = 0; c <= T.lastFrame; c++) {
                ASSERT_TRUE(T.frames[c]);
                ASSERT_EQ(T.frames[c]->rawSize, kWidth * kHeight);
                if (T.isClone[c]) {
                    EXPECT_EQ(T.frames[c], T.frames[c - 1]);
                }
            }
            // The seven slots after the last frame must stay empty.
            for (u32 c = T.lastFrame + 1; c < T.lastFrame + 8; c++)
                EXPECT_FALSE(T.frames[c]);
        }
    }
}

// Source "ABcdE" and target "FGhIj". Frame 2 is a clone on both sides and stays a clone. Frame 3
// pairs a source clone with a target original and frame 4 the reverse, so both become new
// originals.
TEST_F(Merge, ClonesInBothLayersStayClones) {
    LayOn(0, "ABcdE");
    LayOn(1, "FGhIj");
    StartMerge(0, 1);
    RunJob();
    const LayerRecord& T = vel->layers[1];
    const u32 want[5] = {0, 0, 1, 0, 0};
    for (u32 c = 0; c < 5; c++)
        EXPECT_EQ(T.isClone[c], want[c]) << c;
    EXPECT_EQ(T.frames[2], T.frames[1]);
    EXPECT_EQ(T.thumbs[2], T.thumbs[1]);
    // Source frame d clones c, which clones B, so frame 3 combines B with I.
    EXPECT_TRUE(Raw(T.frames[3], kWidth * kHeight) == Combined("B", "I")) << "d shows B's drawing";
}

TEST_F(Merge, EscCancelsAndLeavesBothLayersAsTheyWere) {
    LayOn(0, "ABCDE");
    LayOn(1, "FGHIJ");
    const FrameRef before = vel->layers[1].frames[2];
    StartMerge(0, 1);
    // Two Runs build part of the result before Esc is queued for the third Run.
    vel->Run();
    vel->Run();
    KeyQueue::PutKey(kKeyEsc, 1);
    vel->Run();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(keyState[kKeyEsc], 0);
    // The target keeps its old frame reference and length, the Esc press is consumed, and the
    // partly built result is released.
    EXPECT_EQ(vel->layers[1].frames[2], before);
    EXPECT_EQ(vel->layers[1].lastFrame, 4u);
    for (u32 c = 0; c < 5; c++)
        EXPECT_FALSE(MergeResult.frames[c]) << c;
}

TEST_F(Merge, OntoTheActiveLayerTheSheetShowsTheMergedFrame) {
    LayOn(0, "ABCD");
    vel->activeLayer = 1;
    Lay("EFGH");
    GoTo(2);
    // Both caches are set to a frame so the test can see the merge reset them.
    vel->lightCacheFrame = vel->layerCacheFrame = 1;
    StartMerge(0, 1);
    RunJob();
    // Frame 2 is current on the active target layer, so the sheet must show source C combined over
    // target G.
    auto want = Combined("C", "G");
    EXPECT_TRUE(std::vector<u8>(vel->sheet.data(), vel->sheet.data() + kWidth * kHeight) == want);
    EXPECT_EQ(vel->lightCacheFrame, kNoFrame);
    EXPECT_EQ(vel->layerCacheFrame, kNoFrame);
}

TEST_F(Merge, InterruptedByTheQuitDialogItResumesOnNo) {
    LayOn(0, "ABCDEF");
    LayOn(1, "GHIJKL");
    StartMerge(0, 1);
    // Two Runs start the merge before the quit dialog interrupts it. After No, each frame must
    // still come out combined in order.
    vel->Run();
    vel->Run();
    QuitThenNo();
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob));
    RunJob();
    for (u32 c = 0; c < 6; c++) {
        const char s[2] = {char('A' + c), 0}, t[2] = {char('G' + c), 0};
        EXPECT_TRUE(Raw(vel->layers[1].frames[c], kWidth * kHeight) == Combined(s, t)) << c;
    }
}

TEST_F(Merge, ShutdownDuringAMergeReleasesWhatItBuilt) {
    LayOn(0, "ABCDEF");
    LayOn(1, "GHIJKL");
    StartMerge(0, 1);
    vel->Run();
    vel->Run();
    // After two Runs, frame 1 of the result exists, so Shutdown has built frames to release.
    ASSERT_TRUE(MergeResult.frames[1]);
    vel->Shutdown();
    EXPECT_FALSE(MergeResult.frames[0]);
    EXPECT_FALSE(MergeResult.frames[1]);
    vel.reset();
}

} // namespace
