// Playback through the real loop: the central object initialised in-process,
// the clock stepped by the loop's own 5-ms sleeps, so a pass that asked for
// no sleep is a tick in which a frame was due.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "functions/function_table.h"
#include "sheet/packed_frame.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/app/playback.h"
#include "shell/platform/graphics_system.h"
#include "shell/screen/raw.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/sound.h"
#include "shell/platform/tick_timer.h"
#include "tests/harness/harness.h"

namespace {

// Frame f of a test layer is filled with this value, so the sheet tells
// which frame was shown last.
u8 Ink(u32 frame) {
    return u8(64 + frame);
}

// A sound that only writes down what playback asks of it.
class RecordingSound : public CAbstractSound {
  public:
    RecordingSound() : CAbstractSound(nullptr) {}
    u32 Load(FILE*) override { return 1; }
    u32 Save(FILE*) override { return 1; }
    u32 GetRate() override { return 22050; }
    u32 GetLength() override { return 0; }
    u32 Play(bool loop, u32 start) override {
        calls.push_back("play " + std::to_string(start) + (loop ? " loop" : ""));
        return 1;
    }
    u32 Stop() override {
        calls.push_back("stop");
        return 1;
    }
    void Free() override { freed = true; }
    std::vector<std::string> calls;
    bool freed = false;
};

const char* const kTitle = "Untitled - Velloma 4.0 TEST";

struct Playback : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};
    RecordingSound sound;

    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
        viewZoom = 1.0;
        viewRotation = viewPanX = viewPanY = 0.0;
        lateShownInCaption = 0;
        lastPlayFrame = 0;
        testing::internal::CaptureStdout();
        bool ok = vel->Init() == 1;
        std::string output = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << output;
    }
    void TearDown() override {
        if (vel->loadedSound == &sound) vel->loadedSound = nullptr;
        vel->Shutdown();
        viewZoom = 1.0;
        viewRotation = viewPanX = viewPanY = 0.0;
    }

    // The active layer holds `count` frames, each filled with its Ink.
    void MakeLayer(u32 count, u32 rangeStart, u32 rangeEnd) {
        LayerRecord& r = vel->Active();
        std::vector<u8> image(vel->SheetBytes());
        for (u32 f = 0; f < count; f++) {
            std::memset(image.data(), Ink(f), image.size());
            r.frames[f] = FrameRef::Make();
            ASSERT_TRUE(r.frames[f]);
            ASSERT_EQ(r.frames[f]->Pack(image.data(), u32(image.size())), 1u);
            std::vector<u8> thumb(kThumbBytes, Ink(f));
            r.thumbs[f] = FrameRef::Make();
            ASSERT_TRUE(r.thumbs[f]);
            ASSERT_EQ(r.thumbs[f]->Pack(thumb.data(), kThumbBytes), 1u);
        }
        r.lastFrame = count - 1;
        r.rangeStart = rangeStart;
        r.rangeEnd = rangeEnd;
    }
    void GoTo(u32 frame) {
        vel->SetCurrentFrame(frame);
        vel->Active().frames[frame]->Unpack(vel->sheet, vel->sheet.size());
    }
    u32 ShownFrame() { return u32(vel->sheet[0]) - 64; }

    // One pass of the loop; true when its tick showed a frame (a waiting
    // tick asks the loop for its 5-ms sleep, which moves the clock).
    bool Pass() {
        u32 before = harness::Clock();
        session.Pass(*vel);
        return harness::Clock() == before;
    }
    // Passes until the next frame tick; false when playback ended first.
    bool NextFrame(int limit = 1000) {
        for (int i = 0; i < limit && vel->AppMode == AppModePlayback; i++)
            if (Pass()) return true;
        return false;
    }
    // The frames shown by the next n frame ticks (fewer when playback ends).
    std::vector<u32> Shown(size_t n) {
        std::vector<u32> shown;
        while (shown.size() < n && NextFrame())
            shown.push_back(ShownFrame());
        return shown;
    }
    // What the sound was asked in each of the next n frame ticks.
    std::vector<std::vector<std::string>> SoundPerFrame(size_t n) {
        std::vector<std::vector<std::string>> out;
        sound.calls.clear();
        while (out.size() < n && NextFrame()) {
            out.push_back(sound.calls);
            sound.calls.clear();
        }
        return out;
    }
};

// ------------------------------------------------------------ frame order

