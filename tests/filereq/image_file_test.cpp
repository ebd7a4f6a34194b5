// The 24-bit image reader and the writers: every TGA kind by hand-made
// files, hostile headers, the TGA writer's exact bytes, and round trips
// through the image library and its convert command.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "filereq/image_file.h"
#include "filereq/image_frames.h"
#include "shell/platform/safe_file.h"
#include "tests/harness/harness.h"

namespace {

using Bytes = std::vector<u8>;

// Builds the 18-byte TGA header. Byte 0 is the image ID length (0) and byte 1 the colour map type,
// 1 when mapLength is set. Byte 2 is the image type, bytes 5-6 the map length, byte 7 the map
// entry size, bytes 8-11 the x and y origin and bytes 12-15 the width and height, little-endian.
// Depth and descriptor follow. In the descriptor, 0x20 marks a top-left origin and the low four
// bits count alpha bits, so 0x28 means 8 alpha bits.
Bytes Header(u8 type, u16 w, u16 h, u8 depth, u8 descriptor, u16 mapLength = 0, u8 mapBits = 0) {
    return {0,
            u8(mapLength ? 1 : 0),
            type,
            0,
            0,
            u8(mapLength),
            u8(mapLength >> 8),
            mapBits,
            0,
            0,
            0,
            0,
            u8(w),
            u8(w >> 8),
            u8(h),
            u8(h >> 8),
            depth,
            descriptor};
}

// a is taken by value, so calls can nest on temporaries and the result is returned without
// touching the caller's vector.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decodes through the shared theImageFile and copies width*height*3 bytes of its output. An empty
// result means the file was refused, which is how the cases state a refusal.
Bytes Decode(const Bytes& file) {
    const u8* p = theImageFile.DecodeTGA(file.data(), file.size());
    if (!p) return {};
    return Bytes(p, p + size_t(theImageFile.width) * theImageFile.height * 3);
}

struct Case {
    const char* name;
    Bytes file;
    Bytes expected; // blue, green, red per pixel, top row first; empty: refused
};

std::vector<Case> Kinds() {
    std::vector<Case> c;
    // Descriptor 0 means bottom row first, so the stored second row (4,5,6) comes out first.
    c.push_back({"24-bit, bottom row first",
                 Cat(Header(2, 1, 2, 24, 0x00), {1, 2, 3, 4, 5, 6}),
                 {4, 5, 6, 1, 2, 3}});
    // 0x20 declares no alpha bits, so the fourth byte is not treated as alpha.
    c.push_back({"32-bit without alpha bits keeps the colour",
                 Cat(Header(2, 1, 1, 32, 0x20), {10, 20, 30, 0}),
                 {10, 20, 30}});
    // 0x28 declares 8 alpha bits, yet when every pixel's alpha is 0 the picture counts as opaque
    // rather than blank.
    c.push_back({"32-bit, alpha all zero means opaque",
                 Cat(Header(2, 1, 1, 32, 0x28), {10, 20, 30, 0}),
                 {10, 20, 30}});
    // Here one pixel has alpha 255, so alpha does count: the fully transparent first pixel lies on
    // white, and the opaque black one stays black.
    c.push_back({"32-bit, transparent lies on white",
                 Cat(Header(2, 2, 1, 32, 0x28), {0, 0, 0, 0, 0, 0, 0, 255}),
                 {255, 255, 255, 0, 0, 0}});
    // Little-endian 0x7FFF sets all three 5-bit channels to 31, which must reach 255. 0x8000 sets
    // only the top bit, which carries no colour.
    c.push_back({"16-bit white is full white, black is black",
                 Cat(Header(2, 2, 1, 16, 0x20), {0xFF, 0x7F, 0x00, 0x80}),
                 {255, 255, 255, 0, 0, 0}});
    // A 5-bit channel of 16 must come out as 132, with channels scaled so that 31 reaches 255.
    c.push_back({"16-bit channels spread over 0..255",
                 Cat(Header(2, 1, 1, 15, 0x20), {0x10, 0x42}), // r 16, g 16, b 16
                 {132, 132, 132}});
    // 0x82 is a run packet (high bit set) of 3 pixels. Two of them fill the first row and the
    // third starts the second. 0x00 is a raw packet of one pixel.
    c.push_back({"RLE 24-bit run crossing the row end",
                 Cat(Header(10, 2, 2, 24, 0x20), {0x82, 9, 8, 7, 0x00, 1, 2, 3}),
                 {9, 8, 7, 9, 8, 7, 9, 8, 7, 1, 2, 3}});
    // Two map entries come first, then indices 1 and 0 pick them in swapped order.
    c.push_back({"colour-mapped through a 24-bit map",
                 Cat(Header(1, 2, 1, 8, 0x20, 2, 24), {1, 2, 3, 4, 5, 6, 1, 0}),
                 {4, 5, 6, 1, 2, 3}});
    // The one 16-bit entry, 0x7C00, has only red set, at 31, giving blue 0, green 0, red 255.
    c.push_back({"colour-mapped through a 16-bit map",
                 Cat(Header(1, 1, 1, 8, 0x20, 1, 16), {0x00, 0x7C, 0}),
                 {0, 0, 255}});
    c.push_back(
        {"grey without a map", Cat(Header(3, 2, 1, 8, 0x20), {0, 200}), {0, 0, 0, 200, 200, 200}});
    // 0x82 repeats grey 77 three times, and each grey is widened to equal blue, green and red.
    c.push_back({"grey RLE",
                 Cat(Header(11, 3, 1, 8, 0x20), {0x82, 77}),
                 {77, 77, 77, 77, 77, 77, 77, 77, 77}});
    // Pixels are grey-alpha pairs. Grey 0 with alpha 0 lies on white, and grey 100 with alpha 255
    // stays 100.
    c.push_back({"16-bit grey with alpha lies on white",
                 Cat(Header(3, 2, 1, 16, 0x28), {0, 0, 100, 255}),
                 {255, 255, 255, 100, 100, 100}});
    // Width 3 takes one whole byte per row, read from the top bit. 0xA0 gives 1,0,1 (white, black,
    // white) and 0x40 gives 0,1,0.
    c.push_back({"1-bit rows of whole bytes, 1 is white",
                 Cat(Header(3, 3, 2, 1, 0x20), {0xA0, 0x40}),
                 {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}});
    {
        // A true-colour file that carries a colour map: the map is skipped.
        Bytes f = Header(2, 1, 1, 24, 0x20, 2, 24);
        // Two 3-byte map entries of 9 come first and must be skipped to reach the pixel 1,2,3.
        f = Cat(f, {9, 9, 9, 9, 9, 9, 1, 2, 3});
        c.push_back({"true colour skips its colour map", f, {1, 2, 3}});
    }
    {
        // 300 map entries: the first 256 are kept, the pixels follow all 300.
        Bytes f = Header(1, 1, 1, 8, 0x20, 300, 24);
        for (int i = 0; i < 300; ++i)
            f = Cat(f, {u8(i), u8(i), u8(i)});
        // The one pixel, index 255, follows all 900 map bytes and picks entry 255, whose grey is
        // 255, so the pixel is white.
        f.push_back(255);
        c.push_back({"a map of 300 entries", f, {255, 255, 255}});
    }
    return c;
}

// Headers that must be refused without reading or writing out of bounds.
std::vector<Case> Hostile() {
    std::vector<Case> c;
    // One byte short of the 18-byte header.
    c.push_back({"shorter than a header", Bytes(17, 0), {}});
    // 65535 by 65535 pixels at 3 bytes each would need about 12.9 GB, while the file holds 3 bytes
    // of pixels.
    c.push_back({"huge raw picture", Cat(Header(2, 65535, 65535, 24, 0), {1, 2, 3}), {}});
    c.push_back({"huge RLE picture", Cat(Header(10, 65535, 65535, 32, 0), {0xFF, 1, 2, 3, 4}), {}});
    // One run of 2 pixels for a 16-pixel picture: the data stops before the picture is full.
    c.push_back({"RLE data ends early", Cat(Header(10, 4, 4, 24, 0), {0x81, 1, 2, 3}), {}});
    // Raw packet 0x03 promises 4 pixels, but only one follows.
    c.push_back({"RLE raw packet ends early", Cat(Header(10, 4, 1, 24, 0), {0x03, 1, 2, 3}), {}});
    c.push_back({"pixel depth 12", Cat(Header(2, 1, 1, 12, 0), {1, 2}), {}});
    c.push_back({"pixel depth 0", Cat(Header(2, 1, 1, 0, 0), {}), {}});
    c.push_back(
        {"mapped with 16-bit indices", Cat(Header(1, 1, 1, 16, 0, 1, 24), {1, 2, 3, 0, 0}), {}});
    c.push_back({"map entries of 8 bits", Cat(Header(1, 1, 1, 8, 0, 2, 8), {1, 2, 0}), {}});
    // 65535 entries of 4 bytes would run far past the single byte that follows the header.
    c.push_back({"map longer than the file", Cat(Header(1, 1, 1, 8, 0, 65535, 32), {0}), {}});
    c.push_back({"1-bit run-length", Cat(Header(11, 8, 1, 1, 0), {0x80, 0xFF}), {}});
    // Width 9 needs two bytes per row, four in all, but only three are given.
    c.push_back({"1-bit rows cut short", Cat(Header(3, 9, 2, 1, 0), {0xFF, 0xFF, 0xFF}), {}});
    c.push_back({"zero height", Cat(Header(2, 4, 0, 24, 0), {}), {}});
    c.push_back({"unknown type", Cat(Header(33, 1, 1, 24, 0), {1, 2, 3}), {}});
    {
        Bytes f = Cat(Header(2, 1, 1, 24, 0), {1, 2, 3});
        // Byte 10 is the low byte of the y origin, and a non-zero origin must be refused.
        f[10] = 1; // y origin
        c.push_back({"y origin not 0", f, {}});
    }
    {
        Bytes f = Cat(Header(2, 1, 1, 24, 0), {1, 2, 3});
        // Byte 0 is the image ID length, and 200 bytes of ID cannot fit in the 3 bytes after the
        // header.
        f[0] = 200; // an image ID longer than the file
        c.push_back({"image ID past the end", f, {}});
    }
    return c;
}

TEST(ImageFileTga, DecodesEveryKindTopRowFirst) {
    for (const Case& tc : Kinds()) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(Decode(tc.file), tc.expected);
    }
}

