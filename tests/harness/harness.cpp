/*
 * Runs the program's main loop inside the test process on SDL's dummy drivers. Session resets the
 * shell globals and swaps the tick clock and the loop's sleep for a counter the test steps. It
 * turns key, mouse, window and tablet input into queued events, which the next MainLoopPass takes.
 * Screen reads lock and unlock the graphics system and copy from the pointer the lock gave.
 * Temporary folders come from mkdtemp and are removed with their contents when their owner goes;
 * Installation fills one and points the folder globals at it.
 */
#include "tests/harness/harness.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shell/app/globals.h"
#include "shell/app/main_loop.h"
#include "shell/platform/event_layer.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "shell/platform/tick_timer.h"

namespace harness {
namespace {
// The fake clock starts at 1000 and is shared by FakeClock, FakeDelay and the SetClock family. A
// loop sleep advances it at once and adds to slept, so no real time passes.
u32 now = 1000;
u32 slept = 0;
u32 FakeClock() {
    return now;
}
void FakeDelay(u32 ms) {
    now += ms;
    slept += ms;
}

void Push(SDL_Event& e) {
    SDL_PushEvent(&e);
}

// Empties the folder depth first. lstat means a link to a folder is unlinked rather than followed
// into.
void RemoveTree(const std::string& path) {
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            std::string p = path + "/" + e->d_name;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    chmod(path.c_str(), 0700);
    rmdir(path.c_str());
}
} // namespace

void SetClock(u32 ms) {
    now = ms;
}
void AdvanceClock(u32 ms) {
    now += ms;
}
u32 Clock() {
    return now;
}
u32 SleptMs() {
    return slept;
}

// Called by both the constructor and the destructor, so each test starts and leaves with the same
// input globals.
void ResetShellState() {
    events::Reset();
    KeyQueue::Init();
    InitPenInput();
    quitFlag = 0;
    appActive = 1;
    idleSleep = 0;
    redrawAll = 0;
    penInWindow = 1;
    mouseInWindow = 0;
    quitRequested = 0;
    fullScreen = 0;
    noWindowFrame = 0;
    pointerX = pointerY = 0;
    pointerXF = pointerYF = 0;
    penDown = penPressure = penButtons = 0;
    stylusButton1 = stylusButton2 = 0;
    penSampleCount = 0;
    penSmoothing = 1.0;
    inputSource = 0;
    mouseEventCount = 20;
    tabletSideButton1 = tabletSideButton2 = 0;
    pointerIsPenTip = 1;
    for (u32 i = 0; i < kPenQueueSize; i++)
        penHistoryX[i] = penHistoryY[i] = 0;
    currentCursor = -1;
}

// The driver variables are set before the graphics system starts, so SDL picks the dummy drivers.
// The clock and the sleep are swapped before the timer starts at 443, so it counts fake time from
// the start.
Session::Session(u32 width, u32 height) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ResetShellState();
    ResetLoopState();
    CTickTimer::clock = FakeClock;
    loopDelay = FakeDelay;
    slept = 0;
    SetScreenGeometry(width, height);
    pointerMapRect = {0, 0, i32(width), i32(height)};
    theGraphicsSystem.Init();
    theGraphicsSystem.SetVideoMode(i32(width), i32(height), 8);
    events::SetWaitingAllowed(false);
    InstallTabletHandlers();
    theTickTimer.Start(100);
    // Drop whatever the driver queued while the mode was set.
    SDL_Event e;
    // The loop body stays empty: events are only taken off the queue.
    while (SDL_PollEvent(&e)) {
    }
}

// Reverses the constructor: stops the graphics, removes the input handler, allows waiting again
// and resets the globals.
Session::~Session() {
    theGraphicsSystem.Shutdown();
    events::InstallHandler(nullptr);
    events::SetWaitingAllowed(true);
    ResetShellState();
}

void Session::KeyDown(SDLKey key) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    Push(e);
}

void Session::KeyUp(SDLKey key) {
    SDL_Event e = {};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.sym = key;
    Push(e);
}

