#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sheet_fixture.h"

// Allocation failures are part of what these tests check: under the address
// sanitizer a failed allocation must return null as it does in a plain build.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

std::vector<u8> Frame(const SheetState& s, u32 L, u32 f) {
    std::vector<u8> out(s.SheetBytes());
    EXPECT_EQ(s.layers[L].frames[f]->Unpack(out.data(), out.size()), 1u);
    return out;
}

std::vector<u8> Thumb(const SheetState& s, u32 L, u32 f) {
    std::vector<u8> out(kThumbBytes);
    EXPECT_EQ(s.layers[L].thumbs[f]->Unpack(out.data(), out.size()), 1u);
    return out;
}

// Frame 0 holds `drawing`; frames 1..clones are its clones.
void OriginalWithClones(SheetState& s, const std::vector<u8>& drawing, u32 clones) {
    LayerRecord& r = s.Active();
    ASSERT_EQ(r.frames[0]->Pack(drawing.data(), u32(drawing.size())), 1u);
    ASSERT_TRUE(s.MakeThumbnail(0));
    ASSERT_TRUE(s.InsertFrameSlots(s.activeLayer, 1, clones));
}

} // namespace

TEST(Thumbnails, AverageCellsAndTurnBlue) {
    SheetSize size(720, 576);
    std::vector<u8> img(720 * 576, 127), thumb(kThumbBytes);
    BuildThumbnail(img.data(), 720, 576, thumb.data());
    EXPECT_EQ(thumb, std::vector<u8>(kThumbBytes, 127));

    img[16 * 720 * 3 + 16 * 5 + 7] = 130; // one blue pixel in cell (5, 3)
    for (int y = 0; y < 16; y++)
        img[(16 * 7 + y) * 720 + 16 * 9 + y] = 64; // a black line in (9, 7)
    BuildThumbnail(img.data(), 720, 576, thumb.data());
    EXPECT_EQ(thumb[3 * 45 + 5], (255 * 127 + 66) / 256 + 64);
    EXPECT_EQ(thumb[7 * 45 + 9], (240 * 127 + 16 * 64) / 256);
    // 16 x 16 cells cover the whole sheet: the last pixel lands in the last cell.
    img[720 * 576 - 1] = 64;
    BuildThumbnail(img.data(), 720, 576, thumb.data());
    EXPECT_EQ(thumb[kThumbBytes - 1], (255 * 127 + 64) / 256);
}

TEST(Thumbnails, WholeThumbnailAgreesWithEachCell) {
    // The whole-thumbnail pass and the single cell of the live thumbnail
    // must give the same picture, whatever the sheet's size.
    const u32 sizes[][2] = {{720, 576}, {33, 20}, {1000, 37}, {4096, 1744}, {45, 36}, {91, 73}};
    for (auto& size : sizes) {
        std::vector<u8> img = PencilDrawing(size[0], size[1], size[0] + size[1]);
        u8 whole[kThumbBytes];
        BuildThumbnail(img.data(), size[0], size[1], whole);
        for (u32 ty = 0; ty < kThumbHeight; ty++)
            for (u32 tx = 0; tx < kThumbWidth; tx++)
                ASSERT_EQ(whole[ty * kThumbWidth + tx],
                          ThumbnailCell(img.data(), size[0], size[1], tx, ty))
                    << size[0] << "x" << size[1] << " cell " << tx << "," << ty;
    }
}

