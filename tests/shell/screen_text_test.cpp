// Bitmap text: glyph tables, widths, and where each glyph is cut from and
// lands on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/glyphs.h"
#include "shell/screen/text.h"
#include "tests/shell/screen_fixture.h"

using screentest::FakeSurface;
using screentest::MakePicture;
using screentest::Pattern;

namespace {

constexpr u8 kBackground = 200;

class TextWidgetsScreen : public CRefreshable {
  public:
    TextWidgetsScreen() : CRefreshable(800, 600) {}
    u32 Refresh(u32, u32, u32, u32) override { return 1; }
};

struct ScreenTextTest : ::testing::Test {
    FakeSurface screen{400, 60, 416, kBackground};
    std::unique_ptr<CRaw> pic;
    GuiText gui;
    TextWidgetsScreen widgets;
    void SetUp() override {
        const auto& info = gfxregion::kPictures[gfxregion::kGui];
        pic = MakePicture(u32(info.width), u32(info.height), Pattern, &screen);
        gui.gui = pic.get();
        widgets.skin = pic.get();
    }
    // The w x h cell cut at (srcX, srcY) is on the screen at (x, y).
    void ExpectCell(i32 x, i32 y, i32 srcX, i32 srcY, i32 w, i32 h) {
        int wrong = 0;
        for (i32 r = 0; r < h; ++r)
            for (i32 c = 0; c < w; ++c)
                wrong += screen.At(x + c, y + r) != Pattern(u32(srcX + c), u32(srcY + r));
        EXPECT_EQ(wrong, 0) << "cell from (" << srcX << "," << srcY << ") at (" << x << "," << y
                            << ")";
    }
    i32 SmallX(char c) { return i32(SmallFontGlyphs[u8(c) - 32].x) + 10; }
    i32 LargeX(char c) { return i32(LargeFontGlyphs[u8(c) - 32].x) + 800; }
};

TEST_F(ScreenTextTest, GlyphTablesHoldTheFontMetrics) {
    EXPECT_EQ(SmallFontGlyphs[0].x, 0u);
    EXPECT_EQ(SmallFontGlyphs[0].width, 5u);
    EXPECT_EQ(SmallFontGlyphs['!' - 32].x, 8u);
    EXPECT_EQ(SmallFontGlyphs[127 - 32].x, 621u) << "degree sign";
    EXPECT_EQ(SmallFontGlyphs[127 - 32].width, 6u);
    for (u32 i = 1; i + 1 < 96; ++i)
        EXPECT_EQ(SmallFontGlyphs[i + 1].x, SmallFontGlyphs[i].x + SmallFontGlyphs[i].width) << i;
    for (u32 i = 96; i < 295; ++i) {
        EXPECT_EQ(SmallFontGlyphs[i].x, 0u);
        EXPECT_EQ(SmallFontGlyphs[i].width, 7u);
    }
    EXPECT_EQ(SmallFontGlyphs[295].width, 0u);
    for (u32 i = 0; i < kGlyphCount; ++i) {
        EXPECT_EQ(GuiFontGlyphs[i].x, SmallFontGlyphs[i].x);
        EXPECT_EQ(GuiFontGlyphs[i].width, SmallFontGlyphs[i].width);
    }
    const struct {
        char c;
        u32 x, width;
    } large[] = {{' ', 0, 8}, {'0', 148, 11}, {'A', 346, 14}, {'a', 707, 11}, {'m', 820, 18}};
    for (const auto& g : large) {
        EXPECT_EQ(LargeFontGlyphs[g.c - 32].x, g.x) << g.c;
        EXPECT_EQ(LargeFontGlyphs[g.c - 32].width, g.width) << g.c;
    }
    for (u32 i = 0; i < 96; ++i) {
        EXPECT_GE(LargeFontGlyphs[i].width, 4u);
        EXPECT_LE(LargeFontGlyphs[i].width, 18u);
    }
}

TEST_F(ScreenTextTest, WidthsOfTheTwoTextSetsAgreeOnPrintableText) {
    const struct {
        const char* text;
        u32 central, widget;
    } cases[] = {
        {"", 0, 0},       {"Save", 29, 29},
        {"\x7f", 5, 6},   // the central object measures the degree sign as a space
        {"\xc8", 5, 7},   // 200: a space, or the blank cell beyond the table
        {"a\tb", 19, 19}, // control characters take the space's width
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gui.TextWidth(c.text), c.central) << c.text;
        EXPECT_EQ(widgets.TextWidth(c.text), c.widget) << c.text;
    }
    std::string printable;
    for (char c = 32; c < 127; ++c)
        printable += c;
    EXPECT_EQ(gui.TextWidth(printable.c_str()), widgets.TextWidth(printable.c_str()));
    EXPECT_EQ(gui.TextWidth(nullptr), 0u);
}

