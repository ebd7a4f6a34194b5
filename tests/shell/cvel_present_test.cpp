// The central object's ticks present only what they changed, and the screen
// still ends up showing exactly the surface after every tick.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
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
        u32 r = CVEL::Run();
        ticks++;
        const std::vector<u8> now = Surface();
        const int w = theGraphicsSystem.GetWidth();
        lastRects = theGraphicsSystem.LastPresentedRects();
        if (!lastRects.empty()) ticksThatSent++;
        for (const ScreenRect& q : lastRects)
            for (int y = q.y; y < q.y + q.h; y++)
                std::memcpy(&shown[size_t(y) * w + q.x], &now[size_t(y) * w + q.x], size_t(q.w));
        if (shown != now) mismatches++;
        return r;
    }
};

TEST(PresentedScreen, EachTickSendsWhatItChangedAndNothingWhenIdle) {
    harness::Session session;
    harness::Installation installation;
    sheetWidth = 720;
    sheetHeight = 576;
    auto vel = std::make_unique<WatchedVel>();
    testing::internal::CaptureStdout();
    bool started = vel->Init() == 1;
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    theGraphicsSystem.Flip();
    vel->shown = Surface();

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
    vel->Shutdown();
    viewZoom = 1.0; // the view is process-wide; leave it as the next test expects

}

} // namespace