TEST(Thumbnails, FromThePackedFrameTheSameAsFromThePicture) {
    // Pictures chosen to reach every branch: paper runs, ink runs that cross
    // rows and cells, literals that cross rows, rows and columns between
    // cells (sizes that are not multiples of 45 x 36).
    auto Picture = [](int kind, u32 w, u32 h) {
        std::vector<u8> img(size_t(w) * h, 127);
        std::mt19937 rng(w * 31 + h + kind);
        if (kind == 1) img = PencilDrawing(w, h, w + h);
        if (kind == 2)
            for (u8& p : img)
                p = u8(64 + rng() % 192);
        if (kind == 3) // long runs of ink over several rows, blue and black
            for (size_t i = 0; i < img.size(); i++)
                img[i] = (i / (w * 3 + 17)) % 3 == 0 ? 150 : (i / (w + 5)) % 4 == 1 ? 70 : 127;
        if (kind == 4) // paper and ink in pairs and singles: short literals and runs
            for (size_t i = 0; i < img.size(); i++)
                img[i] = (i % 5 < 2) ? 127 : u8(64 + (i * 7) % 128);
        return img;
    };
    const u32 sizes[][2] = {{720, 576}, {721, 577}, {4096, 1744}, {45, 36}, {91, 73}, {1000, 37}};
    for (auto& size : sizes)
        for (int kind = 0; kind < 5; kind++) {
            const std::vector<u8> img = Picture(kind, size[0], size[1]);
            CPackedFrame f;
            ASSERT_EQ(f.Pack(img.data(), u32(img.size())), 1u);
            u8 want[kThumbBytes], got[kThumbBytes];
            BuildThumbnail(img.data(), size[0], size[1], want);
            ASSERT_TRUE(BuildThumbnailFromPacked(f.data, f.packedSize, size[0], size[1], got));
            EXPECT_EQ(std::memcmp(want, got, kThumbBytes), 0)
                << size[0] << "x" << size[1] << " picture " << kind;
        }
    // Below 45 x 36 cells share pixels: the caller builds from the picture.
    std::vector<u8> small(44 * 40, 70);
    CPackedFrame f;
    f.Pack(small.data(), u32(small.size()));
    u8 out[kThumbBytes];
    EXPECT_FALSE(BuildThumbnailFromPacked(f.data, f.packedSize, 44, 40, out));
}

TEST(Thumbnails, SheetsSmallerThanACellStillGetOne) {
    const u32 sizes[][2] = {{32, 32}, {44, 35}, {45, 36}, {46, 37}};
    for (auto& wh : sizes) {
        std::vector<u8> img(size_t(wh[0]) * wh[1], 70), thumb(kThumbBytes, 0);
        BuildThumbnail(img.data(), wh[0], wh[1], thumb.data());
        EXPECT_EQ(thumb, std::vector<u8>(kThumbBytes, 70)) << wh[0] << "x" << wh[1];
    }
    SheetSize size(32, 32);
    auto s = NewDocument();
    std::memset(s->sheet, 150, s->SheetBytes());
    s->sheetChanged = 1;
    ASSERT_TRUE(s->StoreCurrentFrame());
    EXPECT_EQ(Thumb(*s, 0, 0), std::vector<u8>(kThumbBytes, 150));
}

// A frame of another size than the sheet (left by a resize that ran out of
// memory part way) is never read into a thumbnail from bytes its unpacking
// did not write: the buffer's old contents (ink here) must not show.
TEST(Thumbnails, AFrameOfAnotherSizeGetsABlankThumbnail) {
    struct Case {
        const char* what;
        u32 w, h;
        bool blank;
    };
    const Case cases[] = {
        {"smaller than the sheet", 360, 288, true},
        {"larger than the sheet", 1440, 1152, true},
        {"one byte short", 720 * 576 - 1, 1, true},
        {"the sheet's own size", 720, 576, false},
    };
    SheetSize size(720, 576);
    auto s = NewDocument();
    ASSERT_TRUE(s->InsertFrameSlots(0, 1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(s->thumbnailBuffer, 70, s->thumbnailBuffer.size());
        const std::vector<u8> drawing(size_t(c.w) * c.h, 150);
        FrameRef frame = FrameRef::Make();
        ASSERT_EQ(frame->Pack(drawing.data(), u32(drawing.size())), 1u);
        s->Active().frames[1] = frame;
        ASSERT_TRUE(s->MakeThumbnail(1));
        EXPECT_EQ(Thumb(*s, 0, 1), std::vector<u8>(kThumbBytes, c.blank ? BlankPaper : 150));
    }
    // A sheet smaller than a thumbnail's cells builds from the unpacked
    // picture: a frame of its size still shows its drawing.
    SheetSize tiny(32, 32);
    auto t = NewDocument();
    std::memset(t->thumbnailBuffer, 70, t->thumbnailBuffer.size());
    const std::vector<u8> drawing(32 * 32, 150);
    ASSERT_EQ(t->Active().frames[0]->Pack(drawing.data(), u32(drawing.size())), 1u);
    ASSERT_TRUE(t->MakeThumbnail(0));
    EXPECT_EQ(Thumb(*t, 0, 0), std::vector<u8>(kThumbBytes, 150));
    const std::vector<u8> other(16 * 16, 150);
    ASSERT_EQ(t->Active().frames[0]->Pack(other.data(), u32(other.size())), 1u);
    ASSERT_TRUE(t->MakeThumbnail(0));
    EXPECT_EQ(Thumb(*t, 0, 0), std::vector<u8>(kThumbBytes, BlankPaper));
}

// The same frames brought onto the sheet: one of another size shows as
// blank paper, not over what the sheet held before.
TEST(Thumbnails, AFrameOfAnotherSizeComesOntoTheSheetAsBlankPaper) {
    const struct {
        const char* what;
        u32 w, h;
        bool blank;
    } cases[] = {
        {"smaller than the sheet", 360, 288, true},
        {"larger than the sheet", 1440, 1152, true},
        {"the sheet's own size", 720, 576, false},
    };
    SheetSize size(720, 576);
    auto s = NewDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->sheet.Fill(70);
        const std::vector<u8> drawing(size_t(c.w) * c.h, 150);
        ASSERT_EQ(s->Active().frames[0]->Pack(drawing.data(), u32(drawing.size())), 1u);
        s->UnpackCurrentFrame();
        const u8 want = c.blank ? BlankPaper : 150;
        EXPECT_EQ(s->sheet[0], want);
        EXPECT_EQ(s->sheet[720 * 576 - 1], want);
    }
}

