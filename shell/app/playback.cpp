// Playback: the pacing at the start of every tick, the playback tick that
// shows the next frame and keeps the sound in step, the advance through the
// frames by kind, and the three ways playback ends.
#include "shell/app/playback.h"

#include <cmath>
#include <cstdio>

#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/sound.h"
#include "shell/platform/tick_timer.h"

f64 savedViewZoom = 1.0, savedViewRotation = 0.0, savedViewPanX = 0.0, savedViewPanY = 0.0;
u32 lastPlayFrame = 0;
u8 lateShownInCaption = 0;

namespace {
// A backlog this many frame periods long is cut down in one step rather
// than a period at a time.
constexpr f64 kLongBacklog = 1000.0;
} // namespace

f32 PlaybackRate(f32 framesPerSecond) {
    if (!(framesPerSecond > 0.0f)) return 12.5f;
    if (framesPerSecond < 1.0f) return 1.0f;
    if (framesPerSecond > 60.0f) return 60.0f;
    return framesPerSecond;
}

u32 SoundStartSample(u32 frame, i32 offset, f32 rate, u32 sampleRate) {
    const f32 seconds = f32(i64(frame) - i64(offset)) / rate;
    const f32 sample = seconds * f32(sampleRate);
    if (!(sample > 0.0f)) return 0;
    if (sample >= 4294967296.0f) return 0xffffffffu;
    return u32(sample);
}

// ------------------------------------------------------------------ pacing

bool CVEL::PacePlayback() {
    const f64 rate = PlaybackRate(framesPerSecond);
    const f64 period = 100.0 / rate;
    f64& ticks = theTickTimer.playTicks;
    if (!std::isfinite(ticks)) ticks = 0.0;

    playbackLate = 0;
    if (AppMode == AppModePlayback && ticks > 200.0 / rate) playbackLate = 1;
    idleSleep = 0;
    if (AppMode != AppModePlayback) {
        ticks = 0.0;
        return true;
    }
    // The sound can be switched off and on while playing, between frames too.
    if (keyState[kKeyF8]) {
        KeyQueue::Consume(kKeyF8);
        ExecuteFunction(FnToggleSound, 0);
    }
    if (ticks < period) {
        // No frame due: Esc and the pen end playback.
        if (keyState[kKeyEsc] || penDown)
            EndPlayback(PlaybackEnd::WhileWaiting);
        else
            idleSleep = 1;
        return false;
    }
    // One frame per due tick; a backlog is dropped, the remainder kept, so
    // frames follow the rate on average.
    if (ticks >= kLongBacklog * period) ticks = std::fmod(ticks, period);
    while (ticks >= period)
        ticks -= period;
    return true;
}

// ------------------------------------------------------------ the frame tick

bool CVEL::SoundUsable() const {
    return loadedSound && !soundMuted;
}

void CVEL::ResyncSound(u32 frame) {
    if (i64(frame) >= i64(SoundOffset))
        loadedSound->Play(false, SoundStartSample(frame, SoundOffset, PlaybackRate(framesPerSecond),
                                                  loadedSound->GetRate()));
    else
        loadedSound->Stop();
}

void CVEL::ShowPlayFrame() {
    const LayerRecord& layer = Active();
    const u32 c = currentFrame;
    // A frame the layer does not hold shows as blank paper rather than
    // being read from nothing.
    if (c > layer.lastFrame || c >= MaxFramesPerLayer || !layer.frames[c]) {
        sheet.Fill(BlankPaper);
        return;
    }
    layer.frames[c]->Unpack(sheet, sheet.size());
}

void CVEL::RunPlaybackTick() {
    const bool withInterface = PlayShowsInterface(PlayKind);
    RenderSheet(0, 0, i32(viewWidth), i32(viewHeight));
    if (withInterface) {
        DrawBottomBar();
        HandleSidePanels();
    }

    if (playbackLate != lateShownInCaption) {
        char caption[sizeof animationTitle + 48];
        std::snprintf(caption, sizeof caption,
                      playbackLate ? "%s (NOT playing back in real time)"
                                   : "%s (playing back in real time)",
                      animationTitle);
        theGraphicsSystem.SetCaption(caption);
        lateShownInCaption = u8(playbackLate);
    }
    // While behind, the sound is put back where the frames are, every frame.
    if (playbackLate && SoundUsable()) ResyncSound(currentFrame);

    if (playFirstTick) {
        savedViewZoom = viewZoom;
        savedViewRotation = viewRotation;
        savedViewPanX = viewPanX;
        savedViewPanY = viewPanY;
        if (PlayKind <= PlayOscillate) {
            viewZoom = 1.0;
            viewRotation = 0.0;
        } else if (IsPresentationPlay(PlayKind)) {
            // The whole sheet on the whole screen; seen from the next render.
            viewRotation = 0.0;
            viewWidth = screenWidth;
            viewHeight = screenHeight;
            viewX = viewY = 0;
            viewPanX = viewPanY = 0.0;
            const f64 across = f64(screenWidth) / f64(sheetWidth);
            const f64 down = f64(screenHeight) / f64(sheetHeight);
            viewZoom = across < down ? across : down;
        }
        playFirstTick = 0;
    }
    // The status pieces go over the bar, as in the drawing mode, so that
    // the sound and light icons show while playing.
    if (withInterface) {
        DrawTopBar();
        DrawTopBarStatus();
    }

    if (SoundUsable() && i64(currentFrame) == i64(SoundOffset)) {
        loadedSound->Stop();
        loadedSound->Play(false, 0);
    }
    // A loop that wrapped to its range start takes the sound back with it.
    if (currentFrame == Active().rangeStart && currentFrame < lastPlayFrame && SoundUsable()) {
        ResyncSound(currentFrame);
        lastPlayFrame = 0;
    }
    if (soundStartPending && SoundUsable()) {
        soundStartPending = 0;
        if (i64(currentFrame) >= i64(SoundOffset)) ResyncSound(currentFrame);
    }
    lastPlayFrame = currentFrame;

    AdvancePlayback();

    if (keyState[kKeyEsc] || penDown) EndPlayback(PlaybackEnd::AfterFrame);
}

