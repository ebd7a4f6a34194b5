// The about screen's page and its one button.
#include "interface/about_screen.h"

#include <cinttypes>
#include <cstdio>

#include "interface/bar_strip.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/sound.h"
#include "shell/screen/raw.h"

// Set to 1 when the screen is left, so the next Run queues a full redraw, clears the widgets and
// adds the button again; Run sets it to 0 once that is done.
u32 AboutNeedsSetup = 1;

namespace {

// Widget id of the one button, compared with the id of each popped widget event.
constexpr u32 kButtonSure = 2;
constexpr u8 kLightRows = 7, kDarkRows = 8;

// An empty reference adds zero, so the sums below can pass over gaps in a table.
u64 PackedBytes(const FrameRef& f) {
    return f ? u64(f->packedSize) : 0;
}

// Fills whole screen rows from top up to, but not including, bottom. A negative top starts at row
// 0, and a bottom past the screen stops at its height. Nothing is drawn when the lock gives no
// pointer.
void FillRows(i32 top, i32 bottom, u8 colour) {
    u8* screen = theGraphicsSystem.Lock();
    if (!screen) return;
    const i32 W = theGraphicsSystem.GetWidth(), H = theGraphicsSystem.GetHeight();
    const i64 pitch = theGraphicsSystem.GetPitch();
    if (bottom > H) bottom = H;
    // Rows are stepped by the pitch rather than by the width.
    for (i32 y = top < 0 ? 0 : top; y < bottom; y++)
        for (i32 x = 0; x < W; x++)
            screen[y * pitch + x] = colour;
    theGraphicsSystem.Unlock();
}

} // namespace

// Sums the packed sizes of each layer's entries from firstFrame to lastFrame, kept under
// MaxFramesPerLayer. Entries flagged as clones add nothing. Example: entries 0 to 2 holding 100,
// 200 and 300 bytes, with entry 1 a clone, give 400.
u64 AnimationRamUsage(const LayerRecord* layers, u32 layerCount) {
    u64 sum = 0;
    for (u32 L = 0; L < layerCount; L++) {
        const LayerRecord& r = layers[L];
        for (u32 i = r.firstFrame; i <= r.lastFrame && i < MaxFramesPerLayer; i++)
            if (!r.isClone[i]) sum += PackedBytes(r.frames[i]);
    }
    return sum;
}

// Zero unless a cutout is held. Otherwise it adds every slot's still frame, and also its
// transformed frame when CutoutTransformed is exactly 1.
u64 CutoutRamUsage(const SheetTools& t) {
    if (t.ToolState != ToolCutoutHeld) return 0;
    u64 sum = 0;
    for (u32 i = 0; i < kMaxCutoutFrames; i++) {
        sum += PackedBytes(t.CutoutStillFrames[i]);
        if (t.CutoutTransformed == 1) sum += PackedBytes(t.CutoutTransformedFrames[i]);
    }
    return sum;
}

CAbout::CAbout(CVEL* owner)
    : CRefreshable(screenWidth, screenHeight), owner(owner), lastPointerX(pointerX),
      lastPointerY(pointerY) {
    UseDefaultSkin();
}

// The header takes the picture's left 400 columns at the left edge and its right 400 columns at
// the right edge. Above 800 columns the gap between them is filled: at a width of 1024 that is 224
// columns. Three bands of rows and a 500 by 200 piece at the right follow.
u32 CAbout::Refresh(u32, u32, u32, u32) {
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    CRaw* about = owner->about;
    if (about) {
        about->SetPos(0, 0);
        about->DrawRect(0, 0, 400, 12);
        about->SetPos(W - 400, 0);
        about->DrawRect(400, 0, 400, 12);
        // The middle repeats the strip's plain 224 columns.
        if (W > 800) DrawStripFill(*about, 32, 0, W - 800, 12, 400, 0, 224);
    }
    FillRows(12, 24, kLightRows);
    FillRows(24, 90, kDarkRows);
    FillRows(90, H, kLightRows);
    if (about) {
        about->SetPos(W - 500, 12);
        about->DrawRect(300, 12, 500, 200);
    }
    return 1;
}

