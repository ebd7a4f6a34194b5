// Arbitrary bytes through the 8-bit TGA reader: it must never read or write
// outside its buffers, and a result must have exactly width * height bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "filereq/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const u8* p = theImageFile.DecodeTGA8(data, size);
    if (p) {
        volatile u8 sink = 0;
        const size_t n = size_t(theImageFile.width) * theImageFile.height;
        for (size_t i = 0; i < n; ++i)
            sink ^= p[i];
        (void)sink;
    }
    return 0;
}

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    // A 3 x 2 run-length colour-mapped picture and a raw grey one.
    std::vector<uint8_t> rle = {0, 1, 9, 0, 0, 2, 0, 24, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0x20};
    for (int i = 0; i < 6; ++i)
        rle.push_back(uint8_t(40 * i));
    for (uint8_t b : {0x83, 1, 0x01, 0, 1})
        rle.push_back(b);
    seeds.push_back(rle);
    std::vector<uint8_t> grey = {0, 0, 3, 0, 0, 0, 0, 8, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0};
    for (uint8_t b : {1, 2, 3, 4})
        grey.push_back(b);
    seeds.push_back(grey);
}
