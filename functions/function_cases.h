// The bodies of the numbered functions, grouped by job, each run by the one
// executor (executor.cpp) from its case of the function number.
#pragma once
#include "shell/types.h"

class CVEL;

// Flipping, range markers and keys: 6, 7, 14, 15, 50 to 53, 70, 71, 86, 87,
// 130 to 132.
void StepBack(CVEL& vel, u32 skipClones);
void StepForward(CVEL& vel, u32 skipClones);
void GotoRangeEnd(CVEL& vel, bool end);
void MoveRangeMarker(CVEL& vel, u32 function, u32 arg);
void ChangeKeys(CVEL& vel, u32 function);

// Undo (37) and redo (38).
void UndoOrRedo(CVEL& vel, bool redo);

// Layers: 110 to 122 and 124 to 128.
void LayerFunction(CVEL& vel, u32 function);

// Display toggles, pen and light presets and zoom steps: 22 to 26, 43 to 47,
// 58, 63 to 65, 67, 77 to 79, 97 to 102, 109, 136 to 143.
void PresetOrViewFunction(CVEL& vel, u32 function, u32 arg);

// Tests watch the executor through this: it sees every call first, and when
// it returns true the call goes no further. Null outside tests.
extern bool (*functionCallHook)(u32 functionNumber, u32 arg);
