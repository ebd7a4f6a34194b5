// Key marks: one flag per layer and frame index (all 9999 indices, not only
// the layer's frames), and key mode, in which flipping and the light table
// go from key to key.
#pragma once
#include "sheet/sheet_pixel.h"
#include "shell/types.h"

extern u8 KeyMarks[kLayerCount][MaxFramesPerLayer]; // 1 marks a key
extern u32 KeyMode;

// Out-of-range layers or frames change nothing; the searches then find none.
void ClearKeys(u32 layer); // also switches key mode off
void ToggleKey(u32 layer, i32 frame);
// Frames inserted at frame: marks from frame on move n later (marks pushed
// past 9998 are lost) and the mark at frame is cleared.
void ShiftKeysRight(u32 layer, i32 frame, i32 n);
// n frames deleted at frame: mark[i] = mark[i + n] for i = frame..9998 - n;
// the last n marks keep their values.
void ShiftKeysLeft(u32 layer, i32 frame, i32 n);
// Nearest key before / after frame, wrapping over 0..9998; frame itself
// when no other key exists.
i32 PrevKeyWrap(u32 layer, i32 frame);
i32 NextKeyWrap(u32 layer, i32 frame);
// Nearest key before / after frame without wrapping; -1 when none.
i32 PrevKey(u32 layer, i32 frame);
i32 NextKey(u32 layer, i32 frame);
