// The pixel work of bringing pictures in as frames or as the layout sheet and
// of writing frames out as pictures, apart from the requester screens that
// drive it. Pictures are blue, green, red bytes per pixel.
#pragma once
#include <cstddef>
#include <string>

#include "shell/types.h"

// Lays a top-row-first picture of iw x ih pixels into a W x H canvas (also
// top row first, 3 bytes per pixel) in each direction on its own: a smaller
// picture is centred on white, a larger one gives its middle.
void FitPictureToSheet(const u8* picture, u32 iw, u32 ih, u8* canvas, u32 W, u32 H);

// Frame import: each pixel becomes blue ink by its darkest channel (128
// darkest to 191 lightest), the lightest shade becoming paper.
void BlueInkFromPicture(const u8* canvas, size_t count, u8* sheet);

// Layout import: each pixel becomes red layout ink by its brightest channel,
// the contrast stretched so that the darkest pixel (when darker than the
// reference, the brightest channel of the darkest red ink) becomes the
// darkest red; white becomes paper.
void LayoutFromPicture(const u8* canvas, size_t count, u8* sheet, u8 reference);

// Export: the W x H sheet pixels in the colours of `palette` (red, green,
// blue per entry) as a picture of bottom row first, as CImageFile::Save
// takes it.
void PictureFromSheet(const u8* sheet, u32 W, u32 H, const u8* palette, u8* picture);

// The file of one exported frame: folder, base name, the number with at
// least `digits` digits (leading zeros), '.', type. The base name and type
// are taken as they stand.
std::string SequenceFileName(const std::string& folder, const std::string& base, int digits,
                             u32 number, const std::string& type);

// The frame index (0-based) an imported file of number n takes, for files
// fromNumber onwards placed from the 1-based frame importAt; -1 when that
// frame lies outside the layer's `frameLimit` frames or n is before
// fromNumber.
long ImportFrameIndex(u32 n, u32 fromNumber, u32 importAt, u32 frameLimit);
