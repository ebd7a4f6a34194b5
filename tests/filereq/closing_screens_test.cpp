// A finished action shows without further input. The loop runs with the
// event layer's own wait, only the window system's sleep replaced; once the
// loop rests after the action's last input, the middle of the screen (where
// the requester, the screens and the dialogs cover the drawing) is what a
// full redraw of the screen shows there.
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "filereq/file_req.h"
#include "functions/function_table.h"
#include "shell/app/globals.h"
#include "shell/platform/event_layer.h"
#include "tests/filereq/requester_fixture.h"

namespace {

int rests = 0;
// A sleep with a limit passes that much time; one without a limit is the
// loop resting until input, which in a test never comes: the pass ends.
bool Sleep(i32 ms) {
    if (ms < 0) {
        rests++;
        events::SetWaitingAllowed(false);
    } else {
        harness::AdvanceClock(u32(ms));
    }
    return false;
}

struct KeepsUp : filereq_test::Requester {
    bool (*realSleep)(i32) = nullptr;

    void SetUp() override {
        Requester::SetUp();
        realSleep = events::waitForInput;
        events::waitForInput = Sleep;
        // Something on the sheet, so that a screen left over it shows.
        for (u32 y = 100; y < 300; y++)
            for (u32 x = 100; x < 400; x++)
                vel->sheet.data()[y * sheetWidth + x] = 64; // black ink, darkest
        vel->sheetChanged = 1;
        ASSERT_TRUE(vel->StoreCurrentFrame());
        vel->RedrawView();
        Tick(3);
    }
    void TearDown() override {
        events::waitForInput = realSleep;
        events::SetWaitingAllowed(false);
        Requester::TearDown();
    }

    // One pass of the loop that may wait.
    void Pass() {
        events::SetWaitingAllowed(true);
        session.Pass(*vel);
        events::SetWaitingAllowed(false);
    }
    // A click that leaves the pointer where it is; the rests are counted
    // from the lift on.
    void ClickStill(i32 x, i32 y) {
        session.MouseMove(x, y);
        Pass();
        session.MouseButton(1, true, x, y);
        Pass();
        rests = 0;
        session.MouseButton(1, false, x, y);
        Pass();
    }
    // Passes without input until the loop rests; false when it never does.
    bool UntilRest(int limit = 4000) {
        for (int i = 0; i < limit && rests == 0; i++)
            Pass();
        return rests > 0;
    }
    std::vector<u8> Middle() { return session.Area(150, 100, 400, 300); }
    // Pixels that differ between two pictures of the middle.
    static size_t Differing(const std::vector<u8>& a, const std::vector<u8>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            n += a[i] != b[i];
        return n;
    }
    // The middle as a full redraw of the screen on show draws it.
    std::vector<u8> RedrawnMiddle() {
        redrawAll = 1;
        Tick(3);
        return Middle();
    }
};

TEST_F(KeepsUp, SavedDrawingShowsOnceTheSaveEnds) {
    const std::vector<u8> drawing = Middle();
    vel->ExecuteFunction(FnSaveAs, 0);
    Pass();
    ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester));
    ASSERT_NE(Differing(Middle(), drawing), 0u) << "the requester is on show";
    theFileReq->AddTextField(5, 64, H() - 16, W() - 128, "keeps");
    ClickStill(32, H() - 32); // Save
    ASSERT_TRUE(UntilRest());
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_FALSE(harness::ReadFile(Scratch("anims") + "/keeps.KEL").empty());
    EXPECT_EQ(Differing(Middle(), drawing), 0u) << "the drawing without the notice";
    EXPECT_EQ(Differing(RedrawnMiddle(), drawing), 0u);
}

// Keys reach a text field one a tick, and a shifted letter brings more of
// them (both shift keys) than it brings ticks: the loop does not rest while
// they wait, so a letter is typed with the shift held as it was, also when
// the shift is let go before the letter. Each rest of the loop is ended by
// the next key, as the window system ends it, so no pass starts between.
struct TypedKeys {
    static inline harness::Session* session = nullptr;
    static inline std::vector<std::pair<SDLKey, bool>> keys; // key, down
    static inline size_t next = 0;
    static inline bool done = false; // rested with every key given
    static bool Rest(i32 ms) {
        if (ms >= 0) {
            harness::AdvanceClock(u32(ms));
            return false;
        }
        if (next == keys.size()) {
            done = true;
            events::SetWaitingAllowed(false);
            return false;
        }
        const auto [key, down] = keys[next++];
        if (down)
            session->KeyDown(key);
        else
            session->KeyUp(key);
        return true;
    }
};

