// One tick of the pen step with a full queue of pen samples (the link from
// the previous tick and 15 joints), beside memcpy of as many bytes as its
// segments visit. Argument: the pen's size setting (0 is the largest, a
// radius of 5.25 sheet pixels; 40 gives 1.9). The same stroke is drawn over
// the same spot again and again, so the caches are warm. Items are pixels
// visited.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sheet/paint_tables.h"
#include "sheet/sheet_tools.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"

namespace {

struct Tools : SheetTools {
    // A sheet on its own: the pointer is over it and nothing is queued.
    bool PointOnFunctionPanel(i32, i32) const override { return false; }
};

void Prepare() {
    sheetWidth = 720;
    sheetHeight = 576;
    SetScreenGeometry(800, 600);
    viewZoom = 1.0;
    viewRotation = viewPanX = viewPanY = 0.0;
    SetViewTransform(0.0, 1.0, 0.0, 0.0);
}

// A stroke in the middle of a tick: pen down, pressure rising along 15
// samples two to three pixels apart.
void OneTick(Tools& t, u32 size) {
    t.ToolState = ToolDrawing;
    t.PenWasDown = 1;
    t.PenSize = size;
    t.PenSizeFollowsPressure = 1;
    t.PenShadeFollowsPressure = 1;
    t.StrokeLastXF = 300.25;
    t.StrokeLastYF = 250.5;
    t.previousPenPressure = 120;
    penDown = 1;
    penButtons = 1;
    penSampleCount = 15;
    for (i32 i = 0; i < 15; i++) {
        penSampleX[i] = 4 * (302 + 3 * i) + 1;
        penSampleY[i] = 4 * (251 + 2 * i) + 3;
        penSamplePressure[i] = 130 + 8 * i;
    }
    penPressure = 250;
    t.SheetPointerXF = penSampleX[14] / 4.0;
    t.SheetPointerYF = penSampleY[14] / 4.0;
    t.PointerOverSheet = 1;
    t.DrawPenStroke();
}

// Pixels the tick's segments visit: the tick drawn once through a table that
// adds one per visit.
size_t Visits(u32 size) {
    std::vector<u8> saved(PaintTable, PaintTable + 65536);
    for (u32 i = 0; i < 65536; i++)
        PaintTable[i] = u8((i >> 8) + 1);
    auto t = std::make_unique<Tools>();
    size_t visits = 0;
    if (t->ResizePixelBuffers()) {
        std::memset(t->sheet.data(), 0, t->SheetBytes());
        OneTick(*t, size);
        for (u32 i = 0; i < t->SheetBytes(); i++)
            visits += t->sheet[i];
    }
    std::memcpy(PaintTable, saved.data(), 65536);
    return visits;
}

void BM_PenStepTick(benchmark::State& state) {
    const u32 size = u32(state.range(0));
    Prepare();
    BuildPaintTables();
    const size_t visits = Visits(size);
    auto t = std::make_unique<Tools>();
    if (!t->ResizePixelBuffers()) {
        state.SkipWithError("no memory");
        return;
    }
    t->sheet.Fill(BlankPaper);
    t->layoutSheet.Fill(BlankPaper);
    for (auto _ : state) {
        OneTick(*t, size);
        benchmark::ClobberMemory();
    }
    penDown = penPressure = penSampleCount = 0;
    state.SetLabel("visits " + std::to_string(visits));
    state.SetItemsProcessed(i64(state.iterations()) * i64(visits));
}
BENCHMARK(BM_PenStepTick)->Arg(0)->Arg(40);

// What the tick is measured against: copying as many bytes as it visits.
void BM_PenStepMemcpy(benchmark::State& state) {
    const u32 size = u32(state.range(0));
    Prepare();
    BuildPaintTables();
    const size_t visits = Visits(size);
    std::vector<u8> from(visits, 100), to(visits);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), visits);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(i64(state.iterations()) * i64(visits));
}
BENCHMARK(BM_PenStepMemcpy)->Arg(0)->Arg(40);

} // namespace
