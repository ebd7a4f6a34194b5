// Flipping and undoing through the executor, beside memcpy of one sheet
// (BM_Memcpy in frames_bench.cpp, kind 1). A flip commits the sheet (nothing
// changed: no pack) and unpacks the next frame into the sheet and its
// thumbnail; an undo and its redo each copy the sheet to the other list, lay
// the copy back, pack it and rebuild the thumbnail. The layer holds 24
// different pencil drawings, more packed bytes than the caches keep at the
// large size, so those flips read cold frames; the sheet itself stays warm.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "tests/harness/pencil_drawing.h"

namespace {

constexpr u32 kFrames = 24;

std::unique_ptr<CVEL> DrawnLayer(u32 w, u32 h) {
    sheetWidth = w;
    sheetHeight = h;
    auto vel = std::make_unique<CVEL>();
    if (!vel->ResizePixelBuffers() || !vel->ResetLayer(0) ||
        !vel->InsertFrameSlots(0, 1, kFrames - 1))
        return nullptr;
    LayerRecord& r = vel->layers[0];
    for (u32 f = 0; f < kFrames; f++) {
        auto img = PencilDrawingOfDensity(w, h, 9000 + 100 * f);
        r.frames[f] = FrameRef::Make();
        r.thumbs[f] = FrameRef::Make();
        r.isClone[f] = 0;
        r.frames[f]->Pack(img.data(), u32(img.size()));
        vel->MakeThumbnail(f);
    }
    r.rangeEnd = r.lastFrame;
    return vel;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(i64(state.iterations()) * state.range(0) * state.range(1));
    sheetWidth = 720;
    sheetHeight = 576;
}

void BM_FlipForward(benchmark::State& state) {
    auto vel = DrawnLayer(u32(state.range(0)), u32(state.range(1)));
    if (!vel) return state.SkipWithError("no memory");
    for (auto _ : state) {
        vel->ExecuteFunction(FnStepForward, 0);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_FlipForward)->Args({720, 576})->Args({4096, 1744});

void BM_UndoRedoPair(benchmark::State& state) {
    auto vel = DrawnLayer(u32(state.range(0)), u32(state.range(1)));
    if (!vel) return state.SkipWithError("no memory");
    vel->ExecuteFunction(FnStepForward, 0);
    vel->PushUndo();
    vel->sheet[0] = 64;
    for (auto _ : state) {
        vel->ExecuteFunction(FnUndo, 0);
        vel->ExecuteFunction(FnRedo, 0);
        benchmark::ClobberMemory();
    }
    Finish(state);
    state.SetLabel("two exchanges per iteration");
}
BENCHMARK(BM_UndoRedoPair)->Args({720, 576})->Args({4096, 1744});

} // namespace
