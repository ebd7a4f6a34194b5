// The text input line of the bottom bar and the callbacks of its numbers.
#include <clocale>

#include "functions/number_input.h"
#include "shell/platform/pen_input.h"
#include "tests/functions/frame_fixture.h"

namespace {

using frametest::DrawingOf;
using frametest::FrameFixture;

// Besides the frame fixture's teardown, this clears held keys, queued keys and the pen, so nothing
// pressed in one test reaches the next.
struct NumberInputs : FrameFixture {
    void TearDown() override {
        for (auto& k : keyState)
            k = 0;
        KeyQueue::Flush();
        penDown = 0;
        FrameFixture::TearDown();
    }
    // The callback's answer to text typed into the field.
    int Apply(int (*callback)(), const char* text) {
        // snprintf truncates to the buffer, and InputLength is taken from the copied text so the
        // two agree.
        std::snprintf(vel->InputText, sizeof vel->InputText, "%s", text);
        vel->InputLength = u32(std::strlen(vel->InputText));
        return callback();
    }
    // Queues keys (set-1 codes) and runs one tick of the text input mode.
    void Keys(std::initializer_list<u32> codes) {
        for (u32 k : codes) {
            KeyQueue::PutKey(i32(k), 1);
            // Shift keys are only pressed, so they stay held for every later key in the same call.
            if (k != kKeyLShift && k != kKeyRShift) KeyQueue::PutKey(i32(k), 0);
        }
        vel->Run();
    }
    // Static, so the capture-less Accept and Refuse can count calls through a plain function
    // pointer.
    static inline int calls = 0;
    // Accept answers 1 (the text is taken); Refuse answers 0.
    static int Accept() { return ++calls, 1; }
    static int Refuse() { return ++calls, 0; }
};

TEST_F(NumberInputs, FrameRateIsTakenBetweenOneAndSixtyInEveryLocale) {
    struct Case {
        const char* text;
        int taken;
        f32 fps;
    };
    // Only values from 1 to 60 are taken, fractions included: 12.5 is taken, while 60.5 and 0.5
    // are refused. " 24x" is read as 24 despite the leading space and trailing letter.
    const Case cases[] = {{"60", 1, 60.0f},   {"60.5", 0, 0}, {"1", 1, 1.0f}, {"0", 0, 0},
                          {"12.5", 1, 12.5f}, {"0.5", 0, 0},  {"61", 0, 0},   {"", 0, 0},
                          {" 24x", 1, 24.0f}, {"-5", 0, 0}};
    // A locale whose decimal point is a comma must not change the reading.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    std::string saved = old ? old : "C";
    // If this locale is not installed, setlocale fails and the cases run in the current locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        // A sentinel value, so a refused text shows up as an unchanged rate.
        vel->framesPerSecond = 7.0f;
        EXPECT_EQ(Apply(ApplyFpsInput, c.text), c.taken) << c.text;
        EXPECT_EQ(vel->framesPerSecond, c.taken ? c.fps : 7.0f) << c.text;
    }
    // Restores the saved locale so later tests read numbers as before.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(NumberInputs, RangeEndsAndGotoInATenFrameLayer) {
    Lay("ABCDEFGHIJ");
    struct Case {
        int (*callback)();
        const char* text;
        int taken;
        u32 start, end, current;
    };
    // Typed numbers count from 1: start "1" gives frame 0, end "10" gives frame 9, and goto "6"
    // gives current frame 5. A start after the end is refused, as is an end before the start.
    // Start "9" against end 7 is refused; so is start "3" once end "2" has made the end frame 1.
    const Case cases[] = {
        {ApplyRangeStartInput, "9", 0, 2, 7, 0},  {ApplyRangeStartInput, "1", 1, 0, 7, 0},
        {ApplyRangeEndInput, "2", 1, 0, 1, 0},    {ApplyRangeStartInput, "3", 0, 0, 1, 0},
        {ApplyRangeEndInput, "10", 1, 0, 9, 0},   {ApplyRangeEndInput, "11", 0, 0, 9, 0},
        {ApplyRangeStartInput, "11", 0, 0, 9, 0}, {ApplyGotoFrameInput, "11", 0, 0, 9, 0},
        {ApplyGotoFrameInput, "0", 0, 0, 9, 0},   {ApplyRangeStartInput, "0", 0, 0, 9, 0},
        {ApplyGotoFrameInput, "6", 1, 0, 9, 5},   {ApplyGotoFrameInput, "1", 1, 0, 9, 0},
    };
    Layer().rangeStart = 2;
    Layer().rangeEnd = 7;
    Layer().rangeEnd = 7;
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(c.callback, c.text), c.taken) << c.text;
        EXPECT_EQ(Layer().rangeStart, c.start) << c.text;
        EXPECT_EQ(Layer().rangeEnd, c.end) << c.text;
        EXPECT_EQ(vel->currentFrame, c.current) << c.text;
        if (c.start == 0 && c.end == 7) Layer().rangeEnd = 7;
    }
    // Range end 2 refused before a range start of 3.
    Layer().rangeStart = 2;
    // "2" means frame 1, which lies before the start frame 2.
    EXPECT_EQ(Apply(ApplyRangeEndInput, "2"), 0);
    // Goto shows the frame's drawing.
    EXPECT_EQ(Apply(ApplyGotoFrameInput, "4"), 1);
    // Frame 3 carries the fourth letter of the pattern, 'D'.
    EXPECT_EQ(SheetMarks(), DrawingOf('D'));
}

