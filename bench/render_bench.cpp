// Rendering the sheet view: one full redraw of the view, a whole frame
// change (commit, next frame unpacked, composite rebuilt, view redrawn) and
// one playback frame step, with six layers of drawings and all eight light
// slots on, each beside memcpy of the bytes involved. "cold" 1 writes a
// buffer larger than the last-level cache before each timed iteration
// (untimed), so the iteration finds nothing of its data in the caches;
// "cold" 0 repeats the same work with warm caches.
// Sizes: 0 = a 720 x 576 sheet on 800 x 600, 1 = 4096 x 1744 on 3000 x 2500.
// Views: 0 zoom 1, 1 zoom 0.5, 2 zoom 2, 3 turned 0.6 rad at zoom 1, 4 turned
// 1.3 rad (a steep walk across the sheet's rows) at zoom 1.
// The composite is laid in bands on the worker threads: whatever rebuilds it
// takes its time, and its rates, from the wall clock.
#include <benchmark/benchmark.h>

#include "bench/memcpy_baseline.h"
#include "bench/sheet_scene.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr u32 kFrames = 9; // the light slots reach 4 frames either way
constexpr u32 kCurrent = 4;

// One document per size, built once: six layers of nine drawn frames, the
// other five layers shown, the light table on with all eight slots.
BenchScene& SceneFor(int size) {
    static BenchScene scenes[2];
    return BenchSceneFor(scenes, size, [](SheetState& s) {
        if (!DrawBenchLayers(s, kFrames, 100, true)) return false;
        const std::vector<u8> sheet = PencilDrawingOfDensity(sheetWidth, sheetHeight, 10000, 999);
        std::memcpy(s.sheet, sheet.data(), sheet.size());
        s.activeLayer = 0;
        s.SetCurrentFrame(kCurrent);
        s.lightOn = 1;
        s.countFrames = 1;
        const i32 offsets[8] = {-4, -3, -2, -1, 4, 3, 2, 1};
        for (int i = 0; i < 8; i++) {
            s.lightTable.on[i] = 1;
            s.lightTable.frameOffset[i] = offsets[i];
            s.lightTable.fade[i] = s.lightTable.fadeInverse[i] = 0.5f + 0.05f * i;
        }
        s.BuildLightTables();
        return true;
    });
}

void SetView(int kind) {
    viewZoom = kind == 1 ? 0.5 : kind == 2 ? 2.0 : 1.0;
    viewRotation = kind == 3 ? 0.6 : kind == 4 ? 1.3 : 0.0;
    viewPanX = viewPanY = 0.0;
}

// A full redraw of the view with the composite already built: the
// sheet laid over the composite (zoom 1), or resampled.
void BM_Redraw(benchmark::State& state) {
    BenchScene& scene = SceneFor(int(state.range(0)));
    if (!scene.ok) return state.SkipWithError("no memory for the scene");
    SheetState& s = *scene.doc;
    SetView(int(state.range(1)));
    const bool cold = state.range(2) != 0;
    s.RenderSheet(0, 0, i32(viewWidth), i32(viewHeight)); // composes once
    for (auto _ : state) {
        MaybeEvict(state, cold);
        s.RenderSheet(0, 0, i32(viewWidth), i32(viewHeight));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * viewWidth * viewHeight);
    SetView(0);
}
BENCHMARK(BM_Redraw)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"size", "view", "cold"})
    ->Unit(benchmark::kMillisecond);

// What a zoom-1 redraw is measured against: the bytes the view holds,
// copied once, warm or cold.
void BM_ViewMemcpy(benchmark::State& state) {
    const u32* geometry = kBenchSheets[state.range(0)];
    MeasureMemcpy(state, size_t(geometry[2] - 80) * (geometry[3] - 24), state.range(1) != 0);
}
BENCHMARK(BM_ViewMemcpy)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "cold"})
    ->Unit(benchmark::kMillisecond);

