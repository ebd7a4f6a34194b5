// The long jobs over frames: ink conversion, clearing, deleting and adding
// frames, each one frame per tick while the interface keeps running. The
// job's progress is kept for the top bar; a step ends its job by setting the
// drawing mode again.
//
// Frames are shared through counted references, so a step that takes a
// frame's objects away never frees what a clone or the interface still
// shows: the objects go only when the last entry lets go of them.
#include <cstdio>
#include <cstring>

#include "functions/frame_jobs.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/memory_reserve.h"

u32 JobEnd = 0;
u32 JobBegin = 0;
UnclonedFrames RangeJobUncloned;

void FunctionState::JobStatusText(char* out, size_t size) const {
    if (!out || size == 0) return;
    if (jobPercent == 0)
        std::snprintf(out, size, "%s...", jobTitle);
    else
        std::snprintf(out, size, "%s: %i%% complete", jobTitle, int(jobPercent));
}

// ------------------------------------------------------------- ink rules

namespace {

// Applies rule to every pixel in blocks of a fixed length, which the
// compiler turns into vector code, then to the rest one by one.
template <typename Rule> void ConvertPixels(u8* pixels, size_t n, Rule rule) {
    constexpr size_t kBlock = 64;
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        u8* block = pixels + i;
        for (size_t k = 0; k < kBlock; k++)
            block[k] = rule(block[k]);
    }
    for (; i < n; i++)
        pixels[i] = rule(pixels[i]);
}

} // namespace

void ApplyInkFunction(u8* pixels, size_t n, u32 function) {
    // Range tests without branches, a whole sheet in each tick of an ink
    // job. Blue to black: 128..191 becomes value - 64. Black to blue: 64..126
    // becomes value + 64 (127 is paper, not ink). Clear blue: 128..191
    // becomes paper. Red layout ink and interface values never change.
    switch (function) {
    case 31:
        ConvertPixels(pixels, n, [](u8 p) { return u8(p - (u8(p - 128) < 64 ? 64 : 0)); });
        break;
    case 32:
        ConvertPixels(pixels, n, [](u8 p) { return u8(p + (u8(p - 64) < 63 ? 64 : 0)); });
        break;
    default:
        ConvertPixels(pixels, n, [](u8 p) { return u8(p - 128) < 64 ? u8(BlankPaper) : p; });
        break;
    }
}

// ------------------------------------------------------- shared job pieces

