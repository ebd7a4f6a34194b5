// Putting the 8-bit screen on the display after a tick: a whole flip against
// presenting only what changed (a pen's worth, 24 x 24 pixels moving along a
// stroke, and nothing at all), each followed by the event pump that lets SDL
// present a deferred update, beside memcpy of the whole screen's bytes.
// Sizes: 0 = 1920 x 1080, 1 = 3000 x 2500. The screen and the presented copy
// are 2 x 2 MB and 2 x 7.5 MB, more than the caches hold, so every compare
// reads from memory (cold caches). Without DISPLAY the dummy video driver
// runs, which shows the cost of the comparison; under Xvfb with
// SDL_VIDEODRIVER=x11 the figures include SDL's conversion and presentation.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"

namespace {

constexpr i32 kScreens[2][2] = {{1920, 1080}, {3000, 2500}};

bool ScreenFor(int size) {
    const i32 w = kScreens[size][0], h = kScreens[size][1];
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    static bool started = theGraphicsSystem.Init() == 1;
    if (!started) return false;
    if (theGraphicsSystem.GetWidth() != w || theGraphicsSystem.GetHeight() != h || !theGraphicsSystem.Surface())
        if (!theGraphicsSystem.SetVideoMode(w, h, 8)) return false;
    u8 rgb[768];
    for (int i = 0; i < 768; i++)
        rgb[i] = u8(i / 3);
    theGraphicsSystem.SetPalette(rgb, 0, 256);
    u8* p = theGraphicsSystem.Lock();
    if (!p) return false;
    for (i32 y = 0; y < h; y++)
        std::memset(p + y * theGraphicsSystem.GetPitch(), 127, size_t(w));
    theGraphicsSystem.Unlock();
    theGraphicsSystem.Flip();
    return true;
}

// Draws the next 24 x 24 dab of a stroke that walks across the screen.
void Dab(u32 step) {
    const i32 w = theGraphicsSystem.GetWidth(), h = theGraphicsSystem.GetHeight();
    const i32 x = i32((step * 5) % u32(w - 24)), y = i32((step * 3) % u32(h - 24));
    u8* p = theGraphicsSystem.Lock();
    for (i32 j = 0; j < 24; j++)
        std::memset(p + (y + j) * theGraphicsSystem.GetPitch() + x, int(64 + step % 60), 24);
    theGraphicsSystem.Unlock();
}

void BM_PresentWholeFlip(benchmark::State& state) {
    if (!ScreenFor(int(state.range(0)))) return state.SkipWithError("no screen");
    u32 step = 0;
    for (auto _ : state) {
        Dab(step++);
        theGraphicsSystem.Flip();
        SDL_PumpEvents();
    }
    state.SetBytesProcessed(i64(state.iterations()) * kScreens[state.range(0)][0] *
                            kScreens[state.range(0)][1]);
}
BENCHMARK(BM_PresentWholeFlip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PresentChangedDab(benchmark::State& state) {
    if (!ScreenFor(int(state.range(0)))) return state.SkipWithError("no screen");
    u32 step = 0;
    for (auto _ : state) {
        Dab(step++);
        theGraphicsSystem.PresentChanges();
        SDL_PumpEvents();
    }
    state.SetBytesProcessed(i64(state.iterations()) * kScreens[state.range(0)][0] *
                            kScreens[state.range(0)][1]);
}
BENCHMARK(BM_PresentChangedDab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PresentNothingChanged(benchmark::State& state) {
    if (!ScreenFor(int(state.range(0)))) return state.SkipWithError("no screen");
    for (auto _ : state) {
        theGraphicsSystem.PresentChanges();
        SDL_PumpEvents();
    }
    state.SetBytesProcessed(i64(state.iterations()) * kScreens[state.range(0)][0] *
                            kScreens[state.range(0)][1]);
}
BENCHMARK(BM_PresentNothingChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PresentMemcpyScreen(benchmark::State& state) {
    const size_t n = size_t(kScreens[state.range(0)][0]) * size_t(kScreens[state.range(0)][1]);
    std::vector<u8> a(n, 127), b(n, 0);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(n));
}
BENCHMARK(BM_PresentMemcpyScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
