// Exporting one 720 x 576 frame as a picture file (the sheet and its
// palette coded and written through the safe writer), beside memcpy of the
// picture's bytes and, for PNG, beside libpng writing the same sheet and
// palette straight to a file with fsync. Warm caches: the same frame every
// iteration.
#include <benchmark/benchmark.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/temp_folder.h"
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
    std::vector<u8> picture;
    const std::string path = BenchFolder() + "/export." + ext;
    for (auto _ : state)
        if (!theImageFile.SaveSheet(path.c_str(), sheet.data(), W, H, pal.data(), picture))
            state.SkipWithError("save");
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()) * 3);
}

void BM_ExportFramePNG(benchmark::State& state) {
    ExportFrame(state, "png");
}
BENCHMARK(BM_ExportFramePNG)->Unit(benchmark::kMillisecond);

void BM_ExportFrameTGA(benchmark::State& state) {
    ExportFrame(state, "tga");
}
BENCHMARK(BM_ExportFrameTGA)->Unit(benchmark::kMillisecond);

// What the PNG export is measured against: libpng with its usual settings
// writing the sheet's indices and its whole palette to a file, then fsync.
void BM_ExportFramePNGLibpng(benchmark::State& state) {
    const std::vector<u8> sheet = DrawnSheet(), pal = GreyPalette();
    png_color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = png_color{pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2]};
    const std::string file = BenchFolder() + "/export_libpng.png";
    const char* path = file.c_str();
    for (auto _ : state) {
        FILE* f = std::fopen(path, "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (!f || !png || !info || setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng");
            break;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, colours, 256);
        png_write_info(png, info);
        for (u32 y = 0; y < H; ++y)
            png_write_row(png, sheet.data() + size_t(y) * W);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
    }
    std::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()) * 3);
}
BENCHMARK(BM_ExportFramePNGLibpng)->Unit(benchmark::kMillisecond);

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
