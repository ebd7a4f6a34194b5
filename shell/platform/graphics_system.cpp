#include "shell/platform/graphics_system.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "shell/app/globals.h"

CSDLGS theGraphicsSystem;
i32 currentCursor = -1;

namespace {
u8* lockedPixels = nullptr;
u8 screenLocked = 0;
SDL_Cursor* cursorHandles[32] = {};

bool MustLock(SDL_Surface* s) {
    return SDL_MUSTLOCK(s);
}
} // namespace

CSDLGS::CSDLGS() {
    for (auto& r : updateRects)
        r = {0, 0, 0, 0, 1000};
}

CSDLGS::~CSDLGS() = default;

bool CSDLGS::IsLocked() const {
    return screenLocked != 0;
}

bool BuildCursorBits(const char* const* image, bool inverted, u8 data[128], u8 mask[128], int* hotX,
                     int* hotY) {
    // Lines 0..3 are the header and colours; the rows follow, then the hot spot.
    const char* const* rows = image + 4;
    u8 d = 0, m = 0;
    int i = -1;
    for (int row = 0; row < 32; row++) {
        const char* line = rows[row];
        for (int col = 0; col < 32; col++) {
            if (col % 8 == 0) {
                i++;
                d = m = 0;
            } else {
                d <<= 1;
                m <<= 1;
            }
            char c = line[col];
            bool black = c == 'X', white = c == '.';
            if (inverted) std::swap(black, white);
            if (black)
                d |= 1, m |= 1;
            else if (white)
                m |= 1;
            data[i] = d;
            mask[i] = m;
        }
    }
    return std::sscanf(rows[32], "%d,%d", hotX, hotY) == 2;
}

namespace {
SDL_Cursor* MakeCursor(const char* const* image, bool inverted) {
    u8 data[128], mask[128];
    int hx = 0, hy = 0;
    if (!BuildCursorBits(image, inverted, data, mask, &hx, &hy)) return nullptr;
    return SDL_CreateCursor(data, mask, 32, 32, hx, hy);
}
} // namespace

u32 CSDLGS::Init() {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 0;
    }
    sdlStarted = true;
    // One press per physical press: repeats are not wanted anywhere, and the
    // event layer drops any the window system still sends.
    SDL_EnableKeyRepeat(0, 0);
    for (int i = 0; i < kCursorCount; i++) {
        cursorHandles[i] = MakeCursor(CursorImages[i], false);
        cursorHandles[16 + i] = MakeCursor(CursorImages[i], true);
    }
    currentCursor = -1;
    if (fullScreen)
        SDL_ShowCursor(0);
    else
        SetCursor(2, false);
    return 1;
}

u32 CSDLGS::Shutdown() {
    ReleaseLock();
    for (auto& c : cursorHandles) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    currentCursor = -1;
    screenSurface = nullptr;
    if (sdlStarted) SDL_Quit();
    sdlStarted = false;
    return 1;
}

u8* CSDLGS::LockSurface() {
    if (!screenSurface) return nullptr;
    if (MustLock(screenSurface) && SDL_LockSurface(screenSurface) < 0) {
        std::fprintf(stderr, "Can't lock screen: %s\n", SDL_GetError());
        return nullptr;
    }
    return static_cast<u8*>(screenSurface->pixels);
}

void CSDLGS::ReleaseLock() {
    if (screenSurface && lockedPixels && MustLock(screenSurface)) SDL_UnlockSurface(screenSurface);
    lockedPixels = nullptr;
    screenLocked = 0;
}

u8* CSDLGS::Lock() {
    if (!lockedPixels) lockedPixels = LockSurface();
    screenLocked = lockedPixels != nullptr;
    return lockedPixels;
}

u32 CSDLGS::Unlock() {
    screenLocked = 0;
    return 1;
}

u32 CSDLGS::Flip() {
    ReleaseLock();
    if (screenSurface) SDL_Flip(screenSurface);
    return 1;
}

u32 CSDLGS::SetModeFlags(i32 w, i32 h) {
    Uint32 flags = SDL_HWSURFACE | SDL_HWPALETTE;
    flags |= fullScreen ? (SDL_DOUBLEBUF | SDL_FULLSCREEN) : SDL_RESIZABLE;
    if (noWindowFrame) flags |= SDL_NOFRAME;
    return flags;
}

