// The single-functions column: its icons, a tap that runs one, a hold that
// opens its option pop-up, and the scroll with its two arrows.
#include "interface/single_column.h"

#include <algorithm>

#include "interface/interface_state.h"
#include "shell/app/cvel.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

u32 SingleFunctionsUpHeld = 0, SingleFunctionsDownHeld = 0;
HoldRepeat SingleFunctionsRepeat;
u8 ColumnHoldArmed = 0;
u32 ColumnPenWasDown = 0;

void ResetSingleColumn() {
    SingleFunctionsUpHeld = SingleFunctionsDownHeld = 0;
    SingleFunctionsRepeat = HoldRepeat();
    ColumnHoldArmed = 0;
    ColumnPenWasDown = 0;
}

u32 ColumnEntry(const InterfaceState& s, u32 row) {
    const u32 i = s.singleFunctionsScroll + row;
    return i < 256 ? s.SingleFunctions[i] : 0;
}

bool OnColumnIconRow(const InterfaceState& s, i32 x, i32 y, u32 W, u32 H) {
    const i32 end = i32(H) - 12 - (ColumnScrolled(s, H) ? kColumnRowHeight : 0);
    return x >= i32(W) - 32 && x < i32(W) && y >= kColumnIconTop && y < end;
}

u32 ColumnRows(u32 screenHeight) {
    return screenHeight >= 248 ? (screenHeight - 248) / 32 : 0;
}

bool ColumnScrolled(const InterfaceState& s, u32 screenHeight) {
    return s.singleFunctionsCount > ColumnRows(screenHeight);
}

void ClampColumnScroll(InterfaceState& s, u32 screenHeight) {
    if (!ColumnScrolled(s, screenHeight)) {
        s.singleFunctionsScroll = 0;
        return;
    }
    // V - 1 rows show icons: the last entry stands in the last of them.
    const u32 shown = ColumnRows(screenHeight) > 0 ? ColumnRows(screenHeight) - 1 : 0;
    const u32 last = s.singleFunctionsCount > shown ? s.singleFunctionsCount - shown : 0;
    if (s.singleFunctionsScroll > last) s.singleFunctionsScroll = last;
}

ScreenControl ColumnArrow(u32 W, u32 H, bool up) {
    const i32 top = i32(H) - (up ? 44 : 28);
    return {
        up ? "column arrow up" : "column arrow down", i32(W) - 32, top, i32(W) - 1, top + 15, true};
}

ScreenControl ColumnIcon(u32 W, u32 row) {
    const i32 top = kColumnIconTop + kColumnRowHeight * i32(row);
    return {"column icon", i32(W) - 32, top, i32(W) - 1, top + kColumnRowHeight - 1, false};
}

u32 ColumnIconRows(const InterfaceState& s, u32 H) {
    const u32 V = ColumnRows(H);
    return ColumnScrolled(s, H) && V > 0 ? V - 1 : V;
}

// A held arrow steps again after this long, then every kRepeatEveryMs.
constexpr u32 kColumnRepeatDelayMs = 300;

namespace {
// The column can scroll one row up (dir < 0) or down.
bool ColumnCanScroll(const InterfaceState& s, u32 H, int dir) {
    if (dir < 0) return s.singleFunctionsScroll > 0;
    return s.singleFunctionsScroll + ColumnRows(H) <= s.singleFunctionsCount;
}
} // namespace

void RunColumnArrows(InterfaceState& s, i32 x, i32 y, bool pen, bool penWasDown, u32 W, u32 H) {
    if (!ColumnScrolled(s, H)) return;
    auto step = [&](u32& held, bool onArrow, int dir) {
        if (pen && (!penWasDown || held) && onArrow) {
            if (SingleFunctionsRepeat.Step(!held, kColumnRepeatDelayMs) &&
                ColumnCanScroll(s, H, dir)) {
                if (dir < 0)
                    s.singleFunctionsScroll--;
                else
                    s.singleFunctionsScroll++;
            }
            held = 1;
        }
        if (!pen && held) held = 0;
    };
    // Right of the screen's edge still counts as on the column.
    const i32 cx = x >= i32(W) ? i32(W) - 1 : x;
    step(SingleFunctionsUpHeld, ColumnArrow(W, H, true).Contains(cx, y), -1);
    step(SingleFunctionsDownHeld, ColumnArrow(W, H, false).Contains(cx, y), +1);
}

