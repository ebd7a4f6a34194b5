// The held cutout's preview as the pointer handling draws it every tick: a
// full-sheet cutout of the largest sheet (4096 x 1744) at zoom 1, 2 and 8
// on a 1920 x 1200 screen, beside memcpy of the view's bytes. The frame
// stays unpacked between ticks, so caches are warm after the first tick.
// Items are view pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/memcpy_baseline.h"
#include "sheet/sheet_tools.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/fake_surface.h"
#include "tests/harness/spiral_mask.h"

namespace {

void BM_CutoutPreview(benchmark::State& state) {
    const u32 oldW = sheetWidth, oldH = sheetHeight;
    sheetWidth = 4096;
    sheetHeight = 1744;
    SetScreenGeometry(1920, 1200);
    harness::FakeSurface screen(1920, 1200);
    auto t = std::make_unique<SheetTools>();
    if (!t->ResizePixelBuffers()) {
        state.SkipWithError("no memory");
        return;
    }
    t->sheet.Fill(BlankPaper);
    t->layoutSheet.Fill(BlankPaper);
    t->renderTarget = &screen;
    std::vector<u8> px(size_t(4096) * 1744);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (i / 4096 + i) % 5 ? u8(64 + i % 63) : 127;
    t->CutoutStillFrames[0] = FrameRef::Make();
    t->CutoutStillFrames[0]->Pack(px.data(), u32(px.size()));
    t->CutoutWidth = 4096;
    t->CutoutHeight = 1744;
    t->CutoutFrameCount = 1;
    t->GrabHandleX = 2048;
    t->GrabHandleY = 872;
    t->ToolState = ToolCutoutHeld;
    const f64 zoom = f64(state.range(0));
    viewZoom = zoom;
    SetViewTransform(0.0, zoom, 0.0, 0.0);
    mouseInWindow = 1;
    pointerX = 900;
    pointerY = 600;
    t->TrackPointer();
    for (auto _ : state) {
        t->HandleSheetPointer();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(i64(state.iterations()) * viewWidth * viewHeight);
    mouseInWindow = 0;
    viewZoom = 1.0;
    SetViewTransform(0.0, 1.0, 0.0, 0.0);
    sheetWidth = oldW;
    sheetHeight = oldH;
    SetScreenGeometry(800, 600);
}
BENCHMARK(BM_CutoutPreview)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_CutoutPreviewMemcpy(benchmark::State& state) {
    const size_t n = size_t(1920 - 80) * (1200 - 24);
    std::vector<u8> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(i64(state.iterations()) * i64(n));
}
BENCHMARK(BM_CutoutPreviewMemcpy)->Unit(benchmark::kMillisecond);

// The lasso's fill from the border over the largest sheet's mask when the
// mask is a spiral with a one-cell corridor to the middle, beside memcpy of
// the mask's bytes (the copy that puts the spiral back before each fill is
// left out of the time).
void BM_SpiralFill(benchmark::State& state) {
    const i32 W = 4098, H = 1746;
    const std::vector<u8> spiral = harness::SpiralMask(W, H);
    std::vector<u8> m(spiral.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(m.data(), spiral.data(), m.size());
        state.ResumeTiming();
        SheetTools::FillMaskFromBorder(m.data(), W, H, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(m.size()));
}
BENCHMARK(BM_SpiralFill)->Unit(benchmark::kMillisecond);

void BM_SpiralFillMemcpy(benchmark::State& state) {
    MeasureMemcpy(state, size_t(4098) * 1746);
}
BENCHMARK(BM_SpiralFillMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
