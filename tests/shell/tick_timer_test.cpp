/*
 * Tests CTickTimer against a fake clock. The fixture swaps the timer's static clock function for
 * the harness clock before each test and puts the saved one back afterwards, so SetClock and
 * AdvanceClock decide what each Update sees.
 */
#include <gtest/gtest.h>

#include "shell/platform/tick_timer.h"
#include "tests/harness/harness.h"

namespace {

struct TickTimerTest : ::testing::Test {
    u32 (*savedClock)() = CTickTimer::clock;
    void SetUp() override { CTickTimer::clock = harness::Clock; }
    void TearDown() override { CTickTimer::clock = savedClock; }
};

TEST_F(TickTimerTest, CountsWholeIntervalsAndKeepsTheRemainder) {
    CTickTimer t;
    harness::SetClock(5000);
    ASSERT_EQ(t.Start(100), 1);
    // A rate of 100 gives 10 ms per tick, so 35 ms counts 3 ticks and carries 5 ms to the next
    // Update.
    EXPECT_EQ(t.interval, 10u);
    harness::AdvanceClock(35);
    t.Update();
    EXPECT_EQ(t.clickTicks, 3u);
    EXPECT_EQ(t.playTicks, 3.0);
    EXPECT_EQ(t.panelTicks, 3.0);
    EXPECT_EQ(t.panelStepTicks, 3.0);
    harness::AdvanceClock(5); // the kept 5 ms make one more tick
    t.Update();
    EXPECT_EQ(t.clickTicks, 4u);
}

TEST_F(TickTimerTest, ClockGoingBackRestartsWithoutTicks) {
    CTickTimer t;
    harness::SetClock(5000);
    t.Start(100);
    // Moving the clock back below lastTick counts nothing and restarts the count from the new
    // time, so the next 20 ms give exactly 2 ticks.
    harness::SetClock(100);
    t.Update();
    EXPECT_EQ(t.clickTicks, 0u);
    EXPECT_EQ(t.lastTick, 100u);
    harness::AdvanceClock(20);
    t.Update();
    EXPECT_EQ(t.clickTicks, 2u);
}

TEST_F(TickTimerTest, RateZeroIsRefused) {
    CTickTimer t;
    EXPECT_EQ(t.Start(0), 0);
}

} // namespace
