// The setup screen, tick by tick: the entry snapshot, the palette and the
// slots with drag and drop, the two switches, the option boxes and the
// top-bar buttons that use, save or cancel the changes.
#include "settings/setup_screen.h"

#include <cstring>
#include <string>

#include "functions/function_table.h"
#include "gfx/regions.h"
#include "interface/bar_strip.h"
#include "settings/options.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

// The palette's rows in display order. An entry whose function number is 0 is a heading:
// DrawPalette shows its third string as the heading text, and HitTest turns it into 0, so picking
// a heading up carries nothing.
const KeyReferenceEntry KeyReferenceList[kKeyReferenceRows] = {
    {0, " ", "Load & Save"},
    {94, "New Project", " "},
    {74, "Set Project", " "},
    {1, "Load", "[Ctrl O]"},
    {3, "Save As", "[Alt S]"},
    {105, "Save", "[Ctrl S]"},
    {4, "Load Cutout", " "},
    {5, "Save Cutout", " "},
    {76, "Load Config", " "},
    {95, "Save Config", " "},
    {96, "Load Layout", " "},
    {75, "Save Layout", " "},
    {42, "Load Sound", " "},
    {2, "New", " "},
    {129, "New Size", " "},
    {0, " ", "Flipping Control"},
    {6, "Step Back", "[1] or [Left] or [Up]"},
    {7, "Step Forward", "[2] or [Right] or [Down]"},
    {90, "Step Back Skip Clones", "[Shift Left] or [Shift Up]"},
    {91, "Step Forward Skip Clones", "[Shift Right] or [Shift Down]"},
    {14, "Goto Start", "[Shift 1] or [Home]"},
    {15, "Goto End", "[Shift 2] or [End]"},
    {12, "Step Cutout Back", "[7]"},
    {13, "Step Cutout Forward", "[8]"},
    {20, "Goto Cutout Start", "[Shift 7]"},
    {21, "Goto Cutout End", "[Shift 8]"},
    {9, "Play Loop", "[4]"},
    {10, "Play Once", "[5]"},
    {8, "Play This View Loop", "[3]"},
    {16, "Play This View Loop Reverse", "[Shift 3]"},
    {11, "Play Oscillate", "[6]"},
    {17, "Play Loop Reverse", "[Shift 4]"},
    {18, "Play Once Reverse", "[Shift 5]"},
    {19, "Play Oscillate Reverse", "[Shift 6]"},
    {80, "PresentationPlay Loop", "[9]"},
    {81, "PresentationPlay Once", "[0]"},
    {82, "PresentationPlay Loop Rev", "[Shift 9]"},
    {83, "PresentationPlay Once Rev", "[Shift 0]"},
    {0, " ", "Drawing"},
    {25, "Toggle Draw/Erase", "[F5]"},
    {26, "Toggle Black/Blue", "[F6]"},
    {39, "Clear", "[Shift Backspace]"},
    {107, "Force Clone", "[Ctrl Backspace]"},
    {123, "Force Original", "[Backspace]"},
    {31, "Blue to Black", " "},
    {32, "Black to Blue", " "},
    {33, "Blue Clear", " "},
    {29, "Add Clone Frame", "[NUM +]"},
    {72, "Add Blank Frame", "[Insert]"},
    {30, "Delete Frame", "[Shift Delete]"},
    {67, "Toggle AntiAlias", "[A]"},
    {77, "Toggle Inverse", " "},
    {0, " ", "Pen Presets"},
    {43, "Use PenPreset1", "[Ctrl 1]"},
    {44, "Use PenPreset2", "[Ctrl 2]"},
    {45, "Use PenPreset3", "[Ctrl 3]"},
    {46, "Use PenPreset4", "[Ctrl 4]"},
    {47, "Use PenPreset5", "[Ctrl 5]"},
    {63, "Set PenPreset1", " "},
    {64, "Set PenPreset2", " "},
    {65, "Set PenPreset3", " "},
    {78, "Set PenPreset4", " "},
    {79, "Set PenPreset5", " "},
    {0, " ", "Range Manipulation"},
    {89, "Copy Range to Current", " "},
    {68, "Cycle Range", " "},
    {69, "Stretch Range", " "},
    {50, "RangeStart Back", "[Shift F1]"},
    {51, "RangeStart Forward", "[Shift F2]"},
    {52, "RangeEnd Back", "[Shift F3]"},
    {53, "RangeEnd Forward", "[Shift F4]"},
    {70, "RangeStart to First", "[PageUp]"},
    {71, "RangeEnd to Last", "[PageDown]"},
    {86, "RangeStart to Current", "[Shift PageUp]"},
    {87, "RangeEnd to Current", "[Shift PageDown]"},
    {0, " ", "Cutouts"},
    {28, "Copy StillCutout", "[C]"},
    {27, "Copy AnimCutout", "[Shift C]"},
    {49, "Cut StillCutout", "[X]"},
    {48, "Cut AnimCutout", "[Shift X]"},
    {35, "Rotate Cutout", "[R]"},
    {36, "Scale Cutout", "[S]"},
    {56, "Mirror Cutout Horizontally", "[H]"},
    {57, "Mirror Cutout Vertically", "[V]"},
    {62, "Shear Cutout", " "},
    {59, "Blue to Black in Cutout", " "},
    {60, "Black to Blue in Cutout", " "},
    {61, "Blue Clear in Cutout", " "},
    {66, "Move GrabHandle", "[G]"},
    {55, "Get Cutout Back", "[B]"},
    {103, "Transform-History Back", "[N]"},
    {104, "Transform-History Forward", "[M]"},
    {0, " ", "Lighttable"},
    {24, "Toggle Light", "[Space]"},
    {93, "Light Setup", "[Shift Space]"},
    {23, "Toggle Edit Layout", "[Shift L]"},
    {22, "Toggle Layout", "[L]"},
    {97, "Use LightPreset1", "[Alt 1]"},
    {98, "Use LightPreset2", "[Alt 2]"},
    {99, "Use LightPreset3", "[Alt 3]"},
    {100, "Use LightPreset4", "[Alt 4]"},
    {101, "Use LightPreset5", "[Alt 5]"},
    {102, "Light FactorySetting", "[Alt 6]"},
    {0, " ", "Layers"},
    {122, "Last Active Layer", "[Tab]"},
    {124, "Toggle Layers", "[Shift Tab]"},
    {110, "Go To Layer 1", "[Num 1]"},
    {111, "Go To Layer 2", "[Num 2]"},
    {112, "Go To Layer 3", "[Num 3]"},
    {113, "Go To Layer 4", "[Num 4]"},
    {114, "Go To Layer 5", "[Num 5]"},
    {115, "Go To Layer 6", "[Num 6]"},
    {116, "Toggle Layer 1", "[Shift Num 1]"},
    {117, "Toggle Layer 2", "[Shift Num 2]"},
    {118, "Toggle Layer 3", "[Shift Num 3]"},
    {119, "Toggle Layer 4", "[Shift Num 4]"},
    {120, "Toggle Layer 5", "[Shift Num 5]"},
    {121, "Toggle Layer 6", "[Shift Num 6]"},
    {125, "Move Layer Up", "[Alt PageUp]"},
    {126, "Move Layer Down", "[Alt PageDown]"},
    {127, "Go To Layer Above", "[Alt Up]"},
    {128, "Go To Layer Below", "[Alt Down]"},
    {130, "Toggle key", "[K]"},
    {131, "Toggle key mode", "[Shift K]"},
    {132, "Clear keys", "[Ctrl K]"},
    {0, " ", "Other Functions"},
    {109, "Toggle X-Strip Mode", " "},
    {84, "Toggle Sound", "[F8]"},
    {106, "Set Sound Start", " "},
    {58, "Zoom", "[Z]"},
    {136, "Zoom Show All", " "},
    {137, "Zoom 50%", " "},
    {138, "Zoom 100%", " "},
    {139, "Zoom 200%", " "},
    {140, "Zoom 400%", " "},
    {141, "Zoom 800%", " "},
    {142, "Zoom Reset", " "},
    {143, "Pan", " "},
    {37, "Undo", "[U] or [Ctrl Z]"},
    {38, "Redo", "[Shift U] or [Shift Ctrl Z]"},
    {41, "Escape", "[Esc]"},
    {92, "Setup", "[F10]"},
    {40, "About", "[F11]"},
    {54, "Exit VEL", "[F12] or [Alt F4]"},
};

