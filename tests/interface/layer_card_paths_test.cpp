// The eased paths of the layer cards: where each card stands at the first
// and last steps, that each holds its ends for the stated steps and glides
// between them without jumps, and the merge paths' common midpoint.
#include <gtest/gtest.h>

#include <cmath>

#include "interface/layer_card_paths.h"

namespace {

i32 Off(f64 d) {
    return CardPathOffset(d);
}

TEST(LayerCardPaths, EndsHoldsAndMidpoints) {
    struct Path {
        CardPathKind kind;
        CardPoint first, last;
        u32 from, to;
    } paths[] = {
        {kPathSource, {4.5, 2.5}, {1.5, 4.0}, 6, 22},
        {kPathLower, {2.0, 5.0}, {2.5, 6.0}, 1, 15},
        {kPathUpper, {1.0, 3.0}, {0.5, 2.0}, 1, 15},
        {kPathGhost, {3.0, -3.0}, {-1.0, -1.0}, 1, 21},
        {kPathTarget, {-1.6, -0.8}, {-1.0, -1.0}, 1, 21},
    };
    for (const Path& p : paths) {
        const CardPoint* t = LayerCardPaths.p[p.kind];
        for (u32 s = 0; s < kCardPathSteps; s++) {
            const CardPoint want = s <= p.from ? p.first : p.last;
            if (s > p.from && s < p.to) {
                // Moving: strictly between the holds, never back to an end.
                const bool atEnd = (t[s].dx == p.first.dx && t[s].dy == p.first.dy) ||
                                   (t[s].dx == p.last.dx && t[s].dy == p.last.dy);
                EXPECT_FALSE(atEnd) << p.kind << " step " << s;
            } else {
                EXPECT_DOUBLE_EQ(t[s].dx, want.dx) << p.kind << " step " << s;
                EXPECT_DOUBLE_EQ(t[s].dy, want.dy) << p.kind << " step " << s;
            }
            // Smooth: no step moves a card by more than a third of the way.
            if (s > 0) {
                const f64 way = std::hypot(p.last.dx - p.first.dx, p.last.dy - p.first.dy);
                const f64 hop = std::hypot(t[s].dx - t[s - 1].dx, t[s].dy - t[s - 1].dy);
                EXPECT_LT(hop, way / 3 + 0.3) << p.kind << " step " << s;
            }
        }
    }
    for (CardPathKind k : {kPathGhost, kPathTarget}) {
        EXPECT_NEAR(LayerCardPaths.p[k][11].dx, 0.0, 1e-12);
        EXPECT_NEAR(LayerCardPaths.p[k][11].dy, -1.5, 1e-12);
    }
}

// In pixels, with the offsets the panel applies: at step 0 a move leaves the
// gap's neighbours on their slots and shows the dragged card 34 right of and
// 28 above the gap's slot; at the end the neighbours stand 6, 12 apart each
// way and the dragged card lies between them. A merge ends with the ghost
// exactly on the target card.
TEST(LayerCardPaths, CardPlacesInPixels) {
    const auto& p = LayerCardPaths.p;
    const u32 end = kCardPathSteps - 1;
    auto place = [&](CardPathKind k, u32 s, i32 bx, i32 by) {
        return std::pair<i32, i32>{Off(p[k][s].dx) - bx, Off(p[k][s].dy) - by};
    };
    using P = std::pair<i32, i32>;
    // Relative to the gap's slot (the card above it sits at -7, -28).
    EXPECT_EQ(place(kPathUpper, 0, 31, 76), P(-7, -28));
    EXPECT_EQ(place(kPathLower, 0, 36, 72), P(0, 0));
    EXPECT_EQ(place(kPathSource, 0, 32, 70), P(34, -28));
    EXPECT_EQ(place(kPathUpper, end, 31, 76), P(-7 - 6, -28 - 12));
    EXPECT_EQ(place(kPathLower, end, 36, 72), P(6, 12));
    const P dragged = place(kPathSource, end, 32, 70);
    EXPECT_GT(dragged.first, -13);
    EXPECT_LT(dragged.first, 6);
    EXPECT_GT(dragged.second, -40);
    EXPECT_LT(dragged.second, 12);
    EXPECT_EQ(place(kPathGhost, 0, 0, 0), P(48, -24));
    EXPECT_EQ(place(kPathGhost, end, 0, 0), place(kPathTarget, end, 0, 0));
    EXPECT_EQ(place(kPathGhost, end, 0, 0), P(0, 0));
}

} // namespace
