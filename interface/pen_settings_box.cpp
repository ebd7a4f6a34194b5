// The pen settings box in the right column: two sliders for the size and
// the shade of the pen (or of the eraser while erasing) and two buttons for
// whether each follows the pen pressure.
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

namespace {

constexpr i32 kBoxTop = 124; // below the layer buttons
constexpr u32 kMaxValue = 63;
constexpr u32 kEraserEnd = 8; // penButtons bit of the stylus's eraser end

// The four settings the box shows: the pen's or the eraser's.
struct Shown {
    u32* size;
    u32* shade;
    u32* sizeFollows;
    u32* shadeFollows;
};

Shown ShownSettings(CVEL& vel) {
    if (vel.DrawMode == 0 || (penButtons & kEraserEnd))
        return {&vel.EraserSize, &vel.EraserShade, &vel.EraserSizeFollowsPressure,
                &vel.EraserShadeFollowsPressure};
    return {&vel.PenSize, &vel.PenShade, &vel.PenSizeFollowsPressure, &vel.PenShadeFollowsPressure};
}

} // namespace

void CVEL::DrawPenSettingsBox() {
    if (!gui) return;
    const i32 W = i32(screenWidth), P = kBoxTop;
    const Shown s = ShownSettings(*this);
    const bool eraser = s.size == &EraserSize;
    auto piece = [this](i32 x, i32 y, i32 w, i32 h, i32 dx, i32 dy) {
        gui->SetPos(dx, dy);
        gui->DrawRect(x, y, w, h);
    };
    if (eraser) {
        piece(752, 332, 16, 96, W - 32, P);
        piece(768, 236, 16, 96, W - 16, P);
    } else {
        piece(768, 332, 32, 96, W - 32, P);
    }
    piece(*s.sizeFollows ? 333 : 349, PenBoxSizeToggleHeld ? 348 : 332, 16, 16, W - 32, P + 96);
    piece(*s.shadeFollows ? 333 : 349, PenBoxShadeToggleHeld ? 348 : 332, 16, 16, W - 16, P + 96);
    const i32 size = i32(*s.size > kMaxValue ? kMaxValue : *s.size);
    const i32 shade = i32(*s.shade > kMaxValue ? kMaxValue : *s.shade);
    piece(445 + 16 * (PenBoxSizeHeld ? 1 : 0), 332, 16, 32, W - 32, P + size);
    piece(445 + 16 * (PenBoxShadeHeld ? 1 : 0), 332, 16, 32, W - 16, P + shade);
}

void CVEL::HandlePenSettingsBox() {
    if (AppMode != AppModeDrawing || !IsCutoutIdle()) return;
    const i32 W = i32(screenWidth), P = kBoxTop;
    const i32 x = SheetPointerX, y = SheetPointerY;
    const bool press = penDown && !LayerPanelPenWasDown;
    const bool release = !penDown && LayerPanelPenWasDown;
    const Shown s = ShownSettings(*this);
    const bool sizeColumn = x >= W - 32 && x < W - 16;
    const bool shadeColumn = x >= W - 16 && x < W;
    const bool onTracks = y >= P && y < P + 96;
    const bool onButtons = y >= P + 96 && y < P + 112;

    if (press) {
        if (onTracks && sizeColumn) {
            PenBoxSizeHeld = 1;
            PenBoxPressY = y;
            PenBoxPressValue = *s.size;
        }
        if (onTracks && shadeColumn) {
            PenBoxShadeHeld = 1;
            PenBoxPressY = y;
            PenBoxPressValue = *s.shade;
        }
        if (onButtons && sizeColumn) PenBoxSizeToggleHeld = 1;
        if (onButtons && shadeColumn) PenBoxShadeToggleHeld = 1;
    }
    // Moving the pen down raises the value, wherever the pointer goes.
    if (penDown && (PenBoxSizeHeld || PenBoxShadeHeld)) {
        const i32 v = i32(PenBoxPressValue) + y - PenBoxPressY;
        *(PenBoxSizeHeld ? s.size : s.shade) = u32(v < 0 ? 0 : v);
    }
    for (u32* v : {&PenSize, &PenShade, &EraserSize, &EraserShade})
        if (*v > kMaxValue) *v = kMaxValue;
    if (release) {
        if (PenBoxSizeToggleHeld && onButtons && sizeColumn) *s.sizeFollows = !*s.sizeFollows;
        if (PenBoxShadeToggleHeld && onButtons && shadeColumn) *s.shadeFollows = !*s.shadeFollows;
        PenBoxSizeHeld = PenBoxShadeHeld = 0;
        PenBoxSizeToggleHeld = PenBoxShadeToggleHeld = 0;
    }
}
