// The hover help: which function icon lies under the pointer (for the top
// bar's help line and the icon's highlighted look), and the small tooltip
// with its name that appears once the pointer has rested on an icon.
#pragma once
#include "shell/types.h"

struct InterfaceState;

// Where the pointer rested at the end of the previous run, and how many
// 10-ms timer ticks it has rested there with the pen up.
extern i32 HoverRestX, HoverRestY;
extern u32 HoverRestTicks;
// The tooltip is to be shown; it was drawn and its rectangle is to be
// redrawn when it goes; where it was drawn (left x, the point's y) and the
// width of its text.
extern u32 HoverTipShown, HoverTipDrawn;
extern i32 HoverTipRectX, HoverTipRectY, HoverTipTextWidth;
// The rest position changed in the last run, and a removed tooltip's
// rectangle waits for the next tick's redraw: either needs one more tick.
extern u8 HoverRestMoved, HoverTipQueued;

// Rest time after which the tooltip shows, in 10-ms ticks (one second).
constexpr u32 kHoverTipTicks = 100;

void ResetHoverHelp();

// The function of the panel cell at (x, y): the first shown panel in index
// order whose cells hold the point. 0 when none; the cell's top left corner
// is stored when one is found.
u32 PanelCellFunctionAt(const InterfaceState& s, i32 x, i32 y, i32* cellX = nullptr,
                        i32* cellY = nullptr);

// The icon a tooltip would name at (x, y) on a W x H screen and the point the
// tooltip starts from: a column row (arrows excluded) or a panel cell.
// 0 when there is none.
u32 TooltipIconAt(const InterfaceState& s, i32 x, i32 y, u32 W, u32 H, i32* tx, i32* ty);
