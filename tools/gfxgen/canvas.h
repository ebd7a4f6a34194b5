// An 8-bit picture being painted, with the few drawing operations the
// pictures are made of.
#pragma once
#include <string>
#include <vector>

#include "shell/types.h"

namespace gfxgen {

class Canvas {
  public:
    Canvas(int width, int height, u8 fill);
    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<u8>& Pixels() const { return pixels; }

    u8 Get(int x, int y) const;
    void Set(int x, int y, u8 v); // ignores points outside
    void Fill(int x, int y, int w, int h, u8 v);
    void HLine(int x, int y, int w, u8 v) { Fill(x, y, w, 1, v); }
    void VLine(int x, int y, int h, u8 v) { Fill(x, y, 1, h, v); }
    void Frame(int x, int y, int w, int h, u8 v);
    // A raised (or sunken) box: light top-left, dark bottom-right edges.
    void Bevel(int x, int y, int w, int h, u8 face, u8 light, u8 dark);
    void Line(int x0, int y0, int x1, int y1, u8 v);
    void ThickLine(int x0, int y0, int x1, int y1, int thickness, u8 v);
    // Discs and rings about a centre given in half pixels, so that even
    // sized shapes centre on a pixel corner.
    void Disc(double cx, double cy, double r, u8 v);
    void Ring(double cx, double cy, double r0, double r1, u8 v);
    void RoundRect(int x, int y, int w, int h, int radius, u8 v);
    // Replaces every pixel of value from by to inside the rectangle.
    void Replace(int x, int y, int w, int h, u8 from, u8 to);
    // Copies a rectangle of another canvas; pixels of value skip are left.
    void Blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, int skip = -1);

  private:
    int width, height;
    std::vector<u8> pixels;
};

// The small 8-pixel font, drawn from its own bitmaps at the glyph table's
// widths. Returns the advance.
int SmallText(Canvas& c, int x, int y, const std::string& text, u8 colour);
int SmallTextWidth(const std::string& text);
// The bitmap of one small-font glyph: rows of '#' and '.', 8 rows.
const char* const* SmallGlyphRows(unsigned char ch);

// A TrueType face rendered without smoothing, for pictograms and titles.
class Face {
  public:
    Face(const char* path, int pixelSize);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool Has(u32 codepoint) const;
    // Draws one character with its pen position at (x, baseline).
    // Returns the advance.
    int Char(Canvas& c, int x, int baseline, u32 codepoint, u8 colour) const;
    int Text(Canvas& c, int x, int baseline, const std::string& text, u8 colour) const;
    int TextWidth(const std::string& text) const;
    // Bounding box of a character's ink relative to its pen position.
    void InkBox(u32 codepoint, int* x0, int* y0, int* x1, int* y1) const;
    // Draws a character so that its ink is centred on (cx, cy).
    void Centred(Canvas& c, double cx, double cy, u32 codepoint, u8 colour) const;
    int Ascender() const;

  private:
    void* library = nullptr;
    void* face = nullptr;
};

} // namespace gfxgen
