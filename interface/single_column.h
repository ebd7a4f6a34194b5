// The column of single functions below the layer buttons: its geometry,
// its scroll and the two scroll arrows with auto-repeat.
#pragma once
#include "shell/platform/tick_timer.h"
#include "shell/screen/screen_control.h"
#include "shell/types.h"

struct InterfaceState;

extern u32 SingleFunctionsUpHeld, SingleFunctionsDownHeld;
extern HoldRepeat SingleFunctionsRepeat;
// A press that began on a column icon is held and may still open the
// function's option pop-up; the pen as the column's handler last stored it.
extern u8 ColumnHoldArmed;
extern u32 ColumnPenWasDown;

constexpr i32 kColumnIconTop = 236;
constexpr i32 kColumnRowHeight = 32;

// Icon rows that fit above the bottom bar at a screen height.
u32 ColumnRows(u32 screenHeight);
// The column needs the scroll arrows.
bool ColumnScrolled(const InterfaceState& s, u32 screenHeight);
// Keeps the scroll where the last entry can reach the last shown row and no
// further (0 when everything fits); run every tick, since a new screen
// height changes how many rows fit.
void ClampColumnScroll(InterfaceState& s, u32 screenHeight);
// The scroll arrow up or down of a W x H screen (shown only while the
// column is scrolled); holding the button on it repeats.
ScreenControl ColumnArrow(u32 W, u32 H, bool up);
// Icon row `row` of a W-wide screen; the rows shown at screen height H.
ScreenControl ColumnIcon(u32 W, u32 row);
u32 ColumnIconRows(const InterfaceState& s, u32 H);
// One tick of the scroll arrows: pointer (x, y), pen state now and at the
// end of the previous tick; screen size W x H.
void RunColumnArrows(InterfaceState& s, i32 x, i32 y, bool pen, bool penWasDown, u32 W, u32 H);
// An arrow is held and the column can still scroll that way: the
// auto-repeat runs on time, without input.
bool ColumnRepeatPending(const InterfaceState& s, bool pen, u32 H);
void ResetSingleColumn();
// The entry shown in icon row `row` at the current scroll; 0 past the list.
u32 ColumnEntry(const InterfaceState& s, u32 row);
// (x, y) lies on one of the icon rows of a W x H screen (the arrows'
// rows excluded when the column is scrolled).
bool OnColumnIconRow(const InterfaceState& s, i32 x, i32 y, u32 W, u32 H);
