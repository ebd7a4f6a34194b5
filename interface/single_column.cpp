// The single-functions column's scroll and its arrows.
#include "interface/single_column.h"

#include "interface/interface_state.h"

u32 SingleFunctionsUpHeld = 0, SingleFunctionsDownHeld = 0;
u32 SingleFunctionsRepeat = 0;

void ResetSingleColumn() {
    SingleFunctionsUpHeld = SingleFunctionsDownHeld = SingleFunctionsRepeat = 0;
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

void RunColumnArrows(InterfaceState& s, i32 x, i32 y, bool pen, bool penWasDown, u32 W, u32 H) {
    if (!ColumnScrolled(s, H)) return;
    const i32 w = i32(W), h = i32(H);
    const u32 V = ColumnRows(H);
    const bool inColumn = x >= w - 32;
    auto step = [&](u32& held, bool onArrow, int dir) {
        if (pen && (!penWasDown || held) && inColumn && onArrow) {
            auto scroll = [&]() {
                if (dir < 0 && s.singleFunctionsScroll > 0) s.singleFunctionsScroll--;
                if (dir > 0 && s.singleFunctionsScroll + V <= s.singleFunctionsCount)
                    s.singleFunctionsScroll++;
            };
            if (!held) {
                SingleFunctionsRepeat = 30;
                scroll();
            }
            if (SingleFunctionsRepeat == 0) {
                scroll();
                SingleFunctionsRepeat = 2;
            }
            if (SingleFunctionsRepeat) SingleFunctionsRepeat--;
            held = 1;
        }
        if (!pen && held) {
            SingleFunctionsRepeat = 0;
            held = 0;
        }
    };
    step(SingleFunctionsUpHeld, y >= h - 44 && y < h - 28, -1);
    step(SingleFunctionsDownHeld, y >= h - 28 && y < h - 12, +1);
}
