// The 143 function icons in their three looks.
#include "tools/gfxgen/paint.h"
#include "tools/gfxgen/palette.h"

namespace gfxgen {

namespace rg = gfxregion;

// Look 0 is a raised bevel and look 1 a light face with a two-pixel blue and sky frame. Any other
// value takes the pressed look: a sunken bevel with an extra mid-tone inner top and left line.
void IconFace(Canvas& c, int x, int y, int look) {
    switch (look) {
    case 0:
        c.Bevel(x, y, 32, 32, kLight2, kLight3, kMid);
        break;
    case 1:
        c.Fill(x, y, 32, 32, kLight3);
        c.Frame(x, y, 32, 32, kBlue);
        c.Frame(x + 1, y + 1, 30, 30, kSky);
        break;
    default:
        c.Bevel(x, y, 32, 32, kLight1, kDark, kLight3);
        c.HLine(x + 1, y + 1, 30, kMid);
        c.VLine(x + 1, y + 1, 30, kMid);
        break;
    }
}

namespace {

// mirror defaults to false, so specs written with four values draw unmirrored.
struct IconSpec {
    u32 glyph;         // pictogram of the icon font, 0 for none
    u8 colour;         // of the pictogram
    const char* badge; // small text in the lower right, may be empty
    u8 badgeColour;
    bool mirror = false;
};

// Short colour aliases keep Spec's table compact.
constexpr u8 F = kDarker, P = kDeepBlue, C = kBrown, L = kBlue, R = kDarkRed, A = kOchre;

// Numbers not listed fall through to the ranges after the switch. Numbers 43 to 47 never reach
// Spec, because DrawIcon draws them itself.
IconSpec Spec(int n) {
    switch (n) {
    case 1:
        return {0xf07c, A, "", F};
    case 2:
        return {0xf016, F, "new", P};
    case 3:
        return {0xf0c7, F, "as", P};
    case 4:
        return {0xf0c4, C, "L", P};
    case 5:
        return {0xf0c4, C, "S", P};
    case 6:
        return {0xf048, P, "", F};
    case 7:
        return {0xf051, P, "", F};
    case 8:
        return {0xf292, P, "", F};
    case 9:
        return {0xf01e, P, "", F};
    case 10:
        return {0xf04b, P, "", F};
    case 11:
        return {0xf079, P, "", F};
    case 12:
        return {0xf048, C, "C", C};
    case 13:
        return {0xf051, C, "C", C};
    case 14:
        return {0xf049, P, "", F};
    case 15:
        return {0xf050, P, "", F};
    case 16:
        return {0xf1da, P, "#", F};
    case 17:
        return {0xf01e, P, "", F, true};
    case 18:
        return {0xf04b, P, "", F, true};
    case 19:
        return {0xf079, P, "<", R};
    case 20:
        return {0xf049, C, "C", C};
    case 21:
        return {0xf050, C, "C", C};
    case 22:
        return {0xf03e, kRed, "", F};
    case 23:
        return {0xf040, kRed, "L", R};
    case 24:
        return {0xf0eb, A, "", F};
    case 25:
        return {0xf12d, kDeepRose, "", F};
    case 26:
        return {0xf043, kBlue, "", F};
    case 27:
        return {0xf0c5, C, "A", C};
    case 28:
        return {0xf0c5, C, "", F};
    case 29:
        return {0xf24d, F, "+", kGreen};
    case 30:
        return {0xf1f8, F, "", F};
    case 31:
        return {0xf043, kBlue, ">K", kInk};
    case 32:
        return {0xf043, kInk, ">B", kBlue};
    case 33:
        return {0xf043, kBlue, "x", kRed};
    case 34:
        return {0xf047, C, "", F};
    case 35:
        return {0xf0e2, C, "", F};
    case 36:
        return {0xf065, C, "", F};
    case 37:
        return {0xf112, F, "", F};
    case 38:
        return {0xf064, F, "", F};
    case 39:
        return {0xf00d, kRed, "", F};
    case 40:
        return {0xf05a, L, "", F};
    case 41:
        return {0xf05e, R, "", F};
    case 42:
        return {0xf001, kGreen, "", F};
    case 48:
        return {0xf0c4, C, "A", C};
    case 49:
        return {0xf0c4, C, "", F};
    case 50:
        return {0xf060, kGreen, "[", F};
    case 51:
        return {0xf061, kGreen, "[", F};
    case 52:
        return {0xf060, kGreen, "]", F};
    case 53:
        return {0xf061, kGreen, "]", F};
    case 54:
        return {0xf011, kRed, "", F};
    case 55:
        return {0xf0ea, C, "", F};
    case 56:
        return {0xf07e, C, "", F};
    case 57:
        return {0xf07d, C, "", F};
    case 58:
        return {0xf002, F, "", F};
    case 59:
        return {0xf0c4, kBlue, ">K", kInk};
    case 60:
        return {0xf0c4, kInk, ">B", kBlue};
    case 61:
        return {0xf0c4, kBlue, "x", kRed};
    case 62:
        return {0xf0dc, C, "/", C};
    case 66:
        return {0xf05b, C, "", F};
    case 67:
        return {0xf0d0, F, "", F};
    case 68:
        return {0xf021, kGreen, "", F};
    case 69:
        return {0xf035, kGreen, "", F};
    case 70:
        return {0xf049, kGreen, "[", F};
    case 71:
        return {0xf050, kGreen, "]", F};
    case 72:
        return {0xf016, F, "+", kGreen};
    case 73:
        return {0xf10a, F, "", F};
    case 74:
        return {0xf0b1, A, "", F};
    case 75:
        return {0xf03e, kRed, "S", P};
    case 76:
        return {0xf085, F, "L", P};
    case 77:
        return {0xf042, F, "", F};
    case 80:
        return {0xf108, P, "Lp", P};
    case 81:
        return {0xf108, P, "1x", P};
    case 82:
        return {0xf108, P, "Lp<", R};
    case 83:
        return {0xf108, P, "1x<", R};
    case 84:
        return {0xf028, kGreen, "", F};
    case 85:
        return {0xf2d0, F, "", F};
    case 86:
        return {0xf175, kGreen, "[", F};
    case 87:
        return {0xf175, kGreen, "]", F};
    case 88:
        return {0xf009, F, "", F};
    case 89:
        return {0xf0c5, kGreen, "[]", F};
    case 90:
        return {0xf048, P, "o", R};
    case 91:
        return {0xf051, P, "o", R};
    case 92:
        return {0xf013, F, "", F};
    case 93:
        return {0xf0eb, A, "S", P};
    case 94:
        return {0xf0b1, A, "+", kGreen};
    case 95:
        return {0xf085, F, "S", P};
    case 96:
        return {0xf03e, kRed, "L", P};
    case 102:
        return {0xf0eb, A, "F", P};
    case 103:
        return {0xf1da, C, "<", C};
    case 104:
        return {0xf1da, C, ">", C, true};
    case 105:
        return {0xf0c7, F, "", F};
    case 106:
        return {0xf001, kGreen, "|<", F};
    case 107:
        return {0xf24d, F, "", F};
    case 108:
        return {0xf2d1, F, "", F};
    case 109:
        return {0xf008, F, "", F};
    case 122:
        return {0xf0c5, L, "<", L};
    case 123:
        return {0xf15b, F, "o", R};
    case 124:
        return {0xf06e, L, "all", L};
    case 125:
        return {0xf0aa, L, "", F};
    case 126:
        return {0xf0ab, L, "", F};
    case 127:
        return {0xf077, L, "", F};
    case 128:
        return {0xf078, L, "", F};
    case 129:
        return {0xf125, F, "", F};
    case 130:
        return {0xf084, A, "", F};
    case 131:
        return {0xf084, A, "M", P};
    case 132:
        return {0xf084, A, "x", kRed};
    case 136:
        return {0xf0b2, F, "", F};
    case 137:
        return {0xf010, F, ".5", P};
    case 138:
        return {0xf002, F, "1", P};
    case 139:
        return {0xf00e, F, "2", P};
    case 140:
        return {0xf00e, F, "4", P};
    case 141:
        return {0xf00e, F, "8", P};
    case 142:
        return {0xf015, F, "", F};
    case 143:
        return {0xf256, F, "", F};
    default:
        break;
    }
    static const char* const kDigits[] = {"1", "2", "3", "4", "5"};
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F"};
    // Numbered variants: 63 to 65 get "1" to "3", and 78 and 79 continue the run with kDigits[3]
    // and [4], "4" and "5". 97 to 101 get "1" to "5", and 110 to 115 and 116 to 121 each get "A"
    // to "F".
    if (n >= 63 && n <= 65) return {0xf0c7, F, kDigits[n - 63], P};
    if (n == 78 || n == 79) return {0xf0c7, F, kDigits[n - 75], P};
    if (n >= 97 && n <= 101) return {0xf0eb, A, kDigits[n - 97], P};
    if (n >= 110 && n <= 115) return {0xf0c5, L, kLetters[n - 110], L};
    if (n >= 116 && n <= 121) return {0xf06e, L, kLetters[n - 116], L};
    // Every remaining number, such as 133 to 135, gets a plain mid-tone circle with no badge.
    return {0xf10c, kMid, "", F}; // reserved numbers
}

// One icon drawn in one look; the pressed look sinks by a pixel.
void DrawIcon(Canvas& c, const Face& face, int n, int x, int y, int look) {
    IconFace(c, x, y, look);
    // In the pressed look everything moves one pixel right and down, so the icon appears to sink.
    const int d = look == 2 ? 1 : 0;
    // Pen presets 43 to 47 are labelled 1 to 5 (n - 42). Their light framed area is left plain for
    // the program to paint into.
    if (n >= 43 && n <= 47) {
        // Pen presets: a small pencil and the number above the area that
        // the program paints with the preset's flags, swatch and size.
        c.Fill(x + 2 + d, y + 10 + d, 28, 19, kLight3);
        c.Frame(x + 2 + d, y + 10 + d, 28, 19, kMid);
        for (int i = 0; i < 8; ++i) {
            c.Set(x + 4 + i + d, y + 8 - i + d, kDarker);
            c.Set(x + 5 + i + d, y + 8 - i + d, kAmber);
            c.Set(x + 5 + i + d, y + 9 - i + d, kDarker);
        }
        SmallText(c, x + 23 + d, y + 1 + d, std::to_string(n - 42), kDeepBlue);
        return;
    }
    const IconSpec s = Spec(n);
    // A badge is present when its string is not empty.
    const bool badge = s.badge[0] != 0;
    // A badge moves the pictogram's centre 2 pixels up and left to make room. At (0,0) in the
    // normal look with a badge, the centre is (14,13).
    const double cx = x + 16 + d - (badge ? 2 : 0), cy = y + 15 + d - (badge ? 2 : 0);
    // Mirrored glyphs are rendered into a 32 x 32 scratch canvas and copied back with column i
    // taken from column 31 - i. Transparent cells are skipped, so the face drawn by IconFace still
    // shows.
    if (s.mirror) {
        Canvas tmp(32, 32, kTransparent);
        face.Centred(tmp, 16, 15 - (badge ? 2 : 0), s.glyph, s.colour);
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i)
                if (tmp.Get(31 - i, j) != kTransparent)
                    c.Set(x + i + d, y + j + d, tmp.Get(31 - i, j));
    } else {
        face.Centred(c, cx, cy, s.glyph, s.colour);
    }
    if (badge) {
        // The badge is right-aligned to end at column 30 on row 22. Its halo is kLight3 on the
        // highlighted face and kLight2 otherwise.
        const int w = SmallTextWidth(s.badge);
        HaloText(c, x + 30 - w + d, y + 22 + d, s.badge, s.badgeColour,
                 look == 1 ? kLight3 : kLight2);
    }
}

void IconSheet(Canvas& c, const rg::Rect& r, const Face& face, int look) {
    // Fifteen icons per row at a 32-pixel pitch: n = 1 is at (0,0), n = 16 at (0,32) and n = 143
    // at (224,288). That makes ten rows, the last holding 8 icons.
    for (int n = 1; n <= 143; ++n) {
        const int x = r.x + 32 * ((n - 1) % 15), y = r.y + 32 * ((n - 1) / 15);
        DrawIcon(c, face, n, x, y, look);
    }
}

} // namespace

void AddIconPainters(std::map<std::string, Painter>& p, const Fonts& f) {
    // The three sheets differ only in look. Each captures f by reference and uses its icon face.
    p["kFunctionIcons"] = [&f](Canvas& c, const rg::Rect& r) { IconSheet(c, r, f.icons, 0); };
    p["kFunctionIconsHighlighted"] = [&f](Canvas& c, const rg::Rect& r) {
        IconSheet(c, r, f.icons, 1);
    };
    p["kFunctionIconsPressed"] = [&f](Canvas& c, const rg::Rect& r) {
        IconSheet(c, r, f.icons, 2);
    };
}

} // namespace gfxgen
