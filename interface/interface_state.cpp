#include "interface/interface_state.h"

#include "shell/app/globals.h"

void InterfaceState::SetBuiltInPanels() {
    // Cells not listed are empty (0).
    FunctionPanels[0] = {i32(viewX) + 32, i32(viewY) + 32, 4, 2, {10, 9, 11, 0, 18, 17, 19, 0}};
    FunctionPanels[1] = {i32(viewX) + 320, i32(viewY) + 320, 1, 4, {10, 33, 41, 40}};
    FunctionPanels[2] = {i32(viewX) + 160, i32(viewY) + 320, 1, 1, {0}};
    FunctionPanels[3] = {i32(viewX) + 320, i32(viewY) + 160, 1, 1, {0}};
    for (auto& v : panelVisible)
        v = 0;
}

void InterfaceState::ClampFunctionPanels() {
    for (auto& p : FunctionPanels) {
        if (p.x < i32(viewX)) p.x = i32(viewX);
        if (p.y < i32(viewY)) p.y = i32(viewY);
        if (p.x + 32 * i32(p.cols) > i32(screenWidth) - 32)
            p.x = i32(screenWidth) - 32 * i32(p.cols) - 32;
        if (p.y + 32 * i32(p.rows) + 16 > i32(screenHeight) - 12)
            p.y = i32(screenHeight) - 32 * i32(p.rows) - 28;
    }
}

void InterfaceState::CountSingleFunctions() {
    singleFunctionsCount = 1;
    for (u32 i = 255; i >= 1; i--) {
        if (SingleFunctions[i]) {
            singleFunctionsCount = i + 1;
            break;
        }
    }
}

void InterfaceState::MarkPanelsOver(i32 left, i32 top, i32 right, i32 bottom) {
    for (int i = 0; i < 4; i++) {
        const FunctionPanel& p = FunctionPanels[i];
        if (!panelVisible[i] || panelRedraw[i] >= 2) continue;
        // The panel, title bar included, as inclusive edges; touching counts.
        i32 pr = p.x + 32 * i32(p.cols) - 1, pb = p.y + 32 * i32(p.rows) + 15;
        if (left <= pr && p.x <= right && top <= pb && p.y <= bottom) panelRedraw[i] = 2;
    }
}
