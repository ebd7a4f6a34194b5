// A started central object on the dummy screen, with helpers that lay out a
// layer of originals and clones whose drawings can be told apart.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "functions/frame_jobs.h"
#include "functions/function_cases.h"
#include "functions/function_table.h"
#include "interface/about_screen.h"
#include "settings/options.h"
#include "sheet/key_marks.h"
#include "sheet/view.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "shell/platform/pen_input.h"
#include "tests/harness/harness.h"

namespace functions_test {

// The mark in the first pixel of frame f's drawing.
inline u8 Mark(u32 f) {
    return u8(64 + f % 63);
}

struct Program : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};
    // Calls the executor saw while `recording`; with `swallow` they go no
    // further.
    static inline std::vector<std::pair<u32, u32>> calls;
    static inline bool swallow = false;

    void SetUp() override {
        sheetWidth = 720;
        sheetHeight = 576;
        optSkipClonesWhenFlipping = 0;
        optDrawOnCloneKeepsClone = 0;
        testing::internal::CaptureStdout();
        bool ok = vel->Init() == 1;
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << out;
        KeyMode = 0;
    }
    void TearDown() override {
        functionCallHook = nullptr;
        for (auto& k : keyState)
            k = 0;
        optSkipClonesWhenFlipping = 0;
        KeyMode = 0;
        viewZoom = 1.0;
        viewRotation = viewPanX = viewPanY = 0.0;
        if (vel) vel->Shutdown();
    }

    void Record(bool swallowCalls) {
        calls.clear();
        swallow = swallowCalls;
        functionCallHook = [](u32 n, u32 a) {
            calls.push_back({n, a});
            return swallow;
        };
    }

    void Tick(int n = 1) {
        for (int i = 0; i < n; i++)
            session.Pass(*vel);
    }

    // Lets go of a pressed chord and puts back what a key may have left
    // behind: the recording hook, a tool, the about screen (F11).
    void ReleaseChord(const std::vector<SDLKey>& keys) {
        functionCallHook = nullptr;
        for (SDLKey k : keys)
            session.KeyUp(k);
        session.RunUntilIdle(*vel);
        vel->ToolState = ToolIdle;
        if (vel->AppMode == AppModeAbout) {
            vel->AppMode = AppModeDrawing;
            AboutNeedsSetup = 1;
        }
    }

    // Lays out the active layer: 'o' an original whose drawing carries
    // Mark(f) in its first pixel, 'c' a clone of the frame before it. The
    // range is the whole layer and frame 0 is current and on the sheet.
    void Layer(const std::string& pattern) {
        LayerRecord& r = vel->Active();
        const u32 L = vel->activeLayer;
        ASSERT_TRUE(vel->ResetLayer(L));
        if (pattern.size() > 1) {
            ASSERT_TRUE(vel->InsertFrameSlots(L, 1, u32(pattern.size() - 1)));
        }
        std::vector<u8> image(vel->SheetBytes(), BlankPaper);
        for (u32 f = 0; f < pattern.size(); f++) {
            if (pattern[f] == 'c') {
                r.MakeClone(f);
                continue;
            }
            image[0] = Mark(f);
            FrameRef frame = FrameRef::Make(), thumb = FrameRef::Make();
            ASSERT_TRUE(frame->Pack(image.data(), u32(image.size())));
            r.frames[f] = frame;
            r.thumbs[f] = thumb;
            r.isClone[f] = 0;
            ASSERT_TRUE(vel->MakeThumbnail(f));
        }
        r.rangeStart = 0;
        r.rangeEnd = r.lastFrame;
        vel->SetCurrentFrame(0);
        vel->sheetChanged = 0;
        LoadCurrentFrame(*vel);
    }

    // Jumps to frame f as a test set-up step (no function involved).
    void Current(u32 f) {
        vel->SetCurrentFrame(f);
        LoadCurrentFrame(*vel);
    }

    // A stroke as the pen step makes one: an undo copy first, then the sheet
    // (or the layout sheet while it is edited) changes.
    void Stroke(u32 at, u8 value) {
        ASSERT_TRUE(vel->PushUndo());
        PixelBuffer& surface = vel->layoutEditing ? vel->layoutSheet : vel->sheet;
        surface[at] = value;
        vel->sheetChanged = 1;
    }

    // The first pixel of the packed frame f of the active layer.
    u8 StoredPixel(u32 f, u32 at = 0) {
        std::vector<u8> image(vel->SheetBytes());
        vel->Active().frames[f]->Unpack(image.data(), image.size());
        return image[at];
    }

    // A rectangular lasso drawn with the mouse from sheet (x0, y0) round to
    // (x1, y1) and back (the view at zoom 1 puts sheet (0, 0) at (48, 12)).
    void MouseLasso(i32 x0, i32 y0, i32 x1, i32 y1) {
        session.MouseMove(48 + x0, 12 + y0);
        Tick();
        session.MouseButton(1, true, 48 + x0, 12 + y0);
        Tick();
        for (auto p : {std::array<i32, 2>{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) {
            session.MouseMove(48 + p[0], 12 + p[1], true);
            Tick();
        }
        session.MouseButton(1, false, 48 + x0, 12 + y0);
        Tick();
    }

    u32 QueuedRects() {
        u32 n = 0;
        for (auto& bank : vel->dirtyRects)
            for (auto& r : bank)
                n += r.w != 0;
        return n;
    }
};

} // namespace functions_test
