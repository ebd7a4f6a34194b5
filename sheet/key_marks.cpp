/*
 * Keeps one mark byte per layer and frame index in a global table, edited by toggling, clearing a
 * layer and shifting marks when frames are inserted or deleted. Searches scan for the nearest byte
 * equal to 1 before or after a frame, either wrapping over all indices or stopping at the ends.
 */
#include "sheet/key_marks.h"

#include <cstring>

u8 KeyMarks[kLayerCount][MaxFramesPerLayer];
u32 KeyMode;

namespace {

constexpr i32 kFrames = i32(MaxFramesPerLayer);

bool ValidLayer(u32 layer) {
    return layer < kLayerCount;
}
bool ValidFrame(i32 frame) {
    return frame >= 0 && frame < kFrames;
}

} // namespace

void ClearKeys(u32 layer) {
    if (ValidLayer(layer)) std::memset(KeyMarks[layer], 0, sizeof KeyMarks[layer]);
    KeyMode = 0;
}

void ToggleKey(u32 layer, i32 frame) {
    if (!ValidLayer(layer) || !ValidFrame(frame)) return;
    KeyMarks[layer][frame] = KeyMarks[layer][frame] == 0 ? 1 : 0;
}

void ShiftKeysRight(u32 layer, i32 frame, i32 n) {
    if (!ValidLayer(layer) || !ValidFrame(frame) || n < 0) return;
    u8* mark = KeyMarks[layer];
    // Copies downward from the last index so each source is read before it is overwritten.
    for (i32 i = kFrames - 1; i >= frame + n && i - n >= 0; i--)
        mark[i] = mark[i - n];
    mark[frame] = 0;
}

void ShiftKeysLeft(u32 layer, i32 frame, i32 n) {
    if (!ValidLayer(layer) || !ValidFrame(frame) || n < 0) return;
    u8* mark = KeyMarks[layer];
    // Copies upward, so each source is read before it is overwritten.
    for (i32 i = frame; i <= kFrames - 1 - n; i++)
        mark[i] = mark[i + n];
}

i32 PrevKeyWrap(u32 layer, i32 frame) {
    if (!ValidLayer(layer) || !ValidFrame(frame)) return frame;
    for (i32 step = 1; step < kFrames; step++) {
        // Adding kFrames keeps the operand non-negative, so frame 0 at step 1 gives the last
        // index.
        i32 i = (frame - step + kFrames) % kFrames;
        if (KeyMarks[layer][i] == 1) return i;
    }
    return frame;
}

i32 NextKeyWrap(u32 layer, i32 frame) {
    if (!ValidLayer(layer) || !ValidFrame(frame)) return frame;
    for (i32 step = 1; step < kFrames; step++) {
        i32 i = (frame + step) % kFrames;
        if (KeyMarks[layer][i] == 1) return i;
    }
    return frame;
}

i32 PrevKey(u32 layer, i32 frame) {
    if (!ValidLayer(layer)) return -1;
    // A frame past the end starts the scan at the last index.
    if (frame > kFrames) frame = kFrames;
    for (i32 i = frame - 1; i >= 0; i--)
        if (KeyMarks[layer][i] == 1) return i;
    return -1;
}

i32 NextKey(u32 layer, i32 frame) {
    if (!ValidLayer(layer)) return -1;
    if (frame < -1) frame = -1;
    for (i32 i = frame + 1; i < kFrames; i++)
        if (KeyMarks[layer][i] == 1) return i;
    return -1;
}