void Session::Tap(SDLKey key) {
    KeyDown(key);
    KeyUp(key);
}

// Trace of "Ab": Shift down, a down, Shift up, then b down, a up, and b up at the end. For "aa",
// the first a goes up before the second goes down.
void Session::TypeBurst(const std::string& text) {
    SDLKey held = SDLK_UNKNOWN;
    for (char c : text) {
        bool shift = false;
        SDLKey key = SDLK_UNKNOWN;
        if (c >= 'a' && c <= 'z') {
            key = SDLKey(c);
        } else if (c >= 'A' && c <= 'Z') {
            key = SDLKey(c - 'A' + 'a');
            shift = true;
        } else if (c >= '0' && c <= '9') {
            key = SDLKey(c);
        } else {
            switch (c) {
            case '_':
                shift = true;
                [[fallthrough]];
            case '-':
                key = SDLK_MINUS;
                break;
            case ':':
                shift = true;
                [[fallthrough]];
            case '.':
                key = SDLK_PERIOD;
                break;
            case '/':
                key = SDLK_SLASH;
                break;
            case '\\':
                key = SDLK_BACKSLASH;
                break;
            case ' ':
                key = SDLK_SPACE;
                break;
            default:
                // The character is skipped; a key already held stays down until the next key or
                // the end.
                ADD_FAILURE() << "no key types '" << c << "'";
                continue;
            }
        }
        if (held == key) {
            KeyUp(held);
            held = SDLK_UNKNOWN;
        }
        if (shift) KeyDown(SDLK_LSHIFT);
        KeyDown(key);
        if (held != SDLK_UNKNOWN) KeyUp(held);
        if (shift) KeyUp(SDLK_LSHIFT);
        held = key;
    }
    if (held != SDLK_UNKNOWN) KeyUp(held);
}

void Session::DeliverWithoutTicks() {
    InputEvent ev;
    while (events::ReceiveNextEvent(false, &ev))
        DispatchInputEvent(ev);
}

void Session::MouseMove(int x, int y, bool leftHeld) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    // Motion coordinates are unsigned 16-bit, so negative values are clamped to 0 rather than
    // wrapped.
    e.motion.x = Uint16(x < 0 ? 0 : x);
    e.motion.y = Uint16(y < 0 ? 0 : y);
    e.motion.state = leftHeld ? SDL_BUTTON(1) : 0;
    Push(e);
}

void Session::MouseButton(int button, bool down, int x, int y) {
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = Uint8(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = Uint16(x);
    e.button.y = Uint16(y);
    Push(e);
}

void Session::PenSample(double x, double y, u16 pressure, u16 buttons, double windowWidth,
                        double windowHeight) {
    InputEvent ev{InputEventKind::TabletPoint};
    ev.hasTabletPoint = true;
    ev.x = x;
    ev.y = y;
    ev.windowWidth = windowWidth;
    ev.windowHeight = windowHeight;
    ev.pressure = pressure;
    ev.buttons = buttons;
    events::Inject(ev);
}

void Session::PenProximity(bool eraser) {
    InputEvent ev{InputEventKind::TabletProximity};
    ev.pointerType = eraser ? 3 : 1;
    events::Inject(ev);
}

void Session::Activation(bool gain, u8 state) {
    SDL_Event e = {};
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = gain;
    e.active.state = state;
    Push(e);
}

void Session::Resize(int w, int h) {
    SDL_Event e = {};
    e.type = SDL_VIDEORESIZE;
    e.resize.w = w;
    e.resize.h = h;
    Push(e);
}

void Session::CloseRequest() {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    Push(e);
}

bool Session::Pass(CAbstractProgram& program) {
    return MainLoopPass(&program);
}

// A pass after each event, so move, press and release each reach the program on a tick of their
// own.
void Session::Click(CAbstractProgram& program, int x, int y) {
    MouseMove(x, y);
    Pass(program);
    MouseButton(1, true, x, y);
    Pass(program);
    MouseButton(1, false, x, y);
    Pass(program);
}

// Stops when MainLoopPass returns false, at limit, or once SDL's queue is empty in mode 1. In
// other modes only limit ends it. The return value counts the passes that returned true.
int Session::RunUntilIdle(CAbstractProgram& program, int limit) {
    int n = 0;
    while (n < limit && MainLoopPass(&program)) {
        n++;
        // Pumps the queue before peeking, so events the driver holds are counted as waiting.
        SDL_PumpEvents();
        SDL_Event e;
        if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) <= 0 && program.GetMode() == 1)
            break;
    }
    return n;
}

