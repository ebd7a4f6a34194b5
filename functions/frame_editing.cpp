// The frame-editing functions of the active layer: clones and blank frames,
// deleting, ink conversion and clearing, cycling, stretching and copying the
// range, forcing clones and originals.
//
// Entries hold counted references: a clone holds the very objects of the
// original before it, and an object goes only when no entry holds it. Every
// function that renumbers frames frees both undo lists (their records name
// frames by number) and keeps the current frame on the drawing the sheet
// shows, or reloads the sheet.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "functions/frame_jobs.h"
#include "sheet/key_marks.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"

void LoadCurrentFrame(CVEL& v, bool dropQueued) {
    if (dropQueued) v.ClearDirtyRects();
    v.RedrawView();
    // After the redraw is queued, which would otherwise clear the mark that
    // the live thumbnail is already the frame's own.
    v.UnpackCurrentFrame();
}

void InvalidateLightTable(CVEL& v) {
    if (v.lightOn) v.lightCacheFrame = kNoFrame;
}

void TakeBackUncloning(CVEL& v, UnclonedFrames& made) {
    LayerRecord& r = v.Active();
    while (made.count > 0) {
        const u32 at = made.frames[--made.count];
        r.MakeClone(at);
        for (u32 g = at + 1; g <= r.lastFrame && r.isClone[g]; g++) {
            r.frames[g] = r.frames[at];
            r.thumbs[g] = r.thumbs[at];
        }
    }
    std::memcpy(v.liveThumb, made.liveThumb, kThumbBytes);
}

namespace {

// Entries at..lastFrame move n later; lastFrame grows by n. The opened
// entries are left for the caller to fill. Key marks are not touched.
void OpenEntries(LayerRecord& r, u32 at, u32 n) {
    for (u32 i = r.lastFrame + 1; i-- > at;) {
        r.frames[i + n] = std::move(r.frames[i]);
        r.thumbs[i + n] = std::move(r.thumbs[i]);
        r.isClone[i + n] = r.isClone[i];
    }
    r.lastFrame += n;
}

// Independent copies of the range's drawings, in range order: an original
// gets copies of its own, a clone shares the copies of the last original
// before it (so it stays its clone); the first entry is always an original,
// and so is frame `original`, a clone the caller makes an original too.
struct RangeCopy {
    std::vector<FrameRef> frames, thumbs;
    std::vector<u32> isClone;
};

bool CopyRange(const LayerRecord& r, RangeCopy& out, u32 original = kNoFrame) {
    const u32 L = r.rangeEnd - r.rangeStart + 1;
    out.frames.resize(L);
    out.thumbs.resize(L);
    out.isClone.assign(L, 0);
    for (u32 i = 0; i < L; i++) {
        const u32 s = r.rangeStart + i;
        if (i > 0 && r.isClone[s] && s != original) {
            out.frames[i] = out.frames[i - 1];
            out.thumbs[i] = out.thumbs[i - 1];
            out.isClone[i] = 1;
            continue;
        }
        // Copies of the packed bytes: the same pictures as unpacking and
        // packing again.
        FrameRef f = FrameRef::Make(), t = FrameRef::Make();
        if (!f || !t || !r.frames[s] || !r.thumbs[s] || !f->CopyFrom(*r.frames[s]) ||
            !t->CopyFrom(*r.thumbs[s]))
            return false;
        out.frames[i] = f;
        out.thumbs[i] = t;
    }
    return true;
}

void PutCopy(LayerRecord& r, u32 at, RangeCopy& copy, u32 i) {
    r.frames[at] = copy.frames[i];
    r.thumbs[at] = copy.thumbs[i];
    r.isClone[at] = copy.isClone[i];
}

// Asks for the sheet to be packed into the current frame whether it changed
// or not, unless that frame is a clone (whose sheet is then dropped). Out of
// memory the notice of a refused frame change shows and the drawing stays on
// the sheet, marked changed or not as it was.
bool CommitUnlessClone(CVEL& v) {
    const u32 changed = v.sheetChanged;
    v.sheetChanged = 0;
    if (v.Active().isClone[v.currentFrame]) return true;
    v.sheetChanged = 1;
    if (v.StoreBeforeFrameChange()) return true;
    v.sheetChanged = changed;
    return false;
}

// The notice of a change refused before any frame changed, because memory
// ran out for what it needed first: what could not be done, then "the frames
// were not changed".
void TellFramesNotChanged(CVEL& v, const char* couldNot) {
    const std::string text =
        std::string("Not enough memory to ") + couldNot + "; the frames were not changed.";
    v.ShowNotice("Frame not changed", text.c_str());
}

// Makes clones of the active layer originals all or nothing. Copy has the
// copies of a frame's drawing made and changes nothing; Put puts all of them
// in and cannot fail. When a later step is refused, TakeBack makes every
// frame that Put (or the caller, through MadeOriginal) made an original the
// clone it was.
class Uncloning {
  public:
    explicit Uncloning(const CVEL& v) { std::memcpy(made.liveThumb, v.liveThumb, kThumbBytes); }
    // false when memory ran out; nothing has changed then. A frame already
    // given needs no second copy.
    bool Copy(CVEL& v, u32 frame) {
        for (u32 i = 0; i < copyCount; i++)
            if (copies[i].at == frame) return true;
        if (copyCount == kCopies) return false;
        return v.CopyCloneDrawing(frame, copies[copyCount++]);
    }
    void Put(CVEL& v) {
        const LayerRecord& r = v.Active();
        for (u32 i = 0; i < copyCount; i++) {
            const CloneCopy& c = copies[i];
            if (!c.frame || c.at > r.lastFrame || !r.isClone[c.at]) continue;
            v.UncloneWith(c);
            MadeOriginal(c.at);
        }
    }
    // A clone that the caller made an original.
    void MadeOriginal(u32 frame) {
        if (made.count < UnclonedFrames::kMost) made.frames[made.count++] = frame;
    }
    void TakeBack(CVEL& v) { TakeBackUncloning(v, made); }
    // What was made originals, for a job to take back later.
    const UnclonedFrames& Made() const { return made; }