// Returns 1 to keep the screen for another tick and 0 when it is closed.
u32 CAbout::Run() {
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    if (redrawAll) {
        AddDirtyRect(0, 0, W, H, true);
        redrawAll = 0;
    }
    if (AboutNeedsSetup) {
        AddDirtyRect(0, 0, W, H, true);
        AboutNeedsSetup = 0;
        ClearWidgets();
        AddButton(kButtonSure, W - 64, H - 64, "Sure!");
    }
    UpdateWidgets(false);

    CVEL& v = *owner;
    char line[160];
    std::snprintf(line, sizeof line, "Velloma Linux version %s%s.%s.%s%s", "", "4", "0", "39",
                  "test");
    v.DrawText(line, 8, 1);
    std::snprintf(line, sizeof line, "Window resolution: %i x %i", int(screenWidth),
                  int(screenHeight));
    v.DrawText(line, 32, 100);
    std::snprintf(line, sizeof line, "Sheet resolution: %i x %i", int(sheetWidth),
                  int(sheetHeight));
    v.DrawText(line, 32, 132);
    // The current frame is stored first, so the count below includes the drawing now on the sheet.
    v.StoreCurrentFrame();
    std::snprintf(line, sizeof line, "Animation RAM usage: %" PRIu64 " bytes",
                  AnimationRamUsage(v.layers, kLayerCount));
    v.DrawText(line, 32, 216);
    std::snprintf(line, sizeof line, "Cutout RAM usage: %" PRIu64 " bytes", CutoutRamUsage(v));
    v.DrawText(line, 32, 232);
    const u64 sound = v.loadedSound ? u64(v.loadedSound->GetLength()) : 0;
    std::snprintf(line, sizeof line, "Sound RAM usage: %" PRIu64 " bytes", sound);
    v.DrawText(line, 32, 264);
    v.DrawText("Credits:", 32, H - 200);
    v.DrawText("Drawing, animation and interface: the Velloma developers", 48, H - 184);
    v.DrawText("Pictures and sounds: the Velloma artists", 48, H - 168);
    v.DrawText("Internet:", 32, H - 152);
    v.DrawText("https://velloma.example.org", 48, H - 136);
    v.DrawText("VEL's file requester relies heavily on ImageMagick for reading and writing file "
               "formats.",
               32, H - 104);
    v.DrawText("We thank the ImageMagick team.", 32, H - 88);
    v.DrawText("Sales and support: see the web address above.", 32, H - 56);
    v.DrawText("This is test software: keep copies of your animations.", 32, H - 40);
    v.DrawText("Thank you for drawing with Velloma.", 32, H - 24);

    // In full screen the pointer is a sprite drawn where the pointer was on the previous tick. Its
    // area is clamped at the edges, so a pointer at (10, 40) queues the rectangle from (0, 24).
    if (mouseInWindow) {
        if (fullScreen && v.gui) {
            v.gui->SetPos(lastPointerX, lastPointerY);
            v.gui->DrawSprite(268, 416, 15, 17);
            const i32 x = lastPointerX < 16 ? 0 : lastPointerX - 16;
            const i32 y = lastPointerY < 16 ? 0 : lastPointerY - 16;
            AddDirtyRect(x, y, 32, 33, true); // the next tick takes it away
        } else {
            theGraphicsSystem.SetCursor(2, false);
        }
    }
    lastPointerX = pointerX;
    lastPointerY = pointerY;

    u32 id = 0, value = 0;
    char* data = nullptr;
    PopWidgetEvent(&id, &value, &data);
    // Both keys are consumed whichever was pressed. The whole view is queued for redraw, and the
    // setup flag is raised so that a later visit builds the screen again.
    if (id == kButtonSure || keyState[kKeyEsc] || keyState[kKeyEnter]) {
        KeyQueue::Consume(kKeyEsc);
        KeyQueue::Consume(kKeyEnter);
        v.AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
        AboutNeedsSetup = 1;
        return 0;
    }
    return 1;
}
