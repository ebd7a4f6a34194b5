// A document of a given sheet size for the sheet tests.
#pragma once
#include "tests/harness/pencil_drawing.h"
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "sheet/key_marks.h"
#include "sheet/sheet_state.h"
#include "shell/app/globals.h"

// Sets the sheet size for one test and puts the old one back afterwards.
struct SheetSize {
    SheetSize(u32 w, u32 h) : oldW(sheetWidth), oldH(sheetHeight) {
        sheetWidth = w;
        sheetHeight = h;
    }
    ~SheetSize() {
        sheetWidth = oldW;
        sheetHeight = oldH;
    }
    u32 oldW, oldH;
};

// Six fresh layers with one blank frame each, as a new animation has.
inline std::unique_ptr<SheetState> NewDocument() {
    auto s = std::make_unique<SheetState>();
    EXPECT_TRUE(s->ResizePixelBuffers());
    s->sheet.Fill(BlankPaper);
    s->layoutSheet.Fill(BlankPaper);
    for (u32 L = 0; L < kLayerCount; L++)
        EXPECT_TRUE(s->ResetLayer(L));
    for (u32 L = 0; L < kLayerCount; L++)
        ClearKeys(L);
    return s;
}
