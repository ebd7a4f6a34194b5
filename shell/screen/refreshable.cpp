#include "shell/screen/refreshable.h"

#include <algorithm>

#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"

CRefreshable::CRefreshable(u32 width, u32 height)
    : width(width), height(height), dirtyRects{}, currentBank(0), skin(nullptr), widgets{},
      widgetCount(0), events{}, eventRead(0), eventWrite(0), previousPenDown(0) {
    for (Widget& w : widgets) {
        w.visible = 1;
        w.disabled = 0;
        w.text = nullptr;
    }
}

CRefreshable::~CRefreshable() {
    // The skin belongs to the central object; only our own buffers go.
    skin = nullptr;
    for (Widget& w : widgets) {
        delete[] w.fieldBuffer;
        w.fieldBuffer = nullptr;
    }
}

void CRefreshable::AddDirtyRect(i32 x, i32 y, i32 w, i32 h, bool bothBanks) {
    // 64-bit so that a huge size cannot wrap around the screen edge.
    i64 rx = x, ry = y, rw = w, rh = h;
    if (rx < 0) {
        rw += rx;
        rx = 0;
    }
    if (ry < 0) {
        rh += ry;
        ry = 0;
    }
    if (rx >= i64(screenWidth) || ry >= i64(screenHeight)) return;
    rw = std::min<i64>(rw, i64(screenWidth) - rx);
    rh = std::min<i64>(rh, i64(screenHeight) - ry);
    if (rw <= 0 || rh <= 0) return;
    QueueInBank(currentBank, u32(rx), u32(ry), u32(rw), u32(rh));
    if (bothBanks) QueueInBank(1 - currentBank, u32(rx), u32(ry), u32(rw), u32(rh));
}

void CRefreshable::QueueInBank(u32 bank, u32 x, u32 y, u32 w, u32 h) {
    DirtyRect* slots = dirtyRects[bank];
    DirtyRect* slot =
        std::find_if(slots, slots + kDirtySlots, [](const DirtyRect& r) { return r.w == 0; });
    if (slot == slots + kDirtySlots) {
        // A full bank must not lose a redraw: fold it into its bounding box,
        // which the bank's flush would have drawn anyway, and go on from there.
        u32 minX = slots[0].x, minY = slots[0].y;
        u32 maxX = slots[0].x + slots[0].w, maxY = slots[0].y + slots[0].h;
        for (u32 i = 1; i < kDirtySlots; ++i) {
            minX = std::min(minX, slots[i].x);
            minY = std::min(minY, slots[i].y);
            maxX = std::max(maxX, slots[i].x + slots[i].w);
            maxY = std::max(maxY, slots[i].y + slots[i].h);
            slots[i].w = 0;
        }
        slots[0] = DirtyRect{minX, minY, maxX - minX, maxY - minY};
        slot = slots + 1;
    }
    *slot = DirtyRect{x, y, w, h};
}

void CRefreshable::ClearDirtyRects() {
    for (auto& bank : dirtyRects)
        for (DirtyRect& r : bank)
            r.w = 0;
}

bool CRefreshable::DirtyRectsQueued() const {
    for (const auto& bank : dirtyRects)
        for (const DirtyRect& r : bank)
            if (r.w != 0) return true;
    return false;
}

void CRefreshable::MergeDirtyRects(u32 bank) {
    DirtyRect* slots = dirtyRects[bank];
    u32 minX = screenWidth, minY = screenHeight, maxX = 0, maxY = 0;
    for (u32 i = 0; i < kDirtySlots; ++i) {
        const DirtyRect& r = slots[i];
        if (r.w == 0) continue;
        minX = std::min(minX, r.x);
        minY = std::min(minY, r.y);
        maxX = std::max(maxX, r.x + r.w);
        maxY = std::max(maxY, r.y + r.h);
        if (i != 0) slots[i].w = 0;
    }
    if (minX == screenWidth) return;
    slots[0] = DirtyRect{minX, minY, maxX - minX, maxY - minY};
    theGraphicsSystem.SetUpdateBounds(minX + viewX, minY + viewY, maxX - minX, maxY - minY);
}

void CRefreshable::Flush() {
    MergeDirtyRects(currentBank);
    currentBank = 1 - currentBank;
    DirtyRect* slots = dirtyRects[currentBank];
    for (u32 i = 0; i < kDirtySlots; ++i) {
        const DirtyRect r = slots[i];
        if (r.w == 0) continue;
        // Freed before the redraw, so that a rectangle the redraw itself
        // queues here is kept for a later flush.
        slots[i].w = 0;
        Refresh(r.x, r.y, r.w, r.h);
        if (r.x == 0 && r.y == 0 && r.w == screenWidth && r.h == screenHeight) {
            // The whole screen is redrawn: what follows in the bank is covered.
            for (u32 j = i + 1; j < kDirtySlots; ++j)
                slots[j].w = 0;
            return;
        }
    }
}
