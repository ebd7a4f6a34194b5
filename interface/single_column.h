// The column of single functions below the layer buttons: its geometry,
// its scroll and the two scroll arrows with auto-repeat.
#pragma once
#include "shell/types.h"

struct InterfaceState;

extern u32 SingleFunctionsUpHeld, SingleFunctionsDownHeld;
extern u32 SingleFunctionsRepeat;

constexpr i32 kColumnIconTop = 236;

// Icon rows that fit above the bottom bar at a screen height.
u32 ColumnRows(u32 screenHeight);
// The column needs the scroll arrows.
bool ColumnScrolled(const InterfaceState& s, u32 screenHeight);
// Keeps the scroll where the last entry can reach the last shown row and no
// further (0 when everything fits); run every tick, since a new screen
// height changes how many rows fit.
void ClampColumnScroll(InterfaceState& s, u32 screenHeight);
// One tick of the scroll arrows: pointer (x, y), pen state now and at the
// end of the previous tick; screen size W x H.
void RunColumnArrows(InterfaceState& s, i32 x, i32 y, bool pen, bool penWasDown, u32 W, u32 H);
void ResetSingleColumn();
