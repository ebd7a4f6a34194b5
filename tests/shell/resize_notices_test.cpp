// A window manager tells of every step of a drag of the window's corner.
// Steps queued together are one mode, the latest's, and leave the program
// as handling each in turn does: the same sizes and the same screen. A
// notice of the size the screen already has sets no mode.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"

namespace {

struct ResizeNotices : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel = std::make_unique<CVEL>();

    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
        testing::internal::CaptureStdout();
        const bool started = vel->Init() == 1;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started);
        session.Activation(true, SDL_APPMOUSEFOCUS);
    }
    void TearDown() override { vel->Shutdown(); }

    struct End {
        u32 screenW, screenH, viewW, viewH;
        i32 surfaceW, surfaceH, mapW, bottom;
        std::vector<u8> screen;
        size_t modes;
    };
    // Passes until the screen has settled, then what the program ended
    // with; `out` is what it printed meanwhile, one line for each mode.
    End Settled() {
        for (int i = 0; i < 20; i++)
            session.Pass(*vel);
        const std::string out = testing::internal::GetCapturedStdout();
        End e{screenWidth,
              screenHeight,
              viewWidth,
              viewHeight,
              theGraphicsSystem.GetWidth(),
              theGraphicsSystem.GetHeight(),
              pointerMapRect.width,
              boardBottom,
              session.Area(0, 0, theGraphicsSystem.GetWidth(), theGraphicsSystem.GetHeight()),
              0};
        for (size_t at = out.find("resizing to"); at != std::string::npos;
             at = out.find("resizing to", at + 1))
            e.modes++;
        return e;
    }
};

TEST_F(ResizeNotices, NoticesQueuedTogetherEndAsEachInTurnDoes) {
    const int steps[][2] = {{900, 650}, {1000, 700}, {640, 480}, {1100, 760}};

    testing::internal::CaptureStdout();
    for (const auto& st : steps) {
        session.Resize(st[0], st[1]);
        session.Pass(*vel);
    }
    const End inTurn = Settled();

    session.Resize(800, 600);
    testing::internal::CaptureStdout();
    Settled();

    testing::internal::CaptureStdout();
    for (const auto& st : steps)
        session.Resize(st[0], st[1]);
    const End together = Settled();

    EXPECT_EQ(inTurn.modes, 4u);
    EXPECT_EQ(together.modes, 1u) << "one mode for the notices queued together";
    EXPECT_EQ(together.screenW, 1100u);
    EXPECT_EQ(together.screenH, 760u);
    EXPECT_EQ(together.screenW, inTurn.screenW);
    EXPECT_EQ(together.screenH, inTurn.screenH);
    EXPECT_EQ(together.viewW, inTurn.viewW);
    EXPECT_EQ(together.viewH, inTurn.viewH);
    EXPECT_EQ(together.surfaceW, inTurn.surfaceW);
    EXPECT_EQ(together.surfaceH, inTurn.surfaceH);
    EXPECT_EQ(together.mapW, inTurn.mapW);
    EXPECT_EQ(together.bottom, inTurn.bottom);
    ASSERT_EQ(together.screen.size(), inTurn.screen.size());
    size_t differing = 0;
    for (size_t i = 0; i < inTurn.screen.size(); i++)
        differing += together.screen[i] != inTurn.screen[i];
    EXPECT_EQ(differing, 0u) << "the screens differ";
}

// Each notice is handled in a pass of its own, as one that comes late is.
// In full screen a mode is set through a window of the new size, and a
// window manager tells of that window after the program is back in full
// screen: the notice is of the mode's own size and must start no further
// mode, nor may one that comes after F9 back. A window below the smallest
// screen is not the screen's size even when the screen is the smallest:
// its mode asks the window back.
TEST_F(ResizeNotices, ANoticeOfTheScreensOwnSizeSetsNoMode) {
    const int w0 = theGraphicsSystem.GetWidth(), h0 = theGraphicsSystem.GetHeight();
    const int minW = int(kMinScreenWidth), minH = int(kMinScreenHeight);
    ASSERT_EQ(w0, minW) << "the cases below the smallest start at the smallest";
    ASSERT_EQ(h0, minH);
    using Size = std::array<int, 2>;
    struct Case {
        const char* name;
        bool full;
        std::vector<Size> notices, afterF9Back;
        size_t modes;
        Size end;
    };
    const Case cases[] = {
        {"in a window, the screen's size", false, {{w0, h0}}, {}, 0, {w0, h0}},
        {"in full screen, the screen's size", true, {{w0, h0}}, {{w0, h0}}, 0, {w0, h0}},
        {"in full screen, a new size and the notices of its window",
         true,
         {{1000, 700}, {1000, 700}, {1000, 700}},
         {{1000, 700}},
         1,
         {1000, 700}},
        {"in a window, a new size told again",
         false,
         {{1000, 700}, {1000, 700}},
         {},
         1,
         {1000, 700}},
        {"in a window, below the smallest", false, {{minW - 40, minH - 30}}, {}, 1, {minW, minH}},
    };
    const auto notify = [&](const std::vector<Size>& notices) {
        for (const Size& n : notices) {
            session.Resize(n[0], n[1]);
            session.Pass(*vel);
        }
    };
    const auto f9 = [&](u8 full) {
        session.Tap(SDLK_F9);
        session.Pass(*vel);
        EXPECT_EQ(fullScreen, full);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in a window of the first size.
        notify({{w0 + 10, h0 + 10}, {w0, h0}});
        ASSERT_EQ(fullScreen, 0u);
        ASSERT_EQ(theGraphicsSystem.GetWidth(), w0);

        testing::internal::CaptureStdout();
        if (c.full) f9(1);
        notify(c.notices);
        if (c.full) f9(0);
        notify(c.afterF9Back);
        const End end = Settled();
        EXPECT_EQ(end.modes, c.modes) << "modes set";
        EXPECT_EQ(end.surfaceW, c.end[0]);
        EXPECT_EQ(end.surfaceH, c.end[1]);
        EXPECT_EQ(end.screenW, u32(c.end[0]));
        EXPECT_EQ(end.screenH, u32(c.end[1]));
    }
}

} // namespace