TEST(ImageFileTga, RefusesHostileHeadersWithAReason) {
    for (const Case& tc : Hostile()) {
        SCOPED_TRACE(tc.name);
        EXPECT_TRUE(Decode(tc.file).empty());
        // A refusal must also leave no pixels behind in theImageFile and must set an error text.
        EXPECT_EQ(theImageFile.pixels, nullptr);
        EXPECT_STRNE(theImageFile.error, "");
        // The 8-bit reader refuses them as well.
        EXPECT_EQ(theImageFile.DecodeTGA8(tc.file.data(), tc.file.size()), nullptr);
    }
}

// Reads a little-endian 32-bit value, the form the TGA extension area and footer use for offsets.
u32 U32At(const Bytes& b, size_t at) {
    return u32(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (u32(b[at + 3]) << 24));
}

TEST(ImageFileTga, WriterBytesForOnePixel) {
    const u8 pixel[3] = {1, 2, 3};
    Bytes f;
    // One pixel encodes to 547 bytes. That is the 18-byte header, one 4-byte packet, the 495-byte
    // extension area, a 4-byte scan-line table for the single row and the 26-byte footer.
    ASSERT_TRUE(CImageFile::EncodeTGA(pixel, 1, 1, f));
    ASSERT_EQ(f.size(), 547u);
    // The header is type 10, run-length true colour, with descriptor 0, so rows are stored bottom
    // first.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 18), Header(10, 1, 1, 24, 0));
    // 0x80 is a run packet of one pixel, followed by its three colour bytes as given.
    EXPECT_EQ(Bytes(f.begin() + 18, f.begin() + 22), (Bytes{0x80, 1, 2, 3}));
    const size_t e = 22;
    // The extension area starts at e with its own size, 495, stored little-endian.
    EXPECT_EQ(f[e], 0xEF);
    EXPECT_EQ(f[e + 1], 0x01);
    // The software ID field at offset 426 of the extension area, padded with spaces.
    EXPECT_EQ(std::string(f.begin() + e + 426, f.begin() + e + 440), "VEL Frame     ");
    EXPECT_EQ(Bytes(f.begin() + e + 467, f.begin() + e + 470), (Bytes{0x10, 0x00, 0x2E}));
    // Offsets 474 and 476 of the extension area hold the pixel aspect ratio's numerator and
    // denominator.
    EXPECT_EQ(f[e + 474], 17);
    EXPECT_EQ(f[e + 476], 20);
    // Offset 490 points to the scan-line table, which sits right after the extension area. Its
    // single entry gives 18, where row 0's packets begin.
    EXPECT_EQ(U32At(f, e + 490), e + 495);
    EXPECT_EQ(U32At(f, e + 495), 18u);
    // Then comes the footer: the extension area offset e, a developer area offset of 0, and the
    // signature with its dot and closing zero byte.
    EXPECT_EQ(U32At(f, e + 499), e);
    EXPECT_EQ(U32At(f, e + 503), 0u);
    EXPECT_EQ(std::string(f.begin() + e + 507, f.end()), std::string("TRUEVISION-XFILE.\0", 18));
}

