// The program started in-process on SDL's dummy screen, as the harness's
// tests start it (a temporary installation with this build's pictures, the
// loop driven a pass at a time on a stepped clock), for benchmarks of what
// the loop does. What the program prints goes nowhere meanwhile, and the
// video driver the process had is put back afterwards.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "tests/harness/harness.h"

// Standard output goes nowhere while this lives.
struct QuietStdout {
    int saved;
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
};

// SDL_VIDEODRIVER as it was, put back when this goes.
struct KeptVideoDriver {
    std::string old;
    bool had;
    KeptVideoDriver() {
        const char* d = std::getenv("SDL_VIDEODRIVER");
        had = d != nullptr;
        old = d ? d : "";
    }
    ~KeptVideoDriver() {
        if (had)
            setenv("SDL_VIDEODRIVER", old.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
};

struct StartedProgram {
    // A screen of screenW x screenH and a sheet of sheetW x sheetH.
    StartedProgram(u32 screenW, u32 screenH, u32 sheetW, u32 sheetH) : session(screenW, screenH) {
        sheetWidth = sheetW;
        sheetHeight = sheetH;
        started = vel->Init() == 1;
    }
    ~StartedProgram() {
        vel->Shutdown();
        vel.reset();
    }

    void Pass() { session.Pass(*vel); }
    void Click(int x, int y) { session.Click(*vel, x, y); }

    KeptVideoDriver driver;
    QuietStdout quiet;
    harness::Session session;
    // The installation takes its pictures from this build's.
    const bool pictures = setenv("VEL_INSTALL_DIR", VEL_INSTALL_DIR_DEFAULT, 0) == 0;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel = std::make_unique<CVEL>();
    bool started = false;
};
