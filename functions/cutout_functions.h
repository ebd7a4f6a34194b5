// The cutout functions: the lasso starts, the pointer operations on a held
// cutout, its frame steps, the mirror and ink changes pushed onto the
// transform history, the history steps, putting it away and fetching it.
#pragma once
#include "shell/types.h"

class CVEL;

// Functions 12, 13, 20, 21, 27, 28, 35, 36, 48, 49, 55 to 57, 59 to 62, 66,
// 103 and 104.
void CutoutFunction(CVEL& vel, u32 function, u32 arg);
// The cutout part of "Escape" (41): a held cutout is put away, its still
// frames kept for "Get Cutout Back".
void PutCutoutAway(CVEL& vel);
// The long job's step: one transformed cutout frame per tick.
u32 TransformCutoutJobStep();
