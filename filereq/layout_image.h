// The layout sheet from and to an image file.
#pragma once
#include "sheet/sheet_state.h"

// The sheet size CLEAR ALL takes for a picture of iw x ih: the picture's own
// size within the legal sheet sizes (a tiny picture gives the smallest sheet).
void ClearAllSheetSize(u32 iw, u32 ih, u32& W, u32& H);

// Puts a picture already read (iw x ih, top row first, blue, green, red per
// pixel) into the layout sheet: fitted to the sheet and turned into red
// layout ink, white becoming paper. false (layout sheet unchanged) when
// memory ran out. The caller marks the animation modified.
bool LayoutFromLoadedPicture(SheetState& s, const u8* picture, u32 iw, u32 ih);

// Writes the layout sheet in the colours of the start-up palette (the inverse
// palette when the inverse display is on) to path; the type follows the
// extension. false when the file could not be written (the old one stays).
bool SaveLayoutPicture(SheetState& s, const char* path);
