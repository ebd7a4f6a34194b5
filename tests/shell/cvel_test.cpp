/*
 * Drives the central CVEL object through a harness session: tests start it with Init, feed key,
 * mouse and window events, and advance it one tick per session Pass, then check AppMode, the
 * layers, the sheet buffers and screen pixels. Start captures standard output so the start-up log
 * can be searched or shown on failure. TearDown calls Shutdown on the fixture's object whether or
 * not it was started. Several tests change process-wide values such as sheetWidth, viewZoom or
 * option flags and put them back afterwards. The last test checks IsProjectFolderName on its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "functions/function_table.h"
#include "sheet/packed_frame.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"
#include "tests/harness/find_widget.h"
#include "tests/harness/memory_shortage.h"

namespace {

// Each test gets its own session and installation. The fixture's program object is built before
// SetUp, but only Start runs Init on it, so tests that expect Init to fail build their own object
// instead.
struct CentralObject : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};

    // The sheet size is process-wide, so it is set before any Start. This way each test begins
    // from 720 x 576, whatever an earlier test left.
    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
    }
    void TearDown() override {
        if (vel) vel->Shutdown();
    }
    // Returns true only when Init answers 1. The captured start-up text is kept in output, both
    // for the log-order test and for failure messages.
    bool Start() {
        testing::internal::CaptureStdout();
        bool ok = vel->Init() == 1;
        output = testing::internal::GetCapturedStdout();
        return ok;
    }
    // One tick is one session Pass. Press and Release queue their key event and then tick once, so
    // the event has been handled before the test reads any state.
    void Tick(int n = 1) {
        for (int i = 0; i < n; i++)
            session.Pass(*vel);
    }
    void Press(SDLKey key) {
        session.KeyDown(key);
        Tick();
    }
    void Release(SDLKey key) {
        session.KeyUp(key);
        Tick();
    }
    std::string output;
};

TEST_F(CentralObject, InitPreparesAnEmptyAnimationInItsOrder) {
    ASSERT_TRUE(Start()) << output;
    // Each search starts at the previous match, so a line printed out of order fails. Starting at
    // found rather than past it lets a line match text that begins exactly where the previous one
    // matched.
    size_t at = 0;
    for (const char* line : {"init debug 0: basepath=[", "init debug 1", "init debug 2",
                             "init debug 3", "init debug 6", "init debug 6.2", "init debug 7",
                             "init debug 8", "init debug 8a", "init debug 8c", "init debug 9"}) {
        size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << output;
        at = found;
    }
    EXPECT_EQ(theProgram, vel.get());
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_STREQ(vel->animationTitle, "Untitled");
    EXPECT_STREQ(theGraphicsSystem.Caption(), "Untitled - Velloma 4.0 TEST");
    EXPECT_STREQ(vel->ProjectName, "Scratch");
    for (u32 L = 0; L < kLayerCount; L++) {
        EXPECT_EQ(vel->layers[L].lastFrame, 0u);
        ASSERT_TRUE(vel->layers[L].frames[0]);
        // Opacity rises by 0.08 per layer from 0.4: layer 0 is 0.4, layer 2 is 0.56.
        EXPECT_FLOAT_EQ(vel->layers[L].opacity, f32(0.4 + 0.08 * L));
    }
    EXPECT_EQ(vel->sheet[0], BlankPaper);
    EXPECT_EQ(penSmoothing, 1.0);
    struct stat st;
    // Init creates these subfolders under the project folder in the installation; stat answering 0
    // means each one exists.
    for (const char* sub : {"anims", "cutouts", "layouts", "misc", "frames"})
        EXPECT_EQ(stat((installation.path() + "/Scratch/" + sub).c_str(), &st), 0) << sub;
    // The screen got the palette of the drawing.
    auto palette = session.Palette();
    EXPECT_EQ(0, std::memcmp(palette.data(), vel->normalPalette, 768));
}

TEST_F(CentralObject, AnyMissingPictureFailsInitAndShutdownFreesTheRest) {
    // Each named picture is removed from a fresh installation in turn. Init must return 0 for
    // every one of them, and the reason must name that file.
    for (const char* name : {"gui4.raw", "move_05.raw", "setup4.raw", "light4.raw", "about4.raw",
                             "file4.raw", "ficon_01.raw", "menu4.raw", "zoom.raw"}) {
        harness::Installation broken;
        broken.RemovePicture(name);
        std::unique_ptr<CVEL> program(new CVEL);
        testing::internal::CaptureStdout();
        EXPECT_EQ(program->Init(), 0u) << name;
        const std::string said = testing::internal::GetCapturedStdout();
        // What start-up shows names the picture and why it cannot be used.
        const std::string why = program->InitFailure();
        // InitFailure gives the path relative to the installation, while the printed output
        // carries the full path under broken.path().
        EXPECT_EQ(why, std::string("The picture gfx/") + name +
                           " cannot be used: Cannot open the file: No such file or directory");
        EXPECT_NE(said.find(broken.path() + "/gfx/" + name + " cannot be used: Cannot open"),
                  std::string::npos)
            << said;
        // Even after a failed Init, Shutdown must leave the gui and zoom pictures at null.
        program->Shutdown();
        EXPECT_EQ(program->gui, nullptr) << name;
        EXPECT_EQ(program->zoom, nullptr) << name;
        // The sanitizer build reports anything left behind.
    }
}

// Memory that runs out as the pictures are loaded (an address-space limit)
// is the reason given, not a missing file.
TEST_F(CentralObject, APictureThatFindsNoMemorySaysSo) {
    std::unique_ptr<CVEL> program(new CVEL);
    testing::internal::CaptureStdout();
    {
        // The shortage is scoped to the block, so only Init runs under the limit. The expected
        // reason names gui4.raw, the picture where memory ran out.
        harness::MemoryShortage shortage(100000);
        EXPECT_EQ(program->Init(), 0u);
    }
    testing::internal::GetCapturedStdout();
    const std::string why = program->InitFailure();
    EXPECT_NE(why.find("The picture gfx/gui4.raw cannot be used: "), std::string::npos) << why;
    EXPECT_NE(why.find("not enough memory"), std::string::npos) << why;
    program->Shutdown();
}

TEST_F(CentralObject, QuitKeysOpenTheDialogAndNoGoesBack) {
    ASSERT_TRUE(Start());
    // The quit key is released before n is pressed. As the playback test notes, a held quit key
    // asks again every tick.
    for (SDLKey key : {SDLK_F12}) {
        Press(key);
        EXPECT_EQ(vel->AppMode, u32(AppModeQuitDialog));
        Release(key);
        Press(SDLK_n);
        Release(SDLK_n);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
    // Ctrl+Q and Alt+F4 too.
    session.KeyDown(SDLK_LCTRL);
    Press(SDLK_q);
    EXPECT_EQ(vel->AppMode, u32(AppModeQuitDialog));
    session.KeyUp(SDLK_q);
    session.KeyUp(SDLK_LCTRL);
    Press(SDLK_n);
    Release(SDLK_n);
    session.KeyDown(SDLK_LALT);
    Press(SDLK_F4);
    EXPECT_EQ(vel->AppMode, u32(AppModeQuitDialog));
    session.KeyUp(SDLK_F4);
    session.KeyUp(SDLK_LALT);
    // y confirms the quit: quitConfirmed is set and the screen is blanked. The next Run then
    // returns 0, which ends the program.
    Press(SDLK_y);
    EXPECT_EQ(vel->quitConfirmed, 1u);
    EXPECT_EQ(session.PixelAt(400, 300), 0) << "the screen is blanked";
    EXPECT_EQ(vel->Run(), 0u) << "the next tick ends the program";
}

TEST_F(CentralObject, SaveConfigBoxFlipsRememberSettings) {
    ASSERT_TRUE(Start());
    vel->ExecuteFunction(FnExit, 0);
    Tick();
    // The check box sits at (x0 + 5, y0 + 129) of the centred 220 x 150 panel.
    i32 x = (i32(screenWidth) - 220) / 2 + 5 + 4, y = (i32(screenHeight) - 150) / 2 + 129 + 4;
    session.MouseMove(x, y);
    session.MouseButton(1, true, x, y);
    session.MouseButton(1, false, x, y);
    // Several ticks let both the press and the release be handled. After one click
    // rememberSettings must read 0.
    Tick(4);
    EXPECT_EQ(vel->rememberSettings, 0);
    Press(SDLK_n);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

TEST_F(CentralObject, QuitDialogNoResumesWhatItInterrupted) {
    ASSERT_TRUE(Start());
    // steps is static, so the lambda can reach it without captures. It is reset here because a
    // static outlives a single test.
    static int steps;
    steps = 0;
    // On its fifth call the step puts the program back into drawing, which this test treats as the
    // job's end.
    auto step = []() -> u32 {
        if (++steps == 5) theProgram->AppMode = AppModeDrawing;
        return 1;
    };
    vel->StartLongJob(step, "Counting");
    Tick();
    EXPECT_EQ(steps, 1);
    quitRequested = 1; // the window's close box
    Tick();
    EXPECT_EQ(vel->AppMode, u32(AppModeQuitDialog));
    // Answering no must return to the long job without running a step in that same tick, so the
    // count stays where the question left it.
    int stepsAtQuestion = steps;
    Press(SDLK_n);
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob)) << "the job is not abandoned half way";
    EXPECT_EQ(steps, stepsAtQuestion);
    Release(SDLK_n);
    // Four more ticks run steps 2 to 5, and the fifth step ends the job in drawing mode.
    Tick(4);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));

    // Playback too: the quit question does not end it.
    vel->AppMode = AppModePlayback;
    // AppMode is set directly, so the program is in playback without playback having been started.
    // FnExit records the mode to return to in quitReturnMode, and a second call must not overwrite
    // it with the quit mode.
    vel->ExecuteFunction(FnExit, 0);
    EXPECT_EQ(vel->quitReturnMode, u32(AppModePlayback));
    vel->ExecuteFunction(FnExit, 0); // a held quit key asks again every tick
    EXPECT_EQ(vel->quitReturnMode, u32(AppModePlayback));
    // keyState is written directly and Run is called without a session pass, so the n key is seen
    // as down during that one tick.
    keyState[kKeyN] = 1;
    vel->Run();
    EXPECT_EQ(vel->AppMode, u32(AppModePlayback));

    // From another dialog, "No" gives that dialog up and returns to drawing.
    vel->ExecuteFunction(FnNew, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeNewDialog));
    vel->ExecuteFunction(FnExit, 0);
    Press(SDLK_n);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

TEST_F(CentralObject, KeypadZoomHalvesAndDoublesWithinLimits) {
    ASSERT_TRUE(Start());
    // Each KP9 press halves the zoom down to a floor of 0.1. Halving 0.125 would give 0.0625, so
    // the zoom stops at 0.1 and stays there.
    const double halves[] = {0.5, 0.25, 0.125, 0.1, 0.1};
    for (double want : halves) {
        Press(SDLK_KP9);
        Release(SDLK_KP9);
        EXPECT_DOUBLE_EQ(viewZoom, want);
    }
    // The zoom is reset to 1, so the doubling run starts from 1 and stops at a ceiling of 8.
    viewZoom = 1.0;
    const double doubles[] = {2, 4, 8, 8};
    for (double want : doubles) {
        Press(SDLK_KP_MULTIPLY);
        Release(SDLK_KP_MULTIPLY);
        EXPECT_DOUBLE_EQ(viewZoom, want);
    }
    double r = viewRotation;
    // KP8 turns the view by a fixed step; only the change from the starting rotation is checked.
    Press(SDLK_KP8);
    EXPECT_NEAR(viewRotation, r + 0.39269908169875, 1e-12);
}

TEST_F(CentralObject, ExecutorIgnoresNumbersWithoutACase) {
    ASSERT_TRUE(Start());
    // The executor has no case for these function numbers, including 0 and the largest u32. Each
    // must leave the program drawing.
    for (u32 n : {0u, 34u, 73u, 85u, 88u, 108u, 133u, 134u, 135u, 144u, 4294967295u}) {
        vel->ExecuteFunction(n, 0);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << n;
    }
    // FnSaveCutout does have a case, but with no cutout held it too leaves AppMode as it was.
    vel->ExecuteFunction(FnSaveCutout, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing)) << "no cutout held";
}

TEST_F(CentralObject, OpeningTheRequesterCommitsStrokesOnAKeptClone) {
    ASSERT_TRUE(Start());
    // Frame 1 repeats frame 0; the option keeps clones when drawn on.
    ASSERT_TRUE(vel->InsertFrameSlots(0, 1, 1));
    vel->layers[0].MakeClone(1);
    vel->SetCurrentFrame(1);
    // The option is process-wide, so it is set only around the call that commits the stroke.
    optDrawOnCloneKeepsClone = 1;
    vel->sheet[100] = 64; // a stroke
    vel->sheetChanged = 1;
    // Opening the load requester first commits the changed sheet and clears sheetChanged. Because
    // the clone is kept, the stroke lands in frame 0, which frame 1 shows, so unpacking frame 0
    // reads it back.
    vel->ExecuteFunction(FnLoad, 0);
    optDrawOnCloneKeepsClone = 0;
    EXPECT_EQ(vel->AppMode, u32(AppModeFileRequester));
    EXPECT_EQ(vel->RequesterKind, u32(FnLoad));
    EXPECT_EQ(vel->sheetChanged, 0u);
    std::vector<u8> frame0(vel->SheetBytes());
    ASSERT_TRUE(vel->layers[0].frames[0]->Unpack(frame0.data(), frame0.size()));
    EXPECT_EQ(frame0[100], 64) << "the stroke reached the frame the clone shows";
}

TEST_F(CentralObject, AFailedQuickSaveShowsWhyUntilAnswered) {
    ASSERT_TRUE(Start());
    // ShowNotice is called directly. Two ticks put the notice up as AppModeSaveFailed with
    // dialogOpen set.
    vel->ShowNotice("Save failed", "Cannot write /x/anim.KEL: No space left on device");
    Tick(2);
    EXPECT_EQ(vel->AppMode, u32(AppModeSaveFailed));
    EXPECT_EQ(vel->dialogOpen, 1u);
    // The reason is on screen: the label's text pixels differ from the panel.
    i32 x0 = (i32(screenWidth) - 300) / 2, y0 = (i32(screenHeight) - 150) / 2;
    // The notice is a centred 300 x 150 panel. Pixels along row y0 + 38 are compared against a
    // panel pixel near its bottom-right; more than 10 differences count as drawn text.
    int inked = 0;
    for (int x = x0 + 11; x < x0 + 200; x++)
        inked += session.PixelAt(x, y0 + 38) != session.PixelAt(x0 + 150, y0 + 140);
    EXPECT_GT(inked, 10);
    Press(SDLK_SPACE);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

// A reason too long for the screen is read whole: the notice widens, the
// path takes a line of its own, shortened in the middle, and OK sits under it.
TEST_F(CentralObject, AFailedQuickSaveShowsALongReasonWhole) {
    ASSERT_TRUE(Start());
    // A 120-character file name makes the reason too wide for one line, so ShowNotice has to break
    // it up and shorten it.
    const std::string name =
        "/home/someone/Velloma/Scratch/anims/" + std::string(120, 'w') + ".KEL";
    vel->ShowNotice("Save failed",
                    ("Cannot replace " + name + ": No space left on device").c_str());
    // Widgets are looked up by type and id: the panel is 3, the reason lines are labels 6, 7 and
    // 8, and OK is icon button 4. The panel's value is read as its width and its state as its
    // height.
    auto find = [&](u32 type, u32 id) { return FindShownWidget(*vel, type, id); };
    const Widget* panel = find(WidgetPanel, 3);
    ASSERT_NE(panel, nullptr);
    const std::vector<std::string> expected = {"Cannot replace", "~", "No space left on device"};
    i32 lastLine = 0;
    // Every line must lie inside the panel and the screen. The middle line is the path, shortened
    // with '...', keeping its first 20 characters and ending in '.KEL:'.
    for (u32 i = 0; i < expected.size(); i++) {
        const Widget* label = find(WidgetLabel, 6 + i);
        ASSERT_NE(label, nullptr) << i;
        const std::string text = label->text;
        const i32 right = label->x + i32(vel->TextWidth(label->text));
        EXPECT_GE(label->x, panel->x) << text;
        EXPECT_LE(right, panel->x + i32(panel->value)) << text;
        EXPECT_LE(right, i32(screenWidth)) << text;
        if (expected[i] == "~") {
            EXPECT_NE(text.find("..."), std::string::npos) << text;
            EXPECT_EQ(text.substr(0, 20), name.substr(0, 20));
            EXPECT_EQ(text.substr(text.size() - 5), ".KEL:");
        } else {
            EXPECT_EQ(text, expected[i]);
        }
        lastLine = label->y;
    }
    const Widget* ok = find(WidgetIconButton, 4);
    ASSERT_NE(ok, nullptr);
    // OK must sit more than 8 pixels below the last reason line, and its 20-pixel height must end
    // inside the panel.
    EXPECT_GT(ok->y, lastLine + 8) << "OK under the reason";
    EXPECT_LE(ok->y + 20, panel->y + i32(panel->state)) << "OK inside the notice";
    // The dialog's tick draws the X-strip (0..47) and the right-hand column
    // (the last 32) over whatever lies there: the notice keeps clear of both.
    EXPECT_GE(panel->x, 48);
    EXPECT_LE(panel->x + i32(panel->value), i32(screenWidth) - 32);
    // What the tick leaves on the screen is the notice whole: drawing its
    // widgets once more over it changes nothing.
    Tick(2);
    // Area reads back the screen under the panel. UpdateWidgets(true) redraws the widgets, and the
    // bytes must come out the same, so anything the tick drew over the notice after its widgets
    // shows up as a difference.
    const i32 w = i32(panel->value), h = i32(panel->state);
    const std::vector<u8> shown = session.Area(panel->x, panel->y, w, h);
    vel->UpdateWidgets(true);
    EXPECT_TRUE(session.Area(panel->x, panel->y, w, h) == shown) << "something was drawn over it";
}

TEST_F(CentralObject, NewDialogYesEmptiesTheAnimation) {
    ASSERT_TRUE(Start());
    // Two extra frames and current frame 2, together with the dirtied sheet, layoutSheet and
    // modified, give the new animation something to reset in each place.
    ASSERT_TRUE(vel->InsertFrameSlots(0, 1, 2));
    vel->SetCurrentFrame(2);
    vel->sheet[10] = 70;
    vel->layoutSheet[20] = 200;
    vel->modified = 1;
    vel->ExecuteFunction(FnNew, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeNewDialog));
    // y in the new dialog discards everything: one frame, frame 0 current, both buffers back to
    // blank paper, and modified cleared.
    Press(SDLK_y);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->layers[0].lastFrame, 0u);
    EXPECT_EQ(vel->currentFrame, 0u);
    EXPECT_EQ(vel->sheet[10], BlankPaper);
    EXPECT_EQ(vel->layoutSheet[20], BlankPaper);
    EXPECT_EQ(vel->modified, 0);

    // "Clear All" of a new size: the buffers follow the new sheet.
    sheetWidth = 100;
    sheetHeight = 50;
    // NewAnimation reads the global sheet size. 100 x 50 gives 5000 bytes, and layer 3's first
    // frame unpacks to 5000 bytes ending in blank paper. The globals are put back for later tests.
    vel->NewAnimation();
    EXPECT_EQ(vel->sheet.size(), 5000u);
    std::vector<u8> frame(5000);
    ASSERT_TRUE(vel->layers[3].frames[0]->Unpack(frame.data(), frame.size()));
    EXPECT_EQ(frame[4999], BlankPaper);
    sheetWidth = 720;
    sheetHeight = 576;
}

TEST_F(CentralObject, RedrawnSheetUnderAPanelRedrawsThePanel) {
    ASSERT_TRUE(Start());
    // The settings place the panels; this test puts panel 0 where it needs it.
    FunctionPanel& p = vel->FunctionPanels[0];
    // The panel is placed in screen terms, 32 pixels in from the view's top-left corner, while
    // Refresh takes coordinates inside the view.
    p.x = i32(viewX) + 32, p.y = i32(viewY) + 32, p.cols = 4, p.rows = 2;
    vel->panelVisible[0] = 1;
    vel->panelVisible[1] = 1;
    vel->panelRedraw[0] = vel->panelRedraw[1] = 0;
    // A view rectangle whose bottom-right corner just touches the panel's title bar.
    vel->Refresh(0, 0, u32(p.x - i32(viewX)), u32(p.y - i32(viewY)));
    EXPECT_EQ(vel->panelRedraw[0], 2u);
    EXPECT_EQ(vel->panelRedraw[1], 0u) << "a panel elsewhere is left alone";
    vel->panelRedraw[0] = 0;
    // A 10 x 10 rectangle at the origin ends well short of (32, 32), so nothing is marked.
    vel->Refresh(0, 0, 10, 10);
    EXPECT_EQ(vel->panelRedraw[0], 0u);
    vel->Refresh(u32(viewWidth) + 5, 0, 10, 10); // outside the view: nothing at all
    EXPECT_EQ(vel->panelRedraw[0], 0u);
}

TEST(ProjectNames, OnlyOnePlainFolderIsAProject) {
    struct {
        const char* name;
        bool ok;
    } cases[] = {{"Scratch", true}, {"my film", true}, {"", false},
                 {".", false},      {"..", false},     {"../../x", false},
                 {"a/b", false},    {"x\\y", false},   {"tab\tname", false}};
    // Empty names, dot names and anything with a slash, backslash or tab are refused; a space
    // inside a name is allowed.
    for (auto c : cases)
        EXPECT_EQ(IsProjectFolderName(c.name), c.ok) << c.name;
}

} // namespace
