// The central object's ticks present only what they changed, and the screen
// still ends up showing exactly the surface after every tick.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "functions/function_table.h"
#include "sheet/packed_frame.h"
#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/tick_timer.h"
#include "tests/harness/harness.h"

namespace {

// The screen as the window system shows it, kept from what each tick sent.
std::vector<u8> Surface() {
    const int w = theGraphicsSystem.GetWidth(), h = theGraphicsSystem.GetHeight();
    std::vector<u8> out(size_t(w) * h);
    const u8* p = theGraphicsSystem.Lock();
    for (int y = 0; y < h; y++)
        std::memcpy(&out[size_t(y) * w], p + y * theGraphicsSystem.GetPitch(), size_t(w));
    theGraphicsSystem.Unlock();
    return out;
}

struct WatchedVel : CVEL {
    std::vector<u8> shown;
    int ticks = 0, mismatches = 0, ticksThatSent = 0;
    std::vector<ScreenRect> lastRects;
    u32 Run() override {
        const u32 presentations = theGraphicsSystem.Presentations();
        u32 r = CVEL::Run();
        ticks++;
        const std::vector<u8> now = Surface();
        const int w = theGraphicsSystem.GetWidth();
        // A tick that presented nothing sent nothing.
        lastRects.clear();
        if (theGraphicsSystem.Presentations() != presentations)
            lastRects = theGraphicsSystem.LastPresentedRects();
        if (!lastRects.empty()) ticksThatSent++;
        for (const ScreenRect& q : lastRects)
            for (int y = q.y; y < q.y + q.h; y++)
                std::memcpy(&shown[size_t(y) * w + q.x], &now[size_t(y) * w + q.x], size_t(q.w));
        if (shown != now) mismatches++;
        return r;
    }
};

// A started program whose ticks are watched.
struct PresentedScreen : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<WatchedVel> vel = std::make_unique<WatchedVel>();

    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
        testing::internal::CaptureStdout();
        bool started = vel->Init() == 1;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started);
    }
    void TearDown() override {
        vel->Shutdown();
        viewZoom = 1.0; // the view is process-wide; leave it as the next test expects
    }
    // The whole surface sent at once: what the screen shows from here on.
    void TakeShownScreen() {
        theGraphicsSystem.Flip();
        vel->shown = Surface();
    }
};

TEST_F(PresentedScreen, EachTickSendsWhatItChangedAndNothingWhenIdle) {
    TakeShownScreen();

    session.Pass(*vel);
    session.MouseMove(300, 200);
    session.Pass(*vel);
    // The zoom key redraws the whole sheet view, which then looks different.
    session.KeyDown(SDLK_KP9);
    session.Pass(*vel);
    session.KeyUp(SDLK_KP9);
    session.Pass(*vel);
    session.Pass(*vel);
    EXPECT_GE(vel->ticks, 5);
    EXPECT_GT(vel->ticksThatSent, 0) << "the zoomed view was never sent";
    EXPECT_EQ(vel->mismatches, 0) << "a change did not reach the screen";
    // A tick after which nothing changed sends nothing.
    session.Pass(*vel);
    EXPECT_TRUE(vel->lastRects.empty());
    EXPECT_EQ(vel->mismatches, 0);
}

TEST_F(PresentedScreen, PlaybackShowsEveryFrameWholeAndAtOnce) {
    // Four frames, each filled with its own ink.
    LayerRecord& layer = vel->Active();
    std::vector<u8> image(vel->SheetBytes());
    for (u32 f = 0; f < 4; f++) {
        std::memset(image.data(), int(64 + f * 8), image.size());
        layer.frames[f] = FrameRef::Make();
        ASSERT_TRUE(layer.frames[f]);
        ASSERT_EQ(layer.frames[f]->Pack(image.data(), u32(image.size())), 1u);
    }
    layer.lastFrame = 3;
    layer.rangeStart = 0;
    layer.rangeEnd = 3;
    TakeShownScreen();

    vel->ExecuteFunction(FnPlayLoop, 0);
    ASSERT_EQ(vel->AppMode, u32(AppModePlayback));
    const int w = theGraphicsSystem.GetWidth();
    const size_t middle = size_t(theGraphicsSystem.GetHeight() / 2) * w + size_t(w / 2);
    std::vector<u8> seen;
    for (int pass = 0; pass < 400 && seen.size() < 6; pass++) {
        session.Pass(*vel);
        // Nothing of a playback tick waits for a later pump; a tick that
        // shows a frame sends the whole screen (one between frames sends
        // nothing).
        ASSERT_EQ(theGraphicsSystem.PresentCheckIn(harness::Clock()), -1);
        ASSERT_LE(vel->lastRects.size(), 1u);
        if (!vel->lastRects.empty()) {
            EXPECT_EQ(vel->lastRects[0].w, w);
        }
        if (seen.empty() || seen.back() != vel->shown[middle]) seen.push_back(vel->shown[middle]);
    }
    EXPECT_EQ(vel->mismatches, 0);
    ASSERT_GE(seen.size(), 5u) << "the frames did not change on screen";
}

// The window's close box with the pointer off the window: the question is
// on the screen before the loop rests for input again.
struct SleepWatch {
    static inline WatchedVel* vel = nullptr;
    static inline harness::Session* session = nullptr;
    static inline std::vector<u32> modes; // AppMode at each rest
    static inline int staleRests = 0;     // rests with the screen behind the surface
    static bool Rest(i32) {
        modes.push_back(vel->AppMode);
        if (vel->shown != Surface()) staleRests++;
        // Something from the window system ends the first rest: the pointer
        // still outside. Every screen rests when its tick leaves nothing to
        // do, so the next rest ends the pass.
        if (modes.size() == 1) {
            session->Activation(false, SDL_APPMOUSEFOCUS);
            return true;
        }
        events::SetWaitingAllowed(false);
        return false;
    }
};

TEST_F(PresentedScreen, ACloseRequestIsAnsweredAtOnceWithThePointerOutside) {
    TakeShownScreen();
    session.Activation(false, SDL_APPMOUSEFOCUS);
    session.RunUntilIdle(*vel);
    ASSERT_EQ(penInWindow, 0u);
    TakeShownScreen();
    const std::vector<u8> before = vel->shown;

    bool (*realWait)(i32) = events::waitForInput;
    SleepWatch::vel = vel.get();
    SleepWatch::session = &session;
    SleepWatch::modes.clear();
    SleepWatch::staleRests = 0;
    events::waitForInput = SleepWatch::Rest;
    events::SetWaitingAllowed(true);
    session.CloseRequest();
    for (int pass = 0; pass < 4 && SleepWatch::modes.empty(); pass++)
        session.Pass(*vel);
    events::waitForInput = realWait;
    events::SetWaitingAllowed(false);

    for (u32 mode : SleepWatch::modes)
        EXPECT_EQ(mode, u32(AppModeQuitDialog))
            << "the loop rested before the close request was answered";
    EXPECT_EQ(SleepWatch::staleRests, 0) << "the question was drawn but not shown";
    EXPECT_EQ(vel->AppMode, u32(AppModeQuitDialog));
    EXPECT_EQ(vel->shown, Surface()) << "the question was drawn but not shown";
    EXPECT_NE(vel->shown, before);
}

} // namespace
