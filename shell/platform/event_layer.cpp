#include "shell/platform/event_layer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <vector>

#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/tick_timer.h"
#include "shell/platform/x_server.h"
#include "shell/platform/xinput_tablet.h"

namespace events {
namespace {

// An input event as it waits for the handler, with SDL's own report of a
// mouse button where the event is one: the pump's rule for buttons acts on
// that report in the event's turn, after the moves read before it and ahead
// of those read after it (type SDL_NOEVENT: no button).
struct QueuedInput {
    InputEvent ev;
    SDL_Event button;
};
std::deque<QueuedInput> inputQueue;
// The button report of the event handed out last, until the loop takes it.
SDL_Event buttonOfLastEvent;
int (*installedHandler)(const InputEvent&) = nullptr;
bool waitingAllowed = true;
bool windowEventAnnounced = false;
bool physicalDown[SDLK_LAST];
u32 modifierBits = 0;
XInputTablet tablet;
u32 wakeUps = 0;
u32 eventsReceived = 0;
u32 eventsReported = 0;
bool statsEnabled = false;

void Queue(const InputEvent& ev, const SDL_Event* button = nullptr) {
    QueuedInput q{ev, {}};
    q.button.type = SDL_NOEVENT;
    if (button) q.button = *button;
    inputQueue.push_back(q);
}

constexpr Uint32 kInputMask = SDL_KEYDOWNMASK | SDL_KEYUPMASK | SDL_MOUSEMOTIONMASK |
                              SDL_MOUSEBUTTONDOWNMASK | SDL_MOUSEBUTTONUPMASK;
constexpr Uint32 kWindowMask = SDL_ALLEVENTS & ~kInputMask;

u32 ModifierBitOf(SDLKey sym) {
    switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kModShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kModControl;
    case SDLK_LALT:
    case SDLK_RALT:
        return kModOption;
    default:
        return 0;
    }
}

bool leftShift, rightShift, leftCtrl, rightCtrl, leftAlt, rightAlt;

void TranslateKey(const SDL_KeyboardEvent& k, bool down) {
    SDLKey sym = k.keysym.sym;
    if (ModifierBitOf(sym)) {
        switch (sym) {
        case SDLK_LSHIFT:
            leftShift = down;
            break;
        case SDLK_RSHIFT:
            rightShift = down;
            break;
        case SDLK_LCTRL:
            leftCtrl = down;
            break;
        case SDLK_RCTRL:
            rightCtrl = down;
            break;
        case SDLK_LALT:
            leftAlt = down;
            break;
        default:
            rightAlt = down;
            break;
        }
        u32 bits = (leftShift || rightShift ? kModShift : 0) |
                   (leftCtrl || rightCtrl ? kModControl : 0) |
                   (leftAlt || rightAlt ? kModOption : 0);
        if (bits == modifierBits) return;
        modifierBits = bits;
        InputEvent ev{InputEventKind::ModifiersChanged};
        ev.modifiers = bits;
        Queue(ev);
        return;
    }
    i32 code = SDLKeyToScancode(sym);
    if (code <= 0) return;
    InputEvent ev{down ? InputEventKind::KeyDown : InputEventKind::KeyUp};
    ev.scanCode = code;
    if (sym >= 0 && sym < SDLK_LAST) {
        // A down for a key that is already down is the window system repeating it.
        if (down && physicalDown[sym]) ev.kind = InputEventKind::KeyRepeat;
        if (!down && !physicalDown[sym]) return;
        physicalDown[sym] = down;
    }
    Queue(ev);
}

void TranslateSDLInput(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        TranslateKey(e.key, true);
        break;
    case SDL_KEYUP:
        TranslateKey(e.key, false);
        break;
    case SDL_MOUSEMOTION: {
        InputEvent ev{(e.motion.state & SDL_BUTTON(1)) ? InputEventKind::MouseDragged
                                                       : InputEventKind::MouseMoved};
        ev.x = e.motion.x;
        ev.y = e.motion.y;
        Queue(ev);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Every button takes its place among the moves, with its report for
        // the pump's rule; the handler sees the left one as the pen.
        InputEvent ev{InputEventKind::OtherMouseButton};
        if (e.button.button == SDL_BUTTON_LEFT)
            ev.kind =
                e.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::MouseDown : InputEventKind::MouseUp;
        ev.x = e.button.x;
        ev.y = e.button.y;
        Queue(ev, &e);
        break;
    }
    }
}

// After a change of the window's mode or size the pointer stands at another
// place of the screen without having moved, and SDL reports nothing until it
// moves: its place is asked for and handled as a move of the mouse.
void QueuePointerPlace() {
    int x = 0, y = 0, w = 0, h = 0;
    if (!windowReports.pointerPlace(&x, &y, &w, &h)) return;
    InputEvent ev{InputEventKind::MouseMoved};
    ev.x = x;
    ev.y = y;
    ev.windowWidth = w;
    ev.windowHeight = h;
    Queue(ev);
}

bool WindowEventPending() {
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, kWindowMask) > 0;
}

void FillQueue() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, kInputMask) > 0)
        TranslateSDLInput(e);
    tablet.Attach();
    std::vector<InputEvent> tabletEvents;
    tablet.Poll(tabletEvents);
    for (const InputEvent& ev : tabletEvents)
        Queue(ev);
}

