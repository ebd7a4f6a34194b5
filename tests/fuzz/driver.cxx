// Stand-alone driver for the fuzz targets: feeds LLVMFuzzerTestOneInput the
// seeds a target offers and a bounded number of deterministic mutations of
// them, so the targets run in every build without a fuzzing engine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A target may offer well-formed inputs to start from.
__attribute__((weak)) void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds);

int main(int argc, char** argv) {
    long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    std::vector<std::vector<uint8_t>> seeds;
    if (VelFuzzSeeds) VelFuzzSeeds(seeds);
    if (seeds.empty()) seeds.push_back({});
    for (auto& s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());

    std::mt19937 rng(12345);
    std::vector<uint8_t> buf;
    for (long i = 0; i < runs; i++) {
        buf = seeds[rng() % seeds.size()];
        int edits = 1 + rng() % 8;
        for (int e = 0; e < edits; e++) {
            switch (rng() % 6) {
            case 0: // flip a bit
                if (!buf.empty()) buf[rng() % buf.size()] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1: // random byte
                if (!buf.empty()) buf[rng() % buf.size()] = uint8_t(rng());
                break;
            case 2: // truncate
                if (!buf.empty()) buf.resize(rng() % buf.size());
                break;
            case 3: // insert bytes
                for (int k = 0, n = 1 + rng() % 16; k < n; k++)
                    buf.insert(buf.begin() + (buf.empty() ? 0 : rng() % (buf.size() + 1)),
                               uint8_t(rng()));
                break;
            case 4: { // an extreme 32-bit value
                if (buf.size() >= 4) {
                    size_t at = rng() % (buf.size() - 3);
                    static const uint32_t vals[] = {0,           1,           0x7fffffffu,
                                                    0x80000000u, 0xffffffffu, 0xfffffff0u};
                    uint32_t v = vals[rng() % 6];
                    for (int b = 0; b < 4; b++)
                        buf[at + b] = uint8_t(v >> (8 * b));
                }
                break;
            }
            default: // duplicate a slice
                if (buf.size() > 2 && buf.size() < (1u << 20)) {
                    size_t a = rng() % buf.size(), n = 1 + rng() % (buf.size() - a);
                    std::vector<uint8_t> slice(buf.begin() + a, buf.begin() + a + n);
                    buf.insert(buf.begin() + rng() % buf.size(), slice.begin(), slice.end());
                }
            }
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%ld inputs run without a fault\n", runs + long(seeds.size()));
    return 0;
}
