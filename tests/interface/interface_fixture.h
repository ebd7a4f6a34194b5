// A started central object with one known function panel and the pen driven
// as tablet samples, for the tests of the panels, the option pop-up, the
// marking menu, the pen box and the cursor.
#pragma once
#include "shell/app/main_loop.h"
#include "tests/functions/program_fixture.h"

namespace interface_test {

struct Interface : functions_test::Program {
    // Panel 0 at (kPanelX, kPanelY): 3 columns, 2 rows; row 0 holds
    // "Toggle Light", "Clear" and an empty cell, row 1 "Stretch Range",
    // "Scale Cutout" and "Set Sound Start".
    static constexpr i32 kPanelX = 112, kPanelY = 108;

    void (*realDelay)(u32) = nullptr;

    void SetUp() override {
        Program::SetUp();
        // The loop's short rests do not move the clock: held times are exact.
        realDelay = loopDelay;
        loopDelay = [](u32) {};
        // The pointer is in the window, so the cursor follows the tool.
        mouseInWindow = 1;
        // The side buttons open the marking menus, whatever the settings
        // file the program started with says.
        vel->stylusButtons.buttonsRunFunctions = 0;
        vel->stylusButtons.markingMenuOn = 1;
        for (u32 p = 0; p < 4; p++)
            vel->panelVisible[p] = 0;
        FunctionPanel& panel = vel->FunctionPanels[0];
        panel = {};
        panel.x = kPanelX;
        panel.y = kPanelY;
        panel.cols = 3;
        panel.rows = 2;
        panel.functions[0] = FnToggleLight;
        panel.functions[1] = FnClear;
        panel.functions[15] = FnStretchRange;
        panel.functions[16] = FnScaleCutout;
        panel.functions[17] = FnSetSoundStart;
        vel->panelVisible[0] = 1;
        Tick(2);
    }
    void TearDown() override {
        tabletSideButton1 = tabletSideButton2 = 0;
        stylusButton1 = stylusButton2 = 0;
        penButtons = 0;
        penDown = 0;
        mouseInWindow = 0;
        loopDelay = realDelay;
        Program::TearDown();
    }

    // Screen position of the middle of cell (r, c) of panel 0.
    static i32 CellX(i32 c) { return kPanelX + 32 * c + 16; }
    static i32 CellY(i32 r) { return kPanelY + 16 + 32 * r + 16; }

    // The pen as the tablet reports it, with one pass of the loop. A tablet
    // reports the pen hovering before it touches, so a press comes where the
    // pointer already is.
    void Down(i32 x, i32 y, u16 buttons = 1) {
        session.PenSample(x, y, 0, u16(buttons & ~1));
        session.PenSample(x, y, 65535, buttons);
        Tick();
    }
    // The pen moved while down; one more tick takes the new position.
    void Move(i32 x, i32 y, u16 buttons = 1) {
        session.PenSample(x, y, 65535, buttons);
        Tick(2);
    }
    void Up(i32 x, i32 y, u16 buttons = 0) {
        session.PenSample(x, y, 0, buttons);
        Tick();
    }
    // Time passes with the pen where it is; then one tick.
    void Wait(u32 ticks) {
        harness::AdvanceClock(10 * ticks);
        Tick();
    }
};

} // namespace interface_test
