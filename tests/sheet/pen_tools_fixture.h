// The sheet tools on a document of their own, with the central object's
// hooks recorded, and a pen step driven tick by tick from set pen state.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "sheet/key_marks.h"
#include "sheet/paint_tables.h"
#include "sheet/sheet_tools.h"
#include "sheet/view.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"

struct PenTools : SheetTools {
    std::vector<std::array<i32, 4>> rects, onceRects;
    std::vector<u32> cursors;
    int cleared = 0, soundStops = 0, redraws = 0;
    bool menuOpen = false, dialogOpen = false, cursorHidden = false;
    u32 mode = 1;
    // A function panel covers this screen rectangle (left, top, right, bottom).
    std::array<i32, 4> panel = {-1, -1, -1, -1};
    void QueueViewRect(i32 x, i32 y, i32 w, i32 h) override { rects.push_back({x, y, w, h}); }
    void QueueViewRectOnce(i32 x, i32 y, i32 w, i32 h) override {
        onceRects.push_back({x, y, w, h});
    }
    void ShowCursorKind(u32 kind) override { cursors.push_back(kind); }
    u32 GetMode() override { return mode; }
    bool IsDialogOpen() const override { return dialogOpen; }
    bool IsSheetCursorHidden() const override { return cursorHidden; }
    bool PointOnFunctionPanel(i32 x, i32 y) const override {
        return x >= panel[0] && x <= panel[2] && y >= panel[1] && y <= panel[3];
    }
    void ClearQueuedRects() override {
        cleared++;
        rects.clear();
    }
    void StopLoadedSound() override { soundStops++; }
    void RedrawView() override { redraws++; }
    bool IsMarkingMenuOpen() const override { return menuOpen; }
};

// A queued pen sample in screen pixels with its pressure (0..255).
struct Sample {
    f64 x, y;
    u32 pressure;
};

class PenToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
        SetScreenGeometry(800, 600);
        SetView(1.0);
        BuildPaintTables();
        penDown = penPressure = penButtons = penSampleCount = 0;
        pointerX = pointerY = 0;
        pointerXF = pointerYF = 0;
        for (u32 k : {u32(kKeyLShift), u32(kKeyRShift), u32(kKeyEnter)})
            keyState[k] = 0;
        idleSleep = 0;
        mouseInWindow = 0;
        t = NewTools();
    }
    void TearDown() override {
        for (u32 k : {u32(kKeyLShift), u32(kKeyRShift), u32(kKeyEnter)})
            keyState[k] = 0;
        penDown = penPressure = penButtons = penSampleCount = 0;
        SetView(1.0);
    }

    static void SetView(f64 zoom) {
        viewZoom = zoom;
        viewRotation = viewPanX = viewPanY = 0.0;
        SetViewTransform(0.0, zoom, 0.0, 0.0);
    }

    static std::unique_ptr<PenTools> NewTools() {
        auto tools = std::make_unique<PenTools>();
        EXPECT_TRUE(tools->ResizePixelBuffers());
        tools->sheet.Fill(BlankPaper);
        tools->layoutSheet.Fill(BlankPaper);
        for (u32 L = 0; L < kLayerCount; L++) {
            EXPECT_TRUE(tools->ResetLayer(L));
            ClearKeys(L);
        }
        return tools;
    }

    // One pen step: the pointer at (x, y) with `pressure` (0 lifts the pen),
    // the samples queued since the previous step; the tick's own calls
    // before the step (pressure update, pointer) come first.
    void Step(f64 x, f64 y, u32 pressure, const std::vector<Sample>& samples = {}) {
        pointerXF = x;
        pointerYF = y;
        pointerX = i32(x);
        pointerY = i32(y);
        penPressure = pressure;
        penDown = pressure > 0;
        penSampleCount = u32(samples.size());
        for (size_t i = 0; i < samples.size(); i++) {
            penSampleX[i] = i32(samples[i].x * 4);
            penSampleY[i] = i32(samples[i].y * 4);
            penSamplePressure[i] = i32(samples[i].pressure);
        }
        t->UpdatePenFromPressure();
        t->TrackPointer();
        t->DrawPenStroke();
    }

    static u32 UndoCount(const SheetState& s) {
        u32 n = 0;
        for (const UndoRecord* r = s.undoHead; r; r = r->next)
            n++;
        return n;
    }

    std::unique_ptr<PenTools> t;
};