TEST(Thumbnails, LiveThumbnailFollowsOnlyTheCellsUnderTheRectangle) {
    SheetSize size(720, 576);
    auto s = NewDocument();
    std::memset(s->liveThumb, 127, kThumbBytes);
    std::vector<u8> drawing = PencilDrawing(720, 576);
    std::memcpy(s->sheet, drawing.data(), drawing.size());
    const f64 sx[4] = {100, 200, 200, 100}, sy[4] = {50, 90, 50, 90};
    s->UpdateLiveThumbnailCorners(sx, sy);
    std::vector<u8> full(kThumbBytes);
    BuildThumbnail(drawing.data(), 720, 576, full.data());
    for (u32 row = 0; row < 36; row++)
        for (u32 col = 0; col < 45; col++) {
            bool under = col >= 100 / 16 && col <= 100 / 16 + 101 * 45 / 720 && row >= 50 / 16 &&
                         row <= 50 / 16 + 41 * 36 / 576;
            EXPECT_EQ(s->liveThumb[row * 45 + col], under ? full[row * 45 + col] : 127)
                << col << "," << row;
        }
    // Corners far outside the sheet are clamped to it.
    const f64 ox[4] = {-1e9, 1e9, 1e9, -1e9}, oy[4] = {-1e9, 1e9, -1e9, 1e9};
    s->UpdateLiveThumbnailCorners(ox, oy);
    EXPECT_EQ(std::memcmp(s->liveThumb, full.data(), kThumbBytes), 0);
}

TEST(FrameStore, NewLayersHoldOneBlankFrame) {
    SheetSize size(720, 576);
    auto s = NewDocument();
    for (u32 L = 0; L < kLayerCount; L++) {
        const LayerRecord& r = s->layers[L];
        EXPECT_EQ(r.lastFrame, 0u);
        EXPECT_EQ(r.frames[0]->packedSize, 39u);
        EXPECT_EQ(Thumb(*s, L, 0), std::vector<u8>(kThumbBytes, 127));
        EXPECT_FALSE(r.frames[1]);
        EXPECT_FLOAT_EQ(r.opacity, f32(0.4 + 0.08 * L));
    }
    EXPECT_EQ(s->FrameCount(), 1u);
}

TEST(FrameStore, PixelBuffersAreSizedByTheirNeed) {
    SheetSize size(4096, 1744);
    auto s = std::make_unique<SheetState>();
    ASSERT_TRUE(s->ResizePixelBuffers());
    EXPECT_EQ(s->sheet.size(), 4096u * 1744);
    EXPECT_EQ(s->penBuffer.size(), 4098u * 1746);
    EXPECT_EQ(lassoMask, s->penBuffer.data());
    EXPECT_GE(s->workBuffer.size(), size_t(screenWidth) * screenHeight);

    sheetWidth = sheetHeight = 32; // scratch buffers still carry a thumbnail
    ASSERT_TRUE(s->ResizePixelBuffers());
    EXPECT_EQ(s->unpackBuffer.size(), kThumbBytes);
    EXPECT_EQ(s->penBuffer.size(), 34u * 34);
    EXPECT_EQ(s->workBuffer.size(), size_t(screenWidth) * screenHeight);
    EXPECT_EQ(lassoMask, s->penBuffer.data());

    // Memory running out refuses the resize and keeps what was there.
    u8* old = s->sheet.data();
    u32 oldW = screenWidth, oldH = screenHeight;
    screenWidth = screenHeight = 1u << 22;
    EXPECT_FALSE(s->ResizePixelBuffers());
    screenWidth = oldW;
    screenHeight = oldH;
    EXPECT_EQ(s->sheet.data(), old);
    EXPECT_EQ(lassoMask, s->penBuffer.data());
}

