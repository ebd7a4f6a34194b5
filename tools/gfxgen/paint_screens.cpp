// Painters of the menu, zoom, about, setup, light, file, move and file-icon
// pictures.
#include <cmath>
#include <string>

#include "tools/gfxgen/paint.h"
#include "tools/gfxgen/palette.h"

namespace gfxgen {

namespace rg = gfxregion;

namespace {

constexpr double kPi = 3.14159265358979;

// The strip is 12 rows of width w: two sky, eight blue and two deep blue.
void TitleStrip(Canvas& c, int x, int y, int w) {
    const u8 rows[12] = {kSky,  kSky,  kBlue, kBlue, kBlue,     kBlue,
                         kBlue, kBlue, kBlue, kBlue, kDeepBlue, kDeepBlue};
    for (int r = 0; r < 12; ++r)
        c.HLine(x, y + r, w, rows[r]);
}

// A framed group box with a heading in the small font.
void Group(Canvas& c, int x, int y, int w, int h, const std::string& title) {
    // A non-empty title gets a panel-coloured patch tw+6 wide and 9 rows tall from y-4, which
    // breaks the top frame line so the heading sits on the border. An empty title leaves the frame
    // closed.
    c.Fill(x, y, w, h, kLight1);
    c.Frame(x, y, w, h, kMid);
    c.HLine(x + 1, y + 1, w - 2, kLight2);
    c.VLine(x + 1, y + 1, h - 2, kLight2);
    if (!title.empty()) {
        const int tw = SmallTextWidth(title);
        c.Fill(x + 6, y - 4, tw + 6, 9, kPanel);
        SmallText(c, x + 9, y - 4, title, kDeepBlue);
    }
}

void Well(Canvas& c, int x, int y, int w, int h) {
    // Mid lines on the top and left and white lines on the bottom and right give a sunken look.
    c.Fill(x, y, w, h, kLight2);
    c.HLine(x, y, w, kMid);
    c.VLine(x, y, h, kMid);
    c.HLine(x + 1, y + h - 1, w - 1, kWhite);
    c.VLine(x + w - 1, y + 1, h - 1, kWhite);
}

// The zoom and pan dial, painted element by element in the dial's own
// coordinates (centre (232, 234)); each sprite copies one element.
struct Dial {
    // f is held by reference, so a Dial must not outlive the Fonts it was built from. The painters
    // below build a fresh Dial{f} on each call.
    const Fonts& f;
    static constexpr double cx = 232, cy = 234;

    // Measures from the pixel's centre, (x+0.5, y+0.5), to the dial centre, all in dial
    // coordinates.
    double Dist(int x, int y) const { return std::hypot(x + 0.5 - cx, y + 0.5 - cy); }

    // (dx, dy) is the dial position of the sprite's top-left pixel and (ox, oy) where it lands on
    // the canvas, so pixel (i, j) shows dial point (dx+i, dy+j). Only the band 101 <= d < 185 is
    // painted.
    void Ring(Canvas& c, int ox, int oy, int dx, int dy, int w, int h) const {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const double d = Dist(dx + i, dy + j);
                if (d < 101 || d >= 185) continue;
                u8 v = kLight1;
                // Dark edges 2 pixels deep on both sides, a mid band from 103 to 106 and light2
                // from 179 to 183, with light1 between them.
                if (d < 103 || d >= 183)
                    v = kDark;
                else if (d < 106)
                    v = kMid;
                else if (d >= 179)
                    v = kLight2;
                // atan2 of the x offset against the negated y offset gives 0 at the top and 90
                // degrees at the right, measuring clockwise on screen because y grows downward.
                // fmod then wraps the result into [0, 360).
                const double a = std::atan2(dx + i + 0.5 - cx, -(dy + j + 0.5 - cy));
                const double deg = std::fmod(a * 180 / kPi + 360, 360);
                // Adding half the tick width before the modulo centres each tick on a multiple of
                // the angle. Example: deg 44.7 gives 45.3 mod 15 = 0.3, under 1.2, so a tick in
                // the 166-178 band. Multiples of 90 also get a darker 2-degree tick from radius
                // 150.
                const double step = std::fmod(deg + 0.6, 15.0);
                if (step < 1.2 && d > 166 && d < 178) v = kDark;
                if (std::fmod(deg + 1.0, 90.0) < 2.0 && d > 150 && d < 178) v = kDarker;
                c.Set(ox + i, oy + j, v);
            }
        const char* labels[4] = {"0", "90", "180", "270"};
        for (int k = 0; k < 4; ++k) {
            const double a = k * kPi / 2;
            // Labels sit at radius 140 with the same clockwise-from-top angle. k=1 puts "90" at
            // (cx+140, cy), shifted into the sprite by -dx+ox.
            const int tx = int(cx + 140 * std::sin(a)) - dx + ox,
                      ty = int(cy - 140 * std::cos(a)) - dy + oy;
            HaloText(c, tx - SmallTextWidth(labels[k]) / 2, ty - 4, labels[k], kDarker, kLight1);
        }
        HaloText(c, int(cx - 60) - dx + ox, int(cy + 118) - dy + oy, "turn", kDark, kLight1);
    }

