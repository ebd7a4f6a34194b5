// The window system's event queue as the main loop sees it. Input (keys,
// mouse, tablet) arrives as InputEvents for the one input handler, in the
// order it was made; a mouse button's event brings SDL's report of the
// button along for the pump's rule, in the same turn. Window events
// (activation, quit, resize) stay for the SDL pump. Built over SDL 1.2
// events and XInput2 for the tablet.
#pragma once
#include <SDL.h>

#include "shell/platform/pen_input.h"

namespace events {

// The next input event. With wait set, sleeps until there is one; a window
// event waiting for the pump also ends the wait (once per such event). The
// sleep is on the window system's connections, so an idle program uses no
// processor time. limitMs >= 0 gives up after that many milliseconds without
// an event (the program has timed work pending); -1 waits without a limit.
bool ReceiveNextEvent(bool wait, InputEvent* out, i32 limitMs = -1);

// Sleeps until one of the window system's connections has data or timeoutMs
// passes (-1: no limit); true when woken by data. Tests replace it.
extern bool (*waitForInput)(i32 timeoutMs);

// What the event layer learns of SDL's X window besides its input: SDL
// reports neither the window's new place nor the pointer's place in it
// after a change of mode or size. Tests put a window system of their own
// in its place.
struct WindowReports {
    // Where the pointer is in the window, in window pixels, and the window's
    // size, as the server has them now; false without an X window or with
    // the pointer outside it (QueryWindowPointer).
    bool (*pointerPlace)(int* x, int* y, int* width, int* height);
    // True once after the server told of a new size or place of the window
    // (its configure notice), whenever that comes.
    bool (*windowConfigured)();
};
extern WindowReports windowReports;

// How often the wait has slept and woken since start (for the loop figures).
u32 WakeUps();
// Input events handed out since start.
u32 EventsReceived();

// Hands the event to the installed handler (none before InstallTabletHandlers).
void SendEventToEventTarget(const InputEvent& ev);

// SDL's report of the mouse button that the event ReceiveNextEvent handed
// out last is (any button: the left one is the pen's event too); false when
// that event is no button, or its report was taken already.
bool TakeButtonReport(SDL_Event* out);

// The next of SDL's window events for the pump. Calls nothing that produces
// input events.
bool PollWindowEvent(SDL_Event* out);

// Installs the handler that SendEventToEventTarget calls.
void InstallHandler(int (*handler)(const InputEvent&));

// Tests run without a real wait: a waiting receive on an empty queue
// returns no event instead of blocking.
void SetWaitingAllowed(bool allowed);

// Puts an event in the input queue as if the window system had sent it
// (tests use it for tablet samples, which SDL cannot carry).
void Inject(const InputEvent& ev);

// Forgets queued events and key states (between tests and at shutdown).
void Reset();

// With VEL_LOOP_STATS set in the environment, the wait prints "caught up N T"
// (input events so far, wall-clock milliseconds) each time it is about to
// sleep after input and "handled N T" at every hundredth input event, and
// PrintStats prints the totals; nothing otherwise.
void EnableStatsFromEnvironment();
void PrintStats(u32 ticks);

} // namespace events