  private:
    static constexpr u32 kCopies = 2;
    CloneCopy copies[kCopies];
    u32 copyCount = 0;
    UnclonedFrames made;
};

// A range job's frames must not share a drawing with a frame outside the
// range: the range's first frame (with start) and the frame after it become
// originals. false, after the notice and with nothing changed, when memory
// ran out for their copies.
bool UncloneRangeEnds(CVEL& v, bool start, Uncloning& ends) {
    const LayerRecord& r = v.Active();
    if ((start && !ends.Copy(v, r.rangeStart)) || !ends.Copy(v, r.rangeEnd + 1)) {
        TellFramesNotChanged(v, "copy a drawing the range shares with a frame outside it");
        return false;
    }
    ends.Put(v);
    return true;
}

} // namespace

// ------------------------------------------------------------ one frame

void AddCloneFrame(CVEL& v) {
    LayerRecord& r = v.Active();
    if (v.layoutEditing || v.FrameCount() >= MaxFramesPerLayer) return;
    if (!v.StoreBeforeFrameChange()) return;
    const u32 c = v.currentFrame;
    OpenEntries(r, c + 1, 1);
    r.MakeClone(c + 1);
    if (c < r.rangeStart) r.rangeStart++;
    if (c <= r.rangeEnd) r.rangeEnd++;
    v.SetCurrentFrame(c + 1);
    ShiftKeysRight(v.activeLayer, i32(c + 1), 1);
    // Undo records name frames by number: after the renumbering they would
    // restore a picture over another drawing.
    v.FreeUndoLists();
    InvalidateLightTable(v);
    // The sheet already shows this drawing: no reload, no redraw.
}

void AddBlankFrame(CVEL& v, u32 arg) {
    LayerRecord& r = v.Active();
    if (v.layoutEditing || v.FrameCount() >= MaxFramesPerLayer) return;
    // The drawing is stored first: where memory runs short, that is what
    // is refused, and the notice says so.
    if (!v.StoreBeforeFrameChange()) return;
    FrameRef frame = FrameRef::Make(), thumb = FrameRef::Make();
    const u32 n = v.SheetBytes();
    const PixelBuffer& paper = v.BlankSheet();
    if (!frame || !thumb || paper.size() < n || !frame->Pack(paper, n) ||
        !thumb->Pack(paper, kThumbBytes)) {
        TellFramesNotChanged(v, "make a blank frame");
        return;
    }
    if (arg == 1) {
        // After the last clone of the current drawing.
        u32 j = v.currentFrame;
        if (j < r.lastFrame && r.isClone[j + 1]) {
            j++;
            while (j <= r.lastFrame && r.isClone[j])
                j++;
            j--;
        }
        v.SetCurrentFrame(j);
    }
    const u32 c = v.currentFrame;
    OpenEntries(r, c + 1, 1);
    r.frames[c + 1] = frame;
    r.thumbs[c + 1] = thumb;
    r.isClone[c + 1] = 0;
    if (c < r.rangeStart) r.rangeStart++;
    if (c <= r.rangeEnd) r.rangeEnd++;
    v.SetCurrentFrame(c + 1);
    ShiftKeysRight(v.activeLayer, i32(c + 1), 1);
    // The clones right after the new frame now follow it.
    for (u32 g = c + 2; g <= r.lastFrame && r.isClone[g]; g++) {
        r.frames[g] = frame;
        r.thumbs[g] = thumb;
    }
    LoadCurrentFrame(v, false);
    v.FreeUndoLists();
    InvalidateLightTable(v);
}

