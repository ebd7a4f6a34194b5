// The one loop of the program: a tick of the program, the pending input
// events one by one (dispatch, tick, pump), and SDL's window events.
#pragma once
#include <SDL.h>

#include "shell/app/program.h"
#include "shell/platform/pen_input.h"

// One guarded tick; a tick that returns 0 sets quitFlag.
void TickProgram(CAbstractProgram* program);

// Quiet ticks in a row after which the screen counts as settled.
constexpr u32 kSettleTicks = 2;

// True when the loop would sleep now until input (or until its timed work
// is due): the screen has settled since the last input and the program
// names no work left.
bool LoopMayRest(CAbstractProgram* program);
// With resting off the loop ticks without pause, as a loop that never
// sleeps would; tests compare the two.
void AllowResting(bool allowed);
// Forgets what the loop knows of the ticks so far (between tests).
void ResetLoopState();

// Handles SDL's pending window events: activation, quit and resize.
void PumpSDLEvents();
// One of SDL's events: a window event, or the report of a mouse button.
void HandleSDLEvent(const SDL_Event& e);

// Hands an input event to the input handler and, where it is a mouse
// button, applies SDL's report of the button at once (the counting of mouse
// events, the pen for the left button, the side button for the right one).
void DispatchInputEvent(const InputEvent& ev);

// One pass of the loop (steps 1 to 5); false once quitFlag is set.
bool MainLoopPass(CAbstractProgram* program);

// Runs passes until quitFlag is set.
void RunMainLoop(CAbstractProgram* program);

// Sleeps of the loop; tests replace it to run without waiting.
extern void (*loopDelay)(u32 ms);
