// Numbered pictures into the active layer and frames out as numbered
// pictures, on a small sheet.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filereq/image_file.h"
#include "filereq/image_frames.h"
#include "filereq/image_sequence.h"
#include "sheet/packed_frame.h"
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"
#include "shell/platform/memory_reserve.h"
#include "tests/filereq/small_sheet_fixture.h"
#include "tests/harness/harness.h"

namespace {

using Bytes = std::vector<u8>;

// The sheet size given to the small-sheet fixture. Every picture and frame in these tests is W x
// H.
constexpr u32 W = 40, H = 32;

class SequenceTest : public filereq_test::SmallSheetTest<W, H> {
  protected:
    void SetUp() override {
        SmallSheetTest::SetUp();
        // If the base SetUp failed fatally, this stops here instead of going on to use the sheet.
        if (HasFatalFailure()) return;
        for (u32 L = 0; L < kLayerCount; L++)
            ASSERT_TRUE(s->ResetLayer(L));
        // Blue ink shade k shows as grey 4k + 2, paper as white, so that
        // pictures go out and come back unchanged.
        for (int k = 0; k < 64; ++k)
            for (int c = 0; c < 3; ++c)
                s->normalPalette[(128 + k) * 3 + c] = u8(4 * k + 2);
        // Index 127 is paper and shows as white, which the import turns back into 127.
        for (int c = 0; c < 3; ++c)
            s->normalPalette[127 * 3 + c] = 255;
        dir = harness::ProcessTempDir();
    }
    // Every file recorded in made is deleted, including files written by exports, once the base
    // fixture is torn down.
    void TearDown() override {
        SmallSheetTest::TearDown();
        for (const std::string& p : made)
            std::remove(p.c_str());
    }

    // A picture file whose pixels become blue ink shade `shade` at column
    // `mark` and paper elsewhere.
    SequenceFile Picture(const std::string& name, u32 number, u32 mark, u8 shade) {
        // The sheet is paper (127) except for column mark, which gets 128 + shade. It is then
        // turned into a picture through normalPalette, so that column is grey 4 * shade + 2. Save
        // must return 1, and the path is recorded for removal.
        Bytes sheet(size_t(W) * H, 127);
        for (u32 y = 0; y < H; ++y)
            sheet[size_t(y) * W + mark] = u8(128 + shade);
        Bytes pic(size_t(W) * H * 3);
        PictureFromSheet(sheet.data(), W, H, s->normalPalette, pic.data());
        const std::string path = dir + name;
        EXPECT_EQ(theImageFile.Save(path.c_str(), pic.data(), W, H), 1);
        made.push_back(path);
        return {number, path};
    }

    // Unpacks frame i of the active layer. If the frame is missing, the failure is flagged and a
    // zero-filled buffer is returned.
    Bytes Frame(u32 i) {
        Bytes b(size_t(W) * H);
        const LayerRecord& r = s->Active();
        EXPECT_TRUE(r.frames[i]);
        if (r.frames[i]) r.frames[i]->Unpack(b.data(), b.size());
        return b;
    }

    u8 MarkAt(u32 i, u32 x) { return Frame(i)[x]; }

    // Calls Step until it returns false. The guard of 20000 stops a Step that never ends from
    // hanging the test. Finish decides whether the import succeeded.
    bool RunImport(SequenceImport& imp) {
        int guard = 0;
        while (imp.Step(*s) && ++guard < 20000) {
        }
        return imp.Finish(*s);
    }

