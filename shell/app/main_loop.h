// The one loop of the program: a tick of the program, the pending window
// events one by one (dispatch, tick, pump), and SDL's window events.
#pragma once
#include <SDL.h>

#include "shell/app/program.h"

// One guarded tick; a tick that returns 0 sets quitFlag.
void TickProgram(CAbstractProgram* program);

// Handles SDL's pending window events: activation, quit, resize and the
// mouse buttons.
void PumpSDLEvents();
void HandleSDLEvent(const SDL_Event& e);

// One pass of the loop (steps 1 to 5); false once quitFlag is set.
bool MainLoopPass(CAbstractProgram* program);

// Runs passes until quitFlag is set.
void RunMainLoop(CAbstractProgram* program);

// Sleeps of the loop; tests replace it to run without waiting.
extern void (*loopDelay)(u32 ms);