namespace {

// Progress after the cursor has advanced. The range form runs one frame
// ahead of the all form.
u32 RangePercent(const LayerRecord& r) {
    return ((JobCursor - r.rangeStart) * 100 + 100) / (r.rangeEnd - r.rangeStart + 1);
}
u32 AllPercent(const LayerRecord& r) {
    return JobCursor * 100 / (r.lastFrame - r.firstFrame + 1);
}

void QueueWholeView(CVEL& v) {
    v.AddDirtyRect(0, 0, i32(viewWidth), i32(viewHeight), true);
}

// The blank template packed once per job: each new blank frame is a copy of
// its few packed bytes instead of another pass over the whole sheet.
CPackedFrame blankFrame, blankThumb;

bool PackBlankTemplate(CVEL& v) {
    const u32 n = v.SheetBytes();
    const PixelBuffer& paper = v.BlankSheet();
    if (paper.size() < n || paper.size() < kThumbBytes) return false;
    return blankFrame.Pack(paper, n) && blankThumb.Pack(paper, kThumbBytes);
}

// A new blank original: the frame from the blank template, its thumbnail
// from 1620 bytes of it. false (nothing made) when memory ran out.
bool MakeBlankObjects(CVEL& v, FrameRef& frame, FrameRef& thumb, bool firstOfJob) {
    if ((firstOfJob || blankFrame.rawSize != v.SheetBytes() || !blankThumb.data) &&
        !PackBlankTemplate(v))
        return false;
    FrameRef f = FrameRef::Make(), t = FrameRef::Make();
    if (!f || !t || !f->CopyFrom(blankFrame) || !t->CopyFrom(blankThumb)) return false;
    frame = f;
    thumb = t;
    return true;
}

// The end of the ink and clear jobs: the sheet shows what its frame now
// holds, the drawing mode returns and the whole view is redrawn.
void EndFrameJob(CVEL& v, bool range, bool clear) {
    LayerRecord& r = v.Active();
    RangeJobUncloned.count = 0;
    if (!range || v.IsFrameInRange(v.currentFrame)) {
        if (clear) {
            v.sheet.Fill(BlankPaper);
        } else if (v.currentFrame <= r.lastFrame && r.frames[v.currentFrame]) {
            r.frames[v.currentFrame]->Unpack(v.sheet, v.sheet.size());
        }
    }
    v.AppMode = AppModeDrawing;
    InvalidateLightTable(v);
    QueueWholeView(v);
}

// An ink or clear job that ran out of memory at frame c stops there: the
// sheet shows what the current frame now holds (the starter stored the
// drawing before the job began), and the notice says how many of the job's
// frames came before c. `verb` and `done` name the job's work, `others` what
// the frames from c on kept. A job stopped at its first frame changed none,
// and the clones its starter made originals (a range's ends, a current frame
// stored) become the clones they were; one that changed a frame keeps them
// originals, so no frame outside the range shares it.
void StopFrameJob(CVEL& v, bool range, u32 c, const char* heading, const char* verb,
                  const char* done, const char* others) {
    LayerRecord& r = v.Active();
    const u32 first = range ? r.rangeStart : r.firstFrame;
    const u32 last = range ? r.rangeEnd : r.lastFrame;
    if (c == first && RangeJobUncloned.count) TakeBackUncloning(v, RangeJobUncloned);
    EndFrameJob(v, range, false);
    char text[200];
    std::snprintf(text, sizeof text,
                  "Not enough memory to %s every frame; %u of %u frames were %s, the others %s.",
                  verb, unsigned(c - first), unsigned(last - first + 1), done, others);
    v.ShowNotice(heading, text);
}

// Converts the original frame c into new packed objects first and hands
// their pictures to the frame's own objects only once both are made, so its
// clones show the result through them and the frame and its thumbnail change
// together or not at all. false, with the frame as it was, when memory ran
// out.
bool ConvertFrame(CVEL& v, u32 c, u32 function) {
    LayerRecord& r = v.Active();
    const u32 n = v.SheetBytes();
    // A damaged picture is left as it is rather than packed back broken.
    if (r.frames[c]->rawSize != n || !r.frames[c]->Unpack(v.unpackBuffer, n)) return true;
    ApplyInkFunction(v.unpackBuffer, n, function);
    CPackedFrame frame, thumb;
    if (!frame.Pack(v.unpackBuffer, n)) return false;
    BuildThumbnail(v.unpackBuffer, sheetWidth, sheetHeight, v.thumbBuild);
    if (!thumb.Pack(v.thumbBuild, kThumbBytes)) return false;
    if (!r.thumbs[c]) {
        r.thumbs[c] = FrameRef::Make();
        if (!r.thumbs[c]) return false;
    }
    r.frames[c]->TakePicture(frame);
    r.thumbs[c]->TakePicture(thumb);
    return true;
}

// One frame of an ink job: originals are converted in place (their clones
// show the result through them); a clone's tick does nothing.
u32 InkStep(u32 function, bool range) {
    CVEL& v = *theProgram;
    LayerRecord& r = v.Active();
    const u32 c = JobCursor;
    const u32 last = range ? r.rangeEnd : r.lastFrame;
    if (c <= last && c <= r.lastFrame && !r.isClone[c] && r.frames[c] &&
        v.unpackBuffer.size() >= v.SheetBytes()) {
        if (!memory_reserve::RoomToGoOn() || !ConvertFrame(v, c, function)) {
            StopFrameJob(v, range, c, "Converting stopped", "convert", "converted",
                         "are as they were");
            return 1;
        }
    }
    JobCursor = c + 1;
    if (JobCursor > last) EndFrameJob(v, range, false);
    v.jobPercent = range ? RangePercent(r) : AllPercent(r);
    return 1;
}

// Clears frame c of a clear job into new blank objects of its own, clone or
// not, so a frame is either wholly cleared or left as it was, and a clone of
// it that the job has not reached yet keeps the drawing it showed. The blank
// comes from the blank template, never from a scratch buffer that the tick's
// drawing may use. false, with the frame as it was, when memory ran out.
bool ClearFrame(CVEL& v, u32 c) {
    LayerRecord& r = v.Active();
    FrameRef frame, thumb;
    if (!MakeBlankObjects(v, frame, thumb, false)) return false;
    // The old objects stay alive while a clone still holds them.
    r.frames[c] = frame;
    r.thumbs[c] = thumb;
    r.isClone[c] = 0;
    return true;
}

// A clear job that ran out of memory at frame c: the frames from c on keep
// their drawings.
void StopClearJob(CVEL& v, bool range, u32 c) {
    LayerRecord& r = v.Active();
    const u32 first = range ? r.rangeStart : r.firstFrame;
    // A clone of a cleared frame keeps the drawing it showed, now as an
    // original.
    if (c > first && r.isClone[c] && r.frames[c] != r.frames[c - 1]) r.isClone[c] = 0;
    StopFrameJob(v, range, c, "Clearing stopped", "clear", "cleared", "keep their drawings");
}

// One frame of a clear job.
u32 ClearStep(bool range) {
    CVEL& v = *theProgram;
    LayerRecord& r = v.Active();
    const u32 c = JobCursor;
    const u32 last = range ? r.rangeEnd : r.lastFrame;
    if (c <= last && c <= r.lastFrame && (!memory_reserve::RoomToGoOn() || !ClearFrame(v, c))) {
        StopClearJob(v, range, c);
        return 1;
    }
    JobCursor = c + 1;
    if (JobCursor > last) EndFrameJob(v, range, true);
    v.jobPercent = range ? RangePercent(r) : AllPercent(r);
    return 1;
}

// Takes the block JobBegin..JobEnd out of the active layer. Its entries are
// dropped only here, so until then every frame of the block, and every clone
// sharing a drawing with it, still shows its picture.
void CloseDeletedBlock(CVEL& v) {
    LayerRecord& r = v.Active();
    u32 begin = JobBegin, end = JobEnd;
    if (end > r.lastFrame) end = r.lastFrame;
    if (begin == 0 && end >= r.lastFrame) begin = 1; // one frame always remains
    if (begin <= end) {
        const u32 n = end - begin + 1;
        for (u32 s = end + 1; s <= r.lastFrame; s++) {
            const u32 d = begin + (s - end - 1);
            r.frames[d] = r.frames[s];
            r.thumbs[d] = r.thumbs[s];
            r.isClone[d] = r.isClone[s];
        }
        for (u32 i = r.lastFrame + 1 - n; i <= r.lastFrame; i++)
            r.ClearEntry(i);
        r.lastFrame -= n;
        if (r.rangeStart >= end + 1) r.rangeStart -= n;
        if (r.rangeEnd >= end + 1) r.rangeEnd -= n;
        // A clone whose drawing went with the block keeps showing it as an
        // original (the clones after it share its objects already).
        if (begin <= r.lastFrame && r.isClone[begin] &&
            (begin == 0 || r.frames[begin] != r.frames[begin - 1] ||
             r.thumbs[begin] != r.thumbs[begin - 1]))
            r.isClone[begin] = 0;
    }
    if (v.currentFrame > r.lastFrame) v.SetCurrentFrame(r.lastFrame);
    if (r.rangeStart > r.lastFrame) r.rangeStart = r.lastFrame;
    if (r.rangeEnd > r.lastFrame) r.rangeEnd = r.lastFrame;
    LoadCurrentFrame(v, true);
    v.sheetChanged = 0;
    InvalidateLightTable(v);
    v.AppMode = AppModeDrawing;
    v.FreeUndoLists();
}

} // namespace

