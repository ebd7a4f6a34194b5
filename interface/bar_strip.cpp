/*
 * Fills screen spans by repeating one piece of the gui picture, clamped so the piece never runs
 * past the band's right end or the picture's bottom row.
 */
#include "interface/bar_strip.h"

#include <algorithm>

#include "shell/screen/raw.h"

void DrawStripFill(CRaw& picture, i32 srcX, i32 srcY, i32 w, i32 h, i32 x, i32 y, i32 piece) {
    // For example, srcX 700 with the default piece of 800 gives a 100-column piece, and a srcX of
    // 800 or more draws nothing.
    piece = std::min(piece, kBarStripWidth - srcX);
    if (piece <= 0 || w <= 0) return;
    for (i32 done = 0; done < w; done += piece) {
        picture.SetPos(x + done, y);
        // The last copy is cut to the columns left.
        picture.DrawRectWrapped(srcX, srcY, std::min(piece, w - done), h);
    }
}

void DrawColumnFill(CRaw& picture, i32 srcX, i32 srcY, i32 w, i32 h, i32 x, i32 y, i32 piece) {
    piece = std::min(piece, i32(picture.height) - srcY);
    if (piece <= 0 || h <= 0) return;
    for (i32 done = 0; done < h; done += piece) {
        picture.SetPos(x, y + done);
        picture.DrawRectWrapped(srcX, srcY, w, std::min(piece, h - done));
    }
}
