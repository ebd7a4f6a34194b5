// The hover help of the function icons: the function under the pointer for
// the top bar, and the tooltip beside an icon the pointer rests on.
#include "interface/hover_help.h"

#include "functions/function_table.h"
#include "interface/single_column.h"
#include "shell/app/cvel.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"
#include "shell/screen/raw.h"

u32 PanelCellFunctionAt(const InterfaceState& s, i32 x, i32 y, i32* cellX, i32* cellY) {
    for (u32 p = 0; p < 4; p++) {
        if (!s.panelVisible[p]) continue;
        const FunctionPanel& panel = s.FunctionPanels[p];
        const i32 cols = i32(InterfaceState::PanelCols(panel));
        const i32 rows = i32(InterfaceState::PanelRows(panel));
        const i32 left = panel.x, top = panel.y + 16;
        if (x < left || y < top || x >= left + 32 * cols || y >= top + 32 * rows) continue;
        const i32 c = (x - left) / 32, r = (y - top) / 32;
        if (cellX) *cellX = left + 32 * c;
        if (cellY) *cellY = top + 32 * r;
        return panel.functions[kPanelMaxCols * u32(r) + u32(c)];
    }
    return 0;
}

u32 TooltipIconAt(const InterfaceState& s, i32 x, i32 y, u32 W, u32 H, i32* tx, i32* ty) {
    if (x >= i32(W) - 32 && x < i32(W) && y >= kColumnIconTop && y < i32(H) - 44) {
        const u32 row = u32(y - kColumnIconTop) / kColumnRowHeight;
        *tx = i32(W) - 12;
        *ty = kColumnIconTop + kColumnRowHeight * i32(row) + 16;
        return ColumnEntry(s, row);
    }
    i32 cx = 0, cy = 0;
    const u32 f = PanelCellFunctionAt(s, x, y, &cx, &cy);
    *tx = cx + 16;
    *ty = cy + 16;
    return f;
}

namespace {

// The function the top bar names for (x, y): a column row (nothing over the
// scroll arrows), else a panel cell.
u32 HoverFunctionAt(const InterfaceState& s, i32 x, i32 y, u32 W, u32 H) {
    if (x >= i32(W) - 32 && y >= kColumnIconTop && y < i32(H) - 12) {
        if (ColumnScrolled(s, H) && y >= i32(H) - 44) return 0;
        return ColumnEntry(s, u32(y - kColumnIconTop) / kColumnRowHeight);
    }
    return PanelCellFunctionAt(s, x, y);
}

void Piece(CRaw* gui, i32 sx, i32 sy, i32 w, i32 h, i32 x, i32 y) {
    if (!gui) return;
    gui->SetPos(x, y);
    gui->DrawRect(sx, sy, w, h);
}

} // namespace

bool CVEL::HoverWorkPending() const {
    if (HoverRestMoved || HoverTipQueued) return true;
    // A tooltip due to be drawn, or one drawn that is to go.
    if ((HoverTipShown != 0) != (HoverTipDrawn != 0)) return true;
    // The wait for the tooltip, while the pointer rests on an icon.
    if (penDown || HoverTipShown) return false;
    i32 tx = 0, ty = 0;
    return TooltipIconAt(*this, HoverRestX, HoverRestY, screenWidth, screenHeight, &tx, &ty) != 0;
}

void CVEL::UpdateFunctionHover() {
    if (AppMode != AppModeDrawing) return;
    // Whatever the last run queued was redrawn at the start of this tick.
    HoverTipQueued = 0;
    if (HoverRestMoved) HoverRestMoved--;
    const u32 W = screenWidth, H = screenHeight;
    const i32 hx = HoverRestX, hy = HoverRestY;

    // The function under the pointer, for the top bar and the icon's look.
    if (PointerOverSheet) {
        HoverFlag = 0;
        HighlightedFunction = 0;
    } else {
        const u32 f = HoverFunctionAt(*this, hx, hy, W, H);
        HoverFlag = f != 0;
        HoverFunction = f;
        HighlightedFunction = f;
    }

    // The tooltip, drawn anew every tick while it is shown.
    if (HoverTipShown) {
        i32 tx = 0, ty = 0;
        const u32 f = TooltipIconAt(*this, hx, hy, W, H, &tx, &ty);
        if (f == 0 || f >= kFunctionCount) {
            HoverTipShown = 0;
            HoverRestTicks = 0;
            theTickTimer.restTicks = 0;
            return;
        }
        const char* name = FunctionTable[f].name ? FunctionTable[f].name : "";
        const i32 w = i32(TextWidth(name)) - 2;
        const i32 top = ty > 15 ? ty - 16 : 0;
        const i32 textY = ty > 13 ? ty - 14 : 2;
        if (tx <= 399) {
            Piece(gui, 680, 455, 19, 16, tx, top);
            for (i32 i = 0; i < w; i++)
                Piece(gui, 701, 455, 1, 12, tx + 19 + i, top);
            Piece(gui, 708, 455, 13, 12, tx + w + 19, top);
            DrawText(name, tx + 19, textY);
            HoverTipRectX = tx;
        } else {
            Piece(gui, 633, 455, 13, 12, tx - w - 32, top);
            for (i32 i = 0; i < w; i++)
                Piece(gui, 648, 455, 1, 12, tx - w - 19 + i, top);
            Piece(gui, 655, 455, 19, 16, tx - 19, top);
            DrawText(name, tx - w - 19, textY);
            HoverTipRectX = tx - w - 32;
        }
        HoverTipRectY = ty;
        HoverTipTextWidth = w;
        HoverTipDrawn = 1;
    }

    // A tooltip that went: the sheet beneath it is drawn again.
    if (!HoverTipShown && HoverTipDrawn) {
        HoverTipDrawn = 0;
        const i32 y = HoverTipRectY - i32(viewY) >= 0 ? HoverTipRectY - i32(viewY) - 16 : 0;
        AddDirtyRect(HoverTipRectX - i32(viewX), y, HoverTipTextWidth + 32, 16, true);
        HoverTipQueued = 1;
    }

    // The rest is counted in timer ticks, so that it runs on while the loop
    // waits without input (the loop is woken for it, see HoverWorkPending).
    if (SheetPointerX == HoverRestX && SheetPointerY == HoverRestY && !penDown) {
        HoverRestTicks = theTickTimer.restTicks;
        if (HoverRestTicks > kHoverTipTicks) HoverTipShown = 1;
    } else {
        HoverTipShown = 0;
        HoverRestTicks = 0;
        theTickTimer.restTicks = 0;
        // Two more ticks: one finds the function at the new place, the next
        // draws the top bar with it.
        if (SheetPointerX != HoverRestX || SheetPointerY != HoverRestY) HoverRestMoved = 2;
        HoverRestX = SheetPointerX;
        HoverRestY = SheetPointerY;
    }
}
