// The "FRME" chunk reader and the decoder behind it, fed damaged files: the
// first two bytes choose the picture size the chunk must hold, the rest is
// the file. Accepted chunks must unpack to exactly that size and to what a
// plain decoding of their stream gives; so must any stream the decoder
// takes whole, and no decode writes past the picture (see unpack_check.h).
// Measuring a stream, alone or side by side with others, gives what a
// plain decoding of it gives.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sheet/packed_frame.h"
#include "tests/fuzz/unpack_check.h"
#include "tests/harness/plain_runs.h"

namespace {

FILE* OpenBytes(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (f && size) std::fwrite(data, 1, size, f);
    if (f) std::rewind(f);
    return f;
}

// A chunk holding stream, for a picture of raw bytes.
std::vector<uint8_t> StreamChunk(uint32_t raw, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out = {uint8_t(raw), uint8_t(raw >> 8), 'F', 'R', 'M', 'E'};
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(stream.size() >> (8 * i)));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> ChunkOf(const std::vector<uint8_t>& raw) {
    CPackedFrame frame;
    frame.Pack(raw.data(), uint32_t(raw.size()));
    return StreamChunk(uint32_t(raw.size()),
                       std::vector<uint8_t>(frame.data, frame.data + frame.packedSize));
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
    // Streams long enough to be measured side by side (128 bytes), lengths
    // just below, on and above that, and long ones.
    uint32_t seed = 0;
    for (uint32_t length : {127, 128, 129, 130, 131, 255, 256, 257, 700})
        seeds.push_back(StreamChunk(1000, plain_runs::Stream(length, 1000, seed++)));
    // Runs and literals of every length the decoder may write in its own
    // way, in the middle of a picture and at its end; the longest run and
    // several of them in the largest picture.
    for (auto& stream : plain_runs::EdgePictures(1024, plain_runs::Endings(), 1))
        seeds.push_back(StreamChunk(1024, stream));
    for (auto& stream :
         plain_runs::EdgePictures(65535, {{false, 32767, 32767}, {false, 300, 301}}, 2))
        seeds.push_back(StreamChunk(65535, stream));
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
        unpack_check::Exactly(frame, expected);
        // Into a larger buffer: the bytes past the picture stay untouched.
        if (!unpack_check::Unpack(frame, size_t(expected) + 40).unpacked) __builtin_trap();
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
    const unpack_check::Unpacked alone = unpack_check::Unpack(raw, expected);
    // Measuring the stream gives what decoding it plainly gives, and tells
    // what unpacking it does: it decodes whole within the destination
    // exactly when the measure says so.
    uint64_t produced = 0;
    const bool whole = CPackedFrame::MeasureStream(raw.data, raw.packedSize, &produced);
    if (whole != alone.plain.whole || produced != alone.plain.produced) __builtin_trap();
    if (alone.unpacked != (whole && produced <= expected)) __builtin_trap();

    // Measured side by side: the stream and the streams that start a few
    // bytes into it or end a few bytes before its end, more than the lanes
    // hold at once, each measured as it would be alone.
    constexpr size_t kStreams = 7;
    const uint8_t* streams[kStreams];
    uint32_t sizes[kStreams];
    for (size_t k = 0; k < kStreams; k++) {
        const size_t skip = (k + 1) / 2 < size ? (k + 1) / 2 : size;
        streams[k] = raw.data + (k % 2 ? skip : 0);
        sizes[k] = uint32_t(size - skip);
    }
    uint64_t producedSide[kStreams];
    bool wholeSide[kStreams];
    CPackedFrame::MeasureStreams(streams, sizes, kStreams, producedSide, wholeSide);
    for (size_t k = 0; k < kStreams; k++) {
        const plain_runs::Decoded one = plain_runs::Decode(streams[k], sizes[k]);
        if (wholeSide[k] != one.whole || producedSide[k] != one.produced) __builtin_trap();
    }
    return 0;
}
