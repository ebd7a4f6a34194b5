// The 64 KB tables through which every stroke, eraser dab, paste and layer
// merge lays a pixel onto a surface, indexed (old << 8) | new, and the map
// from sheet pixels to the interface shades of thumbnails. Built once at
// start-up, constant afterwards.
#pragma once
#include "shell/types.h"

extern u8 PaintTable[65536];
extern u8 RecolourToBlackTable[65536];
extern u8 RecolourToBlueTable[65536];
extern u8 EraseTable[65536];
extern u8 GuiShadeTable[256];

void BuildPaintTables();