bool ColumnRepeatPending(const InterfaceState& s, bool pen, u32 H) {
    if (!pen || !ColumnScrolled(s, H)) return false;
    return (SingleFunctionsUpHeld && ColumnCanScroll(s, H, -1)) ||
           (SingleFunctionsDownHeld && ColumnCanScroll(s, H, +1));
}

void CVEL::DrawSingleColumn() {
    // The ground between the pen settings box and the icon rows; the rows
    // draw their own.
    const u32 H = screenHeight;
    const u32 rowsTop = std::min(H - 12, u32(kColumnIconTop));
    if (H > 136) FillScreenRect(screenWidth - 32, 124, 32, rowsTop - 124, 7);
    DrawColumnIcons();
}

void CVEL::DrawColumnIcons() {
    const u32 H = screenHeight;
    const i32 W = i32(screenWidth);
    if (H > u32(kColumnIconTop) + 12)
        FillScreenRect(screenWidth - 32, kColumnIconTop, 32, H - 12 - kColumnIconTop, 7);
    const bool scrolled = ColumnScrolled(*this, H);
    const u32 rows = ColumnIconRows(*this, H);
    for (u32 i = 0; i < rows; i++) {
        const u32 f = ColumnEntry(*this, i);
        DrawFunctionIcon(f, W - 32, kColumnIconTop + kColumnRowHeight * i32(i),
                         f != 0 && f == PressedFunction ? 1 : 0, 0);
    }
    if (gui && scrolled) {
        gui->SetPos(W - 32, i32(H) - 44);
        gui->DrawRect(SingleFunctionsUpHeld ? 256 : 224, 480, 32, 16);
        gui->SetPos(W - 32, i32(H) - 28);
        gui->DrawRect(SingleFunctionsDownHeld ? 256 : 224, 496, 32, 16);
    }
}

void CVEL::HandleSingleColumn() {
    if (AppMode != AppModeDrawing || MarkingMenuOpen) return;
    const u32 W = screenWidth, H = screenHeight;
    const i32 px = SheetPointerX, py = SheetPointerY;
    const bool idle = IsCutoutIdle();
    const bool pen = penDown != 0, wasDown = ColumnPenWasDown != 0;

    if (idle) {
        // A step of a held arrow shows in the tick that makes it, as the
        // clock has it.
        const u32 scrollBefore = singleFunctionsScroll;
        RunColumnArrows(*this, px, py, pen, wasDown, W, H);
        if (singleFunctionsScroll != scrollBefore) DrawColumnIcons();
    }

    const bool onRow = OnColumnIconRow(*this, px, py, W, H);
    const u32 row = onRow ? u32(py - kColumnIconTop) / kColumnRowHeight : 0;
    const u32 entry = onRow ? ColumnEntry(*this, row) : 0;

    // A press on an icon: it runs when the pen is lifted on the same icon,
    // or opens its option pop-up once held long enough.
    if (idle && PressedFunction == 0 && !wasDown && pen && onRow) {
        PressedFunction = entry;
        OptionPopupAnchorX = i32(W) - 32;
        OptionPopupAnchorY = kColumnIconTop + kColumnRowHeight * i32(row) + 16;
        ColumnHoldArmed = 1;
        if (CutoutOperation != 0) CutoutOperation = 0;
        // The press is taken again next tick as the same press; a press on an
        // empty cell is stored, so that sliding onto an icon presses nothing.
        if (entry != 0) return;
    }
    if (idle && pen && wasDown && ColumnHoldArmed) {
        // Left of the column the pop-up's captions lie: the pen still counts
        // as on the icon there.
        const bool onIcon = px < i32(W) - 32 || (onRow && entry == PressedFunction);
        if (OptionPopupHoldTicks > kOptionPopupHoldTicks && !OptionPopupOpen && onIcon &&
            OpenOptionPopup(PressedFunction, 0)) {
            PressedFunction = 0;
            ColumnHoldArmed = 0;
        }
    }
    // Whatever the press began on, a lifted pen holds nothing.
    if (idle && !pen) ColumnHoldArmed = 0;
    if (idle && PressedFunction != 0 && !pen) {
        // Also ends a press that began on a panel cell: it runs only when the
        // same function sits in the row under the pen.
        if (!onRow) {
            PressedFunction = 0;
            return;
        }
        const u32 run = PressedFunction;
        PressedFunction = 0;
        if (entry == run) ExecuteFunction(run, 0);
    }
    ColumnPenWasDown = pen;
}