// Every change of the current frame goes through SetCurrentFrame, so that
// all six layers follow; comparisons are of unsigned frame numbers.
void CVEL::AdvancePlayback() {
    const LayerRecord& layer = Active();
    const u32 F = layer.firstFrame, L = layer.lastFrame;
    const u32 RS = layer.rangeStart, RE = layer.rangeEnd;
    u32 c = currentFrame;
    switch (PlayKind) {
    case PlayOnce:
        c = c + 1;
        if (c == L + 1) c = F;
        if (c > L) c = F;
        SetCurrentFrame(c);
        ShowPlayFrame();
        if (c == playStartFrame) EndPlayback(PlaybackEnd::AtStartFrame);
        break;
    case PlayOnceReverse:
        if (c == F) c = L + 1;
        c = c - 1;
        SetCurrentFrame(c);
        ShowPlayFrame();
        if (c == playStartFrame) EndPlayback(PlaybackEnd::AtStartFrame);
        break;
    case PlayLoop:
    case PlayThisViewLoop:
        c = c + 1;
        if (c == RE + 1) c = RS;
        if (c > L) c = F;
        SetCurrentFrame(c);
        ShowPlayFrame();
        break;
    case PlayLoopReverse:
    case PlayThisViewLoopReverse:
        if (c == RS) c = RE + 1;
        c = c == F ? L : c - 1;
        SetCurrentFrame(c);
        ShowPlayFrame();
        break;
    case PlayOscillate:
        if (c == RS && playDirection == -1) playDirection = 1;
        if (c == RE && playDirection == 1) playDirection = -1;
        c = u32(i64(c) + playDirection);
        // Above the range, or below frame 0 (which wraps above it).
        if (c > RE) c = RE;
        SetCurrentFrame(c);
        ShowPlayFrame();
        break;
    case PlayPresentationOnce:
        ShowPlayFrame();
        if (c < L) SetCurrentFrame(c + 1);
        break;
    case PlayPresentationLoop:
        c = c + 1;
        if (c > L) c = F;
        SetCurrentFrame(c);
        ShowPlayFrame();
        break;
    case PlayPresentationOnceReverse:
        ShowPlayFrame();
        if (c > F) SetCurrentFrame(c - 1);
        break;
    case PlayPresentationLoopReverse:
        c = c <= F ? L : c - 1;
        SetCurrentFrame(c);
        ShowPlayFrame();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ ending

void CVEL::EndPlayback(PlaybackEnd how) {
    if (how != PlaybackEnd::AtStartFrame) {
        lastPlayFrame = 0;
        const bool backToStart = how == PlaybackEnd::WhileWaiting ? PlayKind >= PlayPresentationOnce
                                                                  : IsPresentationPlay(PlayKind);
        if (backToStart) {
            SetCurrentFrame(playStartFrame);
            ShowPlayFrame();
        }
        // The press that stopped playback is no stroke.
        PenWasDown = 1;
        KeyQueue::Consume(kKeyEsc);
        PlayKind = PlayOnce;
        if (how == PlaybackEnd::AfterFrame) penDown = 0;
    }
    // Frames were shown into the sheet only; the live thumbnail follows the
    // current frame once playback is over.
    const LayerRecord& layer = Active();
    if (currentFrame <= layer.lastFrame && currentFrame < MaxFramesPerLayer &&
        layer.thumbs[currentFrame])
        layer.thumbs[currentFrame]->Unpack(liveThumb, sizeof liveThumb);
    // The view was saved and changed by the first frame tick; before it the
    // saved view belongs to an earlier playback and the view is still as it
    // was.
    if (!playFirstTick) {
        viewZoom = savedViewZoom;
        viewRotation = savedViewRotation;
        viewPanX = savedViewPanX;
        viewPanY = savedViewPanY;
    }
    viewWidth = screenWidth - 80;
    viewHeight = screenHeight - 24;
    viewX = 48;
    viewY = 12;
    if (loadedSound) loadedSound->Stop();
    AppMode = AppModeDrawing;
    if (how != PlaybackEnd::AtStartFrame) ClearDirtyRects();
    AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
    lightOn = savedLightOn;
    // Whatever the caption said about keeping up, the plain title is back.
    theGraphicsSystem.SetCaption(animationTitle);
}
