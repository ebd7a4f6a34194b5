// The view transform: matrices, conversions, resampling and the pan clamp.
#include "sheet/view.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "sheet/sheet_state.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"

f64 viewZoom = 1.0;
f64 viewRotation = 0.0;
f64 viewPanX = 0.0, viewPanY = 0.0;
f64 viewMatrix[4] = {1.0, 0.0, 0.0, 1.0};
f64 inverseViewMatrix[4] = {1.0, 0.0, 0.0, 1.0};
f64 transformPanX = 0.0, transformPanY = 0.0;
i32 dialX = 0, dialY = 0;
f64 dialPivotX = 0.0, dialPivotY = 0.0;

f64 ReduceAngle(f64 angle) {
    if (!std::isfinite(angle)) return 0.0;
    // fmod keeps this one step whatever the size of the angle.
    f64 r = std::fmod(angle, kFullTurn);
    if (r < 0.0) r += kFullTurn;
    if (r >= kFullTurn) r = 0.0; // a tiny negative angle rounds up to a full turn
    return r;
}

void SetViewTransform(f64 angle, f64 zoom, f64 panX, f64 panY) {
    const f64 a = ReduceAngle(angle);
    if (zoom == 0.0 || !std::isfinite(zoom)) return;
    const f64 c = std::cos(a), s = std::sin(a);
    viewMatrix[0] = zoom * c;
    viewMatrix[1] = -zoom * s;
    viewMatrix[2] = zoom * s;
    viewMatrix[3] = zoom * c;
    inverseViewMatrix[0] = c / zoom;
    inverseViewMatrix[1] = s / zoom;
    inverseViewMatrix[2] = -s / zoom;
    inverseViewMatrix[3] = c / zoom;
    transformPanX = panX;
    transformPanY = panY;
}

MappedBox MapBox(i32 w, i32 h) {
    const f64 m0 = viewMatrix[0], m1 = viewMatrix[1], m2 = viewMatrix[2], m3 = viewMatrix[3];
    const f64 xs[4] = {0.0, m0 * w, m1 * h, m0 * w + m1 * h};
    const f64 ys[4] = {0.0, m2 * w, m3 * h, m2 * w + m3 * h};
    f64 minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < 4; i++) {
        minX = std::fmin(minX, xs[i]);
        maxX = std::fmax(maxX, xs[i]);
        minY = std::fmin(minY, ys[i]);
        maxY = std::fmax(maxY, ys[i]);
    }
    return {minX, minY, i32(1.0 + maxX - minX), i32(1.0 + maxY - minY)};
}

void ViewTransformedSize(i32 w, i32 h, i32& bw, i32& bh) {
    const MappedBox box = MapBox(w, h);
    bw = box.bw;
    bh = box.bh;
}

