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

// The auto-repeat of a held arrow, on the clock: one step at the press, the
// next after a first delay, then one every kRepeatEveryMs for as long as the
// arrow is held. The loop wakes when the next step is due (DueIn).
constexpr u32 kRepeatEveryMs = 20;
struct HoldRepeat {
    u32 nextStep = 0;
    // True when the held arrow steps now; pressed is the tick of the press.
    bool Step(bool pressed, u32 firstDelayMs) {
        const u32 now = CTickTimer::clock();
        if (pressed) {
            nextStep = now + firstDelayMs;
            return true;
        }
        if (i32(now - nextStep) < 0) return false;
        nextStep = now + kRepeatEveryMs;
        return true;
    }
    // Milliseconds until the next step (0 when it is due).
    u32 DueIn() const {
        const i32 left = i32(nextStep - CTickTimer::clock());
        return left > 0 ? u32(left) : 0;
    }
};
