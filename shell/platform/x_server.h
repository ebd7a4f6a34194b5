#pragma once

// Reaching the X server. A busy server can turn a new connection away for a
// moment, so a first refusal is not taken as the answer.

struct _XDisplay;

// A connection to the server $DISPLAY names, made within a few tries spread
// over about a second; null when there is none. The caller closes it.
_XDisplay* OpenXDisplay();

// Opens SDL's video subsystem on the X server when $DISPLAY is set and the
// user named no video driver: SDL would otherwise go on without a window
// (its off-screen driver) after a refused connection, and the program would
// run unseen. Waits for the server and tries again after a refusal.
// Returns SDL_Init's result.
int InitSDLVideo();

// Places SDL's window over the whole display (full) or back where it was
// before, at width x height (!full). A window manager does this itself when
// the window asks for full screen; without one the request goes unanswered,
// the window keeps its place and size, and SDL's picture of the whole
// display is cut to it. So this acts only when no window manager runs and
// SDL's window is an X window.
void FitWindowToFullScreen(bool full, int width, int height);

// Where the pointer is in SDL's X window, in window pixels, and the window's
// size; false without an X window, or when the pointer is outside it.
bool QueryWindowPointer(int* x, int* y, int* width, int* height);

// The pointer's place on the display, as read before a change of the
// window's mode or size.
struct DisplayPointer {
    bool known = false;
    int x = 0, y = 0;
};
// Where the pointer is on the display of SDL's X window; not known without
// an X window.
DisplayPointer ReadDisplayPointer();
// SDL puts the pointer back at its old place in the window after a change
// of full screen, wherever the window has gone meanwhile: the pointer is
// moved back to the place on the display where it was read. True when it
// had to be moved; nothing happens when its place is not known.
bool PutPointerBack(const DisplayPointer& p);

// Gives SDL's X window the size width x height again, as when the window
// manager's resize of it could not be followed; nothing without an X window.
void RestoreWindowSize(int width, int height);

// The size of the display SDL's X window is on, in pixels; false without an
// X window.
bool QueryDisplaySize(int* width, int* height);