    void Disc(Canvas& c, int ox, int oy, int dx, int dy) const {
        // Scans a fixed 203x203 square. Only d < 100 is painted: a dark rim from 98, light3 from
        // 95 and light2 inside.
        for (int j = 0; j < 203; ++j)
            for (int i = 0; i < 203; ++i) {
                const double d = Dist(dx + i, dy + j);
                if (d >= 100) continue;
                c.Set(ox + i, oy + j, d >= 98 ? kDark : (d >= 95 ? kLight3 : kLight2));
            }
        // The icon sits 8 pixels above the dial centre and the "pan" label 22 pixels below it.
        f.icons.Centred(c, ox + cx - dx, oy + cy - dy - 8, 0xf047, kDark);
        HaloText(c, int(ox + cx - dx) - 9, int(oy + cy - dy) + 22, "pan", kDark, kLight2);
    }

    void ZoomArea(Canvas& c, const rg::Rect& r, int dx, int dy, bool upperLeft) const {
        for (int j = 0; j < r.h; ++j)
            for (int i = 0; i < r.w; ++i) {
                const double d = Dist(dx + i, dy + j);
                // The zoom band covers 187 <= d < 232, with 2-pixel brown edges and cream between.
                if (d < 187 || d >= 232) continue;
                c.Set(r.x + i, r.y + j, (d < 189 || d >= 230) ? kBrown : kCream);
            }
        // Minus on the left, plus on the right: drag sideways to zoom.
        const double a = upperLeft ? -kPi / 4 : 3 * kPi / 4;
        const int mx = int(cx + 209 * std::sin(a)) - dx + r.x,
                  my = int(cy - 209 * std::cos(a)) - dy + r.y;
        HaloText(c, mx - 14, my - 4, "zoom", kBrown, kCream);
        const double a0 = a - 0.22, a1 = a + 0.22;
        const int lx = int(cx + 209 * std::sin(upperLeft ? a0 : a1)) - dx + r.x;
        const int ly = int(cy - 209 * std::cos(upperLeft ? a0 : a1)) - dy + r.y;
        const int px = int(cx + 209 * std::sin(upperLeft ? a1 : a0)) - dx + r.x;
        const int py = int(cy - 209 * std::cos(upperLeft ? a1 : a0)) - dy + r.y;
        // The minus is the 7x2 bar. The plus is the same bar crossed by a 2x7 bar.
        c.Fill(lx - 3, ly, 7, 2, kBrown);
        c.Fill(px - 3, py, 7, 2, kBrown);
        c.Fill(px, py - 3, 2, 7, kBrown);
    }

