// A whole screen on the real 8-bit surface, driven through the main loop by
// window-system mouse and key events: the events its widgets report and the
// rectangles it redraws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "tests/harness/harness.h"
#include "tests/shell/screen_fixture.h"

namespace {

constexpr u8 kRefreshColour = 0;

// A dialog-like screen: each redraw paints its rectangle in colour 0.
class DialogScreen : public CRefreshable {
  public:
    DialogScreen() : CRefreshable(800, 600) {}
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override {
        refreshed.push_back(DirtyRect{x, y, w, h});
        u8* s = theGraphicsSystem.Lock();
        if (!s) return 0;
        for (u32 r = y; r < y + h; ++r)
            for (u32 c = x; c < x + w; ++c)
                s[size_t(r) * theGraphicsSystem.GetPitch() + c] = kRefreshColour;
        theGraphicsSystem.Unlock();
        return 1;
    }
    std::vector<DirtyRect> refreshed;
};

struct Reported {
    u32 id, value;
    std::string text;
};

// The program the loop ticks: one widget pass per tick, draining the ring.
class DialogProgram : public CAbstractProgram {
  public:
    u32 Init() override { return 1; }
    u32 Run() override {
        screen.UpdateWidgets(false);
        u32 id = 0, value = 0;
        char* data = nullptr;
        for (screen.PopWidgetEvent(&id, &value, &data); id;
             screen.PopWidgetEvent(&id, &value, &data))
            events.push_back(Reported{id, data ? 0 : value, data ? data : ""});
        return 1;
    }
    u32 Shutdown() override { return 1; }
    u32 GetMode() override { return 4; }
    DialogScreen screen;
    std::vector<Reported> events;
};

struct ScreenScenarioTest : ::testing::Test {
    harness::Session session;
    DialogProgram program;
    CRaw generated;
    std::unique_ptr<CRaw> synthetic;

    void SetUp() override {
        // The generated gui picture when the build has made it, else a
        // stand-in of the same size.
        const char* install = std::getenv("VEL_INSTALL_DIR");
        const std::string path = std::string(install ? install : "") + "/gfx/gui4.raw";
        if (install && generated.LoadTGA(path.c_str())) {
            skinPicture = &generated;
        } else {
            const auto& info = gfxregion::kPictures[gfxregion::kGui];
            synthetic = screentest::MakePicture(u32(info.width), u32(info.height),
                                                screentest::Pattern, &theGraphicsSystem);
            skinPicture = synthetic.get();
        }
        DialogScreen& s = program.screen;
        s.UseDefaultSkin();
        s.AddPanel(3, 200, 150, 400, 300, "Settings");
        s.AddLabel(6, 220, 180, "Frames per second:");
        s.AddCheckbox(7, 220, 200, "Loop", 0);
        s.AddTextField(8, 220, 230, 100, "12");
        s.AddToggleButton(10, 400, 200, 40, "Black", 1);
        s.AddToggleButton(11, 400, 220, 40, "Blue", 0);
        s.AddDropDown(12, 400, 260, 120, "TGA\nPNG\nJPG\n");
        s.AddButton(4, 220, 360, "Yes");
        s.AddButton(5, 300, 360, "No");
        s.AddDirtyRect(0, 0, i32(screenWidth), i32(screenHeight), true);
    }
    void TearDown() override { skinPicture = nullptr; }

