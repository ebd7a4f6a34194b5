// One tick of the zoom and pan dial: presses pick an element, drags change
// the view transform, and the dial's sprites are drawn over the sheet view.
#include "interface/zoom_dial.h"

#include <cmath>

#include "functions/function_table.h"
#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"

// Indexed by the element numbers that RunZoomPanDial highlights: 0 and 2 are the zoom handles, 1
// the rotation ring, 3 zoom reset, 4 the centre pan sprite, 5 show all, 6 to 10 the fixed zooms
// and 11 rotation reset.
const DialSprite ZoomDialLayout[12] = {
    {19, 0, 334, 371, 186, 157},  {45, 48, 428, 0, 373, 371},     {259, 311, 520, 371, 184, 158},
    {348, 22, 704, 371, 95, 95},  {130, 132, 130, 132, 203, 203}, {0, 210, 0, 210, 47, 47},
    {11, 276, 11, 276, 46, 46},   {40, 333, 40, 333, 46, 46},     {86, 379, 86, 379, 46, 46},
    {144, 409, 144, 409, 46, 46}, {208, 419, 208, 419, 46, 45},   {208, 4, 753, 467, 46, 46},
};
// Pan-only mode has just the centre element. A dstX of -1 skips an entry when drawing, and its hit
// box ends at -1, so InRect never matches it.
const DialSprite PanDialLayout[12] = {
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {130, 132, 130, 132, 203, 203},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
    {-1, 0, 0, 0, 0, 0},
};

// -1 draws every element; any other value draws only that one.
i32 ZoomDialHighlight = -1;
u32 ZoomDialHighlightTicks = 0;
// 0 means no drag; 1 and 2 are the zoom handles, 3 is pan and 4 is rotation.
u32 ZoomDialDrag = 0;
i32 ZoomDialDragX = 0, ZoomDialDragY = 0;
// Zoom at the start of a handle drag; every drag step scales from it rather than from the last
// step.
f64 ZoomDialStartZoom = 1.0;
i32 ZoomDialPanOffsetX = 0, ZoomDialPanOffsetY = 0;
u8 ZoomDialPenWasDown = 0;
// Radius the ring's knob was last drawn at.
i32 ZoomDialKnobRadius = 151;

// Restores every dial state to the values it starts with.
void ResetZoomDial() {
    ZoomDialHighlight = -1;
    ZoomDialHighlightTicks = 0;
    ZoomDialDrag = 0;
    ZoomDialDragX = ZoomDialDragY = 0;
    ZoomDialStartZoom = 1.0;
    ZoomDialPanOffsetX = ZoomDialPanOffsetY = 0;
    ZoomDialPenWasDown = 0;
    ZoomDialKnobRadius = 151;
}

namespace {

constexpr f64 kQuarter = 1.570796326795;
constexpr f64 kHalf = 3.14159265359;
constexpr f64 kThreeQuarters = 4.7123889803850005;
constexpr f64 kFixedZooms[5] = {0.5, 1.0, 2.0, 4.0, 8.0};

// Relative rectangle test; a bound below 0 counts as 0.
bool InRect(i32 rx, i32 ry, i32 left, i32 top, i32 right, i32 bottom) {
    // Clamping negative bounds to 0 also makes a -1 entry's box empty.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    return rx >= left && rx < right && ry >= top && ry < bottom;
}

void Highlight(i32 sprite) {
    // The highlight lasts two more ticks; on the third tick RunZoomPanDial clears it. A held pen
    // keeps renewing it.
    ZoomDialHighlight = sprite;
    ZoomDialHighlightTicks = 2;
}

// The rotation snaps to the nearest quarter turn when it comes close to one.
bool SnapRotation() {
    const f64 r = viewRotation;
    f64 to = r;
    // Each quarter turn catches angles within 0.1 radian of it. For example, 1.5 snaps to a
    // quarter turn, but 1.4 stays as it is.
    if (r < 0.1 || r > 6.1831853071800005)
        to = 0.0;
    else if (r > 1.470796326795 && r < 1.6707963267950001)
        to = kQuarter;
    else if (r > 3.04159265359 && r < 3.24159265359)
        to = kHalf;
    else if (r > 4.612388980385001 && r < 4.812388980385)
        to = kThreeQuarters;
    else
        return false;
    viewRotation = to;
    return true;
}

} // namespace