TEST(ImageFileTga, WriterRunsStopAt128AndAtRowEnds) {
    struct RunCase {
        u32 w, h;
        Bytes packetHeads;
    };
    // Traced: 300 pixels split into 128+128+44, so the heads are 0xFF, 0xFF and 0x80|43 = 0xAB.
    // 129 splits into 128+1. For 3×2, each row gets its own run of 3 (0x82), because runs stop at
    // a row's end.
    for (const RunCase& rc : {RunCase{300, 1, {0xFF, 0xFF, 0xAB}}, RunCase{129, 1, {0xFF, 0x80}},
                              RunCase{3, 2, {0x82, 0x82}}}) {
        // Every byte is 7, so all pixels match and each row encodes as runs only, 4 bytes per
        // packet.
        const Bytes picture(size_t(rc.w) * rc.h * 3, 7);
        Bytes f;
        ASSERT_TRUE(CImageFile::EncodeTGA(picture.data(), rc.w, rc.h, f));
        Bytes heads;
        for (size_t i = 0; i < rc.packetHeads.size(); ++i)
            heads.push_back(f[18 + 4 * i]);
        EXPECT_EQ(heads, rc.packetHeads) << rc.w << " x " << rc.h;
        const size_t e = 18 + 4 * rc.packetHeads.size();
        // The size is the packets plus the 495-byte extension area, a 4-byte scan-line entry per
        // row and the 26-byte footer.
        EXPECT_EQ(f.size(), e + 495 + 4 * rc.h + 26);
        // Scan-line table: row r starts after the packets of the rows before it.
        const size_t perRow = rc.packetHeads.size() / rc.h;
        for (u32 r = 0; r < rc.h; ++r)
            EXPECT_EQ(U32At(f, e + 495 + 4 * r), 18 + 4 * perRow * r);
    }
    Bytes f;
    const u8 px[3] = {};
    // The header's width field has 16 bits, so 65536 cannot be stored.
    EXPECT_FALSE(CImageFile::EncodeTGA(px, 65536, 1, f)) << "wider than a TGA can say";
    EXPECT_FALSE(CImageFile::EncodeTGA(nullptr, 1, 1, f));
}

