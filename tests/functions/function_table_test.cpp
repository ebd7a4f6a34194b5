#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "functions/function_table.h"
#include "gfx/regions.h"
#include "interface/function_icons.h"

namespace {

struct Entry {
    u32 number;
    const char* name;
    const char* help;
};

// The ends of the table, the entries written out from numbered runs (pen and
// light presets, layers) and the odd forms: an empty text after the keys,
// no blank before the keys, no keys and no colon at all.
const Entry kSamples[] = {
    {0, "No function", "Null"},
    {1, "Load", " [Ctrl O]: Load an animation or a string of single frames"},
    {7, "Step Forward", " [2]/[Right]/[Down]: Flip one frame forward in my animation"},
    {34, "(Move cutout)", "(Move cutout)"},
    {38, "Redo", " [Shift U]/[Shift Ctrl Z]: Redo, what was undone"},
    {43, "Use PenPreset1",
     " [Ctrl 1]: Use previously stored settings for the pen size, shade and pressure"},
    {47, "Use PenPreset5",
     " [Ctrl 5]: Use previously stored settings for the pen size, shade and pressure"},
    {54, "Exit VEL", " [F12]/[Alt F4]: Leave Velloma, without saving"},
    {56, "Mirror Cutout Horizontally", " [H]: "},
    {65, "Set PenPreset3", ": Store my settings for the pen size, shade and pressure in slot 3"},
    {78, "Set PenPreset4", ": Store my settings for the pen size, shade and pressure in slot 4"},
    {79, "Set PenPreset5", ": Store my settings for the pen size, shade and pressure in slot 5"},
    {85, "Toggle FieldGuide (SafeArea)", ": Display indicators for the television Safe Area"},
    {97, "Use LightPreset1", " [Alt 1]: Use previously stored settings for the light table"},
    {101, "Use LightPreset5", " [Alt 5]: Use previously stored settings for the light table"},
    {110, "Go to layer A", ": Make layer A the active layer"},
    {115, "Go to layer F", ": Make layer F the active layer"},
    {116, "Toggle layer A", ": Toggle showing of layer A on/off"},
    {121, "Toggle layer F", ": Toggle showing of layer F on/off"},
    {124, "Toggle Layers", "[Shift Tab]: Toggle visible layers on/off"},
    {128, "Go to Layer Below", "[Alt Down]: Go to layer below the currently active"},
    {129, "New Size", ": Set new size for sheet. Options: Scale, Crop, New"},
    {133, "No Function", ": No Function"},
    {135, "No Function", ": No Function"},
    {137, "Zoom X1/2", ": Zoom to half size"},
    {143, "Pan", ": Go to pan mode, so that sheet can be repositioned"},
};

TEST(FunctionTable, SampledEntriesReadExactly) {
    for (const Entry& e : kSamples) {
        SCOPED_TRACE(e.number);
        EXPECT_STREQ(FunctionTable[e.number].name, e.name);
        EXPECT_STREQ(FunctionTable[e.number].help, e.help);
    }
}

// Length of a run of bracketed keys "[..]" joined by "/" at the start of s,
// followed by a colon; 0 when s does not start that way.
size_t KeysAndColon(const char* s) {
    size_t i = 0;
    for (;;) {
        if (s[i] != '[') return 0;
        const char* close = std::strchr(s + i, ']');
        if (close == nullptr || close == s + i + 1) return 0;
        i = size_t(close - s) + 1;
        if (s[i] == ':') return i + 1;
        if (s[i] != '/') return 0;
        i++;
    }
}

// The top bar prints name and help as one line, so every help text must
// start with " [keys]:" or ":"; 124 to 128 lack the blank, and 34 (a
// placeholder without a case) repeats its name.
TEST(FunctionTable, EveryHelpTextJoinsItsName) {
    for (u32 n = 1; n < kFunctionCount; n++) {
        SCOPED_TRACE(n);
        const char* name = FunctionTable[n].name;
        const char* help = FunctionTable[n].help;
        ASSERT_NE(name, nullptr);
        ASSERT_NE(help, nullptr);
        EXPECT_GT(std::strlen(name), 0u);
        EXPECT_NE(name[0], ' ');
        EXPECT_NE(name[std::strlen(name) - 1], ' ');
        if (n == FnMoveCutout) {
            EXPECT_STREQ(help, name);
        } else if (n >= FnToggleLayers && n <= FnGoToLayerBelow) {
            EXPECT_GT(KeysAndColon(help), 0u) << help;
        } else if (help[0] == ' ') {
            EXPECT_GT(KeysAndColon(help + 1), 0u) << help;
        } else {
            EXPECT_EQ(help[0], ':') << help;
        }
    }
}

// Panels and the setup screen show names to pick from: two functions with
// the same name would be told apart by nothing. Only the three reserved
// numbers share theirs.
TEST(FunctionTable, NamesAreDistinctExceptTheReservedNumbers) {
    std::set<std::string> seen;
    for (u32 n = 0; n < kFunctionCount; n++) {
        if (n == FnReserved134 || n == FnReserved135) {
            EXPECT_STREQ(FunctionTable[n].name, FunctionTable[FnReserved133].name);
            continue;
        }
        EXPECT_TRUE(seen.insert(FunctionTable[n].name).second) << n << " " << FunctionTable[n].name;
    }
}

// Stored numbers (settings files, panels) must keep their meaning.
TEST(FunctionTable, EnumeratorsKeepTheirNumbers) {
    const struct {
        FunctionId id;
        u32 number;
    } kIds[] = {
        {FnNoFunction, 0},
        {FnLoad, 1},
        {FnStepBack, 6},
        {FnUndo, 37},
        {FnEscape, 41},
        {FnUsePenPreset1, 43},
        {FnUsePenPreset5, 47},
        {FnShearCutout, 62},
        {FnSetPenPreset3, 65},
        {FnSetPenPreset4, 78},
        {FnSetPenPreset5, 79},
        {FnToggleFieldGuide, 85},
        {FnUseLightPreset5, 101},
        {FnSave, 105},
        {FnGoToLayerA, 110},
        {FnGoToLayerF, 115},
        {FnToggleLayerA, 116},
        {FnToggleLayerF, 121},
        {FnGoToLayerBelow, 128},
        {FnClearKeys, 132},
        {FnReserved135, 135},
        {FnZoomShowAll, 136},
        {FnPan, 143},
    };
    for (const auto& k : kIds)
        EXPECT_EQ(u32(k.id), k.number);
    static_assert(sizeof(FunctionId) == sizeof(u32), "function numbers are stored as 32 bits");
}

struct FunctionIcons : ::testing::Test {
    FunctionInfo saved[kFunctionCount];
    void SetUp() override { std::memcpy(saved, FunctionTable, sizeof saved); }
    void TearDown() override { std::memcpy(FunctionTable, saved, sizeof saved); }
};

TEST_F(FunctionIcons, LayoutFillsTheGridAndLeavesTheEmptyCell) {
    for (u32 n = 1; n < kFunctionCount; n++)
        FunctionTable[n].iconX = FunctionTable[n].iconY = -1;
    InitFunctionIcons();

    const struct {
        u32 number;
        i32 x, y;
    } kCells[] = {
        {0, 192, 480},    {1, 800, 0},     {15, 1248, 0},    {16, 800, 32},
        {102, 1152, 192}, {142, 992, 288}, {143, 1024, 288},
    };
    for (const auto& c : kCells) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(FunctionTable[c.number].iconX, c.x);
        EXPECT_EQ(FunctionTable[c.number].iconY, c.y);
    }

