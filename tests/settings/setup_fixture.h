// A started central object on the dummy screen for the tests that drive the
// setup screens through its ticks: the pointer is placed and the pen pressed
// or lifted before each tick, and the keys and the pen are let go afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "functions/function_table.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"

namespace settingstest {

struct SetupProgram : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};

    SetupProgram() = default;
    SetupProgram(u32 w, u32 h) : session(w, h) {}

    // Starts the program on a 720 x 576 sheet; its start-up chatter is
    // swallowed.
    void StartProgram() {
        sheetWidth = 720;
        sheetHeight = 576;
        testing::internal::CaptureStdout();
        ASSERT_EQ(vel->Init(), 1u);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        std::memset(keyState, 0, sizeof keyState);
        penDown = 0;
        vel->Shutdown();
    }
    // Runs the function that opens a setup screen, checks the mode it leaves
    // and rests the pointer at (x, y) for one tick.
    void OpenScreen(u32 function, u32 mode, i32 x, i32 y) {
        vel->ExecuteFunction(function, 0);
        ASSERT_EQ(vel->AppMode, mode);
        Tick(x, y, 0);
    }
    // One tick 10 ms after the last, as the program ticks while it works.
    void Tick(i32 x, i32 y, u32 down) {
        pointerX = x, pointerY = y, penDown = down;
        harness::AdvanceClock(10);
        vel->Run();
    }
};

} // namespace settingstest
