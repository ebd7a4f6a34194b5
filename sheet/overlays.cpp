// Transient guides drawn over the rendered sheet view: lines, dashes, the
// handle circle, the rotation arc, the dashed frame, the diagonal guides and
// the constant-area curve. They go straight into the screen in interface
// colour 3 and are stored nowhere: the next redraw of the rectangles they
// cover paints the sheet over them again.
//
// Every pixel is tested before it is written, against the screen and the
// surface both (after a window resize the two can differ for a while), and
// against the sheet view where a guide belongs to the view.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "sheet/sheet_tools.h"

namespace {

constexpr u8 kOverlayColour = 3;

// Where an overlay may write on a surface: its pitch, and the columns and
// rows that lie on both the surface and the screen.
struct ScreenLimits {
    i64 pitch = 0;
    i64 right = 0, bottom = 0;
};

ScreenLimits LimitsOf(CAbstractGraphicsSystem& gs) {
    ScreenLimits s;
    s.pitch = gs.GetPitch();
    // A row never reaches past the pitch, or it would run into the next one.
    s.right = std::max<i64>(0, std::min<i64>({gs.GetWidth(), i64(screenWidth), s.pitch}));
    s.bottom = std::max<i64>(0, std::min<i64>(gs.GetHeight(), i64(screenHeight)));
    return s;
}

// The screen locked for one overlay, unlocked when it goes (or on Release).
class OverlayCanvas {
  public:
    explicit OverlayCanvas(CAbstractGraphicsSystem& gs) : gs(gs), pixels(gs.Lock()) {
        if (!pixels) return;
        lim = LimitsOf(gs);
        viewLeft = viewX;
        viewTop = viewY;
        viewRight = std::min<i64>(i64(viewX) + viewWidth, lim.right);
        viewBottom = std::min<i64>(i64(viewY) + viewHeight, lim.bottom);
    }
    ~OverlayCanvas() { Release(); }
    OverlayCanvas(const OverlayCanvas&) = delete;
    OverlayCanvas& operator=(const OverlayCanvas&) = delete;

    bool Locked() const { return pixels != nullptr; }
    void Release() {
        if (pixels) gs.Unlock();
        pixels = nullptr;
    }
    bool OnScreen(i64 x, i64 y) const {
        return x >= 0 && x < lim.right && y >= 0 && y < lim.bottom;
    }
    void Plot(i64 x, i64 y) {
        if (OnScreen(x, y)) pixels[y * lim.pitch + x] = kOverlayColour;
    }
    void PlotInView(i64 x, i64 y) {
        if (x >= viewLeft && x < viewRight && y >= viewTop && y < viewBottom)
            pixels[y * lim.pitch + x] = kOverlayColour;
    }

    // Every pixel of the 45-degree line through (x, y) that lies in the view:
    // (x + i, y + i) for a falling line (dir +1), (x + i, y - i) for a
    // rising one (dir -1).
    void DiagonalInView(i64 x, i64 y, i64 dir) {
        i64 lo = viewLeft - x, hi = viewRight - 1 - x;
        if (dir > 0) {
            lo = std::max(lo, viewTop - y);
            hi = std::min(hi, viewBottom - 1 - y);
        } else {
            lo = std::max(lo, y - viewBottom + 1);
            hi = std::min(hi, y - viewTop);
        }
        for (i64 i = lo; i <= hi; i++)
            PlotInView(x + i, y + dir * i);
    }

    i64 viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    i64 right() const { return lim.right; }
    i64 bottom() const { return lim.bottom; }

