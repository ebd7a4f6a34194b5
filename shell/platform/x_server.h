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

// The pointer's place on the display, as read round a change of full screen.
struct DisplayPointer {
    bool known = false;
    int x = 0, y = 0;
};
// Where the pointer is on the display of SDL's X window; not known without
// an X window.
DisplayPointer ReadDisplayPointer();
// SDL moves the pointer in a change of full screen: to its old place in the
// window, wherever the window has gone meanwhile. Given where the pointer
// was before the change (still), where SDL's part of it left the pointer
// (jumped) and where it is now, the place where it belongs: SDL's jump taken
// out, a move the user made since kept. False when the pointer is there
// already, or when one of the three places is not known.
bool PlaceAfterJump(const DisplayPointer& still, const DisplayPointer& jumped,
                    const DisplayPointer& now, int* x, int* y);
// Moves the pointer to that place (PlaceAfterJump, with the place read now);
// true when it had to be moved.
bool PutPointerBack(const DisplayPointer& still, const DisplayPointer& jumped);

// The size SDL's X window has on the server now; false without an X window.
bool QueryWindowSize(int* width, int* height);

// Gives SDL's X window the size width x height again, as when the window
// manager's resize of it could not be followed; nothing without an X window.
void RestoreWindowSize(int width, int height);

// The size of the display SDL's X window is on, in pixels; false without an
// X window.
bool QueryDisplaySize(int* width, int* height);
