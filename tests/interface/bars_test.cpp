// The top and bottom bars: the ruler's ticks and labels, the top bar's
// message and name, the background strips on wide screens and the setup
// button.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interface/bar_strip.h"
#include "interface/bars.h"
#include "functions/number_input.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"
#include "tests/harness/harness.h"

namespace {

// ------------------------------------------------------------ the ruler

struct RulerCase {
    u32 frames, width;
    size_t ticks, longTicks;
    std::vector<u32> labels;     // 1-based frames that get a label
    i32 firstTickX, lastTickX;   // columns of the first and last tick
    i32 lastLabelX;              // column of the last label
};

std::vector<u32> Every(u32 first, u32 step, u32 last) {
    std::vector<u32> v{1};
    for (u32 f = first; f <= last; f += step)
        v.push_back(f);
    return v;
}

TEST(Ruler, TicksAndLabelsForFrameCountsAndWidths) {
    const std::vector<RulerCase> cases = {
        // 2 frames: both ends, long, labelled.
        {2, 800, 2, 2, {1, 2}, 187, 664, 662},
        {2, 3000, 2, 2, {1, 2}, 187, 2864, 2862},
        // 10 frames: every frame long and labelled, 53 or 297.4 pixels apart.
        {10, 800, 10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 187, 664, 660},
        {10, 3000, 10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 187, 2864, 2860},
        // 100 frames: a tick at every frame, long at each tenth; frame 1's
        // tick is short but it is labelled.
        {100, 800, 100, 10, Every(10, 10, 100), 187, 664, 658},
        {100, 3000, 100, 10, Every(10, 10, 100), 187, 2864, 2858},
        // 9999 frames: ticks at frame 1 and every 120th, labels every 1500th;
        // a tick is long only where both meet (every 3000th frame).
        {9999, 800, 84, 3, Every(1500, 1500, 9999), 187, 662, 608},
        {9999, 3000, 84, 3, Every(1500, 1500, 9999), 187, 2853, 2588},
    };
    for (const RulerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.width) + " wide");
        const std::vector<RulerMark> marks = RulerMarks(c.frames, c.width);
        std::vector<u32> labels;
        size_t ticks = 0, longTicks = 0;
        i32 firstTick = -1, lastTick = -1, lastLabel = -1;
        for (const RulerMark& m : marks) {
            if (m.isLabel) {
                labels.push_back(m.frame);
                lastLabel = m.x;
                continue;
            }
            ticks++;
            longTicks += m.isLong;
            if (firstTick < 0) firstTick = m.x;
            lastTick = m.x;
        }
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(longTicks, c.longTicks);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(firstTick, c.firstTickX);
        EXPECT_EQ(lastTick, c.lastTickX);
        EXPECT_EQ(lastLabel, c.lastLabelX);
        // Nothing leaves the ruler's span.
        for (const RulerMark& m : marks) {
            EXPECT_GE(m.x, kRulerLeft - 2 * 4);
            EXPECT_LE(m.x, i32(c.width) - kRulerRightMargin);
        }
    }
}

TEST(Ruler, OneFrameAndElevenFrames) {
    // One frame: scale 0, a long tick at 187, its label 2 pixels left.
    std::vector<RulerMark> one = RulerMarks(1, 800);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].x, 187);
    EXPECT_EQ(one[0].isLabel, 0u);
    EXPECT_EQ(one[0].isLong, 1u);
    EXPECT_EQ(one[1].x, 185);
    EXPECT_EQ(one[1].isLabel, 1u);

    // Eleven frames: labels 1, 2, 4, 6, 8, 10; long ticks at the even frames.
    std::vector<u32> labels, longFrames;
    for (const RulerMark& m : RulerMarks(11, 800)) {
        if (m.isLabel) labels.push_back(m.frame);
        else if (m.isLong) longFrames.push_back(m.frame);
    }
    EXPECT_EQ(labels, (std::vector<u32>{1, 2, 4, 6, 8, 10}));
    EXPECT_EQ(longFrames, (std::vector<u32>{2, 4, 6, 8, 10}));
}

