// One playback tick of the started program as the loop runs it: the frame
// due on the clock, the view rendered (the five other layers composed again
// for the new frame, the light table off as playback keeps it), the bars
// drawn beside it when the kind keeps them, the next frame of the active
// layer unpacked into the sheet, and the screen presented. (BM_PlaybackStep
// in render_bench.cpp measures the sheet's share alone.) Beside it, memcpy
// of the bytes that tick must move at the least: the sheet once and the view
// once.
// Sizes: 0 = a 720 x 576 sheet on 800 x 600, 1 = 4096 x 1744 on 3000 x 2500.
// Views: 0 a playing kind that keeps the interface (zoom 1 in the sheet
// view), 1 presentation (the whole sheet fitted to the whole screen).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/sheet_scene.h"
#include "bench/started_program.h"
#include "functions/function_table.h"
#include "shell/app/playback.h"

namespace {

constexpr u32 kPlayFrames = 6;

void BM_PlaybackProgramTick(benchmark::State& state) {
    const u32* geometry = kBenchSheets[state.range(0)];
    StartedProgram program(geometry[2], geometry[3], geometry[0], geometry[1]);
    if (!program.started) return state.SkipWithError("the program did not start");
    CVEL& vel = *program.vel;
    if (!DrawBenchLayers(vel, kPlayFrames, 50, false))
        return state.SkipWithError("no memory for the scene");
    vel.activeLayer = 0;
    vel.SetCurrentFrame(0);
    vel.UnpackCurrentFrame();
    vel.lightOn = 0;
    vel.ExecuteFunction(state.range(1) ? FnPresentationPlayLoop : FnPlayLoop, 0);
    // Each pass finds one frame due.
    const u32 period = u32(std::ceil(1000.0 / PlaybackRate(vel.framesPerSecond))) + 1;
    u32 shown = 0;
    for (auto _ : state) {
        const u32 before = vel.currentFrame;
        harness::AdvanceClock(period);
        program.Pass();
        shown += vel.currentFrame != before;
    }
    if (vel.AppMode != AppModePlayback || shown != state.iterations())
        state.SkipWithError("not every pass showed a frame");
    state.SetBytesProcessed(i64(state.iterations()) *
                            (i64(sheetWidth) * sheetHeight + i64(viewWidth) * viewHeight));
}
BENCHMARK(BM_PlaybackProgramTick)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "view"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same bytes moved by memcpy: the sheet once and the view once.
void BM_PlaybackMemcpy(benchmark::State& state) {
    const u32* geometry = kBenchSheets[state.range(0)];
    const size_t sheetBytes = size_t(geometry[0]) * geometry[1];
    const size_t viewBytes = state.range(1) == 0 ? size_t(geometry[2] - 80) * (geometry[3] - 24)
                                                 : size_t(geometry[2]) * geometry[3];
    std::vector<u8> from(sheetBytes > viewBytes ? sheetBytes : viewBytes, 127);
    std::vector<u8> sheet(sheetBytes), view(viewBytes);
    for (auto _ : state) {
        std::memcpy(sheet.data(), from.data(), sheetBytes);
        std::memcpy(view.data(), from.data(), viewBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(sheetBytes + viewBytes));
}
BENCHMARK(BM_PlaybackMemcpy)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "view"})
    ->Unit(benchmark::kMillisecond);

} // namespace
