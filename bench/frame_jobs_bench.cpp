// One tick of an ink job on an original frame (unpack, convert every pixel,
// pack again, rebuild the thumbnail from the converted pixels) and the conversion pass alone,
// beside memcpy of the same bytes. Warm caches: the same buffers every iteration. Sizes 720 x 576
// and 4096 x 1744 with a typical pencil drawing.
#include <benchmark/benchmark.h>

#include "bench/memcpy_baseline.h"

#include <cstring>
#include <vector>

#include "functions/frame_jobs.h"
#include "sheet/sheet_state.h"
#include "tests/harness/pencil_drawing.h"

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({720, 576});
    b->Args({4096, 1744});
}

void BM_InkJobFrame(benchmark::State& state) {
    const u32 w = u32(state.range(0)), h = u32(state.range(1)), n = w * h;
    auto img = PencilDrawingOfDensity(w, h, 10000);
    CPackedFrame frame, thumb;
    frame.Pack(img.data(), n);
    std::vector<u8> scratch(n);
    u8 cells[kThumbBytes];
    const u32 functions[2] = {32, 31};
    int k = 0;
    for (auto _ : state) {
        frame.Unpack(scratch.data(), scratch.size());
        ApplyInkFunction(scratch.data(), n, functions[k ^= 1]);
        frame.Pack(scratch.data(), n);
        BuildThumbnail(scratch.data(), w, h, cells);
        thumb.Pack(cells, kThumbBytes);
        benchmark::DoNotOptimize(thumb.data);
    }
    state.SetBytesProcessed(i64(state.iterations()) * n);
}
BENCHMARK(BM_InkJobFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ApplyInkFunction(benchmark::State& state) {
    const u32 w = u32(state.range(0)), h = u32(state.range(1)), n = w * h;
    auto img = PencilDrawingOfDensity(w, h, 10000);
    for (auto _ : state) {
        ApplyInkFunction(img.data(), n, 33);
        benchmark::DoNotOptimize(img.data());
    }
    state.SetBytesProcessed(i64(state.iterations()) * n);
}
BENCHMARK(BM_ApplyInkFunction)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_InkJobMemcpy(benchmark::State& state) {
    MeasureMemcpy(state, size_t(state.range(0)) * size_t(state.range(1)));
}
BENCHMARK(BM_InkJobMemcpy)->Apply(Sizes)->Unit(benchmark::kMillisecond);

} // namespace
