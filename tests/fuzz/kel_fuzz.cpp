// The six-layer animation reader, with and without its sound block, fed
// damaged.
#include "tests/fuzz/anim_fuzz.h"

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    for (int fit = 0; fit < 4; fit++)
        anim_fuzz::Seed(
            seeds, true, uint8_t(fit),
            anim_fuzz::File(true, 969, fit == 3 ? 48 : 32, 32, 1 + fit % 3, fit % 2 == 0));
    // Pictures whose streams are long enough to be measured side by side
    // (128 bytes), lengths just below, on and above that, and long ones;
    // frames enough for a step to read more pictures than there are lanes.
    anim_fuzz::Seed(seeds, true, 0,
                    anim_fuzz::File(true, 969, 32, 32, 3, true,
                                    anim_fuzz::Lengths(
                                        {127, 128, 129, 130, 131, 200, 255, 256, 257, 700, 1000})));
    anim_fuzz::Seed(seeds, true, 3,
                    anim_fuzz::File(true, 969, 32, 32, 4, false,
                                    anim_fuzz::Lengths({131, 132, 133, 383, 384, 385, 640})));
    anim_fuzz::EdgeSeeds(seeds, true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return anim_fuzz::Run(true, data, size);
}
