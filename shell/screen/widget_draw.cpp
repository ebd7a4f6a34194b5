// The look of the retained widgets, assembled from pieces of the skin
// picture: caps and repeated middles for frames, whole cells for boxes and
// buttons, and text in the small and large fonts.
#include <algorithm>
#include <cstring>

#include "gfx/regions.h"
#include "shell/platform/graphics_system.h"
#include "shell/screen/raw.h"
#include "shell/screen/refreshable.h"

namespace {

namespace rg = gfxregion;

// Colour of a panel's body.
constexpr u8 kPanelBodyColour = 7;

i64 CeilDiv(i64 a, i64 b) {
    return a <= 0 ? 0 : (a + b - 1) / b;
}

// Copies one piece to (x, y).
void Piece(CRaw* skin, const rg::Rect& r, i64 x, i64 y, i32 w = -1) {
    // Positions of huge widgets may leave the 32-bit range; such pieces are
    // far off any screen.
    if (x != i64(i32(x)) || y != i64(i32(y))) return;
    skin->SetPos(i32(x), i32(y));
    skin->DrawRect(r.x, r.y, w < 0 ? r.w : w, r.h);
}

// Copies count pieces stepping (stepX, stepY) from (x, y). Pieces wholly off
// the screen are not visited, so that a very long frame costs only what shows.
void PieceRun(CRaw* skin, const rg::Rect& r, i64 x, i64 y, i64 stepX, i64 stepY, i64 count) {
    if (count <= 0) return;
    const i64 limit = stepX ? skin->graphics->GetWidth() : skin->graphics->GetHeight();
    const i64 start = stepX ? x : y;
    const i64 step = stepX ? stepX : stepY;
    const i64 size = stepX ? r.w : r.h;
    i64 k = start + size <= 0 ? (-(start + size)) / step + 1 : 0;
    for (; k < count && start + k * step < limit; ++k)
        Piece(skin, r, x + k * stepX, y + k * stepY);
}

} // namespace

void CRefreshable::DrawCheckbox(i32 x, i32 y, u32 set, u32 look) {
    if (!skin) return;
    static const rg::Rect* const kLooks[3][2] = {
        {&rg::kCheckboxClear, &rg::kCheckboxSet},
        {&rg::kCheckboxClearPressed, &rg::kCheckboxSetPressed},
        {&rg::kCheckboxClearHover, &rg::kCheckboxSetHover},
    };
    Piece(skin, *kLooks[look < 3 ? look : 0][set != 0], x, y);
}

void CRefreshable::DrawCheckboxAlt(i32 x, i32 y, u32 set, bool pressed) {
    if (!skin) return;
    if (pressed)
        Piece(skin, set ? rg::kCheckboxAltSetPressed : rg::kCheckboxAltClearPressed, x, y);
    else
        Piece(skin, set ? rg::kCheckboxAltSet : rg::kCheckboxAltClear, x, y);
}

void CRefreshable::DrawTextField(i32 x, i32 y, u32 width, const char* text, u32 cursor) {
    if (!skin) return;
    const i64 w = width;
    Piece(skin, rg::kTextFieldLeft, x, y);
    PieceRun(skin, rg::kTextFieldMiddle, i64(x) + 16, y, rg::kTextFieldMiddle.w, 0,
             CeilDiv(w - 32, rg::kTextFieldMiddle.w));
    Piece(skin, rg::kTextFieldRight, i64(x) + w - 16, y);
    if (!text) return;

    // No scrolling: the longest prefix that fits is shown, the rest is not.
    char visible[kTextFieldBufferSize];
    u32 shown = 0;
    i64 running = 0;
    i64 cursorX = cursor == 0 ? 0 : -1;
    while (text[shown] && shown < kTextFieldBufferSize - 1) {
        const char one[2] = {text[shown], 0};
        const i64 next = running + TextWidth(one);
        if (next >= w - 10) break;
        visible[shown] = text[shown];
        ++shown;
        running = next;
        if (shown == cursor) cursorX = running;
    }
    visible[shown] = 0;
    DrawText(visible, x + 5, y + 3);
    if (cursor <= shown && cursorX >= 0) Piece(skin, rg::kTextCursor, i64(x) + 5 + cursorX, y + 3);
}

void CRefreshable::DrawIconButton(const char* caption, i32 x, i32 y, bool pressed) {
    if (!skin) return;
    Piece(skin, pressed ? rg::kIconButtonPressed : rg::kIconButton, x, y);
    // The caption is right-aligned to x + 59, near the bottom of the cell.
    DrawText(caption, x + 59 - i32(TextWidth(caption)), y + 50);
}

void CRefreshable::DrawToggleButton(i32 x, i32 y, u32 width, const char* caption, bool selected,
                                    bool pressed) {
    if (!skin) return;
    const rg::Rect* left = &rg::kToggleNormalLeft;
    const rg::Rect* middle = &rg::kToggleNormalMiddle;
    const rg::Rect* right = &rg::kToggleNormalRight;
    if (selected) {
        left = &rg::kToggleSelectedLeft;
        middle = &rg::kToggleSelectedMiddle;
        right = &rg::kToggleSelectedRight;
    } else if (pressed) {
        left = &rg::kTogglePressedLeft;
        middle = &rg::kTogglePressedMiddle;
        right = &rg::kTogglePressedRight;
    }
    const i64 count = CeilDiv(width, middle->w);
    Piece(skin, *left, x, y);
    PieceRun(skin, *middle, i64(x) + 16, y, middle->w, 0, count);
    Piece(skin, *right, i64(x) + 16 + count * middle->w, y);
    DrawText3(caption, x + 12, y + 3);
}