// A bottom-row-first picture with distinct colours in each corner.
Bytes Picture(u32 w, u32 h) {
    Bytes p(size_t(w) * h * 3);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            u8* q = &p[(size_t(y) * w + x) * 3];
            // Blue rises by 40 with x and green by 60 with y, while red is 250 in the left half
            // and 10 in the right, so every corner differs.
            q[0] = u8(x * 40);
            q[1] = u8(y * 60);
            q[2] = u8(x < w / 2 ? 250 : 10);
        }
    return p;
}

// The same picture top row first, as the readers give it.
Bytes TopFirst(const Bytes& p, u32 w, u32 h) {
    // Row y of the result is row h-1-y of p.
    Bytes t(p.size());
    for (u32 y = 0; y < h; ++y)
        std::copy(p.begin() + size_t(h - 1 - y) * w * 3, p.begin() + size_t(h - y) * w * 3,
                  t.begin() + size_t(y) * w * 3);
    return t;
}

std::string Temp(const char* name) {
    return harness::ProcessTempDir() + name;
}

bool HaveConvert() {
    // A non-zero exit status means ImageMagick's convert is not available, and the library checks
    // are skipped.
    return std::system("convert -version > /dev/null 2>&1") == 0;
}

// ImageMagick's own view of a file: "w h r,g,b" of pixel (x, y).
std::string Identify(const std::string& path, int x, int y) {
    // The library keeps TGA rows as stored and only notes the orientation;
    // -auto-orient turns them upright as the file's header says.
    const std::string cmd = "convert '" + path + "' -auto-orient -format '%w %h %[fx:int(255*p{" +
                            std::to_string(x) + "," + std::to_string(y) +
                            "}.r+.5)],%[fx:int(255*p{" + std::to_string(x) + "," +
                            std::to_string(y) + "}.g+.5)],%[fx:int(255*p{" + std::to_string(x) +
                            "," + std::to_string(y) + "}.b+.5)]' info:";
    // Reads up to 255 bytes of convert's output. A failed popen gives an empty string, which then
    // fails the comparison.
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    return std::string(buf, n);
}

