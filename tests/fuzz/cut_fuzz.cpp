// The cutout file reader fed damaged files. A file the reader accepts must
// hold between 1 and 9999 frames, each unpacking to exactly the cutout's
// size within the room it was given, a handle near the cutout and a known
// play direction.
#include <cstdio>
#include <cstring>
#include <vector>

#include "filereq/cutout_file.h"
#include "sheet/cutout.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Room for a frame, as a small sheet's buffers would give.
constexpr size_t kRoom = 64 * 48;

void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

Bytes File(bool v2, uint32_t frames, uint32_t w, uint32_t h) {
    Bytes b = {'V', 'E', v2 ? uint8_t('C') : uint8_t('L'), v2 ? uint8_t('U') : uint8_t('C')};
    U32(b, 0);
    if (v2) U32(b, 2);
    U32(b, frames);
    U32(b, w / 2);
    U32(b, h / 2);
    U32(b, w);
    U32(b, h);
    if (v2) U32(b, 2);
    for (uint32_t f = 0; f < frames; f++) {
        Bytes raw(size_t(w) * h, 127);
        for (size_t k = f; k < raw.size(); k += 3 + f)
            raw[k] = uint8_t(64 + k % 50);
        CPackedFrame p;
        p.Pack(raw.data(), uint32_t(raw.size()));
        b.insert(b.end(), {'F', 'R', 'M', 'E'});
        U32(b, p.packedSize);
        b.insert(b.end(), p.data, p.data + p.packedSize);
    }
    const uint32_t n = uint32_t(b.size());
    for (int i = 0; i < 4; i++)
        b[4 + size_t(i)] = uint8_t(n >> (8 * i));
    return b;
}

} // namespace

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    seeds.push_back(File(true, 1, 20, 10));
    seeds.push_back(File(true, 4, 64, 48));
    seeds.push_back(File(false, 3, 7, 5));
    seeds.push_back(File(false, 1, 1, 1));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::rewind(f);
    CutoutFileReader r;
    if (!r.Begin(f, kRoom)) return 0;
    for (int guard = 0; !r.Finished(); guard++) {
        if (guard > 20000) __builtin_trap();
        if (!r.Step(1)) return 0;
    }
    const CutoutFileHeader& h = r.header;
    if (h.frameCount == 0 || h.frameCount > kMaxCutoutFrames) __builtin_trap();
    if (r.frames.size() != h.frameCount) __builtin_trap();
    const size_t bytes = size_t(h.width) * h.height;
    if (bytes == 0 || bytes > kRoom || h.playMode > 3) __builtin_trap();
    if (h.handleX < -kMaxCutoutHandleOffset || h.handleX > kMaxCutoutHandleOffset ||
        h.handleY < -kMaxCutoutHandleOffset || h.handleY > kMaxCutoutHandleOffset)
        __builtin_trap();
    // Allocated to the byte, so that the sanitizer sees any write past it.
    std::vector<uint8_t> buf(bytes);
    for (const FrameRef& frame : r.frames)
        if (!frame || frame->rawSize != bytes || !frame->Unpack(buf.data(), buf.size()))
            __builtin_trap();
    return 0;
}
