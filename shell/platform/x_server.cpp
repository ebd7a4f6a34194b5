#include "shell/platform/x_server.h"

#include <SDL.h>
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
