// Feeds the WAV header parser and the conversion arbitrary bytes: nothing
// may be read or written outside a buffer, whatever the chunks claim.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/platform/wav.h"

namespace {

// Keeps the conversion of a mutated slow rate from taking seconds per input.
constexpr u64 kMaxFuzzWork = 8u << 20;

// Appends x low byte first (little-endian); the uint8_t casts drop any bits above 16.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xffff);
    Put16(v, x >> 16);
}
// Appends exactly the first four characters of t, never its terminator.
void Tag(std::vector<uint8_t>& v, const char* t) {
    v.insert(v.end(), t, t + 4);
}

// Builds a RIFF/WAVE file with the fmt chunk first, an optional LIST chunk, and the data chunk
// last. The RIFF size field is left at 0, so a parser that trusts it is exercised too.
std::vector<uint8_t> Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<uint8_t>& extraFmt, bool oddList, uint32_t dataBytes) {
    std::vector<uint8_t> v;
    Tag(v, "RIFF");
    Put32(v, 0);
    Tag(v, "WAVE");
    Tag(v, "fmt ");
    Put32(v, uint32_t(16 + extraFmt.size()));
    // Bytes per sample rounded up, times channels: 2 channels of 24 bits give 2 * 3 = 6, and the
    // byte rate is then 48000 * 6 = 288000.
    uint16_t align = uint16_t(channels * ((bits + 7) / 8));
    Put16(v, tag);
    Put16(v, channels);
    Put32(v, rate);
    Put32(v, rate * align);
    Put16(v, align);
    Put16(v, bits);
    v.insert(v.end(), extraFmt.begin(), extraFmt.end());
    // A chunk of odd size is followed by a pad byte, so the next chunk starts on an even offset.
    if (extraFmt.size() & 1) v.push_back(0);
    if (oddList) {
        Tag(v, "LIST");
        // A declared size of 5 covers "INFO" plus the 'x', so the zero after it is the pad byte of
        // an odd-sized chunk.
        Put32(v, 5);
        Tag(v, "INFO");
        v.push_back('x');
        v.push_back(0);
    }
    Tag(v, "data");
    Put32(v, dataBytes);
    for (uint32_t i = 0; i < dataBytes; i++)
        v.push_back(uint8_t(i * 37));
    return v;
}

} // namespace

// The 24 extra format bytes start with a count of 22, which covers the 2 + 4 + 2 + 14 bytes after
// it.
void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    std::vector<uint8_t> extensible;
    Put16(extensible, 22);
    Put16(extensible, 24);
    Put32(extensible, 3);
    Put16(extensible, 1);
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    extensible.insert(extensible.end(), tail, tail + 14);
    seeds.push_back(Wav(1, 1, 11025, 8, {}, false, 300));
    seeds.push_back(Wav(1, 2, 44100, 16, {}, true, 400));
    seeds.push_back(Wav(0xFFFE, 2, 48000, 24, extensible, false, 360));
    seeds.push_back(Wav(3, 1, 22050, 32, {0, 0}, true, 256));
    seeds.push_back(Wav(3, 2, 16000, 64, {}, false, 320));
    seeds.push_back(Wav(1, 1, 8000, 32, {}, false, 200));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    u32 available = 0;
    WavInfo info = ParseWAV(data, size, &available);
    if (!info.ok()) return 0;
    // The parser must place the data inside the input. The check subtracts instead of adding
    // dataOffset + available, so it cannot wrap around.
    if (info.dataOffset > size || available > size - info.dataOffset) std::abort();
    std::string why;
    if (!CheckWAVConvertible(info, available, &why)) return 0;
    // Skip inputs whose conversion would be large only for speed's sake.
    u64 frames = available / info.frameBytes;
    // A rough bound on the conversion's output bytes. Inputs above it return early, so they are
    // only parsed and checked, never converted.
    if (frames * 4 * (u64(kPlayedRate) / info.format.sampleRate + 1) > kMaxFuzzWork) return 0;
    u8* out = nullptr;
    u32 outLength = 0;
    if (ConvertWAVToPlayed(info, data + info.dataOffset, available, &out, &outLength, &why)) {
        // A successful conversion must give null exactly when its length is 0, and a length that
        // is a whole number of 4-byte frames.
        if ((outLength == 0) != (out == nullptr) || outLength % 4) std::abort();
        volatile u8 sink = 0;
        // Every 997th byte and then the last, so the sanitizer sees reads spread to both ends of
        // the buffer without a loop over each byte.
        for (u32 i = 0; i < outLength; i += 997)
            sink = sink + out[i];
        if (outLength) sink = sink + out[outLength - 1];
    }
    // Reached after a failed conversion too: out is still null unless the conversion set it, and
    // free(nullptr) does nothing.
    std::free(out);
    return 0;
}
