// Exporting a whole layer of 720 x 576 frames as numbered pictures, one frame
// per step as the requester's export runs it (unpack, colours, code, safe
// write), beside memcpy of the same picture bytes. The number of frames is
// VEL_EXPORT_FRAMES (8 unless set; the figures in the notes use 200). Warm:
// the layer and the folder are the same every iteration; cold: the caches
// are evicted before each export. The pictures are written in the
// benchmarks' temporary folder; VEL_EXPORT_KEEP keeps them instead, in a
// folder of their own in $TMPDIR (/tmp when not set).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/cold_cache.h"
#include "bench/temp_folder.h"
#include "filereq/image_sequence.h"
#include "sheet/packed_frame.h"
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"

namespace {

constexpr u32 W = 720, H = 576;

u32 FrameCount() {
    const char* n = std::getenv("VEL_EXPORT_FRAMES");
    const long v = n ? std::atol(n) : 8;
    return v < 1 ? 1 : v > 9999 ? 9999 : u32(v);
}

// A layer of drawn frames whose lines move from frame to frame.
std::unique_ptr<SheetState> DrawnLayer(u32 frames) {
    sheetWidth = W;
    sheetHeight = H;
    auto s = std::make_unique<SheetState>();
    if (!s->ResizePixelBuffers() || !s->ResetLayer(0)) return nullptr;
    for (int i = 0; i < 256; ++i)
        s->normalPalette[i * 3] = s->normalPalette[i * 3 + 1] = s->normalPalette[i * 3 + 2] = u8(i);
    LayerRecord& r = s->layers[0];
    std::vector<u8> sheet(size_t(W) * H);
    for (u32 f = 0; f < frames; ++f) {
        for (u32 y = 0; y < H; ++y)
            for (u32 x = 0; x < W; ++x)
                sheet[size_t(y) * W + x] = (x + 2 * y + 3 * f) % 97 < 3 || (3 * x + y + f) % 151 < 2
                                               ? u8(128 + x % 20)
                                               : BlankPaper;
        FrameRef frame = FrameRef::Make();
        if (!frame || !frame->Pack(sheet.data(), u32(sheet.size()))) return nullptr;
        r.frames[f] = frame;
        r.isClone[f] = 0;
    }
    r.lastFrame = r.rangeEnd = frames - 1;
    s->SetCurrentFrame(0);
    r.frames[0]->Unpack(s->sheet.data(), s->sheet.size());
    return s;
}

void ExportLayer(benchmark::State& state, const char* type, bool cold) {
    const u32 frames = FrameCount();
    std::unique_ptr<SheetState> s = DrawnLayer(frames);
    if (!s) {
        state.SkipWithError("layer");
        return;
    }
    // VEL_EXPORT_KEEP keeps the pictures, for other tools to be timed on
    // the same frames; otherwise they go with the benchmarks' folder.
    const bool keep = std::getenv("VEL_EXPORT_KEEP") != nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        keep ? std::string(tmp && *tmp ? tmp : "/tmp") + "/vel_bench_seqXXXXXX" : BenchSubfolder();
    if (keep && !mkdtemp(&folder[0])) {
        state.SkipWithError("folder");
        return;
    }
    std::chrono::duration<double, std::milli> spent{0};
    for (auto _ : state) {
        MaybeEvict(state, cold);
        const auto start = std::chrono::steady_clock::now();
        SequenceExport job(folder.c_str(), "walk", 4, type, 1, frames, 1, false);
        while (job.Step(*s)) {
        }
        spent += std::chrono::steady_clock::now() - start;
        if (job.Failed()) state.SkipWithError("export");
    }
    std::error_code ignored;
    if (keep)
        std::fprintf(stderr, "pictures kept in %s\n", folder.c_str());
    else if (folder != BenchFolder())
        std::filesystem::remove_all(folder, ignored);
    state.counters["frames"] = frames;
    // Milliseconds of wall time, as a plain number.
    state.counters["ms_per_frame"] =
        state.iterations() ? spent.count() / (double(state.iterations()) * frames) : 0.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * int64_t(W) * H * 3);
}

void BM_SequenceExportPNG(benchmark::State& state) {
    ExportLayer(state, "PNG", state.range(0) != 0);
}
BENCHMARK(BM_SequenceExportPNG)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cold")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_SequenceExportTGA(benchmark::State& state) {
    ExportLayer(state, "TGA", state.range(0) != 0);
}
BENCHMARK(BM_SequenceExportTGA)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cold")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same picture bytes, frame by frame, with memcpy.
void BM_SequenceExportMemcpy(benchmark::State& state) {
    const u32 frames = FrameCount();
    std::vector<u8> a(size_t(W) * H * 3, 1), b(a.size());
    for (auto _ : state) {
        for (u32 f = 0; f < frames; ++f) {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * int64_t(a.size()));
}
BENCHMARK(BM_SequenceExportMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
