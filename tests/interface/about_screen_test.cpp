// The about screen: its memory figures, one button however often it opens,
// and Esc, Enter and its button closing it alike.
#include "functions/function_table.h"
#include "interface/about_screen.h"
#include "tests/functions/frame_fixture.h"

namespace {

using frametest::FrameFixture;

// Fixture for the about screen. TearDown clears every key state and sets AboutNeedsSetup back to
// 1, so a test that leaves a key held or the screen set up does not affect the next test.
struct About : FrameFixture {
    void TearDown() override {
        for (auto& k : keyState)
            k = 0;
        AboutNeedsSetup = 1;
        FrameFixture::TearDown();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; i++)
            session.Pass(*vel);
    }
    // Counts the about screen's widgets with a nonzero type and id 2. The test expects exactly one
    // after each opening, however many times the screen has opened.
    u32 SureButtons() {
        u32 n = 0;
        for (const Widget& w : vel->aboutScreen->widgets)
            if (w.type != 0 && w.id == 2) n++;
        return n;
    }
};

TEST_F(About, AnimationUsageCountsOriginalsOnlyIn64Bits) {
    Lay("AbCd");
    LayerRecord& r = Layer();
    const u64 a = r.frames[0]->packedSize, c = r.frames[2]->packedSize;
    // The other five layers hold one blank frame each.
    u64 others = 0;
    // Each other layer adds its first frame's packed size, or 0 when it has none, so the expected
    // total matches whatever those layers hold.
    for (u32 L = 1; L < kLayerCount; L++)
        others += vel->layers[L].frames[0] ? vel->layers[L].frames[0]->packedSize : 0;
    EXPECT_EQ(AnimationRamUsage(vel->layers, kLayerCount), a + c + others) << "clones add nothing";
    EXPECT_EQ(CutoutRamUsage(*vel), 0u) << "no cutout held";

    // Two frames of 3 GB each: the sum passes 32 bits.
    const u32 keepA = r.frames[0]->packedSize, keepC = r.frames[2]->packedSize;
    // Two sizes of 3000000000 sum to 6000000000, which is above the 4294967295 a u32 can hold. The
    // real sizes are put back before the check, so teardown sees the frames as they were.
    r.frames[0]->packedSize = 3000000000u;
    r.frames[2]->packedSize = 3000000000u;
    const u64 big = AnimationRamUsage(vel->layers, kLayerCount);
    r.frames[0]->packedSize = keepA;
    r.frames[2]->packedSize = keepC;
    EXPECT_EQ(big, 6000000000ull + others);
}

TEST_F(About, OpensWithOneButtonAndClosesByKeysAndButton) {
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        vel->ExecuteFunction(FnAbout, 0);
        ASSERT_EQ(vel->AppMode, u32(AppModeAbout));
        Tick(2);
        EXPECT_EQ(vel->AppMode, u32(AppModeAbout));
        EXPECT_EQ(SureButtons(), 1u);
        if (round == 0) {
            session.Tap(SDLK_ESCAPE);
        } else if (round == 1) {
            session.Tap(SDLK_RETURN);
        } else {
            // The click lands 44 pixels left of the right edge and 44 above the bottom, 20 pixels
            // inside a 64-pixel square in that corner.
            const i32 x = i32(screenWidth) - 64 + 20, y = i32(screenHeight) - 64 + 20;
            session.MouseMove(x, y);
            // A pass between the move, the press and the release lets the program see each pen
            // state on its own.
            Tick();
            session.MouseButton(1, true, x, y);
            Tick();
            session.MouseButton(1, false, x, y);
        }
        Tick(2);
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_EQ(keyState[kKeyEsc], 0);
        EXPECT_EQ(keyState[kKeyEnter], 0);
        EXPECT_EQ(AboutNeedsSetup, 1u);
    }
}

} // namespace
