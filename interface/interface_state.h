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

constexpr u32 kNoPanel = 1000;
constexpr u32 kNoOptions = 100000;
// A press held on a function icon for more ticks than this opens the
// function's option pop-up, when it has one.
constexpr u32 kOptionPopupHoldTicks = 40;
// A panel holds at most this many columns and rows of 32 x 32 cells.
constexpr u32 kPanelMaxCols = 15, kPanelMaxRows = 10;

// Screen widths that keep their own panel positions and board area.
constexpr u32 kPerWidthScreens[3] = {800, 1024, 1600};

// Set while a layer row is dragged: the sheet shows no pen cursor.
extern u8 hideSheetCursor;

// Where a pointer sprite was last drawn on the screen.
struct SpritePlace {
    i32 x = 0, y = 0, w = 0, h = 0;
    bool operator==(const SpritePlace& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

struct InterfaceState {
    FunctionPanel FunctionPanels[4] = {};
    u32 panelVisible[4] = {};
    u32 panelRedraw[4] = {2, 2, 2, 2};
    // The panel dragged by its title bar and the one whose close button is
    // held; kNoPanel for none.
    u32 DraggedPanel = kNoPanel, CloseButtonPanel = kNoPanel;
    // Pointer position at which the drag was last applied.
    i32 PanelDragAnchorX = 0, PanelDragAnchorY = 0;
    // The function whose icon the current press began on (it runs when the
    // press ends on the same icon) and the one whose icon is under the
    // pointer; 0 for none.
    u32 PressedFunction = 0, HighlightedFunction = 0;

    // The option pop-up of a held function icon: its anchor (the held icon's
    // left edge at its middle height), its row of captions (kNoOptions when
    // the function has none), a value that holds the choice back while not
    // 0, the ticks the pen has been down, and the caption under the pen
    // (0 none, 1..3).
    u32 OptionPopupOpen = 0;
    i32 OptionPopupAnchorX = 0, OptionPopupAnchorY = 0;
    u32 OptionPopupNumber = kNoOptions;
    u32 OptionPopupValue = 0;
    u32 OptionPopupHoldTicks = 0;
    u32 OptionPopupChoice = 0;
    u32 OptionPopupPenWasDown = 0;
    // Screen area the pop-up covered last: left, top, right, bottom.
    i32 OptionPopupRect[4] = {};

    u32 XStripMode = 0; // 0 add-clones mode, 1 slide mode
    // The top bar's setup button is held down.
    u32 SetupButtonPressed = 0;
    // The pen as the bottom bar's handler saw it on its previous run.
    u32 bottomBarPenWasDown = 0;
    // The bottom bar's five numbers: armed by a press on one, they open its
    // input when the pen is lifted still on it.
    u8 BottomFieldArmed[5] = {};
    // The function under the pointer as the hover help found it (0 for none)
    // and whether the pointer rests on it away from the sheet; the top bar
    // shows that function's name and help.
    u32 HoverFunction = 0;
    u8 HoverFlag = 0;
    // The tooltip of the hover help: where the pointer rested at the end of
    // the previous run and for how many 10-ms timer ticks it has rested
    // there with the pen up; the tooltip is to be shown, it was drawn (and
    // its place is to be redrawn when it goes), and where it was drawn (left
    // x, the point's y) with the width of its text. Ticks still owed to a
    // change of the rest position (the function there is found in one, the
    // top bar shows it in the next), and a removed tooltip's rectangle
    // waiting for the next tick's redraw.
    i32 HoverRestX = 0, HoverRestY = 0;
    u32 HoverRestTicks = 0;
    u32 HoverTipShown = 0, HoverTipDrawn = 0;
    i32 HoverTipRectX = 0, HoverTipRectY = 0, HoverTipTextWidth = 0;
    u8 HoverRestMoved = 0, HoverTipQueued = 0;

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
    // The marking menu: the pointer position when it opened minus 10 in both
    // axes, which set is open (0 none, 1 or 2), the item under the pen (-1
    // none), and the buttons and keys as they were at the previous run.
    i32 markingMenuX = 0, markingMenuY = 0;
    u32 MarkingMenuOpen = 0;
    i32 MarkingMenuItem = -1;
    u32 PrevSideButton1 = 0, PrevSideButton2 = 0;
    u32 PrevMenuKey1 = 0, PrevMenuKey2 = 0;
    // A side button went down while the buttons run their own functions.
    u32 SideButtonLatch1 = 0, SideButtonLatch2 = 0;

    // The pen settings box: a slider dragged (with the pointer y and the
    // value at the press), a pressure button held; the pen as it was at the
    // end of the previous run of the right column.
    u32 PenBoxSizeHeld = 0, PenBoxShadeHeld = 0;
    i32 PenBoxPressY = 0;
    u32 PenBoxPressValue = 0;
    u32 PenBoxSizeToggleHeld = 0, PenBoxShadeToggleHeld = 0;
    u32 LayerPanelPenWasDown = 0;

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
    // A panel's size as the panels use it: kept to 1..15 columns and 1..10
    // rows whatever the record holds, so cells stay inside the record.
    static u32 PanelCols(const FunctionPanel& p);
    static u32 PanelRows(const FunctionPanel& p);
    // (x, y) lies on the panel, title bar included.
    static bool PointInFunctionPanel(i32 x, i32 y, const FunctionPanel& p);
    // The panel, title bar included, and the rectangle (x1, y1)-(x2, y2)
    // have a point in common.
    static bool FunctionPanelOverlapsRect(i32 x1, i32 y1, i32 x2, i32 y2, const FunctionPanel& p);
    // The length of the single-functions column: up to its last entry.
    void CountSingleFunctions();

    // The pointer sprite shown in full screen: its place, and whether it
    // still has to be erased from there when it moves or goes.
    SpritePlace pointerSprite;
    bool pointerSpriteShown = false;
};
