// The single-functions column's icons (tap, hold for the option pop-up, a
// press shared with the panels) and the hover help: the function under the
// pointer for the top bar, and the tooltip after a second of rest, which
// comes while the loop waits for input.
#include "functions/function_table.h"
#include "interface/hover_help.h"
#include "interface/bars.h"
#include "interface/single_column.h"
#include "shell/app/playback.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/screen/raw.h"
#include "tests/interface/interface_fixture.h"

namespace interface_test {
namespace {

using Calls = std::vector<std::pair<u32, u32>>;

struct ColumnIcons : Interface {
    i32 W = 0, H = 0;
    void SetUp() override {
        Interface::SetUp();
        ResetSingleColumn();
        W = i32(screenWidth);
        H = i32(screenHeight);
        Fill({FnToggleLight, FnClear, 0, FnStretchRange});
        Hover(400, 300);
    }
    void TearDown() override {
        ResetSingleColumn();
        Interface::TearDown();
    }
    void Fill(std::vector<u32> list) {
        for (u32 i = 0; i < 256; i++)
            vel->SingleFunctions[i] = i < list.size() ? list[i] : 0;
        vel->CountSingleFunctions();
        vel->singleFunctionsScroll = 0;
    }
    // The middle of column row r.
    i32 RowX() const { return W - 16; }
    static i32 RowY(i32 r) { return 236 + 32 * r + 16; }
    // The pen hovering at (x, y); the pointer is read one tick late.
    void Hover(i32 x, i32 y) {
        session.PenSample(x, y, 0, 0);
        Tick(2);
    }
    // The left part of the top bar, where the hover help is written.
    std::vector<u8> TopBarLeft() { return session.Area(2, 1, 198, 10); }
    // The tooltip's point piece (extending left) is on screen at (x, top);
    // its first columns may carry the name's last letter.
    bool LeftTipAt(i32 x, i32 top) {
        const CRaw& gui = *vel->gui;
        int same = 0, drawn = 0;
        for (i32 r = 0; r < 12; r++)
            for (i32 c = 4; c < 19; c++) {
                const u8 src = gui.pixels[(455 + r) * i32(gui.width) + 655 + c];
                if (src == 1) continue;
                drawn++;
                same += session.PixelAt(x + c, top + r) == src;
            }
        return drawn > 0 && same == drawn;
    }
};

TEST_F(ColumnIcons, TheColumnShowsItsIconsAndThePressedLook) {
    const CRaw& gui = *vel->gui;
    auto iconShown = [&](u32 f, i32 row, i32 look) {
        const FunctionInfo& info = FunctionTable[f];
        int same = 0, drawn = 0;
        for (i32 y = 0; y < 32; y++)
            for (i32 x = 0; x < 32; x++) {
                const u8 src =
                    gui.pixels[(info.iconY + y) * i32(gui.width) + info.iconX + look + x];
                if (src == 1) continue;
                drawn++;
                same += session.PixelAt(W - 32 + x, 236 + 32 * row + y) == src;
            }
        return drawn > 0 && same == drawn;
    };
    EXPECT_TRUE(iconShown(FnToggleLight, 0, 0));
    EXPECT_TRUE(iconShown(FnStretchRange, 3, 0));
    Down(RowX(), RowY(1));
    Tick();
    EXPECT_EQ(vel->PressedFunction, u32(FnClear));
    EXPECT_TRUE(iconShown(FnClear, 1, 960)) << "held: the pressed look";
    Up(RowX(), RowY(1));
}

TEST_F(ColumnIcons, ATapRunsTheIconUnderBothPressAndRelease) {
    Record(true);
    struct Case {
        i32 pressRow;
        i32 releaseX, releaseY;
        Calls want;
        const char* what;
    } cases[] = {
        {0, W - 16, RowY(0), {{FnToggleLight, 0}}, "tap"},
        {0, W - 30, RowY(0) + 15, {{FnToggleLight, 0}}, "released elsewhere on the same icon"},
        {0, W - 16, RowY(1), {}, "released on another icon"},
        {0, W - 100, RowY(0), {}, "released left of the column"},
        {3, W - 16, H - 6, {}, "released below the icon rows"},
        {2, W - 16, RowY(2), {}, "an empty cell"},
    };
    for (const Case& c : cases) {
        calls.clear();
        Hover(RowX(), RowY(c.pressRow));
        Down(RowX(), RowY(c.pressRow));
        Move(c.releaseX, c.releaseY);
        Up(c.releaseX, c.releaseY);
        Tick();
        EXPECT_EQ(calls, c.want) << c.what;
        EXPECT_EQ(vel->PressedFunction, 0u) << c.what;
    }
    // A press on an empty cell that slides onto an icon presses nothing.
    calls.clear();
    Hover(RowX(), RowY(2));
    Down(RowX(), RowY(2));
    Move(RowX(), RowY(3));
    Up(RowX(), RowY(3));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ColumnIcons, AHoldOpensTheOptionPopupAndTheReleaseRunsNothingElse) {
    Record(true);
    Hover(RowX(), RowY(1));
    Down(RowX(), RowY(1));
    Wait(40);
    EXPECT_EQ(vel->OptionPopupOpen, 0u) << "40 ticks are not yet more than 40";
    Wait(1);
    ASSERT_EQ(vel->OptionPopupOpen, 1u);
    EXPECT_EQ(vel->OptionPopupAnchorX, W - 32);
    EXPECT_EQ(vel->OptionPopupAnchorY, 236 + 32 + 16);
    EXPECT_EQ(vel->PressedFunction, 0u);
    Up(RowX(), RowY(1));
    Tick();
    EXPECT_TRUE(calls.empty()) << "lifted on the icon: no caption chosen, nothing runs";
    EXPECT_EQ(vel->OptionPopupOpen, 0u);

    // A function without options keeps its press: the release runs it.
    calls.clear();
    Hover(RowX(), RowY(0));
    Down(RowX(), RowY(0));
    Wait(60);
    EXPECT_EQ(vel->OptionPopupOpen, 0u);
    Up(RowX(), RowY(0));
    EXPECT_EQ(calls, (Calls{{FnToggleLight, 0}}));

    // Held on another icon, the pop-up does not open.
    calls.clear();
    Hover(RowX(), RowY(1));
    Down(RowX(), RowY(1));
    Move(RowX(), RowY(0));
    Wait(60);
    EXPECT_EQ(vel->OptionPopupOpen, 0u);
    Up(RowX(), RowY(0));
    EXPECT_TRUE(calls.empty());
}

// Only a press that began on the column may open the pop-up from left of
// it: a tap on an empty cell before leaves nothing armed for a later panel
// press that slides off its panel onto the sheet.
TEST_F(ColumnIcons, APressThatLeftAPanelOpensNoPopupFromTheColumn) {
    Record(true);
    Hover(RowX(), RowY(2));
    Down(RowX(), RowY(2));
    Up(RowX(), RowY(2));
    Hover(CellX(1), CellY(0));
    Down(CellX(1), CellY(0));
    Move(400, 300);
    Wait(60);
    EXPECT_EQ(vel->OptionPopupOpen, 0u);
    Up(400, 300);
    Tick();
    EXPECT_TRUE(calls.empty());
    // From the column itself, the pen may go left of it and still open it.
    Hover(RowX(), RowY(1));
    Down(RowX(), RowY(1));
    Move(RowX() - 100, RowY(1));
    Wait(60);
    EXPECT_EQ(vel->OptionPopupOpen, 1u);
    Up(vel->OptionPopupAnchorX, vel->OptionPopupAnchorY);
}

TEST_F(ColumnIcons, AReleaseOnTheColumnEndsAPanelPress) {
    Record(true);
    // Panel 0's first cell holds "Toggle Light", as does the column's row 0.
    for (i32 row : {0, 1}) {
        calls.clear();
        Hover(CellX(0), CellY(0));
        Down(CellX(0), CellY(0));
        Move(RowX(), RowY(row));
        Up(RowX(), RowY(row));
        Tick();
        if (row == 0)
            EXPECT_EQ(calls, (Calls{{FnToggleLight, 0}}));
        else
            EXPECT_TRUE(calls.empty());
    }
    // And a panel tap still runs its cell.
    calls.clear();
    Hover(CellX(1), CellY(0));
    Down(CellX(1), CellY(0));
    Up(CellX(1), CellY(0));
    EXPECT_EQ(calls, (Calls{{FnClear, 0}}));
}

TEST_F(ColumnIcons, TheHoverHelpFollowsThePointerAtOnce) {
    std::vector<u32> list(12, FnClear);
    list[0] = FnToggleLight;
    list[11] = FnStretchRange;
    Fill(list); // 12 entries: scrolled at H = 600
    ASSERT_EQ(H, 600);
    struct Case {
        i32 x, y;
        u32 want;
        u8 flag;
        const char* what;
    } cases[] = {
        {W - 16, RowY(0), FnToggleLight, 1, "column row 0"},
        {W - 16, RowY(1), FnClear, 1, "column row 1"},
        {W - 16, H - 36, 0, 0, "the up arrow"},
        {W - 16, H - 20, 0, 0, "the down arrow"},
        {CellX(0), CellY(0), FnToggleLight, 1, "panel cell"},
        {CellX(2), CellY(0), 0, 0, "an empty panel cell"},
        {CellX(0), kPanelY + 4, 0, 0, "the panel's title bar"},
    };
    for (const Case& c : cases) {
        Hover(c.x, c.y);
        EXPECT_EQ(vel->HoverFunction, c.want) << c.what;
        EXPECT_EQ(vel->HoverFlag, c.flag) << c.what;
        EXPECT_EQ(vel->HighlightedFunction, c.want) << c.what;
    }
    // Over the sheet nothing is highlighted and the top bar shows no help;
    // the function found last is kept.
    Hover(CellX(1), CellY(0));
    Hover(400, 400);
    EXPECT_EQ(vel->HoverFlag, 0u);
    EXPECT_EQ(vel->HighlightedFunction, 0u);
    EXPECT_EQ(vel->HoverFunction, u32(FnClear));
    // The top bar draws before the hover help runs: it shows the function
    // from the next tick on.
    Tick();
    const std::vector<u8> plain = TopBarLeft();
    Hover(CellX(1), CellY(0));
    EXPECT_EQ(vel->HoverFlag, 1u);
    Tick();
    EXPECT_NE(TopBarLeft(), plain) << "the top bar names the function under the pointer";
}

// The hover help of a play icon says what a tap on it does: the top bar
// under the pointer names playback, and the tap starts that playback.
TEST_F(ColumnIcons, APlayIconsHelpSaysWhatItsTapDoes) {
    Layer("oooo");
    struct Case {
        u32 function;
        u32 kind;
        const char* says;
    } cases[] = {
        {FnGotoInputNumber, PlayThisViewLoop, "again and again"},
        {FnGotoLastInput, PlayThisViewLoopReverse, "again and again, backwards"},
        {FnPlayLoop, PlayLoop, "again and again"},
        {FnPlayOnce, PlayOnce, "once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FunctionTable[c.function].name);
        Fill({c.function});
        Hover(RowX(), RowY(0));
        ASSERT_EQ(vel->HoverFunction, c.function);
        TopBarInputs in;
        in.hoverFunction = vel->HoverFlag == 1 ? vel->HoverFunction : 0;
        in.appMode = vel->AppMode;
        char text[256], help[256];
        TopBarMessage(in, text, sizeof text, help, sizeof help);
        const std::string line = std::string(text) + help;
        EXPECT_NE(line.find(": Play my animation"), std::string::npos) << line;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_EQ(line.find("Input"), std::string::npos) << line;
        EXPECT_EQ(line.find("Jump"), std::string::npos) << line;

        Down(RowX(), RowY(0));
        Up(RowX(), RowY(0));
        EXPECT_EQ(vel->AppMode, u32(AppModePlayback));
        EXPECT_EQ(vel->PlayKind, c.kind);
        session.Tap(SDLK_ESCAPE);
        session.RunUntilIdle(*vel);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
}

TEST_F(ColumnIcons, TheTooltipComesAfterOneSecondOfRestAndGoesWithAnyMove) {
    Hover(RowX(), RowY(1));
    Wait(100);
    EXPECT_EQ(vel->HoverTipShown, 0u) << "100 ticks are not yet more than 100";
    // Rest is counted in timer ticks: one more tick after a long wait is
    // enough, however few times the handler ran.
    Wait(1);
    EXPECT_EQ(vel->HoverTipShown, 1u);
    Tick();
    ASSERT_EQ(vel->HoverTipDrawn, 1u);
    // In the column it extends to the left of its point (W - 12, row middle).
    const i32 w = i32(vel->TextWidth(FunctionTable[FnClear].name)) - 2;
    EXPECT_EQ(vel->HoverTipRectX, W - 12 - w - 32);
    EXPECT_EQ(vel->HoverTipRectY, RowY(1));
    EXPECT_TRUE(LeftTipAt(W - 12 - 19, RowY(1) - 16));

    // One pixel of movement takes it away and restarts the wait.
    Hover(RowX() - 1, RowY(1));
    Tick();
    EXPECT_EQ(vel->HoverTipShown, 0u);
    EXPECT_EQ(vel->HoverTipDrawn, 0u);
    EXPECT_FALSE(LeftTipAt(W - 12 - 19, RowY(1) - 16));
    Wait(60);
    EXPECT_EQ(vel->HoverTipShown, 0u);
    Wait(41);
    EXPECT_EQ(vel->HoverTipShown, 1u);

    // A panel cell whose centre lies at x 399 or less: it extends right.
    Hover(CellX(1), CellY(0));
    Wait(101);
    Tick();
    ASSERT_EQ(vel->HoverTipDrawn, 1u);
    EXPECT_EQ(vel->HoverTipRectX, CellX(1));
    // The pen going down takes it away too.
    Down(CellX(1), CellY(0));
    Tick();
    EXPECT_EQ(vel->HoverTipShown, 0u);
    EXPECT_EQ(vel->HoverTipDrawn, 0u);
    Up(CellX(1), CellY(0));
}

// With the pen resting on an icon and no input at all, the drawing mode's
// wait is woken every 10 ms until the tooltip is on screen, then waits for
// input again; a move that takes it away wakes it until the screen is
// clean.
TEST_F(ColumnIcons, TheTooltipComesWhileTheLoopWaitsForInput) {
    static std::vector<i32> sleeps;
    static bool waitedForInput;
    bool (*realSleep)(i32) = events::waitForInput;
    events::waitForInput = [](i32 ms) {
        sleeps.push_back(ms);
        if (ms < 0) {
            waitedForInput = true;
            events::SetWaitingAllowed(false);
        } else
            harness::AdvanceClock(u32(ms));
        return false;
    };
    auto rest = [&](int passes) {
        sleeps.clear();
        waitedForInput = false;
        events::SetWaitingAllowed(true);
        for (int i = 0; i < passes && !waitedForInput; i++)
            Tick();
        events::SetWaitingAllowed(false);
    };
    Hover(RowX(), RowY(0));
    rest(600);
    EXPECT_EQ(vel->HoverTipDrawn, 1u);
    // Until the tooltip is drawn every rest is bounded by the 10-ms wake;
    // after it the loop waits for input (a pending screen update may still
    // end one wait sooner).
    ASSERT_GE(sleeps.size(), 100u);
    for (size_t i = 0; i < 100; i++)
        ASSERT_TRUE(sleeps[i] >= 0 && sleeps[i] <= i32(kTimedWorkWakeMs)) << i;
    EXPECT_EQ(sleeps.back(), -1);
    EXPECT_FALSE(vel->TimedWorkPending()) << "nothing timed once it is shown";

    // Moved off the icons: the tooltip goes without further input.
    session.PenSample(400, 300, 0, 0);
    rest(20);
    EXPECT_EQ(vel->HoverTipDrawn, 0u);
    EXPECT_FALSE(LeftTipAt(W - 12 - 19, RowY(0) - 16));
    EXPECT_EQ(sleeps.back(), -1);
    EXPECT_FALSE(vel->TimedWorkPending());

    // The top bar's help follows the pointer off an icon with no further
    // input, before any tooltip came.
    const std::vector<u8> plain = TopBarLeft();
    session.PenSample(RowX(), RowY(1), 0, 0);
    rest(3);
    ASSERT_NE(TopBarLeft(), plain);
    session.PenSample(400, 300, 0, 0);
    rest(20);
    EXPECT_EQ(vel->HoverTipDrawn, 0u);
    EXPECT_EQ(TopBarLeft(), plain);
    EXPECT_EQ(sleeps.back(), -1);
    events::waitForInput = realSleep;
}

} // namespace
} // namespace interface_test
