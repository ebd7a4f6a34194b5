/*
 * BuildPaintTables evaluates each pixel rule once for every (old, new) pair and stores the result
 * at (old << 8) | new, so painting is one lookup; it must run before any table is read.
 */
#include "sheet/paint_tables.h"

#include "sheet/sheet_pixel.h"

u8 PaintTable[65536];
u8 RecolourToBlackTable[65536];
u8 RecolourToBlueTable[65536];
u8 EraseTable[65536];
u8 GuiShadeTable[256];

namespace {

u8 Paint(u32 o, u32 n) {
    if (n == BlankPaper) return u8(o); // a blank pen pixel changes nothing
    if (o == BlankPaper) return u8(n);
    if (IsBlueInk(u8(o)) && IsBlackInk(u8(n))) return u8(n); // black wins over blue
    if (IsBlackInk(u8(o)) && IsBlueInk(u8(n))) return u8(o);
    u32 s = Shade(u8(o)) < Shade(u8(n)) ? Shade(u8(o)) : Shade(u8(n));
    return u8((o & 192) + s); // the darker shade stays
}

u8 Erase(u32 o, u32 n) {
    if (n == 64) return u8(o);
    if (o <= 63) return BlankPaper;
    if (Shade(u8(n)) >= 57) return BlankPaper;
    u32 s = Shade(u8(o)) > Shade(u8(n)) ? Shade(u8(o)) : Shade(u8(n));
    return u8((o & 192) + s); // the lighter shade stays
}

// Maps 64..126 and 192..254 to 32..47, and 128..191 to 48..62; shade 63 (v 188..191) and every
// other value give 47, e.g. 126 gives 32 + 62/4 = 47.
u8 GuiShade(u32 v) {
    if (v >= 64 && v <= 126) return u8(32 + (v - 64) / 4);
    if (v >= 128 && v <= 191) {
        u32 s = 48 + (v - 128) / 4;
        return u8(s == 63 ? 47 : s);
    }
    if (v >= 192 && v <= 254) return u8(32 + (v - 192) / 4);
    return 47;
}

} // namespace

void BuildPaintTables() {
    for (u32 o = 0; o < 256; o++) {
        for (u32 n = 0; n < 256; n++) {
            u32 i = (o << 8) | n;
            PaintTable[i] = Paint(o, n);
            // A non-blank pen moves old 128..190 down one group of 64, e.g. 130 to 66.
            RecolourToBlackTable[i] =
                (o >= 128 && o <= 190 && n != BlankPaper) ? u8(o - 64) : u8(o);
            RecolourToBlueTable[i] = (o >= 64 && o <= 126 && n != BlankPaper) ? u8(o + 64) : u8(o);
            EraseTable[i] = Erase(o, n);
        }
        GuiShadeTable[o] = GuiShade(o);
    }
}
