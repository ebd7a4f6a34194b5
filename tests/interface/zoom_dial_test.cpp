// The zoom and pan dial driven through the real tick: which element a press
// picks, and what zoom, rotation and pan its drags give.
#include <cmath>

#include "interface/zoom_dial.h"
#include "sheet/view.h"
#include "tests/functions/frame_fixture.h"

namespace {

using frametest::FrameFixture;

struct ZoomDial : FrameFixture {
    void SetUp() override {
        FrameFixture::SetUp();
        ResetZoomDial();
        viewZoom = 1.0;
        viewRotation = 0.0;
        viewPanX = viewPanY = 0.0;
    }
    void TearDown() override {
        for (auto& k : keyState)
            k = 0;
        ResetZoomDial();
        viewZoom = 1.0;
        viewRotation = 0.0;
        viewPanX = viewPanY = 0.0;
        FrameFixture::TearDown();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; i++)
            session.Pass(*vel);
    }
    i32 Cx() const { return dialX + 232; }
    i32 Cy() const { return dialY + 234; }
    void Open(u32 mode) {
        vel->EnterZoomPanDial(mode);
        ASSERT_EQ(vel->ToolState, u32(ToolZoomPanDial));
    }
    bool IsOpen() const { return vel->ToolState == ToolZoomPanDial; }
    // The pointer is read one tick late: each step tracks, then acts.
    void Move(i32 x, i32 y, bool held) {
        session.MouseMove(x, y, held);
        Tick(2);
    }
    void Press(i32 x, i32 y) {
        Move(x, y, false);
        session.MouseButton(1, true, x, y);
        Tick(2);
    }
    void Release(i32 x, i32 y) {
        session.MouseButton(1, false, x, y);
        Tick(2);
    }
};

TEST_F(ZoomDial, PressesPickTheElementByDistanceAndArea) {
    struct Case {
        const char* name;
        i32 dx, dy; // from the dial's centre
        u32 drag;
        bool open;
        f64 zoom;
    };
    const Case cases[] = {
        {"99 from the centre pans", 99, 0, 3, true, 3.0},
        {"100 rotates", 100, 0, 4, true, 3.0},
        {"184 still rotates", 0, 184, 4, true, 3.0},
        {"the zoom 2 button", 109 - 232, 402 - 234, 0, true, 2.0},
        {"the reset button", 400 - 232, 70 - 234, 0, true, 1.0},
        {"outside every element closes the zoom dial", 440 - 232, 300 - 234, 0, false, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetZoomDial();
        viewZoom = 3.0;
        Open(1);
        const i32 x = Cx() + c.dx, y = Cy() + c.dy;
        Press(x, y);
        EXPECT_EQ(ZoomDialDrag, c.drag);
        EXPECT_EQ(IsOpen(), c.open);
        EXPECT_DOUBLE_EQ(viewZoom, c.zoom);
        Release(x, y);
        if (IsOpen()) vel->LeaveZoomPanDial();
    }
}

TEST_F(ZoomDial, SidewaysDragsZoomByAQuarterOfTheViewAndStopAtTheLimits) {
    const i32 q = i32(viewWidth / 4);
    Open(1);
    const i32 x0 = dialX + 300, y0 = dialY + 420; // the lower-right zoom area
    Press(x0, y0);
    ASSERT_EQ(ZoomDialDrag, 2u);
    Move(x0 + q, y0, true);
    EXPECT_DOUBLE_EQ(viewZoom, 2.0);
    Move(x0 - q, y0, true);
    EXPECT_DOUBLE_EQ(viewZoom, 0.5);
    // Every pixel counts: one pixel to the right is 1 + 1/q, not 1.
    Move(x0 + 1, y0, true);
    EXPECT_DOUBLE_EQ(viewZoom, 1.0 + 1.0 / q);
    Release(x0 + 1, y0);
    EXPECT_EQ(ZoomDialDrag, 0u);

    // A drag measures from the zoom at its press and stops at 0.1 and 8.
    viewZoom = 5.0;
    Press(x0, y0);
    Move(x0 + q, y0, true);
    EXPECT_DOUBLE_EQ(viewZoom, 8.0);
    Release(x0 + q, y0);
    viewZoom = 0.15;
    Press(x0, y0);
    Move(x0 - q, y0, true);
    EXPECT_DOUBLE_EQ(viewZoom, 0.1);
    Release(x0 - q, y0);
}

TEST_F(ZoomDial, TheRingTurnsAndSnapsOnTheOuterPartOnly) {
    Open(1);
    Press(Cx() + 150, Cy());
    ASSERT_EQ(ZoomDialDrag, 4u);
    Move(Cx() + 200, Cy() - 5, true);
    EXPECT_DOUBLE_EQ(viewRotation, 1.570796326795);
    EXPECT_EQ(ZoomDialKnobRadius, 162);
    Move(Cx() + 120, Cy() - 5, true);
    EXPECT_NEAR(viewRotation, 1.570796326795, 0.1);
    EXPECT_NE(viewRotation, 1.570796326795) << "no snapping within 140";
    EXPECT_EQ(ZoomDialKnobRadius, 130);
    Release(Cx() + 120, Cy() - 5);

    // The rotation 0 button straightens the sheet and keeps zoom and pan.
    viewZoom = 2.0;
    const f64 panX = viewPanX;
    Press(dialX + 208 + 20, dialY + 4 + 20);
    EXPECT_EQ(viewRotation, 0.0);
    EXPECT_EQ(viewZoom, 2.0);
    EXPECT_EQ(viewPanX, panX);
}

TEST_F(ZoomDial, PanDialClosesOutsideItsDiscAndTheZKeyDialWithTheKey) {
    Open(2);
    Press(Cx() + 150, Cy());
    EXPECT_FALSE(IsOpen());
    Release(Cx() + 150, Cy());

    keyState[kKeyZ] = 1;
    Open(0);
    Press(Cx() + 208, Cy() + 66); // outside every element
    EXPECT_TRUE(IsOpen());
    Release(Cx() + 208, Cy() + 66);
    keyState[kKeyZ] = 0;
    Tick();
    EXPECT_FALSE(IsOpen());
}

} // namespace
