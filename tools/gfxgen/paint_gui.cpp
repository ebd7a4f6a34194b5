// Painters of the gui picture's fonts, widget pieces, bars and sprites.
#include <cmath>
#include <cstring>

#include "gfx/glyphs.h"
#include "tools/gfxgen/paint.h"
#include "tools/gfxgen/palette.h"
#include "tools/gfxgen/small_font.h"

namespace gfxgen {

namespace rg = gfxregion;

// Codes below 32 or above 127 fall back to the space, so the bitmap index ch - 32 runs from 0
// (space) to 95 (code 127); every byte of a multi-byte UTF-8 character therefore draws as a space.
const char* const* SmallGlyphRows(unsigned char ch) {
    if (ch < 32 || ch > 127) ch = 32;
    return kSmallGlyphBitmaps[ch - 32];
}

// Each glyph sets only its '#' cells, so '.' cells leave whatever is already there. The pen then
// moves by the glyph table's width, not the bitmap row length, so ink can reach past the advance.
// The return value is the total advance.
int SmallText(Canvas& c, int x, int y, const std::string& text, u8 colour) {
    int a = 0;
    for (unsigned char ch : text) {
        const char* const* rows = SmallGlyphRows(ch);
        for (int r = 0; r < 8; ++r)
            for (int i = 0; rows[r][i]; ++i)
                if (rows[r][i] == '#') c.Set(x + a + i, y + r, colour);
        // The same out-of-range clamp as SmallGlyphRows, so a byte drawn as a space also advances
        // by the space's width.
        a += int(gfxglyph::kSmallWidths[(ch < 32 || ch > 127 ? 32 : ch) - 32]);
    }
    return a;
}

// Sums exactly the widths SmallText advances by, so it equals SmallText's return value for the
// same string and can be used to centre or right-align text before drawing it.
int SmallTextWidth(const std::string& text) {
    int a = 0;
    for (unsigned char ch : text)
        a += int(gfxglyph::kSmallWidths[(ch < 32 || ch > 127 ? 32 : ch) - 32]);
    return a;
}

// The halo goes down first at all eight one-pixel offsets, and the text goes on top last; in the
// other order the halo would cover the text. This costs nine SmallText passes per call.
void HaloText(Canvas& c, int x, int y, const std::string& text, u8 colour, u8 halo) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) SmallText(c, x + dx, y + dy, text, halo);
    SmallText(c, x, y, text, colour);
}

