// The loop's wait: it sleeps on the window system until input, ends
// for a window event, gives up after 10 ms while the program has timed work,
// does not sleep before the screen has settled or while the last tick left
// work, and wakes for a partial screen update that SDL presents only at a
// pump.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shell/app/globals.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/graphics_system.h"
#include "tests/harness/harness.h"

namespace {

// The sleep as the tests see it: each call records its time limit and runs
// the test's reaction, which may advance the clock or queue input.
std::vector<i32> sleeps;
std::function<bool(i32)> onSleep;
bool FakeSleep(i32 timeoutMs) {
    sleeps.push_back(timeoutMs);
    if (sleeps.size() > 20) {
        ADD_FAILURE() << "the wait keeps sleeping";
        return false;
    }
    return onSleep ? onSleep(timeoutMs) : false;
}

struct WaitTest : ::testing::Test {
    harness::Session session;
    harness::ProbeProgram program;
    bool (*realSleep)(i32) = events::waitForInput;

    void SetUp() override {
        sleeps.clear();
        onSleep = nullptr;
        events::waitForInput = FakeSleep;
        events::SetWaitingAllowed(true);
    }
    void TearDown() override {
        events::waitForInput = realSleep;
        events::SetWaitingAllowed(false);
        onSleep = nullptr;
    }
    // Ticks the program until the loop may rest: after start, as after any
    // input, the screen settles first. Returns the ticks that took.
    static int Settle(CAbstractProgram& p) {
        int n = 0;
        while (!LoopMayRest(&p) && n < 10) {
            TickProgram(&p);
            n++;
        }
        EXPECT_LE(n, int(kSettleTicks)) << "a quiet program settles in as many ticks";
        return n;
    }
    // A sleep that ends by the timer: the clock moves on by its limit.
    static bool TimesOut(i32 ms) {
        EXPECT_GE(ms, 0) << "a sleep without limit would never end here";
        harness::AdvanceClock(u32(ms < 0 ? 0 : ms));
        return false;
    }
};

TEST_F(WaitTest, SleepsWithoutLimitUntilInputArrives) {
    u32 wakes = events::WakeUps();
    onSleep = [&](i32) {
        harness::AdvanceClock(5000);
        session.MouseMove(40, 50);
        return true;
    };
    InputEvent ev{InputEventKind::Window};
    ASSERT_TRUE(events::ReceiveNextEvent(true, &ev));
    EXPECT_EQ(ev.kind, InputEventKind::MouseMoved);
    EXPECT_EQ(sleeps, std::vector<i32>({-1})) << "one sleep, no time limit";
    EXPECT_EQ(events::WakeUps() - wakes, 1u);
    // Input already queued is taken without sleeping.
    session.MouseMove(41, 50);
    ASSERT_TRUE(events::ReceiveNextEvent(true, &ev));
    EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(WaitTest, WindowEventEndsTheWaitOncePerEvent) {
    session.Activation(false, SDL_APPINPUTFOCUS);
    InputEvent ev{InputEventKind::KeyDown};
    ASSERT_TRUE(events::ReceiveNextEvent(true, &ev));
    EXPECT_EQ(ev.kind, InputEventKind::Window);
    EXPECT_TRUE(sleeps.empty());
    // Not announced again before the pump has taken it: the wait sleeps.
    onSleep = [&](i32) {
        session.KeyDown(SDLK_a);
        return true;
    };
    ASSERT_TRUE(events::ReceiveNextEvent(true, &ev));
    EXPECT_EQ(ev.kind, InputEventKind::KeyDown);
    EXPECT_EQ(sleeps.size(), 1u);
    PumpSDLEvents();
    EXPECT_EQ(penInWindow, 0u);
    // Without waiting, an empty queue answers at once.
    EXPECT_FALSE(events::ReceiveNextEvent(false, &ev));
    EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(WaitTest, TimedWorkWakesTheLoopEvery10Ms) {
    struct Timed : harness::ProbeProgram {
        bool timed = true;
        bool TimedWorkPending() override { return timed; }
    } timed;
    EXPECT_EQ(Settle(timed), int(kSettleTicks)) << "the screen settles after start too";
    timed.ticks = 0;
    onSleep = TimesOut;
    u32 start = harness::Clock();
    // Each wake ticks, and the screen settles anew after it (what the
    // timed tick changed may show only on the tick after): then the next
    // sleep of 10 ms.
    for (int i = 0; i < 10 && sleeps.size() < 3; i++)
        session.Pass(timed);
    EXPECT_EQ(sleeps, std::vector<i32>({10, 10, 10}));
    EXPECT_EQ(timed.ticks, 1 + 2 * int(kSettleTicks)) << "one tick, then the settle, per wake";
    EXPECT_EQ(harness::Clock() - start, 30u);
    // Input during the wait is taken at once and ticks as usual.
    Settle(timed);
    timed.ticks = 0;
    sleeps.clear();
    onSleep = [&](i32 ms) {
        EXPECT_EQ(ms, 10);
        harness::AdvanceClock(3);
        session.KeyDown(SDLK_b);
        return true;
    };
    session.Pass(timed);
    EXPECT_EQ(timed.ticks, 2) << "the pass's tick and the key's";
    EXPECT_EQ(timed.seen.back().lastKeyQueued, 48u);
    EXPECT_EQ(sleeps.size(), 1u) << "after the key, ticks until the screen settles";
    // No timed work left: the same wait has no limit (the next input ends it).
    timed.timed = false;
    Settle(timed);
    sleeps.clear();
    onSleep = [&](i32 ms) {
        EXPECT_EQ(ms, -1);
        timed.mode = 2;
        session.Activation(true, SDL_APPINPUTFOCUS);
        return true;
    };
    session.Pass(timed);
    EXPECT_EQ(sleeps, std::vector<i32>({-1}));
}

TEST_F(WaitTest, WorkLeftByATickRunsTheNextWithoutSleeping) {
    struct Busy : harness::ProbeProgram {
        // Each of the first three ticks leaves work for the next.
        bool WorkLeft() override { return ticks <= 3 || mode != 1; }
    } busy;
    onSleep = [&](i32 ms) {
        EXPECT_EQ(ms, -1) << "nothing timed: a rest until input";
        busy.mode = 2;
        session.Activation(true, SDL_APPINPUTFOCUS);
        return true;
    };
    for (int i = 0; i < 3; i++) {
        session.Pass(busy);
        EXPECT_EQ(busy.ticks, i + 1);
        EXPECT_TRUE(sleeps.empty()) << "pass " << i;
    }
    // Input that arrives meanwhile is handled as usual, one tick per event.
    session.MouseMove(10, 10);
    busy.mode = 1;
    session.Pass(busy);
    EXPECT_TRUE(sleeps.empty()) << "after the move the screen settles first";
    EXPECT_EQ(busy.ticks, 5) << "the pass's tick and the move's";
    session.Pass(busy);
    EXPECT_EQ(sleeps, std::vector<i32>({-1})) << "the work done and settled, the loop rests";
    EXPECT_EQ(busy.ticks, 7) << "the pass's tick and the window event's";
}

TEST_F(WaitTest, DrawingModeWithoutInputDoesNotTick) {
    Settle(program);
    program.ticks = 0;
    onSleep = [&](i32 ms) {
        EXPECT_EQ(ms, -1);
        harness::AdvanceClock(60000);
        // A minute later the window system reports something.
        program.mode = 2;
        session.Activation(true, SDL_APPINPUTFOCUS);
        return true;
    };
    session.Pass(program);
    EXPECT_EQ(program.ticks, 2) << "the pass's own tick and the window event's";
    EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(WaitTest, PartialUpdateIsPumpedToTheScreen) {
    theGraphicsSystem.Flip();
    u8* p = theGraphicsSystem.Lock();
    ASSERT_NE(p, nullptr);
    p[10 * theGraphicsSystem.GetPitch() + 10] ^= 0xFF;
    theGraphicsSystem.Unlock();
    theGraphicsSystem.PresentChanges();
    ASSERT_FALSE(theGraphicsSystem.LastPresentedRects().empty());
    // Two short sleeps, each followed by a pump, then a sleep without limit.
    onSleep = [&](i32 ms) {
        if (ms >= 0) return TimesOut(ms);
        session.KeyDown(SDLK_c);
        return true;
    };
    InputEvent ev{InputEventKind::Window};
    ASSERT_TRUE(events::ReceiveNextEvent(true, &ev));
    EXPECT_EQ(sleeps, std::vector<i32>({17, 17, -1}));
    // Timed work and a pending update: the nearer one sets the sleep.
    sleeps.clear();
    p = theGraphicsSystem.Lock();
    p[20 * theGraphicsSystem.GetPitch() + 20] ^= 0xFF;
    theGraphicsSystem.Unlock();
    theGraphicsSystem.PresentChanges();
    onSleep = TimesOut;
    EXPECT_FALSE(events::ReceiveNextEvent(true, &ev, 10));
    EXPECT_EQ(sleeps, std::vector<i32>({10}));
    sleeps.clear();
    EXPECT_FALSE(events::ReceiveNextEvent(true, &ev, 10));
    EXPECT_EQ(sleeps, std::vector<i32>({7, 3})) << "the pump at 17 ms, then the limit";
}

} // namespace