    void Button(Canvas& c, int x, int y, int w, int h, const std::string& label) const {
        // The radius is half the shorter side less one: a 40x40 button gives 19. The third disc is
        // 3 pixels smaller and offset by (1, 1), which leaves a light3 rim showing at the upper
        // left.
        const double r = std::min(w, h) / 2.0 - 1;
        c.Disc(x + w / 2.0, y + h / 2.0, r, kDark);
        c.Disc(x + w / 2.0, y + h / 2.0, r - 1, kLight3);
        c.Disc(x + w / 2.0 + 1, y + h / 2.0 + 1, r - 3, kLight2);
        const int tw = SmallTextWidth(label);
        SmallText(c, x + (w - tw) / 2, y + h / 2 - 4, label, kDeepBlue);
    }
};

void Warning(Canvas& c, const rg::Rect& r) {
    // The outer row width 2*half+1 grows from 1 at j=0 to 45 at j=35. The yellow inset runs on
    // rows 4 to 33; at j=20 the darker row spans x offsets 11 to 35 and the yellow spans 14 to 32.
    for (int j = 0; j < 36; ++j) {
        const int half = j * 23 / 36;
        c.HLine(r.x + 23 - half, r.y + 1 + j, 2 * half + 1, kDarker);
        if (j > 3 && j < 34) {
            const int in = (j - 3) * 23 / 36;
            c.HLine(r.x + 23 - in + 1, r.y + 1 + j, 2 * in - 1, kYellow);
        }
    }
    // The exclamation bar covers rows 12 to 24 and the dot rows 28 to 30, both in columns 22 to
    // 24.
    c.Fill(r.x + 22, r.y + 12, 3, 13, kInk);
    c.Fill(r.x + 22, r.y + 28, 3, 3, kInk);
}

void Card(Canvas& c, int x, int y, bool active, bool empty) {
    // Card is 51x42. Active cards use a deep blue border and sky band; inactive ones use dark and
    // light2. A white 45x36 picture area sits inside, and the bottom line on row 40 is blue or
    // mid.
    c.Fill(x, y, 51, 42, active ? kDeepBlue : kDark);
    c.Fill(x + 1, y + 1, 49, 40, active ? kSky : kLight2);
    c.Fill(x + 3, y + 3, 45, 36, kWhite);
    if (empty) {
        c.Frame(x + 3, y + 3, 45, 36, kLight1);
        SmallText(c, x + 11, y + 17, "empty", kLight1);
    }
    c.HLine(x + 2, y + 40, 48, active ? kBlue : kMid);
}

// Option frame around a held icon and its three captions. iconX is the
// icon's left edge inside the frame; the captions lie on the other side.
void OptionFrame(Canvas& c, const rg::Rect& r, int iconX, bool right) {
    const int x = r.x, y = r.y;
    // A soft outline joining the icon cell to the fan of captions.
    c.Frame(x + iconX - 2, y + 49, 36, 36, kDeepBlue);
    c.Frame(x + iconX - 1, y + 50, 34, 34, kSky);
    const int fanX = right ? x + iconX + 36 : x + 4;
    // The fan is always 140 pixels wide.
    const int fanW = 184 - 40 - 4;
    c.RoundRect(fanX, y + 20, fanW, 94, 8, kDeepBlue);
    c.RoundRect(fanX + 1, y + 21, fanW - 2, 92, 7, kLight3);
    // Filling the innermost rect with transparent cuts out the fan's interior, leaving a 1-pixel
    // deep blue rim and a 2-pixel light3 rim.
    c.RoundRect(fanX + 3, y + 23, fanW - 6, 88, 5, kTransparent);
    // Join between the icon and the fan.
    const int jx = right ? x + iconX + 34 : x + iconX - 6;
    c.Fill(jx, y + 62, 6, 10, kLight3);
    c.HLine(jx, y + 61, 6, kDeepBlue);
    c.HLine(jx, y + 72, 6, kDeepBlue);
}

} // namespace

