// The six-layer animation reader, with and without its sound block, fed
// damaged.
#include "tests/fuzz/anim_fuzz.h"

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    for (int fit = 0; fit < 4; fit++) {
        auto b = anim_fuzz::File(true, 969, fit == 3 ? 48 : 32, 32, 1 + fit % 3, fit % 2 == 0);
        b.insert(b.begin(), uint8_t(fit));
        seeds.push_back(b);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return anim_fuzz::Run(true, data, size);
}
