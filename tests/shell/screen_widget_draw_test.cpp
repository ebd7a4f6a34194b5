// Widget drawing: which skin pieces land where, and that nothing is written
// outside the screen surface.
#include <gtest/gtest.h>

#include <string>

#include "shell/app/globals.h"
#include "tests/shell/screen_fixture.h"

using screentest::Paint;
namespace rg = gfxregion;

namespace {

constexpr u8 kBackground = screentest::kSkinnedBackground;
constexpr u8 kInk = 60;
constexpr u8 kCursor = 70;
constexpr u8 kBody = 7;

struct ScreenWidgetDrawTest : screentest::SkinnedScreen {
    u8 At(i32 x, i32 y) { return surface.At(x, y); }
    // Paints every column of a rectangle with base + its offset from left,
    // so a screen byte tells which column of the piece it came from.
    void PaintColumns(const rg::Rect& r, u8 base) {
        for (i32 y = r.y; y < r.y + r.h; ++y)
            for (i32 x = r.x; x < r.x + r.w; ++x)
                skin->pixels[size_t(y) * skin->width + x] = u8(base + x - r.x);
    }
    // Runs of equal bytes along a screen row from x0 to x1 (exclusive).
    std::string Row(i32 y, i32 x0, i32 x1) {
        std::string s;
        for (i32 x = x0; x < x1; ++x)
            s += std::to_string(At(x, y)) + (x + 1 < x1 ? " " : "");
        return s;
    }
};

TEST_F(ScreenWidgetDrawTest, TextFieldShowsWhatFitsAndItsCursor) {
    Paint(*skin, rg::kTextFieldLeft, 21);
    Paint(*skin, rg::kTextFieldMiddle, 22);
    Paint(*skin, rg::kTextFieldRight, 23);
    Paint(*skin, rg::kFontSmall1, kInk);
    Paint(*skin, rg::kTextCursor, kCursor);

    // 'm' is 11 wide: eight of them (88) stay below 100 - 10, the ninth not.
    screen.DrawTextField(100, 100, 100, "mmmmmmmmmmmmmm", 14);
    EXPECT_EQ(At(100, 100), 21);
    EXPECT_EQ(At(116, 100), 22);
    EXPECT_EQ(At(183, 100), 22);
    EXPECT_EQ(At(184, 100), 23);
    EXPECT_EQ(At(199, 100), 23);
    EXPECT_EQ(At(200, 100), kBackground);
    EXPECT_EQ(surface.CountNot(kInk, 105, 103, 88, 8), 0);
    EXPECT_EQ(surface.CountNot(23, 193, 103, 7, 8), 0) << "no ninth glyph";
    EXPECT_EQ(surface.CountNot(kCursor, 100, 100, 100, 16), 100 * 16)
        << "a cursor beyond the shown text is not drawn";

    const struct {
        const char* text;
        u32 cursor;
        i32 barX; // -1: no bar
    } cursors[] = {{"", 0, 305}, {"mmm", 2, 327}, {"mmm", 3, 338}, {"mmm", kNoCursor, -1}};
    for (const auto& c : cursors) {
        surface.Fill(kBackground);
        screen.DrawTextField(300, 300, 100, c.text, c.cursor);
        SCOPED_TRACE(std::string(c.text) + " cursor " + std::to_string(c.cursor));
        const int bars = 100 * 16 - surface.CountNot(kCursor, 300, 300, 100, 16);
        if (c.barX < 0) {
            EXPECT_EQ(bars, 0);
            continue;
        }
        EXPECT_EQ(bars, 2 * 8);
        EXPECT_EQ(At(c.barX, 303), kCursor);
        EXPECT_EQ(At(c.barX + 1, 310), kCursor);
    }
}

TEST_F(ScreenWidgetDrawTest, ToggleButtonPiecesAndLooks) {
    Paint(*skin, rg::kToggleNormalLeft, 31);
    Paint(*skin, rg::kToggleNormalMiddle, 32);
    Paint(*skin, rg::kToggleNormalRight, 33);
    Paint(*skin, rg::kToggleSelectedLeft, 34);
    Paint(*skin, rg::kTogglePressedLeft, 35);
    Paint(*skin, rg::kToggleSelectedMiddle, 36);
    // Width 60: middles at x + 16, 32, 48, 64, the right piece at x + 80.
    screen.DrawToggleButton(100, 100, 60, "", false, false);
    EXPECT_EQ(At(100, 100), 31);
    EXPECT_EQ(At(116, 100), 32);
    EXPECT_EQ(At(179, 114), 32);
    EXPECT_EQ(At(180, 100), 33);
    EXPECT_EQ(At(195, 100), 33);
    EXPECT_EQ(At(196, 100), kBackground);
    EXPECT_EQ(At(100, 115), kBackground);
    screen.DrawToggleButton(100, 200, 64, "", true, true);
    EXPECT_EQ(At(100, 200), 34) << "selected wins over pressed";
    EXPECT_EQ(At(179, 200), 36);
    EXPECT_EQ(At(180, 200), kBackground) << "64 needs no fifth middle piece";
    screen.DrawToggleButton(100, 300, 60, "", false, true);
    EXPECT_EQ(At(100, 300), 35);
}

TEST_F(ScreenWidgetDrawTest, DropDownDrumShowsNeighbouringItems) {
    // Each glyph row of the small font in its own colour: 80 + row.
    for (i32 r = 0; r < 8; ++r)
        Paint(*skin, rg::Rect{rg::kGui, rg::kFontSmall1.x, rg::kFontSmall1.y + r, 620, 1},
              u8(80 + r));
    // One item is its own previous and next item.
    screen.DrawDropDown(100, 100, 100, "JPG\n", 0, false, 1);
    std::string column;
    for (i32 y = 102; y <= 111; ++y)
        column += std::to_string(At(105, y)) + " ";
    EXPECT_EQ(column, "87 80 81 82 83 84 85 86 87 80 ");

    // Item n is floor(offset / 20) of a cyclic list; widths tell them apart.
    const struct {
        i64 offset;
        i32 previous, shown, next; // ink widths of the three items
    } drums[] = {{20, 7, 14, 15}, {-1, 14, 15, 7}, {59, 14, 15, 7}, {60, 15, 7, 14}};
    for (const auto& d : drums) {
        SCOPED_TRACE(d.offset);
        surface.Fill(kBackground);
        screen.DrawDropDown(100, 100, 100, "a\nbb\nccc\n", d.offset, false, 3);
        EXPECT_EQ(60 - surface.CountNot(87, 105, 102, 60, 1), d.previous);
        EXPECT_EQ(60 - surface.CountNot(80, 105, 103, 60, 1), d.shown);
        EXPECT_EQ(60 - surface.CountNot(80, 105, 111, 60, 1), d.next);
    }
}

TEST_F(ScreenWidgetDrawTest, DropDownArrowCyclesWhileHeld) {
    Paint(*skin, rg::kDropDownArrow, 90);
    Paint(*skin, rg::kDropDownArrowPressed0, 91);
    Paint(*skin, rg::kDropDownArrowPressed1, 92);
    Paint(*skin, rg::kDropDownArrowPressed2, 93);
    Paint(*skin, rg::kDropDownMiddle, 94);
    Paint(*skin, rg::kDropDownMiddlePressed, 95);
    const struct {
        i64 offset;
        bool pressed;
        u8 arrow, middle;
    } cases[] = {{4, false, 90, 94}, {3, true, 91, 95}, {4, true, 92, 95}, {-1, true, 93, 95}};
    for (const auto& c : cases) {
        screen.DrawDropDown(100, 100, 100, "", c.offset, c.pressed, 0);
        EXPECT_EQ(At(168, 100), c.arrow) << c.offset;
        EXPECT_EQ(At(104, 100), c.middle) << c.offset;
    }
}

TEST_F(ScreenWidgetDrawTest, IconButtonCaptionIsRightAligned) {
    Paint(*skin, rg::kIconButton, 11);
    Paint(*skin, rg::kIconButtonPressed, 12);
    Paint(*skin, rg::kFontSmall1, kInk);
    screen.DrawIconButton("Go", 100, 100, false); // 8 + 7 wide
    EXPECT_EQ(At(100, 100), 11);
    EXPECT_EQ(surface.CountNot(kInk, 144, 150, 15, 8), 0);
    EXPECT_EQ(At(143, 150), 11);
    EXPECT_EQ(At(159, 150), 11);
    screen.DrawIconButton("", 300, 100, true);
    EXPECT_EQ(At(300, 100), 12);
}

TEST_F(ScreenWidgetDrawTest, PanelTitleTabBarAndBody) {
    PaintColumns(rg::kPanelBar, 100); // columns 353..384 become 100..131
    // "Save" is 29 wide: the tab is 8 + 58 pixels, three whole fill pieces
    // and one of 10; the bar goes on from x + 66.
    screen.DrawPanel(100, 100, 300, 150, "Save");
    EXPECT_EQ(At(100, 100), 100);
    EXPECT_EQ(At(107, 100), 107);
    EXPECT_EQ(Row(100, 108, 124), Row(100, 124, 140)) << "repeated fill pieces";
    EXPECT_EQ(At(108, 100), 107);
    EXPECT_EQ(At(156, 100), 107) << "the partial piece starts at the fill's start";
    EXPECT_EQ(At(165, 100), 116);
    EXPECT_EQ(Row(100, 166, 171), "104 105 106 107 108");
    EXPECT_EQ(At(171, 100), 108);
    EXPECT_EQ(At(389, 100), 108);
    EXPECT_EQ(At(390, 100), 122);
    EXPECT_EQ(At(399, 100), 131);
    EXPECT_EQ(At(400, 100), kBackground);
    // The body: rows y + 18 to y + height - 6, from x + 2, width - 6 wide.
    EXPECT_EQ(surface.CountNot(kBody, 102, 118, 294, 127), 0);
    EXPECT_EQ(At(101, 118), kBackground);
    EXPECT_EQ(At(396, 118), kBackground);
    EXPECT_EQ(At(102, 117), kBackground);
    EXPECT_EQ(At(102, 245), kBackground);
}

TEST_F(ScreenWidgetDrawTest, PanelsTooNarrowForTheirTitle) {
    PaintColumns(rg::kPanelBar, 100);
    // Room for the tab but 12 pixels or less of bar: tab only, no body.
    screen.DrawPanel(100, 100, 78, 150, "Save");
    EXPECT_EQ(At(165, 100), 116);
    EXPECT_EQ(At(166, 100), kBackground);
    EXPECT_EQ(surface.CountNot(kBackground, 100, 117, 78, 140), 0);
    // A doubled title wider than width - 16: a plain bar only.
    screen.DrawPanel(100, 300, 60, 150, "Save");
    EXPECT_EQ(Row(300, 100, 106), "100 101 102 103 104 105");
    EXPECT_EQ(surface.CountNot(108, 106, 300, 44, 16), 0);
    EXPECT_EQ(At(150, 300), 122);
    EXPECT_EQ(At(159, 300), 131);
    EXPECT_EQ(surface.CountNot(kBackground, 100, 317, 60, 140), 0);
}

TEST_F(ScreenWidgetDrawTest, PanelBodyIsClippedToTheSurface) {
    // The surface buffer is exactly 800 x 600: a fill past any edge would be
    // caught by the sanitizer build and would spill into other rows here.
    const struct {
        i32 x, y;
        u32 w, h;
    } panels[] = {{-50, 550, 300, 150},
                  {700, -100, 300, 150},
                  {-1000, -1000, 5000, 5000},
                  {750, 580, 300, 150}};
    for (const auto& p : panels) {
        surface.Fill(kBackground);
        screen.DrawPanel(p.x, p.y, p.w, p.h, "");
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        for (i32 y = 0; y < 600; ++y)
            for (i32 x = 0; x < 800; ++x) {
                const bool body = x >= p.x + 2 && x < p.x + 2 + i32(p.w) - 6 && y >= p.y + 18 &&
                                  y <= p.y + i32(p.h) - 6;
                if ((At(x, y) == kBody) != body) {
                    ADD_FAILURE() << "at " << x << "," << y;
                    return;
                }
            }
    }
    // Far larger than any screen: only what shows costs anything.
    screen.DrawPanel(-2000000000, -2000000000, 4000000000u, 4000000000u, "Huge");
    EXPECT_EQ(surface.CountNot(kBody, 0, 0, 800, 600), 0);
}

} // namespace
