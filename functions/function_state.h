// The function executor's share of the central object: the running long
// job, stepped once per tick while the application is in its long-job mode.
#pragma once
#include "shell/types.h"

using JobStep = u32 (*)();

struct FunctionState {
    JobStep JobStepFn = nullptr;
    char jobTitle[128] = {};
    u32 jobPercent = 0;
};

// The job's running index.
extern u32 JobCursor;

// The long frame operations that dialogs start; null until they are built.
extern JobStep mergeLayersStep;
extern JobStep resizeSheetStep;