// ------------------------------------------------------- the top bar text

TEST(TopBar, MessagePrecedence) {
    struct Case {
        const char* what;
        TopBarInputs in;
        const char* text;
        const char* help;
    };
    auto with = [](auto change) {
        TopBarInputs in;
        in.appMode = AppModeDrawing;
        in.jobTitle = "Resizing";
        change(in);
        return in;
    };
    const Case cases[] = {
        {"nothing", with([](TopBarInputs&) {}), "", ""},
        {"pop-up over all", with([](TopBarInputs& i) {
             i.optionPopupOpen = 1;
             i.panelDragged = 1;
             i.appMode = AppModeLongJob;
         }),
         "Select an option from the menu and release the pen to select", ""},
        {"dragged panel hides a long job", with([](TopBarInputs& i) {
             i.panelDragged = 1;
             i.appMode = AppModeLongJob;
             i.jobPercent = 40;
         }),
         "", ""},
        {"hover only in drawing mode", with([](TopBarInputs& i) {
             i.hoverFunction = 37;
             i.appMode = AppModePlayback;
         }),
         "Playing.. press ESC or tap pen to stop", ""},
        {"job at 0 %", with([](TopBarInputs& i) { i.appMode = AppModeLongJob; }), "Resizing...",
         ""},
        {"job at 1 %", with([](TopBarInputs& i) {
             i.appMode = AppModeLongJob;
             i.jobPercent = 1;
         }),
         "Resizing: 1% complete", ""},
        {"grab handle replaces playback", with([](TopBarInputs& i) {
             i.appMode = AppModePlayback;
             i.movingGrabHandle = 1;
         }),
         "Drag to reposition the Grab Handle", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char text[256], help[256];
        TopBarMessage(c.in, text, sizeof text, help, sizeof help);
        EXPECT_STREQ(text, c.text);
        EXPECT_STREQ(help, c.help);
    }

    // Hovering a function in the drawing mode: its name, then its help.
    TopBarInputs hover = with([](TopBarInputs& i) { i.hoverFunction = 37; });
    char text[256], help[256];
    TopBarMessage(hover, text, sizeof text, help, sizeof help);
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_GT(std::strlen(help), 0u);
}

TEST(TopBar, TitleCutAfterTwentyCharacters) {
    char out[128];
    ProjectAndTitle("Walk", "ABCDEFGHIJKLMNOPQRST", out, sizeof out);
    EXPECT_STREQ(out, "Walk : ABCDEFGHIJKLMNOPQRST");
    ProjectAndTitle("Walk", "ABCDEFGHIJKLMNOPQRSTU", out, sizeof out);
    EXPECT_STREQ(out, "Walk : ABCDEFGHIJKLMNOPQRST...");
    ProjectAndTitle("Walk", "", out, sizeof out);
    EXPECT_STREQ(out, "Walk : ");
}

// ------------------------------------------- the bars on a started program

struct BarsOnScreen {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};
    BarsOnScreen(u32 w, u32 h) : session(w, h) {
        sheetWidth = 720;
        sheetHeight = 576;
        testing::internal::CaptureStdout();
        const bool ok = vel->Init() == 1;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << out;
    }
    ~BarsOnScreen() {
        pointerX = pointerY = 0;
        penDown = 0;
        vel->Shutdown();
    }
    u8 Gui(i32 x, i32 y) const { return vel->gui->pixels[size_t(y) * vel->gui->width + size_t(x)]; }
};