namespace {

// Digit font, 4 x 5 cells for ',' '-' '.' '/' and '0' to '9'.
const char* const kDigits[14][5] = {
    {"....", "....", "....", ".#..", "#..."}, {"....", "....", "###.", "....", "...."},
    {"....", "....", "....", "....", ".#.."}, {"...#", "..#.", ".#..", "#...", "...."},
    {".##.", "#..#", "#..#", "#..#", ".##."}, {".#..", "##..", ".#..", ".#..", "###."},
    {"###.", "...#", ".##.", "#...", "####"}, {"###.", "...#", ".##.", "...#", "###."},
    {"#..#", "#..#", "####", "...#", "...#"}, {"####", "#...", "###.", "...#", "###."},
    {".##.", "#...", "###.", "#..#", ".##."}, {"####", "...#", "..#.", ".#..", ".#.."},
    {".##.", "#..#", ".##.", "#..#", ".##."}, {".##.", "#..#", ".###", "...#", ".##."}};

// Glyph i is character 32 + i, placed at the x offset that gfxglyph::SmallGlyph gives inside the
// strip, so the painted strip follows the same glyph table that is used to cut it apart.
void SmallFontStrip(Canvas& c, const rg::Rect& r, u8 colour) {
    for (u32 i = 0; i < gfxglyph::kGlyphCount; ++i) {
        const auto g = gfxglyph::SmallGlyph(i);
        SmallText(c, r.x + int(g.x), r.y, std::string(1, char(32 + i)), colour);
    }
}

// Starts at index 1 and leaves the space (index 0) unpainted. Each glyph is drawn into its own
// cell 8 columns wider than its table width, so overhang and shadow are not clipped while drawing.
// Index 95 (code 127) draws U+00B0 instead. The pen x centres the ink: for width 10 with ink from
// 1 to 7, px = (10 - 6) / 2 - 1 = 1, so the ink starts at column 2; the clamp stops ink from
// starting left of column 0.
void LargeFontStrip(Canvas& c, const rg::Rect& r, const Face& face) {
    for (u32 i = 1; i < gfxglyph::kGlyphCount; ++i) {
        const auto g = gfxglyph::kLarge[i];
        Canvas cell(int(g.width) + 8, r.h, kTransparent);
        const u32 cp = i == 95 ? 0xB0 : 32 + i;
        int x0, y0, x1, y1;
        face.InkBox(cp, &x0, &y0, &x1, &y1);
        const int baseline = 15;
        int px = (int(g.width) - (x1 - x0)) / 2 - x0;
        if (px + x0 < 0) px = -x0;
        // A dark shadow one pixel right and down keeps the white title
        // readable on any bar.
        face.Char(cell, px + 1, baseline + 1, cp, kDeepBlue);
        // The white glyph is drawn after the shadow so it covers the shadow wherever the two
        // overlap.
        face.Char(cell, px, baseline, cp, kWhite);
        // Only the first g.width columns of the cell are copied, and transparent cells are
        // skipped, so ink or shadow beyond the glyph's width is cut off at the strip.
        c.Blit(cell, 0, 0, int(g.width), r.h, r.x + int(g.x), r.y, kTransparent);
    }
}

// Check boxes. look: 0 normal, 1 pressed, 2 hover.
void Checkbox(Canvas& c, int x, int y, bool set, int look) {
    // A hover frame is blue and a pressed face is light grey. The 12 x 12 box sits 2 pixels inside
    // a 16 x 16 cell.
    const u8 frame = look == 2 ? kBlue : kDarker;
    const u8 face = look == 1 ? kLight1 : kWhite;
    c.Fill(x + 2, y + 2, 12, 12, face);
    c.Frame(x + 2, y + 2, 12, 12, frame);
    // The pressed look adds a mid-tone inner top and left edge, so the box looks sunken.
    if (look == 1) {
        c.HLine(x + 3, y + 3, 10, kMid);
        c.VLine(x + 3, y + 3, 10, kMid);
    }
    if (set) {
        // A tick that runs down from (4,8) to (6,10) and then up to (11,5). Each point also sets
        // the pixel above it, which makes the stroke two pixels thick.
        const int pts[][2] = {{4, 8}, {5, 9}, {6, 10}, {7, 9}, {8, 8}, {9, 7}, {10, 6}, {11, 5}};
        for (auto& p : pts) {
            c.Set(x + p[0], y + p[1], kDeepBlue);
            c.Set(x + p[0], y + p[1] - 1, kDeepBlue);
        }
    }
}

// The alternative look: a round lamp, lit when set.
void Lamp(Canvas& c, int x, int y, bool set, bool pressed) {
    // The darker disc of radius 6.5 is then covered by the face disc of radius 5.5, which leaves a
    // one-pixel rim. The highlight sits one pixel up and to the left of centre.
    c.Disc(x + 8, y + 8, 6.5, kDarker);
    c.Disc(x + 8, y + 8, 5.5, set ? kAmber : kMid);
    if (set)
        c.Disc(x + 7, y + 7, 2.5, kCream);
    else
        c.Disc(x + 7, y + 7, 2, kLight1);
    // Drawn last, the ring between radii 5.5 and 6.5 repaints the rim blue for the pressed look.
    if (pressed) c.Ring(x + 8, y + 8, 5.5, 6.5, kBlue);
}

// A bar 16 high with rounded ends, made of a left cap, a middle that repeats
// sideways and a right cap.
void CaptionBar(Canvas& c, int x, int y, int w, u8 face, u8 frame, u8 light) {
    // A frame-coloured rounded rectangle, then the face one pixel inside it with a radius one
    // smaller, which leaves a one-pixel rounded outline. The light line on row 2 is inset 4 pixels
    // at each end to stay clear of the corners.
    c.RoundRect(x, y, w, 16, 4, frame);
    c.RoundRect(x + 1, y + 1, w - 2, 14, 3, face);
    c.HLine(x + 4, y + 2, w - 8, light);
}

// Row i is 2i + 1 wide and centred on cx. Pointing up puts the single-pixel apex at top; pointing
// down reverses the row order. A size of 6 gives an 11-pixel base over 6 rows.
void Triangle(Canvas& c, int cx, int top, int size, bool up, u8 v) {
    for (int i = 0; i < size; ++i) {
        const int row = up ? top + i : top + size - 1 - i;
        c.HLine(cx - i, row, 2 * i + 1, v);
    }
}

void Arrow(Canvas& c, int x, int y, bool up, bool held) {
    // Holding swaps the light and dark edges and uses a darker face, which gives a sunken button.
    // The triangle also moves one pixel right and one down.
    c.Bevel(x, y, 32, 16, held ? kLight1 : kLight2, held ? kDark : kLight3, held ? kLight3 : kDark);
    c.Frame(x, y, 32, 16, kMid);
    Triangle(c, x + 16 + (held ? 1 : 0), y + 4 + (held ? 1 : 0), 6, up, kDarker);
}

// Knob 16 x 32: a pill whose middle rows repeat for taller knobs.
void Knob(Canvas& c, int x, int y, bool dragged) {
    // The outer radius is 6 and the inner radius 5. The highlight column 4 and shadow column 12
    // cover rows 4 to 27 only, so they stay off the rounded ends and every row between the ends is
    // identical.
    c.RoundRect(x + 1, y, 14, 32, 6, kDarker);
    c.RoundRect(x + 2, y + 1, 12, 30, 5, dragged ? kSky : kLight2);
    c.VLine(x + 4, y + 4, 24, dragged ? kLight3 : kWhite);
    c.VLine(x + 12, y + 4, 24, dragged ? kBlue : kMid);
}

// A darker triangle (rows 0 to 4, widths 1 to 9, centred on column 6) sits on a darker 11-wide
// body (rows 5 to 8). The face is then drawn one pixel inside on every side except the tip, which
// leaves a one-pixel outline and a dark bottom row.
void Marker(Canvas& c, int x, int y, u8 face) {
    // An upward pointer 13 x 9 whose tip marks the frame.
    for (int i = 0; i < 5; ++i)
        c.HLine(x + 6 - i, y + i, 2 * i + 1, kDarker);
    c.Fill(x + 1, y + 5, 11, 4, kDarker);
    for (int i = 1; i < 5; ++i)
        c.HLine(x + 6 - i + 1, y + i, 2 * i - 1, face);
    c.Fill(x + 2, y + 5, 9, 3, face);
}

// With pointRight the staff is at column 9 and the cloth lies to its left, ending at the staff.
// Otherwise the staff is at column 0 and the cloth lies to its right. The cloth rows are 6, 5, 4
// and 3 wide, so it narrows downward.
void Flag(Canvas& c, int x, int y, bool pointRight, u8 face) {
    // A 10 x 6 flag whose staff stands at the marked frame.
    const int staff = pointRight ? x + 9 : x;
    c.VLine(staff, y, 6, kDarker);
    for (int r = 0; r < 4; ++r) {
        const int w = 6 - r;
        c.HLine(pointRight ? staff - w : staff + 1, y + r, w, face);
    }
}

// A 3 x 4 box on rows 4 to 7, then four columns 6, 8, 10 and 12 tall, each starting one row
// higher. The cone spans rows 0 to 11 and is 7 pixels wide.
void Speaker(Canvas& c, int x, int y, u8 v) {
    c.Fill(x, y + 4, 3, 4, v);
    for (int i = 0; i < 4; ++i)
        c.VLine(x + 3 + i, y + 3 - i, 6 + 2 * i, v);
}

void PenIcon(Canvas& c, int x, int y, u8 ink) {
    // A pencil lying from the lower left to the upper right.
    for (int i = 0; i < 9; ++i) {
        // Three pixels per diagonal step give a body about two pixels thick in the ink colour. The
        // tip at lower left is always kInk and the end at upper right is always dark, whatever the
        // ink.
        c.Set(x + 3 + i, y + 8 - i, ink);
        c.Set(x + 4 + i, y + 8 - i, ink);
        c.Set(x + 4 + i, y + 9 - i, ink);
    }
    c.Set(x + 2, y + 10, kInk);
    c.Set(x + 3, y + 9, kInk);
    c.Set(x + 12, y + 0, kDarker);
    c.Set(x + 13, y + 0, kDarker);
    c.Set(x + 13, y + 1, kDarker);
}

// The strip's face: a soft vertical gradient, uniform sideways so that any
// piece of it can be repeated.
const u8 kStripRows[12] = {kLight3, kLight2, kLight2, kLight2, kLight1, kLight1,
                           kLight1, kLight1, kLight1, kPanel,  kPanel,  kMid};

// Every row is one flat colour across the full width, so a piece of any width matches the bar
// behind it.
void StripFace(Canvas& c, int x, int y, int w) {
    for (int r = 0; r < 12; ++r)
        c.HLine(x, y + r, w, kStripRows[r]);
}

void SmallButton(Canvas& c, int x, int y, int w, const std::string& label, bool down) {
    c.Bevel(x, y + 1, w, 11, down ? kSky : kLight2, down ? kDark : kWhite, down ? kLight3 : kMid);
    // The label is centred with SmallTextWidth: a label 9 pixels wide in a 21-wide button starts
    // at (21 - 9) / 2 = 6.
    const int tw = SmallTextWidth(label);
    SmallText(c, x + (w - tw) / 2 + (down ? 1 : 0), y + 3, label, down ? kWhite : kInk);
    if (down) SmallText(c, x + (w - tw) / 2 + 1, y + 3, label, kDeepBlue);
}

void TopStrip(Canvas& c, const rg::Rect& r) {
    StripFace(c, r.x, r.y, r.w);
    // The right part, laid out for its place at W - 400: panel toggles, the
    // setup button and a key-mode mark 22 pixels from the right end.
    for (int i = 0; i < 4; ++i)
        SmallButton(c, r.x + 596 + 22 * i, r.y, 21, "F" + std::to_string(i + 1), false);
    // Setup starts at 684, two columns after the fourth toggle, which covers 662 to 682; each
    // toggle is 21 wide at a 22-pixel pitch.
    SmallButton(c, r.x + 684, r.y, 32, "Setup", false);
    // A mid-tone separator one column past the end of the Setup button at 715.
    c.VLine(r.x + 717, r.y + 1, 10, kMid);
    // Key-mode mark.
    c.Disc(r.x + 780.5, r.y + 4.5, 2.2, kOchre);
    // A small ochre key: the disc is the head, the column at 780 on rows 6 to 10 is the shaft, and
    // the two-pixel lines on rows 8 and 10 are the teeth.
    c.VLine(r.x + 780, r.y + 6, 5, kOchre);
    c.HLine(r.x + 781, r.y + 8, 2, kOchre);
    c.HLine(r.x + 781, r.y + 10, 2, kOchre);
}

void BottomStrip(Canvas& c, const rg::Rect& r) {
    const int x = r.x, y = r.y;
    // The strip's row order is reversed, so the gradient darkens upward. Row 0 is then repainted
    // mid-tone as the top border.
    for (int i = 0; i < 12; ++i)
        c.HLine(x, y + i, r.w, kStripRows[11 - i] == kMid ? u8(kPanel) : kStripRows[11 - i]);
    c.HLine(x, y, r.w, kMid);
    // Number fields and the ruler share one light face.
    auto field = [&](int fx, int fw) {
        c.Fill(x + fx, y + 2, fw, 10, kLight3);
        c.HLine(x + fx, y + 1, fw, kDark);
        c.VLine(x + fx - 1, y + 2, 10, kDark);
        c.VLine(x + fx + fw, y + 2, 10, kLight2);
    };
    SmallText(c, x + 3, y + 3, "Len", kDarker);
    field(35, 33);
    SmallText(c, x + 73, y + 3, "Range", kDarker);
    field(110, 32);
    SmallText(c, x + 143, y + 3, "-", kDarker);
    field(148, 28);
    // The ruler spans columns 180 to 669; the "Fr" label begins at 676.
    field(180, 490); // the ruler
    SmallText(c, x + 676, y + 3, "Fr", kDarker);
    field(700, 33);
    SmallText(c, x + 737, y + 3, "fps", kDarker);
    field(762, 36);
}

void StatusIcons(std::map<std::string, Painter>& p) {
    // The factories capture the index, or later the ink, by value, so each painter keeps its own.
    // Every status icon first paints the strip face across its rectangle so that it blends with
    // the bar. The pressed toggle and Setup buttons use the same widths as TopStrip's unpressed
    // ones.
    auto toggle = [](int i) {
        return [i](Canvas& c, const rg::Rect& r) {
            StripFace(c, r.x, r.y, r.w);
            SmallButton(c, r.x, r.y, 21, "F" + std::to_string(i + 1), true);
        };
    };
    p["kPanelToggle0Open"] = toggle(0);
    p["kPanelToggle1Open"] = toggle(1);
    p["kPanelToggle2Open"] = toggle(2);
    p["kPanelToggle3Open"] = toggle(3);
    p["kSetupButtonHeld"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        SmallButton(c, r.x, r.y, 32, "Setup", true);
    };
    p["kStatusBlank"] = [](Canvas& c, const rg::Rect& r) { StripFace(c, r.x, r.y, r.w); };
    // A darker frame with a green plus to its right: a 3 x 1 bar and a 1 x 3 bar crossing at
    // (10,5).
    p["kXStripModeAddClones"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        c.Frame(r.x + 1, r.y + 1, 7, 10, kDarker);
        c.Fill(r.x + 9, r.y + 5, 3, 1, kGreen);
        c.Fill(r.x + 10, r.y + 4, 1, 3, kGreen);
    };
    p["kXStripModeSlide"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        c.Frame(r.x + 3, r.y + 1, 7, 10, kDarker);
        c.HLine(r.x, r.y + 6, 13, kBlue);
        c.Set(r.x + 1, r.y + 5, kBlue);
        c.Set(r.x + 1, r.y + 7, kBlue);
        c.Set(r.x + 11, r.y + 5, kBlue);
        c.Set(r.x + 11, r.y + 7, kBlue);
    };
    // A bulb: a yellow disc of radius 3 inside a darker disc of radius 4, over a dark 4 x 3 base.
    p["kLightOn"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        c.Disc(r.x + 6, r.y + 5, 4, kDarker);
        c.Disc(r.x + 6, r.y + 5, 3, kYellow);
        c.Fill(r.x + 4, r.y + 8, 4, 3, kDark);
    };
    p["kLayoutShown"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        c.Fill(r.x + 2, r.y + 1, 11, 10, kWhite);
        c.Frame(r.x + 2, r.y + 1, 11, 10, kDarkRed);
        c.Line(r.x + 4, r.y + 8, r.x + 10, r.y + 3, kRed);
        c.Line(r.x + 4, r.y + 4, r.x + 7, r.y + 8, kRed);
    };
    auto pen = [](u8 ink) {
        return [ink](Canvas& c, const rg::Rect& r) {
            StripFace(c, r.x, r.y, r.w);
            PenIcon(c, r.x, r.y, ink);
        };
    };
    p["kPenBlack"] = pen(kInk);
    p["kPenBlue"] = pen(kBlue);
    p["kPenRed"] = pen(kRed);
    // Staggered pink and rose rows make the eraser body and its tip. The four dark lines outline
    // it as a tilted quadrilateral through (2,5), (7,0), (14,7) and (7,10).
    p["kPenEraser"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        for (int i = 0; i < 5; ++i) {
            c.HLine(r.x + 5 + i, r.y + 2 + i, 6, kPink);
            c.HLine(r.x + 2 + i, r.y + 5 + i, 3, kDeepRose);
        }
        c.Line(r.x + 2, r.y + 5, r.x + 7, r.y + 0, kDarker);
        c.Line(r.x + 7, r.y + 0, r.x + 14, r.y + 7, kDarker);
        c.Line(r.x + 2, r.y + 5, r.x + 7, r.y + 10, kDarker);
        c.Line(r.x + 7, r.y + 10, r.x + 14, r.y + 7, kDarker);
    };
    p["kSoundNoAudio"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        Speaker(c, r.x + 1, r.y + 1, kDark);
        c.Line(r.x + 8, r.y + 3, r.x + 12, r.y + 8, kRed);
        c.Line(r.x + 12, r.y + 3, r.x + 8, r.y + 8, kRed);
    };
    p["kSoundMuted"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        Speaker(c, r.x + 1, r.y + 1, kDark);
        c.Line(r.x + 1, r.y + 10, r.x + 11, r.y + 0, kDarkRed);
    };
    // Two green bars, 4 and 8 tall, stand for sound waves beside the speaker.
    p["kSoundOn"] = [](Canvas& c, const rg::Rect& r) {
        StripFace(c, r.x, r.y, r.w);
        Speaker(c, r.x + 1, r.y + 1, kDarker);
        c.VLine(r.x + 9, r.y + 4, 4, kGreen);
        c.VLine(r.x + 11, r.y + 2, 8, kGreen);
    };
}

} // namespace

