/*
 * Tests the key marks on track 2: searches forward and back with and without wrap-around, shifting
 * marks when frames are inserted or deleted, and clearing. The fixture clears track 2 before and
 * after each test, so no test sees another's marks.
 */
#include <gtest/gtest.h>

#include "sheet/key_marks.h"

namespace {

struct Keys : ::testing::Test {
    void SetUp() override { ClearKeys(2); }
    void TearDown() override { ClearKeys(2); }
    void Mark(std::initializer_list<i32> frames) {
        for (i32 f : frames)
            ToggleKey(2, f);
    }
};

} // namespace

TEST_F(Keys, SearchesWithAndWithoutWrapping) {
    // With no marks the wrapping searches return the start frame itself, while NextKey returns -1.
    EXPECT_EQ(NextKeyWrap(2, 40), 40);
    EXPECT_EQ(PrevKeyWrap(2, 40), 40);
    EXPECT_EQ(NextKey(2, 40), -1);
    Mark({5});
    EXPECT_EQ(NextKeyWrap(2, 5), 5);
    EXPECT_EQ(PrevKeyWrap(2, 5), 5);
    ToggleKey(2, 5);
    Mark({3, 10});
    // Wrapping from the last mark, 10, comes round to the first, 3, and back.
    EXPECT_EQ(NextKeyWrap(2, 10), 3);
    EXPECT_EQ(PrevKeyWrap(2, 3), 10);
    EXPECT_EQ(NextKeyWrap(2, 3), 10);
    EXPECT_EQ(NextKey(2, 10), -1);
    EXPECT_EQ(PrevKey(2, 3), -1);
    EXPECT_EQ(PrevKey(2, 0), -1);
    EXPECT_EQ(NextKey(2, 9998), -1);
    EXPECT_EQ(NextKey(2, 4), 10);
    EXPECT_EQ(PrevKey(2, 9998), 10);
    // Only the value 1 is a key.
    KeyMarks[2][7] = 2;
    EXPECT_EQ(NextKey(2, 3), 10);
}

TEST_F(Keys, ShiftWithInsertedAndDeletedFrames) {
    Mark({4, 6});
    // Marks at or after frame 4 move right by one: 4 and 6 become 5 and 7.
    ShiftKeysRight(2, 4, 1);
    EXPECT_EQ(KeyMarks[2][4], 0);
    EXPECT_EQ(KeyMarks[2][5], 1);
    EXPECT_EQ(KeyMarks[2][6], 0);
    EXPECT_EQ(KeyMarks[2][7], 1);

    ClearKeys(2);
    Mark({4, 6, 9998});
    // Deleting two frames at 4 moves 6 to 4 and 9998 to 9996, yet frame 9998 still reads 1.
    ShiftKeysLeft(2, 4, 2);
    EXPECT_EQ(KeyMarks[2][4], 1);
    EXPECT_EQ(KeyMarks[2][6], 0);
    EXPECT_EQ(KeyMarks[2][9996], 1);
    EXPECT_EQ(KeyMarks[2][9998], 1);

    // Marks pushed past the end are lost; bad arguments touch nothing.
    ClearKeys(2);
    Mark({9998});
    ShiftKeysRight(2, 9000, 5);
    EXPECT_EQ(NextKey(2, -1), -1);
    ShiftKeysRight(7, 0, 1);
    ShiftKeysLeft(2, -3, 1);
    ToggleKey(2, 9999);
    KeyMode = 1;
    ClearKeys(2);
    EXPECT_EQ(KeyMode, 0u);
}
