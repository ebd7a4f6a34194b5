// The one-layer animation reader: every version it accepts, fed damaged.
#include "tests/fuzz/anim_fuzz.h"

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    const struct {
        uint32_t version, w, h, frames, fit;
    } files[] = {{949, 32, 32, 3, 0},   {949, 40, 36, 2, 1},   {939, 720, 576, 2, 0},
                 {929, 720, 576, 1, 2}, {919, 720, 576, 1, 0}, {909, 720, 576, 2, 0}};
    for (auto f : files) {
        auto b = anim_fuzz::File(false, f.version, f.w, f.h, f.frames, false);
        b.insert(b.begin(), uint8_t(f.fit));
        seeds.push_back(b);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return anim_fuzz::Run(false, data, size);
}
