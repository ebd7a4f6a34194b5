#include "shell/app/main_loop.h"

#include <cstdio>
#include <new>

#include "shell/app/globals.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/memory_reserve.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"
#include "shell/platform/x_server.h"

namespace {
void SDLDelay(u32 ms) {
    SDL_Delay(ms);
}
} // namespace

void (*loopDelay)(u32 ms) = SDLDelay;

namespace {
u32 ticksRun = 0;
// Ticks in a row, since the last input, that changed nothing the user can
// see: no pixel, colour or pointer shape on the screen, and no mode.
u32 quietTicks = 0;
bool lastTickQuiet = false;
bool restingAllowed = true;

// Runs step and gives it up when memory runs out in it: nothing it leaves
// half done is worth the drawings in memory. The reserve is let go, a line
// says what was given up, and the next tick draws the whole screen again.
template <typename Step> void GiveUpWhenShort(const char* what, Step&& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        memory_reserve::LetGo();
        std::printf("Not enough memory to %s\n", what);
        std::fflush(stdout);
        redrawAll = 1;
        theGraphicsSystem.InvalidatePresented();
    }
}
} // namespace

void TickProgram(CAbstractProgram* program) {
    if (!program || program->inRun) return;
    program->inRun = 1;
    ticksRun++;
    const u32 shownBefore = theGraphicsSystem.ScreenChanges();
    const u32 modeBefore = program->GetMode();
    // Memory that ran out is taken back into the reserve as soon as there is
    // room for it again.
    if (memory_reserve::Short()) memory_reserve::TakeBack();
    // A program that ends keeps inRun set, so no further tick starts.
    u32 running = 1;
    GiveUpWhenShort("finish a tick", [&] { running = program->Run(); });
    if (running == 0) {
        quitFlag = 1;
        return;
    }
    program->inRun = 0;
    lastTickQuiet =
        theGraphicsSystem.ScreenChanges() == shownBefore && program->GetMode() == modeBefore;
    quietTicks = lastTickQuiet ? quietTicks + (quietTicks < kSettleTicks) : 0;
}

bool LoopMayRest(CAbstractProgram* program) {
    if (!restingAllowed || !program || quitFlag == 1 || !appActive) return false;
    return quietTicks >= kSettleTicks && !program->WorkLeft();
}

void AllowResting(bool allowed) {
    restingAllowed = allowed;
}

void ResetLoopState() {
    quietTicks = 0;
    lastTickQuiet = false;
    restingAllowed = true;
}

namespace {
void HandleActivation(const SDL_ActiveEvent& a) {
    bool appState = (a.state & SDL_APPACTIVE) != 0;
    if (a.gain && appState) {
        appActive = 1;
        redrawAll = 1;
        theGraphicsSystem.InvalidatePresented();
        penInWindow = 1;
        theTickTimer.playTicks = 0;
    } else if (!a.gain && appState) {
        appActive = 0;
        penInWindow = 0;
        mouseInWindow = 0;
    } else if (!a.gain) {
        penInWindow = 0;
        mouseInWindow = 0;
    } else {
        mouseInWindow = 1;
        penInWindow = 1;
        theTickTimer.playTicks = 0;
    }
    currentCursor = -1;
}

// Whether the screen already has this size: a window of this size needs no
// new mode. A window smaller than the screens allow is not that size, and
// its mode asks it back to the smallest.
bool SizeInForce(int w, int h) {
    return theGraphicsSystem.Surface() && w == theGraphicsSystem.GetWidth() &&
           h == theGraphicsSystem.GetHeight();
}

void HandleResize(int w, int h) {
    std::printf("trying resize to %i,%i\n", w, h);
    // The window may not shrink below what the screens need, nor grow past
    // what the next start accepts from resolution.cfg.
    u32 width = w < i32(kMinScreenWidth) ? kMinScreenWidth : u32(w);
    u32 height = h < i32(kMinScreenHeight) ? kMinScreenHeight : u32(h);
    if (width > kMaxScreenWidth) width = kMaxScreenWidth;
    if (height > kMaxScreenHeight) height = kMaxScreenHeight;
    // A refused mode keeps the previous one, and with it the sizes in force.
    if (!theGraphicsSystem.SetVideoMode(i32(width), i32(height), 8) &&
        theGraphicsSystem.Surface()) {
        width = u32(theGraphicsSystem.GetWidth());
        height = u32(theGraphicsSystem.GetHeight());
    }
    SetScreenGeometry(width, height);
    std::printf("resizing to %i,%i\n", int(screenWidth), int(screenHeight));
    boardLeft = boardTop = 0;
    boardRight = i32(screenWidth);
    boardBottom = i32(screenHeight);
    pointerMapRect = {0, 0, i32(screenWidth), i32(screenHeight)};
    redrawAll = 1;
}
} // namespace

