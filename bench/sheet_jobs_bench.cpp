// The sheet resize's work on each original frame: fitting a 720 x 576
// pencil drawing to 1920 x 1080 by each method (a copy of the packed frame,
// unpack, scale or crop into the work buffer, pack; crop also builds its
// thumbnail), over 1000 different frames per iteration (VEL_RESIZE_FRAMES
// when set, as the smoke run sets it), so the packed frames come from
// memory rather than the caches (cold). Beside it, memcpy of one new-size
// frame and of one old-size frame, warm. The items per second are frames
// per second.
#include <benchmark/benchmark.h>

#include "bench/memcpy_baseline.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "sheet/sheet_state.h"
#include "shell/app/globals.h"
#include "tests/harness/pencil_drawing.h"

namespace {

constexpr u32 kOldW = 720, kOldH = 576, kNewW = 1920, kNewH = 1080;

u32 FrameCount() {
    const char* n = std::getenv("VEL_RESIZE_FRAMES");
    const long v = n ? std::atol(n) : 1000;
    return v < 8 ? 8 : v > 9999 ? 9999 : u32(v);
}

struct Frames {
    std::vector<std::unique_ptr<CPackedFrame>> packed;
    Frames() {
        const u32 count = FrameCount();
        packed.resize(count);
        for (u32 i = 0; i < 8; i++) {
            auto img = PencilDrawingOfDensity(kOldW, kOldH, 4000 + 2000 * i);
            for (u32 k = i; k < count; k += 8) {
                packed[k].reset(new CPackedFrame);
                packed[k]->Pack(img.data(), kOldW * kOldH);
            }
        }
    }
};

void BM_Resize1000Frames(benchmark::State& state) {
    static Frames frames;
    const u32 choice = u32(state.range(0));
    const u32 keepW = sheetWidth, keepH = sheetHeight;
    sheetWidth = kNewW;
    sheetHeight = kNewH;
    std::vector<u8> work(size_t(kNewW) * kNewH);
    u8 cells[kThumbBytes];
    const u32 count = u32(frames.packed.size());
    for (auto _ : state) {
        for (u32 i = 0; i < count; i++) {
            CPackedFrame fresh;
            fresh.CopyFrom(*frames.packed[i]);
            if (choice == 3) {
                fresh.PackCroppedOrCentred(kOldW, kOldH, work.data(), work.size());
                BuildThumbnail(work.data(), kNewW, kNewH, cells);
                benchmark::DoNotOptimize(cells);
            } else {
                fresh.PackScaledToSheet(kOldW, kOldH, work.data(), work.size(),
                                        choice == 1 ? 1 : 0);
            }
            benchmark::DoNotOptimize(fresh.data);
        }
    }
    sheetWidth = keepW;
    sheetHeight = keepH;
    state.SetItemsProcessed(i64(state.iterations()) * count);
}
BENCHMARK(BM_Resize1000Frames)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->ArgNames({"choice"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ResizeMemcpyFrame(benchmark::State& state) {
    MeasureMemcpy(state, size_t(state.range(0)) * size_t(state.range(1)));
}
BENCHMARK(BM_ResizeMemcpyFrame)
    ->Args({kNewW, kNewH})
    ->Args({kOldW, kOldH})
    ->Unit(benchmark::kMicrosecond);

} // namespace
