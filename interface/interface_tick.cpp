// The interface's share of every drawing-mode tick, called in the tick's
// fixed order. Each piece of the interface fills in its own call; the bars,
// panels, menus, X-strip and side panels are drawn by the code that builds
// them, and until then their calls leave the screen and the state alone.
#include "shell/app/cvel.h"
#include "shell/platform/pen_input.h"

u8 hideSheetCursor = 0;

bool CVEL::PointOnFunctionPanel(i32 x, i32 y) const {
    for (int i = 0; i < 4; i++)
        if (panelVisible[i] && PointInFunctionPanel(x, y, FunctionPanels[i])) return true;
    return false;
}

bool CVEL::IsSheetCursorHidden() const {
    return hideSheetCursor != 0;
}