void CVEL::RunZoomPanDial() {
    const i32 px = SheetPointerX, py = SheetPointerY;
    const i32 X = dialX, Y = dialY;
    // Dial centre; distance d from it decides whether a press pans, rotates or hits a button.
    const i32 Cx = X + 232, Cy = Y + 234;
    const f64 d = std::hypot(f64(px - Cx), f64(py - Cy));
    const bool panOnly = dialMode == 2;
    const DialSprite* layout = panOnly ? PanDialLayout : ZoomDialLayout;
    const i32 rx = px - X, ry = py - Y;
    bool snapped = false, innerKnob = false;

    if (ZoomDialHighlightTicks > 0)
        ZoomDialHighlightTicks--;
    else
        ZoomDialHighlight = -1;

    if (penDown && !ZoomDialPenWasDown) {
        if (d < 100.0) {
            ZoomDialDrag = 3;
            ZoomDialDragX = px;
            ZoomDialDragY = py;
            Highlight(4);
            // Offsets that keep the centre sprite in the same place under the pen while it is
            // dragged.
            ZoomDialPanOffsetX = X - px + 130;
            ZoomDialPanOffsetY = Y - py + 132;
        } else if (panOnly) {
            LeaveZoomPanDial();
            // In pan-only mode, a press outside the centre closes the dial.
            PenWasDown = 1; // the press that closes the dial does nothing else
        } else if (d < 185.0) {
            ZoomDialDrag = 4;
            ZoomDialDragX = px;
            ZoomDialDragY = py;
            Highlight(1);
        } else if (InRect(rx, ry, 348, 22, 444, 118)) {
            ExecuteFunction(FnZoomReset, 0);
            Highlight(3);
        } else if (InRect(rx, ry, 19, 0, 206, 159) || InRect(rx, ry, 259, 311, 444, 470)) {
            // The upper-left box is handle 0, the lower-right box handle 2.
            ZoomDialDrag = rx < 206 && ry < 159 ? 1 : 2;
            ZoomDialDragX = px;
            Highlight(ZoomDialDrag == 1 ? 0 : 2);
            ZoomDialStartZoom = viewZoom;
        } else {
            bool hit = false;
            for (i32 i = 5; i <= 11; i++) {
                const DialSprite& s = layout[i];
                if (!InRect(rx, ry, s.dstX, s.dstY, s.dstX + s.w, s.dstY + s.h)) continue;
                hit = true;
                if (i == 5) {
                    ExecuteFunction(FnZoomShowAll, 1);
                    f64 sx = 0.0, sy = 0.0;
                    const i32 W = i32(sheetWidth), H = i32(sheetHeight);
                    ViewToSheet(f64(Cx) - f64(viewX), f64(Cy) - f64(viewY), W, H, sx, sy);
                    // The pivot is the sheet point under the dial centre after show all, clamped
                    // inside the sheet.
                    dialPivotX = sx < 0.0 ? 0.0 : (sx > W - 1 ? W - 1 : sx);
                    dialPivotY = sy < 0.0 ? 0.0 : (sy > H - 1 ? H - 1 : sy);
                } else if (i <= 10) {
                    // Elements 6 to 10 pick zooms 0.5 to 8 and keep the pivot under the dial
                    // centre.
                    viewZoom = kFixedZooms[i - 6];
                    KeepSheetPointAt(Cx, Cy, dialPivotX, dialPivotY);
                } else {
                    viewRotation = 0.0;
                }
                Highlight(i);
                RedrawView();
            }
            // Mode 1 closes on a press that hits nothing.
            if (!hit && dialMode == 1) {
                LeaveZoomPanDial();
                PenWasDown = 1; // the press that closes the dial does nothing else
            }
        }
    } else if (penDown && ZoomDialPenWasDown) {
        ZoomDialHighlightTicks = 2;
        if (ZoomDialDrag == 3) {
            const f64 oldX = viewPanX, oldY = viewPanY;
            PanViewBy(ZoomDialDragX - px, ZoomDialDragY - py);
            ZoomDialDragX = px;
            ZoomDialDragY = py;
            ZoomDialHighlight = 4;
            if (viewPanX != oldX || viewPanY != oldY) RedrawView();
        } else if (ZoomDialDrag == 1 || ZoomDialDrag == 2) {
            // A quarter of the view's width doubles or halves the zoom; the
            // division is a real one, so every pixel of the drag counts.
            const f64 q = f64(viewWidth / 4 > 0 ? viewWidth / 4 : 1);
            const f64 old = viewZoom;
            f64 z = viewZoom;
            if (px < ZoomDialDragX) z = ZoomDialStartZoom / (1.0 + f64(ZoomDialDragX - px) / q);
            if (px > ZoomDialDragX) z = ZoomDialStartZoom * (1.0 + f64(px - ZoomDialDragX) / q);
            viewZoom = z < 0.1 ? 0.1 : (z > 8.0 ? 8.0 : z);
            ZoomDialHighlight = ZoomDialDrag == 1 ? 0 : 2;
            if (viewZoom != old) {
                KeepSheetPointAt(Cx, Cy, dialPivotX, dialPivotY);
                RedrawView();
            }
        } else if (ZoomDialDrag == 4) {
            const f64 old = viewRotation;
            f64 r = AngleOfVector(f64(Cx - px), f64(py - Cy));
            while (r < 0.0)
                r += kFullTurn;
            while (r >= kFullTurn)
                r -= kFullTurn;
            // After wrapping into one turn, angles in the right half of the circle are mirrored.
            if (r > kThreeQuarters || r < kQuarter) r = kFullTurn - r;
            viewRotation = r;
            ZoomDialHighlight = 1;
            // Beyond 140 pixels from the centre the rotation snaps; closer in it is free, and the
            // knob is drawn at radius 130.
            if (d > 140.0)
                snapped = SnapRotation();
            else
                innerKnob = true;
            if (viewRotation != old) RedrawView();
        }
    } else if (!penDown && ZoomDialPenWasDown) {
        if (ZoomDialDrag == 3) {
            // After a pan, the pivot becomes the sheet centre shifted by the new pan.
            dialPivotX = viewPanX + f64(sheetWidth / 2);
            dialPivotY = viewPanY + f64(sheetHeight / 2);
        }
        ZoomDialDrag = 0;
        RedrawView();
    }

    // Drawing: while an element is in use only its sprite shows.
    if (zoom) {
        for (i32 i = 0; i < 12; i++) {
            const DialSprite& s = layout[i];
            if (s.dstX == -1) continue;
            if (ZoomDialHighlight != -1 && ZoomDialHighlight != i) continue;
            if (i == 4 && ZoomDialDrag == 3)
                zoom->SetPos(px + ZoomDialPanOffsetX, py + ZoomDialPanOffsetY);
            else
                zoom->SetPos(X + s.dstX, Y + s.dstY);
            zoom->DrawRect(s.srcX, s.srcY, s.w, s.h);
            if (i != 1) continue;
            const f64 rot = viewRotation;
            const bool onQuarter =
                rot == 0.0 || rot == kQuarter || rot == kHalf || rot == kThreeQuarters;
            // The knob sits at 162 on a quarter turn or right after a snap, and at 151 otherwise.
            const i32 r = innerKnob ? 130 : (onQuarter || snapped ? 162 : 151);
            ZoomDialKnobRadius = r;
            zoom->SetPos(X + 220 + i32(r * -std::cos(kQuarter + rot)),
                         Y + 222 + i32(r * -std::sin(kQuarter + rot)));
            zoom->DrawRect(778, 513, 22, 22);
        }
    }

    // Mode 0 stays open only while Z is held.
    if (dialMode == 0 && !keyState[kKeyZ]) LeaveZoomPanDial();
    // Saved last so the next tick can tell a new press from a held one.
    ZoomDialPenWasDown = u8(penDown != 0);
}