u32 CSDLGS::SetVideoMode(i32 w, i32 h, u8 bits) {
    ReleaseLock();
    if (bits != 8) {
        std::fprintf(stderr, " *** Sorry, only 8 bit displays are supported!\n");
        return 0;
    }
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "Couldn't set %ix%ix%i video mode: %s\n", w, h, bits, "invalid size");
        return 0;
    }
    SDL_Surface* s = SDL_SetVideoMode(w, h, 8, SetModeFlags(w, h));
    if (!s) {
        std::fprintf(stderr, "Couldn't set %ix%ix%i video mode: %s\n", w, h, bits, SDL_GetError());
        // A refused mode may have taken the old surface with it; bring the
        // previous mode back so that drawing and the next toggle still work.
        if (screenSurface && width > 0 && height > 0)
            screenSurface = SDL_SetVideoMode(width, height, 8, SetModeFlags(width, height));
        if (screenSurface) {
            ApplyPalette();
            screenPitch = screenSurface->pitch;
        }
        return 0;
    }
    screenSurface = s;
    width = w;
    height = h;
    bitsPerPixel = 8;
    ApplyPalette();
    screenPitch = s->pitch;
    return 1;
}

void CSDLGS::ApplyPalette() {
    if (!screenSurface) return;
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++) {
        colours[i].r = keptPalette[i * 3];
        colours[i].g = keptPalette[i * 3 + 1];
        colours[i].b = keptPalette[i * 3 + 2];
        colours[i].unused = 0;
    }
    SDL_SetPalette(screenSurface, SDL_LOGPAL | SDL_PHYSPAL, colours, 0, 256);
}

u32 CSDLGS::SetPalette(const u8* rgb, u32 first, u32 end) {
    ReleaseLock();
    if (end > 256) end = 256;
    for (u32 i = first; i < end; i++)
        std::memcpy(keptPalette + i * 3, rgb + (i - first) * 3, 3);
    ApplyPalette();
    return 1;
}

u32 CSDLGS::GetPalette(u8* rgb, u32 first, u32 end) {
    ReleaseLock();
    if (end > 256) end = 256;
    for (u32 i = first; i < end; i++)
        std::memcpy(rgb + (i - first) * 3, keptPalette + i * 3, 3);
    return 1;
}

void CSDLGS::SetCursor(u32 index, bool inverted) {
    if (fullScreen) {
        SDL_ShowCursor(0);
        return;
    }
    if (index >= u32(kCursorCount)) return;
    if (currentCursor == -1) SDL_ShowCursor(1);
    i32 handle = i32(index) + (inverted ? 16 : 0);
    if (handle != currentCursor) {
        if (cursorHandles[handle]) SDL_SetCursor(cursorHandles[handle]);
        currentCursor = handle;
    }
}

void CSDLGS::HideCursor() {
    SDL_ShowCursor(0);
    currentCursor = -1;
}

void CSDLGS::SetCaption(const char* title) {
    std::snprintf(caption, sizeof caption, "%s - Velloma 4.0 TEST", title ? title : "");
    SDL_WM_SetCaption(caption, nullptr);
}

u32 CSDLGS::ToggleFullScreen() {
    if (!screenSurface) return 0;
    ReleaseLock();
    if (!SDL_WM_ToggleFullScreen(screenSurface)) return 0;
    fullScreen = !fullScreen;
    if (fullScreen) SDL_ShowCursor(0);
    return 1;
}

void CSDLGS::AddUpdateRect(i32 x, i32 y, u32 w, u32 h) {
    for (auto& r : updateRects) {
        if (r.state != 1000) continue;
        r = {u32(x < 0 ? 0 : x), u32(y < 0 ? 0 : y), w, h, 2};
        return;
    }
}

void CSDLGS::SetUpdateBounds(u32 x, u32 y, u32 w, u32 h) {
    updateBounds[0] = x;
    updateBounds[1] = y;
    updateBounds[2] = w;
    updateBounds[3] = h;
}
