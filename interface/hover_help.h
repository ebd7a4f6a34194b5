// The hover help: which function icon lies under the pointer (for the top
// bar's help line and the icon's highlighted look), and the small tooltip
// with its name that appears once the pointer has rested on an icon.
#pragma once
#include "shell/types.h"

struct InterfaceState;

// Rest time after which the tooltip shows, in 10-ms ticks (one second).
constexpr u32 kHoverTipTicks = 100;

// The function of the panel cell at (x, y): the first shown panel in index
// order whose cells hold the point. 0 when none; the cell's top left corner
// is stored when one is found.
u32 PanelCellFunctionAt(const InterfaceState& s, i32 x, i32 y, i32* cellX = nullptr,
                        i32* cellY = nullptr);

// The icon a tooltip would name at (x, y) on a W x H screen and the point the
// tooltip starts from: a column row (arrows excluded) or a panel cell.
// 0 when there is none.
u32 TooltipIconAt(const InterfaceState& s, i32 x, i32 y, u32 W, u32 H, i32* tx, i32* ty);