TEST_F(NumberInputs, FrameCountAddsOrDeletesThroughTheLongJob) {
    Lay("ABCDEFGHIJ");
    // A count of 10 matches the ten-frame layer; it is taken and no long job starts.
    EXPECT_EQ(Apply(ApplyFrameCountInput, "10"), 1);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(Apply(ApplyFrameCountInput, "0"), 1);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(Apply(ApplyFrameCountInput, "10000"), 0);
    EXPECT_EQ(Apply(ApplyFrameCountInput, "-3"), 0);

    EXPECT_EQ(Apply(ApplyFrameCountInput, "12"), 1);
    // Adding frames runs as a long job, and the input line returns into it.
    EXPECT_EQ(vel->AppMode, u32(AppModeLongJob));
    EXPECT_EQ(vel->InputReturnMode, u32(AppModeLongJob));
    EXPECT_STREQ(vel->jobTitle, "Adding frames");
    EXPECT_EQ(RunJob(), 2);
    // A count of 12 leaves last frame 11.
    EXPECT_EQ(Layer().lastFrame, 11u);

    // A stroke on a surviving frame stays when the count goes down.
    GoTo(2);
    ToggleKey(0, 3);
    ToggleKey(0, 6);
    // A stroke left unpacked on current frame 2, with the changed flag set.
    vel->sheet[7] = 71;
    vel->sheetChanged = 1;
    EXPECT_EQ(Apply(ApplyFrameCountInput, "4"), 1);
    EXPECT_STREQ(vel->jobTitle, "Deleting frames");
    RunJob();
    EXPECT_EQ(Layer().lastFrame, 3u);
    EXPECT_EQ(Pattern(), "ABCD");
    std::vector<u8> img(kWidth * kHeight);
    Layer().frames[2]->Unpack(img.data(), img.size());
    // The stroke was packed into frame 2 before frames 4 to 9 were deleted.
    EXPECT_EQ(img[7], 71);
    EXPECT_EQ(KeyMarks[0][3], 1) << "the key of a kept frame stays";
    EXPECT_EQ(KeyMarks[0][6], 0) << "the key of a removed frame goes with it";
}

