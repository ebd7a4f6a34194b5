// The bottom bar: the frame count, range and current frame and the frame
// rate as numbers, and between them the frame ruler with its ticks, frame
// numbers and the current-frame and range markers. While the current-frame
// marker is dragged the sound plays at the frame under the pen.
#include <algorithm>
#include <cstdio>

#include "interface/bar_strip.h"
#include "interface/bars.h"
#include "functions/number_input.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/sound.h"
#include "shell/screen/raw.h"

namespace {
// Sound scrubbing: the frame shown at the last drawing of the dragged
// marker, and the ticks left before a sound that stopped moving is stopped.
u32 scrubFrameSeen = 0;
u32 scrubStopCountdown = 0;
constexpr u32 kScrubStopTicks = 5;
} // namespace

RulerIntervals RulerIntervalsFor(u32 n) {
    struct Row {
        u32 upTo, label, tick;
    };
    static const Row rows[] = {{10, 1, 1},      {24, 2, 1},      {50, 5, 1},        {100, 10, 1},
                               {200, 20, 2},    {300, 50, 5},    {500, 100, 10},    {1000, 200, 20},
                               {2000, 400, 40}, {5000, 800, 80}, {10000, 1500, 120}};
    for (const Row& r : rows)
        if (n <= r.upTo) return {r.label, r.tick};
    return {1500, 120};
}

f64 RulerScale(u32 n, u32 width) {
    if (n <= 1) return 0.0;
    return f64(i32(width) - 323) / f64(n - 1);
}

std::vector<RulerMark> RulerMarks(u32 n, u32 width) {
    std::vector<RulerMark> marks;
    ForEachRulerMark(n, width, [&](const RulerMark& m) { marks.push_back(m); });
    return marks;
}

void CVEL::DrawRulerTick(i32 x, bool isLong) {
    u8* screen = theGraphicsSystem.Lock();
    if (!screen) return;
    const i32 H = i32(screenHeight);
    const i64 pitch = theGraphicsSystem.GetPitch();
    if (x >= 0 && x < i32(theGraphicsSystem.GetWidth()) && H >= 10) {
        for (i32 y = H - 10; y <= H - 8; y++)
            screen[i64(y) * pitch + x] = isLong ? 14 : 12;
    }
    theGraphicsSystem.Unlock();
}

void CVEL::DrawBottomBar() {
    if (!gui) return;
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    const i32 y = H - 12;
    // The strip's two ends stay in place; the middle is filled from pieces
    // of the band: 224 from column 300, then the plain 200-column piece from
    // column 200, repeated as far as the screen needs (a longer piece would
    // show the right end's labels and, on very wide screens, what lies
    // beside the band in the picture).
    if (W <= kBarStripWidth) {
        gui->SetPos(0, y);
        gui->DrawRectWrapped(0, 588, kBarStripWidth, 12);
    } else {
        gui->SetPos(0, y);
        gui->DrawRectWrapped(0, 588, 400, 12);
        if (W < 1024) {
            DrawStripFill(*gui, 300, 588, W - 800, 12, 400, y);
        } else {
            DrawStripFill(*gui, 300, 588, 224, 12, 400, y);
            if (W > 1024) DrawStripFill(*gui, 200, 588, 200, 12, 624, y);
            if (W > 1224) DrawStripFill(*gui, 200, 588, W - 1224, 12, 824, y, 200);
        }
        gui->SetPos(W - 400, y);
        gui->DrawRectWrapped(400, 588, 400, 12);
    }

    const LayerRecord& layer = Active();
    const u32 n = FrameCount();
    char text[32];
    auto number = [&](u32 value, i32 x) {
        std::snprintf(text, sizeof text, "%4i", int(value));
        DrawText(text, x, H - 9);
    };
    number(n, 38);
    number(layer.rangeStart + 1, 114);
    number(layer.rangeEnd + 1, 147);
    number(currentFrame + 1, W - 98);
    std::snprintf(text, sizeof text, "%02.2f", f64(framesPerSecond));
    DrawText(text, W - 35, H - 9);

    if (layoutEditing) {
        DrawText("Edit Layout Sheet", 356, H - 9);
        return;
    }
    if (playbackLate) {
        if (!theGraphicsSystem.Lock()) return;
        theGraphicsSystem.Unlock();
        FillScreenRect(u32(W - 38), H - 10, 36, 10, 19);
    }

    ForEachRulerMark(n, screenWidth, [&](const RulerMark& m) {
        if (m.isLabel) {
            std::snprintf(text, sizeof text, "%i", int(m.frame));
            DrawDigits(text, m.x, H - 6);
        } else {
            DrawRulerTick(m.x, m.isLong != 0);
        }
    });

    const f64 s = RulerScale(n, screenWidth);
    auto at = [&](u32 f) { return kRulerLeft + f64(f) * s; };
    const i32 px = std::clamp(pointerX, kRulerLeft, W - kRulerRightMargin);
    auto marker = [&](i32 sx, i32 sy, i32 w, i32 h, i32 x, i32 my) {
        gui->SetPos(x, my);
        gui->DrawRect(sx, sy, w, h);
    };
    if (RulerScrubbing)
        marker(391, 417, 13, 9, px - 6, H - 9);
    else
        marker(373, 417, 13, 9, i32(at(currentFrame) - 6), H - 9);
    if (FrameDragMode == 1)
        marker(387, 443, 10, 6, px - 8, H - 11);
    else
        marker(369, 443, 10, 6, i32(at(layer.rangeStart) - 9), H - 11);
    if (FrameDragMode == 2)
        marker(398, 443, 10, 6, px - 4, H - 11);
    else
        marker(380, 443, 10, 6, i32(at(layer.rangeEnd)), H - 11);

    if (!RulerScrubbing) return;
    // Sound scrubbing: play from each frame newly reached, stop a few ticks
    // after the frame stops changing.
    if (loadedSound && !soundMuted) {
        if (currentFrame != scrubFrameSeen) {
            // The frame's sample as playback finds it, at the rate playback
            // runs at: a stored rate outside it (1e-30 is read) never gives a
            // position no sample number can hold.
            if (i32(currentFrame) >= SoundOffset)
                loadedSound->Play(false, SoundStartSample(currentFrame, SoundOffset,
                                                          PlaybackRate(framesPerSecond),
                                                          loadedSound->GetRate()));
            scrubStopCountdown = kScrubStopTicks;
        } else if (scrubStopCountdown == 0) {
            loadedSound->Stop();
        }
        if (scrubStopCountdown > 0) scrubStopCountdown--;
    }
    scrubFrameSeen = currentFrame;
}

