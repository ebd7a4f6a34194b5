/*
 * Turns window-system events into the pointer, pen and key state the tick polls.
 * TabletEventHandler sorts each event: tablet samples go through ProcessPenSample, plain mouse
 * motion goes through MouseMove and the map rect, and keys go to the key queue. CountMouseEvent
 * arbitrates between mouse and tablet through inputSource and mouseEventCount. InitPenInput fills
 * PressureCurve, which every sample reads.
 */
#include "shell/platform/pen_input.h"

#include <cmath>

#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"

i32 pointerX, pointerY;
f64 pointerXF, pointerYF;
u32 penDown, penPressure, penButtons;
u32 stylusButton1, stylusButton2;
i32 penSampleX[kPenQueueSize], penSampleY[kPenQueueSize], penSamplePressure[kPenQueueSize];
u32 penSampleCount;
f64 penSmoothing;
MapRect pointerMapRect = {0, 0, 800, 600};
i32 boardLeft = 0, boardTop = 0, boardRight = 800, boardBottom = 600;
u32 inputSource = 0;
i32 mouseEventCount = 20;
u32 tabletSideButton1, tabletSideButton2;
u8 pointerIsPenTip = 1;
f64 penHistoryX[kPenQueueSize], penHistoryY[kPenQueueSize];
u8 PressureCurve[256];

namespace {
// Keeps a position inside the screen: the pointer never leaves it.
i32 ClampTo(f64 v, u32 limit) {
    // NaN and values at or below 0 give 0. Values at or past the limit give limit - 1, or 0 for a
    // zero limit.
    if (!(v > 0)) return 0;
    if (v >= f64(limit)) return limit ? i32(limit) - 1 : 0;
    return i32(v);
}
} // namespace

u32 InitPenInput() {
    for (int v = 0; v < 256; v++) {
        // For v = 0, the 3.4 truncates to 3, and minus 3 gives 0. For v = 255, the value 264 is
        // clamped to 255. The lowest raw levels map to 0 and so leave the pen up.
        double c = std::trunc(4.4 * std::exp(v / 62.0) - 1.0) - 3;
        PressureCurve[v] = u8(c > 255 ? 255 : (c < 0 ? 0 : c));
    }
    return 1;
}

u32 MapRange(u32 value, u32 inLow, u32 inHigh, u32 outLow, u32 outHigh) {
    if (value < inLow) return outLow;
    if (value > inHigh) return outHigh;
    if (inHigh == inLow) return outLow;
    // Multiplies in 64 bits before dividing. For example, 32768 from 0..65535 to 0..255 gives
    // 32768 * 255 / 65535 = 127.
    return u32(u64(value - inLow) * (outHigh - outLow) / (inHigh - inLow)) + outLow;
}

bool CountMouseEvent() {
    // Suppose a tablet sample set the source to 2 with the count at 20. The next mouse event
    // resets the count to 0, the sixth after it sets the source to 1, and the twelfth sets it to 0
    // and is the first to apply.
    if (mouseEventCount < 25) mouseEventCount++;
    if (mouseEventCount == 6) inputSource = 1;
    if (mouseEventCount >= 7 && inputSource == 2) mouseEventCount = 0;
    if (mouseEventCount > 11) inputSource = 0;
    return inputSource == 0;
}

void ProcessPenSample(f32 x, f32 y, u32 rawPressure, bool notPenTip) {
    if (!penInWindow) return;
    u32 p = MapRange(rawPressure, pressureMin, pressureMax, 0, 255);
    // Bit 1 is set when the mapped pressure is nonzero, and bit 8 as well when the tool in
    // proximity is not the pen tip. The side buttons come from the last tablet event.
    penButtons = (p != 0 && notPenTip ? 8 : 0) + (p != 0 ? 1 : 0) + 2 * tabletSideButton1 +
                 4 * tabletSideButton2;
    penPressure = PressureCurve[p];
    stylusButton1 = (penButtons & 2) != 0;
    stylusButton2 = (penButtons & 4) != 0;
    penDown = (penPressure != 0 && (penButtons & 1)) ? 1 : 0;

    for (u32 i = 0; i + 1 < kPenQueueSize; i++) {
        penHistoryX[i] = penHistoryX[i + 1];
        penHistoryY[i] = penHistoryY[i + 1];
    }
    penHistoryX[15] = x;
    penHistoryY[15] = y;

    if (!(penSmoothing >= 0)) penSmoothing = 0; // also catches NaN
    if (penSmoothing > 1) penSmoothing = 1;
    // Averages the newest 16 - k positions. Smoothing 0 averages all 16 and smoothing 1 uses only
    // the newest; 0.5 gives k = 7 and averages 9.
    int k = int(15 * penSmoothing);
    f64 sx = 0, sy = 0;
    for (int i = k; i < 16; i++)
        sx += penHistoryX[i], sy += penHistoryY[i];
    pointerXF = sx / (16 - k);
    pointerYF = sy / (16 - k);

    pointerX = ClampTo(pointerXF, screenWidth);
    pointerY = ClampTo(pointerYF, screenHeight);
    penSampleX[penSampleCount] = ClampTo(4 * pointerXF, 4 * screenWidth);
    penSampleY[penSampleCount] = ClampTo(4 * pointerYF, 4 * screenHeight);
    penSamplePressure[penSampleCount] = i32(penPressure);
    // The count stops at 15, after which each sample replaces the one in slot 15.
    if (penSampleCount < 15) penSampleCount++;
}