    void Pass() { session.Pass(program); }
    void Click(int x, int y) { session.Click(program, x, y); }
    void Key(SDLKey k) {
        session.Tap(k);
        Pass();
    }
};

TEST_F(ScreenScenarioTest, ScriptedInputGivesTheWidgetEvents) {
    Pass();
    ASSERT_FALSE(program.screen.refreshed.empty());
    EXPECT_EQ(program.screen.refreshed[0], (DirtyRect{0, 0, 800, 600}));
    EXPECT_EQ(session.PixelAt(580, 440), 7) << "panel body";

    Click(225, 205); // the check box
    Click(250, 235); // the text field takes the focus
    Key(SDLK_END);
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    Key(SDLK_2);
    Key(SDLK_5);
    Key(SDLK_RETURN);
    Click(420, 225); // "Blue"
    // The drop-down's arrow, dragged up by 20 pixels: the next item.
    session.MouseMove(505, 265);
    Pass();
    session.MouseButton(1, true, 505, 265);
    Pass();
    session.MouseMove(505, 245, true);
    Pass();
    session.MouseButton(1, false, 505, 245);
    Pass();
    Click(330, 400); // "No"

    const std::vector<std::pair<u32, std::string>> expected = {
        {7, "1"}, {8, "25"}, {11, ""}, {12, "PNG"}, {5, ""}};
    ASSERT_EQ(program.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(program.events[i].id, expected[i].first) << i;
        const std::string got = program.events[i].id == 7 ? std::to_string(program.events[i].value)
                                                          : program.events[i].text;
        EXPECT_EQ(got, expected[i].second) << i;
    }
    EXPECT_EQ(program.screen.widgets[4].state, 0u) << "Black was deselected";
    EXPECT_EQ(program.screen.widgets[5].state, 1u);
}

// A fast typist's keys all come in before the loop runs, Shift going down
// and up between them, while the field takes one press a tick: each press
// types with the Shift of its own moment, and a key typed twice is typed
// twice. The loop ticks once per event, or the program fell behind and the
// handler saw every event before a tick.
TEST_F(ScreenScenarioTest, AFieldHoldsExactlyWhatABurstOfKeysTyped) {
    for (bool behind : {false, true})
        for (const char* typed : {"Fast_Name_A1", "aaBBcC__:.x", "Proj_A1", "ZZ:top-9_Q"}) {
            SCOPED_TRACE(typed);
            SCOPED_TRACE(behind ? "behind" : "a tick an event");
            program.events.clear();
            program.screen.AddTextField(8, kKeepValue, kKeepValue, kKeepValue, "");
            Click(250, 235);
            session.TypeBurst(typed);
            session.Tap(SDLK_RETURN);
            if (behind) session.DeliverWithoutTicks();
            for (int i = 0; i < 60 && program.events.empty(); i++)
                Pass();
            ASSERT_EQ(program.events.size(), 1u);
            EXPECT_EQ(program.events[0].id, 8u);
            EXPECT_EQ(program.events[0].text, typed);
        }
}

TEST_F(ScreenScenarioTest, RedrawsExactlyTheQueuedRectanglesInBankOrder) {
    Pass();
    Pass();
    DialogScreen& s = program.screen;
    // Marks outside every widget, to see what a redraw repaints.
    u8* px = theGraphicsSystem.Lock();
    const i32 pitch = theGraphicsSystem.GetPitch();
    px[5 * pitch + 5] = 250;
    px[560 * pitch + 760] = 250;
    px[580 * pitch + 20] = 250;
    theGraphicsSystem.Unlock();

    s.refreshed.clear();
    s.AddDirtyRect(0, 0, 20, 20, false);
    s.AddDirtyRect(700, 500, 30, 30, true);
    Pass();
    EXPECT_EQ(s.refreshed, (std::vector<DirtyRect>{{700, 500, 30, 30}}))
        << "the both-bank rectangle first";
    Pass();
    EXPECT_EQ(s.refreshed, (std::vector<DirtyRect>{{700, 500, 30, 30}, {0, 0, 730, 530}}))
        << "then the box of the bank that collected both";
    Pass();
    EXPECT_EQ(s.refreshed.size(), 2u);
    EXPECT_EQ(session.PixelAt(5, 5), kRefreshColour);
    EXPECT_EQ(session.PixelAt(760, 560), 250);
    EXPECT_EQ(session.PixelAt(20, 580), 250);
}

} // namespace
