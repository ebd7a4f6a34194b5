// The function executor's share of the central object: the running long
// job, stepped once per tick while the application is in its long-job mode.
#pragma once
#include <cstddef>

#include "shell/types.h"

using JobStep = u32 (*)();

struct FunctionState {
    // The layer that was active before the last change of layer (B at the
    // start, so that Tab goes there first), and the visible flags that
    // "Toggle Layers" brings back.
    u32 lastActiveLayer = 1;
    u8 savedLayerVisible[6] = {1, 1, 1, 1, 1, 1};

    JobStep JobStepFn = nullptr;
    char jobTitle[128] = {};
    u32 jobPercent = 0;

    // What the top bar shows of the running job: "<title>..." while the
    // percentage is 0, else "<title>: <percent>% complete". Always
    // terminated within size (cut when it does not fit).
    void JobStatusText(char* out, size_t size) const;
};

// The job's running index; the last frame it processes (or, for adding
// frames, the next frame to make); the first frame of the block a deleting
// job removes. What each holds is up to the step.
extern u32 JobCursor;
extern u32 JobEnd;
extern u32 JobBegin;

// The long frame operations that dialogs start; null until they are built.
extern JobStep mergeLayersStep;
extern JobStep resizeSheetStep;
