// Runs the program's loop in-process on SDL's dummy video and audio drivers:
// input is injected as window-system events, time is a clock the test
// steps, and the 8-bit screen and its palette can be read back.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "shell/app/program.h"
#include "shell/types.h"

namespace harness {

// Time as the program sees it; loop sleeps advance it instead of waiting.
void SetClock(u32 ms);
void AdvanceClock(u32 ms);
u32 Clock();
// Total milliseconds the loop asked to sleep since the session started.
u32 SleptMs();

// Resets every input and loop global to its start-up value.
void ResetShellState();

class Session {
  public:
    // Starts SDL's video on the dummy driver with an 8-bit screen of the
    // given size, the key queue, the pen curve and the input handler.
    explicit Session(u32 width = 800, u32 height = 600);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- input, as the window system delivers it
    void KeyDown(SDLKey key);
    void KeyUp(SDLKey key);
    void Tap(SDLKey key); // down and up
    // The keys of text as a fast typist's come, all queued before the loop
    // runs: Shift goes down before a capital or a shifted sign and up again
    // before that key is let go, and each key goes down before the one
    // before it is let go (a key typed twice is let go in between). Letters,
    // digits and - _ . : / \ and space.
    void TypeBurst(const std::string& text);
    // Hands every waiting input event to the input handler without a tick,
    // as when the program falls behind the window system.
    void DeliverWithoutTicks();
    void MouseMove(int x, int y, bool leftHeld = false);
    void MouseButton(int button, bool down, int x, int y);
    // A tablet sample in window pixels with fraction; pressure 0..65535.
    // A window size (the display's, in full screen) makes it a sample of a
    // window that shows the screen scaled; 0 is the screen's own size.
    void PenSample(double x, double y, u16 pressure, u16 buttons = 1, double windowWidth = 0,
                   double windowHeight = 0);
    void PenProximity(bool eraser);
    void Activation(bool gain, u8 state);
    void Resize(int w, int h);
    void CloseRequest();

    // ---- the loop
    // One pass of the main loop with the given program.
    bool Pass(CAbstractProgram& program);
    // Passes until the input is used up and the loop would wait, or limit.
    int RunUntilIdle(CAbstractProgram& program, int limit = 100);
    // The pointer to (x, y), the left button pressed and lifted there, a
    // pass after each.
    void Click(CAbstractProgram& program, int x, int y);

    // ---- the screen
    const u8* Pixels();
    int Pitch();
    u8 PixelAt(int x, int y);
    // The w x h pixels from (x, y), row by row.
    std::vector<u8> Area(int x, int y, int w, int h);
    std::vector<u8> Palette(); // 768 bytes RGB
};

// A program for the loop that records what it saw on each tick.
class ProbeProgram : public CAbstractProgram {
  public:
    u32 Init() override { return 1; }
    u32 Run() override;
    u32 Shutdown() override { return 1; }
    u32 GetMode() override { return mode; }
    // Any mode but 1 stands for one that runs without input, as playback
    // does: the loop does not rest in it.
    bool WorkLeft() override { return mode != 1; }

    u32 mode = 1;
    int ticks = 0;
    bool quitOnRequest = true;
    // What each tick saw of the input state.
    struct Seen {
        i32 pointerX, pointerY;
        u32 penDown, penPressure, penButtons, sampleCount;
        u32 lastKeyQueued;
    };
    std::vector<Seen> seen;
};

// A folder of this test process's own, ending in "/", removed with
// everything in it when the process ends: tests that run side by side never
// meet in it.
const std::string& ProcessTempDir();

// A temporary folder removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir; }
    std::string File(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string dir;
};

// An installation folder of its own for a test: the marker file and the
// generated pictures, with the folder globals pointing at it.
class Installation {
  public:
    Installation();
    const std::string& path() const { return dir.path(); }
    // Removes one picture, as a damaged installation would lack it.
    void RemovePicture(const std::string& name);

  private:
    TempDir dir;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

} // namespace harness
