/*
 * Checks the colour tables the sheet draws with, each built by its own routine. The palettes are
 * byte arrays of three bytes per index, read through At. The `Palettes` helper sets interface
 * colours, then start-up ramps, then the ink colour, and only then fills the drawing palettes. The
 * layout palettes are filled afterwards over the same arrays. The tint and paint tests build their
 * tables straight from set fades, opacities or `BuildPaintTables`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheet/paint_tables.h"
#include "sheet/palettes.h"
#include "sheet_fixture.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
// Entry i starts at byte 3 * i. For example, index 192 reads bytes 576, 577 and 578.
Rgb At(const u8* pal, int i) {
    return {pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]};
}

std::unique_ptr<SheetState> Palettes(u32 inkColour) {
    auto s = std::make_unique<SheetState>();
    s->SetGuiColours();
    s->FillStartupRamps();
    s->layoutInkColour = inkColour;
    s->FillDrawingPalettes();
    return s;
}

} // namespace

// Ink colour 154 shows up at index 192 as (235, 169, 154) in both palettes. The inverse palette
// keeps index 192, while the paper end (127) turns near black.
TEST(Palettes, DrawingPalettesMatchTheReferenceColours) {
    auto s = Palettes(154);
    const u8* n = s->normalPalette;
    const u8* v = s->inversePalette;
    struct Case {
        const u8* pal;
        int index;
        Rgb rgb;
    } cases[] = {
        {n, 127, {255, 255, 255}}, {v, 127, {3, 3, 3}},       {n, 64, {0, 0, 0}},
        {v, 64, {255, 255, 255}},  {n, 126, {248, 248, 248}}, {n, 192, {235, 169, 154}},
        {n, 16, {0, 0, 128}},      {v, 16, {128, 128, 255}},  {n, 32, {86, 57, 34}},
        {v, 63, {170, 170, 178}},  {n, 2, {255, 255, 255}},   {n, 191, {252, 252, 255}},
        {v, 191, {1, 1, 3}},       {v, 192, {235, 169, 154}}, {n, 255, {254, 253, 253}},
        {v, 255, {3, 2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(c.pal, c.index), c.rgb) << c.index;

    // Ink colour 0 starts the red ramps at (205, 39, 0), 255 at white.
    EXPECT_EQ(At(Palettes(0)->normalPalette, 192), (Rgb{205, 39, 0}));
    // Only the ink colour differs between these calls, so the change at index 192 comes from
    // `layoutInkColour` alone.
    EXPECT_EQ(At(Palettes(255)->normalPalette, 192), (Rgb{255, 255, 255}));
}

// The state is built with ink 154, yet export index 192 is (205, 39, 0), the value ink 0 gives in
// the drawing palette.
TEST(Palettes, ExportAndLayoutPalettes) {
    auto s = Palettes(154);
    const u8* e = s->exportPalette;
    EXPECT_EQ(At(e, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(e, 40), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(e, 127), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(e, 192), (Rgb{205, 39, 0}));
    EXPECT_EQ(At(e, 255), (Rgb{254, 251, 251}));

    // This overwrites `normalPalette` and `inversePalette` in place. Pointers n and v taken after
    // the call see the layout colours.
    s->FillLayoutPalettes();
    const u8* n = s->normalPalette;
    const u8* v = s->inversePalette;
    EXPECT_EQ(At(n, 64), (Rgb{192, 192, 192}));
    EXPECT_EQ(At(n, 126), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(v, 125), (Rgb{2, 2, 2}));
    EXPECT_EQ(At(v, 127), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(n, 191), (Rgb{253, 254, 255}));
    EXPECT_EQ(At(v, 191), (Rgb{2, 3, 3}));
    EXPECT_EQ(At(n, 255), (Rgb{254, 251, 251}));
    EXPECT_EQ(At(v, 192), (Rgb{205, 39, 0}));
    EXPECT_EQ(At(v, 255), (Rgb{3, 2, 2}));
    EXPECT_EQ(At(n, 32), (Rgb{161, 133, 109}));
    EXPECT_EQ(At(v, 62), (Rgb{89, 59, 39}));
    // Index 15 is an interface colour and keeps the value `SetGuiColours` gave it.
    EXPECT_EQ(At(n, 15), (Rgb{170, 255, 72})) << "interface colours stay";
}

TEST(TintTables, LightenInkTowardPaperWithinItsGroup) {
    auto s = std::make_unique<SheetState>();
    s->lightTable.fade[0] = 0.5f;
    s->lightTable.fadeInverse[0] = 0.4f;
    s->lightTable.fade[7] = 1.0f;
    s->layers[3].opacity = 0.4f;
    s->BuildLightTables();
    EXPECT_EQ(s->LightTintTable[0][0][64], 95);
    EXPECT_EQ(s->LightTintTable[0][0][127], 127);
    EXPECT_EQ(s->LightTintTable[1][0][64], u8(64 + 0.4f * 63.0));
    EXPECT_EQ(s->LightTintTable[0][7][140], 191);
    EXPECT_EQ(s->LightTintTable[0][1][100], 100) << "fade 0 leaves every value";
    // The red table moves group 128 into group 192. Opacity 0.4 gives 192 + 25.2, truncated to
    // 217, in both display dimensions, and group 64 matches the plain table.
    EXPECT_EQ(s->LayerTintTableRed[0][3][128], 217);
    EXPECT_EQ(s->LayerTintTableRed[1][3][128], 217);
    EXPECT_EQ(s->LayerTintTableRed[0][3][64], s->LayerTintTable[0][3][64]);
    EXPECT_EQ(s->LayerTintTable[1][3][64], u8(64 + 0.4f * 63.0));
}

// Out-of-range fades and opacities must still map every value into its own group, where the group
// is the top two bits (v & 192). The red layer table must keep values 128 and up at 192 or more.
TEST(TintTables, FadesFromFilesAreHeldTo0To1) {
    auto s = std::make_unique<SheetState>();
    const f32 bad[] = {-3.0f, 7.5f, std::numeric_limits<f32>::quiet_NaN(),
                       std::numeric_limits<f32>::infinity()};
    for (f32 f : bad) {
        for (int i = 0; i < 8; i++)
            s->lightTable.fade[i] = s->lightTable.fadeInverse[i] = f;
        for (auto& L : s->layers)
            L.opacity = f;
        s->BuildLightTables();
        for (int v = 0; v < 256; v++) {
            const int group = v & 192;
            for (int d = 0; d < 2; d++) {
                for (int i = 0; i < 8; i++)
                    EXPECT_EQ(s->LightTintTable[d][i][v] & 192, group) << f;
                EXPECT_EQ(s->LayerTintTable[d][0][v] & 192, group) << f;
                EXPECT_GE(s->LayerTintTableRed[d][0][v], v >= 128 ? 192 : 0) << f;
            }
        }
    }
}

TEST(PaintTables, FollowTheInkRules) {
    BuildPaintTables();
    // The table index packs the old value in the high byte and the laid value in the low byte. For
    // example, old 150 with laid 100 reads entry 38500.
    auto at = [](const u8* t, int o, int n) { return int(t[(o << 8) | n]); };
    struct Case {
        const u8* table;
        int old, laid, result;
    } cases[] = {
        {PaintTable, 127, 127, 127},
        {PaintTable, 150, 127, 150},
        {PaintTable, 127, 90, 90},
        {PaintTable, 150, 100, 100},
        {PaintTable, 100, 150, 100},
        {PaintTable, 100, 80, 80},
        {PaintTable, 100, 120, 100},
        {PaintTable, 150, 140, 140},
        {PaintTable, 200, 130, 194},
        {EraseTable, 100, 120, 120},
        {EraseTable, 100, 121, 127},
        {EraseTable, 150, 130, 150},
        {EraseTable, 100, 64, 100},
        {EraseTable, 30, 80, 127},
        {EraseTable, 150, 190, 127},
        {RecolourToBlackTable, 150, 64, 86},
        {RecolourToBlackTable, 191, 64, 191},
        {RecolourToBlackTable, 150, 127, 150},
        {RecolourToBlueTable, 86, 127, 86},
        {RecolourToBlueTable, 86, 70, 150},
        {RecolourToBlueTable, 127, 70, 127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.table, c.old, c.laid), c.result) << c.old << " <- " << c.laid;

    // `GuiShadeTable` maps sheet values to interface colour indices. For example, 64 gives 32, 128
    // gives 48, 187 gives 62, and 188 falls back to 47.
    struct Shade {
        int v, gui;
    } shades[] = {{127, 47}, {64, 32},  {126, 47}, {128, 48}, {187, 62}, {188, 47},
                  {191, 47}, {192, 32}, {254, 47}, {255, 47}, {10, 47}};
    for (const Shade& c : shades)
        EXPECT_EQ(GuiShadeTable[c.v], c.gui) << c.v;
}
