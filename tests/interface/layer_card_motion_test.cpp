// The layer cards in motion while a layer button is dragged: at the first
// and last steps of a move the neighbours of the gap stand on their slots and
// then apart; in a merge the target card rises from beside its slot onto it
// while the dragged card flies in from the upper right on paper.
#include "shell/screen/raw.h"
#include "tests/interface/layer_panel_fixture.h"

namespace {

struct LayerCardMotion : layertest::LayerPanelFixture {
    i32 SlotX(i32 i) const { return W() - 146 + 7 * i; }
    static i32 SlotY(i32 i) { return 17 + 28 * i; }
    // Pen down on row `from`'s left part (A is the active layer) and dragged
    // to y, where it stays.
    void Drag(i32 from, i32 y) {
        session.MouseMove(W() - 25, 28 + 16 * from, false);
        Tick(2);
        session.MouseButton(1, true, W() - 25, 28 + 16 * from);
        Tick(2);
        session.MouseMove(W() - 25, y, true);
        Tick(2);
    }
    void DrawAt(u32 step) {
        LayerCardStep = step;
        vel->DrawLayerCards();
    }
    // The bottom-right corner of an empty, inactive card lies at (x, y).
    bool CardCornerAt(i32 x, i32 y) {
        const CRaw& menu = *vel->menu;
        const u8 border = menu.pixels[(50 + 41) * i32(menu.width) + 572 + 50];
        return session.PixelAt(x + 50, y + 41) == border &&
               session.PixelAt(x + 50, y + 42) != border;
    }
};

TEST_F(LayerCardMotion, AMoveOpensAGapBetweenTheNeighbours) {
    Drag(1, 84); // B to the boundary of D and E
    ASSERT_EQ(LayerDropTarget, 4);
    ASSERT_EQ(LayerMergeHover, 0);
    ASSERT_EQ(LayerPanelOpen, 1);
    DrawAt(0);
    EXPECT_TRUE(CardCornerAt(SlotX(4), SlotY(4))) << "E on its slot";
    DrawAt(24);
    EXPECT_TRUE(CardCornerAt(SlotX(4) + 6, SlotY(4) + 12)) << "E moved down";
    EXPECT_FALSE(CardCornerAt(SlotX(4), SlotY(4)));
    DrawAt(25);
    EXPECT_TRUE(CardCornerAt(SlotX(4), SlotY(4))) << "the steps start over";
}

TEST_F(LayerCardMotion, AMergeBringsTheTargetOntoItsSlotAndTheGhostOnPaper) {
    Drag(1, 60); // B onto C's middle
    ASSERT_EQ(LayerDropTarget, 2);
    ASSERT_EQ(LayerMergeHover, 1);
    DrawAt(0);
    EXPECT_TRUE(CardCornerAt(SlotX(2) - 7, SlotY(2) + 2)) << "the target beside its slot";
    // The ghost's drawing area, 48 right of and 24 above the slot, is paper.
    EXPECT_EQ(session.PixelAt(SlotX(2) + 48 + 3 + 44, SlotY(2) - 24 + 3 + 35), BlankPaper);
    DrawAt(24);
    EXPECT_TRUE(CardCornerAt(SlotX(2), SlotY(2))) << "the target on its slot";
    EXPECT_FALSE(CardCornerAt(SlotX(2) - 7, SlotY(2) + 2));
}

} // namespace
