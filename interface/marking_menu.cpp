// The stylus side buttons and the marking menus: a side button either runs
// a function of its own at its release, or (like the comma and full stop
// keys) opens a ring of eight function icons around the pen; letting go in
// an item's direction runs it, letting go near the centre runs nothing.
#include <cmath>

#include "gfx/regions.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

namespace {

constexpr f64 kTwoPi = 6.28318530718;
constexpr f64 kHalfSector = 0.39269908169875;

// Item positions around the origin: left, then clockwise.
constexpr i32 kOffsetX[8] = {-48, -32, 0, 32, 48, 32, 0, -32};
constexpr i32 kOffsetY[8] = {0, -32, -48, -32, 0, 32, 48, 32};

// The angle of (dx, dy) in [0, 2 pi), from the positive x axis toward
// positive y (down the screen).
f64 AngleOf(i32 dx, i32 dy) {
    f64 a;
    if (dx == 0 && dy == 0)
        a = 0.0;
    else if (dy == 0)
        a = dx > 0 ? 0.0 : kTwoPi / 2;
    else if (dx == 0)
        a = dy > 0 ? kTwoPi / 4 : 3 * kTwoPi / 4;
    else if (dx > 0)
        a = std::atan(f64(dy) / f64(dx));
    else
        a = kTwoPi / 2 + std::atan(f64(dy) / f64(dx));
    while (a < 0)
        a += kTwoPi;
    while (a >= kTwoPi)
        a -= kTwoPi;
    return a;
}

} // namespace

i32 CVEL::MarkingMenuItemAt(i32 x, i32 y) const {
    const i32 dx = x - markingMenuX - 11, dy = y - markingMenuY - 11;
    // A plus-shaped dead zone around the press point.
    if ((dx >= -32 && dx < 32 && dy >= -16 && dy < 16) ||
        (dx >= -16 && dx < 16 && dy >= -32 && dy < 32))
        return -1;
    const f64 a = AngleOf(dx, dy);
    return (i32((a + kHalfSector) * 8 / kTwoPi) + 4) % 8;
}

void CVEL::HandleMarkingMenu() {
    bool k1 = keyState[kKeyComma] != 0, k2 = keyState[kKeyPeriod] != 0;

    // 1. The side buttons' own functions, while no menu key is involved.
    if (!k1 && !k2 && !PrevMenuKey1 && !PrevMenuKey2) {
        if (stylusButtons.buttonsRunFunctions) {
            if (stylusButton1 && !PrevSideButton1) SideButtonLatch1 = 1;
            if (stylusButton2 && !PrevSideButton2) SideButtonLatch2 = 1;
            if (!stylusButton1 && SideButtonLatch1) {
                SideButtonLatch1 = 0;
                EndCutoutOperation();
                ExecuteFunction(stylusButtons.button1Function, 0);
            }
            if (!stylusButton2 && SideButtonLatch2) {
                SideButtonLatch2 = 0;
                EndCutoutOperation();
                ExecuteFunction(stylusButtons.button2Function, 0);
            }
            return;
        }
        if (!stylusButtons.markingMenuOn) return;
    }

    // 2. The first set holds the pen tip back while it is open.
    if (MarkingMenuOpen == 1) penDown = 0;

    // 3 to 6. The two sets, the first tested first.
    struct Set {
        u32& button;
        bool& key;
        u32& prevButton;
        u32& prevKey;
        const u32* functions;
        u32 number;
    };
    Set sets[2] = {{stylusButton1, k1, PrevSideButton1, PrevMenuKey1, MarkingMenuFunctions[0], 1},
                   {stylusButton2, k2, PrevSideButton2, PrevMenuKey2, MarkingMenuFunctions[1], 2}};
    const i32 H = i32(screenHeight);
    for (Set& s : sets) {
        // Opening, at an allowed place only.
        if (MarkingMenuOpen == 0 && (s.button || s.key) && !s.prevButton && !s.prevKey) {
            markingMenuX = pointerX - 10;
            markingMenuY = pointerY - 10;
            MarkingMenuItem = -1;
            if (pointerX < i32(viewX) + 78 || pointerX >= i32(viewWidth) - i32(viewX) + 18 ||
                pointerY <= 89 || pointerY >= H - 90) {
                s.button = 0;
                s.key = false;
            }
            MarkingMenuOpen = (s.button || s.key) ? s.number : 0;
        }
        // Showing, and following the pen.
        if (MarkingMenuOpen == s.number && (s.button || s.key)) {
            for (int i = 0; i < 8; i++)
                DrawFunctionIcon(s.functions[i], markingMenuX + kOffsetX[i] - 4,
                                 markingMenuY + kOffsetY[i] - 4, i == MarkingMenuItem ? 1 : 0, 0);
            if (menu) {
                const gfxregion::Rect& ring = gfxregion::kMarkingMenuRing;
                menu->SetPos(markingMenuX - 67, markingMenuY - 67);
                menu->DrawRect(ring.x, ring.y, ring.w, ring.h);
            }
            for (i32 a = 0; a <= 1; a++)
                for (i32 b = 0; b <= 1; b++)
                    DrawOverlayLine(pointerX + a, pointerY + b, markingMenuX + 10 + a,
                                    markingMenuY + 10 + b);
            AddDirtyRect(markingMenuX - 68 - i32(viewX), markingMenuY - 68 - 12, 158, 158, false);
            MarkingMenuItem = MarkingMenuItemAt(pointerX, pointerY);
        }
        // Choosing, when the button or key comes up.
        if (MarkingMenuOpen == s.number && !s.button && !s.key && (s.prevButton || s.prevKey)) {
            if (MarkingMenuItem >= 0 && MarkingMenuItem < 8) {
                // An empty item runs nothing.
                EndCutoutOperation();
                if (s.functions[MarkingMenuItem]) ExecuteFunction(s.functions[MarkingMenuItem], 0);
            }
            MarkingMenuOpen = 0;
        }
    }

    // 7. This run's buttons and keys, after the refusals.
    PrevMenuKey1 = k1;
    PrevMenuKey2 = k2;
    PrevSideButton1 = stylusButton1;
    PrevSideButton2 = stylusButton2;
}

void CVEL::EndCutoutOperation() {
    if (CutoutOperation != 0) CutoutOperation = 0;
}