namespace {

// Marking-menu item offsets from a set's centre slot position.
const i32 kMenuDx[8] = {-48, -32, 0, 32, 48, 32, 0, -32};
// With kMenuDx, this places each set's eight items around the centre at (292 + 160 * set, 75).
// Items on the axes are 48 pixels out and diagonal ones 32 on each axis. Item 0 is left of centre,
// 2 above, 4 right and 6 below.
const i32 kMenuDy[8] = {0, -32, -48, -32, 0, 32, 48, 32};

// The palette list's columns, a heading bar's left end included: what is
// queued whenever the list scrolls, so that no bar is left behind.
constexpr i32 kPaletteLeft = 18;
// 224 pixels: from column 18 up to column 242.
constexpr i32 kPaletteWidth = 242 - kPaletteLeft;

// Indexed by the enum below, which also gives each button's offset from kSetupFirstBarButton.
const char* const kButtonLabels[6] = {
    "Factory config", "Revert to last config", "Save As", "Use", "Save & Use", "Cancel"};
enum { kFactory, kRevert, kSaveAs, kUse, kSaveAndUse, kCancel };

// Index i is the checkbox with widget id 100 + i. Its option byte is kOptions[i], in the same
// order as the settings record's options array.
const char* const kOptionTexts[4] = {"Skip clone frames when flipping with keyboard",
                                     "Drawing on clone frame keeps it a clone and updates original",
                                     "Show numeric info with layer visualisation",
                                     "Show timing info on X-Strip"};

u8* const kOptions[4] = {&optSkipClonesWhenFlipping, &optDrawOnCloneKeepsClone,
                         &optLayerPanelNumbers, &optXStripTiming};

// All four bounds are inclusive: a point on right or bottom counts as inside.
bool Inside(i32 x, i32 y, i32 left, i32 top, i32 right, i32 bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

bool ShiftHeld() {
    return keyState[kKeyLShift] || keyState[kKeyRShift];
}

} // namespace

// Clips the rectangle to the screen and fills one byte per pixel, row by row at the surface pitch.
// For example, x = -5 with w = 10 fills columns 0 to 4. An empty result, or a surface that fails
// to lock, draws nothing.
void FillScreenClipped(i32 x, i32 y, i32 w, i32 h, u8 colour) {
    i32 x1 = x + w, y1 = y + h;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x1 > i32(screenWidth)) x1 = i32(screenWidth);
    if (y1 > i32(screenHeight)) y1 = i32(screenHeight);
    if (x >= x1 || y >= y1) return;
    u8* pixels = theGraphicsSystem.Lock();
    if (!pixels) return;
    i32 pitch = theGraphicsSystem.GetPitch();
    for (i32 row = y; row < y1; row++)
        std::memset(pixels + i64(row) * pitch + x, colour, size_t(x1 - x));
    theGraphicsSystem.Unlock();
}

