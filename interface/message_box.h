// A modal native message box with a heading, a text and an "OK" button. It
// works before the screen and the central object exist (start-up errors).
#pragma once
#include "shell/types.h"

extern u32 MessageBoxResult;
extern u8 MessageBoxRunning;

// Shows the box and waits until it is closed; returns MessageBoxResult (1
// for "OK", 0 when the window was closed otherwise). Without a display the
// message is printed to the error output instead.
u32 ShowMessage(const char* heading, const char* text);