TEST(ImageFileSave, WrittenFilesReadBackHereAndInTheLibrary) {
    const u32 w = 6, h = 4;
    const Bytes picture = Picture(w, h);
    const Bytes expected = TopFirst(picture, w, h);
    // Each extension goes to its own writer, and round.TGA must save the same way as round.tga.
    for (const char* name : {"round.tga", "round.TGA", "round.png", "round.bmp", "round.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = Temp(name);
        ASSERT_EQ(theImageFile.Save(path.c_str(), picture.data(), w, h), 1) << theImageFile.error;
        const u8* got = theImageFile.Load(path.c_str());
        ASSERT_NE(got, nullptr) << theImageFile.error;
        ASSERT_EQ(theImageFile.width, w);
        ASSERT_EQ(theImageFile.height, h);
        EXPECT_EQ(Bytes(got, got + expected.size()), expected);
        if (HaveConvert()) {
            // Top-left pixel: x 0, top row = the buffer's last row (y 3).
            EXPECT_EQ(Identify(path, 0, 0), "6 4 250,180,0");
            EXPECT_EQ(Identify(path, 5, 3), "6 4 10,0,200");
        }
        std::remove(path.c_str());
    }
    // JPEG is lossy: size, orientation and colours within a margin.
    const Bytes flat(size_t(16) * 16 * 3, 0);
    Bytes halves = flat;
    // The buffer is bottom row first, so its first half is the bottom eight rows.
    for (size_t i = 0; i < halves.size() / 2; ++i)
        halves[i] = 255; // bottom half white
    const std::string jpg = Temp("round.jpg");
    ASSERT_EQ(theImageFile.Save(jpg.c_str(), halves.data(), 16, 16), 1);
    const u8* got = theImageFile.Load(jpg.c_str());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(theImageFile.width, 16u);
    // got is top row first: got[0] is the top-left pixel, and 15·16·3 is where the bottom row
    // starts.
    EXPECT_LT(got[0], 20) << "top row dark";
    EXPECT_GT(got[15 * 16 * 3], 235) << "bottom row white";
    std::remove(jpg.c_str());
}

TEST(ImageFileSave, RefusalsAndWriteFailuresAreReported) {
    const Bytes picture = Picture(2, 2);
    // A missing extension, a null picture and a zero width are each refused with 0.
    EXPECT_EQ(theImageFile.Save(Temp("noextension").c_str(), picture.data(), 2, 2), 0);
    EXPECT_EQ(theImageFile.Save(Temp("empty.png").c_str(), nullptr, 2, 2), 0);
    EXPECT_EQ(theImageFile.Save(Temp("empty.png").c_str(), picture.data(), 0, 2), 0);
    for (const char* path : {"/nonexistent/folder/a.tga", "/nonexistent/folder/a.png"}) {
        EXPECT_EQ(theImageFile.Save(path, picture.data(), 2, 2), 0) << path;
        EXPECT_STRNE(theImageFile.error, "");
    }
    EXPECT_EQ(theImageFile.Save(Temp("x.nosuchtype").c_str(), picture.data(), 2, 2), 0);
}

// Loads path and checks the colours (blue, green, red) of its top-left and
// bottom-right pixels.
void ExpectCorners(const std::string& path, const int (&topLeft)[3], const int (&bottomRight)[3],
                   int tolerance) {
    const u8* p = theImageFile.Load(path.c_str());
    ASSERT_NE(p, nullptr) << theImageFile.error;
    const u32 w = theImageFile.width, h = theImageFile.height;
    // The last pixel starts at (w·h−1)·3.
    const u8* last = p + (size_t(w) * h - 1) * 3;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(p[c], topLeft[c], tolerance) << "top-left channel " << c;
        EXPECT_NEAR(last[c], bottomRight[c], tolerance) << "bottom-right channel " << c;
    }
}

