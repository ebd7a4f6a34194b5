// The pen cursor: the system pointer of the kind the tool asks for, or,
// in full screen or when the pen is mapped to only part of the screen (so
// the system pointer would not sit where the pen acts), the kind's sprite
// drawn at the pen.
#include "gfx/regions.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

namespace {

struct CursorSprite {
    const gfxregion::Rect* piece;
    i32 offsetX, offsetY;
    bool queued; // its rectangle is queued so that a later tick erases it
};

// Kinds 0 to 10; any other kind looks like the arrow (2).
const CursorSprite kSprites[11] = {
    {&gfxregion::kCursorPen, -7, -7, true},   {&gfxregion::kCursorMove, -9, -8, true},
    {&gfxregion::kCursorArrow, 0, 0, true},   {&gfxregion::kCursorRotate, 0, 0, false},
    {&gfxregion::kCursorScale, -6, -6, true}, {&gfxregion::kCursorLasso, -5, -9, false},
    {&gfxregion::kCursorShear, -6, -6, true}, {&gfxregion::kCursorArrow, 0, 0, true},
    {&gfxregion::kCursorBusy, 0, 0, true},    {&gfxregion::kCursorArrow, 0, 0, true},
    {&gfxregion::kCursorArrow, 0, 0, true},
};

} // namespace

void CVEL::DrawCursorSprite(u32 kind) {
    const MapRect& m = pointerMapRect;
    if (m.x + m.y == 0 && m.width == i32(screenWidth) && m.height == i32(screenHeight)) {
        EraseLastPointerSprite();
        theGraphicsSystem.SetCursor(kind, inverseDisplay != 0);
        return;
    }
    theGraphicsSystem.HideCursor();
    DrawPointerSprite(kind);
}

// The sprite is drawn over the screen every tick, and its rectangle is
// queued only once it moves away or changes: a pointer at rest leaves no
// redraw behind, so the loop can sleep.
void CVEL::DrawPointerSprite(u32 kind) {
    const CursorSprite& s = kSprites[kind <= 10 ? kind : 2];
    const i32 x = SheetPointerX + s.offsetX, y = SheetPointerY + s.offsetY;
    if (gui) {
        gui->SetPos(x, y);
        if (kind == 0)
            gui->DrawSprite(s.piece->x, s.piece->y, s.piece->w, s.piece->h);
        else
            gui->DrawRect(s.piece->x, s.piece->y, s.piece->w, s.piece->h);
    }
    const SpritePlace here{x, y, s.piece->w, s.piece->h};
    if (pointerSpriteShown && !(pointerSprite == here)) EraseLastPointerSprite();
    pointerSpriteShown = s.queued;
    pointerSprite = here;
}

void CVEL::EraseLastPointerSprite() {
    if (!pointerSpriteShown) return;
    pointerSpriteShown = false;
    const i32 vx = pointerSprite.x - i32(viewX), vy = pointerSprite.y - i32(viewY);
    AddDirtyRect(vx < 0 ? 0 : vx, vy < 0 ? 0 : vy, pointerSprite.w, pointerSprite.h, false);
}

// The sheet tools' cursor. In full screen there is no system pointer to
// show, so the sprite is drawn into the screen at the pointer.
void CVEL::ShowCursorKind(u32 kind) {
    if (!fullScreen) {
        DrawCursorSprite(kind);
        return;
    }
    theGraphicsSystem.HideCursor();
    DrawPointerSprite(kind);
}
