/*
 * Holds the four option bytes, each starting at 0 (off).
 */
#include "settings/options.h"

u8 optSkipClonesWhenFlipping = 0;
u8 optDrawOnCloneKeepsClone = 0;
u8 optLayerPanelNumbers = 0;
u8 optXStripTiming = 0;