bool PrepareClearJob(CVEL& v) {
    FrameRef frame, thumb;
    return MakeBlankObjects(v, frame, thumb, true);
}

// ------------------------------------------------------------------ steps

u32 BlueToBlackRangeStep() {
    return InkStep(31, true);
}
u32 BlueToBlackAllStep() {
    return InkStep(31, false);
}
u32 BlackToBlueRangeStep() {
    return InkStep(32, true);
}
u32 BlackToBlueAllStep() {
    return InkStep(32, false);
}
u32 ClearBlueRangeStep() {
    return InkStep(33, true);
}
u32 ClearBlueAllStep() {
    return InkStep(33, false);
}
u32 ClearRangeStep() {
    return ClearStep(true);
}
u32 ClearAllStep() {
    return ClearStep(false);
}

u32 DeleteFramesStep() {
    CVEL& v = *theProgram;
    JobCursor = JobCursor + 1;
    if (JobCursor > JobEnd) CloseDeletedBlock(v);
    v.jobPercent = JobEnd == 0 ? 100 : JobCursor * 100 / JobEnd;
    return 1;
}

u32 AddFramesStep() {
    CVEL& v = *theProgram;
    LayerRecord& r = v.Active();
    const u32 i = JobEnd;
    // The new frames sit after lastFrame until the job ends; an index that
    // is not past the layer's frames, or past the limit, makes nothing.
    bool stop = i <= r.lastFrame || i >= MaxFramesPerLayer;
    bool outOfMemory = false;
    if (!stop && i < JobCursor) {
        FrameRef frame, thumb;
        if (memory_reserve::RoomToGoOn() &&
            MakeBlankObjects(v, frame, thumb, i == r.lastFrame + 1)) {
            r.frames[i] = frame;
            r.thumbs[i] = thumb;
            r.isClone[i] = 0;
            JobEnd = i + 1;
        } else {
            stop = outOfMemory = true; // keep what was made
        }
    }
    if (JobEnd >= JobCursor || keyState[kKeyEsc]) stop = true;
    if (stop) {
        KeyQueue::Consume(kKeyEsc);
        const u32 wanted = JobCursor > r.lastFrame + 1 ? JobCursor - (r.lastFrame + 1) : 0;
        const u32 made = JobEnd > r.lastFrame + 1 ? JobEnd - (r.lastFrame + 1) : 0;
        if (made) {
            if (r.rangeEnd == r.lastFrame) r.rangeEnd = JobEnd - 1;
            r.lastFrame = JobEnd - 1;
        }
        InvalidateLightTable(v);
        v.AppMode = AppModeDrawing;
        v.FreeUndoLists();
        if (outOfMemory) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Not enough memory to add every frame; %u of %u frames were added.",
                          unsigned(made), unsigned(wanted));
            v.ShowNotice("Adding frames stopped", text);
        }
    }
    v.jobPercent = JobCursor == 0 ? 100 : JobEnd * 100 / JobCursor;
    return 1;
}
