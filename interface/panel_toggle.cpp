// Showing and hiding a function panel.
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

void CVEL::ToggleFunctionPanel(u32 index) {
    if (index >= 4) return;
    panelRedraw[index] = 2;
    panelVisible[index] = panelVisible[index] ? 0 : 1;
    // The sheet under a panel that closes is drawn again.
    const FunctionPanel& p = FunctionPanels[index];
    AddDirtyRect(p.x - i32(viewX), p.y - i32(viewY), 32 * i32(p.cols), 32 * i32(p.rows) + 16, true);
}
