// The two long jobs that rework whole layers: the sheet resize, which fits
// every frame of every layer and the layout sheet to a new sheet size, and
// the layer merge, which lays one layer onto another. Both go one frame
// index per tick.
//
// Frames are counted references. The resize never repacks an object in
// place: it makes the new-size object beside the old one and hands it to the
// entry and to the clones after it that share the old one, so an object
// that more than one entry holds is fitted once and freed once. The merge
// builds its frames apart from both layers and moves them into the target
// only at the end, so a cancel or an interruption leaves both layers whole.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "functions/frame_jobs.h"
#include "sheet/paint_tables.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/memory_reserve.h"

u32 MergeSourceLayer = 0, MergeTargetLayer = 0;
MergeRecord MergeResult;

namespace {

// The layout sheet at the old size, packed when a resize starts; fitted to
// the new size and laid back when the job ends.
FrameRef resizeLayout;
// Blank paper of the new size, packed when a resize starts: a frame that
// memory does not suffice to fit becomes a copy of its few bytes. The
// frames so left blank are counted for the notice at the end.
FrameRef resizeBlank;
u32 resizeBlanked = 0;

void QueueWholeView(CVEL& v) {
    v.AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
}

// Fits object `old` (NewSheetWidth x NewSheetHeight) to the sheet by the
// chosen method into a new object; the raw result is left in unpackBuffer.
// When memory runs out the frame becomes blank paper of the new size, so no
// frame of the old size is ever left behind, and *leftBlank says so.
FrameRef FitToSheet(CVEL& v, const CPackedFrame& old, bool* leftBlank) {
    *leftBlank = false;
    const u32 w = u32(NewSheetWidth), h = u32(NewSheetHeight);
    FrameRef fresh = FrameRef::Make();
    u32 ok = 0;
    if (fresh && fresh->CopyFrom(old)) {
        if (ResizeMethod == 3)
            ok = fresh->PackCroppedOrCentred(w, h, v.unpackBuffer, v.unpackBuffer.size());
        else
            ok = fresh->PackScaledToSheet(w, h, v.unpackBuffer, v.unpackBuffer.size(),
                                          ResizeMethod == 1 ? 1 : 0);
    }
    if (ok) return fresh;
    std::printf("resize: no memory for a frame, it is left blank\n");
    std::memset(v.unpackBuffer, BlankPaper, v.SheetBytes());
    if (fresh &&
        ((resizeBlank && resizeBlank->rawSize == v.SheetBytes() && fresh->CopyFrom(*resizeBlank)) ||
         fresh->Pack(v.unpackBuffer, v.SheetBytes()))) {
        *leftBlank = true;
        return fresh;
    }
    return FrameRef();
}

// Replaces the object of entry c and of the clones after it that share it.
void ReplaceShared(FrameRef (&table)[MaxFramesPerLayer], const LayerRecord& r, u32 c,
                   const FrameRef& fresh) {
    // Entry c keeps the old object alive until the clones have let go of it.
    const CPackedFrame* old = table[c].get();
    for (u32 j = c + 1; j <= r.lastFrame && r.isClone[j] && table[j].get() == old; j++)
        table[j] = fresh;
    table[c] = fresh;
}

void EndResize(CVEL& v) {
    const u32 n = v.SheetBytes();
    if (resizeLayout) {
        bool blank = false;
        FrameRef fitted = FitToSheet(v, *resizeLayout, &blank);
        if (!fitted || !fitted->Unpack(v.layoutSheet, v.layoutSheet.size()))
            v.layoutSheet.Fill(BlankPaper);
    } else {
        v.layoutSheet.Fill(BlankPaper);
    }
    resizeLayout.reset();
    resizeBlank.reset();
    // The rescaled layout keeps only red ink and paper.
    u8* layout = v.layoutSheet;
    for (u32 i = 0; i < n; i++)
        if (layout[i] < 192 && layout[i] != BlankPaper) layout[i] = u8((layout[i] & 63) | 192);

    v.AppMode = AppModeDrawing;
    QueueWholeView(v);
    v.FreeUndoLists();
    v.lightCacheFrame = kNoFrame;
    v.layerCacheFrame = kNoFrame;
    LayerRecord& a = v.Active();
    const u32 c = v.currentFrame;
    if (c <= a.lastFrame && a.frames[c]) a.frames[c]->Unpack(v.sheet, v.sheet.size());
    if (c <= a.lastFrame && a.thumbs[c]) a.thumbs[c]->Unpack(v.liveThumb, kThumbBytes);
    v.sheetChanged = 0;
    // Every frame takes the new size, so a resize short of memory cannot stop
    // halfway: it says how many frames it could only leave blank.
    if (resizeBlanked) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Not enough memory to fit every frame to the new size; %u %s left blank.",
                      unsigned(resizeBlanked), resizeBlanked == 1 ? "frame was" : "frames were");
        v.ShowNotice("Frames left blank", text);
    }
}

} // namespace

