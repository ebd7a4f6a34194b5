// The tablet's connection reads the window's configure notices as a real X
// server sends them: with no window manager, and with one that frames the
// window (openbox, or this test acting as one), which tells of one change
// twice, once in the frame's pixels from the server and once on the display
// from itself. Every change of size or place is reported once; a restack,
// or the same geometry told again, is not; and the size that tablet samples
// are mapped by is the window's new one.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform/xinput_tablet.h"
#include "tests/harness/x_display.h"

namespace {

// Each limit only ends a wait for what never comes; a server answers in
// milliseconds, a window manager on a busy machine in well under a second.
constexpr int kLimitMs = 10000;
// How long a window manager is given to tell of one change a second time.
constexpr int kSecondNoticeMs = 500;

struct Geometry {
    int x, y, w, h;
    bool operator==(const Geometry& o) const {
        return x == o.x && y == o.y && w == o.w && h == o.h;
    }
};

std::string Said(const Geometry& g) {
    return std::to_string(g.w) + " x " + std::to_string(g.h) + " at (" + std::to_string(g.x) +
           ", " + std::to_string(g.y) + ")";
}

using Clock = std::chrono::steady_clock;

struct WindowNotices : ::testing::Test {
    std::unique_ptr<harness::XDisplay> server;
    // The test's own connection: the program's window system, or the
    // window manager when the test frames the window itself.
    Display* d = nullptr;
    Window win = None, other = None, frame = None;
    XInputTablet tablet;

    // Starts the server and the windows; a failure ends the test that
    // called it (through ASSERT_NO_FATAL_FAILURE) with its reason.
    void Start(bool windowManager) {
        server = std::make_unique<harness::XDisplay>(1280, 1024, windowManager);
        ASSERT_TRUE(server->Started()) << server->Failure();
        d = XOpenDisplay(server->Name().c_str());
        ASSERT_NE(d, nullptr);
        // Another window to restack against, then the followed one above it.
        other = MakeWindow(60, 60, 300, 200);
        win = MakeWindow(100, 100, 400, 300);
        XRaiseWindow(d, win);
        XSync(d, False);
        if (windowManager) {
            // Framed and placed by the window manager before it is followed.
            ASSERT_TRUE(Until([&] { return harness::ParentOf(d, win) != DefaultRootWindow(d); }))
                << "the window manager never framed the window";
            Quiet();
        }
        tablet.Follow(win);
        ASSERT_GE(tablet.Fd(), 0);
    }
    void TearDown() override {
        if (d) XCloseDisplay(d);
    }

    Window MakeWindow(int x, int y, int w, int h) {
        const Window root = DefaultRootWindow(d);
        const Window made = XCreateSimpleWindow(d, root, x, y, unsigned(w), unsigned(h), 0, 0, 0);
        XSelectInput(d, made, StructureNotifyMask);
        // A placed window: the window manager keeps the place asked for.
        XSizeHints hints = {};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(d, made, &hints);
        XMapWindow(d, made);
        return made;
    }
    // The window's size and its place on the display, as the server has them.
    Geometry Now() {
        XWindowAttributes a;
        Window child = None;
        Geometry g{0, 0, 0, 0};
        if (XGetWindowAttributes(d, win, &a) &&
            XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child)) {
            g.w = a.width;
            g.h = a.height;
        }
        return g;
    }
    template <class F> bool Until(F done) {
        const auto end = Clock::now() + std::chrono::milliseconds(kLimitMs);
        while (!done()) {
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Reads the tablet's connection for limitMs; how many times it reported
    // a change meanwhile (TakeWindowChange asked after every read, and once
    // more at the end, so that a report left standing counts again). With
    // untilReport, it stops at the first report.
    int Read(int limitMs, bool untilReport = false) {
        int reports = 0;
        const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            std::vector<InputEvent> out;
            tablet.Poll(out);
            reports += tablet.TakeWindowChange();
            if (untilReport && reports) return reports;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) break;
            pollfd p = {tablet.Fd(), POLLIN, 0};
            if (poll(&p, 1, int(left)) <= 0) break;
        }
        return reports + tablet.TakeWindowChange();
    }
    // What the server sent the tablet for the requests made so far: they
    // are done once the test's own connection has its answer, and every
    // step here makes at least one notice reach the tablet.
    int ReadSent() {
        XSync(d, False);
        pollfd p = {tablet.Fd(), POLLIN, 0};
        EXPECT_GT(poll(&p, 1, kLimitMs), 0) << "no notice reached the tablet's connection";
        return Read(0);
    }
    // Lets the window manager finish what it does: nothing more comes.
    void Quiet() {
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSecondNoticeMs));
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    // The notice a window manager sends of the window's geometry on the
    // display.
    void TellAsWindowManager(const Geometry& g) {
        XEvent e = {};
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.display = d;
        e.xconfigure.event = win;
        e.xconfigure.window = win;
        e.xconfigure.x = g.x;
        e.xconfigure.y = g.y;
        e.xconfigure.width = g.w;
        e.xconfigure.height = g.h;
        XSendEvent(d, win, False, StructureNotifyMask, &e);
    }
    void ExpectSize(int w, int h) {
        EXPECT_EQ(tablet.WindowWidth(), w) << "samples are mapped by another size";
        EXPECT_EQ(tablet.WindowHeight(), h) << "samples are mapped by another size";
    }
};

