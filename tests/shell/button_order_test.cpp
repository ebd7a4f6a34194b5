// Mouse buttons act in their place among the moves, however many events the
// loop reads at once: a program that falls behind reads moves, a press,
// more moves and a release together, and must handle them as if it had
// kept up. Each case gives the real program its input in reads (all the
// events of one read wait in the queue together) and checks the sheet, the
// panels and the functions run; strokes also against the same input taken
// one event at a time.
#include <gtest/gtest.h>

#include <vector>

#include "interface/bars.h"
#include "shell/app/main_loop.h"
#include "tests/functions/program_fixture.h"

namespace {

// The view at zoom 1 puts sheet (0, 0) at screen (48, 12).
constexpr i32 kSheetLeft = 48, kSheetTop = 12;

enum class In { Move, Drag, Press, Release, RightPress, RightRelease, Key };
struct Input {
    In what;
    i32 x = 0, y = 0;
    SDLKey key = SDLK_UNKNOWN;
};
// The events of one read, in order.
using Read = std::vector<Input>;

// Moves (or drags, with the left button held) rightwards from x0 to x1 on
// row y, in steps of 25 pixels, x0 left out.
Read Path(In kind, i32 x0, i32 x1, i32 y) {
    Read r;
    for (i32 x = x0 + 25; x <= x1; x += 25)
        r.push_back({kind, x, y});
    return r;
}
Read operator+(Read a, const Read& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ButtonOrder : functions_test::Program {
    void SetUp() override {
        Program::SetUp();
        // Nothing lies over the sheet: every stroke lands on it.
        for (u32 p = 0; p < 4; p++)
            vel->panelVisible[p] = 0;
        vel->stylusButtons.buttonsRunFunctions = 0;
        vel->stylusButtons.markingMenuOn = 1;
        mouseInWindow = 1;
        Tick(3);
    }
    void TearDown() override {
        mouseInWindow = 0;
        stylusButton1 = 0;
        penDown = 0;
        Program::TearDown();
    }

    void Queue(const Input& in) {
        switch (in.what) {
        case In::Move:
        case In::Drag:
            session.MouseMove(in.x, in.y, in.what == In::Drag);
            break;
        case In::Press:
        case In::Release:
            session.MouseButton(SDL_BUTTON_LEFT, in.what == In::Press, in.x, in.y);
            break;
        case In::RightPress:
        case In::RightRelease:
            session.MouseButton(SDL_BUTTON_RIGHT, in.what == In::RightPress, in.x, in.y);
            break;
        case In::Key:
            session.Tap(in.key);
            break;
        }
    }
    // Each read queued whole, then the loop runs until it would wait, and
    // a few ticks more for the screen to settle.
    void Give(const std::vector<Read>& reads) {
        for (const Read& read : reads) {
            for (const Input& in : read)
                Queue(in);
            session.RunUntilIdle(*vel);
        }
        Tick(3);
    }
    // The same input, one event a read: the program keeps up.
    void GiveOneByOne(const std::vector<Read>& reads) {
        std::vector<Read> single;
        for (const Read& read : reads)
            for (const Input& in : read)
                single.push_back({in});
        Give(single);
    }

    // The screen columns of the ink on the sheet in the band of rows round
    // screen row y: first and last, and whether every column between has
    // ink; {-1, -1} without ink.
    struct Ink {
        i32 first = -1, last = -1;
        bool unbroken = false;
    };
    Ink InkOnRow(const u8* sheet, i32 y) const {
        Ink ink;
        std::vector<bool> column(sheetWidth, false);
        for (i32 row = y - kSheetTop - 8; row <= y - kSheetTop + 8; row++)
            for (u32 x = 0; x < sheetWidth; x++)
                if (sheet[size_t(row) * sheetWidth + x] != BlankPaper) column[x] = true;
        for (u32 x = 0; x < sheetWidth; x++) {
            if (!column[x]) continue;
            if (ink.first < 0) ink.first = i32(x) + kSheetLeft;
            ink.last = i32(x) + kSheetLeft;
        }
        ink.unbroken = ink.first >= 0;
        for (i32 x = ink.first; ink.unbroken && x <= ink.last; x++)
            ink.unbroken = column[size_t(x - kSheetLeft)];
        return ink;
    }
    // The band of rows round screen row y, as the sheet has it.
    std::vector<u8> Band(i32 y) const {
        const size_t from = size_t(y - kSheetTop - 8) * sheetWidth;
        return {vel->sheet.data() + from, vel->sheet.data() + from + 17 * sheetWidth};
    }
    size_t InkedPixels() const {
        size_t n = 0;
        for (u32 i = 0; i < vel->SheetBytes(); i++)
            n += vel->sheet[i] != BlankPaper;
        return n;
    }
};

// A pen no wider than this many pixels either side of its path.
constexpr i32 kReach = 6;

// The ink on a row is one stroke from its press at screen x `from` to its
// release at x `to`, unbroken, and none where the button was up.
void ExpectStroke(const ButtonOrder::Ink& ink, i32 from, i32 to) {
    EXPECT_GE(ink.first, from - kReach) << "ink where the button was up";
    EXPECT_LE(ink.first, from + 1) << "the stroke starts after its press";
    EXPECT_GE(ink.last, to - 1) << "the stroke ends short of its release";
    EXPECT_LE(ink.last, to + kReach) << "ink after the release";
    EXPECT_TRUE(ink.unbroken) << "the stroke is broken";
}

// A stroke pressed at x 300 and let go at x 500 on its row, after moves
// from x 100 with the button up, cut into reads at the places a program
// behind its input would cut it. Its ink runs from the press to the
// release, unbroken, and is the ink of the same input read event by event.
TEST_F(ButtonOrder, AStrokeRunsFromItsPressToItsRelease) {
    struct Case {
        const char* name;
        std::vector<Read> reads;
    };
    auto cases = [](i32 y) {
        const Read before = Path(In::Move, 75, 300, y);
        const Read press = {{In::Press, 300, y}};
        const Read release = {{In::Release, 500, y}};
        const Read after = Path(In::Move, 500, 600, y);
        return std::vector<Case>{
            {"all in one read", {before + press + Path(In::Drag, 300, 500, y) + release + after}},
            {"the press read with the moves before it, the release with the moves before it",
             {before + press + Path(In::Drag, 300, 400, y),
              Path(In::Drag, 400, 500, y) + release + after}},
            {"the press read alone, the rest together",
             {before, press, Path(In::Drag, 300, 500, y) + release + after}},
            {"the moves right after the press read with it, the release alone",
             {before, press + Path(In::Drag, 300, 500, y), release, after}},
        };
    };
    const i32 y = 150, reference = 450;
    for (size_t i = 0; i < cases(y).size(); i++) {
        const Case c = cases(y)[i];
        SCOPED_TRACE(c.name);
        std::fill(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes(), BlankPaper);
        Give(c.reads);
        GiveOneByOne(cases(reference)[i].reads);

        ExpectStroke(InkOnRow(vel->sheet, y), 300, 500);
        const std::vector<u8> band = Band(y), alone = Band(reference);
        size_t differ = 0;
        for (size_t p = 0; p < band.size(); p++)
            differ += band[p] != alone[p];
        EXPECT_EQ(differ, 0u) << "pixels that differ from the same input read event by event";
    }
}

// A click on the top bar's toggle of the first function panel, the pointer
// having just come from the sheet: the panel opens, and the sheet stays
// paper, whether the release is read with the press or after it.
TEST_F(ButtonOrder, AClickAfterQuickMovesPressesItsButtonAndDrawsNothing) {
    const ScreenControl toggle = TopBarPanelToggle(0, i32(screenWidth));
    const i32 tx = toggle.CentreX(), ty = toggle.CentreY();
    Read moves;
    for (i32 i = 1; i <= 10; i++)
        moves.push_back({In::Move, 300 + (tx - 300) * i / 10, 400 + (ty - 400) * i / 10});
    const Read press = {{In::Press, tx, ty}}, release = {{In::Release, tx, ty}};
    struct Case {
        const char* name;
        std::vector<Read> reads;
        bool oneByOne;
    } cases[] = {
        {"the release read after the press", {moves + press, release}, false},
        {"the release read with the press", {moves + press + release}, false},
        {"each event read alone", {moves + press + release}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(vel->sheet.data(), vel->sheet.data() + vel->SheetBytes(), BlankPaper);
        vel->panelVisible[0] = 0;
        Queue({In::Move, 300, 400});
        Tick(3);
        if (c.oneByOne)
            GiveOneByOne(c.reads);
        else
            Give(c.reads);
        EXPECT_EQ(vel->panelVisible[0], 1u) << "the toggle did not act";
        EXPECT_EQ(InkedPixels(), 0u) << "ink on the way to the toggle";
    }
}

// A stroke, the key that steps to the next frame and a second stroke, read
// together or with the second press read with the first stroke: each
// stroke is kept whole on its own frame.
TEST_F(ButtonOrder, StrokesEitherSideOfAFrameStepKeepTheirFrames) {
    const Read first = Read{{In::Move, 300, 150}, {In::Press, 300, 150}} +
                       Path(In::Drag, 300, 500, 150) + Read{{In::Release, 500, 150}};
    const Read step = {{In::Key, 0, 0, SDLK_2}};
    const Read secondPress = {{In::Move, 300, 400}, {In::Press, 300, 400}};
    const Read secondRest = Path(In::Drag, 300, 500, 400) + Read{{In::Release, 500, 400}} +
                            Path(In::Move, 500, 600, 400);
    struct Case {
        const char* name;
        std::vector<Read> reads;
    } cases[] = {
        {"all in one read", {first + step + secondPress + secondRest}},
        {"the second press read with the first stroke", {first + step + secondPress, secondRest}},
        {"the key read with the second stroke", {first, step + secondPress + secondRest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer("oo");
        Give(c.reads);
        ASSERT_EQ(vel->currentFrame, 1u);
        std::vector<u8> frame0(vel->SheetBytes());
        vel->Active().frames[0]->Unpack(frame0.data(), frame0.size());
        {
            SCOPED_TRACE("the first frame");
            ExpectStroke(InkOnRow(frame0.data(), 150), 300, 500);
            EXPECT_EQ(InkOnRow(frame0.data(), 400).first, -1) << "the second stroke is here";
        }
        {
            SCOPED_TRACE("the second frame");
            ExpectStroke(InkOnRow(vel->sheet, 400), 300, 500);
            EXPECT_EQ(InkOnRow(vel->sheet, 150).first, -1) << "the first stroke is here";
        }
    }
}

// The right button with the marking menu on: a press, a drag up and a
// release read together run the item above the press; the ring opens where
// the button was pressed, whatever moves were read with the press.
TEST_F(ButtonOrder, ARightButtonGestureReadTogetherRunsItsItem) {
    Record(true);
    const u32 up = vel->MarkingMenuFunctions[0][2];
    Queue({In::Move, 300, 300});
    Tick(3);
    Give({Path(In::Move, 300, 400, 300) + Read{{In::RightPress, 400, 300}}});
    EXPECT_EQ(vel->MarkingMenuOpen, 1u);
    EXPECT_EQ(vel->markingMenuX, 400 - 10);
    EXPECT_EQ(vel->markingMenuY, 300 - 10);
    Give({{{In::Move, 400, 250}, {In::RightRelease, 400, 250}}});
    EXPECT_EQ(vel->MarkingMenuOpen, 0u);
    EXPECT_EQ(calls, (std::vector<std::pair<u32, u32>>{{up, 0}}));

    calls.clear();
    Give({{{In::Move, 400, 300},
           {In::RightPress, 400, 300},
           {In::Move, 400, 280},
           {In::Move, 400, 260},
           {In::Move, 400, 240},
           {In::RightRelease, 400, 240}}});
    EXPECT_EQ(vel->MarkingMenuOpen, 0u);
    EXPECT_EQ(calls, (std::vector<std::pair<u32, u32>>{{up, 0}}));
    EXPECT_EQ(InkedPixels(), 0u) << "the right button moved the pen";
}

} // namespace
