// Retained widgets driven by scripted pointer and key input: presses, focus,
// typing, the drop-down drum and the event ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"
#include "tests/shell/screen_fixture.h"

using screentest::Paint;
namespace rg = gfxregion;

namespace {

constexpr u8 kBackground = screentest::kSkinnedBackground;

// One popped widget event. When the event carries text, value is stored as 0, so comparisons of
// such events only look at the text.
struct Event {
    u32 id, value;
    std::string text;
    bool operator==(const Event& o) const {
        return id == o.id && value == o.value && text == o.text;
    }
};
// Lets gtest print events in failure messages as {id,value,"text"}.
std::ostream& operator<<(std::ostream& o, const Event& e) {
    return o << "{" << e.id << "," << e.value << ",\"" << e.text << "\"}";
}

struct ScreenWidgetsTest : screentest::SkinnedScreen {
    void SetUp() override {
        // Shell state is reset before the base setup builds the screen and again after the test,
        // so each test starts from the reset input that Step and Type then change.
        harness::ResetShellState();
        SkinnedScreen::SetUp();
    }
    void TearDown() override { harness::ResetShellState(); }

    // One widget pass with the pointer at (x, y).
    void Step(i32 x, i32 y, u32 down) {
        pointerX = x;
        pointerY = y;
        penDown = down;
        // Passing false marks the tick's first pass, the only one that takes clicks and releases.
        // HiddenWidgetsAndSecondPassesTakeNoInput passes true for a repeat pass.
        screen.UpdateWidgets(false);
    }
    // One pass per key; each key is pressed and released before the next.
    void Type(std::initializer_list<u32> keys) {
        for (u32 k : keys) {
            KeyQueue::PutKey(i32(k), 1);
            // The pass keeps the current pointer and pen, so only the key changes. The release is
            // queued after the pass and is read by whichever pass comes next.
            Step(pointerX, pointerY, penDown);
            KeyQueue::PutKey(i32(k), 0);
        }
    }
    std::vector<Event> Events() {
        std::vector<Event> out;
        for (;;) {
            u32 id = 0, value = 0;
            char* data = nullptr;
            // Drains the ring oldest first until it reports id 0, which means empty. Whatever
            // value holds at that point is ignored.
            screen.PopWidgetEvent(&id, &value, &data);
            if (!id) return out;
            out.push_back(Event{id, data ? 0 : value, data ? data : ""});
        }
    }
    // Slots follow the order in which ids were first added. Re-adding an id updates its slot
    // instead of appending.
    Widget& Slot(u32 i) { return screen.widgets[i]; }
};

// Pointer scripts: positions with the pen state at each pass.
struct Pass {
    i32 x, y;
    u32 down;
};

TEST_F(ScreenWidgetsTest, ButtonsActOnlyWhenPressedAndReleasedOverThem) {
    // kIn lies inside the hit box of every widget kind below, and kOut lies outside all of them.
    // The at() helper sets the pen state for each pass.
    const Pass kIn{105, 105, 0}, kOut{20, 20, 0};
    auto at = [](Pass p, u32 down) { return Pass{p.x, p.y, down}; };
    const struct {
        const char* what;
        std::vector<Pass> passes;
        int actions;
    } scripts[] = {
        {"press and release inside", {at(kIn, 1), at(kIn, 0)}, 1},
        {"press outside, release inside", {at(kOut, 1), at(kIn, 1), at(kIn, 0)}, 0},
        {"drag out and back in", {at(kIn, 1), at(kOut, 1), at(kIn, 1), at(kIn, 0)}, 1},
        {"drag out and release outside", {at(kIn, 1), at(kOut, 1), at(kOut, 0)}, 0},
        {"pen up, hover only", {at(kIn, 0), at(kIn, 0)}, 0},
        {"two clicks", {at(kIn, 1), at(kIn, 0), at(kIn, 1), at(kIn, 0)}, 2},
    };
    // The same scripts against a checkbox, an icon button and a toggle
    // button, each with (105, 105) inside its hit box.
    for (u32 kind = 0; kind < 3; ++kind) {
        for (const auto& s : scripts) {
            SCOPED_TRACE(std::string(s.what) + " on kind " + std::to_string(kind));
            // Clearing between scripts drops the previous widget and any press it remembered, so
            // each script starts from an idle widget with id 9.
            screen.ClearWidgets();
            if (kind == 0) screen.AddCheckbox(9, 100, 100, "Save Config", 0);
            if (kind == 1) screen.AddButton(9, 100, 100, "Yes");
            if (kind == 2) screen.AddToggleButton(9, 100, 100, 40, "Tab", 0);
            for (const Pass& p : s.passes)
                Step(p.x, p.y, p.down);
            auto events = Events();
            EXPECT_EQ(int(events.size()), s.actions);
            // A checkbox reports its new value: the first click sets it to 1 and the second back
            // to 0, hence (i + 1) % 2.
            if (kind != 0) continue;
            for (size_t i = 0; i < events.size(); ++i)
                EXPECT_EQ(events[i].value, (i + 1) % 2) << "the checkbox's new value";
        }
    }
}

TEST_F(ScreenWidgetsTest, CheckboxLooksAndDisabling) {
    // Each look gets its own byte, so the pixel at the checkbox's corner tells which piece was
    // drawn.
    Paint(*skin, rg::kCheckboxClear, 41);
    Paint(*skin, rg::kCheckboxClearHover, 42);
    Paint(*skin, rg::kCheckboxClearPressed, 43);
    Paint(*skin, rg::kCheckboxSet, 44);
    Paint(*skin, rg::kCheckboxSetHover, 45);
    screen.AddCheckbox(7, 100, 100, "Loop", 0);
    Step(20, 20, 0);
    EXPECT_EQ(surface.At(100, 100), 41);
    Step(105, 105, 0);
    EXPECT_EQ(surface.At(100, 100), 42) << "hover";
    Step(105, 105, 1);
    EXPECT_EQ(surface.At(100, 100), 43) << "pressed";
    Step(105, 105, 0);
    EXPECT_EQ(surface.At(100, 100), 45) << "set, and still hovered, after the release";
    EXPECT_EQ(Events(), (std::vector<Event>{{7, 1, ""}}));

    // While disabled, the checkbox is drawn in its plain set look (44) whatever the pointer does.
    screen.DisableWidget(7, 1);
    Step(105, 105, 1);
    Step(105, 105, 0);
    EXPECT_EQ(surface.At(100, 100), 44) << "no hover and no toggle while disabled";
    EXPECT_TRUE(Events().empty());

    // Disabling means nothing to an icon button.
    screen.AddButton(8, 300, 300, "Go");
    screen.DisableWidget(8, 1);
    Step(310, 310, 1);
    Step(310, 310, 0);
    EXPECT_EQ(Events(), (std::vector<Event>{{8, 0, ""}}));
}

TEST_F(ScreenWidgetsTest, ExistingWidgetsAreUpdatedInPlace) {
    screen.AddCheckbox(7, 100, 100, "Loop", 1);
    Step(105, 105, 1);
    EXPECT_EQ(Slot(0).state, kPressInside);
    // Re-adding id 7 keeps x through kKeepValue and takes the new y, text and value. It resets the
    // press to idle and leaves extra as it was.
    screen.AddCheckboxAlt(7, kKeepValue, 140, "Loop again", 0);
    EXPECT_EQ(screen.widgetCount, 1u);
    EXPECT_EQ(Slot(0).x, 100);
    EXPECT_EQ(Slot(0).y, 140);
    EXPECT_EQ(Slot(0).value, 0u);
    EXPECT_EQ(Slot(0).state, kPressIdle) << "the press is forgotten";
    EXPECT_EQ(Slot(0).extra, 0u) << "the look stays";
    EXPECT_STREQ(Slot(0).text, "Loop again");

    screen.AddButton(3, 10, 10, "A");
    screen.AddButton(3, 20, 30, "B");
    EXPECT_EQ(screen.widgetCount, 2u);
    EXPECT_EQ(Slot(1).x, 20);
    EXPECT_STREQ(Slot(1).text, "B");

    screen.AddTextField(5, 10, 10, 100, "old");
    screen.FocusTextField(5);
    // Width 0 keeps the old width of 100. The cursor moves to the end of the new text, which is 8
    // characters long.
    screen.AddTextField(5, kKeepValue, 50, 0, "new text");
    EXPECT_EQ(Slot(2).x, 10);
    EXPECT_EQ(Slot(2).y, 50);
    EXPECT_EQ(Slot(2).width, 100u);
    EXPECT_EQ(Slot(2).value, 8u) << "cursor after the text";
    EXPECT_EQ(Slot(2).state, 0u) << "focus cleared";
    EXPECT_STREQ(screen.GetTextFieldText(5), "new text");
    EXPECT_EQ(screen.GetTextFieldText(6), nullptr);

    // Labels fill the remaining slots. Once widgetCount reaches kMaxWidgets, a new id is refused,
    // and so is an update of the existing id 3, which keeps x 20.
    while (screen.widgetCount < kMaxWidgets)
        screen.AddLabel(1, 0, 0, "x");
    screen.AddLabel(2, 0, 0, "refused");
    screen.AddButton(3, 99, 99, "refused too");
    EXPECT_EQ(screen.widgetCount, kMaxWidgets);
    EXPECT_EQ(Slot(1).x, 20) << "a full screen updates nothing either";
}

TEST_F(ScreenWidgetsTest, TogglesSelectOneAtATime) {
    screen.AddToggleButton(1, 100, 100, 40, "One", 1);
    screen.AddToggleButton(2, 200, 100, 40, "Two", 0);
    // Selecting toggle 2 clears toggle 1's state, so only one of them has state 1.
    Step(210, 105, 1);
    Step(210, 105, 0);
    EXPECT_EQ(Slot(0).state, 0u);
    EXPECT_EQ(Slot(1).state, 1u);
    Step(210, 105, 1);
    Step(210, 105, 0);
    EXPECT_EQ(Events(), (std::vector<Event>{{2, 0, ""}, {2, 0, ""}}))
        << "selecting the selected one reports again";
    // The hit box is the caption area plus 32, and 15 high.
    Step(100 + 40 + 31, 114, 1);
    Step(100 + 40 + 31, 114, 0);
    Step(100 + 40 + 32, 105, 1);
    Step(100 + 40 + 32, 105, 0);
    EXPECT_EQ(Events(), (std::vector<Event>{{1, 0, ""}}));
}

// One editing script: the field starts with start, and each key gets its own pass. text and cursor
// are the expected results, with the cursor counting the characters before the insertion point.
struct TypingCase {
    const char* what;
    const char* start;
    std::vector<u32> keys; // 0 = a pass with an empty queue
    const char* text;
    u32 cursor;
};

TEST_F(ScreenWidgetsTest, TypingEditsTheFocusedField) {
    const TypingCase cases[] = {
        {"letters and left", "", {30, 48, 75, 45}, "axb", 2},
        {"backspace at the start", "ab", {71, 14}, "ab", 0},
        {"delete at the end", "ab", {83}, "ab", 2},
        {"delete and backspace", "abcd", {75, 75, 83, 14}, "ad", 1},
        {"home and end", "abc", {71, 17, 79, 18}, "wabce", 5},
        {"two presses of a key are two characters", "", {30, 30}, "aa", 2},
        {"and so with an empty poll between", "", {30, 0, 30}, "aa", 2},
        {"digits, keypad and space", "", {2, 11, 199, 210, 57, 12, 52, 43}, "1070 -.\\", 8},
        {"keys that type nothing", "", {59, 53, 39}, "", 0},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        screen.ClearWidgets();
        screen.AddTextField(4, 100, 100, 200, c.start);
        // Focus is set directly. The passes run with the pointer at (10, 10) and the pen up, so no
        // click can move it.
        screen.FocusTextField(4);
        for (u32 k : c.keys) {
            if (k) KeyQueue::PutKey(i32(k), 1);
            Step(10, 10, 0);
            if (k) KeyQueue::PutKey(i32(k), 0);
        }
        EXPECT_STREQ(screen.GetTextFieldText(4), c.text);
        EXPECT_EQ(Slot(0).value, c.cursor);
        // Editing reports nothing. Only Enter ends a field with an event, as
        // FocusMovesByClickAndEndsWithEscOrEnter shows.
        EXPECT_TRUE(Events().empty());
    }
}

TEST_F(ScreenWidgetsTest, ShiftGivesCapitalsAndTheShiftedPunctuation) {
    screen.AddTextField(4, 100, 100, 200, "");
    screen.FocusTextField(4);
    KeyQueue::PutKey(kKeyLShift, 1); // queued as a key too, and typed as nothing
    Step(10, 10, 0);
    // Shift stays held over all four Type passes and is released only after them.
    Type({30, 52, 12, 11});
    KeyQueue::PutKey(kKeyLShift, 0);
    EXPECT_STREQ(screen.GetTextFieldText(4), "A:_0");
    EXPECT_EQ(keyState[kKeyLShift], 0) << "released";
    KeyQueue::PutKey(kKeyRShift, 1);
    Step(10, 10, 0);
    Type({31});
    EXPECT_EQ(keyState[kKeyRShift], 1) << "shift keys are not consumed";
    EXPECT_STREQ(screen.GetTextFieldText(4), "A:_0S");
}

// The slash keys (53, the keypad's too) type '/' into the screen's path
// field only; a name field, or Shift, types nothing with them.
TEST_F(ScreenWidgetsTest, OnlyThePathFieldTakesASlash) {
    // Field 4 is marked as the path field, so the slash keys type only into it while it has focus.
    screen.pathFieldId = 4;
    screen.AddTextField(4, 100, 100, 200, "");
    screen.AddTextField(5, 100, 200, 200, "");
    screen.FocusTextField(4);
    Type({53, 30});
    Type({53});
    // "/a/" comes from two calls: the first Type call adds a slash and a letter, the second one
    // more slash.
    EXPECT_STREQ(screen.GetTextFieldText(4), "/a/");
    KeyQueue::PutKey(kKeyLShift, 1);
    Step(10, 10, 0);
    Type({53});
    KeyQueue::PutKey(kKeyLShift, 0);
    EXPECT_STREQ(screen.GetTextFieldText(4), "/a/");
    screen.FocusTextField(5);
    Step(10, 10, 0);
    // In field 5 the slash key types nothing, while the letter and key 43 still type an a and a
    // backslash.
    Type({53, 30, 43});
    EXPECT_STREQ(screen.GetTextFieldText(5), "a\\");
    screen.pathFieldId = 0;
}

TEST_F(ScreenWidgetsTest, TextFieldsStayWithinTheirBuffers) {
    // A text longer than the buffer is cut to 511 characters.
    const std::string longText(700, 'q');
    // The 700 characters are cut to 511, and the cursor starts at the end of them.
    screen.AddTextField(4, 100, 100, 200, longText.c_str());
    screen.FocusTextField(4);
    EXPECT_EQ(std::strlen(screen.GetTextFieldText(4)), 511u);
    EXPECT_EQ(Slot(0).value, 511u);
    // Beyond 255 the cursor takes no letters, but editing keys still work.
    Type({30});
    EXPECT_EQ(std::strlen(screen.GetTextFieldText(4)), 511u);
    // Starting from 511, backspace leaves 510 characters with the cursor at 510. Left moves the
    // cursor to 509, and delete removes the character there, giving 509 characters with the cursor
    // at 509.
    Type({14, 75, 83});
    EXPECT_EQ(std::strlen(screen.GetTextFieldText(4)), 509u);
    EXPECT_EQ(Slot(0).value, 509u);

    // A full buffer takes no more even with the cursor low.
    screen.AddTextField(4, kKeepValue, kKeepValue, 0, std::string(510, 'q').c_str());
    screen.FocusTextField(4);
    Slot(0).value = 10;
    // The first letter goes in at 10 and fills the buffer to 511. After the empty pass the second
    // letter is refused, so the cursor stops at 11.
    Type({30, 0, 31});
    const char* text = screen.GetTextFieldText(4);
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(text[10], 'a');
    EXPECT_EQ(text[11], 'q');
    EXPECT_EQ(Slot(0).value, 11u);
}

TEST_F(ScreenWidgetsTest, FocusMovesByClickAndEndsWithEscOrEnter) {
    screen.AddTextField(4, 100, 100, 200, "one");
    screen.AddTextField(5, 100, 200, 200, "two");
    screen.AddLabel(6, 400, 400, "after");
    Paint(*skin, rg::kFontSmall1, 60);

    // Pressing and releasing inside field 4, which spans x 100 to 300, focuses it.
    Step(150, 105, 1);
    Step(150, 105, 0);
    EXPECT_EQ(Slot(0).state, 1u);
    Step(50, 50, 1); // outside every field: the focus stays
    Step(50, 50, 0);
    EXPECT_EQ(Slot(0).state, 1u);
    Step(150, 205, 1);
    Step(150, 205, 0);
    EXPECT_EQ(Slot(0).state, 0u);
    EXPECT_EQ(Slot(1).state, 1u);
    // Clicking a field puts the cursor after its text: 3 for "two".
    EXPECT_EQ(Slot(1).value, 3u);
    KeyQueue::PutKey(kKeyEsc, 1);
    Step(10, 10, 0);
    EXPECT_EQ(Slot(1).state, 0u) << "Esc";
    EXPECT_EQ(keyState[kKeyEsc], 1) << "the field leaves Esc to the screen";
    KeyQueue::PutKey(kKeyEsc, 0);
    EXPECT_TRUE(Events().empty());

    // Enter reports the field and ends the pass: the label after it is not
    // drawn and the pen state of this pass is not remembered.
    screen.FocusTextField(5);
    surface.Fill(kBackground);
    penDown = 1;
    KeyQueue::PutKey(kKeyEnter, 1);
    Step(10, 10, 1);
    // The 0 is the pen state from the earlier Esc pass, which this pass's early end does not
    // overwrite.
    EXPECT_EQ(screen.previousPenDown, 0u);
    EXPECT_EQ(surface.CountNot(kBackground, 400, 400, 30, 8), 0);
    EXPECT_EQ(Slot(1).state, 0u);
    EXPECT_EQ(Events(), (std::vector<Event>{{5, 0, "two"}}));
    // The next pass runs to its end and draws the label again.
    Step(10, 10, 0);
    EXPECT_GT(surface.CountNot(kBackground, 400, 400, 30, 8), 0);
}

TEST_F(ScreenWidgetsTest, HiddenWidgetsAndSecondPassesTakeNoInput) {
    screen.AddButton(3, 100, 100, "Go");
    // A hidden button neither clicks nor reports.
    screen.ShowWidget(3, 0);
    Step(110, 110, 1);
    Step(110, 110, 0);
    EXPECT_TRUE(Events().empty());
    screen.ShowWidget(3, 1);
    // A second pass in the same tick draws again and keeps the press, but
    // neither clicks nor releases anything.
    Step(110, 110, 1);
    screen.UpdateWidgets(true);
    // A button keeps its press in value rather than in state, as a checkbox does. The repeat pass
    // leaves it at kPressInside.
    EXPECT_EQ(Slot(0).value, kPressInside);
    EXPECT_EQ(screen.previousPenDown, 1u);
    Step(110, 110, 0);
    screen.UpdateWidgets(true);
    // Only the first pass's release reports the click; the repeat passes add nothing.
    EXPECT_EQ(Events(), (std::vector<Event>{{3, 0, ""}}));
}

// Drags the drop-down's arrow from y0 to y0 - lift and releases there.
void Drag(ScreenWidgetsTest& t, i32 lift) {
    // The press lands on the arrow at (380, 205). A positive lift moves the pointer up, a negative
    // one down.
    t.Step(380, 205, 1);
    t.Step(380, 205 - lift, 1);
    t.Step(380, 205 - lift, 0);
}

TEST_F(ScreenWidgetsTest, DropDownDrumTurnsBothWaysOneItemPer20Pixels) {
    screen.AddDropDown(12, 300, 200, 100, "a\nb\nc\nd\ne\nf\ng\n");
    // Drags in turn; the item shown is cyclic in both directions.
    const struct {
        i32 lift;
        // With seven 20-pixel items, the scroll snaps down to a multiple of 20 and wraps into 0 to
        // 419. For example, 20 - 25 = -5 becomes -20 and then 400; item 400 / 20 = 20, and 20 mod
        // 7 = 6 gives "g".
        i32 scroll; // after the drag, within one turn
        const char* item;
    } drags[] = {
        {20, 20, "b"},  {25, 40, "c"},    {19, 40, "c"}, {-5, 20, "b"},  {-25, 400, "g"},
        {-1, 380, "f"}, {-200, 180, "c"}, {0, 180, "c"}, {60, 240, "f"},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.lift);
        Drag(*this, d.lift);
        EXPECT_EQ(Slot(0).scroll, d.scroll);
        EXPECT_EQ(Events(), (std::vector<Event>{{12, 0, d.item}}));
    }
    // A thousand long downward drags check that the wrap holds under large repeated moves.
    for (int i = 0; i < 1000; ++i)
        Drag(*this, -1000);
    EXPECT_GE(Slot(0).scroll, 0);
    EXPECT_LT(Slot(0).scroll, 420) << "the offset stays within one turn of the drum";
    EXPECT_EQ(Events().back().text, "g");

