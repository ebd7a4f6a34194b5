// Presenting only what changed: every changed pixel reaches the screen, the
// rectangles sent are tight around the changes, and nothing is sent when
// nothing changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "tests/harness/harness.h"
#include "tests/harness/memory_shortage.h"

namespace {

// The screen as the window system shows it: a whole flip copies the surface,
// a partial presentation copies the rectangles it sent.
struct PresentTest : ::testing::Test {
    // Not a multiple of 8 or of the band height, to reach the edges.
    harness::Session session{803, 605};
    int w = 803, h = 605;
    std::vector<u8> shown;

    void SetUp() override {
        Fill(0, 0, w, h, 127);
        theGraphicsSystem.Flip();
        shown = Surface();
    }
    std::vector<u8> Surface() {
        std::vector<u8> out(size_t(w) * h);
        const u8* p = session.Pixels();
        for (int y = 0; y < h; y++)
            std::memcpy(&out[size_t(y) * w], p + y * session.Pitch(), size_t(w));
        return out;
    }
    void Set(int x, int y, u8 v) {
        u8* p = theGraphicsSystem.Lock();
        p[y * theGraphicsSystem.GetPitch() + x] = v;
        theGraphicsSystem.Unlock();
    }
    void Fill(int x, int y, int fw, int fh, u8 v) {
        for (int j = y; j < y + fh; j++)
            for (int i = x; i < x + fw; i++)
                Set(i, j, v);
    }
    // Presents and applies what was sent to `shown`.
    const std::vector<ScreenRect>& Present() {
        theGraphicsSystem.PresentChanges();
        const std::vector<u8> now = Surface();
        for (const ScreenRect& r : theGraphicsSystem.LastPresentedRects()) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_GT(r.w, 0);
            EXPECT_GT(r.h, 0);
            EXPECT_LE(r.x + r.w, w);
            EXPECT_LE(r.y + r.h, h);
            for (int y = r.y; y < r.y + r.h; y++)
                std::memcpy(&shown[size_t(y) * w + r.x], &now[size_t(y) * w + r.x], size_t(r.w));
        }
        return theGraphicsSystem.LastPresentedRects();
    }
};

TEST_F(PresentTest, ChangesReachTheScreenInTightRectangles) {
    struct Case {
        const char* name;
        std::function<void(PresentTest&)> draw;
        size_t maxRects;
        long maxArea;
    } cases[] = {
        {"one pixel", [](PresentTest& t) { t.Set(100, 37, 64); }, 1, 1},
        {"last pixel of the screen", [](PresentTest& t) { t.Set(802, 604, 65); }, 1, 1},
        {"first pixel", [](PresentTest& t) { t.Set(0, 0, 66); }, 1, 1},
        {"a diagonal stroke across bands",
         [](PresentTest& t) {
             for (int i = 0; i < 60; i++)
                 t.Set(200 + i, 100 + i, 70);
         },
         4, 60 * 60},
        {"two spots far apart in one band",
         [](PresentTest& t) {
             t.Set(5, 50, 71);
             t.Set(790, 52, 71);
         },
         1, 786 * 3},
        {"a spot in each of two distant bands",
         [](PresentTest& t) {
             t.Set(300, 20, 72);
             t.Set(300, 500, 72);
         },
         2, 2},
        {"the same value written again", [](PresentTest& t) { t.Set(100, 37, 64); }, 0, 0},
        {"a whole row", [](PresentTest& t) { t.Fill(0, 300, 803, 1, 73); }, 1, 803},
        {"the whole screen", [](PresentTest& t) { t.Fill(0, 0, 803, 605, 74); }, 1, 803 * 605},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<u8> before = Surface();
        c.draw(*this);
        const std::vector<u8> after = Surface();
        const auto& rects = Present();
        EXPECT_TRUE(shown == after) << "a change did not reach the screen";
        EXPECT_LE(rects.size(), c.maxRects);
        long area = 0;
        for (const ScreenRect& r : rects) {
            area += long(r.w) * r.h;
            // Tight: each edge of the rectangle holds a changed pixel.
            auto changed = [&](int x, int y) {
                return before[size_t(y) * w + x] != after[size_t(y) * w + x];
            };
            bool top = false, bottom = false, left = false, right = false;
            for (int x = r.x; x < r.x + r.w; x++) {
                top |= changed(x, r.y);
                bottom |= changed(x, r.y + r.h - 1);
            }
            for (int y = r.y; y < r.y + r.h; y++) {
                left |= changed(r.x, y);
                right |= changed(r.x + r.w - 1, y);
            }
            EXPECT_TRUE(top && bottom && left && right)
                << r.x << "," << r.y << " " << r.w << "x" << r.h;
        }
        EXPECT_LE(area, c.maxArea);
    }
}

TEST_F(PresentTest, NothingChangedSendsNothingAndNeedsNoPump) {
    EXPECT_TRUE(Present().empty());
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(harness::Clock()), -1);
    Set(10, 10, 99);
    EXPECT_EQ(Present().size(), 1u);
    const u32 at = harness::Clock();
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at), 17);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at + 17), 17);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at + 30), 4);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at + 34), -1);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at + 35), -1);
    // Long after the previous update the frame interval has passed: the
    // pump that follows the tick shows the next one.
    harness::SetClock(at + 68);
    Set(12, 10, 97);
    EXPECT_EQ(Present().size(), 1u);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at + 68), -1);
    harness::SetClock(at + 100);
    Set(13, 10, 96);
    EXPECT_EQ(Present().size(), 1u);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at + 100), 17) << "32 ms after the previous";
    // A whole flip shows everything at once: nothing waits for a pump.
    Set(11, 10, 98);
    Present();
    theGraphicsSystem.Flip();
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(harness::Clock()), -1);
}

