// The four one-byte options of the setup screen (0 off, 1 on). The settings
// file loads and saves them; the rest of the program only reads them.
#pragma once
#include "shell/types.h"

extern u8 optSkipClonesWhenFlipping; // flipping with the keyboard skips clones
extern u8 optDrawOnCloneKeepsClone;  // drawing on a clone changes its original
extern u8 optLayerPanelNumbers;      // the layer panel shows numbers
extern u8 optXStripTiming;           // the X-strip shows how long drawings hold
