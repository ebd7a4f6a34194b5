// One tick of an ink job on an original frame (unpack, convert every pixel,
// pack again, rebuild the thumbnail from the converted pixels) and the conversion pass alone,
// beside memcpy of the same bytes. Warm caches: the same buffers every iteration. Sizes 720 x 576
// and 4096 x 1744 with a typical pencil drawing. Then every tick of the long jobs over the longest
// layer, timed one by one.
#include <benchmark/benchmark.h>

#include "bench/memcpy_baseline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/started_program.h"
#include "functions/frame_jobs.h"
#include "functions/function_table.h"
#include "sheet/sheet_state.h"
#include "tests/functions/long_layer.h"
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

namespace {

// The ticks of the long jobs over the longest layer (9999 frames of the
// largest sheet, every 100th an original) in the started program: blue to
// black, clear, delete and add frames, in that order, one iteration each.
// Counters: each job's ticks, its longest and its mean tick in
// milliseconds, beside BM_InkJobMemcpy/4096/1744 (memcpy of one such
// sheet). Warm caches for the originals' ticks: nothing runs between ticks.
void BM_LongestLayerJobTicks(benchmark::State& state) {
    StartedProgram program(800, 600, kMaxSheetWidth, kMaxSheetHeight);
    if (!program.started) {
        state.SkipWithError("the program did not start");
        return;
    }
    CVEL& vel = *program.vel;
    penInWindow = 0; // no flip: the ticks do the job alone
    LayLongLayer(vel, 100);
    const struct {
        const char* name;
        std::function<void()> start;
    } jobs[] = {
        {"ink", [&] { vel.ExecuteFunction(FnBlueToBlack, 2); }},
        {"clear", [&] { vel.ExecuteFunction(FnClear, 2); }},
        {"delete", [&] { vel.ExecuteFunction(FnDeleteFrame, 2); }},
        {"add",
         [&] {
             vel.StartLongJob(AddFramesStep, "Adding frames");
             JobCursor = MaxFramesPerLayer;
             JobEnd = 1;
         }},
    };
    for (auto _ : state) {
        for (const auto& job : jobs) {
            job.start();
            int ticks = 0;
            double longest = 0, total = 0;
            while (vel.AppMode == AppModeLongJob && ticks < 20000) {
                const auto t0 = std::chrono::steady_clock::now();
                vel.Run();
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - t0)
                                      .count();
                longest = std::max(longest, ms);
                total += ms;
                ticks++;
            }
            const std::string name = job.name;
            state.counters[name + "_ticks"] = ticks;
            state.counters[name + "_longest_ms"] = longest;
            state.counters[name + "_mean_ms"] = ticks ? total / ticks : 0;
        }
    }
}
BENCHMARK(BM_LongestLayerJobTicks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
