// A sheet of W x H pixels for the picture tests: the process-wide sheet size
// is W x H while the test runs and is put back after it.
#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "sheet/sheet_state.h"
#include "shell/app/globals.h"

namespace filereq_test {

template <u32 W, u32 H> class SmallSheetTest : public ::testing::Test {
  protected:
    // A test's own SetUp calls this first and stops on a fatal failure.
    void SetUp() override {
        savedW = sheetWidth;
        savedH = sheetHeight;
        sheetWidth = W;
        sheetHeight = H;
        s = std::make_unique<SheetState>();
        ASSERT_TRUE(s->ResizePixelBuffers());
        s->sheet.Fill(BlankPaper);
        s->layoutSheet.Fill(BlankPaper);
    }
    void TearDown() override {
        s.reset();
        sheetWidth = savedW;
        sheetHeight = savedH;
    }

    std::unique_ptr<SheetState> s;

  private:
    u32 savedW = 0, savedH = 0;
};

} // namespace filereq_test