// The buffers are sized without being filled; the blank paper that blank
// frames and thumbnails are packed from is paper all the same, at every size.
TEST(FrameStore, AfterASizeChangeBlankFramesAreBlankPaperOfTheNewSize) {
    SheetSize start(64, 48);
    auto s = NewDocument();
    ASSERT_TRUE(s->BlankFrame());
    const struct { u32 w, h; } sizes[] = {{100, 40}, {32, 32}, {4096, 1744}, {720, 576}};
    for (const auto& z : sizes) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        sheetWidth = z.w;
        sheetHeight = z.h;
        ASSERT_TRUE(s->ResizePixelBuffers());
        const PixelBuffer& paper = s->BlankSheet();
        ASSERT_GE(paper.size(), std::max<size_t>(size_t(z.w) * z.h, kThumbBytes));
        EXPECT_EQ(size_t(std::count(paper.data(), paper.data() + paper.size(), BlankPaper)),
                  paper.size());
        ASSERT_TRUE(s->ResetLayer(0));
        EXPECT_EQ(s->BlankFrame()->rawSize, z.w * z.h);
        EXPECT_EQ(Frame(*s, 0, 0), std::vector<u8>(size_t(z.w) * z.h, BlankPaper));
        EXPECT_EQ(Thumb(*s, 0, 0), std::vector<u8>(kThumbBytes, BlankPaper));
    }
}

