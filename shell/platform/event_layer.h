// The window system's event queue as the main loop sees it. Input (keys,
// mouse, tablet) arrives as InputEvents for the one input handler; window
// events (activation, quit, resize) and SDL's copies of mouse buttons stay
// for the SDL pump. Built over SDL 1.2 events and XInput2 for the tablet.
#pragma once
#include <SDL.h>

#include "shell/platform/pen_input.h"

namespace events {

// The next input event. With wait set, blocks until there is one; a window
// event waiting for the pump also ends the wait (once per such event).
bool ReceiveNextEvent(bool wait, InputEvent* out);

// Hands the event to the installed handler (none before InstallTabletHandlers).
void SendEventToEventTarget(const InputEvent& ev);

// The next event for the SDL pump: mouse button copies first, then SDL's
// window events. Calls nothing that produces input events.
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

} // namespace events
