// The pen settings box in the right column, the pen cursor's two forms and
// the start-up check of the GUI pictures.
#include "gfx/regions.h"
#include "shell/app/startup.h"
#include "shell/platform/files.h"
#include "shell/screen/picture_check.h"
#include "shell/screen/raw.h"
#include "tests/interface/interface_fixture.h"

namespace interface_test {
namespace {

// Every opaque pixel of the gui piece `sprite` is on the screen at (x, y).
bool SpriteShown(harness::Session& session, const CRaw& gui, const gfxregion::Rect& sprite,
                 i32 x, i32 y) {
    int drawn = 0, same = 0;
    for (i32 r = 0; r < sprite.h; r++)
        for (i32 c = 0; c < sprite.w; c++) {
            const u8 src = gui.pixels[(sprite.y + r) * i32(gui.width) + sprite.x + c];
            if (src == 1) continue;
            drawn++;
            same += session.PixelAt(x + c, y + r) == src;
        }
    return drawn > 0 && same == drawn;
}

using PenBox = Interface;

TEST_F(PenBox, SlidersFollowThePenAndStayWithin0To63) {
    const i32 sizeX = i32(screenWidth) - 24, shadeX = i32(screenWidth) - 8;
    struct Case {
        i32 x, dy;
        u32 start, want;
        u32* value;
    } cases[] = {
        {sizeX, 10, 20, 30, &vel->PenSize},  {sizeX, -500, 20, 0, &vel->PenSize},
        {sizeX, 500, 20, 63, &vel->PenSize}, {shadeX, 7, 3, 10, &vel->PenShade},
        {shadeX, -5, 3, 0, &vel->PenShade},  {shadeX, 900, 3, 63, &vel->PenShade},
    };
    for (const Case& c : cases) {
        *c.value = c.start;
        Down(c.x, 150);
        Move(c.x - 300, 150 + c.dy); // the pointer may leave the box
        EXPECT_EQ(*c.value, c.want) << c.x << " " << c.dy;
        Up(c.x - 300, 150 + c.dy);
        EXPECT_EQ(vel->PenBoxSizeHeld + vel->PenBoxShadeHeld, 0u);
    }
}

TEST_F(PenBox, ButtonsToggleOnlyWhenReleasedOverThem) {
    const i32 sizeX = i32(screenWidth) - 24, shadeX = i32(screenWidth) - 8, y = 124 + 100;
    const u32 sizeFlag = vel->PenSizeFollowsPressure, shadeFlag = vel->PenShadeFollowsPressure;
    Down(sizeX, y);
    Up(sizeX, y);
    EXPECT_EQ(vel->PenSizeFollowsPressure, 1 - sizeFlag);
    Down(shadeX, y);
    Up(shadeX, y);
    EXPECT_EQ(vel->PenShadeFollowsPressure, 1 - shadeFlag);
    Down(shadeX, y);
    Move(shadeX - 100, y);
    Up(shadeX - 100, y);
    EXPECT_EQ(vel->PenShadeFollowsPressure, 1 - shadeFlag) << "released outside";
}

TEST_F(PenBox, EraserEndEditsTheEraserSettings) {
    vel->DrawMode = 1;
    vel->EraserSize = 10;
    const u32 pen = vel->PenSize;
    session.PenProximity(true);
    Down(i32(screenWidth) - 24, 150);
    Move(i32(screenWidth) - 24, 160);
    Up(i32(screenWidth) - 24, 160);
    session.PenProximity(false);
    EXPECT_EQ(vel->EraserSize, 20u);
    EXPECT_EQ(vel->PenSize, pen);
    // Erasing with the tip shows the eraser too.
    vel->DrawMode = 0;
    Down(i32(screenWidth) - 24, 150);
    Move(i32(screenWidth) - 24, 145);
    Up(i32(screenWidth) - 24, 145);
    EXPECT_EQ(vel->EraserSize, 15u);
    vel->DrawMode = 1;
}

TEST_F(PenBox, KnobIsDrawnAtItsValue) {
    vel->PenSize = 40;
    Tick();
    const CRaw& gui = *vel->gui;
    const gfxregion::Rect& knob = gfxregion::kKnob;
    const i32 x = i32(screenWidth) - 32, y = 124 + 40;
    int drawn = 0, same = 0;
    for (i32 r = 0; r < knob.h; r++)
        for (i32 c = 0; c < knob.w; c++) {
            const u8 src = gui.pixels[(knob.y + r) * i32(gui.width) + knob.x + c];
            if (src == 1) continue;
            drawn++;
            same += session.PixelAt(x + c, y + r) == src;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(same, drawn);
}

// With the pen mapped to part of the screen the cursor is a sprite at the
// pen, of the kind the tool asks for.
TEST_F(PenBox, CursorSpriteFollowsTheTool) {
    const MapRect whole = pointerMapRect;
    pointerMapRect = {0, 0, i32(screenWidth) / 2, i32(screenHeight) / 2};
    auto shows = [&](const gfxregion::Rect& sprite, i32 x, i32 y) {
        return SpriteShown(session, *vel->gui, sprite, x, y);
    };
    Up(400, 300);
    EXPECT_TRUE(shows(gfxregion::kCursorPen, 400 - 7, 300 - 7)) << "drawing on the sheet";
    Up(CellX(0), CellY(0));
    EXPECT_TRUE(shows(gfxregion::kCursorArrow, CellX(0), CellY(0))) << "over a panel";
    vel->ToolState = ToolLasso;
    Up(300, 250);
    EXPECT_TRUE(shows(gfxregion::kCursorLasso, 300 - 5, 250 - 9)) << "lasso";
    vel->ToolState = ToolIdle;
    // A sprite leaving the top-left corner queues its rectangle from (0, 0).
    vel->SheetPointerX = 2;
    vel->SheetPointerY = 3;
    vel->DrawCursorSprite(0);
    vel->ClearDirtyRects();
    vel->SheetPointerX = 200;
    vel->DrawCursorSprite(0);
    const DirtyRect& r = vel->dirtyRects[vel->currentBank][0];
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 0u);
    EXPECT_EQ(r.w, 15u);
    pointerMapRect = whole;
}

// In full screen there is no system pointer: with the whole screen mapped
// the sprite is drawn at the pointer all the same, and erased where the
// pointer was once it moves on.
TEST_F(PenBox, FullScreenDrawsTheCursorSprite) {
    struct Case {
        const char* what;
        u32 tool;
        i32 x, y;
        const gfxregion::Rect& sprite;
        i32 dx, dy;
        bool erased; // the place the pointer left shows the sheet again
    } cases[] = {
        {"pen on the sheet", ToolIdle, 400, 300, gfxregion::kCursorPen, -7, -7, true},
        {"arrow over a panel", ToolIdle, CellX(0), CellY(0), gfxregion::kCursorArrow, 0, 0,
         false},
        {"lasso", ToolLasso, 300, 250, gfxregion::kCursorLasso, -5, -9, true},
    };
    fullScreen = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vel->ToolState = c.tool;
        Up(c.x, c.y);
        Up(c.x, c.y);
        EXPECT_TRUE(SpriteShown(session, *vel->gui, c.sprite, c.x + c.dx, c.y + c.dy));
        Up(c.x, c.y);
        EXPECT_TRUE(SpriteShown(session, *vel->gui, c.sprite, c.x + c.dx, c.y + c.dy));
        if (c.tool == ToolIdle) {
            EXPECT_FALSE(vel->WorkLeft()) << "a pointer at rest leaves nothing to redraw";
        }
        Up(c.x + 60, c.y + 40);
        Up(c.x + 60, c.y + 40);
        if (c.erased) {
            EXPECT_FALSE(SpriteShown(session, *vel->gui, c.sprite, c.x + c.dx, c.y + c.dy));
        }
    }
    vel->ToolState = ToolIdle;
    fullScreen = 0;
}

// In full screen on a display of another size the window shows the screen
// scaled to fit and centred; a tablet reports the pen in the window's pixels.
// The pen acts, and its sprite is drawn, at the screen pixel shown there.
TEST_F(PenBox, InScaledFullScreenTheTabletPenIsAtTheScreenPixelUnderIt) {
    struct Case {
        const char* what;
        double windowW, windowH; // the display
        double wx, wy;           // the pen on it
        i32 x, y;                // the screen pixel shown there
    } cases[] = {
        {"1280 x 1024: 1.6 times, bars above and below", 1280, 1024, 640, 512, 400, 300},
        {"1280 x 1024, off the middle", 1280, 1024, 160.8, 112.4, 100, 50},
        {"1920 x 1200: twice, bars left and right", 1920, 1200, 960.5, 600, 400, 300},
        {"1920 x 1200, off the middle", 1920, 1200, 1161, 401, 500, 200},
        {"1600 x 1200: twice, no bars", 1600, 1200, 900, 500, 450, 250},
        {"640 x 480: a smaller display", 640, 480, 320, 240, 400, 300},
        {"800 x 600: one to one", 800, 600, 401.5, 299.5, 401, 299},
    };
    fullScreen = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.PenSample(c.wx, c.wy, 0, 0, c.windowW, c.windowH);
        Tick(2);
        EXPECT_EQ(pointerX, c.x);
        EXPECT_EQ(pointerY, c.y);
        EXPECT_TRUE(SpriteShown(session, *vel->gui, gfxregion::kCursorPen, c.x - 7, c.y - 7));
    }
    // A stroke there inks the sheet under that screen pixel (the sheet's
    // origin is at screen (48, 12) at zoom 1).
    const i32 sx = 300 - 48, sy = 200 - 12;
    ASSERT_EQ(vel->sheet[size_t(sy) * sheetWidth + sx], BlankPaper);
    const double wx = 160 + 2 * 300, wy = 2 * 200;
    session.PenSample(wx, wy, 0, 0, 1920, 1200);
    for (int i = 0; i <= 4; i++) {
        session.PenSample(wx + 2 * i, wy, 65535, 1, 1920, 1200);
        Tick();
    }
    session.PenSample(wx + 8, wy, 0, 0, 1920, 1200);
    Tick(2);
    EXPECT_NE(vel->sheet[size_t(sy) * sheetWidth + sx + 2], BlankPaper) << "no ink at the pen";
    fullScreen = 0;
}

