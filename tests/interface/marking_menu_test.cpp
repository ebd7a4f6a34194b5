// The marking menus and the stylus side buttons: sectors, the dead zone,
// refused places, the two switches, and what the pen tip does meanwhile.
#include "shell/platform/keyboard.h"
#include "tests/interface/interface_fixture.h"

namespace interface_test {
namespace {

using Menu = Interface;
using Calls = std::vector<std::pair<u32, u32>>;

// Pen button bits as PenSample takes them: bit 0 is the tip, so these are the two side buttons;
// kSide2 opens the second set, index 2 of MarkingMenuOpen.
constexpr u16 kSide1 = 2, kSide2 = 4;

// The menu opens where the side button goes down. The pen then moves while the button is held, and
// releasing the button runs the chosen sector. Sector indices run 0 left, 1 up-left, 2 up, 4
// right, 5 down-right, 6 down.
TEST_F(Menu, SectorsAndDeadZoneOfTheFirstSet) {
    Record(true);
    vel->panelVisible[0] = 0;
    const u32* set = vel->MarkingMenuFunctions[0];
    struct Case {
        i32 dx, dy;
        Calls want;
    } cases[] = {
        {40, 0, {{set[4], 0}}},
        {0, 40, {{set[6], 0}}},
        {-40, 0, {{set[0], 0}}},
        {0, -40, {{set[2], 0}}},
        {20, 20, {{set[5], 0}}},
        {-30, -30, {{set[1], 0}}},
        {0, 0, {}},
        {30, 0, {}},
        {0, 20, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        Up(400, 300, kSide1); // the side button alone: no tip pressure
        EXPECT_EQ(vel->MarkingMenuOpen, 1u);
        // A sample with the button still held moves the pointer, and nothing runs yet.
        Up(400 + c.dx, 300 + c.dy, kSide1);
        Up(400 + c.dx, 300 + c.dy, 0);
        EXPECT_EQ(vel->MarkingMenuOpen, 0u);
        EXPECT_EQ(calls, c.want) << c.dx << "," << c.dy;
    }
    // The item helper agrees with the table of directions.
    vel->markingMenuX = 390;
    vel->markingMenuY = 290;
    EXPECT_EQ(vel->MarkingMenuItemAt(440, 300), 4);
    EXPECT_EQ(vel->MarkingMenuItemAt(420, 320), 5);
    EXPECT_EQ(vel->MarkingMenuItemAt(400, 300), -1);
}

TEST_F(Menu, RefusedNearTheEdgesAndKeysOpenThemToo) {
    Record(true);
    vel->panelVisible[0] = 0;
    // Each place is too near the top, left or bottom edge for the menu to open. Lifting the button
    // between places keeps each case separate.
    for (auto [x, y] : {std::pair{400, 80}, std::pair{100, 300}, std::pair{400, 515}}) {
        Up(x, y, kSide1);
        EXPECT_EQ(vel->MarkingMenuOpen, 0u) << x << "," << y;
        Up(x, y, 0);
    }
    // Comma opens the first set, full stop the second.
    Up(400, 300, 0);
    session.KeyDown(SDLK_COMMA);
    Tick();
    EXPECT_EQ(vel->MarkingMenuOpen, 1u);
    Up(440, 300, 0);
    session.KeyUp(SDLK_COMMA);
    Tick();
    EXPECT_EQ(calls, Calls({{vel->MarkingMenuFunctions[0][4], 0}}));
    calls.clear();
    Up(400, 300, 0);
    session.KeyDown(SDLK_PERIOD);
    Tick();
    EXPECT_EQ(vel->MarkingMenuOpen, 2u);
    Up(400, 340, 0);
    session.KeyUp(SDLK_PERIOD);
    Tick();
    EXPECT_EQ(calls, Calls({{vel->MarkingMenuFunctions[1][6], 0}}));
}

TEST_F(Menu, SwitchesChooseBetweenButtonFunctionsMenusAndNothing) {
    Record(true);
    vel->panelVisible[0] = 0;
    vel->stylusButtons.button1Function = FnUndo;
    vel->stylusButtons.button2Function = FnRedo;
    struct Case {
        u32 runFunctions, menusOn;
        u16 button;
        Calls want;
        u32 opened;
    } cases[] = {
        {1, 1, kSide1, {{FnUndo, 0}}, 0},
        {1, 0, kSide2, {{FnRedo, 0}}, 0},
        {0, 1, kSide2, {}, 2},
        {0, 0, kSide1, {}, 0},
    };
    for (const Case& c : cases) {
        calls.clear();
        vel->stylusButtons.buttonsRunFunctions = c.runFunctions;
        vel->stylusButtons.markingMenuOn = c.menusOn;
        // A nonzero cutout operation shows whether running a button function ends it.
        vel->CutoutOperation = 4;
        Up(400, 300, c.button);
        EXPECT_EQ(vel->MarkingMenuOpen, c.opened);
        Up(400, 300, c.button);
        EXPECT_TRUE(calls.empty()) << "a held button runs nothing yet";
        Up(400, 300, 0);
        EXPECT_EQ(calls, c.want) << c.runFunctions << c.menusOn;
        if (!c.want.empty()) {
            EXPECT_EQ(vel->CutoutOperation, 0u) << "ends like a panel press";
        }
    }
    // The keys open the menus whatever the switches say.
    vel->stylusButtons.buttonsRunFunctions = 1;
    session.KeyDown(SDLK_COMMA);
    Tick();
    EXPECT_EQ(vel->MarkingMenuOpen, 1u);
    session.KeyUp(SDLK_COMMA);
    Tick();
}

TEST_F(Menu, ChoiceEndsACutoutOperation) {
    Record(true);
    vel->panelVisible[0] = 0;
    vel->CutoutOperation = 1;
    Up(400, 300, kSide1);
    Up(440, 300, kSide1);
    Up(440, 300, 0);
    EXPECT_EQ(vel->CutoutOperation, 0u);
}

TEST_F(Menu, FirstSetHoldsThePenTipBack) {
    // The tip is pressed while set 1 is open. Down and Move carry the side bit, so the menu stays
    // open throughout.
    vel->panelVisible[0] = 0;
    Up(400, 300, kSide1);
    ASSERT_EQ(vel->MarkingMenuOpen, 1u);
    Down(420, 300, u16(1 | kSide1));
    Move(430, 310, u16(1 | kSide1));
    EXPECT_EQ(penDown, 0u) << "the tip counts as up while the first set is open";
    EXPECT_EQ(vel->ToolState, u32(ToolIdle));
    EXPECT_EQ(vel->undoHead, nullptr) << "no stroke began";
    Up(430, 310, 0);
}

} // namespace
} // namespace interface_test