// On wide screens the middle of each bar repeats the band's plain piece and
// never shows the right end's labels or what lies beside the band.
TEST(BarStrips, WideScreensRepeatTheFillPiece) {
    for (u32 w : {1250u, 2100u, 3000u}) {
        SCOPED_TRACE(std::to_string(w) + " wide");
        BarsOnScreen s(w, 700);
        const i32 W = i32(w), H = 700;
        s.vel->DrawTopBar();
        for (i32 y = 0; y < 12; y++) {
            for (i32 x = 880; x < W - 400; x++) {
                const u8 want = s.Gui(10 + (x - 880) % 256, y);
                if (s.session.PixelAt(x, y) != want) {
                    ADD_FAILURE() << "top bar at " << x << "," << y;
                    y = 12;
                    break;
                }
            }
        }
        s.vel->DrawBottomBar();
        // The bottom row under the fill: only the strip lies there.
        for (i32 x = 824; x < W - 400; x++) {
            const u8 want = s.Gui(200 + (x - 824) % 200, 599);
            if (s.session.PixelAt(x, H - 1) != want) {
                ADD_FAILURE() << "bottom bar at " << x;
                break;
            }
        }
        // The right end stays whole at W - 400.
        for (i32 x = 0; x < 400; x++) {
            ASSERT_EQ(s.session.PixelAt(W - 400 + x, 0), s.Gui(400 + x, 0));
            ASSERT_EQ(s.session.PixelAt(W - 400 + x, H - 1), s.Gui(400 + x, 599));
        }
    }
}

TEST(BottomBar, RulerTicksOnScreen) {
    BarsOnScreen s(800, 600);
    s.vel->DrawBottomBar();
    // Ten frames, current frame and range away from frame 5: its long tick
    // (colour 14) stands at 187 + 4 * 53 on rows H - 10 to H - 8.
    CVEL& v = *s.vel;
    LayerRecord& L = v.Active();
    const u32 savedLast = L.lastFrame;
    L.lastFrame = 9;
    L.rangeStart = 0;
    L.rangeEnd = 9;
    for (i32 y : {590, 591, 592})
        EXPECT_NE(s.session.PixelAt(187 + 4 * 53, y), 14) << "before";
    v.DrawBottomBar();
    for (i32 y : {590, 591, 592})
        EXPECT_EQ(s.session.PixelAt(187 + 4 * 53, y), 14) << y;
    EXPECT_NE(s.session.PixelAt(187 + 4 * 53, 593), 14);
    // Layout editing replaces the ruler by its words: no tick is drawn.
    v.layoutEditing = 1;
    v.ClearScreen();
    v.DrawBottomBar();
    EXPECT_NE(s.session.PixelAt(187 + 4 * 53, 590), 14);
    L.lastFrame = savedLast;
    L.rangeEnd = 0;
    s.vel->layoutEditing = 0;
}

TEST(BottomBar, LateWarningCoversTheFrameRate) {
    BarsOnScreen s(800, 600);
    s.vel->playbackLate = 1;
    s.vel->DrawBottomBar();
    for (i32 x : {800 - 38, 800 - 20, 800 - 3})
        for (i32 y : {590, 599})
            EXPECT_EQ(s.session.PixelAt(x, y), 19) << x << "," << y;
    EXPECT_NE(s.session.PixelAt(800 - 2, 599), 19);
    s.vel->playbackLate = 0;
}

