// The 8-bit pixel model shared by every drawing surface, frame, cutout and
// thumbnail, and the fixed sizes of the frame store.
#pragma once
#include "shell/types.h"

// 0..63 interface colours, 64..127 black ink, 128..191 blue ink,
// 192..255 red layout ink; the low 6 bits are the shade, 63 being paper.
using SheetPixel = u8;

constexpr SheetPixel BlankPaper = 127;
constexpr SheetPixel BluePaper = 191;
constexpr SheetPixel RedPaper = 255;

constexpr u32 kLayerCount = 6;
constexpr u32 MaxFramesPerLayer = 9999;
// A frame index that names no frame (render cache markers use it).
constexpr u32 kNoFrame = 10000;

constexpr u32 kThumbWidth = 45;
constexpr u32 kThumbHeight = 36;
constexpr u32 kThumbBytes = kThumbWidth * kThumbHeight; // 1620

inline u8 InkGroup(u8 v) {
    return v & 192;
}
inline u8 Shade(u8 v) {
    return v & 63;
}
inline bool IsBlackInk(u8 v) {
    return v >= 64 && v <= 127;
}
inline bool IsBlueInk(u8 v) {
    return v >= 128 && v <= 191;
}