// Painters capture f by reference, so f must outlive the map's use of them. Entries stored here
// replace any earlier painter of the same name.
void AddScreenPainters(std::map<std::string, Painter>& p, const Fonts& f) {
    // ---------------------------------------------------------------- menu
    p["kMarkingMenuRing"] = [](Canvas& c, const rg::Rect& r) {
        // Rings from radius 68 to 72 in deep blue with a sky core from 69 to 71, plus a hub ring
        // from 13 to 16.
        const double cx = r.x + 78, cy = r.y + 78;
        c.Ring(cx, cy, 68, 72, kDeepBlue);
        c.Ring(cx, cy, 69, 71, kSky);
        c.Ring(cx, cy, 13, 16, kDeepBlue);
        for (int k = 0; k < 8; ++k) {
            // The half-step offset puts the eight spokes at 22.5 + 45k degrees, halfway between
            // the axis and diagonal directions, from radius 60 to 74.
            const double a = (k + 0.5) * kPi / 4;
            c.ThickLine(int(cx + 60 * std::cos(a)), int(cy + 60 * std::sin(a)),
                        int(cx + 74 * std::cos(a)), int(cy + 74 * std::sin(a)), 2, kDeepBlue);
        }
    };
    p["kOptionFrameRight"] = [](Canvas& c, const rg::Rect& r) { OptionFrame(c, r, 22, true); };
    p["kOptionFrameLeft"] = [](Canvas& c, const rg::Rect& r) { OptionFrame(c, r, 132, false); };
    // Warning has the painter's signature, so the plain function is stored directly.
    p["kWarningSign"] = Warning;
    p["kLayerCards"] = [](Canvas& c, const rg::Rect& r) {
        // x comes from r but y is fixed. Cards are 42 tall and placed 43 apart, with one clear row
        // between them. The four states are inactive, inactive empty, active and active empty.
        Card(c, r.x, 7, false, false);
        Card(c, r.x, 50, false, true);
        Card(c, r.x, 93, true, false);
        Card(c, r.x, 136, true, true);
    };
    p["kLayerPanelBackground"] = [](Canvas& c, const rg::Rect& r) {
        // Three rounded rects, each one pixel smaller and with one less of corner radius, give a
        // dark border, a panel rim and a light1 face.
        c.RoundRect(r.x, r.y, r.w, r.h, 6, kDark);
        c.RoundRect(r.x + 1, r.y + 1, r.w - 2, r.h - 2, 5, kPanel);
        c.RoundRect(r.x + 2, r.y + 2, r.w - 4, r.h - 4, 4, kLight1);
        SmallText(c, r.x + 8, r.y + 4, "Layers", kDeepBlue);
    };

    // ---------------------------------------------------------------- zoom
    p["kZoomRing"] = [&f](Canvas& c, const rg::Rect& r) {
        // The sprite's top-left shows dial point (45, 48), so canvas pixel (r.x+i, r.y+j) shows
        // (45+i, 48+j).
        Dial{f}.Ring(c, r.x, r.y, 45, 48, r.w, r.h);
    };
    // The 203-square scan starting at dial (130, 132) puts the dial centre about 102 pixels in,
    // with room for the radius-100 disc.
    p["kZoomPanDisc"] = [&f](Canvas& c, const rg::Rect& r) { Dial{f}.Disc(c, r.x, r.y, 130, 132); };
    p["kZoomAreaUpperLeft"] = [&f](Canvas& c, const rg::Rect& r) {
        Dial{f}.ZoomArea(c, r, 19, 0, true);
    };
    p["kZoomAreaLowerRight"] = [&f](Canvas& c, const rg::Rect& r) {
        Dial{f}.ZoomArea(c, r, 259, 311, false);
    };
    // Built like Dial::Button but at a fixed size: a radius-40 dark disc, a light3 rim and an
    // offset light2 face.
    p["kZoomReset"] = [&f](Canvas& c, const rg::Rect& r) {
        c.Disc(r.x + 48, r.y + 48, 40, kDark);
        c.Disc(r.x + 48, r.y + 48, 39, kLight3);
        c.Disc(r.x + 49, r.y + 49, 36, kLight2);
        f.icons.Centred(c, r.x + 48, r.y + 42, 0xf015, kDeepBlue);
        SmallText(c, r.x + 48 - SmallTextWidth("reset") / 2, r.y + 58, "reset", kDeepBlue);
    };
    struct B {
        const char* name;
        const char* label;
    };
    for (B b :
         {B{"kZoomShowAll", "all"}, B{"kZoomHalf", "1/2"}, B{"kZoom1", "1:1"}, B{"kZoom2", "x2"},
          B{"kZoom4", "x4"}, B{"kZoom8", "x8"}, B{"kZoomRotation0", "0\x7f"}})
        p[b.name] = [&f, b](Canvas& c, const rg::Rect& r) {
            Dial{f}.Button(c, r.x, r.y, r.w, r.h, b.label);
        };
    p["kZoomKnob"] = [](Canvas& c, const rg::Rect& r) {
        // A brown rim, an amber body and a cream highlight offset one pixel up and left of centre.
        c.Disc(r.x + 11, r.y + 11, 10.5, kBrown);
        c.Disc(r.x + 11, r.y + 11, 9, kAmber);
        c.Disc(r.x + 10, r.y + 10, 4, kCream);
    };

    // --------------------------------------------------------------- about
    p["kAboutStrip"] = [](Canvas& c, const rg::Rect& r) { TitleStrip(c, r.x, r.y, r.w); };
    p["kAboutIllustration"] = [&f](Canvas& c, const rg::Rect& r) {
        // A bouncing ball drawn frame by frame, with the neighbouring frames
        // shown paler as on a light table.
        const int x = r.x, y = r.y;
        c.Fill(x + 20, y + 20, 460, 160, kWhite);
        c.Frame(x + 20, y + 20, 460, 160, kMid);
        c.HLine(x + 30, y + 160, 440, kDark);
        const int n = 9;
        for (int i = 0; i < n; ++i) {
            // t runs from 0 to 1 in eighths, so bx moves from x+60 to x+440. With height y+150 -
            // 62*|cos(1.5*pi*t)|, the first ball is highest (y+88) and the last reaches y+150,
            // where cos(1.5*pi) is 0.
            const double t = double(i) / (n - 1);
            const double bx = x + 60 + t * 380;
            // The bounce stays below the title and its tagline.
            const double by = y + 150 - 62 * std::fabs(std::cos(t * kPi * 1.5));
            // Only the middle ball (i=4) is in ink; its neighbours 3 and 5 are mid, and all others
            // are light2.
            const u8 ink = i == 4 ? kInk : (i == 3 || i == 5 ? kMid : kLight2);
            c.Ring(bx, by - 10, 8, 10, ink);
        }
        // The title and tagline are drawn after the balls, so any overlap would show the text on
        // top.
        f.big.Text(c, x + 40, y + 46, "Velloma", kDeepBlue);
        SmallText(c, x + 42, y + 52, "frame by frame, on paper that flips", kDark);
    };

    // --------------------------------------------------------------- setup
    p["kSetupBackground"] = [&f](Canvas& c, const rg::Rect& r) {
        c.Fill(r.x, r.y, r.w, r.h, kPanel);
        // Palette list and its arrows. The groups end above row 546: the
        // bottom strip (rows 546 on) is repeated across wide screens and
        // must carry nothing but its own plain rows there.
        Group(c, 16, 24, 222, 522, "Functions");
        for (int i = 0; i < 14; ++i)
            Well(c, 21, 29 + 32 * i, 34, 34);
        // Marking menus.
        const int off[8][2] = {{-48, 0}, {-32, -32}, {0, -48}, {32, -32},
                               {48, 0},  {32, 32},   {0, 48},  {-32, 32}};
        Group(c, 242, 22, 150, 172, "Marking menu 1");
        Group(c, 402, 22, 150, 172, "Marking menu 2");
        for (int set = 0; set < 2; ++set)
            for (auto& o : off)
                Well(c, (set ? 452 : 292) + o[0] - 1, 75 + o[1] - 1, 34, 34);
        // Stylus buttons.
        Group(c, 598, 64, 130, 100, "Stylus buttons");
        Well(c, 603, 74, 34, 34);
        Well(c, 603, 122, 34, 34);
        SmallText(c, 642, 87, "upper", kDarker);
        SmallText(c, 642, 135, "lower", kDarker);
        // Function panels.
        Group(c, 238, 200, 492, 346, "Function panel");
        // Overwrites the group's top border from x 600 to 725.
        c.Fill(600, 201, 126, 18, kPanel);
        // A 10 by 15 grid of 32x32 wells, edge to edge, starting at (244, 222).
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 15; ++col)
                Well(c, 244 + 32 * col, 222 + 32 * row, 32, 32);
        // Single functions column.
        Group(c, 742, 24, 44, 522, "");
        for (int i = 0; i < 14; ++i)
            Well(c, 747, 29 + 32 * i, 34, 34);
        SmallText(c, 744, 14, "Single", kDeepBlue);
        // Bottom bar for the options.
        c.Fill(0, 548, 800, 52, kLight1);
        c.HLine(0, 548, 800, kMid);
        c.HLine(0, 549, 800, kLight3);
        (void)f;
    };

    // --------------------------------------------------------------- light
    p["kLightBackground"] = [&f](Canvas& c, const rg::Rect& r) {
        c.Fill(r.x, r.y, r.w, r.h, kPanel);
        TitleStrip(c, 0, 0, 800);
        SmallText(c, 8, 2, "Light table setup", kWhite);
        // Left: switches and options, labels right of their boxes.
        Group(c, 24, 28, 300, 230, "Light table");
        SmallText(c, 53, 42, "Light table on", kInk);
        const char* options[5] = {"Wrap around", "Wrap within range", "Keep within range",
                                  "Count frames, not drawings", "Show drawing under layout"};
        // Each label is drawn 4 rows below its entry in oy. The gaps, such as 134 to 182, come
        // from these values.
        const int oy[5] = {86, 110, 134, 182, 230};
        for (int i = 0; i < 5; ++i)
            SmallText(c, 53, oy[i] + 4, options[i], kInk);
        // Layers: visibility, tint, play mode.
        Group(c, 340, 28, 260, 230, "Layers");
        SmallText(c, 387, 218, "Show layout", kInk);
        // Column headings, each centred over its buttons: the visibility
        // box (367..382), the two tint buttons (390..449) and the four
        // play-mode buttons (470..597).
        const struct {
            const char* text;
            int centre;
        } columns[3] = {{"show", 375}, {"tint", 420}, {"play mode", 534}};
        // Each heading is centred on its column: a text 20 wide over centre 420 starts at x 410.
        for (const auto& col : columns)
            SmallText(c, col.centre - SmallTextWidth(col.text) / 2, 88, col.text, kDark);
        // Layer letters A to F on rows 16 apart, from row 106.
        for (int l = 0; l < 6; ++l)
            SmallText(c, 352, 106 + 16 * l, std::string(1, char('A' + l)), kDeepBlue);
        // Opacity sliders and the layout ink colour.
        Group(c, 606, 28, 188, 230, "Opacity");
        // Six wells 24 apart, each with its letter and a 4-wide, 122-tall groove. The ink column
        // at 764 follows with a 120-tall groove.
        for (int l = 0; l < 6; ++l) {
            Well(c, 612 + 24 * l, 55, 22, 30);
            SmallText(c, 619 + 24 * l, 90, std::string(1, char('A' + l)), kDeepBlue);
            c.Fill(622 + 24 * l, 105, 4, 122, kDarker);
        }
        Well(c, 764, 55, 22, 30);
        SmallText(c, 764, 44, "ink", kDeepBlue);
        c.Fill(774, 105, 4, 120, kDarker);
        // Slots: a scale of frame offsets around the current frame.
        Group(c, 4, 268, 792, 226, "Frames before and after");
        // Offsets -16 to 16 map to x = 393 + 24*o, from 9 to 777. Offset 0 gets a lit column with
        // a deep blue centre line instead of a number. For o = -3, "-3" is centred on x 329 over a
        // tick at 328.
        for (int o = -16; o <= 16; ++o) {
            const int x = 393 + 24 * o;
            if (o == 0) {
                c.Fill(x + 2, 284, 12, 206, kLight2);
                c.VLine(x + 7, 284, 206, kDeepBlue);
                SmallText(c, x - 1, 346, "now", kDeepBlue);
                continue;
            }
            const std::string t = std::to_string(o);
            SmallText(c, x + 8 - SmallTextWidth(t) / 2, 348, t, kDark);
            c.VLine(x + 7, 358, 3, kMid);
        }
        SmallText(c, 12, 478, "fade", kDark);
        // Bottom bar: OK, presets, Cancel.
        c.Fill(0, 536, 800, 64, kLight1);
        c.HLine(0, 536, 800, kMid);
        SmallText(c, 96, 548, "Store preset", kDeepBlue);
        SmallText(c, 512, 548, "Use preset", kDeepBlue);
        SmallText(c, 672, 548, "Factory", kDeepBlue);
        (void)f;
    };

    // ---------------------------------------------------------------- file
    p["kFileBackground"] = [](Canvas& c, const rg::Rect& r) {
        c.Fill(r.x, r.y, r.w, r.h, kPanel);
        TitleStrip(c, 0, 0, 800);
        // Scroll bar column and the list area.
        c.Fill(0, 12, 16, 456, kLight1);
        c.VLine(7, 14, 452, kMid);
        c.VLine(8, 14, 452, kLight3);
        c.Fill(16, 12, 784, 456, kListFill);
        // Bottom panel with a well for the progress bar.
        c.Fill(0, 468, 800, 132, kLight1);
        c.HLine(0, 468, 800, kMid);
        c.HLine(0, 469, 800, kLight3);
        Well(c, 3, 503, 794, 31);
    };

    // ------------------------------------------- pictures no screen cuts from
    p["kMoveSheet"] = [](Canvas& c, const rg::Rect& r) {
        // A panel fill and one group inset 20 pixels on each side, with the heading "move".
        c.Fill(r.x, r.y, r.w, r.h, kPanel);
        Group(c, 20, 20, 760, 560, "move");
    };
    p["kFileIconSheet"] = [](Canvas& c, const rg::Rect& r) {
        // The same layout as kMoveSheet, with the heading "file icons".
        c.Fill(r.x, r.y, r.w, r.h, kPanel);
        Group(c, 20, 20, 760, 560, "file icons");
    };
}

} // namespace gfxgen
