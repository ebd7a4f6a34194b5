// The single-functions column's scroll: how many rows fit, the arrows'
// auto-repeat and limits, and the clamp after the screen height changes.
#include <gtest/gtest.h>

#include "interface/interface_state.h"
#include "interface/single_column.h"
#include "shell/platform/tick_timer.h"

namespace {

u32 now = 0;
u32 StepClock() {
    return now;
}

struct Column : ::testing::Test {
    InterfaceState s;
    static constexpr u32 W = 800, H = 600;
    u32 (*realClock)() = CTickTimer::clock;
    void SetUp() override {
        ResetSingleColumn();
        CTickTimer::clock = StepClock;
    }
    void TearDown() override {
        ResetSingleColumn();
        CTickTimer::clock = realClock;
    }
    void Fill(u32 n) {
        for (u32 i = 0; i < 256; i++)
            s.SingleFunctions[i] = i < n ? 100 + i : 0;
        s.CountSingleFunctions();
    }
    // Ticks 10 ms apart with the pen on the down (or up) arrow; returns the
    // scroll after each tick.
    std::vector<u32> Hold(bool down, int ticks) {
        std::vector<u32> out;
        const i32 y = down ? i32(H) - 20 : i32(H) - 36;
        bool was = false;
        for (int t = 0; t < ticks; t++) {
            now += 10;
            RunColumnArrows(s, i32(W) - 10, y, true, was, W, H);
            was = true;
            out.push_back(s.singleFunctionsScroll);
        }
        RunColumnArrows(s, i32(W) - 10, y, false, true, W, H);
        return out;
    }
};

TEST_F(Column, ElevenEntriesFitTwelveScrollToTwoAtMost) {
    EXPECT_EQ(ColumnRows(H), 11u);
    Fill(11);
    EXPECT_FALSE(ColumnScrolled(s, H));
    Hold(true, 5);
    EXPECT_EQ(s.singleFunctionsScroll, 0u);

    Fill(12);
    EXPECT_TRUE(ColumnScrolled(s, H));
    Hold(true, 200);
    EXPECT_EQ(s.singleFunctionsScroll, 2u) << "entries 2 to 11 shown";
    Hold(false, 1);
    EXPECT_EQ(s.singleFunctionsScroll, 1u);
    s.singleFunctionsScroll = 0;
    Hold(false, 3);
    EXPECT_EQ(s.singleFunctionsScroll, 0u) << "up at the top changes nothing";
}

TEST_F(Column, AHeldArrowScrollsAtOnceAfter300MsThenEvery20Ms) {
    Fill(256);
    const std::vector<u32> got = Hold(true, 36);
    EXPECT_EQ(got[0], 1u);
    EXPECT_EQ(got[29], 1u);
    EXPECT_EQ(got[30], 2u);
    EXPECT_EQ(got[31], 2u);
    EXPECT_EQ(got[32], 3u);
    EXPECT_EQ(got[34], 4u);
    // The loop is woken for the next step: while held, it is due within 20 ms.
    RunColumnArrows(s, i32(W) - 10, i32(H) - 20, true, false, W, H);
    EXPECT_TRUE(ColumnRepeatPending(s, true, H));
    EXPECT_EQ(SingleFunctionsRepeat.DueIn(), 300u);
    EXPECT_FALSE(ColumnRepeatPending(s, false, H)) << "let go, nothing more is due";
    s.singleFunctionsScroll = 256 - 10;
    EXPECT_FALSE(ColumnRepeatPending(s, true, H)) << "at the end the held arrow rests";
}

TEST_F(Column, ScrollIsClampedWhenTheScreenGrowsOrShrinks) {
    Fill(256);
    Hold(true, 600);
    const u32 at600 = s.singleFunctionsScroll;
    EXPECT_EQ(at600, 256u - 10u);
    // A taller screen shows more rows: the scroll comes back so that no row
    // shows an entry past the list's end.
    ClampColumnScroll(s, 1080);
    const u32 shown = ColumnRows(1080) - 1;
    EXPECT_EQ(s.singleFunctionsScroll + shown, 256u);
    // A list that fits shows from its start.
    Fill(5);
    s.singleFunctionsScroll = 40;
    ClampColumnScroll(s, H);
    EXPECT_EQ(s.singleFunctionsScroll, 0u);
}

} // namespace
