// The zoom and pan dial laid over the sheet view: its centre disc pans the
// sheet, its ring turns it, two areas zoom it by dragging sideways, and its
// buttons set fixed zooms, reset the view, show the whole sheet or
// straighten it. The pan dial has only the disc.
#pragma once
#include "shell/types.h"

struct DialSprite {
    i32 dstX, dstY; // relative to the dial's corner; dstX -1: not in the layout
    i32 srcX, srcY, w, h;
};

extern const DialSprite ZoomDialLayout[12];
extern const DialSprite PanDialLayout[12];

extern i32 ZoomDialHighlight;
extern u32 ZoomDialHighlightTicks;
extern u32 ZoomDialDrag; // 0 none, 1 and 2 zoom, 3 pan, 4 rotate
extern i32 ZoomDialDragX, ZoomDialDragY;
extern f64 ZoomDialStartZoom;
extern i32 ZoomDialPanOffsetX, ZoomDialPanOffsetY;
extern u8 ZoomDialPenWasDown;
// Distance of the rotation knob from the dial's centre as last drawn.
extern i32 ZoomDialKnobRadius;

// Back to the state at start-up.
void ResetZoomDial();
