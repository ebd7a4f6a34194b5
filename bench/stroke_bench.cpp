// One stroke segment as the pen step draws it every tick, beside memcpy of
// as many bytes as the segment visits. Arguments: rasteriser (0 hard pen,
// 1 smooth pen, 2 eraser), radius in sheet pixels, length in sheet pixels.
// The segment is drawn over the same spot of a 720 x 576 sheet again and
// again, so the caches are warm. Items are pixels visited (each one distance
// and one table lookup).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sheet/paint_tables.h"
#include "sheet/sheet_tools.h"
#include "shell/app/globals.h"

namespace {

struct Segment {
    f64 x0, y0, x1, y1, radius;
};

void Draw(SheetTools& s, int kind, const Segment& g, const u8* table) {
    // A slanted segment with the shade rising along it, as a pen stroke.
    if (kind == 0) s.DrawStrokeSegment(g.x0, g.y0, g.x1, g.y1, 0.4, 0.6, g.radius, g.radius, table);
    if (kind == 1)
        s.DrawStrokeSegmentAA(g.x0, g.y0, g.x1, g.y1, 0.4, 0.6, g.radius, g.radius, table);
    if (kind == 2) s.DrawEraserSegment(g.x0, g.y0, g.x1, g.y1, 0.4, 0.6, g.radius, g.radius, table);
}

Segment SegmentOf(benchmark::State& state) {
    const f64 length = f64(state.range(2));
    // About 30 degrees off the x axis, starting at a fractional position.
    return {300.3, 200.6, 300.3 + length * 0.866, 200.6 + length * 0.5, f64(state.range(1))};
}

// Pixels one segment visits, counted through a table that adds one per visit.
size_t VisitsOf(int kind, const Segment& g) {
    static u8 counting[65536];
    for (u32 i = 0; i < 65536; i++)
        counting[i] = u8((i >> 8) + 1);
    auto s = std::make_unique<SheetTools>();
    if (!s->ResizePixelBuffers()) return 0;
    std::memset(s->sheet.data(), 0, s->SheetBytes());
    Draw(*s, kind, g, counting);
    size_t visits = 0;
    for (u32 i = 0; i < s->SheetBytes(); i++)
        visits += s->sheet[i];
    return visits;
}

void Args(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 3; kind++)
        for (int radius : {2, 5})
            for (int length : {20, 40})
                b->Args({kind, radius, length});
}

void BM_StrokeSegment(benchmark::State& state) {
    sheetWidth = 720;
    sheetHeight = 576;
    BuildPaintTables();
    const int kind = int(state.range(0));
    const Segment g = SegmentOf(state);
    const size_t visits = VisitsOf(kind, g);
    auto s = std::make_unique<SheetTools>();
    if (!s->ResizePixelBuffers()) {
        state.SkipWithError("no memory");
        return;
    }
    s->sheet.Fill(BlankPaper);
    s->layoutSheet.Fill(BlankPaper);
    s->PenColour = BlankPaper;
    const u8* table = kind == 2 ? EraseTable : PaintTable;
    for (auto _ : state) {
        Draw(*s, kind, g, table);
        benchmark::ClobberMemory();
    }
    static const char* names[] = {"hard", "smooth", "eraser"};
    state.SetLabel(std::string(names[kind]) + " visits " + std::to_string(visits));
    state.SetItemsProcessed(i64(state.iterations()) * i64(visits));
}
BENCHMARK(BM_StrokeSegment)->Apply(Args);

// What a segment is measured against: copying as many bytes as it visits.
void BM_StrokeMemcpy(benchmark::State& state) {
    const Segment g = SegmentOf(state);
    sheetWidth = 720;
    sheetHeight = 576;
    const size_t visits = VisitsOf(int(state.range(0)), g);
    std::vector<u8> from(visits, 100), to(visits);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), visits);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(i64(state.iterations()) * i64(visits));
}
BENCHMARK(BM_StrokeMemcpy)->Apply(Args);

} // namespace
