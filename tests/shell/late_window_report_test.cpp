// A busy X server or a slow window manager may tell of the window's new
// size and place after a change of mode or size long after the last of the
// whole-surface re-sends: until then the pointer's place is read as if in the
// old window. Once the new geometry is told, the program's pointer, and in
// full screen the pen's sprite, stand where the pointer that never moved is.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"

namespace {

constexpr u32 kStartClock = 700000;
// Later than the last fixed re-send after a change.
constexpr u32 kToldAfterMs = 1500;

struct Geometry {
    int x, y, w, h;
};

// A 1920 x 1200 display with the pointer still at (900, 500) on it, and a
// server that answers for the window's geometry before a change of mode or
// size until kToldAfterMs after it, when it sends the window's configure
// notice. The in-process screen is on SDL's dummy driver: every change of
// mode or size the program makes is taken here as one of an X window.
struct SlowServer {
    static inline SlowServer* current = nullptr;
    int pointerX = 900, pointerY = 500;
    Geometry shown{}, next{};
    bool holding = false; // a change the server has still to tell of
    bool noticeWaits = false;
    u32 toldAt = 0;
    // The mode last seen: full screen, width, height.
    u32 mode[3] = {};
    bool rested = false;

    static void Mode(u32 out[3]) {
        out[0] = fullScreen;
        out[1] = u32(theGraphicsSystem.GetWidth());
        out[2] = u32(theGraphicsSystem.GetHeight());
    }
    void Settle(Geometry g) {
        shown = g;
        holding = noticeWaits = false;
        Mode(mode);
    }
    // What an X window's change of mode or size starts: the re-sends.
    // True when the program changed mode since the last look.
    bool Follow() {
        u32 now[3];
        Mode(now);
        if (now[0] == mode[0] && now[1] == mode[1] && now[2] == mode[2]) return false;
        Mode(mode);
        theGraphicsSystem.WindowChanged(harness::Clock());
        holding = true;
        toldAt = harness::Clock() + kToldAfterMs;
        return true;
    }
    void Tell() {
        if (!holding || harness::Clock() < toldAt) return;
        holding = false;
        shown = next;
        noticeWaits = true;
    }

    static bool PointerPlace(int* x, int* y, int* w, int* h) {
        SlowServer& s = *current;
        s.Tell();
        const Geometry& g = s.shown;
        *x = s.pointerX - g.x;
        *y = s.pointerY - g.y;
        *w = g.w;
        *h = g.h;
        return *x >= 0 && *y >= 0 && *x < g.w && *y < g.h;
    }
    static bool WindowConfigured() {
        SlowServer& s = *current;
        s.Tell();
        const bool told = s.noticeWaits;
        s.noticeWaits = false;
        return told;
    }
    // The loop's sleep on the connections: the clock moves on to the end of
    // the sleep, or to the notice when that comes first. A sleep without a
    // limit and nothing left to tell of is the rest that ends the run.
    static bool Wait(i32 limit) {
        SlowServer& s = *current;
        if (s.Follow()) return true;
        const u32 now = harness::Clock();
        if (s.holding && (limit < 0 || s.toldAt <= now + u32(limit))) {
            harness::SetClock(s.toldAt);
            s.Tell();
            return true;
        }
        if (limit >= 0) {
            harness::SetClock(now + u32(limit));
            return false;
        }
        s.rested = true;
        events::SetWaitingAllowed(false);
        return false;
    }
};

// The program, its ticks followed by the server.
struct FollowedVel : CVEL {
    u32 Run() override {
        const u32 r = CVEL::Run();
        SlowServer::current->Follow();
        return r;
    }
};

struct LateWindowReport : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<FollowedVel> vel = std::make_unique<FollowedVel>();
    SlowServer server;
    events::WindowReports realReports = events::windowReports;
    bool (*realWait)(i32) = events::waitForInput;

    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
        SlowServer::current = &server;
        testing::internal::CaptureStdout();
        const bool started = vel->Init() == 1;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started);
        events::windowReports = {SlowServer::PointerPlace, SlowServer::WindowConfigured};
        events::waitForInput = SlowServer::Wait;
        harness::SetClock(kStartClock);
        session.Activation(true, SDL_APPMOUSEFOCUS);
    }
    void TearDown() override {
        events::windowReports = realReports;
        events::waitForInput = realWait;
        events::SetWaitingAllowed(false);
        SlowServer::current = nullptr;
        if (fullScreen) theGraphicsSystem.ToggleFullScreen();
        vel->Shutdown();
        viewZoom = 1.0;
    }

    // The pointer's place as the window system gives it after a move, in
    // the geometry the server shows.
    void PointerMoves(int x, int y) {
        server.pointerX = x;
        server.pointerY = y;
        int wx, wy, ww, wh;
        ASSERT_TRUE(SlowServer::PointerPlace(&wx, &wy, &ww, &wh));
        InputEvent ev{InputEventKind::MouseMoved};
        ev.x = wx;
        ev.y = wy;
        ev.windowWidth = ww;
        ev.windowHeight = wh;
        events::Inject(ev);
    }
    // Passes of the loop until it rests with nothing left to come; a pass
    // that does not sleep takes a millisecond.
    void RunUntilRest() {
        server.rested = false;
        events::SetWaitingAllowed(true);
        for (int pass = 0; pass < 5000 && !server.rested; pass++) {
            const u32 before = harness::Clock();
            session.Pass(*vel);
            if (harness::Clock() == before) harness::AdvanceClock(1);
        }
        events::SetWaitingAllowed(false);
        ASSERT_TRUE(server.rested) << "the loop never rested";
    }
    void Press(SDLKey key) {
        session.KeyDown(key);
        session.Pass(*vel);
        session.KeyUp(key);
    }
};

