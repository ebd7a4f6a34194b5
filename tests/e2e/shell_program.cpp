// The real start-up and loop around a small test program in place of the
// central object: it paints a known pattern with a known palette on every
// tick and ends when the window system asks it to quit.
#include "shell/app/globals.h"
#include "shell/app/program.h"
#include "shell/app/startup.h"
#include "shell/platform/graphics_system.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

#include <cstdio>

namespace {
class PatternProgram : public CAbstractProgram {
  public:
    u32 Init() override {
        u8 rgb[768];
        for (int i = 0; i < 256; i++) {
            rgb[i * 3] = u8(i);           // red ramps with the index
            rgb[i * 3 + 1] = u8(255 - i); // green falls
            rgb[i * 3 + 2] = u8(i & 0xF0);
        }
        theGraphicsSystem.SetPalette(rgb, 0, 256);
        theGraphicsSystem.SetCaption("Untitled");
        return 1;
    }
    u32 Run() override {
        // Like the real program, quitting happens in a mode that polls.
        if (mode == 12) return 0;
        if (quitRequested) mode = 12;
        ReportInput();
        u8* p = theGraphicsSystem.Lock();
        if (p) {
            int pitch = theGraphicsSystem.GetPitch();
            // 16 vertical bands of palette indices 0, 16, 32, ...
            for (u32 y = 0; y < screenHeight; y++)
                for (u32 x = 0; x < screenWidth; x++)
                    p[y * pitch + x] = u8((x * 16 / screenWidth) * 16);
        }
        theGraphicsSystem.Unlock();
        theGraphicsSystem.Flip();
        return 1;
    }
    u32 Shutdown() override { return 1; }
    u32 GetMode() override { return mode; }
    // The quitting mode goes on to its last tick without waiting for input,
    // and so does a close request that came after the tick.
    bool WorkLeft() override { return mode == 12 || quitRequested; }

  private:
    // Input as the tick sees it, printed when it changes, for the script.
    void ReportInput() {
        if (pointerX != lastX || pointerY != lastY || penDown != lastDown) {
            std::printf("pointer %d %d down %u pressure %u\n", pointerX, pointerY, penDown,
                        penPressure);
            lastX = pointerX, lastY = pointerY, lastDown = penDown;
        }
        while (u32 key = KeyQueue::GetKey())
            std::printf("key %u\n", key);
        std::fflush(stdout);
    }
    u32 mode = 1;
    i32 lastX = -1, lastY = -1;
    u32 lastDown = 0;
};

CAbstractProgram* MakePattern() {
    return new PatternProgram;
}
} // namespace

int main(int argc, char** argv) {
    return RunProgram(argc, argv, MakePattern);
}
