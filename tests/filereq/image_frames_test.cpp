// Pictures into frames and layout, frames into pictures, and the numbering
// of sequence files.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filereq/image_file.h"
#include "filereq/image_frames.h"
#include "tests/harness/harness.h"

namespace {

using Bytes = std::vector<u8>;

TEST(ImageFrames, FitCentresSmallerAndCutsLargerPerDirection) {
    struct FitCase {
        u32 iw, ih, W, H;
        u32 firstX, firstY; // canvas position of the picture's first pixel (or the sheet corner)
        u32 takenX, takenY; // picture pixel that lands on the canvas corner region start
    };
    const FitCase cases[] = {
        {2, 2, 6, 4, 2, 1, 0, 0},  // smaller: centred
        {10, 8, 4, 4, 0, 0, 3, 2}, // larger: its middle
        {10, 2, 4, 6, 0, 2, 3, 0}, // wider only
        {2, 10, 5, 4, 1, 0, 0, 3}, // taller only
        {5000, 2000, 4096, 1744, 0, 0, 452, 128},
    };
    for (const FitCase& fc : cases) {
        SCOPED_TRACE(std::to_string(fc.iw) + "x" + std::to_string(fc.ih));
        // Each picture pixel carries its own x and y in blue and green.
        Bytes pic(size_t(fc.iw) * fc.ih * 3);
        for (u32 y = 0; y < fc.ih; ++y)
            for (u32 x = 0; x < fc.iw; ++x) {
                pic[(size_t(y) * fc.iw + x) * 3] = u8(x);
                pic[(size_t(y) * fc.iw + x) * 3 + 1] = u8(y);
                pic[(size_t(y) * fc.iw + x) * 3 + 2] = 0;
            }
        Bytes canvas(size_t(fc.W) * fc.H * 3, 0);
        FitPictureToSheet(pic.data(), fc.iw, fc.ih, canvas.data(), fc.W, fc.H);
        const u8* first = &canvas[(size_t(fc.firstY) * fc.W + fc.firstX) * 3];
        EXPECT_EQ(first[0], u8(fc.takenX));
        EXPECT_EQ(first[1], u8(fc.takenY));
        EXPECT_EQ(first[2], 0);
        if (fc.firstX > 0 || fc.firstY > 0) {
            EXPECT_EQ(canvas[0], 255) << "margins are white";
            EXPECT_EQ(canvas[2], 255);
        }
        // The last canvas pixel is white or the matching picture pixel.
        const u8* last = &canvas[canvas.size() - 3];
        if (fc.iw >= fc.W && fc.ih >= fc.H) {
            EXPECT_EQ(last[0], u8(fc.takenX + fc.W - 1));
            EXPECT_EQ(last[1], u8(fc.takenY + fc.H - 1));
        }
    }
}

TEST(ImageFrames, BlueInkByTheDarkestChannelWhiteIsPaper) {
    const Bytes canvas = {255, 255, 255, 0, 0, 0, 255, 3, 255, 200, 100, 150, 250, 251, 252};
    Bytes sheet(5);
    BlueInkFromPicture(canvas.data(), 5, sheet.data());
    EXPECT_EQ(sheet, (Bytes{127, 128, 128, 128 + 25, 128 + 62}));
}

TEST(ImageFrames, LayoutContrastStretch) {
    struct LayoutCase {
        const char* name;
        Bytes canvas;
        Bytes expected;
    };
    const LayoutCase cases[] = {
        // The writer's darkest red (B 0, G 39, R 205): m = r = 205, f = 5.1.
        {"darkest red back", {0, 39, 205, 255, 255, 255}, {192, 127}},
        // A grey scan whose darkest pixel is 100: f = 255 / 155.
        {"grey scan", {100, 100, 100, 255, 255, 255, 200, 200, 200}, {192, 127, 192 + 41}},
        {"all white", {255, 255, 255, 255, 255, 255}, {127, 127}},
        // Lighter than the reference: stretched by the reference only.
        {"light picture", {230, 230, 230, 255, 255, 255}, {192 + 31, 127}},
    };
    for (const LayoutCase& lc : cases) {
        SCOPED_TRACE(lc.name);
        Bytes sheet(lc.expected.size());
        LayoutFromPicture(lc.canvas.data(), sheet.size(), sheet.data(), 205);
        EXPECT_EQ(sheet, lc.expected);
    }
}

TEST(ImageFrames, SequenceNamesAndBoundedImportIndex) {
    EXPECT_EQ(SequenceFileName("/a/b", "walk", 4, 3, "TGA"), "/a/b/walk0003.TGA");
    EXPECT_EQ(SequenceFileName("/a/b/", "", 2, 12345, "png"), "/a/b/12345.png");
    EXPECT_EQ(SequenceFileName("/a", "50%d", 3, 7, "JPG"), "/a/50%d007.JPG");

    // frame_1, frame_2, frame_10 at "Import at:" 9999 of 9999 frames: the
    // first fits, the others lie beyond the layer and are refused.
    EXPECT_EQ(ImportFrameIndex(1, 1, 9999, 9999), 9998);
    EXPECT_EQ(ImportFrameIndex(2, 1, 9999, 9999), -1);
    EXPECT_EQ(ImportFrameIndex(10, 1, 9999, 9999), -1);
    EXPECT_EQ(ImportFrameIndex(9, 10, 1, 9999), -1) << "before the first number";
    EXPECT_EQ(ImportFrameIndex(10, 9, 1, 9999), 1);
    EXPECT_EQ(ImportFrameIndex(0xFFFFFFFFu, 0, 0xFFFFFFFFu, 9999), -1);
}

// A palette in which blue ink shade k is grey 4k + 2 and paper is white, so
// that a sheet goes out and comes back unchanged.
Bytes ExportPalette() {
    Bytes pal(768, 0);
    for (int k = 0; k < 64; ++k)
        pal[(128 + k) * 3] = pal[(128 + k) * 3 + 1] = pal[(128 + k) * 3 + 2] = u8(4 * k + 2);
    pal[127 * 3] = pal[127 * 3 + 1] = pal[127 * 3 + 2] = 255;
    return pal;
}

TEST(ImageFrames, ExportedFramesImportBackUnchanged) {
    const u32 W = 64, H = 48;
    Bytes sheet(size_t(W) * H, 127);
    for (u32 y = 0; y < 20; ++y)
        for (u32 x = 0; x < W; ++x)
            sheet[size_t(y) * W + x] = u8(128 + (x % 63)); // top rows inked
    const Bytes pal = ExportPalette();
    Bytes picture(size_t(W) * H * 3);
    PictureFromSheet(sheet.data(), W, H, pal.data(), picture.data());
    for (const char* type : {"TGA", "png"}) {
        SCOPED_TRACE(type);
        const std::string path = SequenceFileName(harness::ProcessTempDir(), "export", 4, 1, type);
        ASSERT_EQ(theImageFile.Save(path.c_str(), picture.data(), W, H), 1);
        const u8* p = theImageFile.Load(path.c_str());
        ASSERT_NE(p, nullptr);
        Bytes canvas(size_t(W) * H * 3);
        FitPictureToSheet(p, theImageFile.width, theImageFile.height, canvas.data(), W, H);
        Bytes back(sheet.size());
        BlueInkFromPicture(canvas.data(), back.size(), back.data());
        EXPECT_EQ(back, sheet);
        std::remove(path.c_str());
    }
}

} // namespace
