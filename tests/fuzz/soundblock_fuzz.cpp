// Loads arbitrary bytes as a sound block, then plays, saves and frees the
// result: a damaged block must be refused without the slot ever
// describing bytes it does not hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/platform/sound.h"

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    auto block = [](uint32_t length, uint32_t position, uint8_t loop) {
        std::vector<uint8_t> v;
        for (uint32_t x : {length, position})
            for (int i = 0; i < 4; i++)
                v.push_back(uint8_t(x >> (8 * i)));
        v.push_back(loop);
        for (uint32_t i = 0; i < length; i++)
            v.push_back(uint8_t(1 + i % 200));
        return v;
    };
    seeds.push_back(block(0, 0, 0));
    seeds.push_back(block(400, 400, 0));
    seeds.push_back(block(800, 12, 1));
    seeds.push_back(block(64, 60, 0));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    FILE* in = bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "rb");
    CAbstractSound* sound = theSoundSystem.CreateSound();
    u32 loaded = sound->Load(in);
    if (in) std::fclose(in);
    if (!loaded && (playSlot.data || playSlot.length || playSlot.position)) std::abort();
    if (playSlot.position > playSlot.length) std::abort();

    // Play from a start taken from the input, looping, then drain a while.
    u32 start = size >= 4 ? u32(data[size - 1]) * 7 : 0;
    sound->Play(size & 1, start);
    std::vector<u8> out(512);
    for (int i = 0; i < 8; i++)
        AudioCallback(nullptr, out.data(), int(out.size()));

    char* saved = nullptr;
    size_t savedSize = 0;
    if (FILE* f = open_memstream(&saved, &savedSize)) {
        sound->Save(f);
        std::fclose(f);
    }
    std::free(saved);
    sound->Free();
    if (playSlot.data) std::abort();
    return 0;
}
