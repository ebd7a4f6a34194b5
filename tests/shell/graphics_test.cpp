/*
 * Checks the SDL graphics system through its public calls. A new CSDLGS has an all-zero palette
 * and nothing to lock. The tests that open a harness::Session drive the global theGraphicsSystem
 * through locking, mode changes, cursor choice and caption. Lock hands back one cached pointer
 * until Flip. The palette is carried over to a new 8-bit surface, and a refused mode leaves the
 * old surface in place. BuildCursorBits is checked on every cursor picture and on a hand-made one.
 */
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstring>

#include "shell/app/globals.h"
#include "shell/platform/graphics_system.h"
#include "tests/harness/harness.h"

namespace {

TEST(Graphics, PaletteIsEmptyBeforeAnyIsSet) {
    CSDLGS fresh;
    u8 rgb[768];
    // Filling with 0xAA first means every zero checked below was written by GetPalette, not left
    // over in the stack.
    std::memset(rgb, 0xAA, sizeof rgb);
    fresh.GetPalette(rgb, 0, 256);
    for (u8 b : rgb)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(fresh.Lock(), nullptr) << "no surface, nothing to draw into";
}

TEST(Graphics, LockIsCachedUntilFlip) {
    harness::Session session;
    u8* a = theGraphicsSystem.Lock();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(theGraphicsSystem.IsLocked());
    EXPECT_EQ(theGraphicsSystem.Lock(), a);
    theGraphicsSystem.Unlock();
    EXPECT_FALSE(theGraphicsSystem.IsLocked());
    // Unlock alone does not drop the cached pointer; only Flip may give a different one.
    EXPECT_EQ(theGraphicsSystem.Lock(), a);
    theGraphicsSystem.Unlock();
    theGraphicsSystem.Flip();
    EXPECT_FALSE(theGraphicsSystem.IsLocked());
    EXPECT_NE(theGraphicsSystem.Lock(), nullptr);
    theGraphicsSystem.Unlock();
    // Tests elsewhere address the locked memory as row * GetPitch() + column, so the pitch must
    // match the surface's own.
    EXPECT_EQ(theGraphicsSystem.GetPitch(), theGraphicsSystem.Surface()->pitch);
}

TEST(Graphics, PaletteSurvivesModeChangesAndWrongDepthIsRefused) {
    harness::Session session;
    u8 rgb[768];
    for (int i = 0; i < 768; i++)
        rgb[i] = u8(i * 7);
    theGraphicsSystem.SetPalette(rgb, 0, 256);
    SDL_Surface* before = theGraphicsSystem.Surface();
    // A 16-bit mode is refused with 0 and the surface pointer stays the same.
    EXPECT_EQ(theGraphicsSystem.SetVideoMode(800, 600, 16), 0u);
    EXPECT_EQ(theGraphicsSystem.Surface(), before);
    ASSERT_EQ(theGraphicsSystem.SetVideoMode(1024, 768, 8), 1u);
    SDL_Surface* s = theGraphicsSystem.Surface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format->BitsPerPixel, 8);
    for (int i = 0; i < 256; i++) {
        SDL_Color c = s->format->palette->colors[i];
        ASSERT_EQ(c.r, rgb[i * 3]) << i;
        ASSERT_EQ(c.g, rgb[i * 3 + 1]) << i;
        ASSERT_EQ(c.b, rgb[i * 3 + 2]) << i;
    }
    // The palette read back through the session must equal what was set, after the mode change
    // too.
    auto back = session.Palette();
    EXPECT_EQ(std::memcmp(back.data(), rgb, 768), 0);
}

TEST(Graphics, RefusedModeKeepsAWorkingSurface) {
    harness::Session session;
    // A negative width is refused, yet the old surface can still be locked.
    EXPECT_EQ(theGraphicsSystem.SetVideoMode(-5, 0, 8), 0u);
    ASSERT_NE(theGraphicsSystem.Surface(), nullptr);
    EXPECT_NE(theGraphicsSystem.Lock(), nullptr);
    theGraphicsSystem.Unlock();
    theGraphicsSystem.ToggleFullScreen(); // must not crash whatever SDL answers
    theGraphicsSystem.Flip();
}

