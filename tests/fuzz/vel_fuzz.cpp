// The one-layer animation reader: every version it accepts, fed damaged.
#include "tests/fuzz/anim_fuzz.h"

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    const struct {
        uint32_t version, w, h, frames, fit;
    } files[] = {{949, 32, 32, 3, 0},   {949, 40, 36, 2, 1},   {939, 720, 576, 2, 0},
                 {929, 720, 576, 1, 2}, {919, 720, 576, 1, 0}, {909, 720, 576, 2, 0}};
    for (auto f : files)
        anim_fuzz::Seed(seeds, false, uint8_t(f.fit),
                        anim_fuzz::File(false, f.version, f.w, f.h, f.frames, false));
    // Pictures whose streams are long enough to be measured side by side
    // (128 bytes), lengths just below, on and above that, and long ones;
    // frames enough for a step to read more pictures than there are lanes.
    anim_fuzz::Seed(
        seeds, false, 0,
        anim_fuzz::File(false, 949, 32, 32, 24, false,
                        anim_fuzz::Lengths({127, 128, 129, 130, 131, 255, 256, 257, 700, 1000})));
    anim_fuzz::EdgeSeeds(seeds, false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return anim_fuzz::Run(false, data, size);
}