TEST_F(KeepsUp, TypedKeysAreTakenBeforeTheLoopRests) {
    vel->ExecuteFunction(FnLoad, 0);
    ASSERT_TRUE(UntilRest());
    ASSERT_EQ(vel->AppMode, u32(AppModeFileRequester));
    ClickStill(200, H() - 8); // the name field
    ASSERT_TRUE(UntilRest());
    TypedKeys::keys.clear();
    TypedKeys::next = 0;
    TypedKeys::done = false;
    TypedKeys::session = &session;
    for (const char* c = "Vel_Walk"; *c; c++) {
        const bool upper = (*c >= 'A' && *c <= 'Z') || *c == '_';
        const SDLKey key = *c == '_' ? SDLK_MINUS : SDLKey(std::tolower(*c));
        if (upper) TypedKeys::keys.push_back({SDLK_LSHIFT, true});
        TypedKeys::keys.push_back({key, true});
        if (upper) TypedKeys::keys.push_back({SDLK_LSHIFT, false});
        TypedKeys::keys.push_back({key, false});
    }
    events::waitForInput = TypedKeys::Rest;
    for (int i = 0; i < 200 && !TypedKeys::done; i++)
        Pass();
    events::waitForInput = Sleep;
    EXPECT_TRUE(TypedKeys::done);
    const char* typed = theFileReq->GetTextFieldText(5);
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed, "Vel_Walk");
}

TEST_F(KeepsUp, SetupScreenComesBackWholeAfterItsRequester) {
    vel->ExecuteFunction(FnSetup, 0);
    Pass();
    Pass();
    const i32 bw = W() / 6;
    ClickStill(2 * bw + bw / 2, 5); // Save As
    Pass();
    ASSERT_EQ(vel->AppMode, u32(AppModeSetupFileRequester));
    const std::vector<u8> requester = Middle();
    ClickStill(W() - 32, H() - 32); // the requester's Cancel
    ASSERT_EQ(vel->AppMode, u32(AppModeSetup));
    Pass();
    Pass();
    const std::vector<u8> back = Middle();
    EXPECT_NE(Differing(back, requester), 0u);
    EXPECT_EQ(Differing(back, RedrawnMiddle()), 0u) << "the whole setup screen";

    ClickStill(5 * bw + bw / 2, 5); // the setup screen's Cancel
    ASSERT_TRUE(UntilRest());
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    const std::vector<u8> drawing = Middle();
    EXPECT_EQ(Differing(drawing, RedrawnMiddle()), 0u);
}

// Screens and dialogs closed by a click: the drawing shows under them.
TEST_F(KeepsUp, DrawingShowsUnderEveryClosedScreen) {
    struct Case {
        const char* what;
        std::function<void(CVEL&)> open;
        // The middle of the button that closes it.
        std::function<std::pair<i32, i32>()> button;
    };
    // A button at (dx, dy) in a dialog of w x h in the middle of the screen.
    auto dialogButton = [](i32 w, i32 h, i32 dx, i32 dy) {
        return [=] {
            return std::make_pair((i32(screenWidth) - w) / 2 + dx + 32,
                                  (i32(screenHeight) - h) / 2 + dy + 32);
        };
    };
    auto corner = [](bool right) {
        return [=] {
            return std::make_pair(right ? i32(screenWidth) - 32 : 32, i32(screenHeight) - 32);
        };
    };
    auto run = [](u32 fn, u32 arg = 0) { return [=](CVEL& v) { v.ExecuteFunction(fn, arg); }; };
    const Case cases[] = {
        {"quit dialog, No", run(FnExit), dialogButton(220, 150, 151, 64)},
        {"New dialog, No", run(FnNew), dialogButton(240, 150, 171, 80)},
        {"New Size dialog, Cancel", run(FnNewSize), dialogButton(360, 290, 291, 220)},
        {"sound offset dialog, Cancel", run(FnSetSoundStart, 1), dialogButton(220, 150, 151, 80)},
        {"save failed, OK", [](CVEL& v) { v.ShowNotice("Save failed", "disk full"); },
         dialogButton(300, 150, 5, 64)},
        {"about screen, Sure!", run(FnAbout), corner(true)},
        {"light-table setup, OK", run(FnLightSetup), corner(false)},
        {"requester, Cancel", run(FnLoad), corner(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.MouseMove(700, 300);
        Tick(3);
        const std::vector<u8> drawing = Middle();
        c.open(*vel);
        Pass();
        Pass();
        ASSERT_NE(vel->AppMode, u32(AppModeDrawing));
        ASSERT_NE(Differing(Middle(), drawing), 0u) << "open";
        const auto [x, y] = c.button();
        ClickStill(x, y);
        ASSERT_TRUE(UntilRest());
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_EQ(Differing(Middle(), drawing), 0u);
    }
}

} // namespace
