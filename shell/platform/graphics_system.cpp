#include "shell/platform/graphics_system.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "shell/app/globals.h"
#include "shell/platform/memory_reserve.h"
#include "shell/platform/tick_timer.h"
#include "shell/platform/x_server.h"

CSDLGS theGraphicsSystem;
i32 currentCursor = -1;

namespace {
u8* lockedPixels = nullptr;
u8 screenLocked = 0;
SDL_Cursor* cursorHandles[32] = {};

bool MustLock(SDL_Surface* s) {
    return SDL_MUSTLOCK(s);
}

// Rows compared as one band; a band sends at most one rectangle.
constexpr i32 kBandRows = 16;
// Under SDL 1.2's compatibility layer a partial update reaches the screen at
// the first event pump one frame interval after the previous presentation;
// pumps at these delays after the update cover frame rates down to 30 Hz.
constexpr u32 kPresentChecksMs[] = {17, 34};
// An update this long after the previous one finds the frame interval
// passed, whatever pumps the previous one needed: the pump that follows
// the tick shows it.
constexpr u32 kSendsApartMs = 2 * 34;
// After a change of the window's mode or size the whole surface is sent
// again at these times: the window system has taken the new size by the
// later ones, on a busy display too.
constexpr u32 kSettleSendsMs[] = {30, 100, 250, 450};
constexpr u32 kSettleSends = sizeof kSettleSendsMs / sizeof kSettleSendsMs[0];
// What a mode takes below the program, per pixel of the window or the
// display: the 8-bit surface and the presented copy, SDL's picture converted
// to 32 bits and its texture, the GL driver's front and back buffers; and
// once, the driver's compiled shaders. Measured under Xvfb with the
// software GL driver, with room to spare.
constexpr size_t kModeBytesPerPixel = 16;
constexpr size_t kModeBytesOnce = size_t(16) << 20;

// First and last index at which a and b differ; both have n bytes and differ.
i32 FirstDifference(const u8* a, const u8* b, i32 n) {
    i32 i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i])
        i++;
    return i;
}

i32 LastDifference(const u8* a, const u8* b, i32 n) {
    i32 i = n;
    for (; i >= 8; i -= 8) {
        u64 x, y;
        std::memcpy(&x, a + i - 8, 8);
        std::memcpy(&y, b + i - 8, 8);
        if (x != y) break;
    }
    while (i > 0 && a[i - 1] == b[i - 1])
        i--;
    return i - 1;
}