  private:
    CAbstractGraphicsSystem& gs;
    u8* pixels;
    ScreenLimits lim;
};

CAbstractGraphicsSystem& SurfaceOf(const SheetState& s) {
    return s.renderTarget ? *s.renderTarget : theGraphicsSystem;
}

i32 ClampToI32(i64 v) {
    return i32(std::clamp<i64>(v, INT32_MIN, INT32_MAX));
}

// v truncated toward zero, when that fits comfortably in 64 bits.
bool Truncate(f64 v, i64& out) {
    if (!(v > -4.0e18 && v < 4.0e18)) return false;
    out = i64(v);
    return true;
}

// The solid line's pixels: both ends included, the fractional stepping in
// single precision.
void TraceLine(OverlayCanvas& canvas, i64 x0, i64 y0, i64 x1, i64 y1) {
    if (x0 == x1 && y0 == y1) {
        canvas.Plot(x0, y0);
    } else if (x0 == x1) {
        if (y0 > y1) std::swap(y0, y1);
        for (i64 y = std::max<i64>(y0, 0); y < y1 && y < canvas.bottom(); y++)
            canvas.Plot(x0, y);
    } else if (y0 == y1) {
        if (x0 > x1) std::swap(x0, x1);
        for (i64 x = std::max<i64>(x0, 0); x < x1 && x < canvas.right(); x++)
            canvas.Plot(x, y0);
    } else {
        i64 ex = x0 - x1, ey = y0 - y1;
        f32 m = std::fabs(f32(ex) / f32(ey));
        if (m < 1.0f) {
            // Steep: one pixel per row, the column stepping when the
            // accumulated slope reaches a whole pixel.
            if (y0 > y1) {
                std::swap(x0, x1);
                std::swap(y0, y1);
                ex = -ex;
            }
            const i64 step = ex > 0 ? -1 : 1;
            i64 x = x0;
            f32 acc = 0.0f;
            for (i64 y = y0; y < y1 && y < canvas.bottom(); y++) {
                canvas.Plot(x, y);
                acc += m;
                if (acc >= 1.0f) {
                    acc -= 1.0f;
                    x += step;
                }
            }
        } else {
            // Flat: one pixel per column.
            m = std::fabs(f32(ey) / f32(ex));
            if (x0 > x1) {
                std::swap(x0, x1);
                std::swap(y0, y1);
                ey = -ey;
            }
            const i64 step = ey > 0 ? -1 : 1;
            i64 y = y0;
            f32 acc = 0.0f;
            for (i64 x = x0; x < x1 && x < canvas.right(); x++) {
                canvas.Plot(x, y);
                acc += m;
                if (acc >= 1.0f) {
                    acc -= 1.0f;
                    y += step;
                }
            }
        }
    }
    canvas.Plot(x1, y1);
}

} // namespace

void SheetTools::PlotOverlayPixel(i32 x, i32 y, u8* pixels) {
    if (!pixels) return;
    const ScreenLimits lim = LimitsOf(SurfaceOf(*this));
    if (x >= 0 && x < lim.right && y >= 0 && y < lim.bottom)
        pixels[i64(y) * lim.pitch + x] = kOverlayColour;
}

void SheetTools::DrawOverlayLine(i32 x0, i32 y0, i32 x1, i32 y1) {
    {
        OverlayCanvas canvas(SurfaceOf(*this));
        if (!canvas.Locked()) return;
        TraceLine(canvas, x0, y0, x1, y1);
    }
    // The line's bounding box grown by 3, in view positions; a box reaching
    // left of or above the view starts at the view's edge, its size kept.
    const i64 left = i64(std::min(x0, x1)) - 3, top = i64(std::min(y0, y1)) - 3;
    const i64 w = std::llabs(i64(x1) - x0) + 6, h = std::llabs(i64(y1) - y0) + 6;
    const i64 vx = left < i64(viewX) ? 0 : left - viewX;
    const i64 vy = top < i64(viewY) ? 0 : top - viewY;
    QueueViewRect(ClampToI32(vx), ClampToI32(vy), ClampToI32(w), ClampToI32(h));
}