// Each panel's cols and rows become the bounding box of its occupied cells in the 15 x 10 grid,
// counted from the top left. A lone function at row 3, column 6 gives cols 7 and rows 4. An empty
// panel gets 2 x 1.
void FitPanelSizes(CVEL& v) {
    for (FunctionPanel& p : v.FunctionPanels) {
        i32 lastCol = -1, lastRow = -1;
        for (i32 r = 0; r < 10; r++)
            for (i32 c = 0; c < 15; c++)
                if (p.functions[15 * r + c]) {
                    if (c > lastCol) lastCol = c;
                    if (r > lastRow) lastRow = r;
                }
        if (lastCol < 0) {
            p.cols = 2, p.rows = 1;
        } else {
            p.cols = u32(lastCol + 1), p.rows = u32(lastRow + 1);
        }
    }
}

// Starts from the global pointer position, so the first tick's drawing, which uses the stored
// pointer, is at the real spot.
CSetup::CSetup(CVEL* owner) : CRefreshable(screenWidth, screenHeight), owner(owner) {
    UseDefaultSkin();
    pointerX = ::pointerX;
    pointerY = ::pointerY;
}

// Counts the 32-pixel list rows that fit below 125 pixels of other screen content. A 600-high
// screen gives (600 - 125) / 32 = 14 rows; a screen of 125 pixels or less gives none.
u32 CSetup::ListRows() {
    return screenHeight > 125 ? (screenHeight - 125) / 32 : 0;
}

// Gives the largest palette scroll, at which the last row sits at the bottom. It is 0 when all
// rows fit.
u32 CSetup::PaletteLastScroll() {
    const u32 R = ListRows();
    return R < kKeyReferenceRows ? kKeyReferenceRows - R : 0;
}

// Gives the largest single-functions scroll, 253 - R for R rows. With 14 rows this is 239.
u32 CSetup::SingleLastScroll() {
    const u32 R = ListRows();
    return R < 253 ? 253 - R : 0;
}

// Gives each control's rectangle, with inclusive corners, from the current screen size. Tab k
// starts at 602 + 32k, and the last tab stops at 721. The six bar buttons split the width evenly:
// at 800 wide, button k covers 133k to 133k + 132 on rows 0 to 11. The arrows sit below the lists
// at B + 34 (up) and B + 50 (down). Any other id gets an empty name and a rectangle ending at -1.
ScreenControl CSetup::Control(u32 id) {
    static const char* const kTabNames[4] = {"panel tab 1", "panel tab 2", "panel tab 3",
                                             "panel tab 4"};
    static const char* const kArrowNames[4] = {"palette up arrow", "palette down arrow",
                                               "single-functions up arrow",
                                               "single-functions down arrow"};
    const i32 W = i32(screenWidth), B = 32 * i32(ListRows());
    if (id == kSetupMarkingMenuSwitch) return {"marking menu switch", 604, 27, 619, 42, false};
    if (id == kSetupStylusSwitch) return {"stylus buttons switch", 604, 43, 619, 58, false};
    if (id >= kSetupFirstTab && id < kSetupFirstTab + 4) {
        // The strip of tabs ends at 721: the last tab is narrower.
        const i32 k = i32(id - kSetupFirstTab), left = 602 + 32 * k;
        return {kTabNames[k], left, 203, left + 31 < 721 ? left + 31 : 721, 218, false};
    }
    if (id >= kSetupFirstBarButton && id < kSetupFirstBarButton + 6) {
        const i32 k = i32(id - kSetupFirstBarButton), bw = W / 6;
        return {kButtonLabels[k], k * bw, 0, (k + 1) * bw - 1, 11, false};
    }
    if (id >= kSetupPaletteUp && id < kSetupControlCount) {
        const u32 k = id - kSetupPaletteUp;
        const i32 left = k < 2 ? 22 : W - 52, top = k % 2 == 0 ? B + 34 : B + 50;
        return {kArrowNames[k], left, top, left + 31, top + 15, true};
    }
    return {"", 0, 0, -1, -1, false};
}

// Returns the first id in [first, first + count) whose control contains the point, or -1 if there
// is none.
i32 CSetup::ControlAt(i32 x, i32 y, u32 first, u32 count) {
    for (u32 id = first; id < first + count; id++)
        if (Control(id).Contains(x, y)) return i32(id);
    return -1;
}

void CSetup::FactorySettings() {
    owner->LoadFactorySettings();
}

// The snapshot is what Cancel and "Revert to last config" go back to.
void CSetup::RememberSettings() {
    owner->TakeSettingsSnapshot();
}

void CSetup::RevertSettings() {
    owner->RevertSettingsSnapshot();
}

