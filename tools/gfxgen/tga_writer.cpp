/*
 * Serialises an 8-bit indexed picture as an uncompressed colour-mapped TGA: an 18-byte header, a
 * 768-byte colour map, then the pixel bytes as given. WriteTGA8 builds the whole file in memory
 * before handing it to WriteFileSafely.
 */
#include "tools/gfxgen/tga_writer.h"

#include "shell/platform/safe_file.h"

namespace gfxgen {

std::vector<u8> EncodeTGA8(int width, int height, const std::vector<u8>& pixels,
                           const std::array<Rgb, 256>& palette) {
    std::vector<u8> out;
    out.reserve(18 + 768 + pixels.size());
    // Writes little-endian and keeps only the low 16 bits, so a width of 800 becomes 0x20, 0x03.
    auto u16 = [&](int v) {
        out.push_back(u8(v & 0xFF));
        out.push_back(u8((v >> 8) & 0xFF));
    };
    out.push_back(0);  // no image ID
    out.push_back(1);  // a colour map follows
    out.push_back(1);  // colour-mapped, uncompressed
    u16(0);            // first entry
    u16(256);          // entries
    out.push_back(24); // bits per entry
    // These two are the picture's x and y origin.
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out.push_back(8);    // bits per pixel
    // Bit 5 marks a top-left origin, so rows are stored top first with no flipping.
    out.push_back(0x20); // top row first
    // TGA stores colour map entries in the order blue, green, red.
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
    }
    // Pixels are appended unchanged, so the caller must supply width*height bytes, top row first.
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

bool WriteTGA8(const std::string& path, int width, int height, const std::vector<u8>& pixels,
               const std::array<Rgb, 256>& palette, std::string* error) {
    const std::vector<u8> data = EncodeTGA8(width, height, pixels, palette);
    return WriteFileSafely(path.c_str(), data.data(), data.size(), error);
}

} // namespace gfxgen