void SheetTools::DrawDashedLine(i32 x0, i32 y0, i32 x1, i32 y1) {
    if (x0 == x1 && y0 == y1) return;
    OverlayCanvas canvas(SurfaceOf(*this));
    if (!canvas.Locked()) return;
    if (!canvas.OnScreen(x0, y0) || !canvas.OnScreen(x1, y1)) return;
    // Four pixels on, four off, counted from the first pixel.
    const auto dash = [](i64 i) { return i % 8 < 4; };
    if (y0 == y1) {
        const i64 from = std::min(x0, x1), to = std::max(x0, x1);
        for (i64 x = from; x <= to; x++)
            if (dash(x - from)) canvas.Plot(x, y0);
    } else if (x0 == x1) {
        const i64 from = std::min(y0, y1), to = std::max(y0, y1);
        for (i64 y = from; y <= to; y++)
            if (dash(y - from)) canvas.Plot(x0, y);
    } else {
        const i64 dx = i64(x1) - x0, dy = i64(y1) - y0;
        const f64 L = std::sqrt(f64(dx * dx + dy * dy));
        const f64 sx = f64(dx) / L, sy = f64(dy) / L;
        f64 px = x0, py = y0;
        for (i64 i = 0; i < L; i++) {
            if (dash(i)) canvas.Plot(i64(px), i64(py));
            px += sx;
            py += sy;
        }
    }
}

void SheetTools::DrawHandleCircle(i32 x, i32 y) {
    OverlayCanvas canvas(SurfaceOf(*this));
    if (!canvas.Locked()) return;
    // Drawn whole or not at all.
    if (!(x > 3 && x <= canvas.right() - 4 && y > 3 && y <= canvas.bottom() - 4)) return;
    static constexpr i32 kRing[16][2] = {{-1, -3}, {0, -3}, {1, -3}, {-2, -2}, {2, -2}, {-3, -1},
                                         {3, -1},  {-3, 0}, {3, 0},  {-3, 1},  {3, 1},  {-2, 2},
                                         {2, 2},   {-1, 3}, {0, 3},  {1, 3}};
    for (const auto& p : kRing)
        canvas.Plot(i64(x) + p[0], i64(y) + p[1]);
}

void SheetTools::DrawRotationArc(i32 cx, i32 cy, f64 angle, i32 radius) {
    constexpr f64 P = 6.28318530718, H = 1.570796326795, Q = 3.14159265359;
    constexpr f64 T = 4.7123889803850005;
    constexpr f64 kStep = 0.012;
    // Bringing the angle into one turn goes a turn at a time; an angle that is
    // not finite, or so large that this would not end, draws nothing.
    if (!(std::fabs(angle) < 1.0e6)) return;

    OverlayCanvas canvas(SurfaceOf(*this));
    if (!canvas.Locked()) return;
    f64 a = angle;
    while (a < 0.0)
        a += P;
    while (a >= P)
        a -= P;
    if (a >= T || a <= H) a = P - a;

    // Samples from the right-hand end of the circle toward the angle, six on
    // and six off.
    const f64 r = radius;
    i64 i = 0;
    const auto sample = [&](f64 px, f64 py) {
        i64 sx, sy;
        if (i % 12 < 6 && Truncate(px, sx) && Truncate(py, sy)) canvas.Plot(sx, sy);
        i++;
    };
    f64 endX, endY;
    if (a < H) {
        for (f64 phi = 0.0; phi < a; phi += kStep)
            sample(cx + r * std::cos(phi), cy - r * std::sin(phi));
        endX = cx + r * std::cos(a), endY = cy - r * std::sin(a);
    } else if (a < Q) {
        for (f64 phi = 0.0; phi < a; phi += kStep)
            sample(cx + r * std::cos(phi), cy + r * std::sin(phi));
        endX = cx + r * std::cos(a), endY = cy + r * std::sin(a);
    } else if (a < T) {
        for (f64 phi = P; phi > a; phi -= kStep)
            sample(cx + r * std::cos(phi), cy + r * std::sin(phi));
        endX = cx + r * std::cos(a), endY = cy + r * std::sin(a);
    } else {
        for (f64 phi = P; phi > a; phi -= kStep)
            sample(cx + r * std::cos(phi), cy - r * std::sin(phi));
        endX = cx + r * std::cos(a), endY = cy - r * std::sin(a);
    }
    canvas.Release();

    // While the pointer is inside the circle, a radius to the arc's end.
    const i64 px = i64(SheetPointerX) - cx, py = i64(SheetPointerY) - cy;
    i64 ex, ey;
    if (r > std::sqrt(f64(px * px + py * py)) && Truncate(endX, ex) && Truncate(endY, ey))
        DrawOverlayLine(cx, cy, ClampToI32(ex), ClampToI32(ey));
}