// The descriptor of SDL's own connection to the X server, -1 without one.
int SDLConnectionFd() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

bool PollConnections(i32 timeoutMs) {
    pollfd fds[2];
    nfds_t n = 0;
    int sdlFd = SDLConnectionFd();
    if (sdlFd >= 0) fds[n++] = {sdlFd, POLLIN, 0};
    int tabletFd = tablet.Fd();
    if (tabletFd >= 0 && tabletFd != sdlFd) fds[n++] = {tabletFd, POLLIN, 0};
    if (n == 0) {
        // A video driver without an X connection gives nothing to sleep on:
        // look again after a short nap.
        SDL_Delay(timeoutMs >= 0 && timeoutMs < 10 ? u32(timeoutMs) : 10);
        return false;
    }
    // An interrupted sleep (a signal) counts as a wake: the caller looks again.
    return poll(fds, n, timeoutMs) != 0;
}

void Report(const char* what) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::printf("%s %u %lld\n", what, eventsReceived,
                (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
    std::fflush(stdout);
}

void ReportCaughtUp() {
    if (!statsEnabled || eventsReceived == eventsReported) return;
    eventsReported = eventsReceived;
    Report("caught up");
}

} // namespace

bool (*waitForInput)(i32 timeoutMs) = PollConnections;

WindowReports windowReports = {QueryWindowPointer, [] { return tablet.TakeWindowChange(); }};

bool ReceiveNextEvent(bool wait, InputEvent* out, i32 limitMs) {
    const u32 start = CTickTimer::clock();
    for (;;) {
        // Pumping SDL here also reads whatever Xlib already took off the
        // connection, so the sleep below never misses an event sitting in a
        // library queue.
        if (inputQueue.empty()) FillQueue();
        // The window system may tell of the window's new size and place
        // long after the change was asked for (a busy server, a window
        // manager that takes its time): the pointer's place is read again
        // then, and the whole surface is sent again as after the change.
        if (windowReports.windowConfigured()) {
            theGraphicsSystem.WindowChanged(CTickTimer::clock());
            QueuePointerPlace();
        }
        if (theGraphicsSystem.PresentSettled(CTickTimer::clock())) QueuePointerPlace();
        if (!inputQueue.empty()) {
            *out = inputQueue.front().ev;
            buttonOfLastEvent = inputQueue.front().button;
            inputQueue.pop_front();
            eventsReceived++;
            // A program that falls behind never sleeps: count its progress.
            if (statsEnabled && eventsReceived % 100 == 0) Report("handled");
            return true;
        }
        if (SDL_WasInit(SDL_INIT_VIDEO) && !windowEventAnnounced && WindowEventPending()) {
            windowEventAnnounced = true;
            *out = InputEvent{InputEventKind::Window};
            return true;
        }
        if (!wait || !waitingAllowed || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
        const u32 now = CTickTimer::clock();
        i32 sleepMs = -1;
        if (limitMs >= 0) {
            u32 passed = now - start;
            if (passed >= u32(limitMs)) return false;
            sleepMs = limitMs - i32(passed);
        }
        // A partial screen update may still wait in SDL for a later pump.
        i32 presentMs = theGraphicsSystem.PresentCheckIn(now);
        if (presentMs >= 0 && (sleepMs < 0 || presentMs < sleepMs)) sleepMs = presentMs;
        ReportCaughtUp();
        waitForInput(sleepMs);
        wakeUps++;
    }
}

u32 WakeUps() {
    return wakeUps;
}

u32 EventsReceived() {
    return eventsReceived;
}

void EnableStatsFromEnvironment() {
    statsEnabled = std::getenv("VEL_LOOP_STATS") != nullptr;
}

void PrintStats(u32 ticks) {
    if (!statsEnabled) return;
    std::printf("loop stats: wake-ups %u input events %u ticks %u\n", wakeUps, eventsReceived,
                ticks);
    std::fflush(stdout);
}

void SendEventToEventTarget(const InputEvent& ev) {
    if (installedHandler) installedHandler(ev);
}

bool TakeButtonReport(SDL_Event* out) {
    if (buttonOfLastEvent.type == SDL_NOEVENT) return false;
    *out = buttonOfLastEvent;
    buttonOfLastEvent.type = SDL_NOEVENT;
    return true;
}

bool PollWindowEvent(SDL_Event* out) {
    windowEventAnnounced = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_PeepEvents(out, 1, SDL_GETEVENT, kWindowMask) > 0;
}

void InstallHandler(int (*handler)(const InputEvent&)) {
    installedHandler = handler;
}

void SetWaitingAllowed(bool allowed) {
    waitingAllowed = allowed;
}

void Inject(const InputEvent& ev) {
    Queue(ev);
}

void Reset() {
    inputQueue.clear();
    buttonOfLastEvent.type = SDL_NOEVENT;
    windowEventAnnounced = false;
    for (auto& d : physicalDown)
        d = false;
    leftShift = rightShift = leftCtrl = rightCtrl = leftAlt = rightAlt = false;
    modifierBits = 0;
}

} // namespace events
