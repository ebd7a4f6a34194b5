// The pointer as the sheet tools read it each tick: whether it is over the
// sheet, and the cursor each tool shows.
#include "tests/sheet/pen_tools_fixture.h"

namespace {

using PointerTest = PenToolsTest;

TEST_F(PointerTest, OverTheSheetOnlyInsideTheViewAndOffPanelsAndDialogs) {
    struct Case {
        const char* name;
        i32 x, y;
        bool panel, dialog, over;
    };
    // Screen 800 x 600: the sheet view spans x 48..767 and y 12..587.
    const Case cases[] = {
        {"the view's top-left pixel", 48, 12, false, false, true},
        {"its bottom-right pixel", 767, 587, false, false, true},
        {"the left column", 47, 300, false, false, false},
        {"the right column", 768, 300, false, false, false},
        {"the top bar", 300, 11, false, false, false},
        {"the bottom bar", 300, 588, false, false, false},
        {"a function panel", 300, 300, true, false, false},
        {"an open dialog", 300, 300, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t->panel =
            c.panel ? std::array<i32, 4>{250, 250, 350, 350} : std::array<i32, 4>{-1, -1, -1, -1};
        t->dialogOpen = c.dialog;
        pointerX = c.x;
        pointerY = c.y;
        // The fractional parts differ from the integer position, so the checks below show that
        // `SheetPointerX` comes from `pointerX` while `SheetPointerYF` keeps the fraction.
        pointerXF = c.x + 0.25;
        pointerYF = c.y + 0.75;
        t->TrackPointer();
        EXPECT_EQ(t->PointerOverSheet, u32(c.over));
        EXPECT_EQ(t->SheetPointerX, c.x);
        EXPECT_EQ(t->SheetPointerYF, c.y + 0.75);
        // The cutout's pointer handling computes it the same way.
        t->PointerOverSheet = 7;
        t->HandleSheetPointer();
        EXPECT_EQ(t->PointerOverSheet, u32(c.over));
    }
}

TEST_F(PointerTest, EachToolShowsItsCursor) {
    constexpr i32 kNone = -1;
    struct Case {
        const char* name;
        u32 mode, tool;
        bool over, menu, hidden;
        i32 kind;
    };
    const Case cases[] = {
        {"pen over the sheet", 1, ToolIdle, true, false, false, 0},
        {"arrow off the sheet", 1, ToolIdle, false, false, false, 2},
        {"hidden off the sheet", 1, ToolIdle, false, false, true, kNone},
        {"hidden over the sheet", 1, ToolIdle, true, false, true, kNone},
        {"arrow for an open marking menu", 1, ToolIdle, true, true, false, 2},
        {"busy during a long job", 10, ToolIdle, false, false, false, 8},
        {"busy over the sheet too", 10, ToolCutoutHeld, true, false, false, 8},
        {"lasso over the sheet", 1, ToolLasso, true, false, false, 5},
        {"lasso off the sheet", 1, ToolLasso, false, false, false, 5},
        {"a held cutout draws its own", 1, ToolCutoutHeld, true, false, false, kNone},
        {"arrow off the sheet with a cutout", 1, ToolCutoutHeld, false, false, false, 2},
        {"arrow for the dial", 1, ToolZoomPanDial, true, false, false, 2},
    };
    // No cursor is shown while the mouse is outside the window, so every case runs with it inside.
    mouseInWindow = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t->cursors.clear();
        t->mode = c.mode;
        t->ToolState = c.tool;
        t->menuOpen = c.menu;
        t->cursorHidden = c.hidden;
        // x 20 lies in the left column (the view starts at 48); x 300 lies inside the view.
        pointerX = c.over ? 300 : 20;
        pointerY = 300;
        t->TrackPointer();
        // kNone means `ShowCursorKind` was never called. A held cutout draws its own piece, and a
        // hidden cursor shows nothing.
        if (c.kind == kNone) {
            EXPECT_TRUE(t->cursors.empty());
        } else {
            EXPECT_EQ(t->cursors, std::vector<u32>{u32(c.kind)});
        }
    }
    // Outside the window nothing is shown.
    mouseInWindow = 0;
    t->cursors.clear();
    t->mode = 1;
    t->ToolState = ToolIdle;
    t->TrackPointer();
    EXPECT_TRUE(t->cursors.empty());
}

TEST_F(PointerTest, TheLassoCursorsRectangleIsQueuedForTheNextFlush) {
    mouseInWindow = 1;
    t->ToolState = ToolLasso;
    pointerX = 300;
    pointerY = 200;
    t->TrackPointer();
    // The piece is drawn at the pointer - (5, 9); view coordinates.
    ASSERT_EQ(t->onceRects.size(), 1u);
    // 247 = 300 − 48 − 5 and 179 = 200 − 12 − 9, from screen to view coordinates and then less the
    // piece's offset. The piece covers 11 × 18.
    EXPECT_EQ(t->onceRects[0], (std::array<i32, 4>{247, 179, 11, 18}));
    // The lasso cursor's rectangle goes only to the once-only queue, never to the regular one.
    EXPECT_TRUE(t->rects.empty());
    // Near the view's corner the position is raised to 0.
    pointerX = 50;
    pointerY = 15;
    t->TrackPointer();
    // 50 − 48 − 5 = −3 and 15 − 12 − 9 = −6, and both are raised to 0 while the size stays 11 ×
    // 18.
    EXPECT_EQ(t->onceRects.back(), (std::array<i32, 4>{0, 0, 11, 18}));
    // No other cursor queues anything.
    t->onceRects.clear();
    // With the pointer unchanged, only the tool decides whether anything is queued once.
    for (u32 tool : {u32(ToolIdle), u32(ToolCutoutHeld), u32(ToolZoomPanDial)}) {
        t->ToolState = tool;
        t->TrackPointer();
    }
    EXPECT_TRUE(t->onceRects.empty());
}

} // namespace