void SheetTools::DrawDashedRect(i32 x0, i32 y0, i32 x1, i32 y1) {
    if (x0 == x1 && y0 == y1) return;
    const i64 w = std::llabs(i64(x1) - x0), h = std::llabs(i64(y1) - y0);
    if (w + h <= 31) return;
    OverlayCanvas canvas(SurfaceOf(*this));
    if (!canvas.Locked()) return;
    const i64 left = std::min(x0, x1), top = std::min(y0, y1);
    // Both pairs of edges count their dashes from the top-left corner; only
    // the stretch that crosses the view can show.
    for (i64 i = std::max<i64>(0, canvas.viewLeft - left); i < w && left + i < canvas.viewRight;
         i++)
        if (i % 8 < 4) {
            canvas.PlotInView(left + i, top);
            canvas.PlotInView(left + i, top + h);
        }
    for (i64 j = std::max<i64>(0, canvas.viewTop - top); j < h && top + j < canvas.viewBottom; j++)
        if (j % 8 < 4) {
            canvas.PlotInView(left, top + j);
            canvas.PlotInView(left + w, top + j);
        }
}

void SheetTools::DrawRisingDiagonalGuide(i32 x, i32 y) {
    const i64 vx = viewX, vy = viewY, vw = viewWidth, vh = viewHeight;
    if (x < vx || x >= vx + vw || y < vy || y >= vy + vh) return;
    {
        OverlayCanvas canvas(SurfaceOf(*this));
        if (!canvas.Locked()) return;
        canvas.DiagonalInView(x, y, -1);
    }
    // The lower-left part and the upper-right part of the view.
    QueueViewRect(0, ClampToI32(y - vy), ClampToI32(x - vx + 1), ClampToI32(vy + vh - y));
    QueueViewRect(ClampToI32(x - vx), 0, ClampToI32(vx + vw - x), ClampToI32(y - vy));
}

void SheetTools::DrawFallingDiagonalGuide(i32 x, i32 y) {
    const i64 vx = viewX, vy = viewY, vw = viewWidth, vh = viewHeight;
    {
        OverlayCanvas canvas(SurfaceOf(*this));
        if (!canvas.Locked()) return;
        canvas.DiagonalInView(x, y, 1);
    }
    // The upper-left part and the lower-right part of the view.
    QueueViewRect(0, 0, ClampToI32(x - vx), ClampToI32(y - vy));
    QueueViewRect(ClampToI32(x - vx), ClampToI32(y - vy), ClampToI32(vx + vw - x),
                  ClampToI32(vy + vh - y));
}

void SheetTools::DrawScaleGuideCurve(i32 x1, i32 y1, i32 x2, i32 y2) {
    if (!(x2 > x1 && y2 > y1)) return;
    OverlayCanvas canvas(SurfaceOf(*this));
    if (!canvas.Locked()) return;
    // (c - ax) x (r - ay) = K passes through (x1, y1) and keeps the area of
    // the box from (ax, ay) constant.
    const f64 K = f64(i64(y2) - y1) * f64(i64(x2) - x1);
    const i64 ax = 2 * i64(x1) - x2, ay = 2 * i64(y1) - y2;
    // Traced once by columns and once by rows, so that neither its flat nor
    // its steep part has gaps; only columns and rows of the view can show.
    for (i64 c = std::max(ax + 1, canvas.viewLeft); c < canvas.viewRight; c++) {
        i64 r;
        if (Truncate(K / f64(c - ax) + f64(ay), r)) canvas.PlotInView(c, r);
    }
    for (i64 r = std::max(ay + 1, canvas.viewTop); r < canvas.viewBottom; r++) {
        i64 c;
        if (Truncate(K / f64(r - ay) + f64(ax), c)) canvas.PlotInView(c, r);
    }
}