TEST_F(Playback, EachKindShowsItsFramesInOrder) {
    struct Case {
        const char* what;
        u32 function, count, rangeStart, rangeEnd, start;
        std::vector<u32> shown;
        bool ends; // returns to drawing at the last frame listed
        u32 kind;  // PlayKind while playing
    };
    const Case cases[] = {
        {"once from 5 of 10", FnPlayOnce, 10, 0, 9, 5, {6, 7, 8, 9, 0, 1, 2, 3, 4, 5}, true, 1},
        {"once, one frame", FnPlayOnce, 1, 0, 0, 0, {0}, true, 1},
        {"once reverse from 2 of 5", FnPlayOnceReverse, 5, 0, 4, 2, {1, 0, 4, 3, 2}, true, 2},
        {"loop in range", FnPlayLoop, 8, 3, 5, 4, {5, 3, 4, 5, 3}, false, 3},
        {"loop from above the range", FnPlayLoop, 8, 3, 5, 6, {7, 0, 1, 2, 3, 4, 5, 3}, false, 3},
        {"loop, one frame", FnPlayLoop, 1, 0, 0, 0, {0, 0, 0}, false, 3},
        {"loop reverse from below the range",
         FnPlayLoopReverse,
         12,
         5,
         8,
         1,
         {0, 11, 10, 9, 8, 7, 6, 5, 8, 7, 6, 5, 8},
         false,
         4},
        {"oscillate over 3..6 from 4",
         FnPlayOscillate,
         10,
         3,
         6,
         4,
         {5, 6, 5, 4, 3, 4, 5},
         false,
         5},
        {"oscillate reverse over 3..6 from 4",
         FnPlayOscillateReverse,
         10,
         3,
         6,
         4,
         {3, 4, 5, 6, 5, 4},
         false,
         5},
        {"oscillate from above the range", FnPlayOscillate, 10, 3, 6, 8, {6, 5, 4, 3, 4}, false, 5},
        {"oscillate reverse from below the range",
         FnPlayOscillateReverse,
         10,
         3,
         6,
         1,
         {0, 6, 5, 4, 3, 4},
         false,
         5},
        // The presentation kinds start from an end of the layer; the once
        // kinds stay on their last frame until stopped.
        {"presentation once", FnPresentationPlayOnce, 4, 1, 2, 3, {0, 1, 2, 3, 3, 3}, false, 6},
        {"presentation loop", FnPresentationPlayLoop, 4, 1, 2, 2, {1, 2, 3, 0, 1}, false, 7},
        {"presentation once reverse",
         FnPresentationPlayOnceReverse,
         4,
         1,
         2,
         1,
         {3, 2, 1, 0, 0, 0},
         false,
         8},
        {"presentation loop reverse",
         FnPresentationPlayLoopReverse,
         4,
         1,
         2,
         1,
         {2, 1, 0, 3, 2},
         false,
         9},
        {"this view loop plays the range", FnGotoInputNumber, 4, 1, 2, 1, {2, 1, 2, 1}, false, 10},
        {"this view loop reverse plays it backwards",
         FnGotoLastInput,
         4,
         1,
         2,
         2,
         {1, 2, 1, 2},
         false,
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vel->AppMode = AppModeDrawing;
        MakeLayer(c.count, c.rangeStart, c.rangeEnd);
        GoTo(c.start);
        vel->ExecuteFunction(c.function, 0);
        ASSERT_EQ(vel->AppMode, u32(AppModePlayback));
        EXPECT_EQ(vel->PlayKind, c.kind);
        EXPECT_EQ(vel->playStartFrame, c.start);
        EXPECT_EQ(Shown(c.shown.size()), c.shown);
        EXPECT_EQ(vel->AppMode, c.ends ? u32(AppModeDrawing) : u32(AppModePlayback));
        if (c.ends) {
            EXPECT_EQ(vel->currentFrame, c.start);
            EXPECT_EQ(vel->PlayKind, c.kind) << "the end at the start frame keeps the kind";
        }
        // All six layers follow the current frame.
        for (u32 L = 0; L < kLayerCount; L++)
            EXPECT_EQ(vel->layers[L].currentFrame, vel->currentFrame);
        keyState[kKeyEsc] = 1;
        Pass();
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
        keyState[kKeyEsc] = 0;
    }
}

TEST_F(Playback, PlayFunctionsHandOverWithoutShowingAFrame) {
    MakeLayer(10, 0, 9);
    GoTo(4);
    vel->lightOn = 1;
    vel->ExecuteFunction(FnPresentationPlayOnceReverse, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModePlayback));
    EXPECT_EQ(vel->currentFrame, 9u);
    EXPECT_EQ(vel->playStartFrame, 4u);
    EXPECT_EQ(ShownFrame(), 4u) << "the sheet is not reloaded by the function";
    EXPECT_EQ(vel->lightOn, 0u);
    EXPECT_EQ(vel->savedLightOn, 1u);
    EXPECT_EQ(vel->soundStartPending, 1u);
    EXPECT_EQ(vel->playFirstTick, 1);
    EXPECT_EQ(theTickTimer.playTicks, 8.0);
}

