#include "shell/platform/x_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTries = 10;
constexpr Uint32 kPauseMs = 100;

bool DisplayNamed() {
    const char* name = std::getenv("DISPLAY");
    return name && *name;
}

} // namespace

Display* OpenXDisplay() {
    if (!DisplayNamed()) return nullptr;
    for (int i = 0; i < kTries; i++) {
        if (i) SDL_Delay(kPauseMs);
        if (Display* d = XOpenDisplay(nullptr)) return d;
    }
    return nullptr;
}

int InitSDLVideo() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((asked && *asked) || !DisplayNamed()) return SDL_Init(SDL_INIT_VIDEO);
    // Kept for the whole run: SDL may open its video later (when the first
    // window is made), and must not choose another driver then either.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (Display* d = OpenXDisplay()) XCloseDisplay(d);
    // After a refusal SDL answers a second call with success and connects
    // when the window is made; that connection uses the driver named above.
    int result = -1;
    for (int i = 0; i < kTries && result < 0; i++) {
        if (i) SDL_Delay(kPauseMs);
        result = SDL_Init(SDL_INIT_VIDEO);
    }
    return result;
}

namespace {

// A window manager that follows the desktop conventions names its check
// window on the root.
bool WindowManagerRuns(Display* d, Window root) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(d, root, check, 0, 1, False, AnyPropertyType, &type, &format,
                                       &count, &after, &data);
    if (data) XFree(data);
    return got == Success && type != None && count > 0;
}

struct KeptPlace {
    bool kept = false;
    int x = 0, y = 0;
} windowPlace;

// Runs f(display, window) on SDL's X connection and window, under SDL's
// lock; false without an X window (f is not run then). Before SDL made its
// window, a caller that needs the display only is given None for it.
template <class F> bool WithSDLWindow(F&& f, bool displayWillDo = false) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    const Window w = info.info.x11.window;
    if (!d || (!w && !displayWillDo)) return false;
    if (info.info.x11.lock_func) info.info.x11.lock_func();
    f(d, w);
    if (info.info.x11.unlock_func) info.info.x11.unlock_func();
    return true;
}

} // namespace

void FitWindowToFullScreen(bool full, int width, int height) {
    WithSDLWindow([&](Display* d, Window w) {
        XWindowAttributes a, r;
        Window child = None;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(d, w, &a) || !XGetWindowAttributes(d, a.root, &r) ||
            WindowManagerRuns(d, a.root) ||
            !XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child))
            return;
        if (full) {
            if (x != 0 || y != 0 || a.width != r.width || a.height != r.height) {
                // A new mode in full screen fits the window again; the place
                // kept is the window's from before full screen, not one that
                // SDL gave it on the way.
                if (!windowPlace.kept) windowPlace = {true, x, y};
                XMoveResizeWindow(d, w, 0, 0, unsigned(r.width), unsigned(r.height));
                XRaiseWindow(d, w);
            }
        } else if (width > 0 && height > 0) {
            // A start in full screen has no earlier place: the middle.
            if (!windowPlace.kept)
                windowPlace = {true, (r.width - width) / 2, (r.height - height) / 2};
            XMoveResizeWindow(d, w, windowPlace.x, windowPlace.y, unsigned(width),
                              unsigned(height));
            windowPlace.kept = false;
        }
        XSync(d, False);
    });
}

namespace {

// The pointer's place on the display and in window w; false when the server
// cannot tell (the pointer on another screen).
struct PointerPlace {
    Window root = None;
    int displayX = 0, displayY = 0, windowX = 0, windowY = 0;
};
bool QueryPointer(Display* d, Window w, PointerPlace* p) {
    Window child = None;
    unsigned int buttons = 0;
    return XQueryPointer(d, w, &p->root, &child, &p->displayX, &p->displayY, &p->windowX,
                         &p->windowY, &buttons);
}

} // namespace

bool QueryWindowPointer(int* x, int* y, int* width, int* height) {
    bool got = false;
    XWindowAttributes a;
    PointerPlace p;
    WithSDLWindow([&](Display* d, Window w) {
        got = XGetWindowAttributes(d, w, &a) && QueryPointer(d, w, &p);
    });
    if (!got || p.windowX < 0 || p.windowY < 0 || p.windowX >= a.width || p.windowY >= a.height)
        return false;
    *x = p.windowX;
    *y = p.windowY;
    *width = a.width;
    *height = a.height;
    return true;
}

bool QueryWindowSize(int* width, int* height) {
    bool got = false;
    XWindowAttributes a;
    WithSDLWindow([&](Display* d, Window w) { got = XGetWindowAttributes(d, w, &a); });
    if (!got || a.width <= 0 || a.height <= 0) return false;
    *width = a.width;
    *height = a.height;
    return true;
}

DisplayPointer ReadDisplayPointer() {
    DisplayPointer still;
    WithSDLWindow([&](Display* d, Window w) {
        PointerPlace p;
        still.known = QueryPointer(d, w, &p);
        still.x = p.displayX;
        still.y = p.displayY;
    });
    return still;
}

bool PlaceAfterJump(const DisplayPointer& still, const DisplayPointer& jumped,
                    const DisplayPointer& now, int* x, int* y) {
    if (!still.known || !jumped.known || !now.known) return false;
    *x = still.x + (now.x - jumped.x);
    *y = still.y + (now.y - jumped.y);
    return *x != now.x || *y != now.y;
}

bool PutPointerBack(const DisplayPointer& still, const DisplayPointer& jumped) {
    bool moved = false;
    WithSDLWindow([&](Display* d, Window w) {
        PointerPlace p;
        if (!QueryPointer(d, w, &p)) return;
        int x = 0, y = 0;
        if (!PlaceAfterJump(still, jumped, {true, p.displayX, p.displayY}, &x, &y)) return;
        XWarpPointer(d, None, p.root, 0, 0, 0, 0, x, y);
        XSync(d, False);
        moved = true;
    });
    return moved;
}

bool QueryDisplaySize(int* width, int* height) {
    return WithSDLWindow(
        [&](Display* d, Window) {
            *width = DisplayWidth(d, DefaultScreen(d));
            *height = DisplayHeight(d, DefaultScreen(d));
        },
        true);
}

void RestoreWindowSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    WithSDLWindow([&](Display* d, Window w) {
        XResizeWindow(d, w, unsigned(width), unsigned(height));
        XFlush(d);
    });
}
