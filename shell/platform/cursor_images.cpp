// The eleven pointer pictures, drawn once at start-up into the text picture
// form the graphics system turns into cursors: black strokes with a white
// rim so that every cursor stays visible on ink and on paper.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/platform/graphics_system.h"

namespace {

// A 32 by 32 picture held as text, one char per pixel: ' ' is see-through, 'X' black and '.'
// white, as the colour lines at 206 to 208 give them. Each row has a 33rd byte for a terminator,
// so that a row can serve directly as a C string in the picture's lines.
struct Canvas {
    char px[32][33];
    // Every pixel starts see-through and every row is ended, so an untouched canvas is already a
    // valid, empty picture.
    Canvas() {
        for (auto& row : px) {
            std::memset(row, ' ', 32);
            row[32] = 0;
        }
    }
    // Points outside the grid are dropped quietly, so shapes may run over the edge without harm.
    void Set(int x, int y, char c = 'X') {
        if (x >= 0 && x < 32 && y >= 0 && y < 32) px[y][x] = c;
    }
    // Bresenham's integer line, with both ends drawn. With dash set, pixels are counted from the
    // start and drawn in runs: for dash 2, pixels 0 and 1 are drawn, 2 and 3 skipped, 4 and 5
    // drawn.
    void Line(int x0, int y0, int x1, int y1, int dash = 0) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy, n = 0;
        for (;;) {
            if (!dash || (n / dash) % 2 == 0) Set(x0, y0);
            n++;
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
    // Plots 96 rounded points around the ellipse, one every 3.75 degrees. With dashedTop, points
    // above the centre row are dropped in alternate groups of three (i / 3 odd), which leaves the
    // upper edge dotted.
    void Ellipse(double cx, double cy, double rx, double ry, bool dashedTop = false) {
        for (int i = 0; i < 96; i++) {
            double a = i * 6.283185307179586 / 96;
            int x = int(std::lround(cx + rx * std::cos(a))),
                y = int(std::lround(cy + ry * std::sin(a)));
            if (dashedTop && y < cy && (i / 3) % 2) continue;
            Set(x, y);
        }
    }
    // The dash count restarts on each side, because every Line call starts n at zero.
    void Rect(int x0, int y0, int x1, int y1, int dash = 0) {
        Line(x0, y0, x1, y0, dash);
        Line(x1, y0, x1, y1, dash);
        Line(x1, y1, x0, y1, dash);
        Line(x0, y1, x0, y0, dash);
    }
    // Both corners are inclusive, and cells are overwritten whatever they held before.
    void Fill(int x0, int y0, int x1, int y1, char c = 'X') {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                Set(x, y, c);
    }
    // Fills the inside of a convex outline already drawn in black, row by row.
    void FillInside(char c) {
        // A row with no 'X' keeps first at -1 and is left alone. A row with a single 'X' has
        // nothing between first and last to fill.
        for (auto& row : px) {
            int first = -1, last = -1;
            for (int x = 0; x < 32; x++)
                if (row[x] == 'X') {
                    if (first < 0) first = x;
                    last = x;
                }
            for (int x = first + 1; first >= 0 && x < last; x++)
                if (row[x] == ' ') row[x] = c;
        }
    }
    // Gives every black stroke a white rim.
    void Rim() {
        // The rim is built in a copy. If it were built in place, a freshly written '.' would never
        // count as a stroke, but the copy keeps each pass reading only the original strokes, so
        // the rim stays one pixel wide.
        char out[32][33];
        std::memcpy(out, px, sizeof out);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                // Only see-through cells can become rim. A cell touching a black stroke in any of
                // its eight neighbours turns white.
                if (px[y][x] != ' ') continue;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && nx < 32 && ny >= 0 && ny < 32 && px[ny][nx] == 'X')
                            out[y][x] = '.';
                    }
            }
        std::memcpy(px, out, sizeof out);
    }
};