// The pen's sprite is drawn over the sheet around the pointer in full
// screen: the 28 x 28 box around a place differs from the same box once the
// pointer has gone elsewhere.
std::vector<u8> Box(harness::Session& s, int x, int y) {
    return s.Area(x - 14, y - 14, 28, 28);
}
int Differing(const std::vector<u8>& a, const std::vector<u8>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        n += a[i] != b[i];
    return n;
}

TEST_F(LateWindowReport, ThePointerIsReadAgainWhenTheNewGeometryIsToldHoweverLate) {
    const Geometry window{560, 300, 800, 600}, display{0, 0, 1920, 1200};
    struct Case {
        const char* name;
        bool startFull;
        Geometry before, after;
        std::function<void(LateWindowReport&)> change;
        // Where the still pointer is on the screen after the change (800 x
        // 600, or 1000 x 750 after the resize), and where it was before.
        int x, y, wasX, wasY;
    } cases[] = {
        // Display (900, 500) in the screen twice magnified from x 160.
        {"F9 to full screen", false, window, display, [](LateWindowReport& t) { t.Press(SDLK_F9); },
         370, 250, 340, 200},
        {"F9 back to the window", true, display, window,
         [](LateWindowReport& t) { t.Press(SDLK_F9); }, 340, 200, 370, 250},
        // The window manager pulls the top left corner out: the window grows
        // and moves.
        {"a resize by the window manager",
         false,
         window,
         {360, 150, 1000, 750},
         [](LateWindowReport& t) { t.session.Resize(1000, 750); },
         540,
         350,
         340,
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startFull) {
            ASSERT_EQ(theGraphicsSystem.ToggleFullScreen(), 1u);
        }
        server.Settle(c.before);
        server.next = c.after;
        PointerMoves(900, 500);
        RunUntilRest();
        ASSERT_EQ(pointerX, c.wasX);
        ASSERT_EQ(pointerY, c.wasY);

        c.change(*this);
        RunUntilRest();
        ASSERT_FALSE(server.holding) << "the server never told of the change";
        EXPECT_EQ(pointerX, c.x);
        EXPECT_EQ(pointerY, c.y);
        if (fullScreen) {
            const std::vector<u8> under = Box(session, c.x, c.y);
            const std::vector<u8> stale = Box(session, c.wasX, c.wasY);
            // The pointer away on the sheet: neither box shows the sprite.
            PointerMoves(1300, 900);
            RunUntilRest();
            EXPECT_GT(Differing(under, Box(session, c.x, c.y)), 20)
                << "no pen sprite under the still pointer";
            EXPECT_EQ(Differing(stale, Box(session, c.wasX, c.wasY)), 0)
                << "the pen sprite stays where the pointer was before F9";
        }
        // Back to an 800 x 600 window for the next case.
        if (fullScreen) {
            ASSERT_EQ(theGraphicsSystem.ToggleFullScreen(), 1u);
        }
        if (theGraphicsSystem.GetWidth() != 800) {
            session.Resize(800, 600);
            server.next = window;
            RunUntilRest();
            server.Settle(window);
        }
    }
}

} // namespace