ScreenControl BottomBarField(u32 i, i32 W, i32 H) {
    static const char* const names[kBottomBarFields] = {
        "frames per second", "frame count", "range start", "range end", "frame to go to"};
    const i32 edges[kBottomBarFields][2] = {
        {W - 64, W - 1}, {0, 67}, {110, 141}, {148, 174}, {W - 100, W - 69}};
    if (i >= kBottomBarFields) return {"", 0, 0, -1, -1, false};
    return {names[i], edges[i][0], H - 11, edges[i][1], H - 1, false};
}

ScreenControl TopBarSetupButton(i32 W) {
    return {"setup button", W - 116, 0, W - 84, 11, false};
}

ScreenControl TopBarPanelToggle(u32 panel, i32 W) {
    const i32 left = W - 204 + 22 * i32(panel);
    return {"panel toggle", left, 0, left + 21, 11, false};
}

void CVEL::HandleBottomBar() {
    if (MarkingMenuOpen) return;
    const i32 W = i32(screenWidth);
    const bool idle = IsCutoutIdle();
    // The five numbers: a press on one arms it, and lifting the pen still on
    // it opens the number input there; a press that moves off does nothing.
    struct Field {
        i32 inputX;
        InputCallbackFn callback;
    };
    const Field fields[kBottomBarFields] = {{W - 35, ApplyFpsInput},
                                            {38, ApplyFrameCountInput},
                                            {115, ApplyRangeStartInput},
                                            {148, ApplyRangeEndInput},
                                            {W - 98, ApplyGotoFrameInput}};
    // A pointer past the screen's edges counts as on them.
    const i32 H = i32(screenHeight);
    const i32 x = std::clamp(pointerX, 0, W - 1), y = std::clamp(pointerY, 0, H - 1);
    for (u32 i = 0; i < kBottomBarFields; i++) {
        const Field& f = fields[i];
        const bool inField = BottomBarField(i, W, H).Contains(x, y);
        if (idle && penDown && !bottomBarPenWasDown && inField) BottomFieldArmed[i] = 1;
        if (idle && !penDown && BottomFieldArmed[i] && inField) {
            BottomFieldArmed[i] = 0;
            OpenNumberInput(u32(std::max(f.inputX, 0)), screenHeight - 9, f.callback);
            bottomBarPenWasDown = penDown;
            return;
        }
        if (!penDown) BottomFieldArmed[i] = 0;
    }
    // The setup button of the top bar: pressed with the pen going down on
    // it, opens the setup screen when the pen is lifted still on it.
    const bool onButton = TopBarSetupButton(W).Contains(pointerX, y);
    if (penDown && !bottomBarPenWasDown && idle && onButton) SetupButtonPressed = 1;
    if (!penDown) {
        if (SetupButtonPressed && idle && onButton) {
            SetupButtonPressed = 0;
            AppMode = AppModeSetup;
            AddDirtyRect(0, 0, i32(screenWidth), i32(screenHeight), true);
        }
        SetupButtonPressed = 0;
    }
    bottomBarPenWasDown = penDown;
}
