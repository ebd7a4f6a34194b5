// One playback frame tick's work on the sheet: the whole view rendered (the
// five other layers composed again for the new frame, the light table off
// as playback keeps it), then the next frame of the active layer unpacked
// into the sheet. Beside it, memcpy of the bytes that tick must move at the
// least: the sheet once and the view once.
// Sizes: 0 = a 720 x 576 sheet on 800 x 600, 1 = 4096 x 1744 on 3000 x 2500.
// Views: 0 the interface kinds (zoom 1 in the sheet view), 1 presentation
// (the whole sheet fitted to the whole screen).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/sheet_scene.h"

namespace {

constexpr u32 kPlayFrames = 6;

BenchScene& PlaySceneFor(int size) {
    static BenchScene scenes[2];
    return BenchSceneFor(scenes, size, [](SheetState& s) {
        if (!DrawBenchLayers(s, kPlayFrames, 50, false)) return false;
        s.activeLayer = 0;
        s.SetCurrentFrame(0);
        s.lightOn = 0;
        return true;
    });
}

void PlayView(int view) {
    viewRotation = viewPanX = viewPanY = 0.0;
    if (view == 0) {
        viewZoom = 1.0;
        return;
    }
    FitSheetToScreen();
}

void BM_PlaybackFrameTick(benchmark::State& state) {
    BenchScene& scene = PlaySceneFor(int(state.range(0)));
    if (!scene.ok) return state.SkipWithError("no memory for the scene");
    SheetState& s = *scene.doc;
    PlayView(int(state.range(1)));
    u32 frame = 0;
    for (auto _ : state) {
        s.RenderSheet(0, 0, i32(viewWidth), i32(viewHeight));
        frame = frame + 1 > s.layers[0].lastFrame ? 0 : frame + 1;
        s.SetCurrentFrame(frame);
        s.layers[0].frames[frame]->Unpack(s.sheet, s.sheet.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) *
                            (i64(sheetWidth) * sheetHeight + i64(viewWidth) * viewHeight));
    SetScreenGeometry(screenWidth, screenHeight);
    viewZoom = 1.0;
}
BENCHMARK(BM_PlaybackFrameTick)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "view"})
    ->Unit(benchmark::kMillisecond);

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
