// Playback: the frames of the active layer shown one after another at the
// animation's frame rate, with the sound track kept in step.
#pragma once
#include "shell/types.h"

// How playback runs through the frames (the central object's PlayKind).
enum PlayKindValue : u32 {
    PlayOnce = 1,
    PlayOnceReverse = 2,
    PlayLoop = 3,
    PlayLoopReverse = 4,
    PlayOscillate = 5,
    PlayPresentationOnce = 6,
    PlayPresentationLoop = 7,
    PlayPresentationOnceReverse = 8,
    PlayPresentationLoopReverse = 9,
    PlayThisViewLoop = 10,
    PlayThisViewLoopReverse = 11,
};

// The kinds that keep the interface on screen (all but the presentations).
inline bool PlayShowsInterface(u32 kind) {
    return kind <= PlayOscillate || kind == PlayThisViewLoop || kind == PlayThisViewLoopReverse;
}
inline bool IsPresentationPlay(u32 kind) {
    return kind >= PlayPresentationOnce && kind <= PlayPresentationLoopReverse;
}

// The three ways playback ends: a "once" kind back at its start frame, Esc
// or the pen while no frame is due, Esc or the pen after a frame was shown.
enum class PlaybackEnd : u8 { AtStartFrame, WhileWaiting, AfterFrame };

// The rate playback runs at: framesPerSecond within the 1 to 60 frames a
// second the program accepts. A rate that is not a positive number (a
// damaged file) plays at the start-up rate of 12.5 instead of stalling or
// dividing by zero.
f32 PlaybackRate(f32 framesPerSecond);

// The sample frame at which the sound track is heard while `frame` is
// shown: (frame - offset) / rate seconds into it, in single precision as
// the frame period's start is. 0 for frames before the offset; a position
// past anything a u32 can hold stays at its largest value.
u32 SoundStartSample(u32 frame, i32 offset, f32 rate, u32 sampleRate);

// The view as it was before playback, taken at its first frame.
extern f64 savedViewZoom, savedViewRotation, savedViewPanX, savedViewPanY;
// The current frame as the previous frame tick left it; 0 after a stop.
extern u32 lastPlayFrame;
// The lateness last written into the window caption; kept between playbacks.
extern u8 lateShownInCaption;
