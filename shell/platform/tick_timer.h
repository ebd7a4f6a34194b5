// Turns passed wall-clock time into whole ticks that the modes count.
#pragma once
#include "shell/types.h"

class CTickTimer {
  public:
    ~CTickTimer() { Stop(); }
    int Start(u32 rate);
    void Update();
    void Stop() {}

    u32 lastTick = 0;
    u32 interval = 0;
    u32 clickTicks = 0;
    f64 playTicks = 0;
    f64 panelTicks = 0;
    f64 panelStepTicks = 0;
    // Ticks since the pointer came to rest (the hover help resets it).
    u32 restTicks = 0;

    // The millisecond clock; tests replace it with a clock they step.
    static u32 (*clock)();
};

extern CTickTimer theTickTimer;