    std::string dir;
    std::vector<std::string> made;
};

TEST_F(SequenceTest, ImportOrdersByNumberAndFillsGapsWithClones) {
    // shot10 listed before shot9, as a name sort gives them.
    std::vector<SequenceFile> files = {Picture("shot10.png", 10, 10, 5),
                                       Picture("shot8.tga", 8, 8, 3), Picture("shot9.png", 9, 9, 4),
                                       Picture("shot12.bmp", 12, 12, 7)};
    // Numbers 8 to 12 land on frames 0 to 4 when importing at 1. The final true keeps gaps as
    // clones.
    SequenceImport imp(files, 8, 12, 1, true);
    ASSERT_TRUE(RunImport(imp)) << imp.Error();
    const LayerRecord& r = s->Active();
    EXPECT_EQ(r.lastFrame, 4u);
    EXPECT_EQ(r.rangeEnd, 4u);
    // Shot8 has shade 3 at column 8, so 128 + 3 = 131. The other marks follow the same rule.
    EXPECT_EQ(MarkAt(0, 8), 131);
    EXPECT_EQ(MarkAt(1, 9), 132);
    EXPECT_EQ(MarkAt(2, 10), 133);
    EXPECT_EQ(r.isClone[3], 1u) << "number 11 is missing";
    EXPECT_EQ(r.frames[3], r.frames[2]);
    EXPECT_EQ(MarkAt(4, 12), 135);
    EXPECT_EQ(MarkAt(4, 0), 127) << "white is paper";
    for (u32 i = 0; i <= 4; ++i)
        EXPECT_TRUE(r.thumbs[i]) << i;
    EXPECT_EQ(s->currentFrame, 0u);
}

TEST_F(SequenceTest, CollapsedImportAndImportAtTheLayerEnd) {
    std::vector<SequenceFile> files = {Picture("c1.png", 1, 1, 1), Picture("c2.png", 2, 2, 2),
                                       Picture("c4.png", 4, 4, 4)};
    {
        // With false the gap at 3 is dropped, so c4 follows c2 on frame 2 with 128 + 4 = 132.
        SequenceImport imp(files, 1, 4, 1, false);
        ASSERT_TRUE(RunImport(imp));
        EXPECT_EQ(s->Active().lastFrame, 2u);
        EXPECT_EQ(MarkAt(2, 4), 132);
    }
    {
        // frame_1, frame_2, frame_10 at the last frame: only the first fits.
        std::vector<SequenceFile> late = {Picture("frame_1.png", 1, 1, 1),
                                          Picture("frame_10.png", 10, 3, 3),
                                          Picture("frame_2.png", 2, 2, 2)};
        // Importing at MaxFramesPerLayer puts number 1 on the last frame. Numbers 2 and 10 would
        // fall past it. Frame_1 has shade 1 at column 1, giving 129.
        SequenceImport imp(late, 1, 10, MaxFramesPerLayer, true);
        ASSERT_TRUE(RunImport(imp)) << imp.Error();
        const LayerRecord& r = s->Active();
        EXPECT_EQ(r.lastFrame, MaxFramesPerLayer - 1);
        EXPECT_EQ(MarkAt(MaxFramesPerLayer - 1, 1), 129);
        EXPECT_EQ(r.isClone[1], 1u);
    }
}

TEST_F(SequenceTest, FailedImportKeepsTheLayer) {
    std::vector<SequenceFile> files = {Picture("k1.png", 1, 1, 1)};
    SequenceImport first(files, 1, 1, 1, true);
    ASSERT_TRUE(RunImport(first));
    // FrameRef is compared by identity, so an equal value afterwards means the layer's frame was
    // not replaced.
    const FrameRef before = s->Active().frames[0];
    // Neither file exists, so the import must fail without touching the layer.
    std::vector<SequenceFile> bad = {{1, dir + "missing1.png"}, {2, dir + "missing2.png"}};
    SequenceImport imp(bad, 1, 2, 1, true);
    EXPECT_FALSE(RunImport(imp));
    EXPECT_TRUE(imp.Failed());
    EXPECT_EQ(s->Active().frames[0], before);
    EXPECT_EQ(s->Active().lastFrame, 0u);

    // A picture that fails after others were read also keeps the layer.
    std::vector<SequenceFile> half = {Picture("h1.png", 1, 5, 5), {2, dir + "missing2.png"}};
    SequenceImport partial(half, 1, 2, 1, true);
    EXPECT_FALSE(RunImport(partial));
    EXPECT_EQ(s->Active().frames[0], before);
}

TEST_F(SequenceTest, AnImportWithoutHeadroomStopsAndKeepsTheLayer) {
    std::vector<SequenceFile> files = {Picture("m1.png", 1, 1, 1)};
    SequenceImport first(files, 1, 1, 1, true);
    ASSERT_TRUE(RunImport(first));
    const FrameRef before = s->Active().frames[0];
    // The second picture finds no headroom: the pictures read so far go.
    std::vector<SequenceFile> two = {Picture("n1.png", 1, 5, 5), Picture("n2.png", 2, 6, 6)};
    SequenceImport imp(two, 1, 2, 1, true);
    // One Step runs before the reserve is installed, so only the second picture meets it.
    ASSERT_TRUE(imp.Step(*s));
    ASSERT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
    // Whatever the run prints is captured and dropped.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunImport(imp));
    testing::internal::GetCapturedStdout();
    // Removed straight after the run so later tests do not run with it installed.
    memory_reserve::Remove();
    EXPECT_EQ(imp.Error(), "Out of memory.");
    EXPECT_EQ(s->Active().frames[0], before);
    EXPECT_EQ(s->Active().lastFrame, 0u);
}

TEST_F(SequenceTest, ExportSkipsClonesKeepsNumbersAndImportsBack) {
    // Numbers 1 and 3 give frames 0 and 2, with frame 1 a clone of frame 0.
    std::vector<SequenceFile> files = {Picture("e1.png", 1, 1, 10), Picture("e3.png", 3, 3, 30)};
    SequenceImport imp(files, 1, 3, 1, true);
    ASSERT_TRUE(RunImport(imp));
    ASSERT_EQ(s->Active().lastFrame, 2u);
    const Bytes f0 = Frame(0), f2 = Frame(2);

    for (const char* type : {"TGA", "png"}) {
        SCOPED_TRACE(type);
        // The clone at number 2 is skipped, and files keep their layer numbers: walk0001 and
        // walk0003 with 4 digits.
        SequenceExport ex(dir, "walk", 4, type, 1, 3, 1, false);
        while (ex.Step(*s)) {
        }
        ASSERT_FALSE(ex.Failed());
        ASSERT_EQ(ex.written.size(), 2u);
        EXPECT_EQ(ex.written[0], SequenceFileName(dir, "walk", 4, 1, type));
        EXPECT_EQ(ex.written[1], SequenceFileName(dir, "walk", 4, 3, type));
        // Added to made so TearDown deletes them.
        made.insert(made.end(), ex.written.begin(), ex.written.end());

        // Back in with the gaps made into clones: the same frames.
        std::vector<SequenceFile> back = {{1, ex.written[0]}, {3, ex.written[1]}};
        // Reading both files back with gaps kept rebuilds the clone and identical frames for each
        // file type.
        SequenceImport again(back, 1, 3, 1, true);
        ASSERT_TRUE(RunImport(again));
        EXPECT_EQ(Frame(0), f0);
        EXPECT_EQ(s->Active().isClone[1], 1u);
        EXPECT_EQ(Frame(2), f2);
    }
}

TEST_F(SequenceTest, ExportStopsAtTheFirstFailedWrite) {
    // The folder does not exist, so the first write fails.
    SequenceExport ex("/nonexistent/folder", "x", 4, "png", 1, 1, 1, true);
    // The error is cleared first, so a non-empty error afterwards must come from this export.
    theImageFile.error = "";
    int steps = 0;
    while (ex.Step(*s))
        ++steps;
    EXPECT_TRUE(ex.Failed());
    EXPECT_STRNE(theImageFile.error, "") << "the requester shows why";
    EXPECT_TRUE(ex.written.empty());
}

} // namespace