namespace {

// Box position minus view position: the sheet's box is centred in the view.
inline f64 OffsetX(const MappedBox& box) {
    return f64(box.bw / 2) - f64(viewWidth / 2);
}
inline f64 OffsetY(const MappedBox& box) {
    return f64(box.bh / 2) - f64(viewHeight / 2);
}

// The conversion with the box already mapped. Every conversion goes through
// this one expression, so the renderer's per-column tables, its exact checks
// and ViewToSheet give the same bits for the same position.
inline void ViewToSheetIn(const MappedBox& box, f64 vx, f64 vy, f64& sheetX, f64& sheetY) {
    const f64 bx = vx + OffsetX(box) + box.minX, by = vy + OffsetY(box) + box.minY;
    const f64* i = inverseViewMatrix;
    sheetX = i[0] * bx + i[1] * by + transformPanX;
    sheetY = i[2] * bx + i[3] * by + transformPanY;
}

// The pixel whose centre lies nearest, held within +-2^40 (not a number
// gives the far negative end, off every sheet).
constexpr f64 kPixelLimit = 1099511627776.0;
inline i64 NearestPixel(f64 v) {
    const f64 t = std::floor(v + 0.5);
    if (!(t > -kPixelLimit)) return -i64(kPixelLimit);
    if (t > kPixelLimit) return i64(kPixelLimit);
    return i64(t);
}

// floor(a / b) and ceil(a / b) for b > 0.
inline i64 FloorDiv(i64 a, i64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline i64 CeilDiv(i64 a, i64 b) {
    return -FloorDiv(-a, b);
}

} // namespace

void ViewToSheet(f64 vx, f64 vy, i32 W, i32 H, f64& sheetX, f64& sheetY) {
    ViewToSheetIn(MapBox(W, H), vx, vy, sheetX, sheetY);
}

void PenPixelAt(f64 vx, f64 vy, i32 W, i32 H, i64& px, i64& py) {
    f64 sx, sy;
    ViewToSheetIn(MapBox(W, H), vx - viewZoom / 2, vy - viewZoom / 2, sx, sy);
    px = NearestPixel(sx);
    py = NearestPixel(sy);
}

void UnturnedPenColumns(i32 first, i32 count, i32 W, i32 H, i64* out) {
    const MappedBox box = MapBox(W, H);
    for (i32 i = 0; i < count; i++) {
        f64 sx, sy;
        ViewToSheetIn(box, f64(first + i) - viewZoom / 2, 0.0 - viewZoom / 2, sx, sy);
        out[i] = NearestPixel(sx);
    }
}

void UnturnedPenRows(i32 first, i32 count, i32 W, i32 H, i64* out) {
    const MappedBox box = MapBox(W, H);
    for (i32 i = 0; i < count; i++) {
        f64 sx, sy;
        ViewToSheetIn(box, 0.0 - viewZoom / 2, f64(first + i) - viewZoom / 2, sx, sy);
        out[i] = NearestPixel(sy);
    }
}

void ResampleViewRectAsPen(const u8* src, i32 W, i32 H, i32 srcPitch, u8* dst, i32 x, i32 y, i32 w,
                           i32 h, i32 dstPitch) {
    if (!src || !dst || W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
    constexpr u8 kDesk = 1;
    const MappedBox box = MapBox(W, H);
    const f64 half = viewZoom / 2;
    const f64 dxCol = inverseViewMatrix[0], dyCol = inverseViewMatrix[2];
    // Samples walk along each row in 32.32 fixed point: the sample at a
    // column is floor(value + 0.5) of the conversion, so the walk carries
    // value + 0.5 and its integer part is the pixel. The walk strays from
    // the exact conversion by at most half a unit per step plus one for the
    // start (the conversion's own rounding is far below a unit); a sample
    // closer than that to a pixel edge, the sheet's edges included, is
    // converted exactly instead, so every pixel is the one PenPixelAt names.
    constexpr f64 kOne = 4294967296.0; // 2^32
    constexpr f64 kMaxStep = 65536.0;
    constexpr f64 kMaxStart = 536870912.0; // 2^29 pixels: far beyond any sheet
    const bool usable = std::fabs(dxCol) < kMaxStep && std::fabs(dyCol) < kMaxStep;
    const i64 stepX = usable ? i64(std::llround(dxCol * kOne)) : 0;
    const i64 stepY = usable ? i64(std::llround(dyCol * kOne)) : 0;
    const i64 margin = i64(w) / 2 + 1024;
    const i64 limitX = i64(W) << 32, limitY = i64(H) << 32;

    auto Exact = [&](i32 c, i32 vy) -> u8 {
        f64 sx, sy;
        ViewToSheetIn(box, f64(x + c) - half, f64(vy) - half, sx, sy);
        const i64 px = NearestPixel(sx), py = NearestPixel(sy);
        if (px < 0 || py < 0 || px >= W || py >= H) return kDesk;
        return src[py * srcPitch + px];
    };
    // Columns c (0 <= c < cols) whose walk start + c * step lies within
    // [lo, hi]; [c0, c1] narrowed to them.
    auto Narrow = [](i64 start, i64 step, i64 lo, i64 hi, i64& c0, i64& c1) {
        if (step == 0) {
            if (start < lo || start > hi) c1 = c0 - 1;
            return;
        }
        i64 a, b;
        if (step > 0) {
            a = CeilDiv(lo - start, step);
            b = FloorDiv(hi - start, step);
        } else {
            a = CeilDiv(start - hi, -step);
            b = FloorDiv(start - lo, -step);
        }
        c0 = std::max(c0, a);
        c1 = std::min(c1, b);
    };

    struct Span {
        i32 c0, c1; // inclusive; c0 > c1 for none
        i64 fx, fy; // the walk at c0
    };
    std::vector<Span> spans(static_cast<size_t>(h));
    for (i32 r = 0; r < h; r++) {
        u8* out = dst + i64(y + r) * dstPitch + x;
        Span& span = spans[size_t(r)];
        span = {0, -1, 0, 0};
        f64 sx, sy;
        ViewToSheetIn(box, f64(x) - half, f64(y + r) - half, sx, sy);
        const f64 hx = sx + 0.5, hy = sy + 0.5;
        if (!usable || !(std::fabs(hx) < kMaxStart) || !(std::fabs(hy) < kMaxStart)) {
            // Too far out (or not a number) for the walk: each pixel exactly.
            for (i32 c = 0; c < w; c++)
                out[c] = Exact(c, y + r);
            continue;
        }
        const i64 fx0 = i64(std::floor(hx * kOne)), fy0 = i64(std::floor(hy * kOne));
        // The columns whose sample may lie on the sheet; the rest are desk.
        i64 c0 = 0, c1 = w - 1;
        Narrow(fx0, stepX, -margin, limitX + margin, c0, c1);
        Narrow(fy0, stepY, -margin, limitY + margin, c0, c1);
        if (c0 > c1) {
            std::memset(out, kDesk, size_t(w));
            continue;
        }
        if (c0 > 0) std::memset(out, kDesk, size_t(c0));
        if (c1 < w - 1) std::memset(out + c1 + 1, kDesk, size_t(w - 1 - c1));
        span = {i32(c0), i32(c1), fx0 + c0 * stepX, fy0 + c0 * stepY};
    }
    std::vector<const u8*> rowStart(static_cast<size_t>(H));
    for (i32 row = 0; row < H; row++)
        rowStart[size_t(row)] = src + i64(row) * srcPitch;
    const u8* const* start = rowStart.data();
    const u64 band = u64(2 * margin);
    // Within the span a sample away from every pixel edge lies strictly
    // inside the sheet. A steep walk crosses a source row at nearly every
    // step; strips of columns then keep the rows it touches in the caches.
    const i32 kStrip = std::fabs(dyCol) > 0.7 ? 32 : w;
    for (i32 strip = 0; strip < w; strip += kStrip) {
        const i32 stripEnd = std::min(w, strip + kStrip) - 1;
        for (i32 r = 0; r < h; r++) {
            const Span& span = spans[size_t(r)];
            const i32 a = std::max(span.c0, strip), b = std::min(span.c1, stripEnd);
            if (a > b) continue;
            u8* out = dst + i64(y + r) * dstPitch + x;
            i64 fx = span.fx + i64(a - span.c0) * stepX;
            i64 fy = span.fy + i64(a - span.c0) * stepY;
            for (i32 c = a; c <= b; c++, fx += stepX, fy += stepY) {
                const bool nearEdge =
                    u64(u32(u64(fx + margin))) < band || u64(u32(u64(fy + margin))) < band;
                out[c] = nearEdge ? Exact(c, y + r) : start[fy >> 32][fx >> 32];
            }
        }
    }
}

void SheetToView(f64 sx, f64 sy, i32 W, i32 H, f64& vx, f64& vy) {
    const MappedBox box = MapBox(W, H);
    const f64 x = sx - transformPanX, y = sy - transformPanY;
    const f64* m = viewMatrix;
    vx = m[0] * x + m[1] * y - box.minX - OffsetX(box);
    vy = m[2] * x + m[3] * y - box.minY - OffsetY(box);
}

void ApplyViewMatrix(i32 x, i32 y, i32& outX, i32& outY) {
    outX = i32(viewMatrix[0] * x + viewMatrix[1] * y);
    outY = i32(viewMatrix[2] * x + viewMatrix[3] * y);
}

void ApplyInverseViewMatrix(i32 x, i32 y, i32& outX, i32& outY) {
    outX = i32(inverseViewMatrix[0] * x + inverseViewMatrix[1] * y);
    outY = i32(inverseViewMatrix[2] * x + inverseViewMatrix[3] * y);
}

void ClampViewPan() {
    const f64 halfW = f64(sheetWidth / 2), halfH = f64(sheetHeight / 2);
    // A pan that is not a number would poison every later conversion.
    if (std::isnan(viewPanX)) viewPanX = 0.0;
    if (std::isnan(viewPanY)) viewPanY = 0.0;
    if (viewPanX < -halfW) viewPanX = -halfW;
    if (viewPanY < -halfH) viewPanY = -halfH;
    if (viewPanX >= halfW) viewPanX = halfW;
    if (viewPanY >= halfH) viewPanY = halfH;
}

void KeepSheetPointAt(f64 screenX, f64 screenY, f64 sheetX, f64 sheetY) {
    viewRotation = ReduceAngle(viewRotation);
    if (viewZoom == 0.0 || !std::isfinite(viewZoom)) return;
    const f64 c = std::cos(viewRotation), s = std::sin(viewRotation);
    const f64 dx = viewWidth / 2.0 - (screenX - f64(viewX));
    const f64 dy = viewHeight / 2.0 - (screenY - f64(viewY));
    viewPanX = (c * dx + s * dy) / viewZoom + sheetX - f64(sheetWidth / 2);
    viewPanY = (-s * dx + c * dy) / viewZoom + sheetY - f64(sheetHeight / 2);
    ClampViewPan();
}

f64 AngleOfVector(f64 a, f64 b) {
    const f64 u = b, v = -a;
    if (u == 0.0 && v == 0.0) return 0.0;
    if (u == 0.0 && v < 0.0) return 4.7123889803850005;
    if (u == 0.0 && v > 0.0) return 1.570796326795;
    if (v == 0.0 && u < 0.0) return 0.0;
    if (v == 0.0 && u > 0.0) return 3.14159265359;
    if (v < 0.0 && u < 0.0) return std::atan(v / u) + kFullTurn;
    if (v > 0.0 && u < 0.0) return std::atan(v / u);
    if (u > 0.0) return 3.14159265359 - std::atan(v / u);
    return 0.0; // not a number
}

// --------------------------------------------------- the central object's

void SheetState::PanViewBy(f64 dx, f64 dy) {
    viewRotation = ReduceAngle(viewRotation);
    if (viewZoom == 0.0 || !std::isfinite(viewZoom)) return;
    const f64 c = std::cos(viewRotation), s = std::sin(viewRotation);
    viewPanX += (c * dx + s * dy) / viewZoom;
    viewPanY += (-s * dx + c * dy) / viewZoom;
    ClampViewPan();
}

void SheetState::SheetToViewVector(i32 x, i32 y, i32& outX, i32& outY) {
    if (viewZoom == 1.0 && viewRotation == 0.0) {
        outX = x;
        outY = y;
        return;
    }
    ApplyViewMatrix(x, y, outX, outY);
}

void SheetState::EnterZoomPanDial(u32 mode) {
    u32& tool = ToolStateRef();
    if (tool == 2 || tool == 5) return;
    savedToolState = tool;
    dialMode = mode;
    SetViewTransform(viewRotation, viewZoom, viewPanX, viewPanY);
    const i32 W = i32(sheetWidth), H = i32(sheetHeight);
    f64 px = 0.0, py = 0.0;
    if (mode != 0) {
        dialX = i32(viewWidth / 2) + i32(viewX) - 228;
        dialY = i32(viewHeight / 2) + i32(viewY) - 235;
        ViewToSheet(f64(viewWidth / 2), f64(viewHeight / 2), W, H, px, py);
    } else {
        dialX = pointerX - 228;
        dialY = pointerY - 235;
        ViewToSheet(f64(pointerX) - f64(viewX), f64(pointerY) - f64(viewY), W, H, px, py);
    }
    // The pivot lies on the sheet: a pointer over the desk takes the nearest
    // edge.
    if (!(px >= 0.0)) px = 0.0;
    if (!(py >= 0.0)) py = 0.0;
    if (px >= W) px = W - 1;
    if (py >= H) py = H - 1;
    dialPivotX = px;
    dialPivotY = py;
    tool = 5;
}

void SheetState::LeaveZoomPanDial() {
    ToolStateRef() = savedToolState;
    RedrawView();
}
