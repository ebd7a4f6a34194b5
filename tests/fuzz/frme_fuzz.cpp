// The "FRME" chunk reader and the decoder behind it, fed damaged files: the
// first two bytes choose the picture size the chunk must hold, the rest is
// the file. Accepted chunks must unpack to exactly that size; every decode
// is bounded by its destination, which is allocated to the byte so that the
// sanitizer sees any write past it, and agrees with the stream's measure.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sheet/packed_frame.h"

namespace {

FILE* OpenBytes(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (f && size) std::fwrite(data, 1, size, f);
    if (f) std::rewind(f);
    return f;
}

std::vector<uint8_t> ChunkOf(const std::vector<uint8_t>& raw) {
    CPackedFrame frame;
    frame.Pack(raw.data(), uint32_t(raw.size()));
    std::vector<uint8_t> out = {uint8_t(raw.size()), uint8_t(raw.size() >> 8), 'F', 'R', 'M', 'E'};
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(frame.packedSize >> (8 * i)));
    out.insert(out.end(), frame.data, frame.data + frame.packedSize);
    return out;
}

} // namespace

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    std::vector<uint8_t> blank(1620, 127), drawing(60 * 40, 127), mixed;
    for (size_t i = 0; i < drawing.size(); i++)
        if ((i * 7) % 13 < 3) drawing[i] = uint8_t(64 + i % 60);
    for (int i = 0; i < 300; i++)
        mixed.push_back(uint8_t(i % 5 ? i : 150));
    seeds.push_back(ChunkOf(blank));
    seeds.push_back(ChunkOf(drawing));
    seeds.push_back(ChunkOf(mixed));
    seeds.push_back(ChunkOf({}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t expected = data[0] | uint32_t(data[1]) << 8;
    data += 2;
    size -= 2;

    FILE* f = OpenBytes(data, size);
    if (!f) return 0;
    CPackedFrame frame;
    if (frame.ReadFRME(f, expected)) {
        if (frame.rawSize != expected) __builtin_trap();
        // One byte more than the picture, never an empty vector's null.
        std::vector<uint8_t> exact(size_t(expected) + 1);
        if (!frame.Unpack(exact.data(), expected)) __builtin_trap();
        // Into a larger buffer: the bytes past the picture stay untouched.
        std::vector<uint8_t> roomy(size_t(expected) + 40, 0xA5);
        if (!frame.Unpack(roomy.data(), roomy.size())) __builtin_trap();
        for (size_t i = expected; i < roomy.size(); i++)
            if (roomy[i] != 0xA5) __builtin_trap();
        // A second chunk may follow in the same file.
        CPackedFrame next;
        next.ReadFRME(f, expected);
    }
    std::fclose(f);

    // The decoder alone, on arbitrary bytes, into a destination that is
    // usually too small.
    CPackedFrame raw;
    raw.data = new uint8_t[size ? size : 1];
    if (size) std::memcpy(raw.data, data, size);
    raw.packedSize = uint32_t(size);
    raw.rawSize = expected; // what a frame would claim; the stream may lie
    uint8_t* dest = new uint8_t[expected ? expected : 1];
    const bool unpacked = raw.Unpack(dest, expected);
    delete[] dest;
    // Measuring the stream tells what unpacking it does: it decodes whole
    // within the destination exactly when the measure says so. (The
    // animation readers' fuzz targets measure pictures instead of
    // unpacking them.)
    uint64_t produced = 0;
    const bool whole = CPackedFrame::MeasureStream(raw.data, raw.packedSize, &produced);
    if (unpacked != (whole && produced <= expected)) __builtin_trap();
    return 0;
}
