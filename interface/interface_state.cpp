/*
 * Builds, measures and places the four floating function panels and sizes the single-functions
 * column. Hit testing, overlap tests and clamping all read sizes through PanelCols and PanelRows,
 * so a bad record never reaches cells past its 150 entries. MarkPanelsOver relies on the overlap
 * test to set a panel's redraw mark to 2.
 */
#include "interface/interface_state.h"

#include "shell/app/globals.h"

void InterfaceState::SetBuiltInPanels() {
    // Cells not listed are empty (0); row r starts at cell 15 r.
    FunctionPanels[0] = {i32(viewX) + 32, i32(viewY) + 32, 4, 2, {10, 9, 11, 0}};
    // Second row starts at index kPanelMaxCols (15), not at cols, because cells are stored on a
    // fixed 15-wide grid.
    const u32 secondRow[3] = {18, 17, 19};
    for (u32 c = 0; c < 3; c++)
        FunctionPanels[0].functions[kPanelMaxCols + c] = secondRow[c];
    FunctionPanels[1] = {i32(viewX) + 320, i32(viewY) + 320, 1, 4, {10}};
    // One column, so each row's single cell sits 15 entries further on: functions 10, 33, 41, 40
    // from top to bottom.
    FunctionPanels[1].functions[kPanelMaxCols] = 33;
    FunctionPanels[1].functions[2 * kPanelMaxCols] = 41;
    FunctionPanels[1].functions[3 * kPanelMaxCols] = 40;
    FunctionPanels[2] = {i32(viewX) + 160, i32(viewY) + 320, 1, 1, {0}};
    FunctionPanels[3] = {i32(viewX) + 320, i32(viewY) + 160, 1, 1, {0}};
    // Every panel is open after a start; visibility is not kept anywhere.
    for (auto& v : panelVisible)
        v = 1;
}

u32 InterfaceState::PanelCols(const FunctionPanel& p) {
    return p.cols < 1 ? 1 : p.cols > kPanelMaxCols ? kPanelMaxCols : p.cols;
}

u32 InterfaceState::PanelRows(const FunctionPanel& p) {
    return p.rows < 1 ? 1 : p.rows > kPanelMaxRows ? kPanelMaxRows : p.rows;
}

bool InterfaceState::PointInFunctionPanel(i32 x, i32 y, const FunctionPanel& p) {
    // The extra 16 pixels are the title bar; a 4 x 2 panel spans 128 by 80 pixels.
    return x >= p.x && x < p.x + 32 * i32(PanelCols(p)) && y >= p.y &&
           y < p.y + 32 * i32(PanelRows(p)) + 16;
}

bool InterfaceState::FunctionPanelOverlapsRect(i32 x1, i32 y1, i32 x2, i32 y2,
                                               const FunctionPanel& p) {
    // The panel as inclusive edges; touching counts.
    const i32 right = p.x + 32 * i32(PanelCols(p)) - 1;
    const i32 bottom = p.y + 32 * i32(PanelRows(p)) + 15;
    return x1 <= right && p.x <= x2 && y1 <= bottom && p.y <= y2;
}

void InterfaceState::ClampFunctionPanels() {
    for (auto& p : FunctionPanels) {
        // A size the record cannot hold is brought back within it first.
        p.cols = PanelCols(p);
        p.rows = PanelRows(p);
        // Left and top are clamped before right and bottom, so on a screen too small for the panel
        // the right and bottom limits win.
        if (p.x < i32(viewX)) p.x = i32(viewX);
        if (p.y < i32(viewY)) p.y = i32(viewY);
        if (p.x + 32 * i32(p.cols) > i32(screenWidth) - 32)
            p.x = i32(screenWidth) - 32 * i32(p.cols) - 32;
        // Keeps the panel's bottom 12 pixels above the screen edge: with height 600 and 2 rows, y
        // is at most 600 - 64 - 28 = 508.
        if (p.y + 32 * i32(p.rows) + 16 > i32(screenHeight) - 12)
            p.y = i32(screenHeight) - 32 * i32(p.rows) - 28;
    }
}

void InterfaceState::CountSingleFunctions() {
    singleFunctionsCount = 1;
    // Index 0 is never tested, so the count is at least 1; a last entry at index 22 gives 23.
    for (u32 i = 255; i >= 1; i--) {
        if (SingleFunctions[i]) {
            singleFunctionsCount = i + 1;
            break;
        }
    }
}

void InterfaceState::MarkPanelsOver(i32 left, i32 top, i32 right, i32 bottom) {
    for (int i = 0; i < 4; i++) {
        // A panel already marked 2 or more is left as it is.
        if (!panelVisible[i] || panelRedraw[i] >= 2) continue;
        if (FunctionPanelOverlapsRect(left, top, right, bottom, FunctionPanels[i]))
            panelRedraw[i] = 2;
    }
}