// Files made by ImageMagick's convert: each decodes to the expected corner
// colours (blue, green, red of the top-left and bottom-right pixels).
TEST(ImageFileLoad, ReadsFilesMadeByTheLibrary) {
    if (!HaveConvert()) GTEST_SKIP() << "convert is not installed";
    struct MadeCase {
        const char* name;
        const char* make; // convert arguments before the output path
        int topLeft[3], bottomRight[3];
        int tolerance;
    };
    // A transparent background (xc:none) must read as white, and only the lossy JPEG and CMYK
    // files get a colour tolerance.
    const MadeCase cases[] = {
        {"grey.png",
         "-size 4x3 gradient:black-white -colorspace Gray",
         {0, 0, 0},
         {255, 255, 255},
         0},
        {"rgba.png",
         "-size 4x3 xc:none -fill 'rgba(255,0,0,1)' -draw 'point 3,2'",
         {255, 255, 255},
         {0, 0, 255},
         0},
        {"plain.bmp",
         "-size 4x3 xc:'rgb(10,20,30)' -fill blue -draw 'point 3,2'",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"photo.jpg",
         "-size 16x16 xc:white -fill black -draw 'rectangle 8,8 15,15'",
         {255, 255, 255},
         {0, 0, 0},
         12},
        {"cmyk.jpg",
         "-size 16x16 xc:white -fill black -draw 'rectangle 8,8 15,15' -colorspace CMYK",
         {255, 255, 255},
         {0, 0, 0},
         16},
        {"raw.tga",
         "-orient TopLeft -size 4x3 xc:'rgb(10,20,30)' -fill blue -draw 'point 3,2' -compress None",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"rle.tga",
         "-orient TopLeft -size 4x3 xc:'rgb(10,20,30)' -fill blue -draw 'point 3,2' -compress RLE",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"mapped.tga",
         "-orient TopLeft -size 4x3 xc:'rgb(10,20,30)' -fill blue -draw 'point 3,2' -type Palette",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"alpha.tga",
         "-orient TopLeft -size 4x3 xc:none -fill 'rgb(0,255,0)' -draw 'point 3,2'",
         {255, 255, 255},
         {0, 255, 0},
         0},
        {"sixteen.tga",
         "-orient TopLeft -size 4x3 xc:white -fill black -draw 'point 3,2' -depth 5 -define "
         "tga:bits-per-pixel=16",
         {255, 255, 255},
         {0, 0, 0},
         0},
    };
    for (const MadeCase& mc : cases) {
        SCOPED_TRACE(mc.name);
        const std::string path = Temp(mc.name);
        // The make arguments go to the shell unquoted, so their own quotes shape the command. Only
        // the output path is quoted here.
        const std::string cmd = std::string("convert ") + mc.make + " '" + path + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        ExpectCorners(path, mc.topLeft, mc.bottomRight, mc.tolerance);
        std::remove(path.c_str());
    }
    EXPECT_EQ(theImageFile.Load(Temp("missing.png").c_str()), nullptr);
}