    // Every icon lies on its own cell inside the icon area of the picture,
    // so all three looks (+480, +960) are found where the pictures hold them.
    const auto& area = gfxregion::kFunctionIcons;
    std::set<std::pair<i32, i32>> cells;
    for (u32 n = 1; n < kFunctionCount; n++) {
        SCOPED_TRACE(n);
        const FunctionInfo& f = FunctionTable[n];
        EXPECT_TRUE(f.iconX >= area.x && f.iconX + 32 <= area.x + area.w);
        EXPECT_TRUE(f.iconY >= area.y && f.iconY + 32 <= area.y + area.h);
        EXPECT_TRUE(cells.insert({f.iconX, f.iconY}).second);
    }
    EXPECT_EQ(FunctionTable[0].iconX, gfxregion::kEmptyIconCell.x);
    EXPECT_EQ(FunctionTable[0].iconY, gfxregion::kEmptyIconCell.y);
}

// Icons drawn before the layout runs (or by code that never runs it) show
// the same pictures: the stored cells already are the laid-out ones.
// The table as stored, copied before any test (or start-up) can lay it out;
// the table is constant-initialised, so it is complete by then.
struct StoredTable {
    FunctionInfo cells[kFunctionCount];
    StoredTable() { std::memcpy(cells, FunctionTable, sizeof cells); }
} const kStored;

TEST_F(FunctionIcons, StoredCellsMatchTheLayout) {
    InitFunctionIcons();
    for (u32 n = 0; n < kFunctionCount; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(FunctionTable[n].iconX, kStored.cells[n].iconX);
        EXPECT_EQ(FunctionTable[n].iconY, kStored.cells[n].iconY);
    }
}

} // namespace