// Queues the whole drawing view on the central object, so the screen setup returns to is
// repainted.
void CSetup::QueueSheetView() {
    owner->AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
}

// Draws the function's 32 x 32 icon from the gui picture at its function-table coordinates. A
// missing gui picture, or a number at or beyond kFunctionCount, draws nothing.
void CSetup::DrawIcon(u32 function, i32 x, i32 y) {
    CRaw* gui = owner->gui;
    if (!gui || function >= kFunctionCount) return;
    gui->SetPos(x, y);
    gui->DrawRect(FunctionTable[function].iconX, FunctionTable[function].iconY, 32, 32);
}

// Returns the function slot under the pointer, or nullptr. A panel cell is column (x - 244) / 32
// and row (y - 222) / 32: (300, 260) gives index 15 * 1 + 1 = 16. A palette row returns
// scratchSlot holding a copy of the row's function, so a drag never changes the palette.
// Marking-menu items use half-open 32-pixel boxes; the rest use inclusive bounds.
u32* CSetup::HitTest(u32 panel, u32 scroll) {
    const i32 x = pointerX, y = pointerY;
    const i32 W = i32(screenWidth), B = 32 * i32(ListRows());
    if (panel < 4 && Inside(x, y, 244, 222, 723, 541))
        return &owner->FunctionPanels[panel].functions[15 * ((y - 222) / 32) + (x - 244) / 32];
    if (Inside(x, y, 22, 30, 53, B + 29)) {
        u32 row = u32((y - 30) / 32) + scroll;
        scratchSlot = row < kKeyReferenceRows ? u32(KeyReferenceList[row].functionNumber) : 0;
        return &scratchSlot;
    }
    if (Inside(x, y, W - 52, 30, W - 21, B + 29)) {
        u32 entry = u32((y - 30) / 32) + singleScroll;
        // List rows past entry 255 hold no slot.
        return entry < 256 ? &owner->SingleFunctions[entry] : nullptr;
    }
    for (int set = 0; set < 2; set++)
        for (int i = 0; i < 8; i++) {
            i32 sx = 292 + 160 * set + kMenuDx[i], sy = 75 + kMenuDy[i];
            if (x >= sx && x < sx + 32 && y >= sy && y < sy + 32)
                return &owner->MarkingMenuFunctions[set][i];
        }
    if (Inside(x, y, 604, 75, 635, 106)) return &owner->stylusButtons.button2Function;
    if (Inside(x, y, 604, 123, 635, 154)) return &owner->stylusButtons.button1Function;
    return nullptr;
}

// Builds the button from a 4-pixel left cap, 2-pixel middle strips and a 4-pixel right cap. All
// are taken from the picture row 160 + 12 * state, so each state has its own 12-pixel row. The
// label is right-aligned 4 pixels inside the right end.
void CSetup::DrawBarButton(i32 x0, i32 x1, const char* label, u32 state) {
    CRaw* gui = owner->gui;
    if (!gui) return;
    const i32 row = 160 + 12 * i32(state);
    gui->SetPos(x0, 0);
    gui->DrawRectWrapped(331, row, 4, 12);
    for (i32 x = x0 + 4; x < x1 - 4; x += 2) {
        gui->SetPos(x, 0);
        gui->DrawRectWrapped(335, row, 2, 12);
    }
    gui->SetPos(x1 - 4, 0);
    gui->DrawRectWrapped(337, row, 4, 12);
    owner->DrawText(label, x1 - i32(owner->TextWidth(label)) - 4, 1);
}

// Repaints from the setup picture, which is laid out for 800 x 600. At exactly that size the
// region is copied straight. Otherwise the left column is pinned left, the right column (picture x
// 730 to 799) against the right edge, and the bottom parts against the bottom. The gaps are filled
// with colour 7. Every path returns 1, even with no picture.
u32 CSetup::Refresh(u32 rx, u32 ry, u32 rw, u32 rh) {
    CRaw* pic = owner->setup;
    if (!pic || !pic->pixels) return 1;
    const i32 x = i32(rx), y = i32(ry), w = i32(rw), h = i32(rh);
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    auto put = [&](i32 sx, i32 sy, i32 sw, i32 sh, i32 dx, i32 dy) {
        if (sw <= 0 || sh <= 0) return;
        pic->SetPos(dx, dy);
        pic->DrawRectWrapped(sx, sy, sw, sh);
    };
    if (W == 800 && H == 600) {
        put(x, y, w, h, x, y);
        return 1;
    }
    // Rows between the picture's top and bottom parts repeat the body of
    // the columns, rows 64..447 (twelve of their 32-row lines), so a screen
    // of any height is covered from the picture; the rows below are the
    // columns' lower ends and the bottom bar, which stand in their place.
    auto middle = [&](i32 sx, i32 sw, i32 dx) {
        if (H > 600) put(sx, 64, sw, 168, dx, 300);
        if (H > 768) DrawColumnFill(*pic, sx, 64, sw, H - 768, dx, 468, 384);
    };
    FillScreenClipped(0, 0, W, 12, 7);
    if (x < 235) {
        // The left column's upper part goes at the top, and its lower part (picture rows 300 to
        // 545) ends 54 rows above the bottom bar.
        put(0, 12, 235, 288, 0, 12);
        put(0, 300, 235, 246, 0, H - 300);
        middle(0, 235, 0);
    }
    if (x + w > 234) {
        put(235, 12, 495, 534, 235, 12);
        // Grey fills below the centre picture and to its right. At 1024 x 768 these are 719 x 168
        // at (235, 546) and 224 x 702 at (730, 12).
        FillScreenClipped(235, 546, W - 305, H - 600, 7);
        FillScreenClipped(730, 12, W - 800, H - 66, 7);
    }
    if (x + w > 729) {
        put(730, 12, 70, 300, W - 70, 12);
        put(730, 300, 70, 246, W - 70, H - 300);
        middle(730, 70, W - 70);
    }
    // The bottom bar: the picture's left and right 400 columns go at the ends. Above 800 wide,
    // picture columns 400 to 623 fill screen columns 400 to 623. At 1600 wide the loop then adds
    // one 576-wide piece at 624, ending exactly at W - 400 = 1200.
    if (y + h >= H - 54) {
        put(0, 546, 400, 54, 0, H - 54);
        put(400, 546, 400, 54, W - 400, H - 54);
        if (W > 800) put(400, 546, 224, 54, 400, H - 54);
        if (W > 1024) {
            // The bottom strip's middle repeats across wider screens.
            for (i32 dx = 624; dx < W - 400; dx += 576)
                put(200, 546, dx + 576 <= W - 400 ? 576 : W - 400 - dx, 54, dx, H - 54);
        }
    }
    return 1;
}

