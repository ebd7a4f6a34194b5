// Every screen comes to rest: a few ticks after it opens, or after the
// pointer moved over it, the loop has nothing left to do and nothing timed,
// and what the screen shows then is whole: further ticks change nothing.
// A screen that rested too early would show a stale or half-drawn picture;
// one that never rests keeps the loop ticking.
#include <functional>
#include <string>
#include <vector>

#include "filereq/anim_file.h"
#include "filereq/file_req.h"
#include "interface/text_input.h"
#include "shell/platform/graphics_system.h"
#include "tests/filereq/requester_fixture.h"

namespace {

struct RestCase {
    const char* name;
    std::function<void(CVEL&)> open;
    u32 mode;
    int x, y; // where the pointer then rests
};

struct ScreensAtRest : filereq_test::Requester {
    // Passes until the loop would sleep without a limit; how many it took,
    // or -1 when it never rested.
    int PassesToRest(int limit = 12) {
        for (int i = 1; i <= limit; i++) {
            Tick();
            if (!vel->WorkLeft() && !vel->TimedWorkPending()) return i;
        }
        return -1;
    }
    std::vector<u8> Screen() { return session.Area(0, 0, W(), H()); }
};

TEST_F(ScreensAtRest, EveryScreenRestsWithItsPictureWhole) {
    const RestCase cases[] = {
        {"load requester", [](CVEL& v) { v.ExecuteFunction(FnLoad, 0); }, AppModeFileRequester, 200,
         40},
        {"save requester", [](CVEL& v) { v.ExecuteFunction(FnSaveAs, 0); }, AppModeFileRequester,
         300, 60},
        {"setup", [](CVEL& v) { v.ExecuteFunction(FnSetup, 0); }, AppModeSetup, 100, 120},
        {"light setup", [](CVEL& v) { v.ExecuteFunction(FnLightSetup, 0); }, AppModeLightSetup, 300,
         300},
        {"about", [](CVEL& v) { v.ExecuteFunction(FnAbout, 0); }, AppModeAbout, 400, 300},
        {"quit question", [](CVEL& v) { v.ExecuteFunction(FnExit, 0); }, AppModeQuitDialog, 400,
         300},
        {"new animation", [](CVEL& v) { v.ExecuteFunction(FnNew, 0); }, AppModeNewDialog, 400, 300},
        {"merge", [](CVEL& v) { v.OpenMergeDialog(1, 0); }, AppModeMergeDialog, 400, 300},
        {"sound start", [](CVEL& v) { v.ExecuteFunction(FnSetSoundStart, 1); },
         AppModeSoundOffsetDialog, 400, 300},
        {"sheet size", [](CVEL& v) { v.ExecuteFunction(FnNewSize, 0); }, AppModeNewSizeDialog, 400,
         300},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        session.MouseMove(700, 300);
        ASSERT_GT(PassesToRest(), 0) << "the drawing mode rests";
        c.open(*vel);
        const int opened = PassesToRest();
        ASSERT_EQ(vel->AppMode, c.mode);
        EXPECT_GT(opened, 0) << "the screen never rests";
        EXPECT_LE(opened, 4);
        const std::vector<u8> atRest = Screen();
        Tick(3);
        EXPECT_TRUE(Screen() == atRest) << "the picture at rest was not whole";

        // The pointer moves over the screen: once more at rest, at once.
        session.MouseMove(c.x, c.y);
        const int moved = PassesToRest();
        EXPECT_GT(moved, 0);
        EXPECT_LE(moved, 3);
        const std::vector<u8> hovered = Screen();
        Tick(3);
        EXPECT_TRUE(Screen() == hovered) << "the picture after the move was not whole";

        // Away again, each as its own way out allows.
        if (vel->AppMode == AppModeFileRequester) Click(W() - 32, H() - 32); // Cancel
        for (SDLKey k : {SDLK_ESCAPE, SDLK_n}) {
            if (vel->AppMode == AppModeDrawing) break;
            session.Tap(k);
            Tick(4);
        }
        // The dialogs with a number field answer Cancel (5), which is
        // below the field's keys.
        for (u32 i = 0; i < vel->widgetCount && vel->AppMode != AppModeDrawing; i++)
            if (vel->widgets[i].id == 5) Click(vel->widgets[i].x + 20, vel->widgets[i].y + 20);
        Tick(2);
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
}

TEST_F(ScreensAtRest, TheRequesterDrawsTheHoveredRowAndTheSelectionWithoutFurtherInput) {
    vel->ExecuteFunction(FnLoad, 0);
    ASSERT_GT(PassesToRest(), 0);
    TreeNode* row = theFileReq->CurrentFolder;
    ASSERT_NE(row, nullptr);
    const i32 y = row->data->y - theFileReq->ScrollY + 5;
    const i32 x = row->data->x + 200;
    const u8 plain = session.PixelAt(x, y);
    session.MouseMove(x, y);
    ASSERT_GT(PassesToRest(), 0);
    const u8 lit = session.PixelAt(x, y);
    EXPECT_NE(lit, plain) << "the row under the pointer lights up";
    session.MouseMove(x, y + 200 < H() - 160 ? y + 200 : 20);
    ASSERT_GT(PassesToRest(), 0);
    EXPECT_EQ(session.PixelAt(x, y), plain) << "and goes out when the pointer leaves";

    // A folder clicked blinks on time, then opens, with no more input.
    TreeNode* folder = CFileReq::FindSibling(row, "frames");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->data->open, 0);
    const i32 fy = folder->data->y - theFileReq->ScrollY + 5;
    Click(folder->data->x + 200, fy);
    EXPECT_TRUE(vel->TimedWorkPending()) << "the blink runs on time";
    EXPECT_EQ(vel->TimedWorkWakeMs(), kTimedWorkWakeMs);
    int ticks = 0;
    while (vel->TimedWorkPending() && ticks < 20) {
        Tick();
        ticks++;
    }
    EXPECT_GE(ticks, 9);
    EXPECT_EQ(folder->data->open, 1);
    ASSERT_GT(PassesToRest(), 0);
    const std::vector<u8> opened = Screen();
    Tick(3);
    EXPECT_TRUE(Screen() == opened);
}

TEST_F(ScreensAtRest, TheRequesterTakesAwayTheOptionsItHides) {
    Layer("oo");
    AnimFileWriter w;
    AnimSaveSource src;
    src.sheet = vel.get();
    ASSERT_TRUE(w.Begin((Scratch("anims") + "/tiny.KEL").c_str(), true, src));
    while (!w.AllFramesWritten())
        ASSERT_TRUE(w.Step(500));
    ASSERT_TRUE(w.Finish());

    vel->ExecuteFunction(FnLoad, 0);
    ASSERT_GT(PassesToRest(), 0);
    // The load options sit in the bottom panel, above the path.
    auto options = [&] { return session.Area(0, H() - 126, W(), 48); };
    const std::vector<u8> without = options();
    ASSERT_NE(ClickRow("tiny.KEL"), nullptr);
    ASSERT_GT(PassesToRest(), 0);
    EXPECT_FALSE(options() == without) << "a chosen file shows its load options";
    // The choice dropped: the options go, from the screen too.
    theFileReq->SelectedEntry = nullptr;
    ASSERT_GT(PassesToRest(), 0);
    EXPECT_TRUE(options() == without);
}

TEST_F(ScreensAtRest, TheCaretBlinksOnItsOwnClockAndTheFieldRestsBetween) {
    harness::SetClock(1000);
    vel->OpenNumberInput(300, 200, [] { return 1; });
    ASSERT_EQ(vel->AppMode, u32(AppModeTextInput));
    Tick(3);
    EXPECT_FALSE(vel->WorkLeft()) << "the field leaves nothing to draw";
    ASSERT_TRUE(vel->TimedWorkPending());
    const u32 wake = vel->TimedWorkWakeMs();
    EXPECT_GT(wake, kTimedWorkWakeMs) << "the loop wakes at the caret's rate, not every 10 ms";
    EXPECT_LE(wake, kCaretBlinkMs);
    const u32 caretX = 300 + vel->InputTextWidth();
    const u8 shown = session.PixelAt(i32(caretX), 203);
    EXPECT_EQ(shown, 0) << "the caret shows first";
    harness::AdvanceClock(wake);
    Tick();
    EXPECT_NE(session.PixelAt(i32(caretX), 203), shown) << "then hides";
    harness::AdvanceClock(vel->TimedWorkWakeMs());
    Tick();
    EXPECT_EQ(session.PixelAt(i32(caretX), 203), shown) << "then shows again";
    session.Tap(SDLK_ESCAPE);
    Tick(2);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_FALSE(vel->TimedWorkPending());
}

TEST_F(ScreensAtRest, ASaveThroughTheRequesterRedrawsOnlyItsProgress) {
    for (u32 L = 0; L < kLayerCount; L++) {
        vel->activeLayer = L;
        Layer(std::string(100, 'o'));
    }
    vel->activeLayer = 0;
    filereq_test::OnePieceATick oneFrame;
    vel->ExecuteFunction(FnSaveAs, 0);
    Tick();
    ASSERT_EQ(StateId(), 100u);
    theFileReq->AddTextField(5, 64, H() - 16, W() - 128, "many");
    Click(32, H() - 32); // Save
    ASSERT_EQ(StateId(), 101u);
    Tick(2); // the working screen drawn whole, in both banks
    ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester));
    EXPECT_TRUE(vel->WorkLeft()) << "the save goes on without rest";

    // A mark in the rows' area stays: the rows are not drawn again. A line
    // of the bar wiped clean shows the bar again as it moves on.
    const i32 barY = H() - 80;
    CFileReq::FillRows(0, 100, 400, 1, 7);
    CFileReq::FillRows(0, barY, W(), 1, 0);
    auto barEnd = [&] {
        i32 last = -1;
        for (i32 x = 0; x < W(); x++)
            if (session.PixelAt(x, barY) == 63) last = x;
        return last;
    };
    i32 shownEnd = -1;
    int ticks = 0, moves = 0;
    while (vel->AppMode == AppModeFileRequester && ticks < 5000) {
        // The bar moves on the wall clock, ten times a second at most.
        SDL_Delay(1);
        Tick();
        ticks++;
        if (vel->AppMode != AppModeFileRequester) break;
        ASSERT_EQ(session.PixelAt(300, 100), 7) << "tick " << ticks;
        const i32 end = barEnd();
        ASSERT_GE(end, shownEnd);
        moves += end > shownEnd;
        shownEnd = end;
    }
    EXPECT_GT(moves, 0) << "the bar moves";
    EXPECT_LT(moves, ticks) << "at the eye's pace, not at every tick";
    EXPECT_GT(ticks, 100);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_TRUE(harness::ReadFile(Scratch("anims") + "/many.KEL").size() > 600u);
}

} // namespace
