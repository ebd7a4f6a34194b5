// The GUI pictures and the rectangles the program cuts from them, as
// constants made from the one table in gfx/regions.def.
#pragma once
#include "shell/types.h"

namespace gfxregion {

enum Picture : u32 {
#define PICTURE(id, file, width, height) id,
#define REGION(name, picture, x, y, w, h)
#define PIECE(name, parent, x, y, w, h)
#include "gfx/regions.def"
#undef PICTURE
#undef REGION
#undef PIECE
    kPictureCount
};

struct PictureInfo {
    const char* file; // name inside the gfx folder
    i32 width, height;
};

inline constexpr PictureInfo kPictures[kPictureCount] = {
#define PICTURE(id, file, width, height) {file, width, height},
#define REGION(name, picture, x, y, w, h)
#define PIECE(name, parent, x, y, w, h)
#include "gfx/regions.def"
#undef PICTURE
#undef REGION
#undef PIECE
};

struct Rect {
    Picture picture;
    i32 x, y, w, h;
};

#define PICTURE(id, file, width, height)
#define REGION(name, picture, x, y, w, h) inline constexpr Rect name{picture, x, y, w, h};
#define PIECE(name, parent, x, y, w, h) inline constexpr Rect name{parent.picture, x, y, w, h};
#include "gfx/regions.def"
#undef PICTURE
#undef REGION
#undef PIECE

} // namespace gfxregion
