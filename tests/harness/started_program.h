// The central object started on a dummy screen of a given size, and the
// screen sizes that tests of every size go through: the smallest and the
// largest the program accepts and common ones between, wide and tall.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"

namespace harness {

struct ScreenSize {
    u32 w, h;
};
inline const ScreenSize kScreenSizes[] = {{800, 600},   {1024, 768},  {1800, 1000}, {1920, 1080},
                                          {1280, 1304}, {2560, 1440}, {1600, 2000}, {3000, 2500}};

struct StartedProgram {
    Session session;
    Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};
    explicit StartedProgram(ScreenSize s) : session(s.w, s.h) {
        sheetWidth = 720;
        sheetHeight = 576;
        testing::internal::CaptureStdout();
        const bool ok = vel->Init() == 1;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << out;
    }
    ~StartedProgram() {
        pointerX = pointerY = 0;
        penDown = 0;
        vel->Shutdown();
    }
};

} // namespace harness
