// The central object started in-process on a small sheet, with helpers that
// lay out a layer from a pattern and read back what each frame shows.
//
// A pattern is one letter per frame: an upper-case letter is an original
// whose drawing carries that letter, a lower-case letter a clone (its
// letter is the drawing it must show). A drawing is paper with four marked
// pixels in the first row: black ink that names the letter, blue ink, red
// layout ink and another black shade, so every ink rule shows in it.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "functions/frame_jobs.h"
#include "functions/function_table.h"
#include "sheet/key_marks.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/keyboard.h"
#include "tests/harness/harness.h"

namespace frametest {

using Pixels = std::array<u8, 4>;

// The marked pixels of the drawing named by a letter.
inline Pixels DrawingOf(char letter) {
    const u8 k = u8(std::toupper(letter) - 'A');
    return {u8(64 + k), u8(128 + (k * 7) % 63), u8(200 + k % 40), u8(100 + k % 20)};
}

struct FrameFixture : ::testing::Test {
    harness::Session session;
    harness::Installation installation;
    std::unique_ptr<CVEL> vel{new CVEL};

    static constexpr u32 kWidth = 64, kHeight = 40;

    void SetUp() override {
        sheetWidth = kWidth;
        sheetHeight = kHeight;
        optDrawOnCloneKeepsClone = 0;
        testing::internal::CaptureStdout();
        bool ok = vel->Init() == 1;
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << out;
        for (u32 L = 0; L < kLayerCount; L++)
            ClearKeys(L);
    }
    void TearDown() override {
        if (vel) vel->Shutdown();
    }

    LayerRecord& Layer() { return vel->Active(); }
    std::vector<u8> unpacked; // reused by MarksOf

    // An image of the sheet's size holding the given marks.
    std::vector<u8> Image(const Pixels& p) const {
        std::vector<u8> img(size_t(kWidth) * kHeight, BlankPaper);
        std::memcpy(img.data(), p.data(), p.size());
        return img;
    }

    // Lays out the active layer from a pattern; range and current frame 0.
    void Lay(const std::string& pattern) {
        LayerRecord& r = Layer();
        r.ReleaseAll();
        for (u32 i = 0; i < pattern.size(); i++) {
            if (std::islower(u8(pattern[i])) && i > 0) {
                r.MakeClone(i);
                continue;
            }
            r.frames[i] = FrameRef::Make();
            r.thumbs[i] = FrameRef::Make();
            auto img = Image(DrawingOf(pattern[i]));
            r.frames[i]->Pack(img.data(), u32(img.size()));
            u8 thumb[kThumbBytes];
            BuildThumbnail(img.data(), kWidth, kHeight, thumb);
            r.thumbs[i]->Pack(thumb, kThumbBytes);
            r.isClone[i] = 0;
        }
        r.lastFrame = u32(pattern.size()) - 1;
        r.rangeStart = r.rangeEnd = 0;
        GoTo(0);
    }

    // Lays out layer L from a pattern, keeps the active layer, and makes
    // frame 0 current.
    void LayOn(u32 L, const std::string& pattern) {
        const u32 keep = vel->activeLayer;
        vel->activeLayer = L;
        Lay(pattern);
        vel->activeLayer = keep;
        GoTo(0);
    }

    // Makes a frame current the way the navigation does.
    void GoTo(u32 frame) {
        vel->StoreCurrentFrame();
        vel->SetCurrentFrame(frame);
        LoadCurrentFrame(*vel, true);
        vel->sheetChanged = 0;
    }

    // The marks of a packed picture.
    Pixels MarksOf(const FrameRef& f) {
        std::vector<u8>& img = unpacked;
        img.resize(size_t(kWidth) * kHeight);
        EXPECT_TRUE(f);
        if (!f) return {};
        EXPECT_EQ(f->Unpack(img.data(), img.size()), 1u);
        Pixels p;
        std::memcpy(p.data(), img.data(), p.size());
        return p;
    }
    Pixels SheetMarks() const {
        Pixels p;
        std::memcpy(p.data(), vel->sheet.data(), p.size());
        return p;
    }

    // The layer as a pattern: the letter whose drawing each frame shows,
    // upper case for originals; '?' for a picture that is no letter's.
    std::string Pattern() {
        LayerRecord& r = Layer();
        std::string out;
        for (u32 i = 0; i <= r.lastFrame; i++) {
            Pixels p = MarksOf(r.frames[i]);
            char letter = '?';
            for (char c = 'A'; c <= 'Z'; c++)
                if (DrawingOf(c) == p) letter = c;
            if (p == Pixels{127, 127, 127, 127}) letter = '_';
            out += r.isClone[i] ? char(std::tolower(letter)) : letter;
        }
        return out;
    }

    // Sharing is as the clone flags say: a clone holds its original's very
    // objects, an original objects of its own; no entry past the last frame.
    void ExpectSoundSharing() {
        LayerRecord& r = Layer();
        for (u32 i = 0; i <= r.lastFrame; i++) {
            ASSERT_TRUE(r.frames[i]) << i;
            ASSERT_TRUE(r.thumbs[i]) << i;
            if (i == 0) {
                EXPECT_EQ(r.isClone[0], 0u);
                continue;
            }
            if (r.isClone[i]) {
                EXPECT_EQ(r.frames[i], r.frames[i - 1]) << i;
                EXPECT_EQ(r.thumbs[i], r.thumbs[i - 1]) << i;
            } else {
                EXPECT_NE(r.frames[i], r.frames[i - 1]) << i;
                EXPECT_NE(r.thumbs[i], r.thumbs[i - 1]) << i;
            }
        }
        for (u32 i = r.lastFrame + 1; i < MaxFramesPerLayer && i < r.lastFrame + 64; i++) {
            EXPECT_FALSE(r.frames[i]) << i;
            EXPECT_FALSE(r.thumbs[i]) << i;
        }
    }

    // Runs the tick until the job has ended; the number of ticks it took.
    int RunJob(int limit = 20000) {
        int ticks = 0;
        while (vel->AppMode == AppModeLongJob && ticks < limit) {
            vel->Run();
            ticks++;
        }
        return ticks;
    }
};

} // namespace frametest
