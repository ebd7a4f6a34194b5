// The settings format on its own: the writer's layout, the built-in factory
// image, the older layouts, and damaged or hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tests/settings/factory_record.h"

namespace {

// Reads a little-endian u32 starting at byte at; the caller keeps at + 3 inside b.
u32 U32At(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// Writes v lowest byte first, the same order U32At reads.
void PutU32(std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = u8(v >> (8 * i));
}

// Stores the float's raw bits, so NaN and infinity reach the bytes unchanged.
void PutF32(std::vector<u8>& b, size_t at, f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    PutU32(b, at, bits);
}

// A copy of the built-in image that tests can patch, insert into or cut.
std::vector<u8> Factory() {
    return std::vector<u8>(FactorySettingsImage, FactorySettingsImage + kSettingsImageSize);
}

// A record unlike the factory one in every field, to see what a read replaced.
SettingsRecord Marker() {
    SettingsRecord r;
    // Zeroing first makes padding equal, which SameBytes needs when it compares whole records.
    std::memset(&r, 0, sizeof r);
    for (auto& p : r.panels)
        p = {7, 7, 1, 1, {3}};
    for (auto& m : r.markingMenus)
        for (u32& f : m)
            f = 5;
    r.singleFunctions[0] = 5;
    r.stylusLower = r.stylusUpper = 5;
    r.board = {1, 2, 3, 4};
    std::strcpy(r.projectName, "before");
    r.inverseDisplay = 1;
    r.layoutInkColour = 9;
    return r;
}

// Compares raw bytes, padding included, so it only means something for records that were zeroed
// before they were filled.
bool SameBytes(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// The offset of each chunk in a file the writer writes.
const struct {
    const char* tag;
    size_t at;
    // For "PEP0" and "LIP0" this gives one record's size while the chunk carries five: 4100 + 8 +
    // 5 × 16 = 4188 where "LIP0" starts, and 4188 + 8 + 5 × 128 = 4836 where "LIG0" starts.
    u32 sizeField;
} kLayout[] = {
    {"USM0", 8, 616},   {"USM1", 632, 616},   {"USM2", 1256, 616}, {"USM3", 1880, 616},
    {"UM08", 2504, 32}, {"UM10", 2544, 32},   {"UM16", 2584, 32},  {"MAM0", 2624, 32},
    {"MAM1", 2664, 32}, {"RII0", 2704, 1024}, {"SIF1", 3736, 4},   {"SIF2", 3748, 4},
    {"SFON", 3760, 4},  {"MMON", 3772, 4},    {"SCLE", 3784, 16},  {"SC08", 3808, 16},
    {"SC10", 3832, 16}, {"SC16", 3856, 16},   {"PTH0", 3880, 128}, {"PTH1", 4016, 64},
    {"BLWH", 4088, 4},  {"PEP0", 4100, 16},   {"LIP0", 4188, 128}, {"LIG0", 4836, 4},
    {"LIG1", 4848, 4},  {"LIG2", 4860, 4},    {"LIG3", 4872, 4},   {"LIG4", 4884, 4},
    {"LIG5", 4896, 4},  {"OPT1", 4908, 1},    {"OPT2", 4917, 1},   {"OPT3", 4926, 1},
    {"OPT4", 4935, 1},
};

// Gives 0 for a tag that is not in the table; no chunk starts at 0 because the header is there.
size_t ChunkAt(const char* tag) {
    for (auto& c : kLayout)
        if (!std::strcmp(c.tag, tag)) return c.at;
    return 0;
}

TEST(SettingsImage, WriterLaysOutTheChunksAtTheirOffsets) {
    std::vector<u8> image = WriteSettingsImage(FactoryRecord());
    ASSERT_EQ(image.size(), kSettingsImageSize);
    EXPECT_EQ(0, std::memcmp(image.data(), "VELC", 4));
    // The last chunk, "OPT4", ends at 4935 + 8 + 1 = 4944, so the length field equals the whole
    // image.
    EXPECT_EQ(U32At(image, 4), 4944u);
    for (auto& c : kLayout) {
        EXPECT_EQ(0, std::memcmp(&image[c.at], c.tag, 4)) << c.tag;
        EXPECT_EQ(U32At(image, c.at + 4), c.sizeField) << c.tag;
    }
    // "SCLE" keeps left, right, top, bottom; the per-width chunks left, top,
    // right, bottom.
    EXPECT_EQ(U32At(image, 3784 + 8 + 4), 800u);
    // "SC10" data starts at 3840, and its third word is right: 1024.
    EXPECT_EQ(U32At(image, 3832 + 8 + 8), 1024u);
}

TEST(SettingsImage, FactoryImageIsWhatTheWriterWritesForTheFactorySettings) {
    std::vector<u8> written = WriteSettingsImage(FactoryRecord());
    ASSERT_EQ(written.size(), kSettingsImageSize);
    // ASSERT stops at the first differing byte, so the message names only that byte.
    for (size_t i = 0; i < kSettingsImageSize; i++)
        ASSERT_EQ(written[i], FactorySettingsImage[i]) << "first difference at byte " << i;
}

TEST(SettingsImage, ReadingTheFactoryImageGivesEveryFactoryValue) {
    // Starting from the marker record, a field the read did not replace would show a marker value
    // in the comparison.
    SettingsRecord rec = Marker();
    ASSERT_EQ(ReadSettingsImage(FactorySettingsImage, kSettingsImageSize, 800, 600, rec),
              SettingsLayout::Tagged);
    SettingsRecord want = FactoryRecord();
    std::memcpy(want.projectsPath, rec.projectsPath, sizeof want.projectsPath); // never read
    EXPECT_TRUE(SameBytes(&rec, &want, sizeof rec));
    // All five pen and light presets, though the size fields say one record.
    EXPECT_EQ(rec.penPresets[4].size, 63u);
    EXPECT_EQ(rec.lightPresets[4].frameOffset[0], -12);
    EXPECT_FLOAT_EQ(rec.lightPresets[2].fade[7], 53.0f / 94);
}

TEST(SettingsImage, AnInRangeRecordRoundTrips) {
    // Values at the top of their ranges that the read keeps: function 143 (144 is dropped below),
    // 15 × 10 = 150 cells, offsets −16 and 16, and every option set to 1.
    SettingsRecord r = FactoryRecord();
    r.panels[2] = {100, 200, 15, 10, {}};
    for (int i = 0; i < 150; i++)
        r.panels[2].functions[i] = u32(i % 144);
    r.singleFunctions[255] = 143;
    r.stylusSwitch = r.markingMenuSwitch = 1;
    r.board = {10, 20, 700, 500};
    r.boardAreas[1] = {0, 0, 0, 0};
    std::strcpy(r.projectName, "My Film");
    r.inverseDisplay = 1;
    r.penPresets[3] = {1, 1, 12, 34};
    r.lightPresets[1].frameOffset[3] = -16;
    r.lightPresets[1].frameOffset[4] = 16;
    r.lightPresets[1].fade[5] = 47.0f / 94;
    for (u32& o : r.lightOptions)
        o = 1;
    r.layoutInkColour = 255;
    for (u8& o : r.options)
        o = 1;
    std::vector<u8> image = WriteSettingsImage(r);
    SettingsRecord back = Marker();
    ASSERT_EQ(ReadSettingsImage(image.data(), image.size(), 800, 600, back),
              SettingsLayout::Tagged);
    // The read never fills projectsPath, so it is taken from the source record before comparing.
    std::memcpy(back.projectsPath, r.projectsPath, sizeof r.projectsPath);
    EXPECT_TRUE(SameBytes(&back, &r, sizeof r));
}

TEST(SettingsImage, ChunksInAnyOrderWithUnknownAndLongerOnesBetween) {
    std::vector<u8> f = Factory();
    // A 12-byte chunk of an unknown tag between "MMON" and "SCLE".
    const u8 unknown[12] = {'X', 'T', 'R', 'A', 4, 0, 0, 0, 1, 2, 3, 4};
    // Inserted at the old "SCLE" offset, so "SCLE" and every later chunk move 12 bytes on.
    f.insert(f.begin() + ChunkAt("SCLE"), unknown, unknown + 12);
    // "SIF1" as a newer writer might write it: 8 more bytes than it needs.
    const size_t sif1 = ChunkAt("SIF1");
    // The size becomes 12 and 8 bytes go in after its 4 data bytes (tag 4 + size 4 + data 4 = 12);
    // the reader must take the first 4 and skip to the end the size field gives.
    PutU32(f, sif1 + 4, 12);
    const u8 extra[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    f.insert(f.begin() + sif1 + 12, extra, extra + 8);
    // "OPT4" moved to the front.
    std::vector<u8> opt4(f.end() - 9, f.end());
    f.erase(f.end() - 9, f.end());
    f.insert(f.begin() + 8, opt4.begin(), opt4.end());
    // The length grows by 12 + 8 to 4964 to match the longer file.
    PutU32(f, 4, u32(f.size()));

    SettingsRecord rec = Marker();
    ASSERT_EQ(ReadSettingsImage(f.data(), f.size(), 800, 600, rec), SettingsLayout::Tagged);
    SettingsRecord want = FactoryRecord();
    std::memcpy(want.projectsPath, rec.projectsPath, sizeof want.projectsPath);
    EXPECT_TRUE(SameBytes(&rec, &want, sizeof rec));
}

// A board area that starts off the screen, reaches past its width or height, has no width or is
// reversed gives the whole screen {0, 0, w, h}; one that fits is kept, as in the 800 × 600 area on
// a 1280 × 1024 screen.
TEST(SettingsImage, CurrentBoardAreaThatDoesNotFitIsTheWholeScreen) {
    const struct {
        i32 left, right, top, bottom;
        u32 w, h;
        BoardArea want;
    } cases[] = {
        {-5, 800, 0, 600, 800, 600, {0, 0, 800, 600}},
        {-5, 800, 0, 600, 1280, 1024, {0, 0, 1280, 1024}},
        {0, 801, 0, 600, 800, 600, {0, 0, 800, 600}},
        {0, 800, 0, 601, 800, 600, {0, 0, 800, 600}},
        {400, 400, 0, 600, 800, 600, {0, 0, 800, 600}}, // no width
        {500, 100, 0, 600, 800, 600, {0, 0, 800, 600}}, // reversed
        {10, 700, 20, 500, 800, 600, {10, 20, 700, 500}},
        {0, 800, 0, 600, 1280, 1024, {0, 0, 800, 600}},
    };
    for (auto& c : cases) {
        std::vector<u8> f = Factory();
        // The words are written in the file's left, right, top, bottom order; BoardArea itself is
        // left, top, right, bottom.
        size_t at = ChunkAt("SCLE") + 8;
        PutU32(f, at, u32(c.left));
        PutU32(f, at + 4, u32(c.right));
        PutU32(f, at + 8, u32(c.top));
        PutU32(f, at + 12, u32(c.bottom));
        SettingsRecord rec = Marker();
        ReadSettingsImage(f.data(), f.size(), c.w, c.h, rec);
        EXPECT_TRUE(SameBytes(&rec.board, &c.want, sizeof c.want))
            << c.left << " " << c.right << " " << c.top << " " << c.bottom << " on " << c.w;
    }
}

// A "VCFG" file holds fixed blocks: four 616-byte panels from offset 8, the marking menus from
// 2472, the single functions from 2536, the stylus words from 3560, the board from 3576, the
// inverse display at 3720 and the pen presets from 3724 to 3804.
TEST(SettingsImage, FixedLayoutReadsItsBlocksByLength) {
    // The fixed layout of a length of 3600: everything up to the board area.
    std::vector<u8> f(3804, 0);
    std::memcpy(f.data(), "VCFG", 4);
    for (int p = 0; p < 4; p++) {
        PutU32(f, 8 + 616 * p, 100 + p);     // x
        PutU32(f, 8 + 616 * p + 8, 2);       // cols
        PutU32(f, 8 + 616 * p + 12, 3);      // rows
        PutU32(f, 8 + 616 * p + 16, 60 + p); // first cell
    }
    // 8 + 4 × 616 = 2472, where the first marking menu starts.
    PutU32(f, 2472, 24);
    PutU32(f, 2504 + 28, 97);
    // Single function 12 sits 48 bytes into the block.
    PutU32(f, 2536 + 4 * 12, 40);
    PutU32(f, 3560, 25);
    PutU32(f, 3564, 37);
    PutU32(f, 3568, 1);
    PutU32(f, 3572, 1);
    const u32 board[4] = {10, 700, 20, 500};
    for (int i = 0; i < 4; i++)
        PutU32(f, 3576 + 4 * i, board[i]);
    PutU32(f, 3720, 0); // the marker record has the inverse display on
    // The pen preset's third word is its size.
    PutU32(f, 3724 + 8, 33);

    // With length 3600 the inverse display and pen presets keep their marker values; with 3804
    // both are read.
    for (u32 length : {3600u, 3804u}) {
        PutU32(f, 4, length);
        SettingsRecord rec = Marker();
        ASSERT_EQ(ReadSettingsImage(f.data(), f.size(), 800, 600, rec), SettingsLayout::Fixed);
        EXPECT_EQ(rec.panels[3].x, 103);
        EXPECT_EQ(rec.panels[3].cols, 2u);
        EXPECT_EQ(rec.panels[3].functions[0], 63u);
        EXPECT_EQ(rec.markingMenus[0][0], 24u);
        EXPECT_EQ(rec.markingMenus[1][7], 97u);
        EXPECT_EQ(rec.singleFunctions[12], 40u);
        EXPECT_EQ(rec.stylusLower, 25u);
        EXPECT_EQ(rec.stylusUpper, 37u);
        EXPECT_EQ(rec.stylusSwitch, 1u);
        EXPECT_EQ(rec.markingMenuSwitch, 1u);
        EXPECT_EQ(rec.board.left, 10);
        EXPECT_EQ(rec.board.bottom, 500);
        // The inverse display and the pen presets only when the length covers them.
        EXPECT_EQ(rec.inverseDisplay, length == 3804u ? 0u : 1u);
        EXPECT_EQ(rec.penPresets[0].size, length == 3804u ? 33u : 0u);
        EXPECT_STREQ(rec.projectName, "before");
    }
    // The length says the pen presets are there but the file ends before them.
    PutU32(f, 4, 3804);
    // The pen block from 3724 to 3804 is cut short and is not applied, while the inverse display
    // word at 3720, which is whole, is still read.
    f.resize(3790);
    SettingsRecord rec = Marker();
    ASSERT_EQ(ReadSettingsImage(f.data(), f.size(), 800, 600, rec), SettingsLayout::Fixed);
    EXPECT_EQ(rec.penPresets[0].size, 0u);
    EXPECT_EQ(rec.inverseDisplay, 0u);
}

// A header-less file of exactly 3552 bytes: panels from 0, the marking menus at 2464 and 2496, and
// the single functions from 2528 up to the end, 2528 + 1024 = 3552.
TEST(SettingsImage, OldestLayoutIsReadFromTheStart) {
    std::vector<u8> f(3552, 0);
    for (int p = 0; p < 4; p++) {
        PutU32(f, 616 * p, 40 + p);
        PutU32(f, 616 * p + 8, 4);
        PutU32(f, 616 * p + 12, 5);
        // With the 15-cell stride, 16 cells in is row 1, column 1.
        PutU32(f, 616 * p + 16 + 4 * 16, 9); // row 1, column 1
    }
    PutU32(f, 2464, 22);
    PutU32(f, 2496 + 4, 23);
    PutU32(f, 2528 + 4 * 255, 143);
    SettingsRecord rec = Marker();
    ASSERT_EQ(ReadSettingsImage(f.data(), f.size(), 800, 600, rec), SettingsLayout::Oldest);
    EXPECT_EQ(rec.panels[2].x, 42);
    EXPECT_EQ(rec.panels[2].rows, 5u);
    EXPECT_EQ(rec.panels[2].functions[16], 9u);
    EXPECT_EQ(rec.markingMenus[0][0], 22u);
    EXPECT_EQ(rec.markingMenus[1][1], 23u);
    EXPECT_EQ(rec.singleFunctions[255], 143u);
    EXPECT_EQ(rec.stylusLower, 5u); // not part of the layout
    // The marker's board is left untouched: right stays 3.
    EXPECT_EQ(rec.board.right, 3);
}

// Damaged and hostile files. Each either leaves the record as it was
// (refused) or gives values inside their ranges; none reads outside the bytes.
TEST(SettingsImage, DamagedFilesAreRefusedOrClamped) {
    auto read = [](const std::vector<u8>& f, SettingsRecord& rec) {
        return ReadSettingsImage(f.data(), f.size(), 800, 600, rec);
    };

    // Not settings files at all: nothing is taken.
    const std::vector<std::vector<u8>> strangers = {
        {},
        {'V', 'E', 'L'},
        {'V', 'E', 'L', 'C', 0x50},
        std::vector<u8>(3551, 1),
        std::vector<u8>(3552, 0xff), // the oldest layout's size, but nonsense in it
        std::vector<u8>(4000, 0),
        {'V', 'C', 'F', 'G', 0xff, 0xff, 0xff, 0xff, 1, 2, 3},
        std::vector<u8>(kSettingsFileLimit + 1, 'V'),
    };
    for (size_t i = 0; i < strangers.size(); i++) {
        SettingsRecord rec = Marker(), before = Marker();
        EXPECT_EQ(read(strangers[i], rec), SettingsLayout::Refused) << i;
        EXPECT_TRUE(SameBytes(&rec, &before, sizeof rec)) << i;
    }

    // Cut anywhere: a chunk cut short is not applied, the whole ones before
    // it are.
    const std::vector<u8> factory = Factory();
    // Every prefix from the bare 8-byte header on reads as Tagged; a field changes only once its
    // whole chunk is in: the light presets need all 640 bytes of "LIP0", the name all 64 of
    // "PTH1".
    for (size_t cut = 8; cut < kSettingsImageSize; cut += 1) {
        std::vector<u8> f(factory.begin(), factory.begin() + cut);
        SettingsRecord rec = Marker();
        ASSERT_EQ(read(f, rec), SettingsLayout::Tagged);
        const bool lipWhole = cut >= ChunkAt("LIP0") + 8 + 640;
        // Otherwise the value is still the marker's zero.
        EXPECT_EQ(rec.lightPresets[4].frameOffset[0], lipWhole ? -12 : 0) << cut;
        const bool nameWhole = cut >= ChunkAt("PTH1") + 8 + 64;
        EXPECT_STREQ(rec.projectName, nameWhole ? "scratch" : "before") << cut;
    }

    // Size fields and a length that point far away.
    for (u32 huge : {0x7fffffffu, 0xfffffff8u, 0xffffffffu}) {
        std::vector<u8> f = Factory();
        PutU32(f, 4, huge);
        PutU32(f, ChunkAt("SCLE") + 4, huge); // a known chunk still reads its 16 bytes
        SettingsRecord rec = Marker();
        ASSERT_EQ(read(f, rec), SettingsLayout::Tagged);
        // The board comes from the 16 bytes "SCLE" needs, whatever its size field claims.
        EXPECT_EQ(rec.board.right, 800);
        // The chunks after it lie inside the bytes its size field claims.
        EXPECT_EQ(rec.boardAreas[0].right, 0);
        std::vector<u8> g = Factory();
        const u8 unknown[8] = {'Z', 'Z', 'Z', 'Z', 0, 0, 0, 0};
        // The "ZZZZ" chunk goes in at the old "SIF1" offset, so ChunkAt("SIF1") now finds it, and
        // the size written next is the unknown chunk's.
        g.insert(g.begin() + ChunkAt("SIF1"), unknown, unknown + 8);
        PutU32(g, ChunkAt("SIF1") + 4, huge);
        SettingsRecord rec2 = Marker();
        ASSERT_EQ(read(g, rec2), SettingsLayout::Tagged);
        EXPECT_EQ(rec2.stylusLower, 5u) << "chunks after the skipped one are past the end";
        // "MAM1" comes before the skipped chunk and is still read; 27 is its factory first entry.
        EXPECT_EQ(rec2.markingMenus[1][0], 27u);
    }

    // Values out of their ranges.
    std::vector<u8> f = Factory();
    const size_t usm1 = ChunkAt("USM1") + 8;
    // A light preset's layout: on at +0, frame offsets at +32, fades at +64 and reserved bytes at
    // +96, 32 bytes each.
    PutU32(f, usm1, 0x7fffffff);     // x
    PutU32(f, usm1 + 4, 0x80000000); // y
    PutU32(f, usm1 + 8, 0);          // cols
    PutU32(f, usm1 + 12, 1000);      // rows
    PutU32(f, usm1 + 16, 144);       // a function that does not exist
    PutU32(f, usm1 + 20, 0xffffffff);
    PutU32(f, ChunkAt("UM10") + 8, 0xffffff00);
    PutU32(f, ChunkAt("MAM0") + 8, 500);
    PutU32(f, ChunkAt("RII0") + 8 + 4 * 255, 144);
    PutU32(f, ChunkAt("SIF2") + 8, 0x10000);
    PutU32(f, ChunkAt("SFON") + 8, 7);
    PutU32(f, ChunkAt("SC10") + 8 + 8, 5000); // right beyond any 1024-wide screen
    PutU32(f, ChunkAt("SC16") + 8, 0xffffffff);
    std::memcpy(&f[ChunkAt("PTH1") + 8], "../../x", 8);
    PutU32(f, ChunkAt("BLWH") + 8, 2);
    const size_t pep = ChunkAt("PEP0") + 8;
    PutU32(f, pep, 9);
    PutU32(f, pep + 8, 1000);
    PutU32(f, pep + 12, 0x80000000);
    const size_t lip = ChunkAt("LIP0") + 8;
    PutU32(f, lip, 3);
    PutU32(f, lip + 32, 0x80000000);   // entry 0's offset
    PutU32(f, lip + 32 + 16, u32(-3)); // entry 4 looking back
    PutU32(f, lip + 32 + 28, 100);     // entry 7 too far
    PutF32(f, lip + 64, std::numeric_limits<f32>::quiet_NaN());
    PutF32(f, lip + 68, -1.0f);
    PutF32(f, lip + 72, 7.5f);
    PutF32(f, lip + 76, std::numeric_limits<f32>::infinity());
    PutU32(f, lip + 96, 0xdeadbeef);   // reserved bytes
    PutU32(f, ChunkAt("LIG1") + 8, 1); // searches wrap in the range
    PutU32(f, ChunkAt("LIG2") + 8, 5);
    PutU32(f, ChunkAt("LIG5") + 8, 999);
    f[ChunkAt("OPT2") + 8] = 200;

    SettingsRecord rec = Marker();
    ASSERT_EQ(read(f, rec), SettingsLayout::Tagged);
    // Out-of-range values are brought to a limit or replaced: x to 3000, y to 0, cols up to 1,
    // rows down to 10, and unknown functions to 0.
    const FunctionPanel& p = rec.panels[1];
    EXPECT_EQ(p.x, 3000);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.cols, 1u);
    EXPECT_EQ(p.rows, 10u);
    EXPECT_EQ(p.functions[0], 0u);
    EXPECT_EQ(p.functions[1], 0u);
    // "UM10"'s x of 0xffffff00 gives 0.
    EXPECT_EQ(rec.panelPositions[1].x[0], 0);
    EXPECT_EQ(rec.markingMenus[0][0], 0u);
    EXPECT_EQ(rec.singleFunctions[255], 0u);
    EXPECT_EQ(rec.stylusUpper, 0u);
    // The switch word 7 counts as on: 1.
    EXPECT_EQ(rec.stylusSwitch, 1u);
    // "SC10"'s right of 5000 does not fit any 1024-wide screen, so the whole record is zeroed, as
    // is "SC16" with its left of 0xffffffff.
    EXPECT_EQ(rec.boardAreas[1].right, 0) << "an impossible record counts as never set";
    EXPECT_EQ(rec.boardAreas[2].right, 0);
    EXPECT_EQ(rec.boardAreas[0].right, 800);
    // A name that is not a single folder name becomes "Scratch".
    EXPECT_STREQ(rec.projectName, "Scratch");
    EXPECT_EQ(rec.inverseDisplay, 1u);
    EXPECT_EQ(rec.penPresets[0].sizeFollowsPressure, 1u);
    // The size 1000 and the shade 0x80000000 both come out as 63, and the flag 9 as 1.
    EXPECT_EQ(rec.penPresets[0].size, 63u);
    EXPECT_EQ(rec.penPresets[0].shade, 63u);
    const LightPreset& lp = rec.lightPresets[0];
    EXPECT_EQ(lp.on[0], 1);
    // Offsets go to −16 and 16 at most; entry 4, which may not look back, goes from −3 to 1.
    EXPECT_EQ(lp.frameOffset[0], -16);
    EXPECT_EQ(lp.frameOffset[4], 1);
    EXPECT_EQ(lp.frameOffset[7], 16);
    // NaN and −1 give fade 0; 7.5 and infinity give 1.
    EXPECT_EQ(lp.fade[0], 0.0f);
    EXPECT_EQ(lp.fade[1], 0.0f);
    EXPECT_EQ(lp.fade[2], 1.0f);
    EXPECT_EQ(lp.fade[3], 1.0f);
    // Reserved bytes are cleared whatever the file holds.
    for (u8 b : lp.reserved)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(rec.lightOptions[1], 1u);
    EXPECT_EQ(rec.lightOptions[2], 1u);
    // 999 gives 255; option byte 200 gives 1.
    EXPECT_EQ(rec.layoutInkColour, 255u);
    EXPECT_EQ(rec.options[1], 1);
}

TEST(SettingsImage, ProjectNamesThatAreNotOneFolderBecomeScratch) {
    const struct {
        const char* stored;
        const char* want;
    } cases[] = {{"Film", "Film"}, {"../../x", "Scratch"},  {"..", "Scratch"},
                 {".", "Scratch"}, {"a/b", "Scratch"},      {"/etc", "Scratch"},
                 {"", "Scratch"},  {"tab\there", "Scratch"}};
    for (auto& c : cases) {
        std::vector<u8> f = Factory();
        // The 64-byte field is cleared first so each name is zero-terminated where it ends.
        std::memset(&f[ChunkAt("PTH1") + 8], 0, 64);
        std::memcpy(&f[ChunkAt("PTH1") + 8], c.stored, std::strlen(c.stored));
        SettingsRecord rec = Marker();
        ReadSettingsImage(f.data(), f.size(), 800, 600, rec);
        EXPECT_STREQ(rec.projectName, c.want) << c.stored;
    }
    // 64 bytes without a terminating zero give a terminated 63-character name.
    std::vector<u8> f = Factory();
    // With no terminator the name is cut to 63 characters and terminated.
    std::memset(&f[ChunkAt("PTH1") + 8], 'n', 64);
    SettingsRecord rec = Marker();
    ReadSettingsImage(f.data(), f.size(), 800, 600, rec);
    EXPECT_EQ(std::strlen(rec.projectName), 63u);
}

} // namespace
