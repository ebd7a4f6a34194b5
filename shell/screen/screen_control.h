// A control a screen answers in: its name, its box (edges included) and
// whether holding the button on it repeats. A screen that hit-tests by its
// own geometry keeps one list of these, read by its hit tests and by
// whoever needs to find its controls.
#pragma once
#include "shell/types.h"

struct ScreenControl {
    const char* name;
    i32 left, top, right, bottom;
    bool repeatsWhileHeld;

    bool Contains(i32 x, i32 y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    i32 CentreX() const { return (left + right) / 2; }
    i32 CentreY() const { return (top + bottom) / 2; }
};
