// Pointer and pen state polled by the tick: position, pen down, pressure
// through the curve, stylus buttons and the queue of pen samples.
#pragma once
#include "shell/types.h"

extern i32 pointerX, pointerY;
extern f64 pointerXF, pointerYF;
extern u32 penDown;
extern u32 penPressure;
extern u32 penButtons; // 1 tip, 2 side button 1, 4 side button 2, 8 eraser end
extern u32 stylusButton1, stylusButton2;

constexpr u32 kPenQueueSize = 16;
extern i32 penSampleX[kPenQueueSize], penSampleY[kPenQueueSize];
extern i32 penSamplePressure[kPenQueueSize];
extern u32 penSampleCount;
extern f64 penSmoothing;

struct MapRect {
    i32 x, y, width, height;
};
extern MapRect pointerMapRect;
extern i32 boardLeft, boardTop, boardRight, boardBottom;

// Which device drives the pointer: 0 mouse, 1 settling, 2 tablet.
extern u32 inputSource;
extern i32 mouseEventCount;
extern u32 tabletSideButton1, tabletSideButton2;
extern u8 pointerIsPenTip;
extern f64 penHistoryX[kPenQueueSize], penHistoryY[kPenQueueSize];

constexpr u32 pressureMin = 0, pressureMax = 65535;
extern u8 PressureCurve[256];

u32 InitPenInput();
u32 MapRange(u32 value, u32 inLow, u32 inHigh, u32 outLow, u32 outHigh);
void ProcessPenSample(f32 x, f32 y, u32 rawPressure, bool notPenTip);

// Counts one mouse event and reports whether its action applies (the mouse
// is in charge).
bool CountMouseEvent();

// Window-system input as the handler receives it.
enum class InputEventKind {
    KeyDown,
    KeyUp,
    KeyRepeat,
    ModifiersChanged,
    TabletPoint,
    TabletProximity,
    MouseMoved,
    MouseDragged,
    MouseDown,
    MouseUp,
    // A mouse button other than the left one: it moves no pen, and SDL's
    // report of it that comes along sets the side button (the right one).
    OtherMouseButton,
    // A window event (activation, quit, resize) waits in SDL's queue: the
    // handler ignores it, the loop ticks and pumps after it.
    Window,
};

struct InputEvent {
    InputEventKind kind;
    // Keyboard: the set-1 scan code (key events) or modifier bits.
    i32 scanCode = 0;
    u32 modifiers = 0;
    // Location in window pixels with fraction.
    f64 x = 0, y = 0;
    // The size of the window the location is measured in, when it may
    // differ from the screen's (the window system's own pointer and pen);
    // 0 when the location is in screen pixels already (SDL's mouse).
    f64 windowWidth = 0, windowHeight = 0;
    // Tablet point record, present for tablet samples.
    bool hasTabletPoint = false;
    u16 buttons = 0;  // bit 1 tip, 2 side button 1, 4 side button 2
    u16 pressure = 0; // 0..65535
    // Proximity: 1 pen tip, other values another tool (eraser).
    u8 pointerType = 1;
};

// A place in a window of ww x wh pixels on the screen (screenWidth x
// screenHeight): the window shows the screen scaled to fit and centred, as
// in full screen on a display of another size, and the mouse is mapped the
// same way. A window of the screen's size maps one to one.
void WindowToScreen(f64 wx, f64 wy, f64 ww, f64 wh, f64* sx, f64* sy);

// The one handler of window-system input events; returns 0 (handled).
int TabletEventHandler(const InputEvent& ev);
u32 InstallTabletHandlers();