// Runs once per entry, because Run calls it only while entryPending is set and it clears that
// flag. It snapshots the settings and rebuilds the four checkboxes with ids 100 to 103, in two
// columns at x 22 and 442 on the bottom two rows. The shadows start from the live options, so
// Cancel leaves the options as they were.
void CSetup::EnterScreen() {
    AddDirtyRect(0, 0, i32(width), i32(height), true);
    entryPending = 0;
    RememberSettings();
    ClearWidgets();
    const i32 H = i32(screenHeight);
    const i32 bx[4] = {22, 22, 442, 442}, by[4] = {H - 40, H - 24, H - 40, H - 24};
    for (u32 i = 0; i < 4; i++) {
        AddCheckbox(100 + i, bx[i], by[i], kOptionTexts[i], *kOptions[i]);
        optionShadows[i] = *kOptions[i] ? 1 : 0;
    }
}

// Icons are drawn only over non-zero slots in the marking menus, stylus buttons and panel grid.
// All four tabs get their plain sprite, then the selected and pressed tabs are drawn over them. A
// pressed tab also queues the 128-pixel tab strip, so its look changes back on the next flush.
// Arrow sprites step 32 pixels across the picture when held.
void CSetup::DrawPanelArea() {
    CRaw* gui = owner->gui;
    const i32 W = i32(screenWidth);
    for (int set = 0; set < 2; set++)
        for (int i = 0; i < 8; i++)
            if (u32 f = owner->MarkingMenuFunctions[set][i])
                DrawIcon(f, 292 + 160 * set + kMenuDx[i], 75 + kMenuDy[i]);
    if (owner->stylusButtons.button2Function)
        DrawIcon(owner->stylusButtons.button2Function, 604, 75);
    if (owner->stylusButtons.button1Function)
        DrawIcon(owner->stylusButtons.button1Function, 604, 123);
    if (gui) {
        for (i32 t = 0; t < 4; t++) {
            gui->SetPos(602 + 32 * t, 203);
            gui->DrawRect(261 + 32 * t, 208, 24, 16);
        }
        gui->SetPos(602 + 32 * i32(selectedPanel), 203);
        gui->DrawRect(261 + 32 * i32(selectedPanel), 240, 24, 16);
        if (pressedTab < 4) {
            gui->SetPos(602 + 32 * i32(pressedTab), 203);
            gui->DrawRect(261 + 32 * i32(pressedTab), 224, 24, 16);
            AddDirtyRect(602, 203, 128, 16, false);
        }
    }
    const FunctionPanel& p = owner->FunctionPanels[selectedPanel];
    for (i32 r = 0; r < 10; r++)
        for (i32 c = 0; c < 15; c++)
            if (u32 f = p.functions[15 * r + c]) DrawIcon(f, 244 + 32 * c, 222 + 32 * r);
    const u32 R = ListRows();
    for (u32 i = 0; i < R; i++) {
        u32 entry = singleScroll + i;
        DrawIcon(entry < 256 ? owner->SingleFunctions[entry] : 0, W - 52, 30 + 32 * i32(i));
    }
    if (gui) {
        const i32 B = 32 * i32(R);
        gui->SetPos(W - 52, B + 34);
        gui->DrawRect(224 + 32 * singleUpHeld, 480, 32, 16);
        gui->SetPos(W - 52, B + 50);
        gui->DrawRect(224 + 32 * singleDownHeld, 496, 32, 16);
    }
}

