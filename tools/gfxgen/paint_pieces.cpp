// Painters of the gui picture's X-strip, right column, sprites and the
// pieces of the setup screens and the file requester.
#include <cmath>

#include "tools/gfxgen/paint.h"
#include "tools/gfxgen/palette.h"

namespace gfxgen {

namespace rg = gfxregion;

namespace {

// Sprites are drawn from rows of characters: '#' outline, 'o' fill, '.' clear.
void Sprite(Canvas& c, int x, int y, const std::vector<const char*>& rows, u8 outline, u8 fill) {
    // Walks each row up to its terminating null, so rows may differ in length. Row index r becomes
    // the y offset and character index i the x offset. Only '#' and 'o' write a pixel; '.' and any
    // other character write nothing, so the canvas keeps whatever was already there.
    for (size_t r = 0; r < rows.size(); ++r)
        for (int i = 0; rows[r][i]; ++i) {
            if (rows[r][i] == '#') c.Set(x + i, y + int(r), outline);
            if (rows[r][i] == 'o') c.Set(x + i, y + int(r), fill);
        }
}

// Paints the whole rectangle in the frame colour, then insets the face by 3 columns at each side
// and 2 rows at top and bottom. Light dots go every third row from y+1 while j < y+h-1, one column
// in from each side. For the 20x14 strip in kFileIconSequence that leaves a 14x10 face and dots at
// rows y+1, y+4, y+7 and y+10.
void Film(Canvas& c, int x, int y, int w, int h, u8 frame, u8 face) {
    c.Fill(x, y, w, h, frame);
    c.Fill(x + 3, y + 2, w - 6, h - 4, face);
    for (int j = y + 1; j < y + h - 1; j += 3) {
        c.Set(x + 1, j, kLight3);
        c.Set(x + w - 2, j, kLight3);
    }
}

// IconFace with style 0 goes down first, then a 30x30 square starting one pixel in is refilled and
// framed, so only what IconFace drew outside that square stays visible.
void EmptyFace(Canvas& c, int x, int y) {
    IconFace(c, x, y, 0);
    c.Fill(x + 1, y + 1, 30, 30, kLight1);
    c.Frame(x + 1, y + 1, 30, 30, kLight2);
}

} // namespace

// Each entry is stored with operator[], so a later assignment under the same name replaces an
// earlier painter. Some painters draw at fixed canvas coordinates and ignore r; others draw
// relative to r.x and r.y. The painters built by presets, folder and fileIcon keep f by reference,
// so f must outlive every use of the map's painters.
void AddPiecePainters(std::map<std::string, Painter>& p, const Fonts& f) {
    // ------------------------------------------------------------ X-strip
    p["kXStripCellPieces"] = [](Canvas& c, const rg::Rect& r) {
        // Line under a cell: a dark row, then two mid rows for the 3-high
        // version under the current cell.
        c.HLine(504, 308, 48, kDarker);
        // Rows 309 and 310 sit directly under the darker row 308 and span the same x range, 504 to
        // 551.
        c.HLine(504, 309, 48, kDark);
        c.HLine(504, 310, 48, kDark);
        // Edge piece: film perforation beside the thumbnails.
        for (int j = 0; j < 36; ++j) {
            // Three columns at x 549, 550 and 551 over rows 272 to 307. In the middle column, j %
            // 6 of 2 or 3 gives two-pixel light holes every six rows: rows 274-275, 280-281 and so
            // on, six holes in 36 rows.
            c.Set(549, 272 + j, kDarker);
            c.Set(550, 272 + j, (j % 6 == 2 || j % 6 == 3) ? kLight3 : kDarker);
            c.Set(551, 272 + j, kDark);
        }
        // Range bar.
        c.Fill(555, 272, 2, 39, kAmber);
        c.VLine(556, 272, 39, kOchre);
    };
    p["kXStripKeyMark"] = [](Canvas& c, const rg::Rect& r) {
        // A 6-wide, 10-tall sprite at r's corner: a filled diamond in the top five rows with a
        // stem and two side notches below it.
        Sprite(c, r.x, r.y,
               {"..#...", ".#o#..", "#ooo#.", ".#o#..", "..#...", "..#...", "..##..", "..#...",
                "..##..", "......"},
               kDarkRed, kRed);
    };
    // The layer's start and end marks: a band across the whole strip. Where
    // the layer starts at the current frame, the start band alone covers the
    // 2-pixel gap above the current cell, the edge column included.
    auto band = [&f](const char* text, u8 face) {
        // The returned painter copies text and face; the text pointers are string literals and
        // live for the whole program. The face fills rows 3 to 14 of r with darker lines at rows 2
        // and 15, so rows 0 and 1 are left untouched. The label is centred: for r.w 48 and a text
        // width of 20 it starts 14 pixels in.
        return [text, face](Canvas& c, const rg::Rect& r) {
            c.Fill(r.x, r.y + 3, r.w, 12, face);
            c.HLine(r.x, r.y + 2, r.w, kDarker);
            c.HLine(r.x, r.y + 15, r.w, kDarker);
            HaloText(c, r.x + (r.w - SmallTextWidth(text)) / 2, r.y + 5, text, kWhite, face);
        };
    };
    p["kXStripLayerStart"] = band("start", kGreen);
    p["kXStripLayerEnd"] = band("end", kDarkRed);
    // A 4-pixel dash on row 1 with one pixel above and one below its last column, forming a small
    // tip that points right.
    p["kXStripSecondMark"] = [](Canvas& c, const rg::Rect& r) {
        c.HLine(r.x, r.y + 1, 4, kRed);
        c.Set(r.x + 3, r.y, kRed);
        c.Set(r.x + 3, r.y + 2, kRed);
    };
    // Step i draws a line of length 12-2i starting at row 2+i, in column i and in its mirror
    // column 47-i. Lengths run 12, 10, ..., 2, so each side is a triangle pointing inward across a
    // 48-wide cell, over rows 2 to 13.
    p["kXStripCurrentHighlight"] = [](Canvas& c, const rg::Rect& r) {
        for (int i = 0; i < 6; ++i) {
            c.VLine(r.x + i, r.y + 2 + i, 12 - 2 * i, kBlue);
            c.VLine(r.x + 47 - i, r.y + 2 + i, 12 - 2 * i, kBlue);
        }
    };
    // The y values are absolute and only x comes from r. start(264) paints a bar on rows 267-269,
    // a stem down to row 278, a brown line on row 270 and a downward triangle on rows 270-273.
    // end(281) paints a stem on rows 281-288, a bar on rows 289-291, a brown line on row 288 and
    // an upward triangle on rows 285-288.
    p["kXStripRangeMarkers"] = [](Canvas& c, const rg::Rect& r) {
        // Start markers bracket the range from above, end markers from below;
        // the 3 shared rows stay clear.
        auto start = [&](int y, u8 face) {
            c.Fill(r.x, y + 3, 24, 3, face);
            c.Fill(r.x, y + 3, 3, 12, face);
            c.HLine(r.x, y + 6, 24, kBrown);
            Sprite(c, r.x + 8, y + 6, {"#######", ".#ooo#.", "..#o#..", "...#..."}, kBrown, face);
        };
        auto end = [&](int y, u8 face) {
            c.Fill(r.x, y, 3, 8, face);
            c.Fill(r.x, y + 8, 24, 3, face);
            c.HLine(r.x, y + 7, 24, kBrown);
            Sprite(c, r.x + 8, y + 4, {"...#...", "..#o#..", ".#ooo#.", "#######"}, kBrown, face);
        };
        start(264, kAmber);
        end(281, kAmber);
        start(292, kYellow);
        end(308, kYellow);
    };

    // ------------------------------------------------------- right column
    p["kLayerButtonsBackground"] = [](Canvas& c, const rg::Rect& r) {
        // A 32x112 bevel, with a dark band inside it on rows 1 to 7 that has a mid line through
        // row 4.
        c.Bevel(r.x, r.y, 32, 112, kPanel, kLight3, kDark);
        c.Fill(r.x + 1, r.y + 1, 30, 7, kDark);
        c.HLine(r.x + 3, r.y + 4, 26, kMid);
    };
    // Eight rows of 16 pixels cover 128 rows below r.y. faces gives each row its own colour.
    p["kLayerButtonRows"] = [](Canvas& c, const rg::Rect& r) {
        const u8 faces[8] = {kLight2, kSky, kSky, kLight1, kCream, kAmber, kAmber, kCream};
        for (int k = 0; k < 8; ++k) {
            const int y = r.y + 16 * k;
            // Rows 0, 1, 4 and 5 show the eye; rows 2, 3, 6 and 7 show the dash. The blue frame
            // goes on rows where k % 4 is 1 or 2. For k=2: sky face at r.y+32, light3 sheet, deep
            // blue frame and a dash.
            const bool visible = (k % 4) < 2;
            c.Bevel(r.x, y, 32, 16, faces[k], kWhite, kDark);
            // A small sheet on the left, an eye (or a dash) on the right.
            c.Fill(r.x + 4, y + 3, 10, 10, visible ? kWhite : kLight3);
            c.Frame(r.x + 4, y + 3, 10, 10, (k % 4 == 1 || k % 4 == 2) ? kDeepBlue : kMid);
            if (visible) {
                c.Line(r.x + 6, y + 6, r.x + 11, y + 10, kDark);
                // The eye is a ring from radius 3.2 to 4.4 around (r.x+24, y+8) with a disc of
                // radius 1.6 as its pupil.
                c.Ring(r.x + 24, y + 8, 3.2, 4.4, kDarker);
                c.Disc(r.x + 24, y + 8, 1.6, kInk);
            } else {
                c.HLine(r.x + 20, y + 8, 8, kMid);
            }
            // A divider at x+18 separates the sheet from the eye or dash, whichever was drawn.
            c.VLine(r.x + 18, y + 2, 12, kMid);
        }
    };
    p["kLayerMergeMarker"] = [](Canvas& c, const rg::Rect& r) {
        // Two nested frames the size of one 32x16 button row.
        c.Frame(r.x, r.y, 32, 16, kOchre);
        c.Frame(r.x + 1, r.y + 1, 30, 14, kAmber);
    };
    p["kLayerMoveMarker"] = [](Canvas& c, const rg::Rect& r) {
        // A two-line bar across the top of a 32-wide row.
        c.HLine(r.x, r.y, 32, kOchre);
        c.HLine(r.x, r.y + 1, 32, kAmber);
    };
    p["kLayerMovePointer"] = [](Canvas& c, const rg::Rect& r) {
        // A cream 16x7 card inside a darker border. A 7-wide triangle at x+11 sits on rows 0 to 3
        // pointing up, and a mirrored one from row 15 points down. Both are centred on column
        // x+14.
        c.Fill(r.x + 6, r.y + 5, 18, 9, kDarker);
        c.Fill(r.x + 7, r.y + 6, 16, 7, kCream);
        Sprite(c, r.x + 11, r.y, {"...#...", "..#o#..", ".#ooo#.", "#######"}, kDarker, kAmber);
        Sprite(c, r.x + 11, r.y + 15, {"#######", ".#ooo#.", "..#o#..", "...#..."}, kDarker,
               kAmber);
    };
    p["kLayerMergePointer"] = [](Canvas& c, const rg::Rect& r) {
        c.Fill(r.x + 2, r.y + 2, 18, 11, kDarker);
        c.Fill(r.x + 3, r.y + 3, 16, 9, kCream);
        // The second card is offset by (8, 3) and painted later, so it covers part of the first.
        // The two darker strips then form a plus centred near (x+19, y+9).
        c.Fill(r.x + 10, r.y + 5, 18, 11, kDarker);
        c.Fill(r.x + 11, r.y + 6, 16, 9, kAmber);
        c.Fill(r.x + 16, r.y + 8, 6, 2, kDarker);
        c.Fill(r.x + 18, r.y + 6, 2, 6, kDarker);
    };
    // Every coordinate here is absolute and r is not read. The knob is a 16x26 rounded rect with
    // three grip lines on rows 214, 217 and 220.
    p["kSliderPieces"] = [](Canvas& c, const rg::Rect& r) {
        // Light setup knob.
        c.RoundRect(768, 205, 16, 26, 4, kDarker);
        c.RoundRect(769, 206, 14, 24, 3, kLight2);
        for (int i = 0; i < 3; ++i)
            c.HLine(772, 214 + 3 * i, 8, kMid);
        // Slot column: a groove 128 high; its last row is the pen track's top.
        c.Fill(784, 205, 16, 128, kPanel);
        // The groove runs from row 209 to row 328, with a light right edge at column 794. Row 332
        // is the last row of the 128-tall column starting at row 205.
        c.Fill(790, 209, 4, 120, kDarker);
        c.VLine(794, 209, 120, kLight3);
        c.HLine(784, 332, 16, kDark);
        // Tracks: size as a widening wedge, shade as steps from light to
        // dark; the eraser's in rose.
        auto sizeTrack = [&](int x, int y, u8 face, u8 ink) {
            // A 16x96 track with dark top and left edges. On rows 4 to 91 the half-width is
            // 1+(j-4)*5/88, so the wedge widens from 2 pixels (j=4) to 10 pixels (j=91: 87*5/88 =
            // 4, half 5), centred on x+8.
            c.Fill(x, y, 16, 96, face);
            c.HLine(x, y, 16, kDark);
            c.VLine(x, y, 96, kDark);
            for (int j = 4; j < 92; ++j) {
                const int half = 1 + (j - 4) * 5 / 88;
                c.HLine(x + 8 - half, y + j, 2 * half, ink);
            }
        };
        auto shadeTrack = [&](int x, int y, bool eraser) {
            // The step index (j-4)*6/88 runs from 0 at j=4 to 5 at j=91 (87*6/88 = 5), so each of
            // the six colours covers about 14 or 15 rows. The eraser track reads the rose table
            // instead.
            const u8 steps[6] = {kWhite, kLight3, kLight2, kLight1, kMid, kDark};
            const u8 rose[6] = {kWhite, kPink, kPink, kRose, kRose, kDeepRose};
            c.Fill(x, y, 16, 96, kPanel);
            c.HLine(x, y, 16, kDark);
            for (int j = 4; j < 92; ++j)
                c.HLine(x + 4, y + j, 8, eraser ? rose[(j - 4) * 6 / 88] : steps[(j - 4) * 6 / 88]);
            c.VLine(x + 15, y, 96, kDark);
        };
        // The pen's size and shade tracks hang side by side below row 332, at x 768 and 784. The
        // eraser's size track sits at x 752 on the same rows. The eraser's shade track sits at x
        // 768, rows 236 to 331, directly above the pen's size track.
        sizeTrack(768, 332, kPanel, kDarker);
        shadeTrack(784, 332, false);
        c.HLine(784, 332, 16, kDark);
        sizeTrack(752, 332, kPanel, kDeepRose);
        shadeTrack(768, 236, true);
    };
    // ------------------------------------------------------------ tooltip
    p["kTooltip"] = [](Canvas& c, const rg::Rect& r) {
        // body fills rows 1 to 10 in cream, with brown lines on rows 0 and 11, over width w
        // starting at x.
        auto body = [&](int x, int w) {
            c.Fill(x, r.y + 1, w, 10, kCream);
            c.HLine(x, r.y, w, kBrown);
            c.HLine(x, r.y + 11, w, kBrown);
        };
        // Extending left: far end, body, point piece.
        body(633, 41);
        // The far end gets a closing edge at column 633, and its two corner pixels are cleared to
        // transparent, which rounds the end.
        c.VLine(633, r.y + 1, 10, kBrown);
        c.Set(633, r.y, kTransparent);
        c.Set(633, r.y + 11, kTransparent);
        // Two-pixel-wide steps rise from (672, r.y+15) up and to the left for four rows. The cream
        // fill at rows 11-12 then opens the body's bottom line where the point meets it.
        for (int i = 0; i < 4; ++i)
            c.Set(672 - i, r.y + 15 - i, kBrown), c.Set(673 - i, r.y + 15 - i, kBrown);
        c.Fill(669, r.y + 11, 3, 2, kCream);
        // Columns 674 to 679 are cleared across all 16 rows, which keeps a transparent gap between
        // the left piece and the right piece.
        c.Fill(674, r.y, 6, 16, kTransparent);
        // Extending right: point piece, body, far end.
        body(680, 41);
        // This mirrors the left piece: the far end is closed at column 720, and the point steps
        // rise to the right from (680, r.y+15).
        c.VLine(720, r.y + 1, 10, kBrown);
        c.Set(720, r.y, kTransparent);
        c.Set(720, r.y + 11, kTransparent);
        for (int i = 0; i < 4; ++i)
            c.Set(680 + i, r.y + 15 - i, kBrown), c.Set(681 + i, r.y + 15 - i, kBrown);
        c.Fill(682, r.y + 11, 3, 2, kCream);
        c.VLine(680, r.y + 1, 10, kBrown);
        c.Fill(680, r.y + 12, 1, 3, kTransparent);
        c.Set(680, r.y + 15, kBrown);
        c.Fill(674, r.y, 6, 16, kTransparent);
    };
    // ------------------------------------------------------------ cursors
    p["kCursorPen"] = [](Canvas& c, const rg::Rect& r) {
        // A white cross 15 pixels across with 3-wide arms carries a one-pixel ink cross on its
        // centre lines. The middle 3x3 is then cleared to transparent and only the centre pixel is
        // re-inked.
        c.Fill(r.x + 6, r.y, 3, 15, kWhite);
        c.Fill(r.x, r.y + 6, 15, 3, kWhite);
        c.VLine(r.x + 7, r.y + 1, 13, kInk);
        c.HLine(r.x + 1, r.y + 7, 13, kInk);
        c.Fill(r.x + 6, r.y + 6, 3, 3, kTransparent);
        c.Set(r.x + 7, r.y + 7, kInk);
    };
    p["kCursorMove"] = [](Canvas& c, const rg::Rect& r) {
        // In every sprite cursor '#' paints white and 'o' paints ink, so the ink shape gets a
        // white outline.
        Sprite(c, r.x, r.y,
               {"........#.........", ".......#o#........", "......#ooo#.......",
                "........o.........", "...#....o.....#...", "..##....o.....##..",
                ".#oooooooooooooo#.", "#ooooooooooooooo#.", ".#oooooooooooooo#.",
                "..##....o.....##..", "...#....o.....#...", "........o.........",
                "......#ooo#.......", ".......#o#........", "........#.........",
                "..................", ".................."},
               kWhite, kInk);
    };
    p["kCursorArrow"] = [](Canvas& c, const rg::Rect& r) {
        Sprite(c, r.x, r.y,
               {"#..............", "##.............", "#o#............", "#oo#...........",
                "#ooo#..........", "#oooo#.........", "#ooooo#........", "#oooooo#.......",
                "#ooooooo#......", "#oooooooo#.....", "#ooooo#####....", "#oo#oo#........",
                "#o#.#oo#.......", "##..#oo#.......", "#....#oo#......", ".....#oo#......",
                "......##......."},
               kWhite, kInk);
    };
    p["kCursorRotate"] = [](Canvas& c, const rg::Rect& r) {
        Sprite(c, r.x, r.y,
               {"....#####.....", "..##ooooo##...", ".#oo#####oo#..", "#o##.....##o#.",
                "#o#.......#o#.", "#o#.....#####o", "#o#......#ooo#", ".#o#......#o#.",
                "..#........#..", "..............", ".............."},
               kWhite, kInk);
    };
    p["kCursorScale"] = [](Canvas& c, const rg::Rect& r) {
        Sprite(c, r.x, r.y,
               {"#######......", "#ooooo#......", "#oooo#.......", "#ooo#o#......", "#oo#.#o#.....",
                "#o#...#o#....", "##.....#o#...", "........#o#..", ".........#o#.", "......#o#oo#.",
                ".....#ooooo#.", "....#ooooooo#", "....#########"},
               kWhite, kInk);
    };
    p["kCursorLasso"] = [](Canvas& c, const rg::Rect& r) {
        Sprite(c, r.x, r.y,
               {"...#####...", ".##ooooo##.", "#oo#####oo#", "#o#.....#o#", "#o#.....#o#",
                "#oo#...#oo#", ".#oo###oo#.", "..#ooooo#..", "...##o##...", "....#o#....",
                "....#o#....", "...#o#.....", "..#o#......", "..#o#......", "...#o#.....",
                "....#o#....", ".....#.....", "..........."},
               kWhite, kInk);
    };
    p["kCursorShear"] = [](Canvas& c, const rg::Rect& r) {
        Sprite(c, r.x, r.y,
               {"......##########..", ".....#oooooooooo#.", "....#o#########o#.",
                "...#o#........#o#.", "..#o#........#o#..", ".#o#........#o#...",
                "#o#........#o#....", "#o#########o#.....", "#oooooooooo#......",
                "##########........", "..................", ".................."},
               kWhite, kInk);
    };
    p["kCursorBusy"] = [](Canvas& c, const rg::Rect& r) {
        // Ink caps fill rows 0-2 and 29-31. For the 26 rows between them, d is the distance to the
        // nearer cap (0..12). half = 8 - d*7/12 narrows from 8 at the caps to 1 at the waist (rows
        // 12 and 13). Sand is amber on rows 5 to 11 and 19 to 25; all other rows are white.
        const int x = r.x, y = r.y;
        c.Fill(x + 1, y, 18, 3, kInk);
        c.Fill(x + 1, y + 29, 18, 3, kInk);
        for (int j = 0; j < 26; ++j) {
            const int d = j < 13 ? j : 25 - j;
            const int half = 8 - d * 7 / 12;
            c.Set(x + 10 - half - 1, y + 3 + j, kInk);
            c.Set(x + 10 + half, y + 3 + j, kInk);
            if ((j > 4 && j < 12) || j > 18)
                c.HLine(x + 10 - half, y + 3 + j, 2 * half, kAmber);
            else
                c.HLine(x + 10 - half, y + 3 + j, 2 * half, kWhite);
        }
    };
    // ------------------------------------------------------- setup pieces
    p["kSetupTabs"] = [](Canvas& c, const rg::Rect& r) {
        // Three rows of four 24x16 tabs, spaced 32 apart. Refilling the bottom 3 rows squares off
        // the lower corners, so only the top corners stay round. Numbers are ink on the light row
        // and white on the dark and blue rows.
        const u8 faces[3] = {kLight2, kDark, kBlue};
        for (int row = 0; row < 3; ++row)
            for (int t = 0; t < 4; ++t) {
                const int x = r.x + 32 * t, y = r.y + 16 * row;
                c.RoundRect(x, y, 24, 16, 4, kDarker);
                c.RoundRect(x + 1, y + 1, 22, 14, 3, faces[row]);
                c.Fill(x, y + 13, 24, 3, kDarker);
                c.Fill(x + 1, y + 13, 22, 2, faces[row]);
                SmallText(c, x + 9, y + 4, std::to_string(t + 1), row == 0 ? kInk : kWhite);
            }
    };
    p["kBarButtons"] = [](Canvas& c, const rg::Rect& r) {
        // Released row, then pressed. The left cap carries the line between
        // two buttons; the right cap is plain face, so that a label set
        // against the right end keeps some air before the next button.
        struct Look {
            // Each Look sets the colours of one state: face fill, top and bottom lines, outer left
            // edge and inner left highlight.
            u8 face, top, bottom, edge, inner;
        };
        const Look looks[2] = {{kLight2, kWhite, kMid, kDark, kWhite},
                               {kSky, kDark, kLight3, kDarker, kDark}};
        for (int i = 0; i < 2; ++i) {
            const Look& k = looks[i];
            const int y = r.y + 12 * i;
            c.Fill(r.x, y, r.w, 12, k.face);
            c.HLine(r.x, y, r.w, k.top);
            c.HLine(r.x, y + 11, r.w, k.bottom);
            c.VLine(r.x + 1, y + 1, 10, k.inner);
            // The edge goes last, so it overwrites the first pixel of the top and bottom lines.
            c.VLine(r.x, y, 12, k.edge);
        }
    };
    p["kSetupHeadingBar"] = [](Canvas& c, const rg::Rect& r) {
        // Laid over a whole palette row from the list's left edge: the
        // list's own ground around a deep blue bar that the heading's white
        // text (4 pixels in, rows 16 to 23) sits on.
        c.Fill(r.x, r.y, r.w, r.h, kLight1);
        // The bar is 20 rows tall, covering rows 9 to 28 of r.
        c.RoundRect(r.x, r.y + 9, r.w, 20, 3, kDeepBlue);
    };
    p["kLayerRowButtons"] = [](Canvas& c, const rg::Rect& r) {
        // Five looks, each on its own 16-row band. Within a band the tint buttons sit at x 60 and
        // 92, and the play-mode buttons at 125 + 32k, all at fixed x.
        const u8 faces[5] = {kLight2, kLight3, kMid, kSky, kLight3};
        const u8 frames[5] = {kDark, kBlue, kDarker, kDeepBlue, kBlue};
        for (int look = 0; look < 5; ++look) {
            const int y = r.y + 16 * look;
            auto button = [&](int x, int w) {
                c.RoundRect(x, y, w, 16, 3, frames[look]);
                c.RoundRect(x + 1, y + 1, w - 2, 14, 2, faces[look]);
            };
            // Tint 0: ink keeps its colour; tint 1: ink shown red.
            button(60, 28);
            c.Line(64, y + 11, 72, y + 4, kInk);
            c.Line(72, y + 11, 80, y + 4, kBlue);
            button(92, 28);
            c.Line(96, y + 11, 104, y + 4, kRed);
            c.Line(104, y + 11, 112, y + 4, kRed);
            // Play modes: stop after the end, hold the last frame, wrap,
            // loop the range.
            for (int k = 0; k < 4; ++k) {
                // Every mode starts with three 4x6 dark blocks at x+4, x+9 and x+14. The marks
                // after them differ by k: an empty light box, a solid block, a blue ring, or a
                // green ring with a green bar at x+19.
                const int x = 125 + 32 * k;
                button(x, 32);
                for (int i = 0; i < 3; ++i)
                    c.Fill(x + 4 + 5 * i, y + 5, 4, 6, kDarker);
                if (k == 0)
                    c.Fill(x + 20, y + 5, 7, 6, kLight3), c.Frame(x + 20, y + 5, 7, 6, kMid);
                if (k == 1) c.Fill(x + 19, y + 5, 9, 6, kDarker);
                if (k == 2) c.Ring(x + 24, y + 8, 2.5, 3.6, kBlue);
                if (k == 3)
                    c.Ring(x + 24, y + 8, 2.5, 3.6, kGreen), c.VLine(x + 19, y + 3, 10, kGreen);
            }
        }
    };
    p["kGrabMarks"] = [](Canvas& c, const rg::Rect& r) {
        // Two nested frames: 18x31 at (5, 5) and 20x33 one pixel further out.
        c.Frame(r.x + 5, r.y + 5, 18, 31, kOchre);
        c.Frame(r.x + 4, r.y + 4, 20, 33, kAmber);
    };
    auto presets = [&f](bool pressed) {
        // Five buttons 32 apart. When pressed, the face uses IconFace style 2, and the glyph and
        // digit shift one pixel right and down.
        return [&f, pressed](Canvas& c, const rg::Rect& r) {
            for (int k = 0; k < 5; ++k) {
                const int x = r.x + 32 * k;
                IconFace(c, x, r.y, pressed ? 2 : 0);
                const int d = pressed ? 1 : 0;
                f.icons.Centred(c, x + 13 + d, r.y + 13 + d, 0xf0c7, kDarker);
                HaloText(c, x + 22 + d, r.y + 20 + d, std::to_string(k + 1), kDeepBlue, kWhite);
            }
        };
    };
    p["kPresetStoreButtons"] = presets(false);
    p["kPresetStoreButtonsPressed"] = presets(true);
    // ------------------------------------------------------ file requester
    auto folder = [&f](bool open) {
        return [&f, open](Canvas& c, const rg::Rect& r) {
            // Outline and fill are both light3, so each triangle comes out solid. The open folder
            // gets a downward triangle at (2, 5) and the closed one a right-pointing triangle at
            // (3, 4).
            if (open)
                Sprite(c, r.x + 2, r.y + 5, {"#######", ".#ooo#.", "..#o#..", "...#..."}, kLight3,
                       kLight3);
            else
                Sprite(c, r.x + 3, r.y + 4,
                       {"#...", "##..", "#o#.", "#oo#", "#o#.", "##..", "#..."}, kLight3, kLight3);
            f.icons.Centred(c, r.x + 26, r.y + 8.5, open ? 0xf07c : 0xf07b, kAmber);
        };
    };
    p["kFolderOpen"] = folder(true);
    p["kFolderClosed"] = folder(false);
    auto fileIcon = [&f](u32 glyph, u8 colour) {
        // A 26x32 white sheet with a dark frame. Its top-right 7x7 corner is cleared to
        // transparent, then the diagonal and the two inner edges are drawn to show a folded
        // corner. The glyph is centred at (21, 20).
        return [&f, glyph, colour](Canvas& c, const rg::Rect& r) {
            c.Fill(r.x + 8, r.y + 2, 26, 32, kWhite);
            c.Frame(r.x + 8, r.y + 2, 26, 32, kDark);
            c.Fill(r.x + 27, r.y + 2, 7, 7, kTransparent);
            c.Line(r.x + 27, r.y + 2, r.x + 33, r.y + 8, kDark);
            c.VLine(r.x + 27, r.y + 2, 7, kDark);
            c.HLine(r.x + 27, r.y + 8, 7, kDark);
            f.icons.Centred(c, r.x + 21, r.y + 20, glyph, colour);
        };
    };
    p["kFileIconImage"] = fileIcon(0xf03e, kBlue);
    p["kFileIconConfig"] = fileIcon(0xf013, kDark);
    p["kFileIconSound"] = fileIcon(0xf001, kGreen);
    p["kFileIconCutout"] = fileIcon(0xf0c4, kBrown);
    p["kFileIconSequence"] = [](Canvas& c, const rg::Rect& r) {
        // Sheets are painted back to front: i=2 at (+16, +2), i=1 at (+11, +6), i=0 at (+6, +10).
        // Each later sheet covers the one before, and the film strip then lies on the front sheet.
        for (int i = 2; i >= 0; --i) {
            const int x = r.x + 6 + 5 * i, y = r.y + 2 + 4 * (2 - i);
            c.Fill(x, y, 24, 24, kWhite);
            c.Frame(x, y, 24, 24, kDark);
        }
        Film(c, r.x + 8, r.y + 12, 20, 14, kDarker, kSky);
    };
    p["kEmptyIconCell"] = [](Canvas& c, const rg::Rect& r) { EmptyFace(c, r.x, r.y); };
}

} // namespace gfxgen
