// Off-screen surfaces and synthetic pictures for the screen tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "gfx/regions.h"
#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "shell/screen/raw.h"
#include "shell/screen/refreshable.h"
#include "tests/harness/fake_surface.h"

namespace screentest {

using FakeSurface = harness::FakeSurface;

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

// An 800 x 600 screen whose widgets draw with a blank skin onto a surface
// filled with `kSkinnedBackground`; tests paint the skin pieces they look for.
constexpr u8 kSkinnedBackground = 200;
struct SkinnedScreen : ::testing::Test {
    FakeSurface surface{800, 600, 0, kSkinnedBackground};
    std::unique_ptr<CRaw> skin = BlankSkin(&surface);
    RecordingScreen screen;
    void SetUp() override {
        SetScreenGeometry(800, 600);
        screen.skin = skin.get();
    }
};

} // namespace screentest

inline bool operator==(const DirtyRect& a, const DirtyRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline std::ostream& operator<<(std::ostream& o, const DirtyRect& r) {
    return o << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}