// Rows start at paletteScroll and stop at the list's end, so the last page can show fewer than
// ListRows rows. A function row shows its icon at x 22, with its name and keys at x 60.
void CSetup::DrawPalette() {
    const u32 R = ListRows();
    for (u32 i = 0; i < R; i++) {
        u32 row = paletteScroll + i;
        if (row >= kKeyReferenceRows) break;
        const KeyReferenceEntry& e = KeyReferenceList[row];
        const i32 y = 30 + 32 * i32(i);
        if (e.functionNumber) {
            DrawIcon(u32(e.functionNumber), 22, y);
            owner->DrawText(e.name, 60, y + 6);
            owner->DrawText2(e.keys, 60, y + 16);
        } else {
            // A heading is a dark bar across the row, its white text on it.
            if (CRaw* gui = owner->gui) {
                gui->SetPos(kPaletteLeft, y);
                gui->DrawRect(gfxregion::kSetupHeadingBar.x, gfxregion::kSetupHeadingBar.y,
                              gfxregion::kSetupHeadingBar.w, gfxregion::kSetupHeadingBar.h);
            }
            owner->DrawText3(e.keys, 22, y + 16);
        }
    }
    if (CRaw* gui = owner->gui) {
        const i32 B = 32 * i32(R);
        gui->SetPos(22, B + 34);
        gui->DrawRect(224 + 32 * paletteUpHeld, 480, 32, 16);
        gui->SetPos(22, B + 50);
        gui->DrawRect(224 + 32 * paletteDownHeld, 496, 32, 16);
    }
}

// Each box's sprite column shows on or off. Its row shows pressed only while the press is live and
// over the box (value 1); value 2 draws it released.
void CSetup::DrawSwitches() {
    CRaw* gui = owner->gui;
    if (!gui) return;
    const u32 on[2] = {owner->stylusButtons.markingMenuOn,
                       owner->stylusButtons.buttonsRunFunctions};
    const u32 press[2] = {menuBoxPress, stylusBoxPress};
    const char* labels[2] = {"Marking Menu", "Single Functions"};
    for (int i = 0; i < 2; i++) {
        gui->SetPos(604, 27 + 16 * i);
        gui->DrawRect(on[i] ? 333 : 349, press[i] == 1 ? 348 : 332, 16, 16);
        owner->DrawText(labels[i], 624, 31 + 16 * i);
    }
}

// A held list arrow steps again after this long, then every kRepeatEveryMs.
constexpr u32 kListRepeatDelayMs = 100;

// Passes true to repeat.Step on the first tick of a hold, meaning the arrow was not yet held or
// the pen has just gone down. The delay is kListRepeatDelayMs, and the result decides whether the
// list moves this tick. Marking the arrow held makes later ticks count as the same hold.
bool CSetup::RepeatStep(u8& held, bool firstTick) {
    const bool step = repeat.Step(!held || firstTick, kListRepeatDelayMs);
    held = 1;
    return step;
}

// True only while the pen is down on an arrow whose list can still move that way. A held arrow
// already at its list's end counts as nothing pending.
bool CSetup::RepeatPending() const {
    if (!penDown) return false;
    return (paletteUpHeld && paletteScroll > 0) ||
           (paletteDownHeld && paletteScroll < PaletteLastScroll()) ||
           (singleUpHeld && singleScroll > 0) ||
           (singleDownHeld && singleScroll < SingleLastScroll());
}

// Not dragging: pressing a slot picks its function up and empties the slot, unless Shift is held,
// which copies it instead. Dragging: pressing a slot swaps the carried function with the slot's,
// and the drag ends once an empty slot has been filled. Dropping on a palette row leaves the
// palette unchanged and carries that row's function. Pressing off any slot discards what was
// carried.
void CSetup::HandlePress() {
    const i32 x = pointerX, y = pointerY;
    if (Control(kSetupMarkingMenuSwitch).Contains(x, y)) menuBoxPress = 1;
    if (Control(kSetupStylusSwitch).Contains(x, y)) stylusBoxPress = 1;
    const i32 tab = ControlAt(x, y, kSetupFirstTab, 4);
    if (tab >= 0) pressedTab = u32(tab) - kSetupFirstTab;

    u32* slot = HitTest(selectedPanel, paletteScroll);
    // The 64 x 64 box queued around the pointer is clamped at 0 on the left and top.
    const i32 qx = x - 32 > 0 ? x - 32 : 0, qy = y - 32 > 0 ? y - 32 : 0;
    if (dragging) {
        if (slot) {
            u32 old = *slot;
            *slot = carried;
            carried = old;
            AddDirtyRect(qx, qy, 64, 64, true);
            if (carried == 0) dragging = 0;
            paletteRedraw = 2;
        } else {
            dragging = 0;
            carried = 0;
        }
    } else if (slot) {
        carried = *slot;
        if (!ShiftHeld()) *slot = 0;
        dragging = 1;
        AddDirtyRect(qx, qy, 64, 64, true);
        paletteRedraw = 2;
    }
}

// Up and Down move the palette one row, and Page Up and Page Down move it 16. Each pressed key is
// consumed. With last 100 and scroll 95, Page Down gives 111, which is cut to 100. A scroll
// already past last is never moved further down and never pulled back by a down key.
void CSetup::HandleKeys() {
    const i32 R = i32(ListRows());
    const i32 last = i32(PaletteLastScroll());
    i32 scroll = i32(paletteScroll);
    bool moved = false;
    auto key = [&](u32 code, i32 by) {
        if (!keyState[code]) return;
        KeyQueue::Consume(code);
        i32 next = scroll + by;
        if (next < 0) next = 0;
        if (by > 0 && next > last) next = scroll > last ? scroll : last;
        scroll = next;
        moved = true;
    };
    key(kKeyUp, -1);
    key(kKeyDown, 1);
    key(kKeyPageUp, -16);
    key(kKeyPageDown, 16);
    if (!moved) return;
    paletteScroll = u32(scroll);
    // Queues the palette column from row 12 to two rows of arrows below the list, and redraws both
    // areas for two ticks.
    AddDirtyRect(kPaletteLeft, 12, kPaletteWidth, 32 * R + 22, true);
    paletteRedraw = panelRedraw = 2;
}