void HandleSDLEvent(const SDL_Event& e) {
    // A window event is input too: the screen settles anew after it.
    quietTicks = 0;
    switch (e.type) {
    case SDL_ACTIVEEVENT:
        HandleActivation(e.active);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (!CountMouseEvent()) break;
        if (e.button.button == SDL_BUTTON_LEFT) {
            penDown = down;
            penPressure = down ? 255 : 0;
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
            stylusButton1 = down;
        }
        break;
    }
    case SDL_QUIT:
        quitRequested = 1;
        break;
    case SDL_VIDEORESIZE: {
        // A window manager tells of every step of a drag of the window's
        // corner, and the window may have moved on by the time one is
        // handled. Only the latest notice counts: those already queued
        // behind this one go with it, one mode for them all; and the mode
        // asked for is the size the window has now, so that no earlier step
        // is asked back from the window manager. In full screen the window
        // has the display's size whatever the mode, so the notice's own size
        // stands there, and F9 back returns to it.
        //
        // A notice of the size the screen already has sets no mode. A mode
        // set in full screen passes through a window of the new size, and a
        // window manager tells of that step after the program is back in
        // full screen: setting the mode again would start the same round
        // once more. The notice's own size is looked at before the window's:
        // a late one handled just after F9 back may find the window still on
        // its way out of full screen. Any later change of the window's size
        // brings a notice of its own.
        SDL_Event latest = e, later;
        while (SDL_WasInit(SDL_INIT_VIDEO) &&
               SDL_PeepEvents(&later, 1, SDL_GETEVENT, SDL_VIDEORESIZEMASK) > 0)
            latest = later;
        int w = latest.resize.w, h = latest.resize.h;
        if (SizeInForce(w, h)) break;
        if (!fullScreen) QueryWindowSize(&w, &h);
        if (SizeInForce(w, h)) break;
        HandleResize(w, h);
        break;
    }
    case SDL_VIDEOEXPOSE:
        redrawAll = 1;
        theGraphicsSystem.InvalidatePresented();
        break;
    default:
        std::printf("unhandled event %i\n", int(e.type));
        break;
    }
}

void PumpSDLEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
    SDL_Event e;
    while (events::PollWindowEvent(&e))
        HandleSDLEvent(e);
}

void DispatchInputEvent(const InputEvent& ev) {
    events::SendEventToEventTarget(ev);
    // A mouse button's report acts in the button's own turn, before the
    // tick that follows it: the moves read before it were handled with the
    // button as it was, those after it are handled as it is now, and its
    // tick sees it where it was pressed or let go.
    SDL_Event button;
    if (events::TakeButtonReport(&button)) HandleSDLEvent(button);
}

namespace {
// Takes the waiting input one event at a time, a tick after each, until
// none is left or the loop has rested as long as it may.
void HandleInput(CAbstractProgram* program) {
    InputEvent ev;
    for (;;) {
        // The loop sleeps only once the screen has settled: after every
        // input, ticks follow at once until some in a row change nothing on
        // the screen and leave no work the program names (a file being read,
        // playback, a close request). What a tick sets for the next one to
        // act on thereby shows without further input. Timed work ends the
        // wait after a while without input; the next pass then ticks.
        const bool wait = LoopMayRest(program);
        i32 limit = wait && program->TimedWorkPending() ? i32(program->TimedWorkWakeMs()) : -1;
        if (!events::ReceiveNextEvent(wait, &ev, limit)) {
            // Timed work came due: what its tick changes may show only on
            // the tick after, so the screen settles anew, as after input.
            if (limit >= 0) quietTicks = 0;
            break;
        }
        quietTicks = 0;
        DispatchInputEvent(ev);
        if (appActive) {
            TickProgram(program);
            PumpSDLEvents();
        }
    }
}
} // namespace

bool MainLoopPass(CAbstractProgram* program) {
    if (quitFlag == 1) return false;
    if (appActive)
        TickProgram(program);
    else
        loopDelay(20);
    // A tick with nothing to do (the pointer away from the window, playback
    // between frames) rests a little; one that changed the screen does not.
    if (idleSleep) {
        idleSleep = 0;
        if (lastTickQuiet) loopDelay(5);
    }
    // Events are handled, and the screen presented in between, outside any
    // tick: memory that runs out there gives up the rest of the pass as it
    // gives up a tick, and the next pass goes on.
    GiveUpWhenShort("handle an event", [&] {
        HandleInput(program);
        PumpSDLEvents();
    });
    return quitFlag != 1;
}

void RunMainLoop(CAbstractProgram* program) {
    events::EnableStatsFromEnvironment();
    while (MainLoopPass(program)) {
    }
    events::PrintStats(ticksRun);
}
