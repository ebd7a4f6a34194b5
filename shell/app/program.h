// What the main loop drives: the central object, or a test program.
#pragma once
#include "shell/types.h"

// While the program has timed work pending, the waiting loop wakes after
// this many milliseconds without input, unless the program says otherwise.
constexpr u32 kTimedWorkWakeMs = 10;

class CAbstractProgram {
  public:
    virtual ~CAbstractProgram() = default;
    virtual u32 Init() = 0;
    virtual u32 Run() = 0;
    virtual u32 Shutdown() = 0;
    // The application mode.
    virtual u32 GetMode() = 0;
    // True while the program has work that runs on time rather than on input
    // (a press held down, help shown after hovering, scrolling while the
    // pointer rests at an edge): the waiting loop then wakes every 10 ms to
    // tick. The default has none, so an idle program sleeps until input.
    virtual bool TimedWorkPending() { return false; }
    // How long the waiting loop may sleep without input while timed work is
    // pending: a screen that animates slowly (a blinking caret) says when
    // it next changes.
    virtual u32 TimedWorkWakeMs() { return kTimedWorkWakeMs; }
    // True when the tick that just ran left work for the next one that may
    // not show on the screen (a screen opened or closed, a file half read,
    // playback, a confirmed quit): the loop then ticks again at once. Work
    // that shows needs no word: the loop ticks on until the screen has
    // settled, whatever the program says. The default leaves none.
    virtual bool WorkLeft() { return false; }
    // Why Init returned 0, in words for the user, which start-up shows; empty
    // when there is nothing to add to what was printed.
    virtual const char* InitFailure() const { return ""; }

    // Set while Run executes, so that a tick never re-enters itself.
    u32 inRun = 0;
};
