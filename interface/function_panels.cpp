// The four floating function panels: drawing them with their title bars,
// the pointer on them (tap, hold, drag, close), the three looks of a function
// icon, the caption bars and the pen preset marks painted into their icons.
#include "functions/function_table.h"
#include "gfx/regions.h"
#include "interface/bars.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

namespace {

namespace rg = gfxregion;

// Draws piece (x, y, w, h) of picture at screen (dx, dy), value 1 transparent.
void Piece(CRaw* picture, i32 x, i32 y, i32 w, i32 h, i32 dx, i32 dy) {
    if (!picture) return;
    picture->SetPos(dx, dy);
    picture->DrawRect(x, y, w, h);
}

void Piece(CRaw* picture, const rg::Rect& r, i32 dx, i32 dy) {
    Piece(picture, r.x, r.y, r.w, r.h, dx, dy);
}

// Cuts v to a whole multiple of 16, toward zero.
i32 WholeSteps(i32 v) {
    return v / 16 * 16;
}

} // namespace

void CVEL::DrawFunctionIcon(u32 function, i32 x, i32 y, u32 state, u32 drawEmpty) {
    if (function >= kFunctionCount) return;
    if (function == 0 && !drawEmpty) return;
    const FunctionInfo& f = FunctionTable[function];
    const i32 look = HighlightedFunction == function && state == 0 ? 480 : 960 * i32(state != 0);
    Piece(gui, f.iconX + look, f.iconY, 32, 32, x, y);
}

void CVEL::DrawCaptionBar(i32 x, i32 y, u32 width, const char* caption, u32 style) {
    if (width < 32) return;
    const i32 s = style ? 80 : 0;
    Piece(gui, 234 + s, 378, 16, 16, x, y);
    for (i32 i = 0; i < i32(width) - 32; i += 4)
        Piece(gui, 250 + s, 378, 4, 16, x + 16 + i, y);
    // The right end covers whatever the filler ran over.
    Piece(gui, 298 + s, 378, 16, 16, x + i32(width) - 16, y);
    DrawText2(caption, x + 5, y + 3);
}

void CVEL::DrawPanelTitleBar(i32 x, i32 y, u32 width, const char* title, bool closeHeld,
                             bool dragged) {
    const rg::Rect& close = closeHeld ? rg::kCloseButtonHeld : rg::kCloseButton;
    Piece(gui, close, x, y);
    const i32 row = dragged ? 471 : 455;
    const i32 w = i32(width);
    const u32 tw = TextWidth(title);
    if (width - 32 >= tw && width >= 32) {
        Piece(gui, 353, row, 6, 16, x + 16, y);
        for (i32 i = 6; i <= i32(tw) + 7; i++)
            Piece(gui, 361, row, 1, 16, x + 16 + i, y);
        DrawText(title, x + 21, y + 3);
        if (w - i32(tw) - 24 > 12) {
            Piece(gui, 357, row, 5, 16, x + i32(tw) + 24, y);
            for (i32 j = 0; j <= w - i32(tw) - 40; j++)
                Piece(gui, 361, row, 1, 16, x + i32(tw) + 29 + j, y);
            Piece(gui, 375, row, 10, 16, x + w - 10, y);
        }
    } else {
        Piece(gui, 353, row, 6, 16, x + 16, y);
        for (i32 i = 0; i <= w - 33; i++)
            Piece(gui, 361, row, 1, 16, x + 22 + i, y);
        Piece(gui, 375, row, 10, 16, x + w - 10, y);
    }
}

void CVEL::DrawFunctionPanels() {
    // In index order, so panel 3 lies on top where panels cover each other.
    for (u32 p = 0; p < 4; p++) {
        if (!panelVisible[p]) continue;
        panelRedraw[p]--;
        const FunctionPanel& panel = FunctionPanels[p];
        const u32 cols = PanelCols(panel), rows = PanelRows(panel);
        DrawPanelTitleBar(panel.x, panel.y, 32 * cols, " ", CloseButtonPanel == p,
                          DraggedPanel == p);
        for (u32 r = 0; r < rows; r++) {
            for (u32 c = 0; c < cols; c++) {
                const u32 f = panel.functions[kPanelMaxCols * r + c];
                const u32 state = PressedFunction != 0 && PressedFunction == f ? 1 : 0;
                DrawFunctionIcon(f, panel.x + 32 * i32(c), panel.y + 16 + 32 * i32(r), state, 0);
            }
        }
    }
}

void CVEL::QueuePanelRect(u32 index) {
    const FunctionPanel& p = FunctionPanels[index];
    AddDirtyRect(p.x - i32(viewX), p.y - i32(viewY), 32 * i32(PanelCols(p)),
                 32 * i32(PanelRows(p)) + 16, true);
}

void CVEL::HandleFunctionPanels() {
    HandlePanelPointer();
    // The single-functions column shares the press: a release on it may end
    // a press that began on a panel.
    HandleSingleColumn();
    // A press that ends anywhere else runs nothing.
    if (!penDown) PressedFunction = 0;
}