void DeleteFrame(CVEL& v, u32 arg) {
    if (v.layoutEditing) return;
    LayerRecord& r = v.Active();
    const u32 n = v.FrameCount();
    // Every delete frees the undo lists, but one refused for lack of memory
    // keeps them: they go only once the frames are sure to be renumbered.
    if (n <= 1) {
        v.FreeUndoLists();
        return;
    }
    if (arg == 0) {
        if (!v.StoreBeforeFrameChange()) return;
        const u32 c = v.currentFrame, oldLast = r.lastFrame;
        // Shifts the entries and the key marks down; a clone that loses its
        // original keeps the drawing as an original of its own.
        if (!v.RemoveFrameSlots(v.activeLayer, c, 1)) return;
        v.FreeUndoLists();
        if (c < r.rangeStart) r.rangeStart--;
        if (c <= r.rangeEnd && r.rangeEnd > 0) r.rangeEnd--;
        if (r.rangeEnd < r.rangeStart) r.rangeStart = r.rangeEnd;
        if (c >= oldLast) v.SetCurrentFrame(c - 1);
        LoadCurrentFrame(v, true);
        v.sheetChanged = 0;
        InvalidateLightTable(v);
        return;
    }
    if (arg == 1) {
        u32 from = r.rangeStart;
        if (r.rangeStart == r.firstFrame && r.rangeEnd == r.lastFrame) from++;
        // The frame after the block must not share a drawing with it.
        Uncloning ends(v);
        if (!UncloneRangeEnds(v, false, ends)) return;
        if (!CommitUnlessClone(v)) {
            ends.TakeBack(v);
            return;
        }
        v.FreeUndoLists();
        ShiftKeysLeft(v.activeLayer, i32(from), i32(r.rangeEnd - from + 1));
        v.StartLongJob(DeleteFramesStep, "Deleting frames in range");
        JobCursor = JobBegin = from;
        JobEnd = r.rangeEnd;
    } else if (arg == 2) {
        if (!CommitUnlessClone(v)) return;
        // Frame 0 takes the current drawing in objects of its own, so the
        // frames still waiting to go keep showing theirs.
        FrameRef frame = FrameRef::Make(), thumb = FrameRef::Make();
        bool made = frame && thumb && frame->Pack(v.sheet, v.SheetBytes());
        if (made && r.thumbs[v.currentFrame])
            r.thumbs[v.currentFrame]->Unpack(v.liveThumb, kThumbBytes);
        if (!made || !thumb->Pack(v.liveThumb, kThumbBytes)) {
            v.ShowNotice("Frame not changed",
                         DrawingNotStored("the frame was not changed.").c_str());
            return;
        }
        v.FreeUndoLists();
        ClearKeys(v.activeLayer);
        v.StartLongJob(DeleteFramesStep, "Deleting all frames");
        r.frames[r.firstFrame] = frame;
        r.thumbs[r.firstFrame] = thumb;
        r.isClone[r.firstFrame] = 0;
        JobCursor = JobBegin = r.firstFrame + 1;
        JobEnd = r.lastFrame;
    }
}