TEST_F(Playback, AFrameThatIsMissingShowsAsPaper) {
    MakeLayer(4, 0, 3);
    vel->Active().frames[2] = nullptr;
    vel->ExecuteFunction(FnPlayLoop, 0);
    std::vector<u32> shown;
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(NextFrame());
        shown.push_back(vel->sheet[0]);
    }
    EXPECT_EQ(shown, (std::vector<u32>{Ink(1), BlankPaper, Ink(3), Ink(0)}));
}

// --------------------------------------------------------------- pacing

// Milliseconds between the start and the first frame, then between frames.
std::vector<u32> FrameTimes(Playback& t, u32 frames) {
    std::vector<u32> gaps;
    u32 last = harness::Clock();
    for (u32 i = 0; i < frames; i++) {
        if (!t.NextFrame()) break;
        gaps.push_back(harness::Clock() - last);
        last = harness::Clock();
    }
    return gaps;
}

TEST_F(Playback, FramesFollowTheRateWithTheRemainderKept) {
    MakeLayer(30, 0, 29);
    struct Case {
        f32 rate;
        u32 first; // ms until the first frame
        u32 shortGap, longGap;
    };
    // 12.5 gives exactly 8 ticks; at 24 and 60 the single-precision start
    // value falls just short of a period, so the first frame waits a tick.
    const Case cases[] = {{12.5f, 0, 80, 80}, {24.0f, 10, 40, 50}, {60.0f, 10, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        vel->framesPerSecond = c.rate;
        GoTo(0);
        vel->ExecuteFunction(FnPlayLoop, 0);
        std::vector<u32> gaps = FrameTimes(*this, 49);
        ASSERT_EQ(gaps.size(), 49u);
        EXPECT_EQ(gaps[0], c.first);
        u32 total = 0;
        for (size_t i = 1; i < gaps.size(); i++) {
            EXPECT_TRUE(gaps[i] == c.shortGap || gaps[i] == c.longGap) << i << ": " << gaps[i];
            total += gaps[i];
        }
        // 48 periods: on average the rate itself, not rounded per frame.
        EXPECT_NEAR(total, 48 * 1000.0 / c.rate, 10.0);
        keyState[kKeyEsc] = 1;
        Pass();
        ASSERT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
}

TEST_F(Playback, RatesThatAreNoRateStillPaceAndStop) {
    MakeLayer(6, 0, 5);
    const f32 rates[] = {
        0.0f,  -3.0f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
        1e30f, 1e-30f};
    const u32 expectGap[] = {80, 80, 80, 10, 10, 1000};
    for (size_t i = 0; i < 6; i++) {
        SCOPED_TRACE(rates[i]);
        vel->framesPerSecond = rates[i];
        vel->ExecuteFunction(FnPlayLoop, 0);
        EXPECT_TRUE(std::isfinite(theTickTimer.playTicks));
        std::vector<u32> gaps = FrameTimes(*this, 3);
        ASSERT_EQ(gaps.size(), 3u);
        EXPECT_LE(gaps[2], expectGap[i] * 2);
        EXPECT_GE(gaps[2], expectGap[i]);
        keyState[kKeyEsc] = 1;
        Pass();
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    }
}

TEST_F(Playback, WaitingTicksDrawNothingAndAskForTheShortSleep) {
    MakeLayer(3, 0, 2);
    vel->ExecuteFunction(FnPlayLoop, 0);
    ASSERT_TRUE(NextFrame());
    u32 slept = harness::SleptMs();
    // Something drawn on the screen stays until the next frame tick.
    u8* screen = theGraphicsSystem.Lock();
    screen[300 * theGraphicsSystem.GetPitch() + 400] = 3;
    theGraphicsSystem.Unlock();
    for (int i = 0; i < 16; i++)
        EXPECT_FALSE(Pass()) << i;
    EXPECT_EQ(harness::SleptMs() - slept, 80u);
    EXPECT_EQ(session.PixelAt(400, 300), 3);
    EXPECT_TRUE(Pass());
    EXPECT_EQ(session.PixelAt(400, 300), Ink(1)) << "the frame the previous tick unpacked";
}

TEST_F(Playback, OutsidePlaybackTheCounterIsHeldAtZero) {
    theTickTimer.playTicks = 55.0;
    harness::AdvanceClock(30);
    vel->Run();
    EXPECT_EQ(theTickTimer.playTicks, 0.0);
}

// ---------------------------------------------------------------- views

TEST_F(Playback, KindsSetTheirViewAtTheFirstFrameAndGiveItBack) {
    MakeLayer(4, 0, 3);
    struct Case {
        u32 function;
        f64 zoom, rotation;
    };
    const Case cases[] = {{FnPlayLoop, 1.0, 0.0},
                          {FnPlayOscillateReverse, 1.0, 0.0},
                          {FnGotoInputNumber, 2.0, 0.5},
                          {FnGotoLastInput, 2.0, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        viewZoom = 2.0;
        viewRotation = 0.5;
        viewPanX = 10.0;
        viewPanY = -20.0;
        vel->ExecuteFunction(c.function, 0);
        EXPECT_EQ(viewZoom, 2.0) << "the view changes at the first frame tick";
        ASSERT_TRUE(NextFrame());
        EXPECT_EQ(viewZoom, c.zoom);
        EXPECT_EQ(viewRotation, c.rotation);
        EXPECT_EQ(viewPanX, 10.0);
        EXPECT_EQ(viewX, 48u);
        keyState[kKeyEsc] = 1;
        Pass();
        EXPECT_EQ(viewZoom, 2.0);
        EXPECT_EQ(viewRotation, 0.5);
        EXPECT_EQ(viewPanX, 10.0);
        EXPECT_EQ(viewPanY, -20.0);
    }
}

TEST_F(Playback, PresentationTakesTheWholeScreenAndComesBack) {
    MakeLayer(4, 0, 3);
    viewZoom = 3.0;
    viewRotation = 1.0;
    viewPanX = 40.0;
    vel->ExecuteFunction(FnPresentationPlayLoop, 0);
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(viewX, 0u);
    EXPECT_EQ(viewY, 0u);
    EXPECT_EQ(viewWidth, 800u);
    EXPECT_EQ(viewHeight, 600u);
    EXPECT_EQ(viewZoom, 600.0 / 576.0) << "the whole sheet fits";
    EXPECT_EQ(viewRotation, 0.0);
    EXPECT_EQ(viewPanX, 0.0);
    ASSERT_TRUE(NextFrame());
    // The sheet now covers rows that belong to the bars in the drawing mode.
    EXPECT_EQ(session.PixelAt(400, 2), Ink(1));
    EXPECT_EQ(session.PixelAt(400, 598), Ink(1));
    penDown = 1;
    Pass();
    penDown = 0;
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(viewX, 48u);
    EXPECT_EQ(viewY, 12u);
    EXPECT_EQ(viewWidth, 720u);
    EXPECT_EQ(viewHeight, 576u);
    EXPECT_EQ(viewZoom, 3.0);
    EXPECT_EQ(viewRotation, 1.0);
    EXPECT_EQ(viewPanX, 40.0);
}

// -------------------------------------------------------------- stopping

TEST_F(Playback, EscAndThePenStopInWaitingAndInFrameTicks) {
    MakeLayer(6, 1, 4);
    struct Case {
        const char* what;
        u32 function;
        bool pen;         // else Esc
        bool inFrameTick; // else while waiting
        u32 frame;        // current and shown afterwards
    };
    // From frame 2 of six, range 1..4, two frames shown before the stop.
    // Waiting, the presentation and this-view kinds go back to the start
    // frame; after a frame only the presentation kinds do.
    const Case cases[] = {
        {"loop, Esc while waiting", FnPlayLoop, false, false, 4},
        {"loop, pen in a frame tick", FnPlayLoop, true, true, 1},
        {"once reverse, Esc in a frame tick", FnPlayOnceReverse, false, true, 5},
        {"presentation once, Esc in a frame tick", FnPresentationPlayOnce, false, true, 2},
        {"presentation loop reverse, pen while waiting", FnPresentationPlayLoopReverse, true, false,
         2},
        {"this-view loop, Esc while waiting", FnGotoInputNumber, false, false, 2},
        {"this-view loop reverse, Esc in a frame tick", FnGotoLastInput, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoTo(2);
        vel->lightOn = 1;
        vel->PenWasDown = 0;
        viewZoom = 2.0;
        viewRotation = 0.25;
        viewPanX = 6.0;
        vel->ExecuteFunction(c.function, 0);
        ASSERT_TRUE(NextFrame());
        ASSERT_TRUE(NextFrame());
        if (c.inFrameTick) harness::AdvanceClock(80); // the next tick is due
        if (c.pen)
            penDown = 1;
        else
            keyState[kKeyEsc] = 1;
        Pass();

        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_EQ(vel->PlayKind, u32(PlayOnce));
        EXPECT_EQ(vel->PenWasDown, 1u) << "the press that stopped playback is no stroke";
        EXPECT_EQ(keyState[kKeyEsc], 0);
        EXPECT_EQ(penDown, c.pen && !c.inFrameTick ? 1u : 0u);
        EXPECT_EQ(vel->lightOn, 1u);
        EXPECT_EQ(lastPlayFrame, 0u);
        EXPECT_EQ(viewZoom, 2.0);
        EXPECT_EQ(viewRotation, 0.25);
        EXPECT_EQ(viewPanX, 6.0);
        EXPECT_EQ(viewX, 48u);
        EXPECT_EQ(viewWidth, 720u);
        EXPECT_STREQ(theGraphicsSystem.Caption(), kTitle);
        EXPECT_EQ(vel->currentFrame, c.frame);
        EXPECT_EQ(ShownFrame(), c.frame);
        EXPECT_EQ(vel->liveThumb[0], Ink(c.frame)) << "the live thumbnail follows";
        penDown = 0;
    }
}

TEST_F(Playback, EscThroughTheWindowSystemStops) {
    MakeLayer(3, 0, 2);
    vel->ExecuteFunction(FnPlayLoop, 0);
    ASSERT_TRUE(NextFrame());
    session.KeyDown(SDLK_ESCAPE);
    for (int i = 0; i < 3 && vel->AppMode == AppModePlayback; i++)
        Pass();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(keyState[kKeyEsc], 0) << "the drawing mode does not see the Esc again";
    session.KeyUp(SDLK_ESCAPE);
    Pass();
}

// Stopped before its first frame, playback has not touched the view yet:
// the view stays as it is instead of taking what an earlier playback saved.
TEST_F(Playback, StoppedBeforeTheFirstFrameKeepsTheView) {
    MakeLayer(3, 0, 2);
    savedViewZoom = 0.0; // nothing was saved yet in this run
    vel->framesPerSecond = 24.0f;
    viewZoom = 2.0;
    viewRotation = 0.5;
    GoTo(1);
    vel->ExecuteFunction(FnPlayLoop, 0);
    keyState[kKeyEsc] = 1;
    Pass();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->currentFrame, 1u) << "at 24 frames a second the first tick waits";
    EXPECT_EQ(viewZoom, 2.0);
    EXPECT_EQ(viewRotation, 0.5);
    EXPECT_EQ(viewWidth, 720u);
}

// ---------------------------------------------------------------- caption

TEST_F(Playback, LateCaptionIsShownWhileBehindAndTheTitleComesBackAtEveryEnd) {
    MakeLayer(5, 0, 4);
    const std::string late =
        std::string("Untitled (NOT playing back in real time) - ") + "Velloma 4.0 TEST";
    const std::string onTime = "Untitled (playing back in real time) - Velloma 4.0 TEST";
    struct Case {
        const char* what;
        u32 function;
        int stop; // 0 end of a once kind, 1 Esc while waiting, 2 Esc after a frame
    };
    const Case cases[] = {{"once kind reaching its start", FnPlayOnce, 0},
                          {"Esc while waiting", FnPlayLoop, 1},
                          {"Esc after a frame", FnPlayLoop, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoTo(0);
        vel->ExecuteFunction(c.function, 0);
        ASSERT_TRUE(NextFrame());
        // Two whole periods behind is still ordinary jitter.
        harness::AdvanceClock(160);
        ASSERT_TRUE(Pass());
        EXPECT_EQ(vel->playbackLate, 0u);
        EXPECT_STREQ(theGraphicsSystem.Caption(), kTitle);
        harness::AdvanceClock(170); // 17 ticks: more than two periods behind
        ASSERT_TRUE(Pass());
        EXPECT_EQ(vel->playbackLate, 1u);
        EXPECT_EQ(theGraphicsSystem.Caption(), late);
        ASSERT_TRUE(NextFrame());
        EXPECT_EQ(theGraphicsSystem.Caption(), onTime);
        if (c.stop == 0) {
            while (vel->AppMode == AppModePlayback)
                ASSERT_TRUE(NextFrame() || vel->AppMode == AppModeDrawing);
        } else {
            if (c.stop == 2) harness::AdvanceClock(80);
            keyState[kKeyEsc] = 1;
            Pass();
        }
        EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
        EXPECT_STREQ(theGraphicsSystem.Caption(), kTitle);
    }
}

// ------------------------------------------------------------------ sound

TEST(PlaybackSound, StartSampleCountsFromTheOffset) {
    struct Case {
        u32 frame;
        i32 offset;
        f32 rate;
        u32 sample;
    };
    const Case cases[] = {
        {14, 10, 12.5f, 7056},
        {10, 10, 12.5f, 0},
        {3, 10, 12.5f, 0},
        {0, -5, 12.5f, u32(5 / 12.5f * 22050.0f)},
        {2, -5, 25.0f, u32(7 / 25.0f * 22050.0f)},
        {9998, INT32_MIN, 1.0f, 0xffffffffu},
        {0, INT32_MAX, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundStartSample(c.frame, c.offset, c.rate, 22050), c.sample)
            << c.frame << " " << c.offset;
}

using Calls = std::vector<std::vector<std::string>>;

TEST_F(Playback, SoundStartsAtTheOffsetFromWhereverPlaybackStarts) {
    MakeLayer(20, 0, 19);
    vel->loadedSound = &sound;
    const std::string fromNegative = "play " + std::to_string(u32(5 / 12.5f * 22050.0f));
    struct Case {
        const char* what;
        i32 offset;
        u32 start;
        Calls perFrame;
    };
    const Case cases[] = {
        {"after the offset", 10, 14, {{"play 7056"}, {}, {}}},
        {"before the offset: nothing until it", 10, 8, {{}, {}, {"stop", "play 0"}, {}}},
        {"at offset 0", 0, 0, {{"stop", "play 0", "play 0"}, {}}},
        {"negative offset: part-way in", -5, 0, {{fromNegative}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vel->SoundOffset = c.offset;
        GoTo(c.start);
        vel->ExecuteFunction(FnPlayLoop, 0);
        EXPECT_EQ(SoundPerFrame(c.perFrame.size()), c.perFrame);
        keyState[kKeyEsc] = 1;
        Pass();
        EXPECT_EQ(sound.calls, (std::vector<std::string>{"stop"})) << "every end stops it";
    }
}

// Scrubbing on the frame ruler plays from the frame's sample as playback
// finds it: at every rate the reader accepts, however far from 1 to 60, and
// every offset, the position is a sample number, never a float out of its
// range (the sanitizer build stops at such a conversion).
TEST_F(Playback, ScrubbingPlaysFromTheSamplePlaybackWouldAtAnyStoredRate) {
    MakeLayer(10, 0, 9);
    vel->loadedSound = &sound;
    vel->RulerScrubbing = 1;
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct Case {
        f32 rate;
        i32 offset;
        u32 frame;
        u32 sample; // at 22050 samples a second
    };
    const Case cases[] = {
        {1e-30f, 0, 9, 9 * 22050}, // plays as 1 frame a second
        {1e-30f, -2000000000, 9, 0xffffffffu},
        {0.5f, 2, 7, 5 * 22050},
        {1e30f, 0, 9, u32(9 / 60.0f * 22050.0f)}, // as 60
        {inf, 0, 6, u32(6 / 60.0f * 22050.0f)},
        {-inf, 0, 6, u32(6 / 12.5f * 22050.0f)}, // not a rate: the start-up 12.5
        {std::numeric_limits<f32>::quiet_NaN(), 0, 5, u32(5 / 12.5f * 22050.0f)},
        {0.0f, 0, 5, u32(5 / 12.5f * 22050.0f)},
        {-3.0f, 1, 5, u32(4 / 12.5f * 22050.0f)},
        {25.0f, 3, 8, 5 * 882},
        {25.0f, 9, 8, 0}, // before the sound: nothing plays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " offset " << c.offset << " frame " << c.frame);
        vel->framesPerSecond = c.rate;
        vel->SoundOffset = c.offset;
        GoTo(c.frame == 0 ? 1 : 0);
        vel->DrawBottomBar();
        sound.calls.clear();
        GoTo(c.frame);
        vel->DrawBottomBar();
        if (c.frame >= u32(std::max(c.offset, 0)))
            EXPECT_EQ(sound.calls, std::vector<std::string>{"play " + std::to_string(c.sample)});
        else
            EXPECT_TRUE(sound.calls.empty());
    }
    vel->RulerScrubbing = 0;
}

TEST_F(Playback, LoopWrapTakesTheSoundBackToTheRangeStart) {
    MakeLayer(10, 2, 4);
    vel->loadedSound = &sound;
    const std::string atFrame2 = "play " + std::to_string(u32(1 / 12.5f * 22050.0f));
    // Offset 1: the wrap to frame 2 plays from frame 2's sample.
    vel->SoundOffset = 1;
    GoTo(2);
    vel->ExecuteFunction(FnPlayLoop, 0);
    EXPECT_EQ(SoundPerFrame(5), (Calls{{atFrame2}, {}, {}, {atFrame2}, {}}));
    keyState[kKeyEsc] = 1;
    Pass();
    // Offset 3: the range start lies before it, so the wrap stops the sound,
    // and frame 3 starts it again from the beginning.
    vel->SoundOffset = 3;
    GoTo(2);
    vel->ExecuteFunction(FnPlayLoop, 0);
    EXPECT_EQ(SoundPerFrame(5), (Calls{{}, {"stop", "play 0"}, {}, {"stop"}, {"stop", "play 0"}}));
    keyState[kKeyEsc] = 1;
    Pass();
}

TEST_F(Playback, MutedSoundIsNeverStartedButEveryEndStopsIt) {
    MakeLayer(4, 0, 3);
    vel->loadedSound = &sound;
    vel->soundMuted = 1;
    vel->SoundOffset = 0;
    vel->ExecuteFunction(FnPlayLoop, 0);
    EXPECT_EQ(SoundPerFrame(6), Calls(6));
    harness::AdvanceClock(300); // late: no resynchronisation either
    ASSERT_TRUE(Pass());
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_EQ(vel->soundStartPending, 1u) << "the start waits for a usable sound";
    // Unmuted during playback, the pending start happens at the next frame.
    vel->soundMuted = 0;
    const u32 c = vel->currentFrame;
    ASSERT_NE(c, 0u);
    EXPECT_EQ(SoundPerFrame(1),
              (Calls{{"play " + std::to_string(SoundStartSample(c, 0, 12.5f, 22050))}}));
    vel->soundMuted = 1;
    keyState[kKeyEsc] = 1;
    sound.calls.clear();
    Pass();
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"stop"}));
    // The end of a once kind stops it too.
    GoTo(3);
    vel->ExecuteFunction(FnPlayOnce, 0);
    sound.calls.clear();
    Shown(4);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"stop"}));
}

// F8 while playing: the samples the audio callback hands on fall silent at
// once and come back at the next frame after a second press; the top bar's
// sound icon follows.
TEST_F(Playback, F8MutesAndUnmutesThePlayingSound) {
    MakeLayer(20, 0, 19);
    // Never-silent samples, enough for every frame of the layer.
    const u32 bytes = 20 * 1764 * kPlayedFrameBytes + 65536;
    u8* data = static_cast<u8*>(std::malloc(bytes));
    ASSERT_NE(data, nullptr);
    for (u32 i = 0; i < bytes; i++)
        data[i] = u8(1 + i % 251);
    auto* played = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
    theSoundSystem.InstallSound(played, data, bytes);
    const u8 audioWas = audioOn;
    audioOn = 1;
    vel->loadedSound = played;
    vel->SoundOffset = 0;

    auto callbackSilent = [] {
        std::vector<u8> out(2048, 0xAB);
        AudioCallback(nullptr, out.data(), int(out.size()));
        for (u8 b : out)
            if (b != 0) return false;
        return true;
    };
    // The sound icon on screen against its picture in the gui sheet (a
    // piece's index 1 is see-through and shows what was there).
    auto iconIs = [&](i32 pictureY) {
        const i32 W = i32(screenWidth);
        for (i32 y = 0; y < 12; y++)
            for (i32 x = 0; x < 13; x++) {
                const u8 p = vel->gui->pixels[size_t(pictureY + y) * vel->gui->width + size_t(315 + x)];
                if (p != 1 && session.PixelAt(W - 14 + x, y) != p) return false; // 1: see-through
            }
        return true;
    };
    const i32 kPlaying = 309, kMuted = 297;

    GoTo(2);
    vel->ExecuteFunction(FnPlayLoop, 0);
    ASSERT_TRUE(NextFrame());
    EXPECT_FALSE(callbackSilent()) << "the sound plays";
    EXPECT_TRUE(iconIs(kPlaying));
    EXPECT_FALSE(iconIs(kMuted));

    struct Press {
        u32 muted;
        bool silent;
        i32 icon;
    };
    for (const Press& p : {Press{1, true, kMuted}, Press{0, false, kPlaying}}) {
        SCOPED_TRACE(p.muted ? "muting" : "unmuting");
        session.KeyDown(SDLK_F8);
        Pass();
        session.KeyUp(SDLK_F8);
        EXPECT_EQ(vel->soundMuted, p.muted);
        EXPECT_EQ(vel->AppMode, u32(AppModePlayback)) << "playback goes on";
        if (p.muted) {
            EXPECT_TRUE(callbackSilent()) << "silent at once";
        }
        ASSERT_TRUE(NextFrame());
        ASSERT_TRUE(NextFrame());
        EXPECT_EQ(callbackSilent(), p.silent);
        EXPECT_TRUE(iconIs(p.icon));
        EXPECT_FALSE(iconIs(p.icon == kMuted ? kPlaying : kMuted));
    }

    keyState[kKeyEsc] = 1;
    Pass();
    vel->loadedSound = nullptr;
    played->Free();
    audioOn = audioWas;
}

TEST_F(Playback, WhileLateEveryFramePutsTheSoundBackInStep) {
    MakeLayer(20, 0, 19);
    vel->loadedSound = &sound;
    vel->SoundOffset = 3;
    GoTo(1);
    vel->ExecuteFunction(FnPlayLoop, 0);
    EXPECT_EQ(SoundPerFrame(1), Calls{{}});
    auto at = [](u32 frame) {
        return "play " + std::to_string(SoundStartSample(frame, 3, 12.5f, 22050));
    };
    // Behind at frame 2 (before the offset) and at frame 5.
    harness::AdvanceClock(200);
    sound.calls.clear();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"stop"}));
    ASSERT_TRUE(NextFrame());
    ASSERT_TRUE(NextFrame());
    harness::AdvanceClock(200);
    sound.calls.clear();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(vel->currentFrame, 6u);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{at(5)}));
    keyState[kKeyEsc] = 1;
    Pass();
}

