// The stroke rasterisers: one piece of a pen or eraser stroke laid into the
// sheet. The three of them share one sweep along the segment's major axis;
// each step of the sweep is a line of pixels across the stroke, and every
// pixel in that line gets a value from its distance to the segment, laid
// onto the old pixel through a 64 KB table. The tables hold all the rules of
// ink on paper; the sweep only decides where and how strongly.
//
// The arithmetic below is kept in a fixed order (and built without
// floating-point contraction) so that a stroke lands on exactly the same
// pixels, with the same values, on every build.
#include <cmath>

#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "sheet/sheet_tools.h"

namespace {

enum class Tool { Pen, SmoothPen, Eraser };

// Beyond these magnitudes no argument can come from a pen on a sheet; they
// keep every truncation inside 32 bits and the sweep short.
constexpr f64 kMaxCoordinate = 1048576.0;
constexpr f64 kMaxRadius = 65536.0;
constexpr f64 kMaxShade = 65536.0;

bool Sane(f64 v, f64 limit) {
    return std::isfinite(v) && std::fabs(v) <= limit;
}

// A value truncated toward zero, of which the low 8 bits are the pixel.
u8 Low8(f64 v) {
    return u8(i32(v));
}

f64 Distance(f64 c, f64 r, f64 px, f64 py) {
    return std::sqrt((c - px) * (c - px) + (r - py) * (r - py));
}

struct Segment {
    f64 x0, y0, x1, y1;
    f64 shade0, shade1;
    f64 R0, R1; // working radii
    const u8* table;
    u8* pixels; // sheetWidth x sheetHeight
    i32 width, height;
    f64 paper;      // the ink group's paper value, for the pen
    bool antialias; // the eraser's edge
    bool blueOnly;  // the eraser touches only blue ink (Shift held)
};

// The new pixel for a pixel at distance D from the segment where the shade is
// S and the working radius R.
template <Tool V> u8 NewValue(const Segment& g, f64 D, f64 R, f64 S) {
    if constexpr (V == Tool::Eraser) {
        if (D < R - 1.0) return Low8(64.0 + S * 63.0);
        if (D <= R) return g.antialias ? Low8(64.0 + ((R - D) * S) * 63.0) : Low8(64.0 + S * 63.0);
        return 64;
    } else {
        if (D < R - 1.0) return Low8((-63.0 * S) + g.paper);
        if (D <= R) {
            if constexpr (V == Tool::SmoothPen) return Low8((-63.0 * ((R - D) * S)) + g.paper);
            return Low8((-63.0 * S) + g.paper);
        }
        return BlankPaper;
    }
}

// Lays a new value onto a pixel through the segment's table.
void Apply(const Segment& g, u8& pixel, u8 value) {
    pixel = g.table[pixel * 256 + value];
}

template <Tool V> void Sweep(Segment& g) {
    constexpr f64 k = V == Tool::Eraser ? 3.0 : 2.0;   // reach beyond each end
    constexpr f64 W = V == Tool::Eraser ? 25.0 : 10.0; // window across the sweep
    const f64 x0 = g.x0, y0 = g.y0, x1 = g.x1, y1 = g.y1;

    if constexpr (V == Tool::Pen) {
        // A round dot at the start, drawn even when the segment has no length,
        // so that a pen put down and lifted again leaves a mark.
        for (i32 r = i32(y0 - 10.0); r < y0 + 10.0; r++) {
            if (r < 0 || r >= g.height) continue;
            u8* row = g.pixels + i64(r) * g.width;
            for (i32 c = i32(x0 - 10.0); c < x0 + 10.0; c++) {
                if (c < 0 || c >= g.width) continue;
                const f64 D = Distance(c, r, x0, y0);
                Apply(g, row[c], NewValue<V>(g, D, g.R0, g.shade0));
            }
        }
    }

    const f64 L = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    if (L == 0.0) return;
    const f64 dx = x1 - x0, dy = y1 - y0;
    const f64 dS = g.shade1 - g.shade0, dR = g.R1 - g.R0;
    const f64 L2 = dx * dx + dy * dy;
    if constexpr (V == Tool::Eraser) g.blueOnly = keyState[kKeyLShift] || keyState[kKeyRShift];

    // The major axis: a straight segment sweeps along its own direction,
    // any other along the axis on which it moves farther.
    const bool straight = dx == 0.0 || dy == 0.0;
    const bool majorX = dx != 0.0 && (dy == 0.0 || std::fabs(dx) > std::fabs(dy));
    const f64 majorDelta = majorX ? dx : dy, minorDelta = majorX ? dy : dx;
    const f64 M = std::fabs(majorDelta);
    const f64 sigma = majorDelta > 0.0 ? 1.0 : -1.0;
    const f64 q = straight ? 0.0 : minorDelta / M;
    const f64 gS = dS / M, gR = dR / M;
    const f64 a0 = majorX ? x0 : y0, b0 = majorX ? y0 : x0, a1 = majorX ? x1 : y1;
    const i32 majorLimit = majorX ? g.width : g.height;
    const i32 minorLimit = majorX ? g.height : g.width;

    for (f64 t = -k * g.R0; t < k * g.R1 + M; t += 1.0) {
        // Shade and radius run linearly along the body and hold beyond it.
        const f64 tau = t < 0.0 ? 0.0 : (t > M ? M : t);
        const f64 S = tau * gS + g.shade0;
        const f64 R = tau * gR + g.R0;
        const f64 a = a0 + sigma * t;
        const f64 b = b0 + q * t;
        const i32 m = i32(a);
        if (m < 0 || m >= majorLimit) continue;

        // Which end cap a pixel of this line belongs to, for straight
        // segments: the hard pen goes by the sweep position, the others by
        // the pixel's own position along the axis.
        enum { Body, Start, End } cap = Body;
        if (straight) {
            if constexpr (V == Tool::Pen) {
                cap = t <= 0.0 ? Start : (t >= M ? End : Body);
            } else if (sigma > 0.0) {
                cap = m <= a0 ? Start : (m >= a1 ? End : Body);
            } else {
                cap = m >= a0 ? Start : (m <= a1 ? End : Body);
            }
        }

        for (i32 n = i32(b - W); n < b + W; n++) {
            if (n < 0 || n >= minorLimit) continue;
            const i32 c = majorX ? m : n, r = majorX ? n : m;
            u8& pixel = g.pixels[i64(r) * g.width + c];
            // Erasing with Shift held takes out blue ink only.
            if constexpr (V == Tool::Eraser)
                if (g.blueOnly && (pixel < 128 || pixel > 191)) continue;
            f64 D;
            if (straight) {
                if (cap == Start)
                    D = Distance(c, r, x0, y0);
                else if (cap == End)
                    D = Distance(c, r, x1, y1);
                else
                    D = std::fabs(b0 - n);
            } else {
                const f64 u = ((c - x0) * dx + (r - y0) * dy) / L2;
                if (u >= 1.0)
                    D = Distance(c, r, x1, y1);
                else if (u <= 0.0)
                    D = Distance(c, r, x0, y0);
                else
                    D = Distance(c, r, x0 + u * dx, y0 + u * dy);
            }
            Apply(g, pixel, NewValue<V>(g, D, R, S));
        }
    }
}

template <Tool V>
void DrawSegment(SheetTools& tools, f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1,
                 f64 radius0, f64 radius1, const u8* table) {
    // No shade at either end: nothing is touched at all.
    if (shade0 == shade1 && shade0 == 0.0) return;
    if (!table) return;
    for (f64 v : {x0, y0, x1, y1})
        if (!Sane(v, kMaxCoordinate)) return;
    if (!Sane(radius0, kMaxRadius) || !Sane(radius1, kMaxRadius) || !Sane(shade0, kMaxShade) ||
        !Sane(shade1, kMaxShade))
        return;

    PixelBuffer& target = tools.layoutEditing ? tools.layoutSheet : tools.sheet;
    const size_t bytes = size_t(sheetWidth) * sheetHeight;
    if (bytes == 0 || target.size() < bytes) return;

    Segment g;
    g.x0 = x0, g.y0 = y0, g.x1 = x1, g.y1 = y1;
    g.shade0 = shade0, g.shade1 = shade1;
    if constexpr (V == Tool::Eraser) {
        // The eraser reaches farther than the pen of the same size.
        g.R0 = radius0 * 1.8 + 0.8;
        g.R1 = radius1 * 1.8 + 0.8;
    } else {
        g.R0 = radius0 + 0.8;
        g.R1 = radius1 + 0.8;
    }
    g.table = table;
    g.pixels = target;
    g.width = i32(sheetWidth);
    g.height = i32(sheetHeight);
    g.paper = f64(tools.PenColour);
    g.antialias = tools.Antialias != 0;
    g.blueOnly = false;
    Sweep<V>(g);
}

} // namespace

void SheetTools::DrawStrokeSegment(f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1,
                                   f64 radius0, f64 radius1, const u8* table) {
    DrawSegment<Tool::Pen>(*this, x0, y0, x1, y1, shade0, shade1, radius0, radius1, table);
}

void SheetTools::DrawStrokeSegmentAA(f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1,
                                     f64 radius0, f64 radius1, const u8* table) {
    DrawSegment<Tool::SmoothPen>(*this, x0, y0, x1, y1, shade0, shade1, radius0, radius1, table);
}

void SheetTools::DrawEraserSegment(f64 x0, f64 y0, f64 x1, f64 y1, f64 shade0, f64 shade1,
                                   f64 radius0, f64 radius1, const u8* table) {
    DrawSegment<Tool::Eraser>(*this, x0, y0, x1, y1, shade0, shade1, radius0, radius1, table);
}