TEST_F(NumberInputs, TheLineTypesEveryQueuedKeyAndCallsBackOnEnter) {
    // The field opens holding " ", which the checks below treat as the empty text.
    vel->OpenNumberInput(100, 588, Accept);
    EXPECT_EQ(vel->AppMode, u32(AppModeTextInput));
    EXPECT_STREQ(vel->InputText, " ");
    Keys({2, 2}); // two quick presses of 1, both waiting in the queue
    EXPECT_STREQ(vel->InputText, "11");
    Keys({3});
    Keys({3});
    // Both keys are dropped, as "1122" shows; the field holds four characters here.
    Keys({4, 5}); // the fifth character does not fit
    EXPECT_STREQ(vel->InputText, "1122");
    // Key code 5 was typed into the field and is not left held for drawing.
    EXPECT_EQ(keyState[5], 0) << "typed keys never reach the drawing mode";
    Keys({kKeyBackspace});
    EXPECT_STREQ(vel->InputText, "112");
    calls = 0;
    Keys({kKeyEnter});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    // An accepted text stays in the field after it closes.
    EXPECT_STREQ(vel->InputText, "112");

    // Refused: the previous text comes back.
    vel->OpenNumberInput(100, 588, Refuse);
    Keys({kKeyBackspace});
    EXPECT_STREQ(vel->InputText, " ") << "backspace on an empty field does nothing";
    Keys({7, kKeyEnter});
    // Neither the typed '6' nor the refused entry is kept; the field reads " " again.
    EXPECT_STREQ(vel->InputText, " ");
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));

    // Esc restores without calling back.
    calls = 0;
    vel->OpenNumberInput(100, 588, Accept);
    Keys({8, kKeyEsc});
    // Esc closes the field without calling the callback.
    EXPECT_EQ(calls, 0);
    EXPECT_STREQ(vel->InputText, " ");
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
}

TEST_F(NumberInputs, TypedNamesComeOutAsTyped) {
    struct Case {
        std::vector<u32> keys;
        const char* text;
    };
    // Shift is held where kKeyLShift comes before the key.
    const Case cases[] = {
        {{19, 30, 12, 2}, "ra-1"},  {{kKeyLShift, 12, 52, 11}, "_:0"},
        {{52, 25, 49, 34}, ".png"}, {{210, 207, 208, 209}, "0123"},
        {{53, 13, 39}, " "},        {{kKeyLShift, 30, 2, 43}, "A1\\"},
    };
    for (const Case& c : cases) {
        vel->OpenNumberInput(100, 588, Accept);
        // A longer limit than the default, so names of up to four characters plus room fit.
        vel->InputMaxLength = 8;
        for (u32 k : c.keys)
            KeyQueue::PutKey(i32(k), 1);
        vel->Run();
        KeyQueue::PutKey(kKeyLShift, 0);
        EXPECT_STREQ(vel->InputText, c.text);
        // Closes the field before the next case opens it again.
        Keys({kKeyEsc});
    }
}

// Keys that all came in before the tick, Shift let go between them: each
// types with the Shift it was pressed with.
TEST_F(NumberInputs, ABurstOfKeysTypesWithTheShiftOfEachPress) {
    for (const char* typed : {"Fast_Name_A1", "aB_c-D:.9", "ZZ_zz"}) {
        SCOPED_TRACE(typed);
        vel->OpenNumberInput(100, 588, Accept);
        // Room for the longest string, 12 characters.
        vel->InputMaxLength = 16;
        session.TypeBurst(typed);
        session.DeliverWithoutTicks();
        vel->Run();
        EXPECT_STREQ(vel->InputText, typed);
        Keys({kKeyEsc});
    }
}

TEST_F(NumberInputs, LiftingThePenOverTheSheetCancels) {
    vel->OpenNumberInput(100, 588, Accept);
    Keys({2});
    pointerX = i32(viewX + 10);
    pointerY = i32(viewY + 10);
    penDown = 1;
    vel->Run();
    // A pen pressed over the sheet does not close the field; only lifting it does.
    EXPECT_EQ(vel->AppMode, u32(AppModeTextInput));
    penDown = 0;
    vel->Run();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    // The cancelled text is dropped and the field reads " " again.
    EXPECT_STREQ(vel->InputText, " ");
    // Over the bottom bar the field stays open.
    vel->OpenNumberInput(100, 588, Accept);
    // Four pixels above the screen bottom, inside the bottom bar.
    pointerY = i32(screenHeight - 4);
    penDown = 1;
    vel->Run();
    penDown = 0;
    vel->Run();
    EXPECT_EQ(vel->AppMode, u32(AppModeTextInput));
}

} // namespace