// The real sound object: without an audio device its play slot keeps the
// position that playback set, so the start sample can be read back.
TEST_F(Playback, TheLoadedSoundPlaysFromTheFramesSample) {
    MakeLayer(20, 0, 19);
    auto* real = static_cast<CLinuxSound*>(theSoundSystem.CreateSound());
    const u32 bytes = 12000 * 4;
    u8* samples = static_cast<u8*>(std::malloc(bytes));
    ASSERT_NE(samples, nullptr);
    std::memset(samples, 1, bytes);
    theSoundSystem.InstallSound(real, samples, bytes);
    vel->loadedSound = real; // freed with the central object
    struct Case {
        i32 offset;
        u32 start;
        u32 sample;
    };
    const Case cases[] = {{10, 14, 7056}, {0, 0, 0}, {-5, 0, u32(5 / 12.5f * 22050.0f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        vel->SoundOffset = c.offset;
        GoTo(c.start);
        vel->ExecuteFunction(FnPlayLoop, 0);
        EXPECT_EQ(playSlot.position, playSlot.length) << "silent until the first frame";
        ASSERT_TRUE(NextFrame());
        EXPECT_EQ(playSlot.position, c.sample * 4);
        EXPECT_EQ(playSlot.loop, 0);
        keyState[kKeyEsc] = 1;
        Pass();
        EXPECT_EQ(playSlot.position, playSlot.length) << "stopped at the end";
    }
}

// A drawing that cannot be committed must not be unpacked over.
TEST_F(Playback, NoPlaybackOverADrawingThatCouldNotBeKept) {
    MakeLayer(3, 0, 2);
    vel->SetCurrentFrame(5); // past the layer's end: the commit is refused
    vel->sheet[0] = 9;
    vel->sheetChanged = 1;
    vel->ExecuteFunction(FnPlayLoop, 0);
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    Pass();
    EXPECT_EQ(vel->sheet[0], 9);
    EXPECT_EQ(vel->sheetChanged, 1u);
}

// The sound offset dialog keeps what was typed, negative numbers included.
TEST_F(Playback, SoundOffsetDialogTakesNegativeOffsets) {
    vel->AppMode = AppModeSoundOffsetDialog;
    SoundOffsetInput = -7; // as Enter in the field leaves it
    keyState[kKeyEnter] = 1;
    Pass();
    EXPECT_EQ(vel->AppMode, u32(AppModeDrawing));
    EXPECT_EQ(vel->SoundOffset, -7);
}

} // namespace
