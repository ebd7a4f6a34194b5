// Review tool: renders every GUI picture through the program's palette into
// PNG files, once plain and once with the regions of the table outlined, plus
// magnified views of the small pieces, so that the art can be looked at.
// Transparent pixels show as a grey checkerboard.
//
//   gfx_review <gfx folder> <output folder>
#include <cstdio>
#include <string>
#include <vector>

#include <wand/MagickWand.h>

#include "filereq/image_file.h"
#include "shell/platform/safe_file.h"
#include "tools/gfxgen/palette.h"
#include "tools/gfxgen/table.h"

using namespace gfxgen;

namespace {

struct Rgb8 {
    std::vector<u8> rgb;
    int w, h;
};

// Maps each 8-bit index through the palette into packed RGB, so px must hold w*h bytes, row-major.
// The transparent index becomes a checkerboard of 4×4 cells: pixel (5, 2) gives cell sum 1 + 0 =
// 1, which is odd, so it is grey 200, while pixels 0..3 in both x and y get 235.
Rgb8 Render(const u8* px, int w, int h, const std::array<Rgb, 256>& pal) {
    Rgb8 out{std::vector<u8>(size_t(w) * h * 3), w, h};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const u8 v = px[size_t(y) * w + x];
            Rgb c = pal[v];
            // The override comes after the palette lookup, so the colour map entry for
            // kTransparent never shows in the review.
            if (v == kTransparent)
                c = ((x / 4 + y / 4) % 2) ? Rgb{200, 200, 200} : Rgb{235, 235, 235};
            u8* o = &out.rgb[(size_t(y) * w + x) * 3];
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
    return out;
}

// Draws a one-pixel border on the rectangle's own edge pixels. The set lambda drops any point off
// the image, so a region running past the picture edge is clipped rather than written outside the
// buffer. A width or height of 1 simply draws the same line twice.
void Outline(Rgb8& img, int x, int y, int w, int h, Rgb c) {
    auto set = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= img.w || py >= img.h) return;
        u8* o = &img.rgb[(size_t(py) * img.w + px) * 3];
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
    };
    for (int i = 0; i < w; ++i)
        set(x + i, y), set(x + i, y + h - 1);
    for (int j = 0; j < h; ++j)
        set(x, y + j), set(x + w - 1, y + j);
}

// Nearest-neighbour magnification: each source pixel becomes a scale×scale block. With scale 2,
// output pixel (5, 3) reads source (x + 2, y + 1). Nothing is bounds-checked, so the rectangle
// must lie inside img.
Rgb8 Crop(const Rgb8& img, int x, int y, int w, int h, int scale) {
    Rgb8 out{std::vector<u8>(size_t(w) * h * 3 * scale * scale), w * scale, h * scale};
    for (int j = 0; j < out.h; ++j)
        for (int i = 0; i < out.w; ++i) {
            const int sx = x + i / scale, sy = y + j / scale;
            const u8* s = &img.rgb[(size_t(sy) * img.w + sx) * 3];
            u8* o = &out.rgb[(size_t(j) * out.w + i) * 3];
            o[0] = s[0];
            o[1] = s[1];
            o[2] = s[2];
        }
    return out;
}

// Hands the raw RGB bytes to ImageMagick, encodes a PNG in memory and writes it with
// WriteFileSafely. The blob and the wand are released on every path. When the failure comes from
// ImageMagick, error stays empty and the message shows only the path.
bool SavePng(const Rgb8& img, const std::string& path) {
    MagickWand* wand = NewMagickWand();
    bool ok =
        MagickConstituteImage(wand, img.w, img.h, "RGB", CharPixel, img.rgb.data()) == MagickTrue &&
        MagickSetImageFormat(wand, "PNG") == MagickTrue;
    size_t length = 0;
    unsigned char* blob = ok ? MagickGetImageBlob(wand, &length) : nullptr;
    std::string error;
    ok = blob && WriteFileSafely(path.c_str(), blob, length, &error);
    if (blob) MagickRelinquishMemory(blob);
    DestroyMagickWand(wand);
    if (!ok) std::fprintf(stderr, "gfx_review: cannot write %s %s\n", path.c_str(), error.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gfx_review <gfx folder> <output folder>\n");
        return 1;
    }
    // The wand library has to be set up before any wand call and shut down by MagickWandTerminus
    // at the end.
    MagickWandGenesis();
    const std::string in = argv[1], out = argv[2];
    const auto pal = ProgramPalette();
    const auto entries = AllEntries();
    int failures = 0;
    for (u32 p = 0; p < gfxregion::kPictureCount; ++p) {
        const auto& info = gfxregion::kPictures[p];
        const std::string path = in + "/" + info.file;
        // Width and height are read from theImageFile after this load, so they must be taken
        // before the next picture is loaded.
        const u8* px = theImageFile.LoadTGA8(path.c_str());
        if (!px) {
            std::fprintf(stderr, "gfx_review: cannot read %s\n", path.c_str());
            ++failures;
            continue;
        }
        const int w = int(theImageFile.width), h = int(theImageFile.height);
        Rgb8 plain = Render(px, w, h, pal);
        std::string base = info.file;
        // Cuts at the first dot, so "gui.tga" gives "gui".
        base = base.substr(0, base.find('.'));
        failures += !SavePng(plain, out + "/" + base + ".png");
        // The outlines go on a copy, so the crops below are taken from the unmarked render.
        Rgb8 marked = plain;
        // Units are drawn red and pieces amber, in table order. Where borders coincide, the later
        // entry's colour wins.
        for (const Entry& e : entries)
            if (e.rect.picture == p)
                Outline(marked, e.rect.x, e.rect.y, e.rect.w, e.rect.h,
                        e.parent ? Rgb{255, 200, 0} : Rgb{230, 0, 0});
        failures += !SavePng(marked, out + "/" + base + "_regions.png");
        // The crops use fixed coordinates within the GUI picture, and Crop does not check them
        // against its size.
        if (p == gfxregion::kGui) {
            failures += !SavePng(Crop(plain, 0, 150, 800, 450, 2), out + "/gui_pieces_x2.png");
            failures += !SavePng(Crop(plain, 800, 0, 480, 320, 2), out + "/gui_icons_x2.png");
            failures +=
                !SavePng(Crop(plain, 1280, 0, 960, 320, 2), out + "/gui_icons_looks_x2.png");
            failures += !SavePng(Crop(plain, 0, 0, 800, 12, 3), out + "/gui_topbar_x3.png");
            failures += !SavePng(Crop(plain, 0, 588, 800, 12, 3), out + "/gui_bottombar_x3.png");
            failures += !SavePng(Crop(plain, 0, 520, 640, 50, 3), out + "/gui_fonts_x3.png");
            failures +=
                !SavePng(Crop(plain, 800, 524, 1014, 23, 2), out + "/gui_title_font_x2.png");
        }
    }
    MagickWandTerminus();
    // The exit status is 1 if any picture could not be read or any PNG failed to save.
    return failures ? 1 : 0;
}