// Files made by Pillow, whose TGA writer stores rows bottom first and writes
// 1-bit and grey-with-alpha layouts of its own: each decodes to the expected
// corner colours (blue, green, red), with the top row first.
TEST(ImageFileLoad, ReadsFilesMadeByPillow) {
    if (std::system("/usr/bin/python3 -c 'import PIL' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Pillow is not installed";
    struct PillowCase {
        const char* name;
        const char* make; // Python making `im` (4 x 3) for im.save(path, **opts)
        const char* opts;
        int topLeft[3], bottomRight[3];
        int tolerance;
    };
    // Every picture but the photo is white with its bottom-right pixel set.
    const PillowCase cases[] = {
        {"grey.png",
         "im = Image.new('L', (4, 3), 255); im.putpixel((3, 2), 0)",
         "",
         {255, 255, 255},
         {0, 0, 0},
         0},
        {"rgba.png",
         "im = Image.new('RGBA', (4, 3), (0, 0, 0, 0)); im.putpixel((3, 2), (255, 0, 0, 255))",
         "",
         {255, 255, 255},
         {0, 0, 255},
         0},
        {"mapped.png",
         "im = Image.new('RGB', (4, 3), (10, 20, 30)); im.putpixel((3, 2), (0, 0, 255)); "
         "im = im.convert('P', palette=Image.ADAPTIVE, colors=4)",
         "",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"sixteen.png",
         "im = Image.new('I;16', (4, 3), 65535); im.putpixel((3, 2), 0)",
         "",
         {255, 255, 255},
         {0, 0, 0},
         0},
        {"photo.jpg",
         "im = Image.new('RGB', (16, 16), (255, 255, 255)); "
         "im.paste((0, 0, 0), (8, 8, 16, 16))",
         "quality=95",
         {255, 255, 255},
         {0, 0, 0},
         12},
        {"plain.bmp",
         "im = Image.new('RGB', (4, 3), (10, 20, 30)); im.putpixel((3, 2), (0, 0, 255))",
         "",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"raw.tga",
         "im = Image.new('RGB', (4, 3), (10, 20, 30)); im.putpixel((3, 2), (0, 0, 255))",
         "",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"rle.tga",
         "im = Image.new('RGB', (4, 3), (10, 20, 30)); im.putpixel((3, 2), (0, 0, 255))",
         "compression='tga_rle'",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"rgba.tga",
         "im = Image.new('RGBA', (4, 3), (0, 0, 0, 0)); im.putpixel((3, 2), (0, 255, 0, 255))",
         "",
         {255, 255, 255},
         {0, 255, 0},
         0},
        {"mapped.tga",
         "im = Image.new('P', (4, 3), 1); im.putpalette([0, 0, 0, 10, 20, 30, 0, 0, 255]); "
         "im.putpixel((3, 2), 2)",
         "",
         {30, 20, 10},
         {255, 0, 0},
         0},
        {"grey.tga",
         "im = Image.new('L', (4, 3), 255); im.putpixel((3, 2), 0)",
         "",
         {255, 255, 255},
         {0, 0, 0},
         0},
        {"greyalpha.tga",
         "im = Image.new('LA', (4, 3), (255, 255)); im.putpixel((3, 2), (0, 255))",
         "",
         {255, 255, 255},
         {0, 0, 0},
         0},
        {"onebit.tga",
         "im = Image.new('1', (4, 3), 1); im.putpixel((3, 2), 0)",
         "",
         {255, 255, 255},
         {0, 0, 0},
         0},
    };
    for (const PillowCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        const std::string path = Temp(pc.name);
        const std::string script = Temp("make_picture.py");
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The script imports Pillow, runs make to build im and saves it to argv[1]. It adds ', '
        // and opts only when opts is not empty, for example im.save(sys.argv[1], quality=95).
        std::fprintf(f, "import sys\nfrom PIL import Image\n%s\nim.save(sys.argv[1]%s%s)\n",
                     pc.make, pc.opts[0] ? ", " : "", pc.opts);
        std::fclose(f);
        const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        ExpectCorners(path, pc.topLeft, pc.bottomRight, pc.tolerance);
        std::remove(path.c_str());
        std::remove(script.c_str());
    }
}

// The colours of a PNG file's PLTE chunk, red, green, blue per entry; empty
// when it has none.
Bytes PaletteOf(const std::string& path) {
    const std::string file = harness::ReadFile(path);
    // A PNG starts with an 8-byte signature. Each chunk then holds a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC, so the next chunk starts 12 + n bytes on.
    for (size_t i = 8; i + 8 <= file.size();) {
        const size_t n = size_t(u8(file[i])) << 24 | size_t(u8(file[i + 1])) << 16 |
                         size_t(u8(file[i + 2])) << 8 | size_t(u8(file[i + 3]));
        // The bound check stops a bad length from reading past the end of the file.
        if (file.compare(i + 4, 4, "PLTE") == 0 && i + 8 + n <= file.size())
            return Bytes(file.begin() + i64(i) + 8, file.begin() + i64(i + 8 + n));
        i += 12 + n;
    }
    return {};
}

TEST(ImageFileSave, ASheetSavedAsPNGReadsBackAsTheColoursItShowsInTheOrderTheyAppear) {
    // Each sheet is written from its indices and read back by the image
    // library; the pixels must be those of the sheet in its palette's
    // colours, as the picture written through the library gives them, and
    // the palette the colours in the order they first appear, white added
    // for the background while there is room.
    struct SheetCase {
        const char* name;
        u32 w, h;
        std::function<u8(u32 x, u32 y)> index;
        std::function<std::array<u8, 3>(int i)> colour; // red, green, blue
        std::vector<int> order;                         // indices, as they first appear
        bool whiteAdded;
    };
    // Case one, traced on row 0: x 0 and 1 satisfy (x+2y)%17<2 and give 64 and 65, and x 2 gives
    // 127. Then x 17 and 18 give 66 and 67, and x 34 gives 68. Six colours leave room for white.
    const SheetCase cases[] = {
        {"pen lines on paper",
         90,
         70,
         [](u32 x, u32 y) { return u8((x + 2 * y) % 17 < 2 ? 64 + x % 5 : 127); },
         [](int i) {
             return std::array<u8, 3>{u8(i), u8(255 - i), u8(i * 7)};
         },
         {64, 65, 127, 66, 67, 68},
         true},
        {"two indices of one colour share an entry",
         5,
         2,
         [](u32 x, u32 y) { return u8(y == 0 ? 10 + x % 2 : 12); },
         [](int i) {
             // Index 11 gets index 10's colour, so the two share one palette entry, and only 10
             // and 12 appear in the order.
             return std::array<u8, 3>{u8(i == 11 ? 10 : i), 2, 3};
         },
         {10, 12},
         true},
        {"white used",
         3,
         1,
         [](u32 x, u32) { return u8(x == 1 ? 255 : 0); },
         [](int i) {
             // Index 255 is grey 255, which is white itself, so no extra white entry is added.
             return std::array<u8, 3>{u8(i), u8(i), u8(i)};
         },
         {0, 255},
         false},
        {"every colour, no room for white",
         16,
         16,
         [](u32 x, u32 y) { return u8(y * 16 + x); },
         [](int i) {
             // All 256 indices are used and none is white, since 255 gets blue 7. The palette is
             // therefore full, in index order, with no room for white.
             return std::array<u8, 3>{u8(i), 0, u8(i == 255 ? 7 : 9)};
         },
         {},
         false},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes sheet(size_t(c.w) * c.h), palette(768), picture;
        for (u32 y = 0; y < c.h; ++y)
            for (u32 x = 0; x < c.w; ++x)
                sheet[size_t(y) * c.w + x] = c.index(x, y);
        for (int i = 0; i < 256; ++i) {
            const std::array<u8, 3> rgb = c.colour(i);
            std::copy(rgb.begin(), rgb.end(), palette.begin() + i * 3);
        }
        const std::string direct = Temp("sheet.png"), through = Temp("through.png");
        ASSERT_EQ(
            theImageFile.SaveSheet(direct.c_str(), sheet.data(), c.w, c.h, palette.data(), picture),
            1)
            << theImageFile.error;
        // PictureFromSheet gives the sheet as 24-bit pixels, bottom row first. Saving that through
        // Save and reading it back gives the library's version to compare against.
        Bytes bottomFirst(sheet.size() * 3);
        PictureFromSheet(sheet.data(), c.w, c.h, palette.data(), bottomFirst.data());
        ASSERT_EQ(theImageFile.Save(through.c_str(), bottomFirst.data(), c.w, c.h), 1);
        const u8* got = theImageFile.Load(through.c_str());
        ASSERT_NE(got, nullptr);
        const Bytes library(got, got + bottomFirst.size());
        got = theImageFile.Load(direct.c_str());
        ASSERT_NE(got, nullptr) << theImageFile.error;
        ASSERT_EQ(theImageFile.width, c.w);
        ASSERT_EQ(theImageFile.height, c.h);
        // The sheet's PNG must read back as that picture turned top row first, and must match the
        // library route byte for byte.
        EXPECT_EQ(Bytes(got, got + bottomFirst.size()), TopFirst(bottomFirst, c.w, c.h));
        EXPECT_EQ(Bytes(got, got + bottomFirst.size()), library);

        Bytes want;
        std::vector<int> order = c.order;
        // An empty order stands for every index in turn.
        if (order.empty())
            for (int i = 0; i < 256; ++i)
                order.push_back(i);
        for (int i : order)
            want.insert(want.end(), palette.begin() + i * 3, palette.begin() + i * 3 + 3);
        if (c.whiteAdded) want.insert(want.end(), {255, 255, 255});
        EXPECT_EQ(PaletteOf(direct), want);
        std::remove(direct.c_str());
        std::remove(through.c_str());
    }
}

TEST(ImageFileSave, ASheetThatCannotBeWrittenLeavesNoFileAndSaysWhy) {
    const Bytes sheet(4, 127), palette(768, 40);
    Bytes picture;
    // The folder does not exist, so both the PNG and the TGA sheet must fail with an error text. A
    // null sheet is refused as well.
    for (const char* path : {"/nonexistent/folder/a.png", "/nonexistent/folder/a.tga"}) {
        EXPECT_EQ(theImageFile.SaveSheet(path, sheet.data(), 2, 2, palette.data(), picture), 0);
        EXPECT_STRNE(theImageFile.error, "") << path;
    }
    EXPECT_EQ(
        theImageFile.SaveSheet(Temp("none.png").c_str(), nullptr, 2, 2, palette.data(), picture),
        0);
}

} // namespace
