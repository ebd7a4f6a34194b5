// The GUI pictures the build writes into the installation's gfx folder,
// checked against the region table the code cuts them with.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filereq/image_file.h"
#include "gfx/glyphs.h"
#include "gfx/regions.h"

namespace {

namespace rg = gfxregion;

// One entry of the region table: the name as text, its rectangle, and whether it was declared as a
// PIECE.
struct Named {
    const char* name;
    rg::Rect rect;
    bool piece;
};

const std::vector<Named>& Table() {
    // regions.def is expanded with these macros. PICTURE lines expand to nothing, while each
    // REGION or PIECE line gives one entry with its stringized name, and piece tells the two kinds
    // apart.
    static const std::vector<Named> table = {
#define PICTURE(id, file, width, height)
#define REGION(name, picture, x, y, w, h) {#name, rg::name, false},
#define PIECE(name, parent, x, y, w, h) {#name, rg::name, true},
#include "gfx/regions.def"
#undef PICTURE
#undef REGION
#undef PIECE
    };
    return table;
}

// Pixels of one picture, one byte each, in rows w bytes long. AnyInk treats any byte other than 1
// as ink.
struct Picture {
    std::vector<u8> px;
    int w = 0, h = 0;
    u8 At(int x, int y) const { return px[size_t(y) * w + x]; }
    bool AnyInk(const rg::Rect& r) const {
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (At(x, y) != 1) return true;
        return false;
    }
};

// The nine pictures, loaded once through the program's own reader.
const std::vector<Picture>& Pictures() {
    // Loaded on first call only. Without VEL_INSTALL_DIR, or when a file does not load, the entry
    // stays empty with size 0, which the size test reports.
    static std::vector<Picture> pictures = [] {
        std::vector<Picture> out(rg::kPictureCount);
        const char* dir = std::getenv("VEL_INSTALL_DIR");
        for (u32 i = 0; dir && i < rg::kPictureCount; ++i) {
            const std::string path = std::string(dir) + "/gfx/" + rg::kPictures[i].file;
            const u8* p = theImageFile.LoadTGA8(path.c_str());
            if (!p) continue;
            out[i].w = int(theImageFile.width);
            out[i].h = int(theImageFile.height);
            out[i].px.assign(p, p + size_t(out[i].w) * out[i].h);
        }
        return out;
    }();
    return pictures;
}

// Two rectangles overlap only when they are in the same picture and both their x and y ranges
// intersect; edges that merely touch do not count.
bool Overlap(const rg::Rect& a, const rg::Rect& b) {
    return a.picture == b.picture && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

TEST(GfxPictures, EveryPictureLoadsAtItsTableSize) {
    for (u32 i = 0; i < rg::kPictureCount; ++i) {
        SCOPED_TRACE(rg::kPictures[i].file);
        EXPECT_EQ(Pictures()[i].w, rg::kPictures[i].width) << "picture missing or of another width";
        EXPECT_EQ(Pictures()[i].h, rg::kPictures[i].height);
    }
    EXPECT_GE(rg::kPictures[rg::kGui].width, 2240) << "the icon grid reaches x 2239";
}

TEST(GfxPictures, RegionsLieInsideTheirPicturesAndUnitsDoNotOverlap) {
    const auto& t = Table();
    for (size_t i = 0; i < t.size(); ++i) {
        const rg::Rect& r = t[i].rect;
        const auto& p = rg::kPictures[r.picture];
        EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= p.width &&
                    r.y + r.h <= p.height)
            << t[i].name << " leaves " << p.file;
        // Each REGION is checked only against the earlier REGION entries, and pieces are skipped
        // on both sides.
        for (size_t j = 0; j < i && !t[i].piece; ++j) {
            if (t[j].piece) continue;
            EXPECT_FALSE(Overlap(r, t[j].rect)) << t[i].name << " overlaps " << t[j].name;
        }
    }
}

TEST(GfxPictures, EveryFunctionHasAnIconInEachLook) {
    const Picture& gui = Pictures()[rg::kGui];
    ASSERT_FALSE(gui.px.empty());
    for (int n = 1; n <= 143; ++n) {
        // Functions 1 to 143 sit in a 15-wide grid of 32-pixel cells starting at x 800; function
        // 16 is at (800, 32). The three looks repeat 480 pixels apart, and the look 960 to the
        // right must differ from the normal one.
        const int x = 800 + 32 * ((n - 1) % 15), y = 32 * ((n - 1) / 15);
        int differing = 0;
        for (int look = 0; look < 3; ++look) {
            const rg::Rect cell{rg::kGui, x + 480 * look, y, 32, 32};
            EXPECT_TRUE(gui.AnyInk(cell)) << "function " << n << " look " << look;
        }
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i)
                differing += gui.At(x + i, y + j) != gui.At(x + 960 + i, y + j);
        EXPECT_GT(differing, 0) << "function " << n << ": pressed look equals the normal one";
    }
}

TEST(GfxPictures, OpaquePiecesHoldNoTransparentIndex) {
    // Any pixel of index 1 in these pieces fails at once, reporting its place.
    const rg::Rect opaque[] = {rg::kTopBarStrip,     rg::kBottomBarStrip, rg::kSetupBackground,
                               rg::kLightBackground, rg::kFileBackground, rg::kStatusBlank,
                               rg::kInputBackground, rg::kTextCursor};
    for (const rg::Rect& r : opaque) {
        const Picture& p = Pictures()[r.picture];
        ASSERT_FALSE(p.px.empty());
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                ASSERT_NE(p.At(x, y), 1)
                    << rg::kPictures[r.picture].file << " at " << x << ", " << y;
    }
}

TEST(GfxPictures, FontCellsHoldTheirGlyphs) {
    const Picture& gui = Pictures()[rg::kGui];
    ASSERT_FALSE(gui.px.empty());
    for (const rg::Rect& strip : {rg::kFontSmall1, rg::kFontSmall2, rg::kFontSmall3}) {
        for (u32 i = 0; i < gfxglyph::kGlyphCount; ++i) {
            const auto g = gfxglyph::SmallGlyph(i);
            // Each small glyph cell is 8 rows high at the glyph's own offset in the strip. Glyph
            // 0, the space, must be empty, and every other glyph must have ink.
            const rg::Rect cell{rg::kGui, strip.x + int(g.x), strip.y, int(g.width), 8};
            EXPECT_EQ(gui.AnyInk(cell), i != 0)
                << "small glyph " << char(32 + i) << " at strip row " << strip.y;
        }
        // Nothing lies in the gap between the space and '!'.
        EXPECT_FALSE(gui.AnyInk({rg::kGui, strip.x + 5, strip.y, 3, 8}));
    }
    // Large glyphs are 19 rows high; the space is skipped.
    for (u32 i = 1; i < gfxglyph::kGlyphCount; ++i) {
        const auto g = gfxglyph::kLarge[i];
        EXPECT_TRUE(
            gui.AnyInk({rg::kGui, rg::kFontLarge.x + int(g.x), rg::kFontLarge.y, int(g.width), 19}))
            << "large glyph " << i + 32;
    }
    // The 14 digit cells are 4 x 5 pixels, set 5 pixels apart.
    for (int d = 0; d < 14; ++d)
        EXPECT_TRUE(gui.AnyInk({rg::kGui, 5 * d, rg::kFontDigits.y, 4, 5})) << "digit cell " << d;
}

} // namespace
