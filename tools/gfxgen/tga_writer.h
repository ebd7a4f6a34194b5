// Writes an 8-bit colour-mapped TGA picture (type 1, top row first) with a
// 256-entry colour map of 24-bit entries.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "shell/types.h"
#include "tools/gfxgen/palette.h"

namespace gfxgen {

std::vector<u8> EncodeTGA8(int width, int height, const std::vector<u8>& pixels,
                           const std::array<Rgb, 256>& palette);
// false with error filled when the file cannot be written.
bool WriteTGA8(const std::string& path, int width, int height, const std::vector<u8>& pixels,
               const std::array<Rgb, 256>& palette, std::string* error);

} // namespace gfxgen