u32 MaxU32(u32 a, u32 b) {
    return a > b ? a : b;
}

bool StartSheetResize(CVEL& v, u32 width, u32 height) {
    if (ResizeMethod < 1 || ResizeMethod > 3) return false;
    if (!memory_reserve::RoomToGoOn()) return false;
    const u32 oldW = sheetWidth, oldH = sheetHeight;
    FrameRef layout = FrameRef::Make();
    if (!layout || !layout->Pack(v.layoutSheet, v.SheetBytes())) return false;
    sheetWidth = width;
    sheetHeight = height;
    // Every buffer takes the new size before the first frame is fitted; when
    // that fails nothing has changed yet.
    if (!v.ResizePixelBuffers()) {
        sheetWidth = oldW;
        sheetHeight = oldH;
        return false;
    }
    // The view shows both while the frames are fitted.
    v.sheet.Fill(BlankPaper);
    v.layoutSheet.Fill(BlankPaper);
    resizeLayout = layout;
    resizeBlank = v.BlankFrame();
    resizeBlanked = 0;
    NewSheetWidth = i32(oldW);
    NewSheetHeight = i32(oldH);
    v.sheetChanged = 0;
    v.StartLongJob(ResizeSheetStep, "Scaling/cropping animation...");
    return true;
}

u32 ResizeSheetStep() {
    CVEL& v = *theProgram;
    const u32 c = JobCursor;
    u32 M = 0;
    for (const LayerRecord& r : v.layers)
        M = MaxU32(M, r.lastFrame + 1);
    for (LayerRecord& r : v.layers) {
        if (c > r.lastFrame || r.isClone[c] || !r.frames[c]) continue;
        bool blank = false;
        FrameRef fresh = FitToSheet(v, *r.frames[c], &blank);
        if (!fresh) continue;
        ReplaceShared(r.frames, r, c, fresh);
        if (blank) {
            // The frame and its clones show paper, and so do their thumbnails.
            for (u32 j = c; j <= r.lastFrame && r.frames[j] == fresh; j++)
                resizeBlanked++;
            const FrameRef paper = v.BlankThumb();
            FrameRef thumb = FrameRef::Make();
            if (paper && thumb && thumb->CopyFrom(*paper)) ReplaceShared(r.thumbs, r, c, thumb);
            continue;
        }
        // A cropped or centred frame shows another part of its drawing: its
        // thumbnail is built again from the result.
        if (ResizeMethod == 3) {
            FrameRef thumb = FrameRef::Make();
            BuildThumbnail(v.unpackBuffer, sheetWidth, sheetHeight, v.thumbBuild);
            if (thumb && thumb->Pack(v.thumbBuild, kThumbBytes))
                ReplaceShared(r.thumbs, r, c, thumb);
        }
    }
    JobCursor = c + 1;
    if (c + 1 >= M) EndResize(v);
    v.jobPercent = M ? JobCursor * 100 / M : 100;
    return 1;
}

// ------------------------------------------------------------------ merge

void MergeRecord::Clear() {
    for (u32 i = 0; i < MaxFramesPerLayer; i++) {
        frames[i] = nullptr;
        thumbs[i] = nullptr;
        isClone[i] = 0;
    }
    firstFrame = lastFrame = 0;
}

bool MakeThumbnailOf(CVEL& v, MergeRecord& table, u32 index) {
    if (!table.frames[index] || v.thumbnailBuffer.size() < v.SheetBytes()) return false;
    if (!table.frames[index]->Unpack(v.thumbnailBuffer, v.thumbnailBuffer.size()))
        std::memset(v.thumbnailBuffer, BlankPaper, v.SheetBytes());
    BuildThumbnail(v.thumbnailBuffer, sheetWidth, sheetHeight, v.thumbBuild);
    if (!table.thumbs[index]) table.thumbs[index] = FrameRef::Make();
    return table.thumbs[index] && table.thumbs[index]->Pack(v.thumbBuild, kThumbBytes);
}