TEST(FrameStore, IsSameDrawingLooksBackOverClones) {
    SheetSize size(64, 48);
    auto s = NewDocument();
    OriginalWithClones(*s, std::vector<u8>(64 * 48, 100), 6); // 0 original, 1..6 clones
    LayerRecord& r = s->Active();
    r.isClone[4] = 0; // 4 is an original of its own from here on
    struct Case {
        u32 later, earlier;
        bool same;
    } cases[] = {{5, 5, true},  {3, 5, false}, {3, 0, true},
                 {5, 3, false}, {6, 4, true},  {6, 3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(s->IsSameDrawing(c.later, c.earlier), c.same) << c.later << "," << c.earlier;
}

TEST(FrameStore, UncloneGivesOwnCopiesAndRepointsTheRunAfter) {
    SheetSize size(64, 48);
    auto s = NewDocument();
    OriginalWithClones(*s, PencilDrawing(64, 48), 6);
    LayerRecord& r = s->Active();
    // Frames 0..2 originals (2 with another drawing), 3..6 clones of 2.
    r.isClone[1] = r.isClone[2] = 0;
    r.frames[2] = FrameRef::Make();
    r.thumbs[2] = FrameRef::Make();
    std::vector<u8> blank(64 * 48, 127);
    r.frames[2]->Pack(blank.data(), u32(blank.size()));
    s->MakeThumbnail(2);
    for (u32 f = 3; f <= 6; f++)
        r.MakeClone(f);

    CPackedFrame* own = r.frames[2].get();
    ASSERT_TRUE(s->UncloneFrame(4));
    EXPECT_EQ(r.isClone[4], 0u);
    EXPECT_NE(r.frames[4].get(), own);
    EXPECT_EQ(r.frames[2].get(), own);
    EXPECT_EQ(r.frames[3].get(), own);
    EXPECT_EQ(r.frames[5], r.frames[4]);
    EXPECT_EQ(r.thumbs[6], r.thumbs[4]);
    EXPECT_EQ(Frame(*s, 0, 4), blank);
    EXPECT_EQ(std::vector<u8>(s->liveThumb, s->liveThumb + kThumbBytes), Thumb(*s, 0, 2));

    // Originals, frames past the end and layout editing are left alone.
    CPackedFrame* before = r.frames[4].get();
    EXPECT_TRUE(s->UncloneFrame(4));
    EXPECT_TRUE(s->UncloneFrame(100));
    s->layoutEditing = 1;
    EXPECT_TRUE(s->UncloneFrame(3));
    EXPECT_EQ(r.isClone[3], 1u);
    EXPECT_EQ(r.frames[4].get(), before);
}

TEST(FrameStore, EveryLayerOfANewAnimationStartsOnABlankFrameOfItsOwnSize) {
    for (const auto& wh : {std::pair<u32, u32>{64, 48}, {100, 40}}) {
        SheetSize size(wh.first, wh.second);
        const u32 bytes = wh.first * wh.second;
        auto s = NewDocument();
        for (u32 L = 0; L < kLayerCount; L++) {
            EXPECT_EQ(Frame(*s, L, 0), std::vector<u8>(bytes, BlankPaper)) << L;
            EXPECT_EQ(Thumb(*s, L, 0), std::vector<u8>(kThumbBytes, BlankPaper)) << L;
        }
        // A drawing stored in one layer's frame 0 reaches no other layer.
        const std::vector<u8> drawing = PencilDrawing(wh.first, wh.second, 5);
        std::memcpy(s->sheet, drawing.data(), drawing.size());
        s->sheetChanged = 1;
        ASSERT_TRUE(s->StoreCurrentFrame());
        EXPECT_EQ(Frame(*s, s->activeLayer, 0), drawing);
        for (u32 L = 0; L < kLayerCount; L++) {
            if (L == s->activeLayer) continue;
            EXPECT_EQ(Frame(*s, L, 0), std::vector<u8>(bytes, BlankPaper)) << L;
            EXPECT_EQ(Thumb(*s, L, 0), std::vector<u8>(kThumbBytes, BlankPaper)) << L;
        }
    }
}

TEST(FrameStore, CommitPacksOnlyAChangedSheet) {
    SheetSize size(64, 48);
    auto s = NewDocument();
    const u8* data = s->Active().frames[0]->data;
    std::memset(s->sheet, 90, s->SheetBytes());
    s->StoreCurrentFrame(); // sheetChanged 0: nothing packed
    EXPECT_EQ(s->Active().frames[0]->data, data);
    s->sheetChanged = 1;
    EXPECT_TRUE(s->StoreCurrentFrame());
    EXPECT_EQ(s->sheetChanged, 0u);
    EXPECT_EQ(Frame(*s, 0, 0), std::vector<u8>(s->SheetBytes(), 90));
    EXPECT_EQ(Thumb(*s, 0, 0), std::vector<u8>(kThumbBytes, 90));
}

// A clone chain through commit, unclone and deletion of its original, with
// both settings of the keep-clone option; the sanitizer build checks that no
// object is used after it is freed or leaked.
TEST(FrameStore, CloneChainSurvivesCommitAndDeletionWithEitherOption) {
    SheetSize size(64, 48);
    for (u8 keep : {0, 1}) {
        optDrawOnCloneKeepsClone = keep;
        auto s = NewDocument();
        const std::vector<u8> a = PencilDrawing(64, 48, 1), b = PencilDrawing(64, 48, 2);
        OriginalWithClones(*s, a, 3); // 0 = A, 1..3 clones
        LayerRecord& r = s->Active();

        s->SetCurrentFrame(2);
        std::memcpy(s->sheet, b.data(), b.size());
        s->sheetChanged = 1;
        ASSERT_TRUE(s->StoreCurrentFrame());
        if (keep) {
            // The original and all its clones now show B.
            for (u32 f = 0; f <= 3; f++)
                EXPECT_EQ(Frame(*s, 0, f), b) << f;
            EXPECT_EQ(r.isClone[2], 1u);
            EXPECT_EQ(Thumb(*s, 0, 0), Thumb(*s, 0, 3));
        } else {
            // Frame 2 became an original with B; frame 3 follows it.
            EXPECT_EQ(Frame(*s, 0, 0), a);
            EXPECT_EQ(Frame(*s, 0, 1), a);
            EXPECT_EQ(Frame(*s, 0, 2), b);
            EXPECT_EQ(Frame(*s, 0, 3), b);
            EXPECT_EQ(r.isClone[2], 0u);
            EXPECT_EQ(r.frames[3], r.frames[2]);
        }
        const std::vector<u8> first = Frame(*s, 0, 1);

        // Delete the original: its clone takes over the drawing.
        ASSERT_TRUE(s->RemoveFrameSlots(0, 0, 1));
        EXPECT_EQ(r.lastFrame, 2u);
        EXPECT_EQ(r.isClone[0], 0u);
        EXPECT_EQ(Frame(*s, 0, 0), first);
        EXPECT_FALSE(r.frames[3]);

        // Frame-operation style code that drops an original's entry directly
        // leaves its clones holding a live object.
        FrameRef kept = r.frames[1];
        r.ClearEntry(0);
        r.ShiftDownTo(0);
        r.ClearEntry(r.lastFrame);
        r.lastFrame--;
        EXPECT_EQ(r.frames[0], kept);
        EXPECT_EQ(Frame(*s, 0, 0).size(), s->SheetBytes());
        s->UncloneFrame(1);
        optDrawOnCloneKeepsClone = 0;
    }
}

TEST(FrameStore, RenumberingMovesKeysAndUndoCopies) {
    SheetSize size(32, 32);
    auto s = NewDocument();
    OriginalWithClones(*s, std::vector<u8>(32 * 32, 80), 5); // frames 0..5
    ToggleKey(0, 2);
    ToggleKey(0, 4);
    s->SetCurrentFrame(3);
    ASSERT_TRUE(s->PushUndo()); // frame 3
    s->SetCurrentFrame(1);
    ASSERT_TRUE(s->PushUndoRecord(1, 1, false, false));
    ASSERT_TRUE(s->PushRedoRecord(5, 5, false));

    ASSERT_TRUE(s->InsertFrameSlots(0, 2, 2)); // frames 2.. move to 4..
    EXPECT_EQ(s->Active().lastFrame, 7u);
    EXPECT_EQ(s->Active().isClone[2], 1u) << "new entries show the drawing before them";
    EXPECT_EQ(KeyMarks[0][2] + KeyMarks[0][3], 0);
    EXPECT_EQ(KeyMarks[0][4] + KeyMarks[0][6], 2);
    EXPECT_EQ(s->undoHead->frame, 1u);
    EXPECT_EQ(s->undoHead->next->frame, 5u);
    EXPECT_EQ(s->redoHead->frame, 7u);

    const u32 used = s->undoUsed;
    ASSERT_TRUE(s->RemoveFrameSlots(0, 4, 2)); // old frames 2 and 3 go
    EXPECT_EQ(s->Active().lastFrame, 5u);
    EXPECT_EQ(KeyMarks[0][4], 1); // old 4
    EXPECT_EQ(s->undoHead->frame, 1u);
    EXPECT_EQ(s->undoHead->next, nullptr) << "the copy of a removed frame is dropped";
    EXPECT_EQ(s->undoUsed, used - 32 * 32);
    EXPECT_EQ(s->redoHead->frame, 5u);

    EXPECT_FALSE(s->RemoveFrameSlots(0, 0, 6)) << "a layer keeps one frame";
    EXPECT_FALSE(s->InsertFrameSlots(0, 1, MaxFramesPerLayer));
    EXPECT_FALSE(s->InsertFrameSlots(0, 0, 1));
    EXPECT_EQ(s->Active().lastFrame, 5u);
}

// Six layers of 9999 blank frames at the largest sheet, measured on the heap.
TEST(FrameStore, FullAnimationOfBlankFramesFitsIn50MB) {
#if defined(VEL_SANITIZED)
    GTEST_SKIP() << "the sanitizer's allocator changes the figure";
#else
    SheetSize size(4096, 1744);
    std::vector<u8> blank(4096 * 1744, 127);
    CPackedFrame frame, thumb;
    frame.Pack(blank.data(), u32(blank.size()));
    thumb.Pack(blank.data(), kThumbBytes);
    blank.clear();
    blank.shrink_to_fit();

    auto s = std::make_unique<SheetState>();
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    for (u32 L = 0; L < kLayerCount; L++) {
        LayerRecord& r = s->layers[L];
        for (u32 f = 0; f < MaxFramesPerLayer; f++) {
            r.frames[f] = FrameRef::Make();
            r.thumbs[f] = FrameRef::Make();
            ASSERT_TRUE(r.frames[f]->CopyFrom(frame));
            ASSERT_TRUE(r.thumbs[f]->CopyFrom(thumb));
        }
        r.lastFrame = MaxFramesPerLayer - 1;
    }
    const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
    const double mb = double(after - before + sizeof(SheetState)) / (1024 * 1024);
    std::printf("6 x 9999 blank 4096x1744 frames: %u bytes per packed frame, %.1f MB\n",
                frame.packedSize, mb);
    EXPECT_LT(mb, 50.0);
#endif
}