TEST(Graphics, CursorIsSetOnceAndInvertedUsesItsOwnHandle) {
    harness::Session session;
    theGraphicsSystem.HideCursor();
    theGraphicsSystem.SetCursor(7, false);
    EXPECT_EQ(currentCursor, 7);
    theGraphicsSystem.SetCursor(7, false);
    EXPECT_EQ(currentCursor, 7);
    // The inverted form of cursor 7 is recorded under a handle other than the plain one's.
    theGraphicsSystem.SetCursor(7, true);
    EXPECT_EQ(currentCursor, 23);
    fullScreen = 1;
    theGraphicsSystem.SetCursor(2, false);
    EXPECT_EQ(currentCursor, 23) << "full screen only hides the cursor";
    fullScreen = 0;
    // After HideCursor sets -1, asking again for the inverted 7 gives the same handle as before.
    theGraphicsSystem.HideCursor();
    EXPECT_EQ(currentCursor, -1);
    theGraphicsSystem.SetCursor(7, true);
    EXPECT_EQ(currentCursor, 23);
}

TEST(Graphics, CursorPicturesBuildToTheirBits) {
    for (int i = 0; i < kCursorCount; i++) {
        u8 data[128], mask[128], idata[128], imask[128];
        int hx = -1, hy = -1;
        ASSERT_TRUE(BuildCursorBits(CursorImages[i], false, data, mask, &hx, &hy)) << i;
        ASSERT_TRUE(BuildCursorBits(CursorImages[i], true, idata, imask, &hx, &hy)) << i;
        EXPECT_EQ(std::memcmp(mask, imask, 128), 0) << "inverting keeps the shape";
        int black = 0;
        for (int b = 0; b < 128; b++) {
            // Black pixels are only ever set where the mask is set.
            EXPECT_EQ(data[b] & ~mask[b], 0);
            // Inverting keeps the mask and takes the data bits out of it. For example, mask 0xF0
            // with data 0x30 gives 0xC0.
            EXPECT_EQ(idata[b], u8(mask[b] & ~data[b])) << "black and white change places";
            black += __builtin_popcount(data[b]);
        }
        EXPECT_GT(black, 4) << "cursor " << i << " is drawn";
        EXPECT_GE(hx, 0);
        EXPECT_LT(hx, 32);
    }
    // Column 0 lands in the top bit of the row's first byte.
    const char* rows[37] = {"", "", "", ""};
    std::string row0 = "X" + std::string(31, ' '), blank(32, ' ');
    rows[4] = row0.c_str();
    for (int r = 1; r < 32; r++)
        rows[4 + r] = blank.c_str();
    rows[36] = "3,4";
    u8 data[128], mask[128];
    int hx, hy;
    // Each row takes 4 bytes, so 32 rows fill 128. An X in column 0 of row 0 is bit 7 of byte 0.
    ASSERT_TRUE(BuildCursorBits(rows, false, data, mask, &hx, &hy));
    EXPECT_EQ(data[0], 0x80);
    EXPECT_EQ(hx, 3);
    EXPECT_EQ(hy, 4);
}

TEST(Graphics, CaptionCarriesTheProgramName) {
    harness::Session session;
    theGraphicsSystem.SetCaption("Untitled");
    EXPECT_STREQ(theGraphicsSystem.Caption(), "Untitled - Velloma 4.0 TEST");
    std::string longTitle(400, 't');
    theGraphicsSystem.SetCaption(longTitle.c_str());
    // A 400-character title with the suffix is cut to 255 characters.
    EXPECT_EQ(std::strlen(theGraphicsSystem.Caption()), 255u);
}

} // namespace