TEST(BottomBar, SetupButtonOpensSetupOnReleaseOverIt) {
    BarsOnScreen s(1024, 768);
    CVEL& v = *s.vel;
    struct Step {
        i32 x, y;
        u32 pen;
        u32 pressed, mode;
    };
    // Press on the button, release on it: the setup screen opens.
    const Step opens[] = {{1024 - 100, 5, 0, 0, AppModeDrawing},
                          {1024 - 100, 5, 1, 1, AppModeDrawing},
                          {1024 - 90, 6, 1, 1, AppModeDrawing},
                          {1024 - 90, 6, 0, 0, AppModeSetup}};
    // Press on it, move off, release: nothing opens, the button is let go.
    const Step movesOff[] = {{1024 - 100, 5, 0, 0, AppModeDrawing},
                             {1024 - 100, 5, 1, 1, AppModeDrawing},
                             {500, 300, 1, 1, AppModeDrawing},
                             {500, 300, 0, 0, AppModeDrawing},
                             {1024 - 100, 5, 0, 0, AppModeDrawing}};
    // A press that starts elsewhere and slides onto the button presses nothing.
    const Step slidesOn[] = {{500, 5, 0, 0, AppModeDrawing},
                             {500, 5, 1, 0, AppModeDrawing},
                             {1024 - 100, 5, 1, 0, AppModeDrawing},
                             {1024 - 100, 5, 0, 0, AppModeDrawing}};
    auto run = [&](const Step* steps, size_t count) {
        v.AppMode = AppModeDrawing;
        v.bottomBarPenWasDown = 0;
        for (size_t i = 0; i < count; i++) {
            SCOPED_TRACE(i);
            pointerX = steps[i].x;
            pointerY = steps[i].y;
            penDown = steps[i].pen;
            v.HandleBottomBar();
            EXPECT_EQ(v.SetupButtonPressed, steps[i].pressed);
            EXPECT_EQ(v.AppMode, steps[i].mode);
        }
    };
    run(opens, std::size(opens));
    run(movesOff, std::size(movesOff));
    run(slidesOn, std::size(slidesOn));
    v.AppMode = AppModeDrawing;
}

// Each number of the bottom bar opens its own input at its own place when the
// pen is pressed and lifted on it, on a narrow and on a wide screen; a press
// that leaves the number, or a lift without a press on it, opens nothing.
TEST(BottomBar, NumbersOpenTheirInputWhereTheyStand) {
    for (const u32 W : {800u, 3000u}) {
        BarsOnScreen s(W, 600);
        CVEL& v = *s.vel;
        const i32 w = i32(W);
        struct Case {
            const char* name;
            i32 x;            // a column inside the number
            u32 inputX;
            InputCallbackFn callback;
        };
        const Case cases[] = {{"frame rate", w - 40, W - 35, ApplyFpsInput},
                              {"frame rate right edge", w - 1, W - 35, ApplyFpsInput},
                              {"frame count", 10, 38, ApplyFrameCountInput},
                              {"range start", 110, 115, ApplyRangeStartInput},
                              {"range end", 174, 148, ApplyRangeEndInput},
                              {"current frame", w - 100, W - 98, ApplyGotoFrameInput},
                              {"current frame right edge", w - 69, W - 98, ApplyGotoFrameInput}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(W));
            v.AppMode = AppModeDrawing;
            v.bottomBarPenWasDown = 0;
            pointerX = c.x;
            pointerY = 595;
            penDown = 1;
            v.HandleBottomBar();
            EXPECT_EQ(v.AppMode, AppModeDrawing);
            penDown = 0;
            v.HandleBottomBar();
            ASSERT_EQ(v.AppMode, AppModeTextInput);
            EXPECT_EQ(v.InputX, c.inputX);
            EXPECT_EQ(v.InputY, 591u);
            EXPECT_EQ(v.InputCallback, c.callback);
            EXPECT_STREQ(v.InputText, " ");
            EXPECT_EQ(v.InputLength, 0u);

            // Press on the number, slide off and lift: nothing opens, and a
            // later hover with the pen up opens nothing either.
            v.AppMode = AppModeDrawing;
            penDown = 1;
            v.HandleBottomBar();
            pointerX = w / 2;
            pointerY = 300;
            v.HandleBottomBar();
            penDown = 0;
            v.HandleBottomBar();
            pointerX = c.x;
            pointerY = 595;
            v.HandleBottomBar();
            EXPECT_EQ(v.AppMode, AppModeDrawing);
        }
        // Between the numbers a click opens nothing.
        for (const i32 x : {80, 145, 180, w - 66}) {
            SCOPED_TRACE(x);
            v.AppMode = AppModeDrawing;
            pointerX = x;
            pointerY = 595;
            penDown = 1;
            v.HandleBottomBar();
            penDown = 0;
            v.HandleBottomBar();
            EXPECT_EQ(v.AppMode, AppModeDrawing);
        }
    }
}

} // namespace
