// The two long jobs that rework whole layers: the sheet resize, which fits
// every frame of every layer and the layout sheet to a new sheet size, and
// the layer merge, which lays one layer onto another. Both go one frame
// index per tick.
//
// Both build their frames apart from the layers and put them in only at the
// end, so that a job given up, cancelled or interrupted leaves every layer
// whole. The resize fits each object once, however many clone entries share
// it, and the entries that shared the old object share the new one.
#include <algorithm>
#include <bitset>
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

// What a resize holds while it runs. The layers keep their frames of the
// old size until the job ends; the old size's pixel buffers are held too,
// so that a resize given up can put everything back without asking for
// memory.
struct ResizeWork {
    // The layout sheet at the old size, packed when the job starts.
    FrameRef layout;
    HeldPixelBuffers oldBuffers;
    // The new size's object for each entry that does not share the object
    // of the entry before it; and, for a crop or centre, its thumbnail.
    FrameRef frames[kLayerCount][MaxFramesPerLayer];
    FrameRef thumbs[kLayerCount][MaxFramesPerLayer];
    // Lets go of the fitted objects and of the layout; the old buffers are
    // the caller's to put back or let go.
    void ReleaseFitted() {
        layout.reset();
        for (u32 L = 0; L < kLayerCount; L++)
            for (u32 i = 0; i < MaxFramesPerLayer; i++) {
                frames[L][i].reset();
                thumbs[L][i].reset();
            }
    }
};
ResizeWork resizeWork;

void QueueWholeView(CVEL& v) {
    v.AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
}

// Whether entry i of a table holds the very object of the entry before it.
bool SharesEntryBefore(const FrameRef (&table)[MaxFramesPerLayer], u32 i) {
    return i > 0 && table[i] && table[i].get() == table[i - 1].get();
}

// Fits object `old` (NewSheetWidth x NewSheetHeight) to the sheet by the
// chosen method into a new object, or null when memory runs out; the raw
// result is left in unpackBuffer.
FrameRef FitToSheet(CVEL& v, const CPackedFrame& old) {
    const u32 w = u32(NewSheetWidth), h = u32(NewSheetHeight);
    FrameRef fresh = FrameRef::Make();
    if (!fresh || !fresh->CopyFrom(old)) return FrameRef();
    const u32 ok = ResizeMethod == 3
                       ? fresh->PackCroppedOrCentred(w, h, v.unpackBuffer, v.unpackBuffer.size())
                       : fresh->PackScaledToSheet(w, h, v.unpackBuffer, v.unpackBuffer.size(),
                                                  ResizeMethod == 1 ? 1 : 0);
    if (!ok || fresh->rawSize != v.SheetBytes()) return FrameRef();
    return fresh;
}

// Short of memory the resize is given up as a whole: what it made goes,
// the old buffers and the old size come back, and every frame, clone flag
// and undo copy is as it was before it started.
u32 GiveUpResize(CVEL& v) {
    std::printf("resize: not enough memory to fit every frame, the sheet keeps its size\n");
    resizeWork.ReleaseFitted();
    v.RestorePixelBuffers(resizeWork.oldBuffers);
    NewSheetWidth = i32(sheetWidth);
    NewSheetHeight = i32(sheetHeight);
    // The sheet shows the current frame again: it was stored before the
    // job began.
    v.sheetChanged = 0;
    v.AppMode = AppModeDrawing;
    QueueWholeView(v);
    v.jobPercent = 100;
    v.ShowSheetNotResized();
    return 1;
}

