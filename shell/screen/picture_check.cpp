/*
 * Works out from the region table how large each GUI picture must be: kExtents keeps the right and
 * bottom edge of every region and piece, PictureNeededSize takes the largest of those edges over
 * every entry whose picture has the given file name, and PictureLargeEnough compares a picture's
 * real size with that result and writes both sizes into a message when it is too small.
 */
#include "shell/screen/picture_check.h"

#include <cstdio>
#include <cstring>

#include "gfx/regions.h"

namespace {

struct Extent {
    gfxregion::Picture picture;
    i32 right, bottom;
};

// The right and bottom edge of every rectangle in the table.
constexpr Extent kExtents[] = {
#define PICTURE(id, file, width, height)
#define REGION(name, picture, x, y, w, h) {gfxregion::picture, (x) + (w), (y) + (h)},
#define PIECE(name, parent, x, y, w, h) {gfxregion::parent.picture, (x) + (w), (y) + (h)},
#include "gfx/regions.def"
#undef PICTURE
#undef REGION
#undef PIECE
};

} // namespace

void PictureNeededSize(const char* name, u32& width, u32& height) {
    width = height = 0;
    if (!name) return;
    for (u32 p = 0; p < gfxregion::kPictureCount; p++) {
        if (std::strcmp(gfxregion::kPictures[p].file, name) != 0) continue;
        for (const Extent& e : kExtents) {
            if (e.picture != p) continue;
            // A region at x 10 with width 30 gives right 40, so the needed width becomes at least
            // 40; the maximum is taken over every matching entry.
            if (u32(e.right) > width) width = u32(e.right);
            if (u32(e.bottom) > height) height = u32(e.bottom);
        }
    }
}

bool PictureLargeEnough(const char* name, u32 width, u32 height, std::string* why) {
    u32 needW = 0, needH = 0;
    PictureNeededSize(name, needW, needH);
    if (width >= needW && height >= needH) return true;
    if (why) {
        char text[160];
        std::snprintf(text, sizeof text, "It is %ux%u, smaller than the %ux%u the program uses.",
                      width, height, needW, needH);
        *why = text;
    }
    return false;
}