i64 Area(const ScreenRect& r) {
    return i64(r.w) * r.h;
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
    if (InitSDLVideo() < 0) {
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
    presented.reset();
    presentedBytes = 0;
    presentedValid = false;
    presentPending = false;
    settleStep = ~0u;
    lastRects.clear();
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
    presentations++;
    lastRects.clear();
    if (screenSurface) {
        SDL_Flip(screenSurface);
        KeepPresented();
        Sent();
        lastRects.push_back({0, 0, screenSurface->w, screenSurface->h});
    }
    return 1;
}

void CSDLGS::KeepPresented() {
    presentPending = false;
    const bool wasValid = presentedValid;
    presentedValid = false;
    const i32 w = screenSurface->w, h = screenSurface->h;
    if (w <= 0 || h <= 0) return;
    const size_t bytes = size_t(w) * size_t(h);
    const bool sameSize = presentedBytes == bytes;
    if (!sameSize) {
        presented.reset();
        presentedBytes = 0;
        presented.reset(new (std::nothrow) u8[bytes]);
        if (!presented) {
            // Whatever was sent may differ from what the screen showed.
            screenChanges++;
            return;
        }
        presentedBytes = bytes;
    }
    const u8* pixels = LockSurface();
    if (!pixels) return;
    bool changed = !wasValid || !sameSize;
    for (i32 y = 0; y < h; y++) {
        u8* row = presented.get() + size_t(y) * size_t(w);
        const u8* now = pixels + size_t(y) * screenSurface->pitch;
        if (!changed && std::memcmp(row, now, size_t(w)) != 0) changed = true;
        std::memcpy(row, now, size_t(w));
    }
    if (changed) screenChanges++;
    if (MustLock(screenSurface)) SDL_UnlockSurface(screenSurface);
    presentedValid = true;
}

u32 CSDLGS::PresentChanges() {
    ReleaseLock();
    presentations++;
    lastRects.clear();
    if (!screenSurface) return 1;
    const i32 w = screenSurface->w, h = screenSurface->h;
    if (!presentedValid || presentedBytes != size_t(w) * size_t(h)) {
        Flip();
        return 1;
    }
    const u8* pixels = LockSurface();
    if (!pixels) return 1;
    const size_t pitch = screenSurface->pitch;
    for (i32 y0 = 0; y0 < h; y0 += kBandRows) {
        const i32 y1 = std::min(h, y0 + kBandRows);
        i32 left = w, right = -1, top = -1, bottom = -1;
        for (i32 y = y0; y < y1; y++) {
            const u8* now = pixels + size_t(y) * pitch;
            const u8* was = presented.get() + size_t(y) * size_t(w);
            if (std::memcmp(now, was, size_t(w)) == 0) continue;
            left = std::min(left, FirstDifference(now, was, w));
            right = std::max(right, LastDifference(now, was, w));
            if (top < 0) top = y;
            bottom = y;
        }
        if (top < 0) continue;
        for (i32 y = top; y <= bottom; y++)
            std::memcpy(presented.get() + size_t(y) * size_t(w) + size_t(left),
                        pixels + size_t(y) * pitch + size_t(left), size_t(right - left + 1));
        ScreenRect r = {left, top, right - left + 1, bottom - top + 1};
        // A band that continues the previous rectangle joins it when little
        // unchanged area comes with it (a stroke across bands stays one piece).
        if (!lastRects.empty()) {
            ScreenRect& p = lastRects.back();
            if (p.y + p.h == r.y) {
                ScreenRect u = {std::min(p.x, r.x), p.y, 0, p.h + r.h};
                u.w = std::max(p.x + p.w, r.x + r.w) - u.x;
                i64 parts = Area(p) + Area(r);
                if (Area(u) <= parts + parts / 4) {
                    p = u;
                    continue;
                }
            }
        }
        lastRects.push_back(r);
    }
    if (MustLock(screenSurface)) SDL_UnlockSurface(screenSurface);
    if (lastRects.empty()) return 1;
    screenChanges++;
    std::vector<SDL_Rect> rects(lastRects.size());
    for (size_t i = 0; i < rects.size(); i++) {
        const ScreenRect& r = lastRects[i];
        rects[i] = {Sint16(r.x), Sint16(r.y), Uint16(r.w), Uint16(r.h)};
    }
    SDL_UpdateRects(screenSurface, int(rects.size()), rects.data());
    const u32 now = CTickTimer::clock();
    const bool soonAfter = sentBefore && now - lastSentAt < kSendsApartMs;
    Sent();
    presentPending = soonAfter;
    pendingSince = now;
    return 1;
}

void CSDLGS::Sent() {
    lastSentAt = CTickTimer::clock();
    sentBefore = true;
}

i32 CSDLGS::PresentCheckIn(u32 now) {
    i32 next = -1;
    if (settleStep < kSettleSends) {
        const u32 passed = now - settleSince;
        const u32 at = kSettleSendsMs[settleStep];
        next = passed < at ? i32(at - passed) : 0;
    }
    if (!presentPending) return next;
    const u32 passed = now - pendingSince;
    for (u32 at : kPresentChecksMs)
        if (passed < at) return next >= 0 && next < i32(at - passed) ? next : i32(at - passed);
    presentPending = false;
    return next;
}

void CSDLGS::KeepPointer(const DisplayPointer& still, const DisplayPointer& jumped) {
    PutPointerBack(still, jumped);
    // SDL tells of its move as motion to the pointer's old place in the
    // window, taken in the window's new size, and of the move back: to the
    // program the pointer never left its place (with a button held, a
    // stroke would run there and back). Its place in the window is read
    // again after the change (ModeChanged).
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
}

void CSDLGS::ModeChanged() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11)
        WindowChanged(CTickTimer::clock());
}

void CSDLGS::WindowChanged(u32 now) {
    settleStep = 0;
    settleSince = now;
}

bool CSDLGS::PresentSettled(u32 now) {
    if (settleStep >= kSettleSends || !screenSurface) return false;
    const u32 passed = now - settleSince;
    if (passed < kSettleSendsMs[settleStep]) return false;
    while (settleStep < kSettleSends && passed >= kSettleSendsMs[settleStep])
        settleStep++;
    Flip();
    return true;
}