// Puts the fitted frames in, all at once; false (nothing changed) when the
// layout sheet cannot be fitted or an entry has no frame of the new size.
bool EndResize(CVEL& v) {
    FrameRef layout;
    if (resizeWork.layout && !(layout = FitToSheet(v, *resizeWork.layout))) return false;
    // Which entries share the object (and the thumbnail) of the entry
    // before them, read before any entry changes; every other entry that
    // holds a frame must have its new one.
    static std::bitset<MaxFramesPerLayer> sharesFrame[kLayerCount], sharesThumb[kLayerCount];
    for (u32 L = 0; L < kLayerCount; L++) {
        const LayerRecord& r = v.layers[L];
        sharesFrame[L].reset();
        sharesThumb[L].reset();
        for (u32 i = 0; i <= r.lastFrame && i < MaxFramesPerLayer; i++) {
            sharesFrame[L][i] = SharesEntryBefore(r.frames, i);
            sharesThumb[L][i] = SharesEntryBefore(r.thumbs, i);
            if (r.frames[i] && !sharesFrame[L][i] && !resizeWork.frames[L][i]) return false;
        }
    }
    // Nothing fails from here on.
    for (u32 L = 0; L < kLayerCount; L++) {
        LayerRecord& r = v.layers[L];
        for (u32 i = 0; i <= r.lastFrame && i < MaxFramesPerLayer; i++) {
            if (sharesFrame[L][i])
                r.frames[i] = r.frames[i - 1];
            else if (resizeWork.frames[L][i])
                r.frames[i] = std::move(resizeWork.frames[L][i]);
            // A cropped or centred frame shows another part of its drawing:
            // its thumbnail was built again from the result.
            if (ResizeMethod != 3) continue;
            if (sharesThumb[L][i] && sharesFrame[L][i])
                r.thumbs[i] = r.thumbs[i - 1];
            else if (resizeWork.thumbs[L][i])
                r.thumbs[i] = std::move(resizeWork.thumbs[L][i]);
        }
    }
    resizeWork.ReleaseFitted();
    resizeWork.oldBuffers.Release();

    const u32 n = v.SheetBytes();
    if (!layout || !layout->Unpack(v.layoutSheet, v.layoutSheet.size()))
        v.layoutSheet.Fill(BlankPaper);
    layout.reset();
    // The rescaled layout keeps only red ink and paper.
    u8* picture = v.layoutSheet;
    for (u32 i = 0; i < n; i++)
        if (picture[i] < 192 && picture[i] != BlankPaper) picture[i] = u8((picture[i] & 63) | 192);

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
    return true;
}

} // namespace

u32 MaxU32(u32 a, u32 b) {
    return a > b ? a : b;
}

bool StartSheetResize(CVEL& v, u32 width, u32 height) {
    if (ResizeMethod < 1 || ResizeMethod > 3) return false;
    if (!memory_reserve::RoomToGoOn()) return false;
    resizeWork.ReleaseFitted();
    resizeWork.oldBuffers.Release();
    const u32 oldW = sheetWidth, oldH = sheetHeight;
    FrameRef layout = FrameRef::Make();
    if (!layout || !layout->Pack(v.layoutSheet, v.SheetBytes())) return false;
    // Every buffer takes the new size before the first frame is fitted; the
    // old ones are kept until the job ends. When that fails nothing has
    // changed yet.
    if (!v.ChangeSheetSize(width, height, resizeWork.oldBuffers)) return false;
    // The view shows both blank while the frames are fitted.
    v.sheet.Fill(BlankPaper);
    v.layoutSheet.Fill(BlankPaper);
    resizeWork.layout = layout;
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
    // Each step fits up to six frames: it goes on only while there is room
    // for them and for what the program needs beside the job.
    if (!memory_reserve::RoomToGoOn()) return GiveUpResize(v);
    for (u32 L = 0; L < kLayerCount; L++) {
        const LayerRecord& r = v.layers[L];
        if (c > r.lastFrame || !r.frames[c] || SharesEntryBefore(r.frames, c)) continue;
        FrameRef fresh = FitToSheet(v, *r.frames[c]);
        if (!fresh) return GiveUpResize(v);
        if (ResizeMethod == 3) {
            FrameRef thumb = FrameRef::Make();
            BuildThumbnail(v.unpackBuffer, sheetWidth, sheetHeight, v.thumbBuild);
            if (!thumb || !thumb->Pack(v.thumbBuild, kThumbBytes)) return GiveUpResize(v);
            resizeWork.thumbs[L][c] = std::move(thumb);
        }
        resizeWork.frames[L][c] = std::move(fresh);
    }
    JobCursor = c + 1;
    if (c + 1 >= M && !EndResize(v)) return GiveUpResize(v);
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
    resizeWork.ReleaseFitted();
    resizeWork.oldBuffers.Release();
}
