// Where the pointer goes after a change of full screen: SDL's jump to the
// pointer's old place in the window is taken out, along either axis or
// both, and whatever the user moved it since is kept.
#include <gtest/gtest.h>

#include "shell/platform/x_server.h"

namespace {

// Each case gives the pointer's place before the change, after SDL's jump and now. A move is
// expected only when the jumped place differs from the still one, and it goes to the still place
// plus (now − jumped). In "a jump, then the user's move" that is 901 + (540 − 340), 620 + (400 −
// 300) = 1101, 720.
TEST(PointerPutBack, SDLsJumpIsTakenOutAndTheUsersMoveKept) {
    struct Case {
        const char* name;
        DisplayPointer still, jumped, now;
        bool moves;
        // The expected place, read only when moves is true.
        int x, y;
    } cases[] = {
        {"no jump, pointer still",
         {true, 900, 600},
         {true, 900, 600},
         {true, 900, 600},
         false,
         0,
         0},
        {"a jump along both axes",
         {true, 901, 620},
         {true, 340, 300},
         {true, 340, 300},
         true,
         901,
         620},
        {"a jump along x alone",
         {true, 900, 600},
         {true, 340, 600},
         {true, 340, 600},
         true,
         900,
         600},
        {"a jump along y alone",
         {true, 340, 600},
         {true, 340, 300},
         {true, 340, 300},
         true,
         340,
         600},
        {"a jump, then the user's move",
         {true, 901, 620},
         {true, 340, 300},
         {true, 540, 400},
         true,
         1101,
         720},
        {"a jump, then a move along y alone",
         {true, 901, 620},
         {true, 340, 300},
         {true, 340, 350},
         true,
         901,
         670},
        {"no jump, then the user's move",
         {true, 900, 600},
         {true, 900, 600},
         {true, 1100, 700},
         false,
         0,
         0},
        {"a jump the user moved back from by as much",
         {true, 900, 600},
         {true, 340, 300},
         {true, 900, 600},
         true,
         1460,
         900},
    };
    for (const Case& c : cases) {
        // Names the case in any failure reported inside the loop.
        SCOPED_TRACE(c.name);
        int x = -1, y = -1;
        // An ASSERT ends the whole test here, so the cases after a wrong answer do not run.
        ASSERT_EQ(PlaceAfterJump(c.still, c.jumped, c.now, &x, &y), c.moves);
        // With no move reported the outputs are not checked, whatever they hold.
        if (c.moves) {
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y));
        }
    }
}

TEST(PointerPutBack, NothingMovesWhenAPlaceIsNotKnown) {
    // The default-constructed place is the one taken as not known. Each call below makes just one
    // of the three places unknown and gives the others a real jump, so a refusal can come only
    // from the unknown place.
    const DisplayPointer known{true, 900, 600}, jumped{true, 340, 300}, unknown;
    int x = 0, y = 0;
    EXPECT_FALSE(PlaceAfterJump(unknown, jumped, jumped, &x, &y)) << "before the change";
    EXPECT_FALSE(PlaceAfterJump(known, unknown, jumped, &x, &y)) << "after SDL's part";
    EXPECT_FALSE(PlaceAfterJump(known, jumped, unknown, &x, &y)) << "now";
}

} // namespace