SDL_Surface* CSDLGS::SetModeFor(i32 w, i32 h) {
    Uint32 flags = SDL_HWSURFACE | SDL_HWPALETTE | SDL_RESIZABLE;
    if (noWindowFrame) flags |= SDL_NOFRAME;
    // Full screen is always reached from a window, the way F9 reaches it.
    // A mode set full screen directly holds the pointer grabbed for good, and
    // a grabbed pointer with its cursor hidden (we draw our own pointers)
    // reports only relative motion: no positions, so no pointer and no pen.
    SDL_Surface* s = SDL_SetVideoMode(w, h, 8, flags);
    if (s && fullScreen && !(s->flags & SDL_FULLSCREEN)) {
        if (SDL_WM_ToggleFullScreen(s)) {
            SDL_ShowCursor(0);
        } else {
            std::fprintf(stderr, "Couldn't switch to full screen: %s\n", SDL_GetError());
            fullScreen = 0;
        }
    }
    return s;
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
    if (!RoomForMode(w, h)) {
        std::fprintf(stderr, "Couldn't set %ix%ix%i video mode: %s\n", w, h, bits, "Out of memory");
        // A window the window manager resized goes back to the surface's size.
        if (screenSurface && !fullScreen && (w != width || h != height))
            RestoreWindowSize(width, height);
        return 0;
    }
    // Only a mode in full screen moves the pointer: SDL reaches it from a
    // window (SetModeFor), and leaves it for the new mode first. A window
    // resized by its corner, by keys or by a layout keeps the pointer where
    // the user has it, and the motion SDL tells of then is the user's.
    const bool full = fullScreen != 0;
    const DisplayPointer still = full ? ReadDisplayPointer() : DisplayPointer{};
    SDL_Surface* s = SetModeFor(w, h);
    const DisplayPointer jumped = full ? ReadDisplayPointer() : DisplayPointer{};
    if (!s) {
        std::fprintf(stderr, "Couldn't set %ix%ix%i video mode: %s\n", w, h, bits, SDL_GetError());
        // A refused mode may have taken the old surface with it; bring the
        // previous mode back so that drawing and the next toggle still work.
        if (screenSurface && width > 0 && height > 0) screenSurface = SetModeFor(width, height);
        if (screenSurface) {
            ApplyPalette();
            screenPitch = screenSurface->pitch;
        }
        presentedValid = false;
        return 0;
    }
    screenSurface = s;
    presentedValid = false;
    presentPending = false;
    width = w;
    height = h;
    bitsPerPixel = 8;
    ApplyPalette();
    screenPitch = s->pitch;
    if (fullScreen) FitWindowToFullScreen(true, w, h);
    if (full) KeepPointer(still, jumped);
    ModeChanged();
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
    // The same colours again change nothing on the screen: the screen is
    // neither told nor converted anew.
    if (first < end && screenSurface &&
        std::memcmp(keptPalette + first * 3, rgb, size_t(end - first) * 3) == 0)
        return 1;
    for (u32 i = first; i < end; i++)
        std::memcpy(keptPalette + i * 3, rgb + (i - first) * 3, 3);
    ApplyPalette();
    screenChanges++;
    if (!screenSurface) {
        presentedValid = false;
        return 1;
    }
    // A new physical palette makes SDL send the whole surface again in the
    // new colours, as a flip would: that is now what the screen shows.
    KeepPresented();
    Sent();
    presentPending = true;
    pendingSince = CTickTimer::clock();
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
        screenChanges++;
    }
}

void CSDLGS::HideCursor() {
    SDL_ShowCursor(0);
    if (currentCursor != -1) screenChanges++;
    currentCursor = -1;
}

void CSDLGS::SetCaption(const char* title) {
    std::snprintf(caption, sizeof caption, "%s - Velloma 4.0 TEST", title ? title : "");
    SDL_WM_SetCaption(caption, nullptr);
}

u32 CSDLGS::ToggleFullScreen() {
    if (!screenSurface) return 0;
    ReleaseLock();
    if (!RoomForMode(width, height)) {
        std::fprintf(stderr, "Couldn't switch %s full screen: Out of memory\n",
                     fullScreen ? "out of" : "to");
        return 0;
    }
    const DisplayPointer still = ReadDisplayPointer();
    if (!SDL_WM_ToggleFullScreen(screenSurface)) return 0;
    // SDL's move of the pointer is its toggle's last step: where the pointer
    // is now is where SDL put it, before our own fit of the window.
    const DisplayPointer jumped = ReadDisplayPointer();
    presentedValid = false;
    fullScreen = !fullScreen;
    if (fullScreen) SDL_ShowCursor(0);
    FitWindowToFullScreen(fullScreen != 0, width, height);
    KeepPointer(still, jumped);
    ModeChanged();
    return 1;
}

bool RoomForMode(i32 width, i32 height) {
    size_t pixels = size_t(width) * size_t(height);
    int displayW = 0, displayH = 0;
    if (QueryDisplaySize(&displayW, &displayH) && displayW > 0 && displayH > 0)
        pixels = std::max(pixels, size_t(displayW) * size_t(displayH));
    return memory_reserve::RoomFor(pixels * kModeBytesPerPixel + kModeBytesOnce);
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
