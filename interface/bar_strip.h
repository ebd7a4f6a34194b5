// The bars' background strips: each is cut from an 800-pixel band of the gui
// picture, its two ends kept in place and its middle filled from a stretch
// of the band.
#pragma once
#include "shell/types.h"

class CRaw;

// Width of the band a bar's strip is cut from.
constexpr i32 kBarStripWidth = 800;

// Fills w screen columns from screen x on, rows y..y + h - 1, with the band
// piece of `piece` columns starting at picture column srcX (row srcY),
// repeated as often as the fill needs; the piece never reaches past the
// band's end. Opaque.
void DrawStripFill(CRaw& picture, i32 srcX, i32 srcY, i32 w, i32 h, i32 x, i32 y,
                   i32 piece = kBarStripWidth);
// The same downwards: fills h screen rows from screen y on, columns
// x..x + w - 1, with the `piece` rows starting at picture row srcY, repeated.
void DrawColumnFill(CRaw& picture, i32 srcX, i32 srcY, i32 w, i32 h, i32 x, i32 y, i32 piece);