    // One item reports itself after any drag.
    screen.ClearWidgets();
    screen.AddDropDown(13, 300, 200, 100, "JPG\n");
    for (i32 lift : {0, 37, -55}) {
        Drag(*this, lift);
        EXPECT_EQ(Events(), (std::vector<Event>{{13, 0, "JPG"}}));
    }
    // Without items, a drag reports an empty text instead of reading past the list.
    screen.ClearWidgets();
    // "none" has no newline, so the list holds no items.
    screen.AddDropDown(14, 300, 200, 100, "none");
    Drag(*this, 30);
    EXPECT_EQ(Events(), (std::vector<Event>{{14, 0, ""}}));
}

TEST_F(ScreenWidgetsTest, DropDownItemsAreCutToTheSelectionSlot) {
    std::string items = std::string(400, 'L') + "\nshort\n";
    screen.AddDropDown(12, 300, 200, 100, items.c_str());
    Drag(*this, 0);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    // An item longer than the selection slot is cut to kDropDownTextSize - 1 characters.
    EXPECT_EQ(events[0].text, std::string(kDropDownTextSize - 1, 'L'));
}

TEST_F(ScreenWidgetsTest, EventRingKeepsTheNewestWhenItOverflows) {
    screen.AddCheckbox(7, 100, 100, "x", 0);
    u32 id = 99, value = 77;
    char* data = nullptr;
    screen.PopWidgetEvent(&id, &value, &data);
    // An empty ring gives id 0.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(value, 77u) << "an empty ring leaves value alone";

    Step(105, 105, 1);
    Step(105, 105, 0);
    screen.PopWidgetEvent(&id, &value, &data);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(value, 1u);
    screen.PopWidgetEvent(&id, &value, &data);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(value, 1u);

    // 130 toggles without reading: the oldest three give way.
    for (int i = 0; i < 130; ++i) {
        Step(105, 105, 1);
        Step(105, 105, 0);
    }
    auto events = Events();
    // The ring keeps only the newest kEventSlots - 1 of the 130 toggles; with three given way,
    // that is 127.
    ASSERT_EQ(events.size(), kEventSlots - 1);
    // Toggle k (from 1) reports value (k + 1) % 2 after the first toggle above.
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].value, (i + 4 + 1) % 2) << i;
    // The newest event, from toggle 130, reports 1, which is the value the checkbox now holds.
    EXPECT_EQ(events.back().value, Slot(0).value);
}

} // namespace
