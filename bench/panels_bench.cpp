// Drawing the four function panels, done in full on every drawing-mode tick,
// beside memcpy of the same screen bytes. Four panels of 15 x 10 icons with
// their title bars on a 1920 x 1080 screen, every cell holding a function;
// the icons come from a gui picture of the real size (2240 x 600) filled
// with a pattern in which one byte in four is the transparent value. Warm
// caches: the picture and the screen stay in the caches between iterations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/screen/raw.h"

namespace {

constexpr i32 kPanelBytes = 4 * (15 * 32) * (10 * 32 + 16);

bool ScreenOf(u32 w, u32 h) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    static bool started = theGraphicsSystem.Init() == 1;
    if (!started) return false;
    screenWidth = w;
    screenHeight = h;
    viewWidth = w - 80;
    viewHeight = h - 24;
    return theGraphicsSystem.SetVideoMode(i32(w), i32(h), 8) != 0;
}

void BM_DrawFunctionPanels(benchmark::State& state) {
    if (!ScreenOf(1920, 1080)) return state.SkipWithError("no screen");
    auto vel = std::make_unique<CVEL>();
    auto picture = std::make_unique<CRaw>();
    picture->width = 2240;
    picture->height = 600;
    picture->data = picture->pixels = new u8[2240 * 600];
    for (u32 i = 0; i < 2240u * 600u; i++)
        picture->pixels[i] = u8(i % 4 == 0 ? 1 : 64 + i % 61);
    vel->gui = picture.get();
    const i32 at[4][2] = {{60, 20}, {560, 20}, {60, 380}, {560, 380}};
    for (u32 p = 0; p < 4; p++) {
        FunctionPanel& panel = vel->FunctionPanels[p];
        panel.x = at[p][0];
        panel.y = at[p][1];
        panel.cols = 15;
        panel.rows = 10;
        for (u32 c = 0; c < 150; c++)
            panel.functions[c] = 1 + (c + 37 * p) % 143;
        vel->panelVisible[p] = 1;
    }
    for (auto _ : state) {
        vel->DrawFunctionPanels();
        benchmark::ClobberMemory();
    }
    vel->gui = nullptr;
    state.SetBytesProcessed(i64(state.iterations()) * kPanelBytes);
    screenWidth = 800;
    screenHeight = 600;
    viewWidth = 720;
    viewHeight = 576;
}
BENCHMARK(BM_DrawFunctionPanels);

void BM_MemcpyPanelBytes(benchmark::State& state) {
    std::vector<u8> from(kPanelBytes, 64), to(kPanelBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * kPanelBytes);
}
BENCHMARK(BM_MemcpyPanelBytes);

} // namespace
