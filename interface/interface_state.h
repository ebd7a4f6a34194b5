// The interface's share of the central object: the four floating function
// panels, the marking menus, the single-functions column and the stylus
// button functions, with the per-screen-width panel positions and board
// areas the settings keep.
#pragma once
#include "shell/types.h"

struct FunctionPanel {
    i32 x, y;
    u32 cols, rows;
    u32 functions[150]; // up to 15 x 10 cells, row by row
};

struct BoardArea {
    i32 left, top, right, bottom;
};

struct PanelPositions {
    i32 x[4], y[4];
};

struct StylusButtonFunctions {
    u32 button1Function = 37; // Undo
    u32 button2Function = 25; // Toggle Draw/Erase
    u32 buttonsRunFunctions = 0;
    u32 markingMenuOn = 1;
};

// Screen widths that keep their own panel positions and board area.
constexpr u32 kPerWidthScreens[3] = {800, 1024, 1600};

// Set while a layer row is dragged: the sheet shows no pen cursor.
extern u8 hideSheetCursor;

struct InterfaceState {
    FunctionPanel FunctionPanels[4] = {};
    u32 panelVisible[4] = {};
    u32 panelRedraw[4] = {2, 2, 2, 2};
    u32 panelIndex[2] = {1000, 1000};

    u32 XStripMode = 0; // 0 add-clones mode, 1 slide mode
    // The top bar's setup button is held down.
    u32 SetupButtonPressed = 0;
    // The pen as the bottom bar's handler saw it on its previous run.
    u32 bottomBarPenWasDown = 0;

    // The X-strip: the first frame shown while a drag holds the strip still
    // (kStripFollows: follow the current frame), the pen at the strip's
    // previous run, and the timing drag: the frame pressed (-1 once the pen
    // moved to another frame), the dragged drawing's frame, the frame under
    // the pen at the last step, and whether a drag started on the layer.
    i32 XStripScroll = -1000;
    u32 StripPenWasDown = 0;
    i32 StripPressFrame = -1;
    i32 StripDrawingFrame = -1;
    i32 StripLastFrame = -1;
    // Where an eraser-end range selection started.
    i32 StripRangeAnchor = 0;
    u32 StripArmed = 0;

    u32 MarkingMenuFunctions[2][8] = {{25, 39, 37, 38, 28, 27, 24, 22},
                                      {25, 0, 37, 0, 28, 0, 24, 0}};
    i32 markingMenuX = 0, markingMenuY = 0;
    u32 MarkingMenuOpen = 0;

    u32 SingleFunctions[256] = {25, 26, 37, 38, 39, 29, 30, 6,  7,  14, 15, 9,
                                10, 24, 22, 23, 28, 27, 31, 32, 33, 41, 8};
    u32 singleFunctionsCount = 0;
    u32 singleFunctionsScroll = 0;
    StylusButtonFunctions stylusButtons;

    PanelPositions panelPositions[3] = {};
    BoardArea boardAreas[3] = {};

    // The built-in panels, used wherever the settings do not replace them.
    void SetBuiltInPanels();
    // Keeps every panel, title bar included, on the screen.
    void ClampFunctionPanels();
    // Visible panels over the screen rectangle (left, top)-(right, bottom)
    // are drawn again over the new sheet pixels beneath them.
    void MarkPanelsOver(i32 left, i32 top, i32 right, i32 bottom);
    // The length of the single-functions column: up to its last entry.
    void CountSingleFunctions();
};
