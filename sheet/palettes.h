// Constant colour tables of the palettes.
#pragma once
#include "shell/types.h"

// The interface colours, entries 0..63 of both palettes (red, green, blue).
extern const u8 GuiColours[64][3];