void ConvertInk(CVEL& v, u32 function, u32 arg) {
    struct Job {
        JobStep range, all;
        const char *rangeTitle, *allTitle;
    };
    static const Job jobs[3] = {
        {BlueToBlackRangeStep, BlueToBlackAllStep, "Converting frames from blue to black",
         "Converting frames from blue to black"},
        {BlackToBlueRangeStep, BlackToBlueAllStep, "Converting frames from black to blue",
         "Converting frames from black to blue"},
        {ClearBlueRangeStep, ClearBlueAllStep, "Deleting blue from frames in range",
         "Deleting blue from all frames"},
    };
    if (function < 31 || function > 33) return;
    const Job& job = jobs[function - 31];
    LayerRecord& r = v.Active();
    // The job ends by loading the current frame onto the sheet: a drawing
    // that cannot be stored first refuses the job.
    if (arg == 1) {
        // No frame outside the range may share a drawing with one inside.
        const bool drawn = v.sheetChanged == 1;
        Uncloning ends(v);
        if (!UncloneRangeEnds(v, true, ends)) return;
        if (!CommitUnlessClone(v)) {
            ends.TakeBack(v);
            return;
        }
        v.StartLongJob(job.range, job.rangeTitle);
        JobCursor = r.rangeStart;
        RangeJobUncloned = ends.Made();
        // A drawing stored into an end stays there.
        if (drawn) RangeJobUncloned.Keep(v.currentFrame);
    } else if (arg == 2) {
        if (!CommitUnlessClone(v)) return;
        v.StartLongJob(job.all, job.allTitle);
        JobCursor = r.firstFrame;
    } else if (arg == 0) {
        // The conversion changes the sheet, also while the layout sheet is
        // edited, so the undo copy is of the sheet.
        v.sheetChanged = 1;
        v.PushUndoRecord(v.currentFrame, v.currentFrame, true, false);
        if (v.sheet.size() >= v.SheetBytes()) ApplyInkFunction(v.sheet, v.SheetBytes(), function);
        v.StoreCurrentFrame();
    }
    v.RedrawView();
}

void ClearFrames(CVEL& v, u32 arg) {
    LayerRecord& r = v.Active();
    const u32 changed = v.sheetChanged;
    v.sheetChanged = 1;
    InvalidateLightTable(v);
    if (arg == 0) {
        v.PushUndo();
        (v.layoutEditing ? v.layoutSheet : v.sheet).Fill(BlankPaper);
        v.StoreCurrentFrame();
    } else if (arg == 1 || arg == 2) {
        // Everything the job needs before its first tick is had first: the
        // drawing stored (a job that stops early leaves the frames it did
        // not reach as they are, this one included), no frame outside the
        // range sharing a drawing with one inside, and the blank frame. Out
        // of memory nothing is changed and the notice says so: a clone that
        // storing made an original becomes the clone again. The range's ends
        // are kept apart from it: a job that stops before it clears a frame
        // makes them clones again, and the current frame only when the
        // drawing stored is the one it showed.
        const u32 c = v.currentFrame;
        const bool clone = c <= r.lastFrame && r.isClone[c];
        Uncloning stored(v);
        if (!v.StoreBeforeFrameChange()) {
            v.sheetChanged = changed;
            return;
        }
        if (clone && !r.isClone[c]) stored.MadeOriginal(c);
        Uncloning ends(v);
        bool ready = PrepareClearJob(v);
        if (!ready)
            TellFramesNotChanged(v, "make a blank frame");
        else if (arg == 1)
            ready = UncloneRangeEnds(v, true, ends);
        if (!ready) {
            // The ends are made originals all or none: none here.
            stored.TakeBack(v);
            v.sheetChanged = changed;
            return;
        }
        if (arg == 1) {
            v.StartLongJob(ClearRangeStep, "Clearing frames");
            JobCursor = r.rangeStart;
            if (changed == 1) {
                RangeJobUncloned = ends.Made();
            } else {
                RangeJobUncloned = stored.Made();
                RangeJobUncloned.Append(ends.Made());
            }
        } else {
            v.StartLongJob(ClearAllStep, "Clearing frames");
            JobCursor = r.firstFrame;
            // Every frame is cleared, so no end is uncloned; a current clone
            // stored with the drawing it showed is a clone again when the
            // job stops before it clears a frame.
            RangeJobUncloned = changed == 1 ? ends.Made() : stored.Made();
        }
        v.sheetChanged = 0;
    }
    v.RedrawView();
}

// ------------------------------------------------------------- the range

void CycleRange(CVEL& v) {
    LayerRecord& r = v.Active();
    const u32 e = r.rangeEnd, L = r.rangeEnd - r.rangeStart + 1;
    if (v.layoutEditing || v.FrameCount() + L > MaxFramesPerLayer - 1) return;
    if (!v.StoreBeforeFrameChange()) return;
    // Every copy is made before an entry changes. The range's copies are
    // the same whether its first frame is a clone or has become an original.
    RangeCopy copy;
    Uncloning ends(v);
    if (!ends.Copy(v, r.rangeStart) || (r.lastFrame > e && !ends.Copy(v, e + 1)) ||
        !CopyRange(r, copy)) {
        TellFramesNotChanged(v, "copy the range");
        return;
    }
    ends.Put(v);
    OpenEntries(r, e + 1, L);
    for (u32 i = 0; i < L; i++)
        PutCopy(r, e + 1 + i, copy, i);
    r.rangeEnd += L;
    // The current drawing stays on the sheet: when the copies were put in
    // before it, its number moves with it.
    if (v.currentFrame > e) v.SetCurrentFrame(v.currentFrame + L);
    v.FreeUndoLists();
    InvalidateLightTable(v);
}

