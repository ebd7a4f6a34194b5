// The play functions: each records how and from where to play and hands
// over to the playback mode, which shows the frames and plays the sound;
// and the switch that mutes the sound.
#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/playback.h"
#include "shell/platform/sound.h"
#include "shell/platform/tick_timer.h"

void CVEL::StartPlayback(u32 kind, i32 direction) {
    // Playback unpacks frames over the sheet: a drawing that could not be
    // committed stays on the sheet, and playback does not start.
    if (!StoreCurrentFrame()) return;
    if (PlayShowsInterface(kind)) {
        DrawTopBarStatus();
        DrawXStrip();
        HandleSidePanels();
    }
    AppMode = AppModePlayback;
    PlayKind = kind;
    playStartFrame = currentFrame;
    if (kind == PlayOscillate) playDirection = direction;
    savedLightOn = lightOn;
    if (kind == PlayPresentationOnce || kind == PlayPresentationLoop)
        SetCurrentFrame(0);
    else if (kind == PlayPresentationOnceReverse || kind == PlayPresentationLoopReverse)
        SetCurrentFrame(Active().lastFrame);
    lightOn = 0;
    soundStartPending = 1;
    playFirstTick = 1;
    // One frame period, in single precision: the first frame is due at the
    // next tick (one 10-ms tick later where the quotient rounds down).
    theTickTimer.playTicks = f64(100.0f / PlaybackRate(framesPerSecond));
}

void CVEL::ToggleSound() {
    soundMuted = soundMuted ? 0 : 1;
    if (!loadedSound) return;
    // A sound that is playing falls silent at once; unmuted while playing,
    // it starts again at the next frame, in step with the frames.
    if (soundMuted)
        loadedSound->Stop();
    else if (AppMode == AppModePlayback)
        soundStartPending = 1;
}