// A frame change as the program does it when the user flips to the next
// frame after drawing: the drawn sheet is committed (StoreCurrentFrame:
// pack and thumbnail), the current frame set, the next frame unpacked into
// the sheet and its stored thumbnail into the live thumbnail, and the whole
// view refreshed as the next tick does it: the composite of the five other
// layers and the eight light slots rebuilt, every view pixel redrawn and the
// live thumbnail brought up to date.
void BM_FrameChange(benchmark::State& state) {
    BenchScene& scene = SceneFor(int(state.range(0)));
    if (!scene.ok) return state.SkipWithError("no memory for the scene");
    SheetState& s = *scene.doc;
    SetView(0);
    s.activeLayer = 0;
    s.lightOn = 1;
    const bool cold = state.range(1) != 0;
    u32 frame = kCurrent;
    // Whatever an earlier run left composed, the first change composes too.
    s.layerCacheFrame = s.lightCacheFrame = kNoFrame;
    for (auto _ : state) {
        MaybeEvict(state, cold);
        s.sheetChanged = 1;
        s.StoreCurrentFrame();
        frame = frame == kCurrent ? kCurrent + 1 : kCurrent;
        s.SetCurrentFrame(frame);
        s.UnpackCurrentFrame();
        s.Refresh(0, 0, i32(viewWidth), i32(viewHeight));
        benchmark::ClobberMemory();
    }
    s.SetCurrentFrame(kCurrent);
    state.SetBytesProcessed(i64(state.iterations()) * sheetWidth * sheetHeight);
}
BENCHMARK(BM_FrameChange)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One playback frame tick as playback does it: the view rendered as the
// previous tick left it (the composite of the five other layers rebuilt for
// the new frame, the light table being off during playback), the frame
// advanced, the next frame of the active layer unpacked into the sheet.
// View 0: the playing kinds that keep the interface (zoom 1 in the sheet
// view); view 1: presentation, the whole screen with the sheet fitted.
void BM_PlaybackStep(benchmark::State& state) {
    BenchScene& scene = SceneFor(int(state.range(0)));
    if (!scene.ok) return state.SkipWithError("no memory for the scene");
    SheetState& s = *scene.doc;
    SetView(0);
    const bool presentation = state.range(1) != 0, cold = state.range(2) != 0;
    if (presentation) FitSheetToScreen();
    s.activeLayer = 0;
    s.lightOn = 0;
    LayerRecord& r = s.layers[0];
    u32 frame = 0;
    s.SetCurrentFrame(frame);
    s.layerCacheFrame = s.lightCacheFrame = kNoFrame;
    for (auto _ : state) {
        MaybeEvict(state, cold);
        s.RenderSheet(0, 0, i32(viewWidth), i32(viewHeight));
        frame = frame + 1 > r.lastFrame ? 0 : frame + 1;
        s.SetCurrentFrame(frame);
        r.frames[frame]->Unpack(s.sheet, s.sheet.size());
        benchmark::ClobberMemory();
    }
    s.lightOn = 1;
    s.SetCurrentFrame(kCurrent);
    SetScreenGeometry(screenWidth, screenHeight);
    SetView(0);
    state.counters["fps"] =
        benchmark::Counter(f64(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlaybackStep)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"size", "presentation", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The composite alone: the five other layers and the eight light slots are
// composed again (the smallest render triggers it).
void BM_CompositeRebuild(benchmark::State& state) {
    BenchScene& scene = SceneFor(int(state.range(0)));
    if (!scene.ok) return state.SkipWithError("no memory for the scene");
    SheetState& s = *scene.doc;
    SetView(0);
    u32 frame = kCurrent;
    for (auto _ : state) {
        frame = frame == kCurrent ? kCurrent + 1 : kCurrent;
        s.SetCurrentFrame(frame);
        s.RenderSheet(0, 0, 1, 1);
        benchmark::ClobberMemory();
    }
    s.SetCurrentFrame(kCurrent);
    state.SetBytesProcessed(i64(state.iterations()) * sheetWidth * sheetHeight);
}
BENCHMARK(BM_CompositeRebuild)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("size")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sheet's bytes, copied once.
void BM_SheetMemcpy(benchmark::State& state) {
    const u32* geometry = kBenchSheets[state.range(0)];
    MeasureMemcpy(state, size_t(geometry[0]) * geometry[1], state.range(1) != 0);
}
BENCHMARK(BM_SheetMemcpy)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "cold"})
    ->Unit(benchmark::kMillisecond);

} // namespace
