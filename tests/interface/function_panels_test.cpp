// The function panels under the pen: taps, holds, slides, drags by the
// title bar, the close button and the top-bar toggles, and the drawing of
// the icons in their looks.
#include "gfx/regions.h"
#include "shell/platform/tick_timer.h"
#include "shell/screen/raw.h"
#include "tests/interface/interface_fixture.h"

namespace interface_test {
namespace {

using Panels = Interface;
using Call = std::pair<u32, u32>;
using Calls = std::vector<Call>;

TEST_F(Panels, TapRunsTheCellsFunctionOnRelease) {
    Record(true);
    Down(CellX(0), CellY(0));
    EXPECT_TRUE(calls.empty()) << "nothing runs while the pen is down";
    EXPECT_EQ(vel->PressedFunction, u32(FnToggleLight));
    EXPECT_EQ(vel->ToolState, u32(ToolIdle)) << "a press on a panel starts no stroke";
    Up(CellX(0), CellY(0));
    EXPECT_EQ(calls, Calls({{FnToggleLight, 0}}));
    EXPECT_EQ(vel->PressedFunction, 0u);

    // An empty cell runs nothing at all; a press that slides to another cell
    // runs nothing, nor one that ends off the panel.
    struct Case {
        i32 downX, downY, upX, upY;
    } cases[] = {{CellX(2), CellY(0), CellX(2), CellY(0)},
                 {CellX(0), CellY(0), CellX(1), CellY(0)},
                 {CellX(1), CellY(1), CellX(1), CellY(0)},
                 {CellX(0), CellY(0), 400, 400}};
    for (const Case& c : cases) {
        calls.clear();
        Down(c.downX, c.downY);
        Move(c.upX, c.upY);
        Up(c.upX, c.upY);
        EXPECT_TRUE(calls.empty()) << c.downX << "," << c.downY << " -> " << c.upX << "," << c.upY;
        EXPECT_EQ(vel->PressedFunction, 0u);
    }
}

TEST_F(Panels, PressEndsACutoutOperationUnderWay) {
    Record(true);
    vel->CutoutOperation = 3;
    Down(CellX(0), CellY(0));
    EXPECT_EQ(vel->CutoutOperation, 0u);
    Up(CellX(0), CellY(0));
}

TEST_F(Panels, HoldOfMoreThan40TicksOpensThePopupInsteadOfRunning) {
    Record(true);
    struct Case {
        i32 c, r;
        u32 hold;
        bool opens;
        Calls atRelease;
    } cases[] = {
        {1, 0, 40, false, {}},                    // "Clear" held 40 ticks: still a tap
        {1, 0, 41, true, {}},                     // 41: the pop-up, nothing at release
        {0, 0, 100, false, {{FnToggleLight, 0}}}, // no options: runs at release
    };
    for (const Case& k : cases) {
        calls.clear();
        Down(CellX(k.c), CellY(k.r));
        Wait(k.hold);
        EXPECT_EQ(vel->OptionPopupHoldTicks, k.hold);
        EXPECT_EQ(vel->OptionPopupOpen, k.opens ? 1u : 0u) << k.hold;
        if (k.opens) {
            EXPECT_EQ(vel->OptionPopupNumber, 0u);
            EXPECT_EQ(vel->OptionPopupAnchorX, kPanelX + 32 * k.c);
            EXPECT_EQ(vel->OptionPopupAnchorY, kPanelY + 32 * k.r + 32);
        }
        Up(CellX(k.c), CellY(k.r));
        if (k.hold == 40)
            EXPECT_EQ(calls, Calls({{FnClear, 0}})) << "a tap of 40 ticks runs the function";
        else
            EXPECT_EQ(calls, k.atRelease);
        EXPECT_EQ(vel->OptionPopupOpen, 0u);
    }
}

TEST_F(Panels, DragByTheTitleBarMovesInStepsOf16AndStaysOnTheScreen) {
    FunctionPanel& p = vel->FunctionPanels[0];
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    struct Case {
        i32 dx, dy;
        i32 wantX, wantY;
    } cases[] = {
        {15, 0, kPanelX, kPanelY},
        {16, 0, kPanelX + 16, kPanelY},
        {-17, 31, kPanelX - 16, kPanelY + 16},
        {-500, -500, i32(viewX), i32(viewY)},
        {2000, 2000, W - 32 * 3 - 32, H - 32 * 2 - 28},
    };
    for (const Case& c : cases) {
        p.x = kPanelX;
        p.y = kPanelY;
        const i32 grabX = kPanelX + 40, grabY = kPanelY + 5;
        Down(grabX, grabY);
        EXPECT_EQ(vel->DraggedPanel, 0u);
        Move(grabX + c.dx, grabY + c.dy);
        Up(grabX + c.dx, grabY + c.dy);
        EXPECT_EQ(vel->DraggedPanel, kNoPanel);
        EXPECT_EQ(p.x, c.wantX) << c.dx << "," << c.dy;
        EXPECT_EQ(p.y, c.wantY) << c.dx << "," << c.dy;
    }
    // The remainder stays with the anchor: two moves of 8 make one step.
    p.x = kPanelX;
    p.y = kPanelY;
    Down(kPanelX + 40, kPanelY + 5);
    Move(kPanelX + 48, kPanelY + 5);
    EXPECT_EQ(p.x, kPanelX);
    Move(kPanelX + 56, kPanelY + 5);
    EXPECT_EQ(p.x, kPanelX + 16);
    Up(kPanelX + 56, kPanelY + 5);
}

TEST_F(Panels, CloseButtonTopBarTogglesAndF1ToF4) {
    // The close button closes on release over it; a press that leaves the
    // panel is dropped.
    Down(kPanelX + 4, kPanelY + 4);
    EXPECT_EQ(vel->CloseButtonPanel, 0u);
    Move(400, 400);
    EXPECT_EQ(vel->CloseButtonPanel, kNoPanel);
    Up(400, 400);
    EXPECT_EQ(vel->panelVisible[0], 1u);
    Down(kPanelX + 4, kPanelY + 4);
    Up(kPanelX + 4, kPanelY + 4);
    EXPECT_EQ(vel->panelVisible[0], 0u);

    // The top bar's toggle p at W - 204 + 22 p.
    for (u32 p = 0; p < 4; p++) {
        const i32 x = i32(screenWidth) - 204 + 22 * i32(p) + 3;
        const u32 before = vel->panelVisible[p];
        Down(x, 5);
        Up(x, 5);
        EXPECT_EQ(vel->panelVisible[p], 1 - before) << p;
    }

    // F1 to F4 without Shift.
    const SDLKey keys[4] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4};
    for (u32 p = 0; p < 4; p++) {
        const u32 before = vel->panelVisible[p];
        session.Tap(keys[p]);
        Tick();
        EXPECT_EQ(vel->panelVisible[p], 1 - before) << p;
    }
}

TEST_F(Panels, PointerIsIgnoredWhileAToolIsBusyAndTopPanelWins) {
    Record(true);
    for (u32 tool : {u32(ToolLasso), u32(ToolZoomPanDial)}) {
        // The zoom dial is opened as function 58 opens it; a press outside
        // it closes it, and that press does nothing else.
        if (tool == ToolZoomPanDial)
            vel->EnterZoomPanDial(1);
        else
            vel->ToolState = tool;
        vel->panelVisible[0] = 1;
        calls.clear();
        Down(CellX(0), CellY(0));
        EXPECT_EQ(vel->PressedFunction, 0u) << tool;
        Up(CellX(0), CellY(0));
        EXPECT_TRUE(calls.empty()) << tool;
    }
    vel->ToolState = ToolIdle;
    // Panel 3 over panel 0: the higher index takes the press.
    FunctionPanel& top = vel->FunctionPanels[3];
    top = vel->FunctionPanels[0];
    top.functions[0] = FnUndo;
    vel->panelVisible[3] = 1;
    calls.clear();
    Down(CellX(0), CellY(0));
    Up(CellX(0), CellY(0));
    EXPECT_EQ(calls, Calls({{FnUndo, 0}}));
}

// Sizes and cell numbers from a damaged settings file never reach past the
// cells of the record or the function table.
TEST_F(Panels, OutOfRangeSizesAndFunctionsAreKeptInBounds) {
    Record(true);
    FunctionPanel& p = vel->FunctionPanels[0];
    p.cols = 4000000000u;
    p.rows = 77;
    p.functions[0] = 5000; // no such function
    p.functions[149] = FnUndo;
    EXPECT_EQ(InterfaceState::PanelCols(p), 15u);
    EXPECT_EQ(InterfaceState::PanelRows(p), 10u);
    p.x = kPanelX;
    p.y = kPanelY;
    Tick(2); // drawn with the cells it can hold
    // The last cell (row 9, column 14) is reachable and the one beyond is not.
    p.x = 400;
    vel->ClampFunctionPanels();
    EXPECT_EQ(p.cols, 15u);
    EXPECT_EQ(p.rows, 10u);
    EXPECT_EQ(p.x, i32(screenWidth) - 15 * 32 - 32) << "a 15-column panel on 800 pixels";
    const i32 lastX = p.x + 32 * 14 + 16, lastY = p.y + 16 + 32 * 9 + 16;
    Down(lastX, lastY);
    Up(lastX, lastY);
    EXPECT_EQ(calls, Calls({{FnUndo, 0}}));
    calls.clear();
    Down(p.x + 16, p.y + 32);
    Up(p.x + 16, p.y + 32);
    EXPECT_EQ(calls, Calls({{5000u, 0}})) << "passed on to the executor, which ignores it";
    Record(false); // the executor itself takes it, and does nothing
    Down(p.x + 16, p.y + 32);
    Up(p.x + 16, p.y + 32);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    p.cols = 0;
    p.rows = 0;
    EXPECT_EQ(InterfaceState::PanelCols(p), 1u);
    EXPECT_EQ(InterfaceState::PanelRows(p), 1u);
}

TEST_F(Panels, IconsAreDrawnInTheirLooks) {
    const CRaw& gui = *vel->gui;
    auto iconMatches = [&](u32 f, i32 look, i32 x, i32 y) {
        const FunctionInfo& info = FunctionTable[f];
        for (i32 r = 0; r < 32; r++)
            for (i32 c = 0; c < 32; c++) {
                const u8 src =
                    gui.pixels[(info.iconY + r) * i32(gui.width) + info.iconX + look + c];
                if (src == 1) continue;
                if (session.PixelAt(x + c, y + r) != src) return false;
            }
        return true;
    };
    Tick();
    EXPECT_TRUE(iconMatches(FnClear, 0, kPanelX + 32, kPanelY + 16));
    // Pressed look while the pen is down on it; the highlighted look under a
    // pointer that hovers.
    Down(CellX(1), CellY(0));
    Tick();
    EXPECT_TRUE(iconMatches(FnClear, 960, kPanelX + 32, kPanelY + 16));
    Up(CellX(1), CellY(0));
    vel->HighlightedFunction = FnStretchRange;
    Tick();
    EXPECT_TRUE(iconMatches(FnStretchRange, 480, kPanelX, kPanelY + 48));
    // The close button at the left end of the title bar.
    const gfxregion::Rect& close = gfxregion::kCloseButton;
    EXPECT_EQ(session.PixelAt(kPanelX + 8, kPanelY + 8),
              gui.pixels[(close.y + 8) * i32(gui.width) + close.x + 8]);
}

TEST_F(Panels, PenPresetsArePaintedIntoTheirIcons) {
    vel->PenPresets[2] = {1, 0, 63, 17};
    vel->UpdatePenPresetIcons();
    const CRaw& gui = *vel->gui;
    const FunctionInfo& cell = FunctionTable[FnUsePenPreset3];
    for (i32 o : {0, 480, 960}) {
        const i32 X = cell.iconX + o, Y = cell.iconY;
        EXPECT_EQ(gui.pixels[(Y + 22) * i32(gui.width) + X + 22], 64 + 17) << o;
        // The size flag is "on", the shade flag "off".
        const gfxregion::Rect& on = gfxregion::kPressureFlagOn;
        const gfxregion::Rect& off = gfxregion::kPressureFlagOff;
        for (i32 r = 0; r < 7; r++)
            for (i32 c = 0; c < 6; c++) {
                const u8 a = gui.pixels[(on.y + r) * i32(gui.width) + on.x + c];
                const u8 b = gui.pixels[(off.y + r) * i32(gui.width) + off.x + c];
                if (a != 1) {
                    EXPECT_EQ(gui.pixels[(Y + 11 + r) * i32(gui.width) + X + 4 + c], a);
                }
                if (b != 1) {
                    EXPECT_EQ(gui.pixels[(Y + 11 + r) * i32(gui.width) + X + 20 + c], b);
                }
            }
    }
    // Storing a preset repaints it.
    vel->PenShade = 5;
    vel->ExecuteFunction(FnSetPenPreset1, 0);
    const FunctionInfo& first = FunctionTable[FnUsePenPreset1];
    EXPECT_EQ(gui.pixels[(first.iconY + 20) * i32(gui.width) + first.iconX + 20], 64 + 5);
}

} // namespace
} // namespace interface_test