// Unlocks right away and returns the pointer the lock gave; it can be null, which PixelAt and Area
// handle.
const u8* Session::Pixels() {
    u8* p = theGraphicsSystem.Lock();
    theGraphicsSystem.Unlock();
    return p;
}

int Session::Pitch() {
    return theGraphicsSystem.GetPitch();
}

u8 Session::PixelAt(int x, int y) {
    const u8* p = Pixels();
    return p ? p[y * Pitch() + x] : 0;
}

// Row by row from one lock of the surface: a whole screen is taken before
// every input in some tests.
std::vector<u8> Session::Area(int x, int y, int w, int h) {
    // Filled with zeros first, so a failed lock still gives w * h bytes.
    std::vector<u8> area(size_t(w) * size_t(h), 0);
    const u8* p = Pixels();
    if (!p) return area;
    const int pitch = Pitch();
    for (int r = 0; r < h; r++)
        std::memcpy(area.data() + size_t(r) * size_t(w), p + (y + r) * pitch + x, size_t(w));
    return area;
}

std::vector<u8> Session::Palette() {
    // 256 entries of 3 bytes each.
    std::vector<u8> rgb(768);
    theGraphicsSystem.GetPalette(rgb.data(), 0, 256);
    return rgb;
}

u32 ProbeProgram::Run() {
    ticks++;
    seen.push_back({pointerX, pointerY, penDown, penPressure, penButtons, penSampleCount, lastKey});
    penSampleCount = 0; // the stroke code takes the samples once per tick
    // Returning 0 ends the loop; other programs may leave quitRequested set without ending it.
    if (quitOnRequest && quitRequested) return 0;
    return 1;
}

// Made on the first call; the static TempDir's destructor removes the folder when the process
// exits.
const std::string& ProcessTempDir() {
    static TempDir dir;
    static const std::string path = dir.path() + "/";
    return path;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/vel_testXXXXXX";
    // mkdtemp replaces the XXXXXX in place. On failure the folder is /tmp itself, which the
    // destructor leaves alone.
    char* made = mkdtemp(pattern);
    dir = made ? made : "/tmp";
}

TempDir::~TempDir() {
    if (dir != "/tmp") RemoveTree(dir);
}

Installation::Installation() {
    // Optional: without it the gfx folder stays empty.
    const char* built = std::getenv("VEL_INSTALL_DIR");
    std::string gfx = path() + "/gfx";
    mkdir(gfx.c_str(), 0755);
    WriteFile(path() + "/magicvel40.txt", "");
    if (built) {
        if (DIR* d = opendir((std::string(built) + "/gfx").c_str())) {
            while (dirent* e = readdir(d)) {
                // Skips ".", ".." and every hidden file.
                if (e->d_name[0] == '.') continue;
                WriteFile(gfx + "/" + e->d_name,
                          ReadFile(std::string(built) + "/gfx/" + e->d_name));
            }
            closedir(d);
        }
    }
    // snprintf cuts each path to its global's size. All three globals get the same folder with its
    // trailing slash.
    std::snprintf(installFolder, sizeof installFolder, "%s/", path().c_str());
    std::snprintf(settingsFolder, sizeof settingsFolder, "%s", installFolder);
    std::snprintf(defaultProjectsPath, sizeof defaultProjectsPath, "%s", installFolder);
}

void Installation::RemovePicture(const std::string& name) {
    unlink((path() + "/gfx/" + name).c_str());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // Opening an ofstream without flags replaces any earlier content.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace harness