void WindowToScreen(f64 wx, f64 wy, f64 ww, f64 wh, f64* sx, f64* sy) {
    const f64 w = screenWidth, h = screenHeight;
    *sx = wx;
    *sy = wy;
    if (!(ww > 0 && wh > 0 && w > 0 && h > 0) || (ww == w && wh == h)) return;
    // The screen keeps its shape: it fills the window's width or its height,
    // and the other way it is centred between bars of whole pixels.
    f64 scale, left = 0, top = 0;
    // Example: an 800x600 screen in a 1600x1000 window gets scale 1000 / 600 and left =
    // floor((1600 - 1333) / 2) = 133. Window x 133 then maps to screen x 0.
    if (std::fabs(w / h - ww / wh) < 0.0001) {
        scale = ww / w;
    } else if (w / h > ww / wh) {
        scale = ww / w;
        top = std::floor((wh - std::floor(h * scale)) / 2);
    } else {
        scale = wh / h;
        left = std::floor((ww - std::floor(w * scale)) / 2);
    }
    *sx = (wx - left) / scale;
    *sy = (wy - top) / scale;
}

namespace {
// The event's place on the screen.
void ScreenPlace(const InputEvent& ev, f64* x, f64* y) {
    WindowToScreen(ev.x, ev.y, ev.windowWidth, ev.windowHeight, x, y);
}

void TabletSample(const InputEvent& ev) {
    inputSource = 2;
    tabletSideButton1 = (ev.buttons & 2) != 0;
    tabletSideButton2 = (ev.buttons & 4) != 0;
    f64 x, y;
    ScreenPlace(ev, &x, &y);
    ProcessPenSample(f32(x), f32(y), ev.pressure, !pointerIsPenTip);
}

void MouseMove(const InputEvent& ev) {
    if (!CountMouseEvent()) return;
    f64 sx = f64(screenWidth) / (pointerMapRect.width > 0 ? pointerMapRect.width : 1);
    f64 sy = f64(screenHeight) / (pointerMapRect.height > 0 ? pointerMapRect.height : 1);
    // Whole window pixels, as a mouse reports them.
    f64 x, y;
    ScreenPlace(ev, &x, &y);
    f64 h = std::trunc(x), v = std::trunc(y);
    // With a screen 1024 wide and a rect 800 wide, sx is 1.28, so window x 640 becomes 500 plus
    // the rect's x.
    pointerX = ClampTo(std::trunc(h / sx) + pointerMapRect.x, screenWidth);
    pointerY = ClampTo(std::trunc(v / sy) + pointerMapRect.y, screenHeight);
    pointerXF = pointerX;
    pointerYF = pointerY;
}
} // namespace

int TabletEventHandler(const InputEvent& ev) {
    switch (ev.kind) {
    case InputEventKind::MouseDown:
        // Down and up always set penDown. Pressure follows only while the mouse is in charge.
        penDown = 1;
        if (CountMouseEvent()) penPressure = 255;
        break;
    case InputEventKind::MouseUp:
        penDown = 0;
        if (CountMouseEvent()) penPressure = 0;
        break;
    case InputEventKind::MouseMoved:
    case InputEventKind::MouseDragged:
        if (ev.hasTabletPoint)
            TabletSample(ev);
        else
            MouseMove(ev);
        break;
    case InputEventKind::TabletPoint:
        if (ev.hasTabletPoint) TabletSample(ev);
        break;
    case InputEventKind::TabletProximity:
        pointerIsPenTip = ev.pointerType == 1;
        break;
    case InputEventKind::KeyDown:
        KeyQueue::PutKey(ev.scanCode, 1);
        break;
    case InputEventKind::KeyUp:
        KeyQueue::PutKey(ev.scanCode, 0);
        break;
    case InputEventKind::KeyRepeat:
    case InputEventKind::OtherMouseButton:
    case InputEventKind::Window:
        break;
    case InputEventKind::ModifiersChanged:
        PutModifierKeys(ev.modifiers);
        break;
    }
    return 0;
}

#include "shell/platform/event_layer.h"

u32 InstallTabletHandlers() {
    events::InstallHandler(TabletEventHandler);
    return 0;
}