void CopyRangeToCurrent(CVEL& v) {
    LayerRecord& r = v.Active();
    const u32 c = v.currentFrame, L = r.rangeEnd - r.rangeStart + 1;
    if (v.layoutEditing || v.FrameCount() + L > MaxFramesPerLayer - 1) return;
    if (!v.StoreBeforeFrameChange()) return;
    // Every copy is made before an entry changes, as for the cycle; the
    // frame after the current one is copied as the original it becomes.
    RangeCopy copy;
    Uncloning ends(v);
    if (!ends.Copy(v, r.rangeStart) || (c < r.lastFrame && !ends.Copy(v, c + 1)) ||
        !CopyRange(r, copy, c < r.lastFrame ? c + 1 : kNoFrame)) {
        TellFramesNotChanged(v, "copy the range");
        return;
    }
    ends.Put(v);
    OpenEntries(r, c + 1, L);
    for (u32 i = 0; i < L; i++) {
        PutCopy(r, c + 1 + i, copy, i);
        if (c + i < r.rangeStart) r.rangeStart++;
        if (c + i <= r.rangeEnd) r.rangeEnd++;
    }
    v.FreeUndoLists();
    InvalidateLightTable(v);
}

void StretchRange(CVEL& v, u32 arg) {
    LayerRecord& r = v.Active();
    const u32 rs = r.rangeStart, re = r.rangeEnd, L = re - rs + 1;
    const u64 hold = u64(arg) + 2, d64 = (u64(arg) + 1) * L;
    if (v.layoutEditing || v.FrameCount() + d64 > MaxFramesPerLayer - 1) return;
    const u32 d = u32(d64);
    if (!v.StoreBeforeFrameChange()) return;
    // The new range is built before anything is written: each drawing held
    // for `hold` frames, its first frame as it was (an original, or a clone
    // of the drawing before it) and the repetitions clones of it. The old
    // entries hand their objects over, so no copies are needed and nothing
    // is freed while an entry still refers to it.
    std::vector<FrameRef> frames(L * hold), thumbs(L * hold);
    std::vector<u32> isClone(L * hold);
    for (u32 g = 0; g < L; g++) {
        const u32 s = rs + g;
        for (u32 k = 0; k < hold; k++) {
            const size_t t = size_t(g) * hold + k;
            frames[t] = r.frames[s];
            thumbs[t] = r.thumbs[s];
            isClone[t] = k > 0 ? 1 : r.isClone[s];
        }
    }
    OpenEntries(r, re + 1, d);
    for (size_t t = 0; t < frames.size(); t++) {
        r.frames[rs + t] = std::move(frames[t]);
        r.thumbs[rs + t] = std::move(thumbs[t]);
        r.isClone[rs + t] = isClone[t];
    }
    r.rangeEnd += d;
    if (v.currentFrame > rs) v.SetCurrentFrame(v.currentFrame + d);
    LoadCurrentFrame(v, true);
    v.FreeUndoLists();
    InvalidateLightTable(v);
}

// ------------------------------------------------- clones and originals

void ForceClone(CVEL& v) {
    LayerRecord& r = v.Active();
    if (!v.StoreBeforeFrameChange()) return;
    const u32 c = v.currentFrame;
    if (c == r.firstFrame || c > r.lastFrame || r.isClone[c]) return;
    for (u32 g = c + 1; g <= r.lastFrame && r.isClone[g]; g++) {
        r.frames[g] = r.frames[c - 1];
        r.thumbs[g] = r.thumbs[c - 1];
    }
    r.MakeClone(c);
    LoadCurrentFrame(v, false);
    v.FreeUndoLists();
    InvalidateLightTable(v);
}

void ForceOriginal(CVEL& v) {
    LayerRecord& r = v.Active();
    if (!v.StoreBeforeFrameChange()) return;
    if (!r.isClone[v.currentFrame]) return;
    if (!v.UncloneFrame(v.currentFrame)) {
        TellFramesNotChanged(v, "copy the drawing");
        return;
    }
    v.FreeUndoLists();
    v.RedrawView();
    InvalidateLightTable(v);
}