// A switch press becomes 2 when the pen leaves the box and 1 when it comes back, so the box looks
// pressed only while over it. Leaving every tab cancels the tab press (1000 means no tab). An
// arrow under the pen steps its list within 0 to last and queues that list's column.
void CSetup::HandleHeld(bool firstTick) {
    const i32 x = pointerX, y = pointerY;
    if (menuBoxPress) menuBoxPress = Control(kSetupMarkingMenuSwitch).Contains(x, y) ? 1 : 2;
    if (stylusBoxPress) stylusBoxPress = Control(kSetupStylusSwitch).Contains(x, y) ? 1 : 2;
    if (ControlAt(x, y, kSetupFirstTab, 4) < 0) pressedTab = 1000;

    const i32 W = i32(screenWidth), H = i32(screenHeight);
    const i32 paletteLast = i32(PaletteLastScroll());
    const i32 singleLast = i32(SingleLastScroll());
    auto scrollBy = [](u32& scroll, i32 by, i32 last) {
        i32 next = i32(scroll) + by;
        if (next < 0) next = 0;
        if (next > last) next = last;
        scroll = u32(next);
    };
    const i32 arrow = ControlAt(x, y, kSetupPaletteUp, 4);
    const bool upRow = arrow == kSetupPaletteUp || arrow == kSetupSingleUp;
    if (arrow == kSetupPaletteUp || arrow == kSetupPaletteDown) {
        u8& held = upRow ? paletteUpHeld : paletteDownHeld;
        if (RepeatStep(held, firstTick)) scrollBy(paletteScroll, upRow ? -1 : 1, paletteLast);
        AddDirtyRect(kPaletteLeft, 12, kPaletteWidth, H - 69, true);
        paletteRedraw = panelRedraw = 2;
    } else if (arrow >= 0) {
        u8& held = upRow ? singleUpHeld : singleDownHeld;
        if (RepeatStep(held, firstTick)) scrollBy(singleScroll, upRow ? -1 : 1, singleLast);
        AddDirtyRect(W - 52, 30, 32, H - 66, true);
        panelRedraw = 2;
    }
}

// Runs on every tick the pen is up. A switch toggles only when its armed press ends over it.
// Turning one switch on turns the other off, and both on at once, as a loaded file may have them,
// turns both off. The pressed tab is selected when the pen comes up over any tab, not only the one
// pressed.
void CSetup::HandleRelease() {
    StylusButtonFunctions& s = owner->stylusButtons;
    const i32 x = pointerX, y = pointerY;
    if (menuBoxPress == 1 && Control(kSetupMarkingMenuSwitch).Contains(x, y)) {
        s.markingMenuOn = !s.markingMenuOn;
        if (s.markingMenuOn) s.buttonsRunFunctions = 0;
        menuBoxPress = 0;
    }
    if (stylusBoxPress == 1 && Control(kSetupStylusSwitch).Contains(x, y)) {
        s.buttonsRunFunctions = !s.buttonsRunFunctions;
        if (s.buttonsRunFunctions) s.markingMenuOn = 0;
        stylusBoxPress = 0;
    }
    if (s.markingMenuOn && s.buttonsRunFunctions) s.markingMenuOn = s.buttonsRunFunctions = 0;
    if (paletteUpHeld || paletteDownHeld || singleUpHeld || singleDownHeld)
        paletteRedraw = panelRedraw = 2;
    paletteUpHeld = paletteDownHeld = singleUpHeld = singleDownHeld = 0;
    if (pressedTab < 4 && ControlAt(x, y, kSetupFirstTab, 4) >= 0) selectedPanel = pressedTab;
    pressedTab = 1000;
}

// Commits the changes: panel sizes are trimmed to their contents and the option shadows become the
// options. Clearing the snapshot means no later revert undoes them, and entryPending makes the
// next entry take a fresh snapshot.
void CSetup::UseChanges() {
    FitPanelSizes(*owner);
    for (int i = 0; i < 4; i++)
        *kOptions[i] = optionShadows[i];
    owner->settingsSnapshot.clear();
    entryPending = 1;
}