// A change of the window's mode or size takes the window system a while:
// the whole surface goes again at 30, 100, 250 and 450 ms after it, changed
// or not, and the loop is woken for each; a partial update's pump comes
// first when it is due sooner.
TEST_F(PresentTest, AChangeOfModeSendsTheWholeSurfaceAgainWhileTheWindowSettles) {
    const u32 at = harness::Clock() + 1000;
    theGraphicsSystem.WindowChanged(at);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at), 30);
    // Two partial updates 10 ms apart: the second waits for its pump.
    Set(10, 10, 99);
    harness::SetClock(at - 10);
    ASSERT_EQ(Present().size(), 1u);
    Set(10, 11, 99);
    harness::SetClock(at);
    ASSERT_EQ(Present().size(), 1u);
    EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at), 17) << "the partial update's pump first";
    struct Step {
        u32 t;
        bool sends;
        i32 checkIn;
    } steps[] = {
        {17, false, 13},  {29, false, 1},  {30, true, 70},   {31, false, 69},
        {100, true, 150}, {460, true, -1}, {470, false, -1}, // 250 and 450 passed: one send
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        EXPECT_EQ(theGraphicsSystem.PresentSettled(at + s.t), s.sends);
        if (s.sends) {
            const auto& rects = theGraphicsSystem.LastPresentedRects();
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_EQ(rects[0].w, w);
            EXPECT_EQ(rects[0].h, h);
        }
        EXPECT_EQ(theGraphicsSystem.PresentCheckIn(at + s.t), s.checkIn);
    }
}

TEST_F(PresentTest, WholeScreenAfterTheScreenLostItsContents) {
    struct {
        const char* name;
        std::function<void()> loseIt;
    } cases[] = {
        {"exposed window", [] { theGraphicsSystem.InvalidatePresented(); }},
        {"new mode", [] { theGraphicsSystem.SetVideoMode(803, 605, 8); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.loseIt();
        const auto& rects = Present();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].w, w);
        EXPECT_EQ(rects[0].h, h);
        EXPECT_TRUE(Present().empty()) << "and only what changes after it";
    }
}

// The re-send after a change of size comes from the event pump. The loop
// guards the event handling, the pump with it, as it guards a tick
// (GiveUpWhenShort in main_loop.cpp): memory that runs out there gives up
// the rest of the pass. The presentation does not lean on that: with no
// memory for a copy of the new size it sends the whole surface without
// keeping one, and so does every presentation until a copy can be had
// again.
TEST_F(PresentTest, ACopyThatCannotBeHadIsNotKeptAndTheNextPresentationIsWhole) {
    w += 16;
    ASSERT_EQ(theGraphicsSystem.SetVideoMode(w, h, 8), 1u);
    shown.assign(size_t(w) * h, 0);
    const u32 at = harness::Clock();
    theGraphicsSystem.WindowChanged(at);
    {
        harness::MemoryShortage shortage(size_t(w) * h);
        const size_t refused = harness::MemoryShortage::Refused();
        const u32 changes = theGraphicsSystem.ScreenChanges();
        bool sent = false;
        EXPECT_NO_THROW(sent = theGraphicsSystem.PresentSettled(at + 30));
        EXPECT_TRUE(sent);
        EXPECT_GT(harness::MemoryShortage::Refused(), refused);
        EXPECT_GT(theGraphicsSystem.ScreenChanges(), changes) << "what was sent may differ";
        Set(5, 5, 9);
        const auto& rects = Present();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].w, w);
        EXPECT_EQ(rects[0].h, h);
    }
    Set(6, 5, 10);
    const auto& again = Present();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].w * again[0].h, w * h) << "the first copy is made with a whole send";
    Set(7, 5, 11);
    const auto& after = Present();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].w * after[0].h, 1);
    EXPECT_EQ(shown, Surface());
}

TEST_F(PresentTest, APaletteChangeShowsTheWholeSurfaceAtOnce) {
    // Drawn but not yet presented when the colours change: SDL sends the
    // whole surface in the new colours, so nothing is left to present, and
    // what is drawn after goes alone; a pump follows for it.
    Set(20, 30, 77);
    u8 rgb[768];
    theGraphicsSystem.GetPalette(rgb, 0, 256);
    rgb[3 * 7 + 1] ^= 0x40;
    theGraphicsSystem.SetPalette(rgb, 0, 256);
    EXPECT_GE(theGraphicsSystem.PresentCheckIn(harness::Clock()), 0);
    EXPECT_TRUE(Present().empty());
    Set(21, 30, 78);
    const auto& rects = Present();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].w * rects[0].h, 1);
    // The same colours again are no change: nothing is sent at all.
    theGraphicsSystem.SetPalette(rgb, 0, 256);
    theGraphicsSystem.SetPalette(rgb + 30, 10, 20);
    EXPECT_TRUE(Present().empty());
    EXPECT_TRUE(theGraphicsSystem.LastPresentedRects().empty());
}

} // namespace
