// Exporting one 720 x 576 frame as a picture file (sheet pixels into colours,
// then coded and written), beside memcpy of the same picture bytes. Warm
// caches: the same frame every iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filereq/image_file.h"
#include "filereq/image_frames.h"

namespace {

constexpr u32 W = 720, H = 576;

// Paper with pen lines, as a drawn frame looks.
std::vector<u8> DrawnSheet() {
    std::vector<u8> s(size_t(W) * H, 127);
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x)
            if ((x + 2 * y) % 97 < 3 || (3 * x + y) % 151 < 2)
                s[size_t(y) * W + x] = u8(64 + x % 20);
    return s;
}

std::vector<u8> GreyPalette() {
    std::vector<u8> p(768);
    for (int i = 0; i < 256; ++i)
        p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = u8(i);
    return p;
}

void ExportFrame(benchmark::State& state, const char* ext) {
    const std::vector<u8> sheet = DrawnSheet(), pal = GreyPalette();
    std::vector<u8> picture(size_t(W) * H * 3);
    const std::string path = std::string("/tmp/vel_bench_export.") + ext;
    for (auto _ : state) {
        PictureFromSheet(sheet.data(), W, H, pal.data(), picture.data());
        if (!theImageFile.Save(path.c_str(), picture.data(), W, H)) state.SkipWithError("save");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}

void BM_ExportFramePNG(benchmark::State& state) {
    ExportFrame(state, "png");
}
BENCHMARK(BM_ExportFramePNG)->Unit(benchmark::kMillisecond);

void BM_ExportFrameTGA(benchmark::State& state) {
    ExportFrame(state, "tga");
}
BENCHMARK(BM_ExportFrameTGA)->Unit(benchmark::kMillisecond);

void BM_ExportFrameMemcpy(benchmark::State& state) {
    std::vector<u8> a(size_t(W) * H * 3, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_ExportFrameMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
