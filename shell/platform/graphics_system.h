// The one 8-bit palettised screen: a window or full screen over SDL 1.2's
// video layer. Drawing code locks, writes bytes at y * pitch + x and
// unlocks; the real lock is kept until the next flip, palette or mode change.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "shell/types.h"

struct SDL_Surface;
struct SDL_Cursor;
struct DisplayPointer;

class CAbstractGraphicsSystem {
  public:
    virtual u32 Flip() = 0;
    virtual u32 Init() = 0;
    virtual u32 Shutdown() = 0;
    virtual u8* Lock() = 0;
    virtual u32 Unlock() = 0;
    virtual u32 SetVideoMode(i32 width, i32 height, u8 bits) = 0;
    virtual u32 SetPalette(const u8* rgb, u32 first, u32 end) = 0;
    virtual u32 GetPalette(u8* rgb, u32 first, u32 end) = 0;
    virtual i32 GetWidth() = 0;
    virtual i32 GetHeight() = 0;
    virtual i32 GetPitch() = 0;

  protected:
    ~CAbstractGraphicsSystem() = default;
};

// A rectangle of the screen in pixels.
struct ScreenRect {
    i32 x, y, w, h;
};

struct UpdateRectSlot {
    u32 x, y, width, height;
    u32 state; // 1000 free, 2 used
};

class CSDLGS : public CAbstractGraphicsSystem {
  public:
    CSDLGS();
    u32 Flip() override;
    u32 Init() override;
    u32 Shutdown() override;
    u8* Lock() override;
    u32 Unlock() override;
    // Refused, the previous mode kept, when memory is too short for the
    // new one (RoomForMode); a window the window manager resized then goes
    // back to the size of the surface.
    u32 SetVideoMode(i32 width, i32 height, u8 bits) override;
    u32 SetPalette(const u8* rgb, u32 first, u32 end) override;
    u32 GetPalette(u8* rgb, u32 first, u32 end) override;
    i32 GetWidth() override { return width; }
    i32 GetHeight() override { return height; }
    i32 GetPitch() override { return screenPitch; }
    virtual ~CSDLGS();

    void SetCursor(u32 index, bool inverted);
    void HideCursor();
    void SetCaption(const char* title);
    // Refused like a new mode when memory is too short for it.
    u32 ToggleFullScreen();
    void AddUpdateRect(i32 x, i32 y, u32 w, u32 h);
    void SetUpdateBounds(u32 x, u32 y, u32 w, u32 h);

    // Presents only what changed on the surface since the last presentation:
    // rows are compared in bands with a copy of what was presented, and the
    // changed part of each band goes to the screen. Whatever drew into the
    // surface (renderer, overlays, widgets, bars), the screen ends up the
    // same as after Flip; the whole surface goes when no valid copy exists.
    // The screen may show the change only at the next event pump (see
    // PresentCheckIn). Returns 1.
    u32 PresentChanges();
    // The screen lost what it showed (exposed or restored window): the next
    // presentation is whole.
    void InvalidatePresented() { presentedValid = false; }
    // A partial update may wait in SDL until an event pump a frame interval
    // later. Milliseconds from now until the next pump that may be needed
    // for it, or -1 when nothing waits; a caller that pumps before sleeping
    // calls this right after its pump.
    i32 PresentCheckIn(u32 now);
    // After a change of the window's mode or size the window system takes a
    // while to settle, and what was presented meanwhile may not show as
    // sent; the whole surface is sent again at fixed times after the change
    // (PresentCheckIn counts them). Sends it when one of those times has
    // come, and then returns true; a caller that pumps calls this right
    // after its pump.
    bool PresentSettled(u32 now);
    // Starts those times from now. Every change of mode or size calls it
    // when the picture goes to an X window (SDL's off-screen drivers show
    // what they are sent at once), and so does the event layer when the
    // window system tells of the window's new size or place, however late.
    void WindowChanged(u32 now);
    // The rectangles the last presentation sent: the whole screen after Flip,
    // none when PresentChanges found nothing changed.
    const std::vector<ScreenRect>& LastPresentedRects() const { return lastRects; }
    // How many presentations (Flip, PresentChanges) there have been.
    u32 Presentations() const { return presentations; }
    // How many times the screen has come to show something else: pixels
    // presented that differ from what it showed, new colours, another
    // pointer shape. A presentation of the same pixels changes nothing.
    u32 ScreenChanges() const { return screenChanges; }

    // The surface in use, null before the first mode or when none could be set.
    SDL_Surface* Surface() const { return screenSurface; }
    // True while a caller holds the lock (between Lock and Unlock).
    bool IsLocked() const;
    const char* Caption() const { return caption; }

    SDL_Surface* screenSurface = nullptr;
    u8 keptPalette[256 * 3] = {};
    i32 bitsPerPixel = 255;
    i32 screenPitch = 320;
    i32 width = 320, height = 240;
    UpdateRectSlot updateRects[256];
    u32 updateBounds[4] = {};

  private:
    u8* LockSurface();
    void ReleaseLock();
    void ApplyPalette();
    // Sets a w x h mode, in full screen when that is asked for.
    SDL_Surface* SetModeFor(i32 w, i32 h);
    // Copies the whole surface into the presented copy after a whole flip.
    // Presents come where nothing could catch an exception (the event pump),
    // so this never throws: a copy that cannot be had is not kept, and the
    // next presentation sends the whole surface again.
    void KeepPresented();
    // A change of mode or size: the re-sends start when an X window shows
    // the picture.
    void ModeChanged();
    // After a change of full screen: the pointer is where the user left it
    // on the display (still, read before the change) and moved it since SDL
    // put it elsewhere (jumped, read after SDL's part of the change), and
    // the program sees no move of SDL's.
    void KeepPointer(const DisplayPointer& still, const DisplayPointer& jumped);

    char caption[256] = {};
    // What the screen shows, presentedBytes (width x height) bytes; valid
    // after a whole flip. None while memory is too short for it.
    std::unique_ptr<u8[]> presented;
    size_t presentedBytes = 0;
    bool presentedValid = false;
    std::vector<ScreenRect> lastRects;
    bool presentPending = false;
    u32 pendingSince = 0;
    // When the surface was last sent to the window, whole or in part.
    u32 lastSentAt = 0;
    bool sentBefore = false;
    void Sent();
    u32 presentations = 0;
    u32 screenChanges = 0;
    // The re-sends after a change of mode: the next one's index, and when
    // the change was.
    u32 settleStep = ~0u;
    u32 settleSince = 0;
    bool sdlStarted = false;
};

// Whether memory has room for a w x h mode: what SDL and the GL driver below
// it allocate for the window at that size or, in full screen, at the
// display's, besides the program's usual headroom. Running out in there may
// end the process, so no mode is asked for without it.
bool RoomForMode(i32 width, i32 height);

// Index of the system cursor shown, -1 for none; the event pump resets it on
// focus changes so that the next request sets the cursor again.
extern i32 currentCursor;
extern CSDLGS theGraphicsSystem;

// The eleven cursor pictures: 32 rows of 32 characters ('X' black, '.'
// white, anything else transparent) and a hot-spot line "x,y".
constexpr int kCursorCount = 11;
extern const char* const* const CursorImages[kCursorCount];

// Builds the two 1-bit images (32 rows x 4 bytes) of a cursor picture.
// inverted swaps black and white. Returns false when the hot spot is missing.
bool BuildCursorBits(const char* const* image, bool inverted, u8 data[128], u8 mask[128], int* hotX,
                     int* hotY);
