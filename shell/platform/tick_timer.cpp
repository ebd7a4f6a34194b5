/*
 * Turns elapsed milliseconds into whole ticks: Start resets the counters and sets the tick length
 * from a rate per second, and Update adds the ticks passed to every counter.
 */
#include "shell/platform/tick_timer.h"

#include <SDL.h>

CTickTimer theTickTimer;

namespace {
u32 SDLClock() {
    return SDL_GetTicks();
}
} // namespace

u32 (*CTickTimer::clock)() = SDLClock;

int CTickTimer::Start(u32 rate) {
    if (rate == 0) return 0;
    clickTicks = 0;
    playTicks = panelTicks = panelStepTicks = 0;
    restTicks = 0;
    lastTick = clock();
    // Integer division: a rate of 300 gives 3 ms ticks.
    interval = rate > 1000 ? 1 : 1000 / rate;
    Update();
    return 1;
}

void CTickTimer::Update() {
    u32 now = clock();
    if (lastTick > now) lastTick = now;
    if (interval == 0) return;
    // Whole intervals only; the remainder is kept for the next call.
    u32 ticks = (now - lastTick) / interval;
    lastTick += ticks * interval;
    clickTicks += ticks;
    playTicks += ticks;
    panelTicks += ticks;
    panelStepTicks += ticks;
    restTicks += ticks;
}