// AddGuiPainters calls this first. Because std::map's operator[] overwrites an existing entry, any
// name it registers that is also assigned below takes the later painter.
void AddPiecePainters(std::map<std::string, Painter>& p, const Fonts& f);

// Lambdas that capture f by reference reach the Fonts object that f refers to, so that object must
// outlive every call to these painters; main keeps it alive while painting.
void AddGuiPainters(std::map<std::string, Painter>& p, const Fonts& f) {
    AddPiecePainters(p, f);
    p["kFontSmall1"] = [](Canvas& c, const rg::Rect& r) { SmallFontStrip(c, r, kInk); };
    p["kFontSmall2"] = [](Canvas& c, const rg::Rect& r) { SmallFontStrip(c, r, kDeepBlue); };
    p["kFontSmall3"] = [](Canvas& c, const rg::Rect& r) { SmallFontStrip(c, r, kWhite); };
    p["kFontLarge"] = [&f](Canvas& c, const rg::Rect& r) { LargeFontStrip(c, r, f.title); };
    // Each 4 x 5 cell sits at a 5-pixel pitch, leaving a one-column gap. Index 0 is ',' and index
    // 13 is '9', in the order of kDigits.
    p["kFontDigits"] = [](Canvas& c, const rg::Rect& r) {
        for (int i = 0; i < 14; ++i)
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 4; ++col)
                    if (kDigits[i][row][col] == '#') c.Set(r.x + 5 * i + col, r.y + row, kInk);
    };

    struct Box {
        const char* name;
        bool set;
        int look;
    };
    // Each Box is copied into its lambda by value, so every painter keeps its own set and look
    // after the loop ends.
    for (Box b : {Box{"kCheckboxSetPressed", true, 1}, Box{"kCheckboxClearPressed", false, 1},
                  Box{"kCheckboxSet", true, 0}, Box{"kCheckboxClear", false, 0},
                  Box{"kCheckboxSetHover", true, 2}, Box{"kCheckboxClearHover", false, 2}})
        p[b.name] = [b](Canvas& c, const rg::Rect& r) { Checkbox(c, r.x, r.y, b.set, b.look); };
    p["kCheckboxAltSet"] = [](Canvas& c, const rg::Rect& r) { Lamp(c, r.x, r.y, true, false); };
    p["kCheckboxAltClear"] = [](Canvas& c, const rg::Rect& r) { Lamp(c, r.x, r.y, false, false); };
    p["kCheckboxAltSetPressed"] = [](Canvas& c, const rg::Rect& r) {
        Lamp(c, r.x, r.y, true, true);
    };
    p["kCheckboxAltClearPressed"] = [](Canvas& c, const rg::Rect& r) {
        Lamp(c, r.x, r.y, false, true);
    };

    p["kCaptionBar0"] = [](Canvas& c, const rg::Rect& r) {
        CaptionBar(c, r.x, r.y, r.w, kWhite, kDark, kWhite);
    };
    p["kCaptionBar1"] = [](Canvas& c, const rg::Rect& r) {
        CaptionBar(c, r.x, r.y, r.w, kSky, kDeepBlue, kLight3);
    };

    p["kIconButton"] = [](Canvas& c, const rg::Rect& r) {
        // Nested rounded rectangles, each covering the inside of the previous one: a dark rim, a
        // light-2 edge, a light-3 ring and a light-2 face. A mid-tone line near the bottom acts as
        // a shadow.
        c.RoundRect(r.x, r.y, 64, 64, 8, kDark);
        c.RoundRect(r.x + 1, r.y + 1, 62, 62, 7, kLight2);
        c.RoundRect(r.x + 2, r.y + 2, 59, 59, 6, kLight3);
        c.RoundRect(r.x + 4, r.y + 4, 57, 57, 5, kLight2);
        c.HLine(r.x + 8, r.y + 60, 48, kMid);
    };
    p["kIconButtonPressed"] = [](Canvas& c, const rg::Rect& r) {
        c.RoundRect(r.x, r.y, 64, 64, 8, kDarker);
        c.RoundRect(r.x + 1, r.y + 1, 62, 62, 7, kMid);
        c.RoundRect(r.x + 3, r.y + 3, 59, 59, 6, kSky);
    };

    p["kToggleButtons"] = [](Canvas& c, const rg::Rect& r) {
        auto set = [&](int x, u8 face, u8 frame, u8 light) {
            // The x positions 416, 464 and 512 are absolute and only r.y is used, so all three
            // buttons must lie inside the unit's rectangle; main keeps only that rectangle of the
            // scratch canvas.
            c.RoundRect(x, r.y, 48, 15, 5, frame);
            c.RoundRect(x + 1, r.y + 1, 46, 13, 4, face);
            c.HLine(x + 5, r.y + 2, 38, light);
        };
        set(416, kBlue, kDeepBlue, kSky);
        set(464, kDark, kDarker, kMid);
        set(512, kDeepBlue, kInk, kBlue);
    };

    p["kDropDown"] = [](Canvas& c, const rg::Rect& r) {
        // Two 32 x 16 field rows, white and light, each with dark top and bottom lines and a
        // 2-pixel ink left edge.
        for (int row = 0; row < 2; ++row) {
            const int y = r.y + 16 * row;
            const u8 face = row ? kLight3 : kWhite;
            c.Fill(r.x, y, 32, 16, face);
            c.HLine(r.x, y, 32, kDark);
            c.HLine(r.x, y + 15, 32, kDark);
            c.HLine(r.x, y + 1, 32, kLight1);
            c.Fill(r.x, y, 2, 16, kInk); // left edge; its top is the text cursor
            c.VLine(r.x + 31, y, 16, kDark);
        }
        // Four looks stacked in the column right of the fields: normal, pressed, and pressed with
        // both triangles moved down or up one pixel by shift. With size 4, the up triangle covers
        // rows 2 to 5 and the down triangle rows 9 to 12.
        auto arrowButton = [&](int y, int shift, bool pressed) {
            c.Bevel(r.x + 32, y, 32, 16, pressed ? kSky : kLight2, pressed ? kDark : kWhite,
                    pressed ? kLight3 : kDark);
            c.Frame(r.x + 32, y, 32, 16, kDark);
            Triangle(c, r.x + 48, y + 2 + shift, 4, true, kDarker);
            Triangle(c, r.x + 48, y + 9 + shift, 4, false, kDarker);
        };
        arrowButton(r.y, 0, false);
        arrowButton(r.y + 16, 0, true);
        arrowButton(r.y + 32, 1, true);
        arrowButton(r.y + 48, -1, true);
    };

    auto panelBar = [](u8 face, u8 light, u8 dark) {
        return [face, light, dark](Canvas& c, const rg::Rect& r) {
            c.RoundRect(r.x, r.y, 32, 16, 4, dark);
            c.RoundRect(r.x + 1, r.y + 1, 30, 14, 3, face);
            c.HLine(r.x + 4, r.y + 2, 24, light);
            // The notch at the left end marks where a title tab begins and
            // the separator after a title.
            c.VLine(r.x + 4, r.y + 2, 12, dark);
            c.VLine(r.x + 5, r.y + 2, 12, light);
        };
    };
    p["kPanelBar"] = panelBar(kBlue, kSky, kDeepBlue);
    p["kPanelBarDragged"] = panelBar(kOchre, kAmber, kBrown);

    p["kPanelFrame"] = [](Canvas& c, const rg::Rect& r) {
        const int x = r.x, y = r.y;
        // A 62 x 63 panel face with a dark outer top and left edge and a light inner edge.
        c.Fill(x, y, 62, 63, kPanel);
        c.HLine(x + 1, y, 60, kDark);
        c.VLine(x, y + 1, 61, kDark);
        c.HLine(x + 1, y + 1, 59, kLight3);
        c.VLine(x + 1, y + 1, 60, kLight3);
        // A three-pixel shadow on the right and bottom, graded mid, dark, darker outward. Each
        // line starts one pixel further in, which bevels the corner diagonally.
        for (int i = 0; i < 3; ++i) {
            const u8 v = i == 0 ? kMid : (i == 1 ? kDark : kDarker);
            c.VLine(x + 59 + i, y + 1 + i, 61 - i, v);
            c.HLine(x + 1 + i, y + 59 + i, 60 - i, v);
        }
        // Transparent outer corners and the margin beyond the shadow.
        c.Set(x, y, kTransparent);
        c.Set(x + 61, y, kTransparent);
        c.Set(x, y + 61, kTransparent);
        c.Fill(x + 62, y, 2, 64, kTransparent);
        c.Fill(x, y + 62, 64, 2, kTransparent);
    };

    auto close = [](bool held) {
        return [held](Canvas& c, const rg::Rect& r) {
            // The X is two 6-pixel diagonals, from (5,5) to (10,10) and from (10,5) to (5,10), in
            // white on the blue or dark red face.
            c.RoundRect(r.x, r.y, 16, 16, 4, kDeepBlue);
            c.RoundRect(r.x + 1, r.y + 1, 14, 14, 3, held ? kDarkRed : kBlue);
            for (int i = 0; i < 6; ++i) {
                c.Set(r.x + 5 + i, r.y + 5 + i, kWhite);
                c.Set(r.x + 10 - i, r.y + 5 + i, kWhite);
            }
        };
    };
    p["kCloseButton"] = close(false);
    p["kCloseButtonHeld"] = close(true);

    // main lists both strips as opaque and fails the build if any pixel of their rectangles is
    // left transparent.
    p["kTopBarStrip"] = TopStrip;
    p["kBottomBarStrip"] = BottomStrip;
    StatusIcons(p);

    p["kArrowUp"] = [](Canvas& c, const rg::Rect& r) { Arrow(c, r.x, r.y, true, false); };
    p["kArrowUpHeld"] = [](Canvas& c, const rg::Rect& r) { Arrow(c, r.x, r.y, true, true); };
    p["kArrowDown"] = [](Canvas& c, const rg::Rect& r) { Arrow(c, r.x, r.y, false, false); };
    p["kArrowDownHeld"] = [](Canvas& c, const rg::Rect& r) { Arrow(c, r.x, r.y, false, true); };
    p["kKnob"] = [](Canvas& c, const rg::Rect& r) { Knob(c, r.x, r.y, false); };
    p["kKnobDragged"] = [](Canvas& c, const rg::Rect& r) { Knob(c, r.x, r.y, true); };

    p["kMarkerCurrent"] = [](Canvas& c, const rg::Rect& r) { Marker(c, r.x, r.y, kBlue); };
    p["kMarkerCurrentDragged"] = [](Canvas& c, const rg::Rect& r) { Marker(c, r.x, r.y, kAmber); };
    p["kRulerRangeMarkers"] = [](Canvas& c, const rg::Rect& r) {
        // Absolute x positions, like kToggleButtons: the two flag pairs must fall inside this
        // unit's rectangle to survive main's copy.
        Flag(c, 369, r.y, true, kGreen);
        Flag(c, 380, r.y, false, kGreen);
        Flag(c, 387, r.y, true, kBrightGreen);
        Flag(c, 398, r.y, false, kBrightGreen);
    };

    // Pen preset marks.
    p["kPressureFlagOn"] = [](Canvas& c, const rg::Rect& r) {
        // The on mark is a filled deep-blue box with a sky face split by a deep-blue line on row
        // 3; the off mark below is an empty mid-tone outline.
        c.Fill(r.x, r.y, 6, 7, kDeepBlue);
        c.Fill(r.x + 1, r.y + 1, 4, 5, kSky);
        c.HLine(r.x + 1, r.y + 3, 4, kDeepBlue);
    };
    p["kPressureFlagOff"] = [](Canvas& c, const rg::Rect& r) {
        c.Frame(r.x, r.y, 6, 7, kMid);
        c.Fill(r.x + 1, r.y + 1, 4, 5, kLight3);
    };
    p["kSizeMarks"] = [](Canvas& c, const rg::Rect& r) {
        // Ten 7 x 7 light squares at an 8-pixel pitch, each with an ink dot whose radius grows by
        // 0.3, from 0.75 at k = 0 to 3.45 at k = 9.
        for (int k = 0; k < 10; ++k) {
            c.Fill(r.x + 8 * k, r.y, 7, 7, kLight3);
            c.Disc(r.x + 8 * k + 3.5, r.y + 3.5, 0.75 + 0.3 * k, kInk);
        }
    };
}

} // namespace gfxgen
