// Undo and redo: each press lays one copy back onto the frame (or the layout
// sheet) it was taken from, keeping what it replaced on the other list. When
// the user is elsewhere, the first press only goes there.
#include <memory>
#include <string>

#include "functions/frame_jobs.h"
#include "functions/function_cases.h"
#include "functions/function_table.h"
#include "shell/app/cvel.h"

namespace {

UndoRecord* Newest(CVEL& vel, bool redo) {
    return redo ? vel.redoHead : vel.undoHead;
}

// Takes the newest record off its list; the caller owns it.
std::unique_ptr<UndoRecord> Take(CVEL& vel, bool redo) {
    return std::unique_ptr<UndoRecord>(redo ? vel.PopRedoRecord() : vel.PopUndoRecord());
}

// Goes to where a sheet copy belongs: its layer and frame, the layout sheet
// left. The next press lays it back.
void GoToRecord(CVEL& vel, const UndoRecord& r) {
    if (!vel.StoreCurrentFrame()) return; // the drawing stays on the sheet
    if (vel.layoutEditing) vel.ExecuteFunction(FnToggleEditLayout, 0);
    if (vel.activeLayer != r.layer) vel.ExecuteFunction(FnGoToLayerA + r.layer % kLayerCount, 0);
    if (vel.activeLayer == r.layer && vel.currentFrame != r.frame &&
        r.frame <= vel.Active().lastFrame) {
        vel.SetCurrentFrame(r.frame);
        LoadCurrentFrame(vel);
    }
    vel.ClearDirtyRects();
    vel.RedrawView();
}

// The notice of a press refused because memory ran out for what it needed
// first; nothing has changed.
void Refuse(CVEL& vel, bool redo, const char* couldNot) {
    const std::string text = std::string("Not enough memory to ") + couldNot + "; nothing was " +
                             (redo ? "redone." : "undone.");
    vel.ShowNotice(redo ? "Not redone" : "Not undone", text.c_str());
}

} // namespace

void UndoOrRedo(CVEL& vel, bool redo) {
    const UndoRecord* r = Newest(vel, redo);
    if (!r || (r->kind != 1 && r->kind != 3)) return;
    const bool layout = r->kind == 3;
    if (!layout) {
        if (r->layer >= kLayerCount || r->frame >= MaxFramesPerLayer) {
            Take(vel, redo); // belongs to no frame: it can never be laid back
            return;
        }
        if (vel.currentFrame != r->frame || vel.layoutEditing || vel.activeLayer != r->layer) {
            GoToRecord(vel, *r);
            return;
        }
    } else if (!vel.layoutEditing) {
        if (vel.StoreCurrentFrame()) vel.ExecuteFunction(FnToggleEditLayout, 0);
        return;
    }

    // A copy of another sheet size (none survives a resize) cannot come back.
    if (r->size != vel.SheetBytes()) {
        Take(vel, redo);
        return;
    }
    // Exchange: what is there now goes to the other list, the copy comes back.
    // What the press needs memory for is had first, the copy's picture
    // packed for the frame and then the other list's copy: when memory runs
    // out the press is refused and says so, and nothing changes, so the same
    // press works once memory is back. A sheet that the undo budget cannot
    // hold keeps no undo copy, as for a stroke, and the redo goes on without.
    CPackedFrame picture;
    if (!layout && r->pixels && !picture.Pack(r->pixels, r->size)) {
        Refuse(vel, redo, "store the frame");
        return;
    }
    const u32 cur = vel.currentFrame;
    const bool kept =
        redo ? vel.PushUndoRecord(cur, cur, false, layout) : vel.PushRedoRecord(cur, cur, layout);
    if (!kept && (!redo || u64(vel.SheetBytes()) <= vel.UndoBudget)) {
        Refuse(vel, redo,
               redo ? "keep an undo copy of the sheet" : "keep a redo copy of the sheet");
        return;
    }
    std::unique_ptr<UndoRecord> taken = Take(vel, redo);
    if (vel.RestoreUndoRecord(*taken) && !layout) {
        // Straight into the frame: the sheet and the frame agree again.
        LayerRecord& a = vel.Active();
        if (a.frames[cur]) {
            a.frames[cur]->TakePicture(picture);
            vel.MakeThumbnail(cur);
        }
    }
    vel.ClearDirtyRects();
    vel.RedrawView();
}