TEST_F(ScreenTextTest, SmallFontColoursAndTheDegreeSign) {
    // The central object draws the degree sign only in its first colour.
    gui.DrawText("A\x7f"
                 "B",
                 10, 5);
    ExpectCell(10, 5, SmallX('A'), 542, 8, 8);
    ExpectCell(18, 5, 631, 542, 6, 8);
    ExpectCell(24, 5, SmallX('B'), 542, 8, 8);

    gui.DrawText2("A\x7f"
                  "B",
                  10, 20);
    ExpectCell(10, 20, SmallX('A'), 532, 8, 8);
    ExpectCell(18, 20, 10, 532, 5, 8);
    ExpectCell(23, 20, SmallX('B'), 532, 8, 8);

    gui.DrawText3("\xc8"
                  "B",
                  10, 35);
    ExpectCell(10, 35, 10, 522, 5, 8);
    ExpectCell(15, 35, SmallX('B'), 522, 8, 8);

    // 200 is a space to DrawText too: it advances 5.
    gui.DrawText("\xc8"
                 "B",
                 100, 5);
    ExpectCell(100, 5, 10, 542, 5, 8);
    ExpectCell(105, 5, SmallX('B'), 542, 8, 8);
}

TEST_F(ScreenTextTest, WidgetTextRowsTitlesAndDigits) {
    widgets.DrawText3("Ok", 0, 0);
    ExpectCell(0, 0, SmallX('O'), 522, 8, 8);
    ExpectCell(8, 0, SmallX('k'), 522, 7, 8);

    // One glyph row, the last, with its top at y.
    widgets.DrawTextRows("Ok", 50, 10, 7, 1);
    ExpectCell(50, 10, SmallX('O'), 549, 8, 1);
    EXPECT_EQ(screen.CountNot(kBackground, 50, 11, 20, 8), 0);
    widgets.DrawTextRows("Ok", 50, 30, 0, 0);
    EXPECT_EQ(screen.CountNot(kBackground, 50, 30, 20, 8), 0);

    // The title font copies no glyph for a space, only advances over it.
    widgets.DrawTitleText("A B", 100, 30);
    ExpectCell(100, 30, LargeX('A'), 526, 14, 19);
    EXPECT_EQ(screen.CountNot(kBackground, 114, 30, 8, 19), 0);
    ExpectCell(122, 30, LargeX('B'), 526, i32(LargeFontGlyphs['B' - 32].width), 19);

    gui.DrawDigits("10", 200, 0);
    ExpectCell(200, 0, 25, 562, 4, 5);
    ExpectCell(205, 0, 20, 562, 4, 5);
    EXPECT_EQ(screen.CountNot(kBackground, 204, 0, 1, 5), 0) << "digits are 4 wide on a 5 pitch";
}

TEST_F(ScreenTextTest, TextIsClippedAtTheScreenEdges) {
    gui.DrawText("Save", 380, 56);
    gui.DrawText("Save", -12, -3);
    ExpectCell(380, 56, SmallX('S'), 542, 8, 4);
    ExpectCell(0, 0, SmallX('a') + 4, 545, 3, 5);
}

// The generated gui picture: every glyph of "Save" has ink in its own cell
// and nothing is drawn outside the 29 x 8 the text measures.
TEST(ScreenTextPictureTest, GeneratedGuiPictureMatchesTheGlyphTable) {
    const char* install = std::getenv("VEL_INSTALL_DIR");
    const std::string path = std::string(install ? install : "") + "/gfx/gui4.raw";
    CRaw pic;
    if (!install || pic.LoadTGA(path.c_str()) != 1) GTEST_SKIP() << "no generated " << path;
    FakeSurface screen(100, 20, 100, kBackground);
    pic.graphics = &screen;
    GuiText text;
    text.gui = &pic;
    text.DrawText("Save", 10, 5);
    EXPECT_EQ(text.TextWidth("Save"), 29u);
    int x = 10;
    for (char c : std::string("Save")) {
        const i32 w = i32(GuiFontGlyphs[c - 32].width);
        EXPECT_GT(screen.CountNot(kBackground, x, 5, w, 8), 0) << c;
        x += w;
    }
    EXPECT_EQ(screen.CountNot(kBackground, 0, 0, 100, 20),
              screen.CountNot(kBackground, 10, 5, 29, 8));
}

} // namespace
