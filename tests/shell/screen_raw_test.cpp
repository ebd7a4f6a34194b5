// GUI pictures: clipped copies to the screen and onto themselves, loading,
// and the raw-buffer blits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "filereq/image_file.h"
#include "shell/platform/files.h"
#include "tests/harness/harness.h"
#include "tests/shell/screen_fixture.h"

using screentest::FakeSurface;
using screentest::MakePicture;
using screentest::Pattern;

namespace {

// Every fake surface in this file is filled with this value, so a pixel that still reads 200 was
// never written.
constexpr u8 kBackground = 200;

// posX and posY are where the picture sits on the screen, srcX to h is the source rectangle inside
// the picture, and ret is what the draw call must return.
struct CopyCase {
    const char* what;
    i32 posX, posY;
    i32 srcX, srcY, w, h;
    i32 ret;
    // What lands on the screen: destination rectangle and its source corner.
    i32 dstX, dstY, dstW, dstH, fromX, fromY;
};

// The source rectangle's corner lands at the picture's position, not at position plus source
// offset. In "top and bottom edges", picture rows 4..29 go to screen rows -3..22, so three rows
// are clipped and copying starts at row 0 from source row 7. In "before the picture's corner", the
// 3 columns and 2 rows before the picture are dropped, so the 7 by 8 copy starts at 53,52.
TEST(ScreenRawTest, DrawRectCopiesOnlyWhatLiesInsidePictureAndScreen) {
    const CopyCase cases[] = {
        {"left edge skips columns", -5, 10, 0, 0, 20, 8, 1, 0, 10, 15, 8, 5, 0},
        {"right edge cuts columns", 790, 0, 0, 0, 20, 8, 1, 790, 0, 10, 8, 0, 0},
        {"top and bottom edges", 100, -3, 4, 4, 6, 130, 1, 100, 0, 6, 23, 4, 7},
        {"right of the screen", 800, 0, 0, 0, 20, 8, 1, 0, 0, 0, 0, 0, 0},
        {"wholly above-left", -5, -5, 0, 0, 3, 3, 1, 0, 0, 0, 0, 0, 0},
        {"empty width", 10, 10, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0},
        {"negative height", 10, 10, 0, 0, 8, -1, 0, 0, 0, 0, 0, 0, 0},
        // A rectangle reaching past the picture reads only the picture.
        {"past the picture's corner", 300, 50, 30, 25, 20, 20, 1, 300, 50, 10, 5, 30, 25},
        {"before the picture's corner", 50, 50, -3, -2, 10, 10, 1, 53, 52, 7, 8, 0, 0},
        {"far past the picture", 50, 50, 5000, 0, 10, 10, 1, 0, 0, 0, 0, 0, 0},
    };
    // Each case starts from a fresh surface and picture, so nothing from an earlier case remains.
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSurface screen(800, 120, 832, kBackground);
        auto pic = MakePicture(40, 30, Pattern, &screen);
        pic->SetPos(c.posX, c.posY);
        EXPECT_EQ(pic->DrawRect(c.srcX, c.srcY, c.w, c.h), c.ret);
        // The screen is locked once whenever the call returns 1, even when clipping leaves nothing
        // to draw. Only a rectangle with no width or height returns 0 without locking.
        EXPECT_EQ(screen.locks, c.ret == 0 ? 0 : 1);
        EXPECT_EQ(screen.unlocks, screen.locks);
        // Every screen pixel is checked, so a stray write anywhere is counted. Pattern never
        // yields 0 or 1, so transparency cannot hide a copied pixel.
        int wrong = 0;
        for (i32 y = 0; y < screen.h; ++y)
            for (i32 x = 0; x < screen.w; ++x) {
                const bool in =
                    x >= c.dstX && x < c.dstX + c.dstW && y >= c.dstY && y < c.dstY + c.dstH;
                const u8 want = in ? Pattern(u32(c.fromX + x - c.dstX), u32(c.fromY + y - c.dstY))
                                   : kBackground;
                wrong += screen.At(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ScreenRawTest, EachCopyHasItsOwnTransparentIndex) {
    const u8 row[] = {0, 1, 5};
    struct {
        const char* what;
        // A pointer to member lets one loop drive all three methods that take a source rectangle.
        // Draw takes none and is checked after the loop.
        i32 (CRaw::*draw)(i32, i32, i32, i32);
        u8 expect[3];
    } cases[] = {
        {"DrawRect skips 1", &CRaw::DrawRect, {0, kBackground, 5}},
        {"DrawSprite skips 1", &CRaw::DrawSprite, {0, kBackground, 5}},
        {"DrawRectWrapped is opaque", &CRaw::DrawRectWrapped, {0, 1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSurface screen(800, 4);
        auto pic = MakePicture(
            3, 1, [&](u32 x, u32) { return row[x]; }, &screen);
        pic->SetPos(2, 1);
        EXPECT_EQ(((*pic).*c.draw)(0, 0, 3, 1), 1);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(screen.At(2 + x, 1), c.expect[x]) << x;
    }
    // Draw treats 0, not 1, as transparent, so the same row shows the other index.
    FakeSurface screen(800, 4);
    auto pic = MakePicture(
        3, 1, [&](u32 x, u32) { return row[x]; }, &screen);
    pic->SetPos(2, 1);
    EXPECT_EQ(pic->Draw(), 1);
    EXPECT_EQ(screen.At(2, 1), kBackground) << "Draw skips 0";
    EXPECT_EQ(screen.At(3, 1), 1);
    EXPECT_EQ(screen.At(4, 1), 5);
}

TEST(ScreenRawTest, WrappedStripsTakeTheirColumnModulo800) {
    FakeSurface screen(800, 4);
    auto pic = MakePicture(100, 2, Pattern, &screen);
    pic->SetPos(0, 0);
    // Column 850 wraps to 850 - 800 = 50. Screen pixel x therefore comes from picture column 50 +
    // x on row 1, placed at the picture's position 0,0.
    EXPECT_EQ(pic->DrawRectWrapped(850, 1, 10, 1), 1);
    for (u32 x = 0; x < 10; ++x)
        EXPECT_EQ(screen.At(i32(x), 0), Pattern(50 + x, 1));
}

TEST(ScreenRawTest, NoScreenMeansNothingDrawn) {
    FakeSurface screen(800, 4);
    // When the lock fails, both draw calls must return 0 and leave every pixel at the background
    // value.
    screen.lockFails = true;
    auto pic = MakePicture(8, 2, Pattern, &screen);
    EXPECT_EQ(pic->DrawRect(0, 0, 8, 2), 0);
    EXPECT_EQ(pic->Draw(), 0);
    EXPECT_EQ(screen.CountNot(kBackground, 0, 0, 800, 4), 0);
}

TEST(ScreenRawTest, CopyRectStaysInsideThePictureAndSkipsIndex1) {
    FakeSurface screen(800, 4);
    // Column 1 of every row is transparent in the source.
    auto pic = MakePicture(
        10, 6, [](u32 x, u32 y) { return x == 1 ? u8(1) : Pattern(x, y); }, &screen);
    // This snapshot is taken before the copy, so expected values come from unchanged pixels. The
    // source area (columns 0..2, rows 0..1) does not overlap the destination (columns 7..9, rows
    // 4..5).
    std::vector<u8> before(pic->pixels, pic->pixels + 60);
    pic->SetPos(7, 4);
    EXPECT_EQ(pic->CopyRect(0, 0, 5, 5), 1);
    for (u32 y = 0; y < 6; ++y)
        for (u32 x = 0; x < 10; ++x) {
            u8 want = before[y * 10 + x];
            // Destination column 8 takes source column 8 - 7 = 1, which is transparent, so it
            // keeps its old value.
            if (x >= 7 && y >= 4 && x != 8) want = before[(y - 4) * 10 + (x - 7)];
            EXPECT_EQ(pic->pixels[y * 10 + x], want) << x << "," << y;
        }
    // Source outside the picture reads nothing from beyond it.
    pic->SetPos(0, 0);
    // Only the return value and the absence of a lock are checked here. The source is clipped to
    // the picture's last two rows and columns.
    EXPECT_EQ(pic->CopyRect(8, 5, 50, 50), 1);
    EXPECT_EQ(screen.locks, 0) << "copies onto the picture never touch the screen";
    CRaw empty;
    // A picture with no pixels copies nothing and returns 0.
    EXPECT_EQ(empty.CopyRect(0, 0, 1, 1), 0);
}

// The arguments 2, 3, 1, 2 mean 2 rows of 3 bytes, skipping 1 source byte and 2 destination bytes
// between rows. That is why dst[3] and dst[4] sit between the rows and must stay 50.
TEST(ScreenRawTest, BlitsCombineEveryByteOfTheBlockAndKeepTheSkips) {
    // A 2 x 3 block read from rows of 4 and written into rows of 5.
    const u8 src[] = {127, 5, 127, 9, 3, 127, 200, 9};
    u8 blend[65536];
    for (int i = 0; i < 65536; ++i)
        blend[i] = u8(i * 31 + 7);
    u8 remap[256];
    for (int i = 0; i < 256; ++i)
        remap[i] = u8(255 - i);
    struct {
        const char* what;
        void (*blit)(const u8*, u8*, const u8*);
        const u8* table;
        u8 expect[6];
    } cases[] = {
        {"transparent keeps 127 holes",
         [](const u8* s, u8* d, const u8*) { BlitTransparent(s, d, 2, 3, 1, 2); },
         nullptr,
         {50, 5, 50, 3, 50, 200}},
        {"copy",
         [](const u8* s, u8* d, const u8*) { BlitCopy(s, d, 2, 3, 1, 2); },
         nullptr,
         {127, 5, 127, 3, 127, 200}},
        {"blend by destination row",
         [](const u8* s, u8* d, const u8* t) { BlitBlendTable(s, d, 2, 3, 1, 2, t); },
         blend,
         {u8((50 * 256 + 127) * 31 + 7), u8((50 * 256 + 5) * 31 + 7), u8((50 * 256 + 127) * 31 + 7),
          u8((50 * 256 + 3) * 31 + 7), u8((50 * 256 + 127) * 31 + 7),
          u8((50 * 256 + 200) * 31 + 7)}},
        {"remap",
         [](const u8* s, u8* d, const u8* t) { BlitRemap(s, d, 2, 3, 1, 2, t); },
         remap,
         {128, 250, 128, 252, 128, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        u8 dst[10];
        std::memset(dst, 50, sizeof dst);
        c.blit(src, dst, c.table);
        const u8 got[6] = {dst[0], dst[1], dst[2], dst[5], dst[6], dst[7]};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], c.expect[i]) << i;
        EXPECT_EQ(dst[3], 50);
        EXPECT_EQ(dst[4], 50);
        EXPECT_EQ(dst[8], 50);
    }
    u8 dst[4] = {1, 2, 3, 4};
    // A block with zero rows or a negative width must write nothing.
    BlitCopy(src, dst, 0, 3, 0, 0);
    BlitCopy(src, dst, 2, -1, 0, 0);
    EXPECT_EQ(dst[0], 1);
}

// A ".raw" picture file: header, palette at 32, pixels at 800.
std::string RawFile(u16 w, u16 h, size_t pixelBytes) {
    // The file holds 800 bytes of header and palette, then the pixels. Width and height are stored
    // high byte first at offsets 8 and 10, and pixel i holds 10 + i.
    std::string f(800 + pixelBytes, '\0');
    f[8] = char(w >> 8);
    f[9] = char(w & 255);
    f[10] = char(h >> 8);
    f[11] = char(h & 255);
    for (int i = 0; i < 768; ++i)
        f[32 + i] = char(i % 251);
    for (size_t i = 0; i < pixelBytes; ++i)
        f[800 + i] = char(10 + i);
    return f;
}

// short.raw declares 300 by 200 but carries 6 pixel bytes, and header.raw ends before the 800-byte
// header and palette. The file system list must be set before Load can open any of them.
TEST(ScreenRawTest, LoadReadsRawFilesAndRefusesShortOnes) {
    harness::TempDir dir;
    CStdFileSystem fs;
    CFileSystemList list;
    list.Add(&fs);
    harness::WriteFile(dir.File("good.raw"), RawFile(3, 2, 6));
    harness::WriteFile(dir.File("short.raw"), RawFile(300, 200, 6));
    harness::WriteFile(dir.File("header.raw"), std::string(500, 'x'));

    CRaw pic;
    pic.fileSystems = &list;
    pic.SetPos(5, 5);
    ASSERT_EQ(pic.Load(dir.File("good.raw").c_str()), 1);
    EXPECT_EQ(pic.width, 3u);
    EXPECT_EQ(pic.height, 2u);
    // A successful load resets the position set before it to 0.
    EXPECT_EQ(pic.posX, 0);
    EXPECT_EQ(pic.pixels, pic.data + 800);
    // Pixel 5 is 10 + 5 = 15, and palette byte 767 is 767 % 251 = 14.
    EXPECT_EQ(pic.pixels[5], 15);
    EXPECT_EQ(pic.palette[767], 767 % 251);

    // A file shorter than the size it declares would be read past its end.
    for (const char* bad : {"short.raw", "header.raw", "missing.raw"}) {
        EXPECT_EQ(pic.Load(dir.File(bad).c_str()), 0) << bad;
        EXPECT_EQ(pic.width, 3u) << "a failed load leaves the picture as it was";
    }
}

TEST(ScreenRawTest, LoadTGAKeepsPixelsAndTurnsThePaletteIntoRGB) {
    harness::TempDir dir;
    // An uncompressed colour-mapped TGA, 2 x 2, top row first.
    std::string tga(18, '\0');
    tga[1] = 1;     // colour map present
    tga[2] = 1;     // colour-mapped
    tga[5] = 0;     // map length 256, low byte
    tga[6] = 1;     //                 high byte
    tga[7] = 24;    // BGR entries
    tga[12] = 2;    // width
    tga[14] = 2;    // height
    tga[16] = 8;    // bits per pixel
    tga[17] = 0x20; // top-left origin
    std::string map(768, '\0');
    map[0] = 10, map[1] = 20, map[2] = 30;
    tga += map + std::string{char(0), char(1), char(2), char(3)};
    harness::WriteFile(dir.File("p.tga"), tga);

    CRaw pic;
    // A missing file returns 0 and leaves the picture without data.
    EXPECT_EQ(pic.LoadTGA(dir.File("none.tga").c_str()), 0);
    EXPECT_EQ(pic.data, nullptr);
    ASSERT_EQ(pic.LoadTGA(dir.File("p.tga").c_str()), 1);
    ASSERT_EQ(pic.LoadTGA(dir.File("p.tga").c_str()), 1) << "a second load replaces the first";
    EXPECT_EQ(pic.width, 2u);
    EXPECT_EQ(pic.height, 2u);
    EXPECT_EQ(pic.pixels, pic.data);
    EXPECT_NE(pic.pixels, theImageFile.pixels) << "the picture keeps its own copy";
    EXPECT_EQ(pic.pixels[3], 3);
    // The file's first map entry is B=10, G=20, R=30, so the palette stores it reordered as 30,
    // 20, 10.
    EXPECT_EQ(pic.palette[0], 30);
    EXPECT_EQ(pic.palette[1], 20);
    EXPECT_EQ(pic.palette[2], 10);
}

} // namespace
