// The eased paths of the layer cards while a layer button is dragged: each
// path holds its first point for a few steps, glides to its last point and
// holds that. A point (dx, dy) becomes the pixel offset CardPathOffset(d).
#pragma once
#include "shell/types.h"

struct CardPoint {
    f64 dx, dy;
};

enum CardPathKind : u32 {
    kPathSource, // the dragged card in a move
    kPathLower,  // the card below the gap in a move
    kPathUpper,  // the card above the gap in a move
    kPathGhost,  // the dragged card in a merge
    kPathTarget, // the target card in a merge
    kCardPathCount
};

constexpr u32 kCardPathSteps = 25;

struct CardPathTable {
    CardPoint p[kCardPathCount][kCardPathSteps];
};

namespace card_paths {

// 0 before step a, 1 after step b, and a smooth S-curve between.
constexpr f64 Ease(u32 s, u32 a, u32 b) {
    if (s <= a) return 0.0;
    if (s >= b) return 1.0;
    const f64 t = f64(s - a) / f64(b - a);
    return t * t * (3.0 - 2.0 * t);
}

// From p0 to p1, moving between steps a and b.
constexpr void Straight(CardPoint* out, CardPoint p0, CardPoint p1, u32 a, u32 b) {
    for (u32 s = 0; s < kCardPathSteps; s++) {
        const f64 u = Ease(s, a, b);
        out[s] = {p0.dx + (p1.dx - p0.dx) * u, p0.dy + (p1.dy - p0.dy) * u};
    }
}

// From p0 to p1 along the arc through pm, moving between steps a and b and
// passing pm halfway (the ease is 0.5 at the middle step).
constexpr void Arc(CardPoint* out, CardPoint p0, CardPoint pm, CardPoint p1, u32 a, u32 b) {
    for (u32 s = 0; s < kCardPathSteps; s++) {
        const f64 u = Ease(s, a, b);
        const f64 k0 = (2.0 * u - 1.0) * (u - 1.0), km = 4.0 * u * (1.0 - u),
                  k1 = u * (2.0 * u - 1.0);
        out[s] = {p0.dx * k0 + pm.dx * km + p1.dx * k1, p0.dy * k0 + pm.dy * km + p1.dy * k1};
    }
}

constexpr CardPathTable Make() {
    CardPathTable t{};
    Straight(t.p[kPathSource], {4.5, 2.5}, {1.5, 4.0}, 6, 22);
    Straight(t.p[kPathLower], {2.0, 5.0}, {2.5, 6.0}, 1, 15);
    Straight(t.p[kPathUpper], {1.0, 3.0}, {0.5, 2.0}, 1, 15);
    Arc(t.p[kPathGhost], {3.0, -3.0}, {0.0, -1.5}, {-1.0, -1.0}, 1, 21);
    Arc(t.p[kPathTarget], {-1.6, -0.8}, {0.0, -1.5}, {-1.0, -1.0}, 1, 21);
    return t;
}

} // namespace card_paths

inline constexpr CardPathTable LayerCardPaths = card_paths::Make();

// The pixel offset of one coordinate of a path point.
constexpr i32 CardPathOffset(f64 d) {
    return i32(12.0 * (d + 1.0));
}