void CRefreshable::DrawDropDown(i32 x, i32 y, u32 width, const char* items, i64 offset,
                                bool pressed, u32 itemCount) {
    if (!skin) return;
    const i64 w = width;
    const rg::Rect& middle = pressed ? rg::kDropDownMiddlePressed : rg::kDropDownMiddle;
    Piece(skin, pressed ? rg::kDropDownLeftPressed : rg::kDropDownLeft, x, y);
    PieceRun(skin, middle, i64(x) + 4, y, middle.w, 0, CeilDiv(w - 32, middle.w));
    Piece(skin, pressed ? rg::kDropDownEndPressed : rg::kDropDownEnd, i64(x) + w - 36, y);

    // While held the arrow cycles through three frames as the drum turns.
    static const rg::Rect* const kArrowFrames[3] = {
        &rg::kDropDownArrowPressed0, &rg::kDropDownArrowPressed1, &rg::kDropDownArrowPressed2};
    const rg::Rect* arrow = &rg::kDropDownArrow;
    if (pressed) arrow = kArrowFrames[((offset % 3) + 3) % 3];
    Piece(skin, *arrow, i64(x) + w - 32, y);

    if (itemCount == 0) return;
    const u32 n = DrumItem(offset, itemCount);
    const u32 previous = n == 0 ? itemCount - 1 : n - 1;
    const u32 next = n + 1 == itemCount ? 0 : n + 1;
    char text[kDropDownTextSize];
    // The last glyph row of the item before, the item, the first row of the next.
    DrumItemText(items, previous, text, sizeof text);
    DrawTextRows(text, x + 5, y + 2, 7, 1);
    DrumItemText(items, n, text, sizeof text);
    DrawTextRows(text, x + 5, y + 3, 0, 8);
    DrumItemText(items, next, text, sizeof text);
    DrawTextRows(text, x + 5, y + 11, 0, 1);
}

void CRefreshable::DrawPanel(i32 x, i32 y, u32 width, u32 height, const char* title) {
    if (!skin) return;
    const i64 w = width, h = height;
    // The title is drawn in the large font; twice its small-font width
    // approximates the room it takes.
    const i64 t = 2 * i64(TextWidth(title));
    if (t > w - 16) {
        Piece(skin, rg::kPanelBarLeft, x, y);
        PieceRun(skin, rg::kPanelBarFiller, i64(x) + 6, y, 1, 0, w - 16);
        Piece(skin, rg::kPanelBarRight, i64(x) + w - 10, y);
        return;
    }
    const i64 tab = rg::kPanelBarTabFill.w;
    Piece(skin, rg::kPanelBarTabLeft, x, y);
    PieceRun(skin, rg::kPanelBarTabFill, i64(x) + 8, y, tab, 0, t / tab);
    if (t % tab != 0)
        Piece(skin, rg::kPanelBarTabFill, i64(x) + 8 + tab * (t / tab), y, i32(t % tab));
    DrawTitleText(title, x + 5, y - 1);

    if (w - t - 8 <= 12) return;
    Piece(skin, rg::kPanelBarSeparator, i64(x) + t + 8, y);
    PieceRun(skin, rg::kPanelBarFiller, i64(x) + t + 13, y, 1, 0, w - t - 23);
    Piece(skin, rg::kPanelBarRight, i64(x) + w - 10, y);

    CAbstractGraphicsSystem* gs = skin->graphics;
    u8* screen = gs->Lock();
    if (!screen) return;
    // The body fill goes straight into the surface, so it is clipped here.
    const i64 sw = gs->GetWidth(), sh = gs->GetHeight(), pitch = gs->GetPitch();
    const i64 left = std::max<i64>(i64(x) + 2, 0);
    const i64 right = std::min<i64>(i64(x) + 2 + (w - 6), sw);
    const i64 top = std::max<i64>(i64(y) + 18, 0);
    const i64 bottom = std::min<i64>(i64(y) + h - 6, sh - 1);
    if (left < right)
        for (i64 row = top; row <= bottom; ++row)
            std::memset(screen + row * pitch + left, kPanelBodyColour, size_t(right - left));
    gs->Unlock();

    Piece(skin, rg::kPanelCornerTopLeft, x, i64(y) + 16);
    Piece(skin, rg::kPanelCornerTopRight, i64(x) + w - 16, i64(y) + 16);
    Piece(skin, rg::kPanelCornerBottomRight, i64(x) + w - 16, i64(y) + h - 16);
    Piece(skin, rg::kPanelCornerBottomLeft, x, i64(y) + h - 16);
    const i64 across = CeilDiv(w - 32, rg::kPanelEdgeTop.w);
    PieceRun(skin, rg::kPanelEdgeTop, i64(x) + 16, i64(y) + 16, rg::kPanelEdgeTop.w, 0, across);
    PieceRun(skin, rg::kPanelEdgeBottom, i64(x) + 16, i64(y) + h - 5, rg::kPanelEdgeBottom.w, 0,
             across);
    const i64 down = CeilDiv(h - 48, rg::kPanelEdgeLeft.h);
    PieceRun(skin, rg::kPanelEdgeLeft, x, i64(y) + 32, 0, rg::kPanelEdgeLeft.h, down);
    PieceRun(skin, rg::kPanelEdgeRight, i64(x) + w - 5, i64(y) + 32, 0, rg::kPanelEdgeRight.h,
             down);
}