TEST_F(WindowNotices, WithoutAWindowManagerEachChangeIsReportedOnce) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ExpectSize(400, 300);
    struct Step {
        const char* name;
        void (*act)(WindowNotices&);
        int reports;
        Geometry after;
    } steps[] = {
        {"a move alone",
         [](WindowNotices& t) { XMoveWindow(t.d, t.win, 150, 120); },
         1,
         {150, 120, 400, 300}},
        {"a resize",
         [](WindowNotices& t) { XResizeWindow(t.d, t.win, 520, 340); },
         1,
         {150, 120, 520, 340}},
        {"a move and a resize at once",
         [](WindowNotices& t) { XMoveResizeWindow(t.d, t.win, 90, 80, 640, 400); },
         1,
         {90, 80, 640, 400}},
        {"a restack", [](WindowNotices& t) { XLowerWindow(t.d, t.win); }, 0, {90, 80, 640, 400}},
        {"the same geometry told again",
         [](WindowNotices& t) {
             t.TellAsWindowManager({90, 80, 640, 400});
         },
         0,
         {90, 80, 640, 400}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(*this);
        EXPECT_EQ(ReadSent(), s.reports);
        ASSERT_EQ(Now(), s.after) << Said(Now());
        ExpectSize(s.after.w, s.after.h);
    }
}

TEST_F(WindowNotices, AFramedWindowsTwoNoticesOfOneChangeAreOneChange) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    // The test frames the window as a window manager does: a frame at
    // (300, 200), the window 10 pixels in and 30 down in it, and the
    // window's place on the display told.
    frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 200, 420, 330, 0, 0, 0);
    XMapWindow(d, frame);
    XReparentWindow(d, win, frame, 10, 30);
    TellAsWindowManager({310, 230, 400, 300});
    EXPECT_EQ(ReadSent(), 1) << "the framing moved the window on the display";
    ASSERT_EQ(Now(), (Geometry{310, 230, 400, 300})) << Said(Now());

    // A resize: the server's notice (in the frame's pixels) comes first and
    // is read before the window manager's own.
    XResizeWindow(d, frame, 520, 430);
    XResizeWindow(d, win, 500, 400);
    EXPECT_EQ(ReadSent(), 1) << "the server's notice of the resize";
    ExpectSize(500, 400);
    TellAsWindowManager({310, 230, 500, 400});
    EXPECT_EQ(ReadSent(), 0) << "the window manager's notice of the same resize";

    // The frame moved: the window is not moved in it, so the window
    // manager's notice is the only one.
    XMoveWindow(d, frame, 40, 50);
    TellAsWindowManager({50, 80, 500, 400});
    EXPECT_EQ(ReadSent(), 1) << "the frame's move";
    ASSERT_EQ(Now(), (Geometry{50, 80, 500, 400})) << Said(Now());

    // The window moved in its frame: the server's notice only.
    XMoveWindow(d, win, 0, 20);
    EXPECT_EQ(ReadSent(), 1) << "a move inside the frame";
    TellAsWindowManager({40, 70, 500, 400});
    EXPECT_EQ(ReadSent(), 0) << "the window manager's notice of the same move";
    ExpectSize(500, 400);
}

TEST_F(WindowNotices, UnderARealWindowManagerEachChangeIsReportedOnce) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const Geometry start = Now();
    ExpectSize(start.w, start.h);
    struct Step {
        const char* name;
        void (*act)(WindowNotices&);
        bool changes;
    } steps[] = {
        {"a move alone", [](WindowNotices& t) { XMoveWindow(t.d, t.win, 200, 160); }, true},
        {"a resize", [](WindowNotices& t) { XResizeWindow(t.d, t.win, 560, 380); }, true},
        {"a move and a resize at once",
         [](WindowNotices& t) { XMoveResizeWindow(t.d, t.win, 120, 90, 480, 320); }, true},
        {"a restack", [](WindowNotices& t) { XRaiseWindow(t.d, t.other); }, false},
        {"the same geometry asked for",
         [](WindowNotices& t) {
             const Geometry g = t.Now();
             XResizeWindow(t.d, t.win, unsigned(g.w), unsigned(g.h));
         },
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const Geometry before = Now();
        s.act(*this);
        XSync(d, False);
        if (s.changes) {
            ASSERT_TRUE(Until([&] { return !(Now() == before); }))
                << "the window manager never carried it out";
            // The first report, then whatever the window manager still
            // tells of it: nothing more.
            EXPECT_EQ(Read(kLimitMs, true), 1) << "the change was not reported";
            EXPECT_EQ(Read(kSecondNoticeMs), 0) << "one change reported twice";
        } else {
            EXPECT_EQ(Read(kSecondNoticeMs), 0);
        }
        const Geometry now = Now();
        ExpectSize(now.w, now.h);
    }
}

} // namespace
