// Bitmap text drawn glyph by glyph from the font strips of the main GUI
// picture: a proportional small font in three colours, a large title font
// and a fixed-pitch digit font.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "shell/types.h"

class CRaw;

// One character of a proportional font: its column in the strip and its
// advance, which is also the width of the cell copied.
struct Glyph {
    u32 x;
    u32 width;
};

// Indexed by character code - 32: 96 real glyphs (32..127, 127 being the
// degree sign), then {0, 7} up to entry 294 and {0, 0} at 295.
constexpr u32 kGlyphCount = 296;
using GlyphTable = std::array<Glyph, kGlyphCount>;
// The widget text of every screen.
extern const GlyphTable SmallFontGlyphs;
// The central object's text: the same values as SmallFontGlyphs.
extern const GlyphTable GuiFontGlyphs;
// Panel titles.
extern const GlyphTable LargeFontGlyphs;

// The nine GUI pictures the central object loads from the gfx folder and
// owns for the whole run.
struct GuiPictures {
    CRaw* gui = nullptr;
    CRaw* menu = nullptr;
    CRaw* move = nullptr;
    CRaw* setup = nullptr;
    CRaw* light = nullptr;
    CRaw* about = nullptr;
    CRaw* file = nullptr;
    CRaw* fileIcons = nullptr;
    CRaw* zoom = nullptr;
};

// The central object's text operations, drawn from the gui picture and
// clipped to the screen. A character without a glyph is drawn as a space.
struct GuiText : GuiPictures {
    // Small font, first colour; the degree sign (127) is drawn.
    void DrawText(const char* text, i32 x, i32 y);
    // Small font, second and third colour; 127 is drawn as a space.
    void DrawText2(const char* text, i32 x, i32 y);
    void DrawText3(const char* text, i32 x, i32 y);
    // Width in the small font, 127 measured as a space.
    u32 TextWidth(const char* text);
    // The 4 x 5 digit font on a 5-pixel pitch; the strip starts with ','.
    void DrawDigits(const char* text, i32 x, i32 y);
    // Fills the whole screen surface with colour 0.
    void ClearScreen();
};

// Lays out a reason in at most maxLines lines no wider than width pixels, as
// textWidth measures them. A file's path (from a "/" that begins a word to
// the ": " after it) takes a line of its own, shortened in the middle with
// "..." when it is wider; other words are wrapped. What does not fit in
// maxLines ends the last line, shortened in the middle.
std::vector<std::string> WrapReason(const std::string& text, u32 width, size_t maxLines,
                                    const std::function<u32(const char*)>& textWidth);
