// What the pen and the pointer are doing on the sheet: the tool state, the
// pen and eraser settings, and the pen presets they are taken from.
#pragma once
#include "shell/types.h"

enum ToolStateValue : u32 {
    ToolIdle = 0,
    ToolDrawing = 1,
    ToolLasso = 2,
    ToolCutoutHeld = 3,
    ToolZoomPanDial = 5,
};

struct PenPreset {
    u32 sizeFollowsPressure;
    u32 shadeFollowsPressure;
    u32 size;
    u32 shade;
};

struct PenSettings {
    u32 ToolState = ToolIdle;
    u32 PenWasDown = 0;
    u32 DrawMode = 1; // 1 pen, 0 eraser
    u32 Antialias = 1;
    // A held cutout was put away and can be fetched back.
    u32 cutoutPutAway = 0;
    // While O is held (without Ctrl) a held cutout is shown and pasted where
    // it was picked up instead of under the pointer.
    u8 CutoutPasteAtOrigin = 0;
    // What a press does while a cutout is held: 0 paste, 1 scale, 2 move the
    // grab handle, 3 rotate, 4 shear. A press on a function icon, the
    // marking menu or a side button ends the operation under way.
    u32 CutoutOperation = 0;
    // How a cutout is scaled (0 free, 1 proportional, 2 squash), and the
    // override of that mode by a held key.
    u32 CutoutScaleMode = 0;
    u32 ScaleKeyOverride = 0;

    u32 PenSizeFollowsPressure = 0, PenShadeFollowsPressure = 1;
    u32 PenSize = 56, PenShade = 0;
    f64 PenShadeValue = 32.0, PenSizeValue = 16.0;
    u32 EraserSizeFollowsPressure = 1, EraserShadeFollowsPressure = 0;
    u32 EraserSize = 0, EraserShade = 0;
    f64 EraserShadeValue = 32.0, EraserSizeValue = 16.0;

    // Pointer on the sheet, this tick and the previous one.
    i32 SheetPointerX = 0, SheetPointerY = 0;
    i32 PrevSheetPointerX = 0, PrevSheetPointerY = 0;

    PenPreset PenPresets[5] = {
        {0, 0, 56, 0}, {1, 1, 50, 20}, {1, 0, 45, 40}, {0, 1, 36, 20}, {1, 0, 24, 10}};
};
