/*
 * Tests of the shell's main loop, run through a harness session that queues input and runs loop
 * passes over a probe program; the probe counts its ticks and records what each tick saw. The
 * tests check ticks per pass and per event, how minimising, focus loss, resizing and close
 * requests act on the shell's globals, and that TickProgram is not re-entered. They also check
 * that running out of memory in a tick or an event gives up only that work while the loop goes on,
 * along with the idle sleep and unknown SDL events.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "shell/app/globals.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/memory_reserve.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"
#include "tests/harness/harness.h"

namespace {

// gtest builds a new LoopTest for each test, so every test starts with its own session and its own
// probe program.
struct LoopTest : ::testing::Test {
    harness::Session session;
    harness::ProbeProgram program;
};

TEST_F(LoopTest, DrawingModeTicksOncePerEventAndOnceAPass) {
    session.Pass(program);
    EXPECT_EQ(program.ticks, 1) << "no input: only the pass's own tick";
    session.MouseMove(10, 10);
    session.KeyDown(SDLK_a);
    session.KeyUp(SDLK_a);
    session.Pass(program);
    // One tick from the first pass, then in the second pass the pass's own tick plus one per
    // queued event (move, key down, key up): 1 + 1 + 3 = 5.
    EXPECT_EQ(program.ticks, 1 + 1 + 3);
    // Each event's tick saw that event and no later one.
    EXPECT_EQ(program.seen[2].pointerX, 10);
    // seen[0] is the first pass and seen[1] the second pass's own tick, so seen[2] follows the
    // mouse move and has no key yet, while seen[3] follows the key down.
    EXPECT_EQ(program.seen[2].lastKeyQueued, 0u);
    EXPECT_EQ(program.seen[3].lastKeyQueued, 30u);
}

TEST_F(LoopTest, MinimisedWindowStopsTicksUntilRestored) {
    // Losing SDL_APPACTIVE stands for a minimised window, which clears appActive and stops
    // ticking.
    session.Activation(false, SDL_APPACTIVE);
    session.Pass(program);
    int ticks = program.ticks;
    EXPECT_EQ(appActive, 0u);
    u32 slept = harness::SleptMs();
    for (int i = 0; i < 3; i++)
        session.Pass(program);
    EXPECT_EQ(program.ticks, ticks);
    // Three inactive passes at 20 ms each add up to 60 ms of sleep.
    EXPECT_EQ(harness::SleptMs() - slept, 60u) << "20 ms per inactive pass";
    theTickTimer.playTicks = 7;
    session.Activation(true, SDL_APPACTIVE);
    session.Pass(program);
    session.Pass(program);
    EXPECT_EQ(appActive, 1u);
    // Restoring the window asks for the whole screen to be drawn again and leaves the cursor at
    // -1.
    EXPECT_EQ(redrawAll, 1u);
    EXPECT_GT(program.ticks, ticks);
    EXPECT_EQ(currentCursor, -1);
}

TEST_F(LoopTest, FocusLossKeepsTicking) {
    session.Activation(false, SDL_APPINPUTFOCUS);
    session.Pass(program);
    session.Pass(program);
    // Losing only input focus leaves appActive set, so ticks go on, but pen and mouse both count
    // as outside the window.
    EXPECT_EQ(appActive, 1u);
    EXPECT_EQ(penInWindow, 0u);
    EXPECT_EQ(mouseInWindow, 0u);
    EXPECT_GE(program.ticks, 2);
}

TEST_F(LoopTest, ResizeKeepsWithinTheAcceptedSizes) {
    struct {
        int w, h;
        u32 wantW, wantH;
    } cases[] = {{640, 480, 800, 600}, {1000, 700, 1000, 700}, {4000, 3000, 3000, 2500}};
    for (auto c : cases) {
        session.Resize(c.w, c.h);
        session.Pass(program);
        EXPECT_EQ(screenWidth, c.wantW);
        EXPECT_EQ(screenHeight, c.wantH);
        // The view is the screen less 80 in width and 24 in height; for 1000x700 that is 920x676.
        EXPECT_EQ(viewWidth, c.wantW - 80);
        EXPECT_EQ(viewHeight, c.wantH - 24);
        EXPECT_EQ(theGraphicsSystem.GetWidth(), i32(c.wantW));
        EXPECT_EQ(pointerMapRect.width, i32(c.wantW));
        EXPECT_EQ(boardBottom, i32(c.wantH));
        EXPECT_EQ(redrawAll, 1u);
        // Cleared so that the next case's expectation of 1 can only come from that case's resize.
        redrawAll = 0;
    }
}

TEST_F(LoopTest, CloseRequestEndsTheLoopThroughTheTick) {
    session.CloseRequest();
    bool goOn = session.Pass(program);
    // The pump after the window event's tick notices the request; the next
    // tick acts on it.
    if (goOn) goOn = session.Pass(program);
    EXPECT_FALSE(goOn);
    EXPECT_EQ(quitFlag, 1u);
    EXPECT_EQ(program.inRun, 1u) << "no tick starts after the last one";
    int ticks = program.ticks;
    // After quitFlag is set, a direct TickProgram call does not run the program.
    TickProgram(&program);
    EXPECT_EQ(program.ticks, ticks);
}

TEST_F(LoopTest, TickIsNotReentered) {
    struct Reentrant : harness::ProbeProgram {
        // Run calls TickProgram on itself; the nested call must return without ticking, so ticks
        // ends at 1 and inRun is cleared afterwards.
        u32 Run() override {
            ticks++;
            TickProgram(this); // a tick asked for from inside a tick
            return 1;
        }
    } nested;
    TickProgram(&nested);
    EXPECT_EQ(nested.ticks, 1);
    EXPECT_EQ(nested.inRun, 0u);
}

TEST_F(LoopTest, ATickThatRunsOutOfMemoryIsGivenUpAndTheLoopGoesOn) {
    struct Hungry : harness::ProbeProgram {
        u32 Run() override {
            // Only the first tick throws; the second pass's tick succeeds, giving ticks == 2.
            if (ticks++ == 0) throw std::bad_alloc();
            return 1;
        }
    } hungry;
    // Cleared beforehand so that the 1 checked afterwards comes from the recovery.
    redrawAll = 0;
    testing::internal::CaptureStdout();
    TickProgram(&hungry);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Not enough memory to finish a tick"), std::string::npos) << out;
    EXPECT_EQ(hungry.inRun, 0u);
    EXPECT_EQ(quitFlag, 0u);
    EXPECT_EQ(redrawAll, 1u) << "the next tick draws the screen again";
    session.Pass(hungry);
    EXPECT_EQ(hungry.ticks, 2);
}

// No headroom left for a new mode: a resize and a full screen toggle are
// refused before SDL is asked (what runs out below SDL may end the
// process), the sizes in force stay those of the surface, and the loop goes
// on; once there is room again both are granted.
TEST_F(LoopTest, WithoutRoomForANewModeTheWindowKeepsItsSizeAndMode) {
    // A headroom of 2^56 bytes cannot be met, so every new video mode is refused.
    ASSERT_TRUE(memory_reserve::Install(memory_reserve::kReserveBytes, size_t(1) << 56));
    const int ticks = program.ticks;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    session.Resize(1000, 750);
    session.Pass(program);
    // A refused toggle returns 0 and leaves fullScreen at 0.
    EXPECT_EQ(theGraphicsSystem.ToggleFullScreen(), 0u);
    session.Pass(program);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Couldn't set 1000x750x8 video mode: Out of memory"), std::string::npos)
        << err;
    EXPECT_NE(err.find("Couldn't switch to full screen: Out of memory"), std::string::npos) << err;
    EXPECT_EQ(fullScreen, 0u);
    EXPECT_EQ(theGraphicsSystem.GetWidth(), 800);
    EXPECT_EQ(theGraphicsSystem.GetHeight(), 600);
    EXPECT_EQ(screenWidth, 800u);
    EXPECT_EQ(screenHeight, 600u);
    EXPECT_EQ(viewWidth, 720u);
    EXPECT_EQ(pointerMapRect.width, 800);
    EXPECT_EQ(boardBottom, 600);
    EXPECT_EQ(quitFlag, 0u);
    EXPECT_GE(program.ticks, ticks + 2) << "the loop goes on";
    // With the reserve removed, the same resize and toggle are granted below.
    memory_reserve::Remove();

    session.Resize(1000, 750);
    session.Pass(program);
    EXPECT_EQ(theGraphicsSystem.GetWidth(), 1000);
    EXPECT_EQ(screenHeight, 750u);
    ASSERT_EQ(theGraphicsSystem.ToggleFullScreen(), 1u);
    EXPECT_EQ(fullScreen, 1u);
    // A second toggle goes back to a window and also reports success.
    EXPECT_EQ(theGraphicsSystem.ToggleFullScreen(), 1u);
    EXPECT_EQ(fullScreen, 0u);
}

// Events are handled outside any tick; memory that runs out while one is
// handled gives up the rest of the pass, as a tick is given up, and the
// loop goes on with the whole screen drawn again.
TEST_F(LoopTest, AnEventThatRunsOutOfMemoryIsGivenUpAndTheLoopGoesOn) {
    ASSERT_TRUE(memory_reserve::Install());
    // Every event handed to this handler throws bad_alloc.
    events::InstallHandler([](const InputEvent&) -> int { throw std::bad_alloc(); });
    session.MouseMove(10, 10);
    session.MouseMove(20, 10);
    redrawAll = 0;
    // Redraw is cleared and the screen flipped first, so the rectangles presented afterwards come
    // only from the recovery.
    theGraphicsSystem.Flip();
    testing::internal::CaptureStdout();
    bool goOn = false;
    // The bad_alloc must not escape Pass.
    EXPECT_NO_THROW(goOn = session.Pass(program));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(goOn);
    EXPECT_NE(out.find("Not enough memory to handle an event"), std::string::npos) << out;
    EXPECT_TRUE(memory_reserve::Short()) << "the reserve was let go";
    EXPECT_EQ(redrawAll, 1u);
    EXPECT_EQ(quitFlag, 0u);
    theGraphicsSystem.PresentChanges();
    ASSERT_EQ(theGraphicsSystem.LastPresentedRects().size(), 1u);
    EXPECT_EQ(theGraphicsSystem.LastPresentedRects()[0].w, 800) << "the whole screen goes again";
    // The event after the one given up is handled with the next pass.
    InstallTabletHandlers();
    const int ticks = program.ticks;
    session.Pass(program);
    EXPECT_GT(program.ticks, ticks);
    EXPECT_EQ(program.seen.back().pointerX, 20);
    memory_reserve::Remove();
}

TEST_F(LoopTest, IdleSleepIsOneShot) {
    struct Sleepy : harness::ProbeProgram {
        u32 Run() override {
            // idleSleep is set in the first tick only; two polling passes sleeping 5 ms in all
            // show that the sleep is taken once and not repeated.
            if (ticks++ == 0) idleSleep = 1;
            return 1;
        }
    } sleepy;
    sleepy.mode = 2; // a polling mode
    u32 before = harness::SleptMs();
    session.Pass(sleepy);
    session.Pass(sleepy);
    EXPECT_EQ(harness::SleptMs() - before, 5u);
}

TEST_F(LoopTest, UnknownSDLEventIsReported) {
    SDL_Event e = {};
    // SDL_USEREVENT is outside the event types the handler knows, so it goes to the report on
    // stdout.
    e.type = SDL_USEREVENT;
    testing::internal::CaptureStdout();
    HandleSDLEvent(e);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("unhandled event"), std::string::npos);
}

} // namespace
