// Dirty rectangles: clipping, the two banks and the order of redraws.
#include <gtest/gtest.h>

#include <vector>

#include "shell/app/globals.h"
#include "tests/shell/screen_fixture.h"

using screentest::RecordingScreen;

namespace {

struct ScreenDirtyTest : ::testing::Test {
    RecordingScreen screen;
    void SetUp() override { SetScreenGeometry(800, 600); }
    std::vector<DirtyRect> Occupied(u32 bank) {
        std::vector<DirtyRect> out;
        for (const DirtyRect& r : screen.dirtyRects[bank])
            if (r.w) out.push_back(r);
        return out;
    }
    std::vector<DirtyRect> Flush() {
        screen.refreshed.clear();
        screen.UpdateWidgets(false);
        return screen.refreshed;
    }
};

TEST_F(ScreenDirtyTest, RectanglesAreClippedToTheScreen) {
    const struct {
        i32 x, y, w, h;
        bool stored;
        DirtyRect as;
    } cases[] = {
        {-10, 5, 15, 20, true, {0, 5, 5, 20}},
        {790, 590, 50, 50, true, {790, 590, 10, 10}},
        {800, 0, 10, 10, false, {}},
        {0, 600, 10, 10, false, {}},
        {10, 10, 5, 0, false, {}},
        {10, 10, 0, 5, false, {}},
        {-20, 0, 15, 10, false, {}},
        {5, 5, 2147483647, 2147483647, true, {5, 5, 795, 595}},
        {-5, -5, 2147483647, 10, true, {0, 0, 800, 5}},
    };
    for (const auto& c : cases) {
        screen.ClearDirtyRects();
        screen.AddDirtyRect(c.x, c.y, c.w, c.h, false);
        auto got = Occupied(screen.currentBank);
        if (!c.stored) {
            EXPECT_TRUE(got.empty()) << c.x << "," << c.y << "," << c.w << "," << c.h;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(got[0], c.as);
    }
}

TEST_F(ScreenDirtyTest, BanksDecideWhichFlushRedrawsARectangle) {
    // One bank: merged at the first flush (handing the box on screen to the
    // graphics system), redrawn as one box at the second.
    screen.AddDirtyRect(0, 0, 10, 10, false);
    screen.AddDirtyRect(100, 100, 10, 10, false);
    EXPECT_TRUE(Flush().empty());
    EXPECT_EQ(theGraphicsSystem.updateBounds[0], 48u);
    EXPECT_EQ(theGraphicsSystem.updateBounds[1], 12u);
    EXPECT_EQ(theGraphicsSystem.updateBounds[2], 110u);
    EXPECT_EQ(theGraphicsSystem.updateBounds[3], 110u);
    EXPECT_EQ(Flush(), (std::vector<DirtyRect>{{0, 0, 110, 110}}));
    EXPECT_TRUE(Flush().empty());

    // Both banks: each on its own at the first flush, the box at the second.
    screen.AddDirtyRect(0, 0, 10, 10, true);
    screen.AddDirtyRect(100, 100, 10, 10, true);
    EXPECT_EQ(Flush(), (std::vector<DirtyRect>{{0, 0, 10, 10}, {100, 100, 10, 10}}));
    EXPECT_EQ(Flush(), (std::vector<DirtyRect>{{0, 0, 110, 110}}));

    // Both-bank rectangles queued after a merge follow the box of the
    // interval before, in the slots the merge freed.
    screen.AddDirtyRect(0, 0, 10, 10, false);
    screen.AddDirtyRect(50, 0, 10, 10, false);
    EXPECT_TRUE(Flush().empty());
    screen.AddDirtyRect(300, 300, 5, 5, true);
    EXPECT_EQ(Flush(), (std::vector<DirtyRect>{{0, 0, 60, 10}, {300, 300, 5, 5}}));
}

TEST_F(ScreenDirtyTest, AWholeScreenRedrawEndsTheBank) {
    screen.AddDirtyRect(0, 0, 800, 600, true);
    screen.AddDirtyRect(5, 5, 5, 5, true);
    EXPECT_EQ(Flush(), (std::vector<DirtyRect>{{0, 0, 800, 600}}));
    EXPECT_TRUE(Occupied(screen.currentBank).empty()) << "the rest of the bank was dropped";
    EXPECT_EQ(Flush(), (std::vector<DirtyRect>{{0, 0, 800, 600}}));
}

TEST_F(ScreenDirtyTest, EmptyFlushStillSwitchesBanks) {
    theGraphicsSystem.SetUpdateBounds(1, 2, 3, 4);
    const u32 bank = screen.currentBank;
    EXPECT_TRUE(Flush().empty());
    EXPECT_EQ(screen.currentBank, 1 - bank);
    EXPECT_EQ(theGraphicsSystem.updateBounds[2], 3u) << "no bounds for an empty bank";
}

TEST_F(ScreenDirtyTest, ClearDropsPendingRedraws) {
    screen.AddDirtyRect(1, 1, 5, 5, true);
    const u32 bank = screen.currentBank;
    screen.ClearDirtyRects();
    EXPECT_EQ(screen.currentBank, bank);
    EXPECT_TRUE(Flush().empty());
    EXPECT_TRUE(Flush().empty());
}

// Every pixel covered by some refreshed rectangle.
bool Covered(const std::vector<DirtyRect>& refreshed, u32 x, u32 y) {
    for (const DirtyRect& r : refreshed)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
}

TEST_F(ScreenDirtyTest, AFullBankNeverLosesARedraw) {
    // 40 small rectangles in one interval, then 40 queued in both banks: a
    // bank holds 32, yet every one of them must be redrawn.
    for (u32 bothBanks = 0; bothBanks < 2; ++bothBanks) {
        SCOPED_TRACE(bothBanks ? "both banks" : "one bank");
        screen.ClearDirtyRects();
        std::vector<DirtyRect> queued;
        for (u32 i = 0; i < 40; ++i) {
            DirtyRect r{20 * i, 7 * i, 3, 3};
            queued.push_back(r);
            screen.AddDirtyRect(i32(r.x), i32(r.y), 3, 3, bothBanks != 0);
        }
        std::vector<DirtyRect> all = Flush();
        const size_t firstFlush = all.size();
        for (const DirtyRect& r : Flush())
            all.push_back(r);
        for (const DirtyRect& r : queued)
            EXPECT_TRUE(Covered(all, r.x + 2, r.y + 2)) << r;
        EXPECT_LE(firstFlush, 32u);
        // A both-bank rectangle is redrawn already at the first flush.
        if (bothBanks) {
            std::vector<DirtyRect> first(all.begin(), all.begin() + long(firstFlush));
            for (const DirtyRect& r : queued)
                EXPECT_TRUE(Covered(first, r.x, r.y)) << r;
        }
    }
}

} // namespace
