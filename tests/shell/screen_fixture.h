// Off-screen surfaces and synthetic pictures for the screen tests: drawing
// lands in a plain buffer of exactly the surface's size, so any write past
// it is caught by the sanitizer build.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "gfx/regions.h"
#include "shell/platform/graphics_system.h"
#include "shell/screen/raw.h"
#include "shell/screen/refreshable.h"

namespace screentest {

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

// A picture of the given size whose pixels come from f(x, y).
template <typename F>
std::unique_ptr<CRaw> MakePicture(u32 w, u32 h, F f, CAbstractGraphicsSystem* target) {
    auto pic = std::make_unique<CRaw>();
    pic->data = pic->pixels = new u8[size_t(w) * h];
    pic->width = w;
    pic->height = h;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            pic->pixels[size_t(y) * w + x] = f(x, y);
    pic->graphics = target;
    return pic;
}

// A value per picture position that is never 0 or 1 (the transparent
// indices), so every copied pixel shows where it came from.
inline u8 Pattern(u32 x, u32 y) {
    return u8(2 + (x * 7 + y * 13) % 250);
}

// A gui-sized picture that is transparent (1) everywhere except the pieces
// painted into it.
inline std::unique_ptr<CRaw> BlankSkin(CAbstractGraphicsSystem* target) {
    const auto& info = gfxregion::kPictures[gfxregion::kGui];
    return MakePicture(
        u32(info.width), u32(info.height), [](u32, u32) { return u8(1); }, target);
}

inline void Paint(CRaw& pic, const gfxregion::Rect& r, u8 v) {
    for (i32 y = r.y; y < r.y + r.h; ++y)
        for (i32 x = r.x; x < r.x + r.w; ++x)
            pic.pixels[size_t(y) * pic.width + x] = v;
}

// A screen that records its redraws.
class RecordingScreen : public CRefreshable {
  public:
    RecordingScreen() : CRefreshable(800, 600) {}
    u32 Refresh(u32 x, u32 y, u32 w, u32 h) override {
        refreshed.push_back(DirtyRect{x, y, w, h});
        return 1;
    }
    std::vector<DirtyRect> refreshed;
};

} // namespace screentest

inline bool operator==(const DirtyRect& a, const DirtyRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline std::ostream& operator<<(std::ostream& o, const DirtyRect& r) {
    return o << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}