void CVEL::HandlePanelPointer() {
    const i32 px = SheetPointerX, py = SheetPointerY;
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    const bool fresh = penDown && !PenWasDown;
    const bool release = !penDown && PenWasDown;
    const bool toolsIdle = IsCutoutIdle();

    for (i32 p = 3; p >= 0; p--) {
        FunctionPanel& panel = FunctionPanels[p];
        const i32 cols = i32(PanelCols(panel)), rows = i32(PanelRows(panel));

        // 1. The top bar's toggle of this panel.
        const ScreenControl toggle = TopBarPanelToggle(u32(p), W);
        if (DraggedPanel == kNoPanel && toolsIdle && toggle.Contains(px, py < 0 ? 0 : py)) {
            if (fresh) {
                PenWasDown = 1;
                ToggleFunctionPanel(u32(p));
            }
            return;
        }
        // 2. A closed panel takes nothing.
        if (!panelVisible[p]) continue;

        // 3. The panel being dragged follows the pen in steps of 16 pixels.
        if (DraggedPanel == u32(p)) {
            PressedFunction = 0;
            HighlightedFunction = 0;
            if (!penDown) {
                DraggedPanel = kNoPanel;
                PenWasDown = 0;
                return;
            }
            i32 dx = px - PanelDragAnchorX, dy = py - PanelDragAnchorY;
            if (panel.x + dx < i32(viewX)) dx = i32(viewX) - panel.x;
            if (panel.y + dy < 12) dy = 12 - panel.y;
            if (panel.x + dx > W - 32 * cols - 32) dx = W - 32 * cols - 32 - panel.x;
            if (panel.y + dy > H - 32 * rows - 28) dy = H - 32 * rows - 28 - panel.y;
            // The remainder stays in the anchor for the next tick.
            dx = WholeSteps(dx);
            dy = WholeSteps(dy);
            QueuePanelRect(u32(p));
            panel.x += dx;
            panel.y += dy;
            PanelDragAnchorX += dx;
            PanelDragAnchorY += dy;
            if (panel.x < i32(viewX)) {
                PanelDragAnchorX += i32(viewX) - panel.x;
                panel.x = i32(viewX);
            }
            if (panel.y < i32(viewY)) {
                PanelDragAnchorY += i32(viewY) - panel.y;
                panel.y = i32(viewY);
            }
            return;
        }

        // 4. Not this panel's pointer.
        if (DraggedPanel != kNoPanel || !toolsIdle || !PointInFunctionPanel(px, py, panel)) {
            if (CloseButtonPanel == u32(p)) CloseButtonPanel = kNoPanel;
            continue;
        }

        // 5. A cell.
        if (py >= panel.y + 16) {
            const i32 c = (px - panel.x) / 32, r = (py - panel.y - 16) / 32;
            const u32 f = panel.functions[kPanelMaxCols * u32(r) + u32(c)];
            HighlightedFunction = f;
            if (fresh) {
                PressedFunction = f;
                PenWasDown = 1;
                OptionPopupAnchorX = panel.x + 32 * c;
                OptionPopupAnchorY = panel.y + 32 * r + 32;
                // A cutout operation under way ends with the press.
                if (CutoutOperation != 0) CutoutOperation = 0;
            } else if (penDown && PenWasDown) {
                if (PressedFunction != f) {
                    PressedFunction = 0; // the press slid to another cell
                } else if (OptionPopupHoldTicks > kOptionPopupHoldTicks && !OptionPopupOpen &&
                           OpenOptionPopup(PressedFunction, 0)) {
                    PressedFunction = 0;
                }
            }
            if (release) {
                const u32 run = PressedFunction;
                PressedFunction = 0;
                PenWasDown = 0;
                if (run) ExecuteFunction(run, 0);
            }
            return;
        }

        // 6. The title bar: the drag handle and the close button.
        if (fresh && px >= panel.x + 16) {
            DraggedPanel = u32(p);
            PanelDragAnchorX = px;
            PanelDragAnchorY = py;
            PenWasDown = 1;
            return;
        }
        if (release && px < panel.x + 16) {
            if (CloseButtonPanel == u32(p)) {
                PenWasDown = 0;
                ToggleFunctionPanel(u32(p));
            }
            CloseButtonPanel = kNoPanel;
        }
        if (fresh && px < panel.x + 16) {
            CloseButtonPanel = u32(p);
            PenWasDown = 1;
        }
        return;
    }
}

void CVEL::UpdatePenPresetIcons() {
    if (!gui || !gui->GetPixels()) return;
    u8* pixels = gui->GetPixels();
    const i64 pitch = gui->width;
    for (u32 i = 0; i < 5; i++) {
        const PenPreset& preset = PenPresets[i];
        const FunctionInfo& cell = FunctionTable[FnUsePenPreset1 + i];
        for (i32 o : {0, 480, 960}) {
            const i32 X = cell.iconX + o, Y = cell.iconY;
            const rg::Rect& sizeFlag =
                preset.sizeFollowsPressure ? rg::kPressureFlagOn : rg::kPressureFlagOff;
            const rg::Rect& shadeFlag =
                preset.shadeFollowsPressure ? rg::kPressureFlagOn : rg::kPressureFlagOff;
            gui->SetPos(X + 4, Y + 11);
            gui->CopyRect(sizeFlag.x, sizeFlag.y, sizeFlag.w, sizeFlag.h);
            gui->SetPos(X + 20, Y + 11);
            gui->CopyRect(shadeFlag.x, shadeFlag.y, shadeFlag.w, shadeFlag.h);
            // The swatch: black ink of the preset's shade.
            const u8 ink = u8(64 + (preset.shade > 63 ? 63 : preset.shade));
            for (i32 y = Y + 20; y <= Y + 24; y++)
                for (i32 x = X + 20; x <= X + 24; x++)
                    if (x >= 0 && y >= 0 && x < i32(gui->width) && y < i32(gui->height))
                        pixels[i64(y) * pitch + x] = ink;
            const u32 size = preset.size > 63 ? 63 : preset.size;
            const i32 k = 9 - i32(10 * size / 64);
            gui->SetPos(X + 4, Y + 19);
            gui->CopyRect(348 + 8 * k, 179, 7, 7);
        }
    }
    AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
}