// An index outside the cases draws nothing and leaves the canvas blank.
void DrawCursor(int index, Canvas& c) {
    switch (index) {
    case 0: // thin cross-hair with an open centre
        c.Line(0, 8, 5, 8), c.Line(11, 8, 16, 8), c.Line(8, 0, 8, 5), c.Line(8, 11, 8, 16);
        break;
    case 1: // open hand
        for (int f = 0; f < 4; f++)
            c.Rect(8 + f * 4, 5 + (f == 0 || f == 3 ? 3 : 0), 10 + f * 4, 17);
        c.Rect(8, 16, 23, 27);
        c.Line(8, 20, 3, 14), c.Line(3, 14, 5, 12), c.Line(5, 12, 8, 16);
        // The fill overwrites strokes as well as spaces, so it must stay inside the palm outline,
        // which runs along columns 8 and 23 and rows 16 and 27.
        c.Fill(9, 17, 22, 26, '.');
        break;
    case 2: // arrow pointer
        c.Line(0, 0, 0, 16), c.Line(0, 0, 11, 11), c.Line(0, 16, 4, 12), c.Line(11, 11, 6, 12);
        c.Line(4, 12, 7, 19), c.Line(6, 12, 9, 18), c.Line(7, 19, 9, 18);
        // This must come after the outline: FillInside only looks for 'X' cells already on each
        // row.
        c.FillInside('.');
        break;
    case 3: // lasso loop with a dotted upper edge and a trailing line
        c.Ellipse(15, 10, 11, 6, true);
        c.Line(8, 15, 6, 20), c.Line(6, 20, 9, 24), c.Line(9, 24, 5, 29);
        break;
    case 4: // small solid square inside a larger dotted square
        c.Rect(1, 1, 19, 19, 2);
        c.Fill(7, 7, 13, 13);
        break;
    case 5: // scissors
        c.Ellipse(9, 25, 4, 3), c.Ellipse(21, 25, 4, 3);
        c.Line(11, 22, 20, 3), c.Line(19, 22, 10, 3), c.Line(12, 22, 21, 3), c.Line(18, 22, 9, 3);
        break;
    case 6: // parallelogram
        c.Line(9, 9, 29, 9), c.Line(29, 9, 23, 23), c.Line(23, 23, 3, 23), c.Line(3, 23, 9, 9);
        break;
    case 7: // magnifying glass
        c.Ellipse(15, 12, 8, 8), c.Ellipse(15, 12, 7, 7);
        c.Line(21, 18, 28, 25), c.Line(22, 18, 29, 25), c.Line(21, 19, 28, 26);
        break;
    case 8: // cloud with bubbles trailing to the lower left
        c.Ellipse(15, 13, 9, 5), c.Ellipse(11, 10, 5, 4), c.Ellipse(19, 10, 5, 4);
        c.Ellipse(7, 22, 2, 2), c.Ellipse(3, 27, 1, 1);
        break;
    case 9: // hollow square with an arrow pointing at it from each side
        c.Rect(11, 10, 19, 18);
        c.Line(1, 14, 8, 14), c.Line(8, 14, 6, 12), c.Line(8, 14, 6, 16);
        c.Line(22, 14, 29, 14), c.Line(22, 14, 24, 12), c.Line(22, 14, 24, 16);
        c.Line(15, 0, 15, 7), c.Line(15, 7, 13, 5), c.Line(15, 7, 17, 5);
        c.Line(15, 21, 15, 28), c.Line(15, 21, 13, 23), c.Line(15, 21, 17, 23);
        break;
    case 10: // arrow pointing right into a pair of wedges
        c.Line(2, 14, 14, 14), c.Line(14, 14, 11, 11), c.Line(14, 14, 11, 17);
        c.Line(18, 6, 24, 14), c.Line(24, 14, 18, 22), c.Line(18, 6, 18, 22);
        c.Line(22, 6, 28, 14), c.Line(28, 14, 22, 22);
        break;
    }
}

// The pixel of each picture that marks the pointer's position, as x,y. There is one pair per
// DrawCursor index, in the same order.
const int kHotSpots[kCursorCount][2] = {{8, 8},   {14, 16}, {0, 0},   {9, 10},  {10, 10}, {15, 16},
                                        {16, 16}, {15, 12}, {15, 15}, {15, 14}, {15, 14}};

// Owns the canvases and the hot-spot texts that lines points into, so this must outlive every use
// of CursorImages.
struct CursorPictures {
    Canvas canvas[kCursorCount];
    char hot[kCursorCount][16];
    // Each picture has 37 lines: a header, three colour lines, 32 pixel rows and the hot-spot line
    // last.
    const char* lines[kCursorCount][37];
    CursorPictures() {
        for (int i = 0; i < kCursorCount; i++) {
            DrawCursor(i, canvas[i]);
            // Rim runs after the shape is complete, so every stroke gets its white border.
            canvas[i].Rim();
            // 16 bytes hold "x,y" for any two-digit pair with room to spare.
            std::snprintf(hot[i], sizeof hot[i], "%d,%d", kHotSpots[i][0], kHotSpots[i][1]);
            lines[i][0] = "    32    32        3            1";
            lines[i][1] = "X c #000000";
            lines[i][2] = ". c #ffffff";
            lines[i][3] = "  c None";
            for (int r = 0; r < 32; r++)
                lines[i][4 + r] = canvas[i].px[r];
            lines[i][36] = hot[i];
        }
    }
};

// Built during this file's static initialisation, which draws all pictures before main.
CursorPictures pictures;

} // namespace

// Pointers into pictures.lines, one per cursor. They point at lines filled in by the constructor
// of pictures, which is defined earlier in this file.
const char* const* const CursorImages[kCursorCount] = {
    pictures.lines[0], pictures.lines[1], pictures.lines[2], pictures.lines[3],
    pictures.lines[4], pictures.lines[5], pictures.lines[6], pictures.lines[7],
    pictures.lines[8], pictures.lines[9], pictures.lines[10]};
