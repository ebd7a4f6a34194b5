// The 8-bit TGA reader: hand-made files for each image type and orientation,
// damaged files, and files written by ImageMagick's convert.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filereq/image_file.h"
#include "shell/platform/safe_file.h"
#include "tests/harness/harness.h"

namespace {

using Bytes = std::vector<u8>;

// Holds the header fields of an 8-bit TGA file together with its image ID, colour map and pixel
// bytes. The defaults are type 1 (colour-mapped) and descriptor 0x20, the bit that puts the top
// row first. Encode writes the 18-byte header and then the ID, the map and the pixels in that
// order. The reader has to skip the ID and map bytes to reach the pixels.
struct Tga {
    u8 type = 1;
    u16 mapFirst = 0, mapLength = 0;
    u8 mapBits = 24;
    u16 xOrigin = 0, yOrigin = 0, width = 0, height = 0;
    u8 descriptor = 0x20;
    Bytes id, map, data;

    Bytes Encode() const {
        Bytes b;
        // TGA header fields are little-endian, so the low byte goes first: 300 is written as 0x2C,
        // 0x01.
        auto u16le = [&](u16 v) {
            b.push_back(u8(v));
            b.push_back(u8(v >> 8));
        };
        b.push_back(u8(id.size()));
        // The colour-map type byte comes from mapLength alone, so grey cases with no map write 0.
        // mapLength is never checked against map.size(), which lets cases promise more entries
        // than they carry.
        b.push_back(mapLength ? 1 : 0);
        b.push_back(type);
        u16le(mapFirst);
        u16le(mapLength);
        b.push_back(mapBits);
        u16le(xOrigin);
        u16le(yOrigin);
        u16le(width);
        u16le(height);
        // The pixel depth byte is always 8, whatever the image type.
        b.push_back(8);
        b.push_back(descriptor);
        b.insert(b.end(), id.begin(), id.end());
        b.insert(b.end(), map.begin(), map.end());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

// A colour map of n entries, entry i = (blue i, green 2i, red 3i).
Bytes Map(int n) {
    // Components are written blue, green, red, and u8 wraps them: entry 255 has green 510 - 256 =
    // 254.
    Bytes m;
    for (int i = 0; i < n; ++i) {
        m.push_back(u8(i));
        m.push_back(u8(2 * i));
        m.push_back(u8(3 * i));
    }
    return m;
}

// A null result from DecodeTGA8 becomes an empty vector, which is the refusal value in DecodeCase.
// Otherwise width * height bytes are copied, using the dimensions the decoder left in
// theImageFile.
Bytes Decode(const Tga& t) {
    const Bytes file = t.Encode();
    const u8* p = theImageFile.DecodeTGA8(file.data(), file.size());
    if (!p) return {};
    return Bytes(p, p + size_t(theImageFile.width) * theImageFile.height);
}

struct DecodeCase {
    const char* name;
    Tga tga;
    Bytes expected; // empty: the file must be refused
};

// mapLength is map.size() / 3, so entries are 24-bit: Map(4) gives 12 bytes and length 4. Cases
// that need another count set mapLength afterwards.
Tga Make(u8 type, u16 w, u16 h, u8 descriptor, Bytes map, Bytes data) {
    Tga t;
    t.type = type;
    t.width = w;
    t.height = h;
    t.descriptor = descriptor;
    t.mapLength = u16(map.size() / 3);
    t.map = std::move(map);
    t.data = std::move(data);
    return t;
}

// Expected bytes are always top row first. For the bottom-first 3x2 case below, the stored rows
// {0,1,2} then {3,2,1} come out as {3,2,1,0,1,2}.
std::vector<DecodeCase> Cases() {
    std::vector<DecodeCase> c;
    // Raw indices, top row first and bottom row first.
    c.push_back(
        {"mapped, top first", Make(1, 3, 2, 0x20, Map(4), {0, 1, 2, 3, 2, 1}), {0, 1, 2, 3, 2, 1}});
    c.push_back({"mapped, bottom first",
                 Make(1, 3, 2, 0x00, Map(4), {0, 1, 2, 3, 2, 1}),
                 {3, 2, 1, 0, 1, 2}});
    // Grey type 3 has no map, and its three stored rows {1,2},{3,4},{5,6} are reversed.
    c.push_back(
        {"grey, bottom first", Make(3, 2, 3, 0x00, {}, {1, 2, 3, 4, 5, 6}), {5, 6, 3, 4, 1, 2}});
    // Run-length: a run crossing the row end, then a raw packet.
    c.push_back({"mapped RLE across rows",
                 Make(9, 3, 2, 0x20, Map(8), {0x83, 7, 0x01, 5, 6}),
                 {7, 7, 7, 7, 5, 6}});
    // A packet byte with the high bit set is a run of (low 7 bits + 1) copies of the next byte,
    // and otherwise that many literal bytes follow. 0x81, 9 gives 9, 9 and 0x01, 1, 2 gives 1, 2.
    // Bottom first, the stream {9,9,1,2} becomes {1,2,9,9}. In the case above, 0x83 is a run of
    // four 7s spilling into the second row.
    c.push_back(
        {"grey RLE, bottom first", Make(11, 2, 2, 0x00, {}, {0x81, 9, 0x01, 1, 2}), {1, 2, 9, 9}});
    // Packets that reach past the last pixel are cut there.
    c.push_back({"RLE run beyond the picture", Make(9, 2, 1, 0x20, Map(2), {0xFF, 1}), {1, 1}});
    // 0x04 announces five raw pixels but only two fit, so only 1, 2 are kept. Likewise 0xFF, a run
    // of 128, is cut to two pixels.
    c.push_back({"RLE raw packet beyond the picture",
                 Make(11, 2, 1, 0x20, {}, {0x04, 1, 2, 3, 4, 5}),
                 {1, 2}});
    // An image ID is skipped.
    {
        Tga t = Make(1, 2, 1, 0x20, Map(3), {2, 0});
        t.id = {'h', 'i', '!'};
        c.push_back({"image ID skipped", t, {2, 0}});
    }
    // Damaged or unsupported files.
    c.push_back({"pixels cut short", Make(1, 3, 2, 0x20, Map(4), {0, 1, 2, 3}), {}});
    // A run of three 1s, then a raw packet of three with only one byte present: 4 of 6 pixels.
    c.push_back({"RLE cut short", Make(9, 3, 2, 0x20, Map(4), {0x82, 1, 0x02, 1}), {}});
    // 0x81 announces a run, but the file ends before its value byte.
    c.push_back({"RLE run value missing", Make(11, 2, 1, 0x20, {}, {0x81}), {}});
    {
        Tga t = Make(1, 1, 1, 0x20, Map(4), {});
        // Seven bytes are present where the four promised entries need twelve.
        t.map.resize(7); // the header still promises four entries
        c.push_back({"colour map cut short", t, {}});
    }
    // Types 2 and 10 must be refused even though the depth byte says 8.
    c.push_back({"true colour type", Make(2, 1, 1, 0x20, {}, {1, 2, 3}), {}});
    c.push_back({"true colour RLE type", Make(10, 1, 1, 0x20, {}, {0x80, 1, 2, 3}), {}});
    c.push_back({"unknown type", Make(32, 1, 1, 0x20, {}, {0}), {}});
    // Zero width is refused even though the data is empty.
    c.push_back({"zero width", Make(1, 0, 4, 0x20, Map(2), {}), {}});
    {
        Tga t = Make(1, 1, 1, 0x20, Map(2), {0});
        // A non-zero y origin is refused.
        t.yOrigin = 1;
        c.push_back({"y origin not 0", t, {}});
    }
    {
        Tga t = Make(1, 1, 1, 0x20, Map(2), {0});
        t.mapFirst = 1;
        c.push_back({"colour map not starting at 0", t, {}});
    }
    {
        Tga t = Make(1, 1, 1, 0x20, Map(2), {0});
        // 12-bit entries take two bytes each, hence the 4-byte map. Such a map is expected to be
        // refused.
        t.mapBits = 12;
        t.map = Bytes(2 * 2, 0);
        c.push_back({"colour map entries of 12 bits", t, {}});
    }
    // Sizes the file cannot hold are refused before anything is allocated.
    c.push_back(
        {"huge raw picture in a tiny file", Make(1, 65535, 65535, 0x20, Map(2), {0, 0}), {}});
    // 65535 x 65535 is about 4.29e9 pixels from two data bytes.
    c.push_back(
        {"huge RLE picture in a tiny file", Make(9, 65535, 65535, 0x20, Map(2), {0xFF, 0}), {}});
    return c;
}

// After each refusal, pixels must also be null, so a refused case must not leave the previous
// case's picture in place.
TEST(ImageFileTga8, DecodesTypesOrientationsAndRefusesDamage) {
    for (const DecodeCase& tc : Cases()) {
        SCOPED_TRACE(tc.name);
        const Bytes got = Decode(tc.tga);
        EXPECT_EQ(got, tc.expected);
        if (tc.expected.empty()) {
            EXPECT_EQ(theImageFile.pixels, nullptr);
        }
    }
}

TEST(ImageFileTga8, PaletteFromTheMapOrAGreyRamp) {
    // Map entry 3 is (3, 6, 9) at palette offset 9. Entry 4 lies past the four-entry map and must
    // read 0.
    ASSERT_FALSE(Decode(Make(1, 1, 1, 0x20, Map(4), {3})).empty());
    EXPECT_EQ(theImageFile.palette[3 * 3 + 0], 3);
    EXPECT_EQ(theImageFile.palette[3 * 3 + 1], 6);
    EXPECT_EQ(theImageFile.palette[3 * 3 + 2], 9);
    EXPECT_EQ(theImageFile.palette[4 * 3 + 2], 0) << "entries beyond the map are cleared";

    // With no map the palette is expected to be a ramp with value i at index i. Only blue and red
    // are checked.
    ASSERT_FALSE(Decode(Make(3, 1, 1, 0x20, {}, {200})).empty());
    for (int i : {0, 17, 255}) {
        EXPECT_EQ(theImageFile.palette[i * 3 + 0], i);
        EXPECT_EQ(theImageFile.palette[i * 3 + 2], i);
    }
}

TEST(ImageFileTga8, LongColourMapKeepsFirst256AndFindsThePixelsAfterIt) {
    // Make's empty map gives length 0, so the length is set directly. Map(300) is 900 bytes, all
    // of which must be skipped to find {255, 7}, while only the first 256 entries are kept in the
    // palette.
    Tga t = Make(1, 2, 1, 0x20, {}, {255, 7});
    t.mapLength = 300;
    t.map = Map(300);
    ASSERT_EQ(Decode(t), (Bytes{255, 7}));
    EXPECT_EQ(theImageFile.palette[255 * 3 + 0], 255);
    EXPECT_EQ(theImageFile.palette[255 * 3 + 1], u8(2 * 255));
}

TEST(ImageFileTga8, MissingFileOrNoPathGivesNothing) {
    // A null path, a missing file, a null buffer and 17 bytes (one short of the header) must each
    // give null.
    EXPECT_EQ(theImageFile.LoadTGA8(nullptr), nullptr);
    EXPECT_EQ(theImageFile.LoadTGA8("/nonexistent/folder/picture.tga"), nullptr);
    EXPECT_EQ(theImageFile.DecodeTGA8(nullptr, 0), nullptr);
    const Bytes shortHeader(17, 0);
    EXPECT_EQ(theImageFile.DecodeTGA8(shortHeader.data(), shortHeader.size()), nullptr);
}

TEST(ImageFileTga8, ReadsAFileFromDisk) {
    const std::string path = harness::ProcessTempDir() + "tga8_disk.tga";
    // Two runs of two, values 2 then 1, bottom first. The bottom row {2,2} is stored first, so the
    // output is {1,1,2,2}.
    const Bytes file = Make(9, 2, 2, 0x00, Map(3), {0x81, 2, 0x81, 1}).Encode();
    std::string error;
    ASSERT_TRUE(WriteFileSafely(path.c_str(), file.data(), file.size(), &error)) << error;
    const u8* p = theImageFile.LoadTGA8(path.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{1, 1, 2, 2}));
    std::remove(path.c_str());
}

// Files written by ImageMagick: decoded indices through the decoded palette
// must give back the colours the picture was made of. The odd pixel sits in
// the middle row, which either row order keeps in place; the row order
// itself is pinned by the hand-made files above.
struct ConvertCase {
    const char* name;
    const char* args; // what convert draws, before the output file
};

TEST(ImageFileTga8, ReadsWhatImageMagickWrites) {
    // system returns non-zero when the probe command fails, and then the test is skipped.
    if (std::system("convert -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "convert is not installed";
    const ConvertCase cases[] = {
        {"palette, RLE",
         "-size 4x3 xc:red -fill blue -draw 'point 1,1' -type Palette -compress RLE"},
        {"palette, raw",
         "-size 4x3 xc:red -fill blue -draw 'point 1,1' -type Palette -compress None"},
        {"grey, RLE",
         "-size 4x3 xc:black -fill white -draw 'point 1,1' -type Grayscale -compress RLE"},
        {"grey, raw",
         "-size 4x3 xc:black -fill white -draw 'point 1,1' -type Grayscale -compress None"},
    };
    for (const ConvertCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The same path serves every case, so each convert overwrites the last file.
        const std::string path = harness::ProcessTempDir() + "tga8_convert.tga";
        const std::string cmd = std::string("convert ") + tc.args + " " + path;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const u8* p = theImageFile.LoadTGA8(path.c_str());
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(theImageFile.width, 4u);
        ASSERT_EQ(theImageFile.height, 3u);
        // rfind with position 0 only matches at the start, so this tests whether the name begins
        // with "grey".
        const bool grey = std::string(tc.name).rfind("grey", 0) == 0;
        // There are 4x3 = 12 pixels, and the drawn point (1,1) is index 1 * 4 + 1 = 5 in row-major
        // order.
        for (u32 i = 0; i < 12; ++i) {
            // Palette entries are three bytes, blue first, so index p[i] starts at 3 * p[i].
            const u8* bgr = theImageFile.palette + 3 * p[i];
            const bool odd = i == 5; // the pixel drawn differently
            if (grey) {
                // For grey only the blue byte is checked, as a white pixel gives 255 and black
                // gives 0.
                EXPECT_EQ(bgr[0], odd ? 255 : 0) << "pixel " << i;
            } else {
                EXPECT_EQ(bgr[0], odd ? 255 : 0) << "blue of pixel " << i;
                EXPECT_EQ(bgr[2], odd ? 0 : 255) << "red of pixel " << i;
            }
        }
        std::remove(path.c_str());
    }
}

} // namespace
