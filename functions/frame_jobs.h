// The frame-editing functions and the long jobs that step through frames.
// The functions that work on one frame finish within their call; those on
// the range or on all frames prepare a job that the long-job mode runs one
// frame per tick.
#pragma once
#include "functions/function_state.h"
#include <cstddef>

#include "sheet/packed_frame.h"
#include "sheet/sheet_pixel.h"
#include "shell/types.h"

class CVEL;

// ---- the frame-editing functions, on the active layer
void AddCloneFrame(CVEL& v);
void AddBlankFrame(CVEL& v, u32 arg);
void DeleteFrame(CVEL& v, u32 arg);
void ConvertInk(CVEL& v, u32 function, u32 arg); // Blue to Black, Black to Blue, Clear Blue
void ClearFrames(CVEL& v, u32 arg);
void CycleRange(CVEL& v);
void StretchRange(CVEL& v, u32 arg);
void CopyRangeToCurrent(CVEL& v);
void ForceClone(CVEL& v);
void ForceOriginal(CVEL& v);

// ---- helpers the frame functions share
// Unpacks the current frame of the active layer into the sheet and its
// thumbnail into the live thumbnail (blank paper for a frame that is not
// there), then redraws the view, dropping what was queued before when
// dropQueued is set.
void LoadCurrentFrame(CVEL& v, bool dropQueued = true);
// The light table shows other frames of the active layer: rebuild it.
void InvalidateLightTable(CVEL& v);

// Frames of the active layer that a function made originals out of the
// clones they were, in the order made, and the live thumbnail of before.
struct UnclonedFrames {
    static constexpr u32 kMost = 3;
    u32 frames[kMost] = {};
    u32 count = 0;
    u8 liveThumb[kThumbBytes] = {};
    // Leaves frame an original.
    void Keep(u32 frame) {
        u32 n = 0;
        for (u32 i = 0; i < count; i++)
            if (frames[i] != frame) frames[n++] = frames[i];
        count = n;
    }
    // Adds those made after these.
    void Append(const UnclonedFrames& later) {
        for (u32 i = 0; i < later.count && count < kMost; i++)
            frames[count++] = later.frames[i];
    }
};
// Makes each of them the clone it was, newest first, and puts back the live
// thumbnail: a clone holds the very objects of the frame before it, and
// making a frame an original changes only the entries from it on. Empties
// the list.
void TakeBackUncloning(CVEL& v, UnclonedFrames& made);
// The clones that the starter of a range job made originals: the range's
// ends, so that no frame outside the range shares a drawing with one inside,
// and a current frame stored with the drawing it showed (never one stored
// with a drawing of its own). A job that stops before it changed any frame
// makes them the clones they were; the end of the job lets the list go.
extern UnclonedFrames RangeJobUncloned;

// Converts n pixels in place by the rule of an ink function: 31 blue to
// black, 32 black to blue, any other clears blue.
void ApplyInkFunction(u8* pixels, size_t n, u32 function);

// ---- the long-job steps, one frame per call, through theProgram
u32 BlueToBlackRangeStep();
u32 BlueToBlackAllStep();
u32 BlackToBlueRangeStep();
u32 BlackToBlueAllStep();
u32 ClearBlueRangeStep();
u32 ClearBlueAllStep();
u32 ClearRangeStep();
u32 ClearAllStep();
// Packs the blank template a clear job copies its frames from and makes one
// blank frame of it: false when memory ran out, and no clear job can run.
bool PrepareClearJob(CVEL& v);
// Removes JobBegin..JobEnd, one frame per tick from JobCursor.
u32 DeleteFramesStep();
// The quick save of function 105: the animation as a six-layer file to
// QuickSavePath, up to 32 frames per tick; a failure shows its reason.
u32 SaveKELStep();
// Gives up a quick save under way; the previous file stays.
void AbandonQuickSave();
// Makes blank frames from JobEnd until there are JobCursor frames; Esc
// stops it early keeping what was made.
u32 AddFramesStep();

// ---- the sheet resize and the layer merge (sheet_jobs.cpp)
// The frame part of a layer, where a merge builds its result.
struct MergeRecord {
    FrameRef frames[MaxFramesPerLayer];
    FrameRef thumbs[MaxFramesPerLayer];
    u32 isClone[MaxFramesPerLayer] = {};
    u32 firstFrame = 0, lastFrame = 0;
    // Lets go of every object and entry.
    void Clear();
};
extern u32 MergeSourceLayer, MergeTargetLayer;
extern MergeRecord MergeResult;

u32 MaxU32(u32 a, u32 b);
// Builds the thumbnail of table.frames[index] into table.thumbs[index];
// false when memory ran out.
bool MakeThumbnailOf(CVEL& v, MergeRecord& table, u32 index);
// Fits every frame of every layer, then the layout sheet, from the sheet
// size to width x height by ResizeMethod (1 scale with quality, 2 scale
// fast, 3 crop or centre). Every buffer takes the new size at once; false,
// with nothing changed and no job started, when memory runs out. The new
// frames are put in only when every one is made: a job that runs out of
// memory partway gives up with a notice and leaves the animation, its size
// and the undo lists as they were.
bool StartSheetResize(CVEL& v, u32 width, u32 height);
u32 ResizeSheetStep();
// Lays MergeSourceLayer onto MergeTargetLayer; Esc cancels.
u32 MergeLayersStep();
// Releases what an unfinished resize or merge holds (at shutdown).
void ReleaseLayerJobs();