// Returns -1 when no button closed the screen, 0 to return to drawing, and 1 for Save As. Save As
// sets requester kind 95, the Save Config number in KeyReferenceList. A button acts on release
// only over itself and only if the press also landed on it. Esc cancels at any time. Factory and
// Revert keep the screen open and repaint it.
i32 CSetup::HandleButtons(bool press, bool release) {
    const i32 x = pointerX, y = pointerY;
    const i32 at = ControlAt(x, y, kSetupFirstBarButton, 6);
    const i32 k = at < 0 ? -1 : at - i32(kSetupFirstBarButton);
    const bool onButton = k >= 0;
    if (press && onButton) buttonStates[k] = 1;
    auto acts = [&](int b) { return release && onButton && k == b && buttonStates[b]; };
    auto common = [&](int b) {
        buttonStates[b] = 0;
        pressedTab = 1000;
        paletteRedraw = panelRedraw = 2;
    };

    if (acts(kFactory)) {
        common(kFactory);
        AddDirtyRect(0, 0, i32(width), i32(height), true);
        FactorySettings();
    }
    if (acts(kRevert)) {
        common(kRevert);
        QueueSheetView();
        // The snapshot stays for a later Cancel.
        if (owner->settingsSnapshot.empty() ||
            !owner->LoadSettingsImage(owner->settingsSnapshot.data(),
                                      owner->settingsSnapshot.size()))
            owner->LoadSettings(nullptr);
    }
    if (acts(kSaveAs)) {
        common(kSaveAs);
        owner->RequesterKind = 95;
        owner->AppMode = AppModeSetupFileRequester;
        return 1;
    }
    if (acts(kUse)) {
        common(kUse);
        QueueSheetView();
        UseChanges();
        return 0;
    }
    if (acts(kCancel) || keyState[kKeyEsc]) {
        common(kCancel);
        // The option shadows are never committed, so Cancel leaves the four options untouched.
        // RevertSettings restores and drops the entry snapshot.
        entryPending = 1;
        KeyQueue::Consume(kKeyEsc);
        QueueSheetView();
        RevertSettings();
        return 0;
    }
    if (acts(kSaveAndUse)) {
        common(kSaveAndUse);
        KeyQueue::Consume(kKeyEsc);
        QueueSheetView();
        UseChanges();
        // The changes are in use either way; a file that could not be
        // written says why over the drawing screen.
        std::string why;
        // The file is vel_pro.cfg in settingsFolder.
        if (!owner->SaveSettings(JoinPath(settingsFolder, "/vel_pro.cfg"), &why))
            owner->ShowNotice("Save failed", why.c_str());
        return 0;
    }
    return -1;
}

// One tick of the setup screen. It draws with the pointer as it was on the previous tick, then
// reads the pointer and handles the pen, the keys and the top bar. It returns 1 to stay, or the
// result of HandleButtons.
u32 CSetup::Run() {
    // 1 and 2: entry steps and a full redraw.
    if (entryPending) EnterScreen();
    if (redrawAll) {
        AddDirtyRect(0, 0, i32(width), i32(height), true);
        redrawAll = 0;
        paletteRedraw = panelRedraw = 2;
    }
    // 3: the option boxes change only the shadows until the screen is used.
    UpdateWidgets(false);
    u32 id = 0, value = 0;
    char* data = nullptr;
    PopWidgetEvent(&id, &value, &data);
    // Only the four checkbox ids 100 to 103 are taken; other events are dropped.
    if (id >= 100 && id <= 103) optionShadows[id - 100] = value ? 1 : 0;

    // 4 to 9: the drawing, at the pointer as it was on the previous tick.
    if (panelRedraw) {
        DrawPanelArea();
        panelRedraw--;
    }
    if (paletteRedraw) {
        DrawPalette();
        paletteRedraw--;
    }
    // The pointer over or near a list keeps that area redrawing for two more ticks. Between x 208
    // and 263 both areas keep redrawing.
    if (pointerX < 264) paletteRedraw = 2;
    if (pointerX > 207) panelRedraw = 2;
    const i32 bw = i32(screenWidth / 6);
    for (int b = 0; b < 6; b++)
        DrawBarButton(b * bw, (b + 1) * bw, kButtonLabels[b], buttonStates[b]);
    DrawSwitches();
    if (mouseInWindow) {
        if (dragging) DrawIcon(carried, pointerX - 16, pointerY - 16);
        if (fullScreen && owner->gui) {
            owner->gui->SetPos(pointerX, pointerY);
            owner->gui->DrawSprite(268, 416, 15, 17);
        } else {
            theGraphicsSystem.SetCursor(2, false);
        }
        // Both banks: the next tick's flush takes the pointer and what it
        // carries away, even when that tick comes only with the next input.
        AddDirtyRect(pointerX - 16 > 0 ? pointerX - 16 : 0, pointerY - 16 > 0 ? pointerY - 16 : 0,
                     32, 33, true);
    }

    // 10 to 16: the pointer now, and what the pen and the keys do.
    pointerX = ::pointerX;
    pointerY = ::pointerY;
    const u32 panelBefore = selectedPanel;
    // F1 to F4 pick a panel directly. A change is caught below by comparing with panelBefore.
    for (u32 k = 0; k < 4; k++)
        if (keyState[kKeyF1 + k]) selectedPanel = k;
    // Press and release are edges against the previous tick's pen state. penWasDown is updated on
    // every return path, so the edges stay correct.
    const bool press = penDown && !penWasDown, release = !penDown && penWasDown;
    if (press) HandlePress();
    HandleKeys();
    // Passing press restarts the arrow repeat on the first tick of a new press.
    if (penDown)
        HandleHeld(press);
    else
        HandleRelease();
    if (selectedPanel != panelBefore) {
        // The tab strip and the panel grid below it.
        AddDirtyRect(232, 201, 496, 390, true);
        paletteRedraw = panelRedraw = 2;
    }

    // 17: the top bar.
    i32 result = HandleButtons(press, release);
    if (result >= 0) {
        penWasDown = penDown;
        return u32(result);
    }
    // Lifting the pen anywhere disarms the buttons, so a press that ends off its button does
    // nothing.
    if (!penDown)
        for (u32& s : buttonStates)
            s = 0;
    penWasDown = penDown;
    return 1;
}
