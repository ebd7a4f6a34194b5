// Undo and redo: whole copies of the sheet or the layout sheet, newest
// first; the undo list stays within UndoBudget by dropping its oldest copies.
#include <cstring>
#include <new>

#include "sheet/memory.h"
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"

namespace {

// Leaves head null, so the list reads as empty afterwards.
void FreeList(UndoRecord*& head) {
    while (head) {
        UndoRecord* next = head->next;
        delete head;
        head = next;
    }
}

// Clamps at 0 instead of wrapping below zero.
void GiveBack(u32& used, u32 size) {
    used = size > used ? 0 : used - size;
}

} // namespace

void SheetState::DropRedoList() {
    FreeList(redoHead);
}

void SheetState::FreeUndoLists() {
    FreeList(undoHead);
    FreeList(redoHead);
    undoUsed = 0;
}

// kind 3 marks a copy of layoutSheet and kind 1 a copy of sheet; RestoreUndoRecord and
// RenumberUndoRecords choose by it. Returns null, with nothing kept, when the surface is shorter
// than n or allocation fails.
static UndoRecord* CopySurface(const PixelBuffer& surface, u32 n, bool layout, u32 layer, u32 frame,
                               u32 frame2) {
    if (surface.size() < n) return nullptr;
    UndoRecord* r = new (std::nothrow) UndoRecord;
    u8* pixels = n ? new (std::nothrow) u8[n] : nullptr;
    if (!r || (n && !pixels)) {
        delete r;
        delete[] pixels;
        ReportOutOfMemory("keep an undo copy");
        return nullptr;
    }
    std::memcpy(pixels, surface.data(), n);
    r->kind = layout ? 3 : 1;
    r->layer = layer;
    r->frame = frame;
    r->frame2 = frame2;
    r->size = n;
    r->pixels = pixels;
    return r;
}

bool SheetState::PushUndoRecord(u32 frame, u32 frame2, bool clearRedo, bool layout) {
    if (clearRedo) DropRedoList();
    const u32 n = SheetBytes();
    // The copy is made before old records are dropped, so running out of
    // memory costs no undo history.
    UndoRecord* r =
        CopySurface(layout ? layoutSheet : sheet, n, layout, activeLayer, frame, frame2);
    if (!r) return false;
    // Summing in u64 keeps undoUsed + n from wrapping. The oldest record is the tail, found by
    // walking the whole list each time. Records dropped before the list empties stay dropped even
    // if the new copy is then refused.
    while (u64(undoUsed) + n > UndoBudget) {
        if (!undoHead) {
            delete r;
            return false;
        }
        UndoRecord** last = &undoHead;
        while ((*last)->next)
            last = &(*last)->next;
        GiveBack(undoUsed, (*last)->size);
        delete *last;
        *last = nullptr;
    }
    r->next = undoHead;
    undoHead = r;
    undoUsed += n;
    return true;
}

bool SheetState::PushUndo() {
    return PushUndoRecord(currentFrame, currentFrame, true, layoutEditing != 0);
}

bool SheetState::PushRedoRecord(u32 frame, u32 frame2, bool layout) {
    UndoRecord* r =
        CopySurface(layout ? layoutSheet : sheet, SheetBytes(), layout, activeLayer, frame, frame2);
    if (!r) return false;
    r->next = redoHead;
    redoHead = r;
    return true;
}

// The caller owns the detached record, and its size no longer counts against UndoBudget.
UndoRecord* SheetState::PopUndoRecord() {
    UndoRecord* r = undoHead;
    if (!r) return nullptr;
    undoHead = r->next;
    r->next = nullptr;
    GiveBack(undoUsed, r->size);
    return r;
}

// Redo records are never counted in undoUsed.
UndoRecord* SheetState::PopRedoRecord() {
    UndoRecord* r = redoHead;
    if (!r) return nullptr;
    redoHead = r->next;
    r->next = nullptr;
    return r;
}

bool SheetState::RestoreUndoRecord(const UndoRecord& record) {
    PixelBuffer& surface = record.kind == 3 ? layoutSheet : sheet;
    // A copy made at a different SheetBytes is refused, so a record taken before a size change
    // restores nothing.
    if (record.size != SheetBytes() || surface.size() < record.size || !record.pixels) return false;
    std::memcpy(surface.data(), record.pixels, record.size);
    return true;
}

void SheetState::DropUndoOfLayer(u32 L) {
    // Removing MaxFramesPerLayer frames from frame 0 drops every kind-1 record of layer L whose
    // frame is below MaxFramesPerLayer.
    RenumberUndoRecords(L, 0, MaxFramesPerLayer, 0);
}

// Only sheet records (kind 1) of layer L at or after frame at change. For example, with at = 3 and
// removed = 2, frames 3 and 4 are dropped and frame 7 becomes 5. An insertion shifts frames up and
// drops any that reach MaxFramesPerLayer. frame2 is reset to frame.
void SheetState::RenumberUndoRecords(u32 L, u32 at, u32 removed, u32 inserted) {
    for (int list = 0; list < 2; list++) {
        UndoRecord** link = list == 0 ? &undoHead : &redoHead;
        while (*link) {
            UndoRecord* r = *link;
            bool drop = false;
            if (r->kind == 1 && r->layer == L && r->frame >= at) {
                if (removed) {
                    if (r->frame < at + removed) {
                        drop = true;
                    } else {
                        r->frame -= removed;
                        r->frame2 = r->frame;
                    }
                } else {
                    r->frame += inserted;
                    r->frame2 = r->frame;
                    drop = r->frame >= MaxFramesPerLayer;
                }
            }
            if (drop) {
                *link = r->next;
                // Only the undo list is counted in undoUsed.
                if (list == 0) GiveBack(undoUsed, r->size);
                delete r;
            } else {
                link = &r->next;
            }
        }
    }
}
