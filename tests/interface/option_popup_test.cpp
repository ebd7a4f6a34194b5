// The option pop-up: which caption a drag chooses, on either side of the
// icon, and what each row runs with its argument.
#include <cmath>

#include "gfx/regions.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/screen/raw.h"
#include "tests/interface/interface_fixture.h"

namespace interface_test {
namespace {

using Popup = Interface;
using Calls = std::vector<std::pair<u32, u32>>;

// Holds cell (r, c) until the pop-up opens, drags the pen by (dx, dy) from
// the anchor and lifts it there.
struct Drag {
    i32 r, c;
    i32 dx, dy;
    Calls want;
    const char* what;
};

void RunDrags(Popup& t, const Drag* drags, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const Drag& d = drags[i];
        Popup::calls.clear();
        t.Down(Popup::CellX(d.c) + (t.vel->FunctionPanels[0].x - Popup::kPanelX),
               Popup::CellY(d.r));
        t.Wait(41);
        ASSERT_EQ(t.vel->OptionPopupOpen, 1u) << d.what;
        const i32 ax = t.vel->OptionPopupAnchorX, ay = t.vel->OptionPopupAnchorY;
        t.Move(ax + d.dx, ay + d.dy);
        t.Up(ax + d.dx, ay + d.dy);
        EXPECT_EQ(Popup::calls, d.want) << d.what;
        EXPECT_EQ(t.vel->OptionPopupOpen, 0u) << d.what;
    }
}

TEST_F(Popup, DragDirectionChoosesTheVariant) {
    Record(true);
    const Drag drags[] = {
        {0, 1, 60, -60, {{FnClear, 0}}, "up and right: frame"},
        {0, 1, 80, 0, {{FnClear, 1}}, "straight right, far enough: range"},
        {0, 1, 60, 0, {}, "straight right, not far enough"},
        {0, 1, 60, 60, {{FnClear, 2}}, "down and right: all"},
        {0, 1, 16, 16, {}, "lifted over the icon"},
        {0, 1, 0, -80, {}, "straight up"},
        {0, 1, 0, 80, {}, "straight down"},
        {1, 0, 80, 0, {{FnStretchRange, 1}}, "stretch on 3's"},
        {1, 2, 60, -60, {{FnSetSoundStart, 0}}, "sound start at this frame"},
        {1, 2, 80, 0, {{FnSetSoundStart, 1}}, "sound start at a typed frame"},
        {1, 2, 60, 60, {}, "the empty caption"},
    };
    RunDrags(*this, drags, std::size(drags));
}

TEST_F(Popup, IconsNearTheRightOpenTheCaptionsToTheLeft) {
    Record(true);
    vel->FunctionPanels[0].x = 568; // "Clear" at x 600
    Tick();
    const Drag drags[] = {
        {0, 1, -40, -40, {{FnClear, 0}}, "up and left"},
        {0, 1, -33, 0, {{FnClear, 1}}, "left past ax - 32"},
        {0, 1, -32, 0, {}, "left to ax - 32 only"},
        {0, 1, -17, 20, {{FnClear, 2}}, "down and left past ax - 16"},
        {0, 1, -16, 20, {}, "down and left to ax - 16 only"},
    };
    RunDrags(*this, drags, std::size(drags));
    EXPECT_EQ(vel->OptionPopupRect[0], 600 - 112 - 20);
}

TEST_F(Popup, ScaleRowSetsTheModeAndScalesWithArgument1) {
    Record(true);
    vel->ScaleKeyOverride = 1;
    const Drag drags[] = {{1, 1, 60, 60, {{FnScaleCutout, 1}}, "squash"}};
    RunDrags(*this, drags, 1);
    EXPECT_EQ(vel->CutoutScaleMode, 2u);
    EXPECT_EQ(vel->ScaleKeyOverride, 0u);
}

TEST_F(Popup, OpenPopupDrawsCaptionsAndFrame) {
    Down(CellX(1), CellY(0));
    Wait(41);
    Move(vel->OptionPopupAnchorX + 80, vel->OptionPopupAnchorY);
    Tick();
    const i32 ax = vel->OptionPopupAnchorX, ay = vel->OptionPopupAnchorY;
    const i32 x0 = ax + 64;
    EXPECT_EQ(vel->OptionPopupChoice, 2u);
    // The chosen caption's left end is drawn in the highlighted style.
    const CRaw& gui = *vel->gui;
    const gfxregion::Rect& lit = gfxregion::kCaptionBarLeft1;
    int same = 0, drawn = 0;
    for (i32 r = 0; r < 16; r++)
        for (i32 c = 0; c < 16; c++) {
            const u8 src = gui.pixels[(lit.y + r) * i32(gui.width) + lit.x + c];
            if (src == 1) continue;
            drawn++;
            same += session.PixelAt(x0 + c, ay - 8 + r) == src;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_GE(same, drawn * 3 / 4) << "the frame may cover a few of its pixels";
    Up(ax, ay);
}

// The hold opens the pop-up with the pen resting and shows it without
// further input: the drawing mode's wait wakes every 10 ms while a press on
// an icon is counting, and the tick that opens the pop-up leaves its drawing
// to the next one, which the loop runs at once.
TEST_F(Popup, RestingPenOpensThePopupWithoutFurtherInput) {
    Down(CellX(1), CellY(0));
    EXPECT_TRUE(vel->TimedWorkPending());
    static std::vector<i32> sleeps;
    sleeps.clear();
    bool (*realSleep)(i32) = events::waitForInput;
    // A sleep that ends by its time limit; one without a limit (nothing is
    // left to do) would wait for input that never comes: it ends the waiting.
    events::waitForInput = [](i32 ms) {
        sleeps.push_back(ms);
        if (ms < 0)
            events::SetWaitingAllowed(false);
        else
            harness::AdvanceClock(u32(ms));
        return false;
    };
    events::SetWaitingAllowed(true);
    for (int i = 0; i < 150 && !vel->OptionPopupOpen; i++)
        Tick();
    ASSERT_EQ(vel->OptionPopupOpen, 1u);
    // Where the middle caption will be, as the screen shows it now.
    const i32 x0 = vel->OptionPopupAnchorX + 64, y0 = vel->OptionPopupAnchorY - 8;
    auto captionArea = [&] { return session.Area(x0, y0, 80, 16); };
    const std::vector<u8> before = captionArea();
    Tick();
    events::SetWaitingAllowed(false);
    events::waitForInput = realSleep;
    EXPECT_NE(captionArea(), before) << "the captions are drawn without input";
    // Every rest on the way is bounded by the 10 ms wake (a pending screen
    // update may end one sooner); none waited for input.
    ASSERT_GE(sleeps.size(), 5u);
    for (size_t i = 0; i < sleeps.size(); i++) {
        EXPECT_GE(sleeps[i], 0) << i;
        EXPECT_LE(sleeps[i], i32(kTimedWorkWakeMs)) << i;
    }
    EXPECT_FALSE(vel->TimedWorkPending()) << "nothing timed once it is open";
    Up(CellX(1), CellY(0));
    // The pen resting on the icon now waits for its tooltip; away from the
    // icons nothing of the press is left timed.
    session.PenSample(400, 300, 0, 0);
    Tick(3);
    EXPECT_FALSE(vel->TimedWorkPending());
}

} // namespace
} // namespace interface_test