// A picture of the gfx folder too small for the pieces cut from it stops the
// start, naming the file; any other image file is no ".raw" picture.
TEST(Pictures, StartRefusesATinyPicture) {
    harness::Session session;
    harness::Installation installation;
    // An 8-bit colour-mapped TGA of 1 x 1.
    std::string tga(18, '\0');
    tga[1] = 1;
    tga[2] = 1;
    tga[6] = 1; // 256 map entries
    tga[7] = 24;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 8;
    tga[17] = 0x20;
    tga += std::string(768, '\x10') + std::string(1, '\x05');
    harness::WriteFile(installation.path() + "/gfx/menu4.raw", tga);
    CVEL vel;
    testing::internal::CaptureStdout();
    EXPECT_EQ(vel.Init(), 0u);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("menu4.raw"), std::string::npos) << said;
    vel.Shutdown();

    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8) + std::string(2000, '\x01');
    harness::WriteFile(installation.path() + "/x.png", png);
    CStdFileSystem fs;
    CFileSystemList list;
    list.Add(&fs);
    CRaw picture;
    picture.fileSystems = &list;
    EXPECT_EQ(picture.Load((installation.path() + "/x.png").c_str()), 0);
    EXPECT_EQ(picture.width, 0u);
}

TEST(Pictures, TooSmallPicturesAreRefusedByName) {
    u32 w = 0, h = 0;
    PictureNeededSize("gui4.raw", w, h);
    EXPECT_EQ(w, 2240u);
    EXPECT_GE(h, 562u);
    PictureNeededSize("nothing.raw", w, h);
    EXPECT_EQ(w + h, 0u);
    std::string why;
    EXPECT_FALSE(PictureLargeEnough("menu4.raw", 1, 1, &why));
    PictureNeededSize("menu4.raw", w, h);
    EXPECT_EQ(why, "It is 1x1, smaller than the " + std::to_string(w) + "x" + std::to_string(h) +
                       " the program uses.");
    EXPECT_TRUE(PictureLargeEnough("menu4.raw", 800, 600));
}

} // namespace
} // namespace interface_test
