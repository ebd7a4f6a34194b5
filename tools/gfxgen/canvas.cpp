/*
 * An 8-bit single-channel pixel grid with drawing primitives, plus a FreeType face that draws
 * monochrome glyphs onto such a grid. Set drops writes outside the grid and Get reads 0 there, so
 * shapes may run past the edges. Face holds its FreeType library and face handles for its whole
 * life and renders each glyph again on every call, with no cache. Face methods throw runtime_error
 * when a character is missing or fails to render.
 */
#include "tools/gfxgen/canvas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace gfxgen {

// Pixels are row-major, one byte each, all starting at fill.
Canvas::Canvas(int w, int h, u8 fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}

u8 Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // The index is computed in size_t so that a large y * width does not overflow int.
    return pixels[size_t(y) * width + x];
}

void Canvas::Set(int x, int y, u8 v) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[size_t(y) * width + x] = v;
}

void Canvas::Fill(int x, int y, int w, int h, u8 v) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            Set(x + i, y + j, v);
}

void Canvas::Frame(int x, int y, int w, int h, u8 v) {
    HLine(x, y, w, v);
    HLine(x, y + h - 1, w, v);
    VLine(x, y, h, v);
    VLine(x + w - 1, y, h, v);
}

void Canvas::Bevel(int x, int y, int w, int h, u8 face, u8 light, u8 dark) {
    Fill(x, y, w, h, face);
    HLine(x, y, w - 1, light);
    VLine(x, y, h - 1, light);
    HLine(x + 1, y + h - 1, w - 1, dark);
    VLine(x + w - 1, y + 1, h - 1, dark);
}

// Integer Bresenham that draws both end points; (0,0) to (3,1) gives (0,0), (1,0), (2,1), (3,1).
void Canvas::Line(int x0, int y0, int x1, int y1, u8 v) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Set(x0, y0, v);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Draws t*t shifted copies offset by -t/2 to t-1-t/2, so an even t such as 2 (offsets -1 and 0)
// leans up and left.
void Canvas::ThickLine(int x0, int y0, int x1, int y1, int t, u8 v) {
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j)
            Line(x0 + i - t / 2, y0 + j - t / 2, x1 + i - t / 2, y1 + j - t / 2, v);
}

void Canvas::Disc(double cx, double cy, double r, u8 v) {
    // An inner radius of -1 lets every distance pass the inner test, so the whole disc fills.
    Ring(cx, cy, -1, r, v);
}

void Canvas::Ring(double cx, double cy, double r0, double r1, u8 v) {
    // The bounds are padded by one pixel so that rounding never clips the edge.
    const int x0 = int(std::floor(cx - r1 - 1)), x1 = int(std::ceil(cx + r1 + 1));
    const int y0 = int(std::floor(cy - r1 - 1)), y1 = int(std::ceil(cy + r1 + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Distance is measured from the pixel centre; the inner radius is included and the
            // outer one excluded.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < r1 && d >= r0) Set(x, y, v);
        }
}

void Canvas::RoundRect(int x, int y, int w, int h, int r, u8 v) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // ex and ey are 1..r inside the left/right and top/bottom corner bands and 0
            // elsewhere; with r=4 the corner pixel gives (3.5²+3.5²)=24.5 > 16 and is skipped.
            const int ex = i < r ? r - i : (i >= w - r ? i - (w - r - 1) : 0);
            const int ey = j < r ? r - j : (j >= h - r ? j - (h - r - 1) : 0);
            if (ex && ey && (ex - 0.5) * (ex - 0.5) + (ey - 0.5) * (ey - 0.5) > r * r) continue;
            Set(x + i, y + j, v);
        }
}

void Canvas::Replace(int x, int y, int w, int h, u8 from, u8 to) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (Get(x + i, y + j) == from) Set(x + i, y + j, to);
}

void Canvas::Blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, int skip) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const u8 v = src.Get(sx + i, sy + j);
            // A negative skip copies every pixel; source pixels outside src read as 0.
            if (skip >= 0 && v == skip) continue;
            Set(dx + i, dy + j, v);
        }
}

// ------------------------------------------------------------ TrueType

Face::Face(const char* path, int pixelSize) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    library = lib;
    FT_Face f;
    if (FT_New_Face(lib, path, 0, &f))
        throw std::runtime_error(std::string("cannot open font ") + path);
    face = f;
    // A width of 0 tells FreeType to use the height.
    FT_Set_Pixel_Sizes(f, 0, pixelSize);
}

Face::~Face() {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
    if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
}

bool Face::Has(u32 cp) const {
    return FT_Get_Char_Index(static_cast<FT_Face>(face), cp) != 0;
}

int Face::Ascender() const {
    // FreeType metrics are 26.6 fixed point, so >>6 keeps whole pixels.
    return int(static_cast<FT_Face>(face)->size->metrics.ascender >> 6);
}

namespace {

FT_GlyphSlot RenderMono(void* facePtr, u32 cp) {
    FT_Face f = static_cast<FT_Face>(facePtr);
    const FT_UInt index = FT_Get_Char_Index(f, cp);
    if (index == 0) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "font has no character U+%04X", unsigned(cp));
        throw std::runtime_error(msg);
    }
    // The result is the face's shared glyph slot, which the next render overwrites, so callers
    // read it at once.
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) ||
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO))
        throw std::runtime_error("glyph does not render");
    return f->glyph;
}

} // namespace

int Face::Char(Canvas& c, int x, int baseline, u32 cp, u8 colour) const {
    FT_GlyphSlot g = RenderMono(face, cp);
    const FT_Bitmap& b = g->bitmap;
    for (unsigned row = 0; row < b.rows; ++row)
        for (unsigned col = 0; col < b.width; ++col) {
            // Mono bitmaps pack 8 pixels per byte, most significant bit first, with pitch bytes
            // per row.
            const u8 byte = b.buffer[row * b.pitch + col / 8];
            if (byte & (0x80 >> (col % 8)))
                c.Set(x + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), colour);
        }
    return int(g->advance.x >> 6);
}

int Face::Text(Canvas& c, int x, int baseline, const std::string& text, u8 colour) const {
    int a = 0;
    // Each byte is taken as a code point (unsigned, so bytes above 127 stay positive); UTF-8 is
    // not decoded.
    for (unsigned char ch : text)
        a += Char(c, x + a, baseline, ch, colour);
    return a;
}

int Face::TextWidth(const std::string& text) const {
    int a = 0;
    for (unsigned char ch : text)
        a += int(RenderMono(face, ch)->advance.x >> 6);
    return a;
}

void Face::InkBox(u32 cp, int* x0, int* y0, int* x1, int* y1) const {
    FT_GlyphSlot g = RenderMono(face, cp);
    *x0 = g->bitmap_left;
    *y0 = -g->bitmap_top;
    *x1 = g->bitmap_left + int(g->bitmap.width);
    *y1 = -g->bitmap_top + int(g->bitmap.rows);
}

void Face::Centred(Canvas& c, double cx, double cy, u32 cp, u8 colour) const {
    int x0, y0, x1, y1;
    InkBox(cp, &x0, &y0, &x1, &y1);
    // Places the ink box's centre at (cx, cy), rounding half up: ink x 1..9 with cx 20 gives a pen
    // x of 15.
    const int px = int(std::floor(cx - (x0 + x1) / 2.0 + 0.5));
    const int py = int(std::floor(cy - (y0 + y1) / 2.0 + 0.5));
    Char(c, px, py, cp, colour);
}

} // namespace gfxgen
