// An off-screen 8-bit surface: drawing lands in a plain buffer of exactly
// the surface's size (rows `pitch` bytes apart), so any write past it is
// caught by the sanitizer build. It counts its locks and can refuse them.
#pragma once
#include <algorithm>
#include <vector>

#include "shell/platform/graphics_system.h"

namespace harness {

class FakeSurface : public CAbstractGraphicsSystem {
  public:
    FakeSurface(i32 w, i32 h, i32 pitch = 0, u8 fill = 200)
        : w(w), h(h), pitch(pitch ? pitch : w), bytes(size_t(this->pitch) * h, fill) {}
    u32 Flip() override { return 1; }
    u32 Init() override { return 1; }
    u32 Shutdown() override { return 1; }
    u8* Lock() override {
        ++locks;
        return lockFails ? nullptr : bytes.data();
    }
    u32 Unlock() override {
        ++unlocks;
        return 1;
    }
    u32 SetVideoMode(i32, i32, u8) override { return 1; }
    u32 SetPalette(const u8*, u32, u32) override { return 1; }
    u32 GetPalette(u8*, u32, u32) override { return 1; }
    i32 GetWidth() override { return w; }
    i32 GetHeight() override { return h; }
    i32 GetPitch() override { return pitch; }

    u8 At(i32 x, i32 y) const { return bytes[size_t(y) * pitch + x]; }
    void Fill(u8 v) { std::fill(bytes.begin(), bytes.end(), v); }
    // How many bytes differ from v inside the rectangle.
    int CountNot(u8 v, i32 x, i32 y, i32 rw, i32 rh) const {
        int n = 0;
        for (i32 r = y; r < y + rh; ++r)
            for (i32 c = x; c < x + rw; ++c)
                n += At(c, r) != v;
        return n;
    }

    i32 w, h, pitch;
    std::vector<u8> bytes;
    bool lockFails = false;
    int locks = 0, unlocks = 0;
};

} // namespace harness