namespace {

void UnpackOrPaper(const FrameRef& f, PixelBuffer& into, u32 n) {
    if (!f || !f->Unpack(into, into.size())) std::memset(into, BlankPaper, n);
}

// Lays picture a (the source layer's, the old side) under picture b (the
// target's, the new side) through the paint table; the result stays in
// workBuffer.
void Combine(CVEL& v, const FrameRef& a, const FrameRef& b) {
    const u32 n = v.SheetBytes();
    UnpackOrPaper(a, v.unpackBuffer, n);
    UnpackOrPaper(b, v.workBuffer, n);
    const u8* src = v.unpackBuffer;
    u8* dst = v.workBuffer;
    for (u32 i = 0; i < n; i++)
        dst[i] = PaintTable[u32(src[i]) << 8 | dst[i]];
}

void EndMerge(CVEL& v) {
    LayerRecord& T = v.layers[MergeTargetLayer % kLayerCount];
    for (u32 i = 0; i <= T.lastFrame; i++)
        T.ClearEntry(i);
    for (u32 i = 0; i <= MergeResult.lastFrame; i++) {
        T.frames[i] = std::move(MergeResult.frames[i]);
        T.thumbs[i] = std::move(MergeResult.thumbs[i]);
        T.isClone[i] = MergeResult.isClone[i];
    }
    T.lastFrame = MergeResult.lastFrame;
    MergeResult.Clear();
    if (MergeTargetLayer == v.activeLayer) {
        const u32 c = v.currentFrame;
        if (c <= T.lastFrame && T.frames[c]) T.frames[c]->Unpack(v.sheet, v.sheet.size());
        if (c <= T.lastFrame && T.thumbs[c]) T.thumbs[c]->Unpack(v.liveThumb, kThumbBytes);
        v.sheetChanged = 0;
    }
    // The undo copies of the target show drawings it no longer has.
    v.FreeUndoLists();
    v.AppMode = AppModeDrawing;
    v.lightCacheFrame = kNoFrame;
    v.layerCacheFrame = kNoFrame;
    QueueWholeView(v);
}

} // namespace

u32 MergeLayersStep() {
    CVEL& v = *theProgram;
    const u32 c = JobCursor;
    const LayerRecord& S = v.layers[MergeSourceLayer % kLayerCount];
    const LayerRecord& T = v.layers[MergeTargetLayer % kLayerCount];
    if (c == 0) {
        MergeResult.Clear();
        MergeResult.lastFrame = MaxU32(S.lastFrame, T.lastFrame);
    }
    if (c <= MergeResult.lastFrame) {
        const u32 n = v.SheetBytes();
        const bool sHas = c <= S.lastFrame, tHas = c <= T.lastFrame;
        bool made = true;
        if (!sHas || !tHas) {
            const LayerRecord& shorter = sHas ? T : S;
            const LayerRecord& longer = sHas ? S : T;
            if (shorter.playMode == 0) {
                UnpackOrPaper(longer.frames[c], v.workBuffer, n);
            } else {
                const u32 f =
                    shorter.playMode == 1 ? shorter.lastFrame : c % (shorter.lastFrame + 1);
                if (sHas)
                    Combine(v, S.frames[c], T.frames[f]);
                else
                    Combine(v, S.frames[f], T.frames[c]);
            }
        } else if (c > 0 && S.isClone[c] && T.isClone[c]) {
            MergeResult.frames[c] = MergeResult.frames[c - 1];
            MergeResult.thumbs[c] = MergeResult.thumbs[c - 1];
            MergeResult.isClone[c] = 1;
            made = false;
        } else {
            Combine(v, S.frames[c], T.frames[c]);
        }
        if (made) {
            FrameRef fresh = memory_reserve::RoomToGoOn() ? FrameRef::Make() : FrameRef();
            if (fresh && !fresh->Pack(v.workBuffer, n)) fresh.reset();
            MergeResult.frames[c] = fresh;
            MergeResult.isClone[c] = 0;
            // Short of memory the merge stops as a cancel does: the layers
            // change only at its end.
            if (!fresh || !MakeThumbnailOf(v, MergeResult, c)) {
                MergeResult.Clear();
                v.AppMode = AppModeDrawing;
                v.ShowNotice("Merge stopped", "Not enough memory to merge the layers; both "
                                              "layers are as they were.");
                return 1;
            }
        }
    }

    if (KeyQueue::GetKey() == kKeyEsc) {
        KeyQueue::Consume(kKeyEsc);
        KeyQueue::Flush();
        MergeResult.Clear();
        v.AppMode = AppModeDrawing;
        return 1;
    }
    JobCursor = c + 1;
    if (JobCursor > MergeResult.lastFrame) EndMerge(v);
    v.jobPercent = JobCursor * 100 / (MergeResult.lastFrame + 1);
    return 1;
}

void ReleaseLayerJobs() {
    MergeResult.Clear();
    resizeLayout.reset();
    resizeBlank.reset();
}
