// Arbitrary bytes through the TGA reader of every kind: it must never read
// or write outside its buffers, and a result must have width * height * 3
// bytes.
#include <cstdint>
#include <vector>

#include "filereq/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const u8* p = theImageFile.DecodeTGA(data, size);
    if (p) {
        volatile u8 sink = 0;
        const size_t n = size_t(theImageFile.width) * theImageFile.height * 3;
        for (size_t i = 0; i < n; ++i)
            sink ^= p[i];
        (void)sink;
    }
    return 0;
}

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    // Run-length 32-bit with alpha, raw 16-bit, 1-bit grey, grey with alpha.
    seeds.push_back({0,    0, 10, 0, 0,   0,    0, 0, 0, 0, 0, 0, 3, 0,   2, 0, 32, 0x28,
                     0x82, 1, 2,  3, 128, 0x02, 4, 5, 6, 0, 7, 8, 9, 255, 1, 1, 1,  1});
    seeds.push_back({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0, 0xFF, 0x7F, 0, 0x80});
    seeds.push_back({0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 2, 0, 1, 0x20, 0xAA, 0x80, 0x55, 0});
    seeds.push_back({0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 16, 0x08, 0x82, 7, 100});
    // Colour-mapped with a 16-bit map.
    seeds.push_back(
        {0, 1, 1, 0, 0, 2, 0, 16, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 0x00, 0x7C, 0xE0, 0x03, 1, 0});
}
