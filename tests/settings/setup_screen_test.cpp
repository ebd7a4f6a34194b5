// The setup screen driven through the central object's ticks: drag and drop
// onto the slots, the switches, the option boxes, the top-bar buttons, the
// palette's scrolling and the background on tall screens.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "functions/function_table.h"
#include "gfx/regions.h"
#include "settings/options.h"
#include "settings/settings_file.h"
#include "settings/setup_screen.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"
#include "tests/harness/harness.h"
#include "tests/settings/setup_fixture.h"

namespace {

struct SetupScreen : settingstest::SetupProgram {
    CSetup* setup = nullptr;

    explicit SetupScreen(u32 w = 800, u32 h = 600) : SetupProgram(w, h) {}
    void SetUp() override {
        StartProgram();
        setup = vel->setupScreen;
        ASSERT_NE(setup, nullptr);
        Open();
    }
    void Open() { OpenScreen(FnSetup, AppModeSetup, 700, 580); }
    void Click(i32 x, i32 y) {
        Tick(x, y, 1);
        Tick(x, y, 0);
    }
    // The grid cell (row, col) of the selected panel.
    static i32 CellX(int col) { return 244 + 32 * col + 8; }
    static i32 CellY(int row) { return 222 + 32 * row + 8; }
    u32& Cell(int row, int col) {
        return vel->FunctionPanels[setup->selectedPanel].functions[15 * row + col];
    }
    void ClearPanel(int p) {
        std::memset(vel->FunctionPanels[p].functions, 0, sizeof vel->FunctionPanels[p].functions);
    }
    // Button k of the top bar (800 wide: 133 pixels each).
    void Button(int k) { Click(133 * k + 60, 5); }
};

TEST_F(SetupScreen, DragAndDropMovesCopiesAndSwaps) {
    ClearPanel(0);
    Cell(0, 0) = 9;
    Cell(0, 1) = 10;
    // Press a cell holding 9, then an empty one: moved, the drag ends.
    Click(CellX(0), CellY(0));
    EXPECT_EQ(Cell(0, 0), 0u);
    EXPECT_TRUE(setup->dragging);
    Click(CellX(3), CellY(2));
    EXPECT_EQ(Cell(2, 3), 9u);
    EXPECT_FALSE(setup->dragging);

    // With Shift held the cell keeps its function and a copy is carried.
    keyState[kKeyLShift] = 1;
    Click(CellX(3), CellY(2));
    keyState[kKeyLShift] = 0;
    EXPECT_EQ(Cell(2, 3), 9u);
    EXPECT_EQ(setup->carried, 9u);

    // Carrying 9 onto the cell holding 10: 9 goes in, 10 is carried on;
    // pressing outside every slot drops it.
    Click(CellX(1), CellY(0));
    EXPECT_EQ(Cell(0, 1), 9u);
    EXPECT_EQ(setup->carried, 10u);
    EXPECT_TRUE(setup->dragging);
    Click(150, 190);
    EXPECT_FALSE(setup->dragging);
    EXPECT_EQ(Cell(0, 1), 9u);

    // Picking from the palette copies; dropping on a heading ends the drag
    // and leaves the palette as it was.
    Click(30, 30 + 32 + 8); // row 1: "New Project"
    EXPECT_EQ(setup->carried, 94u);
    EXPECT_EQ(KeyReferenceList[1].functionNumber, 94);
    Click(30, 38); // row 0: the heading "Load & Save"
    EXPECT_FALSE(setup->dragging);
    EXPECT_EQ(KeyReferenceList[0].functionNumber, 0);
    EXPECT_STREQ(KeyReferenceList[0].keys, "Load & Save");

    // Onto the single-functions column, a marking-menu slot and the stylus buttons.
    struct {
        i32 x, y;
        u32* slot;
    } drops[] = {
        {800 - 52 + 4, 30 + 32 * 2 + 4, &vel->SingleFunctions[2]},
        {292 - 48 + 4, 75 + 4, &vel->MarkingMenuFunctions[0][0]},
        {452 + 32 + 4, 75 + 32 + 4, &vel->MarkingMenuFunctions[1][5]},
        {610, 80, &vel->stylusButtons.button2Function},
        {610, 130, &vel->stylusButtons.button1Function},
    };
    for (auto& d : drops) {
        *d.slot = 0;
        Click(30, 30 + 32 + 8); // carry 94 from the palette
        Click(d.x, d.y);
        EXPECT_EQ(*d.slot, 94u) << d.x << "," << d.y;
        EXPECT_FALSE(setup->dragging);
    }
}

TEST_F(SetupScreen, UseFitsPanelsAndTakesTheOptionBoxes) {
    optSkipClonesWhenFlipping = 0;
    // Ticking box 100 and cancelling leaves the option as it was.
    Click(26, 600 - 36);
    EXPECT_EQ(setup->optionShadows[0], 1);
    Button(5); // Cancel
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(optSkipClonesWhenFlipping, 0);

    Open();
    for (int p = 0; p < 4; p++)
        ClearPanel(p);
    vel->FunctionPanels[2].functions[15 * 3 + 5] = 42;
    Click(26, 600 - 36);
    Button(3); // Use
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(optSkipClonesWhenFlipping, 1);
    EXPECT_EQ(vel->FunctionPanels[2].cols, 6u);
    EXPECT_EQ(vel->FunctionPanels[2].rows, 4u);
    EXPECT_EQ(vel->FunctionPanels[0].cols, 2u);
    EXPECT_EQ(vel->FunctionPanels[0].rows, 1u);
    optSkipClonesWhenFlipping = 0;
}

TEST_F(SetupScreen, CancelAndEscReturnToTheStateOfTheOpening) {
    vel->SingleFunctions[0] = 25;
    Button(3); // Use: the next opening takes a new snapshot
    Open();
    vel->SingleFunctions[0] = 26;
    Button(3);
    Open();
    Click(800 - 52 + 4, 34); // carry entry 0 away
    EXPECT_EQ(vel->SingleFunctions[0], 0u);
    Button(5);
    EXPECT_EQ(vel->SingleFunctions[0], 26u) << "the state of this opening";
    EXPECT_TRUE(vel->settingsSnapshot.empty());

    Open();
    vel->SingleFunctions[0] = 0;
    keyState[kKeyEsc] = 1;
    Tick(700, 580, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(keyState[kKeyEsc], 0) << "the drawing mode does not see Esc";
    EXPECT_EQ(vel->SingleFunctions[0], 26u);
}

TEST_F(SetupScreen, RevertFactoryAndSaveAndUse) {
    Button(3);
    vel->SingleFunctions[3] = 1;
    Open();    // the snapshot holds 1
    Button(0); // Factory config
    EXPECT_EQ(vel->SingleFunctions[3], 22u);
    EXPECT_EQ(vel->AppMode, u32(AppModeSetup));
    vel->SingleFunctions[3] = 2;
    Button(1); // Revert to last config: the snapshot of the opening, kept
    EXPECT_EQ(vel->SingleFunctions[3], 1u);
    EXPECT_FALSE(vel->settingsSnapshot.empty());
    vel->SingleFunctions[3] = 3;
    const std::string cfg = installation.path() + "/vel_pro.cfg";
    unlink(cfg.c_str());
    Button(4); // Save & Use
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    std::string file = harness::ReadFile(cfg);
    ASSERT_EQ(file.size(), kSettingsImageSize);
    EXPECT_EQ(u8(file[2712 + 12]), 3);

    // A folder where the file should be: the changes are used, and the
    // notice says why the file was not written.
    unlink(cfg.c_str());
    ASSERT_EQ(mkdir(cfg.c_str(), 0755), 0);
    Open();
    vel->SingleFunctions[3] = 4;
    Button(4); // Save & Use
    ASSERT_EQ(vel->AppMode, u32(AppModeSaveFailed));
    EXPECT_NE(std::string(vel->saveFailureText).find(std::strerror(EISDIR)), std::string::npos)
        << vel->saveFailureText;
    EXPECT_EQ(vel->SingleFunctions[3], 4u);
    keyState[kKeySpace] = 1;
    Tick(700, 300, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    rmdir(cfg.c_str());
}

TEST_F(SetupScreen, SwitchesNeverRunTogether) {
    StylusButtonFunctions& s = vel->stylusButtons;
    s.markingMenuOn = 1, s.buttonsRunFunctions = 0;
    Click(610, 50); // "Single Functions"
    EXPECT_EQ(s.buttonsRunFunctions, 1u);
    EXPECT_EQ(s.markingMenuOn, 0u);
    Click(610, 30); // "Marking Menu"
    EXPECT_EQ(s.markingMenuOn, 1u);
    EXPECT_EQ(s.buttonsRunFunctions, 0u);
    // A press that leaves the box before the release changes nothing.
    Tick(610, 30, 1);
    Tick(700, 30, 1);
    Tick(700, 30, 0);
    EXPECT_EQ(s.markingMenuOn, 1u);
}

TEST_F(SetupScreen, PaletteScrollsWithinItsRows) {
    ASSERT_EQ(CSetup::ListRows(), 14u);
    setup->paletteScroll = 120;
    keyState[kKeyPageDown] = 1;
    Tick(700, 580, 0);
    EXPECT_EQ(setup->paletteScroll, 130u);
    EXPECT_EQ(keyState[kKeyPageDown], 0);
    keyState[kKeyDown] = 1;
    Tick(700, 580, 0);
    EXPECT_EQ(setup->paletteScroll, 130u);
    keyState[kKeyPageUp] = 1;
    Tick(700, 580, 0);
    keyState[kKeyPageUp] = 1;
    Tick(700, 580, 0);
    EXPECT_EQ(setup->paletteScroll, 98u);
    // A held arrow moves once, then after 100 ms every 20 ms (ticks 10 ms
    // apart).
    setup->paletteScroll = 50;
    const i32 B = 32 * 14;
    for (int t = 0; t < 14; t++)
        Tick(30, B + 55, 1);
    Tick(30, B + 55, 0);
    EXPECT_EQ(setup->paletteScroll, 53u);
}

// A heading's bar reaches left of the list's icons; when the list scrolls,
// the bar goes with its row and the row it left shows the background again.
TEST_F(SetupScreen, HeadingBarsScrollWithTheirRows) {
    CRaw* gui = vel->gui;
    CRaw* pic = vel->setup;
    ASSERT_TRUE(gui && gui->pixels && pic && pic->pixels);
    const gfxregion::Rect bar = gfxregion::kSetupHeadingBar;
    // Inside the bar, left of the heading's text, and on the bar's ground.
    const i32 probes[2][2] = {{19, 20}, {19, 4}};
    for (u32 scroll = 0; scroll < 17; scroll++) {
        if (scroll) keyState[kKeyDown] = 1;
        for (int t = 0; t < 3; t++)
            Tick(100, 300, 0);
        ASSERT_EQ(setup->paletteScroll, scroll);
        for (u32 i = 0; i < CSetup::ListRows(); i++) {
            const bool heading = KeyReferenceList[scroll + i].functionNumber == 0;
            for (const auto& p : probes) {
                const i32 x = p[0], y = 30 + 32 * i32(i) + p[1];
                const u8 want =
                    heading
                        ? gui->pixels[size_t(bar.y + p[1]) * gui->width + size_t(bar.x + x - 18)]
                        : pic->pixels[size_t(y) * pic->width + size_t(x)];
                EXPECT_EQ(session.PixelAt(x, y), want)
                    << "scroll " << scroll << ", row " << i << (heading ? " (heading)" : "");
            }
        }
    }
}

TEST_F(SetupScreen, ButtonsShareTheTopBar) {
    // "Cancel" spans x 665 to 797 on an 800-wide screen; 664 is "Save & Use".
    vel->SingleFunctions[5] = 7;
    setup->buttonStates[4] = 0;
    Tick(664, 5, 1);
    EXPECT_EQ(setup->buttonStates[4], 1u);
    EXPECT_EQ(setup->buttonStates[5], 0u);
    Tick(700, 5, 0); // released over another button: nothing happens
    EXPECT_EQ(vel->AppMode, u32(AppModeSetup));
    Click(797, 5);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

// On a screen taller than the picture's rows can stretch to, the rows
// between its top and bottom parts repeat the picture's band.
struct TallSetupScreen : SetupScreen {
    TallSetupScreen() : SetupScreen(1024, 1400) {}
};

TEST_F(TallSetupScreen, BackgroundRepeatsThePictureBand) {
    CRaw* pic = vel->setup;
    ASSERT_TRUE(pic && pic->pixels);
    setup->Refresh(0, 0, 1024, 1400);
    // Below the first piece the columns' body, rows 64..447, repeats.
    for (i32 y : {320, 600, 851, 852, 1003, 1004, 1099}) {
        i32 src = y < 468 ? 64 + (y - 300) : 64 + (y - 468) % 384;
        for (i32 x : {3, 100, 234}) {
            EXPECT_EQ(session.PixelAt(x, y), pic->pixels[src * 800 + x]) << x << "," << y;
            EXPECT_EQ(session.PixelAt(1024 - 70 + 5, y), pic->pixels[src * 800 + 735]) << y;
        }
    }
}

} // namespace
