#include "shell/screen/text.h"

#include <cstring>

#include "gfx/glyphs.h"
#include "gfx/regions.h"
#include "shell/platform/graphics_system.h"
#include "shell/screen/raw.h"
#include "shell/screen/refreshable.h"

namespace {

namespace rg = gfxregion;

// Glyph x positions are columns of a strip; each strip's region gives where
// it begins in the picture and how high its glyphs are.
constexpr i32 kSmallHeight = rg::kFontSmall1.h;
// Digit cells are 4 x 5 on a 5-pixel pitch, the strip starting with ','.
constexpr i32 kDigitFirstChar = 44;
constexpr i32 kDigitPitch = 5;
constexpr i32 kDigitWidth = 4;

// Codes 128 to 326 fall on a blank 7-pixel cell; the last entry is empty.
constexpr Glyph kBeyondTable{0, 7};
constexpr Glyph kEmpty{0, 0};

constexpr GlyphTable MakeSmallTable() {
    GlyphTable t{};
    for (u32 i = 0; i < kGlyphCount; ++i)
        t[i] = kBeyondTable;
    for (u32 i = 0; i < gfxglyph::kGlyphCount; ++i)
        t[i] = Glyph{gfxglyph::SmallGlyph(i).x, gfxglyph::SmallGlyph(i).width};
    t[kGlyphCount - 1] = kEmpty;
    return t;
}

constexpr GlyphTable MakeLargeTable() {
    GlyphTable t{};
    for (u32 i = 0; i < kGlyphCount; ++i)
        t[i] = kBeyondTable;
    for (u32 i = 0; i < gfxglyph::kGlyphCount; ++i)
        t[i] = Glyph{gfxglyph::kLarge[i].x, gfxglyph::kLarge[i].width};
    t[kGlyphCount - 1] = kEmpty;
    return t;
}

// Index of the space glyph, used for characters a font cannot draw.
constexpr u32 kSpace = 0;
// Last table index each text operation accepts before falling back to a
// space: the degree sign, the last printable ASCII character, or the table.
constexpr u32 kLastWithDegree = 95;
constexpr u32 kLastPrintable = 94;
constexpr u32 kLastInTable = kGlyphCount - 1;

// Table index of a character. Control characters have no cell and become
// the space, as does anything beyond `last`.
u32 GlyphIndex(char ch, u32 last) {
    const u8 code = u8(ch);
    if (code < gfxglyph::kFirstChar) return kSpace;
    const u32 index = code - gfxglyph::kFirstChar;
    return index > last ? kSpace : index;
}

// Which strip a string is cut from.
struct Strip {
    const GlyphTable& glyphs;
    i32 left, top, height;
    u32 last;        // last glyph index the operation accepts
    bool skipSpaces; // the title font only advances over spaces
};

void DrawString(CRaw* picture, const Strip& strip, const char* text, i32 x, i32 y) {
    if (!picture || !text) return;
    i32 advance = 0;
    for (const char* p = text; *p; ++p) {
        const u32 index = GlyphIndex(*p, strip.last);
        const Glyph& g = strip.glyphs[index];
        picture->SetPos(x + advance, y);
        advance += i32(g.width);
        if (strip.skipSpaces && index == kSpace) continue;
        picture->DrawRect(i32(g.x) + strip.left, strip.top, i32(g.width), strip.height);
    }
}

u32 WidthOf(const GlyphTable& glyphs, const char* text, u32 last) {
    if (!text) return 0;
    u32 width = 0;
    for (const char* p = text; *p; ++p)
        width += glyphs[GlyphIndex(*p, last)].width;
    return width;
}

Strip SmallStrip(const GlyphTable& glyphs, const rg::Rect& strip, u32 last) {
    return Strip{glyphs, strip.x, strip.y, strip.h, last, false};
}

} // namespace

const GlyphTable SmallFontGlyphs = MakeSmallTable();
const GlyphTable GuiFontGlyphs = MakeSmallTable();
const GlyphTable LargeFontGlyphs = MakeLargeTable();

// The central object's text.

void GuiText::DrawText(const char* text, i32 x, i32 y) {
    DrawString(gui, SmallStrip(GuiFontGlyphs, rg::kFontSmall1, kLastWithDegree), text, x, y);
}

void GuiText::DrawText2(const char* text, i32 x, i32 y) {
    DrawString(gui, SmallStrip(GuiFontGlyphs, rg::kFontSmall2, kLastPrintable), text, x, y);
}

void GuiText::DrawText3(const char* text, i32 x, i32 y) {
    DrawString(gui, SmallStrip(GuiFontGlyphs, rg::kFontSmall3, kLastPrintable), text, x, y);
}

u32 GuiText::TextWidth(const char* text) {
    return WidthOf(GuiFontGlyphs, text, kLastPrintable);
}

void GuiText::DrawDigits(const char* text, i32 x, i32 y) {
    if (!gui || !text) return;
    for (i32 i = 0; text[i]; ++i) {
        gui->SetPos(x + kDigitPitch * i, y);
        gui->DrawRect(rg::kFontDigits.x + kDigitPitch * (i32(u8(text[i])) - kDigitFirstChar),
                      rg::kFontDigits.y, kDigitWidth, rg::kFontDigits.h);
    }
}

void GuiText::ClearScreen() {
    u8* screen = theGraphicsSystem.Lock();
    if (!screen) return;
    const i32 w = theGraphicsSystem.GetWidth(), h = theGraphicsSystem.GetHeight();
    const i32 pitch = theGraphicsSystem.GetPitch();
    for (i32 row = 0; row < h; ++row)
        std::memset(screen + i64(row) * pitch, 0, size_t(w));
    theGraphicsSystem.Unlock();
}

// Widget text of every screen, drawn from its skin.

void CRefreshable::DrawText(const char* text, i32 x, i32 y) {
    DrawString(skin, SmallStrip(SmallFontGlyphs, rg::kFontSmall1, kLastInTable), text, x, y);
}

void CRefreshable::DrawText3(const char* text, i32 x, i32 y) {
    DrawString(skin, SmallStrip(SmallFontGlyphs, rg::kFontSmall3, kLastInTable), text, x, y);
}

void CRefreshable::DrawTextRows(const char* text, i32 x, i32 y, u32 firstRow, u32 rowCount) {
    // Only rows of the glyphs themselves; the rows below belong to other art.
    if (rowCount == 0 || firstRow >= u32(kSmallHeight)) return;
    if (rowCount > kSmallHeight - firstRow) rowCount = kSmallHeight - firstRow;
    Strip strip = SmallStrip(SmallFontGlyphs, rg::kFontSmall1, kLastInTable);
    strip.top += i32(firstRow);
    strip.height = i32(rowCount);
    DrawString(skin, strip, text, x, y);
}

u32 CRefreshable::TextWidth(const char* text) {
    return WidthOf(SmallFontGlyphs, text, kLastInTable);
}

void CRefreshable::DrawTitleText(const char* text, i32 x, i32 y) {
    DrawString(skin,
               Strip{LargeFontGlyphs, rg::kFontLarge.x, rg::kFontLarge.y, rg::kFontLarge.h,
                     kLastInTable, true},
               text, x, y);
}

namespace {

// text with characters taken out of its middle for "..." until it is no
// wider than width.
std::string ShortenMiddle(const std::string& text, u32 width,
                          const std::function<u32(const char*)>& textWidth) {
    if (textWidth(text.c_str()) <= width) return text;
    std::string head = text.substr(0, text.size() / 2), tail = text.substr(text.size() / 2);
    std::string out;
    do {
        if (head.size() > tail.size())
            head.pop_back();
        else if (!tail.empty())
            tail.erase(0, 1);
        out = head + "..." + tail;
    } while ((!head.empty() || !tail.empty()) && textWidth(out.c_str()) > width);
    return out;
}

} // namespace

std::vector<std::string> WrapReason(const std::string& text, u32 width, size_t maxLines,
                                    const std::function<u32(const char*)>& textWidth) {
    // Pieces that each begin a line: the words between paths, and the paths.
    std::vector<std::pair<std::string, bool>> pieces; // text, is a path
    size_t at = 0;
    while (at < text.size()) {
        size_t path = text.find('/', at);
        while (path != std::string::npos && path > 0 && text[path - 1] != ' ')
            path = text.find('/', path + 1);
        if (path == std::string::npos) path = text.size();
        if (path > at) pieces.emplace_back(text.substr(at, path - at), false);
        if (path >= text.size()) break;
        size_t end = text.find(": ", path);
        end = end == std::string::npos ? text.size() : end + 1;
        pieces.emplace_back(text.substr(path, end - path), true);
        at = end;
    }
    std::vector<std::string> lines;
    for (const auto& [piece, isPath] : pieces) {
        if (isPath) {
            lines.push_back(ShortenMiddle(piece, width, textWidth));
            continue;
        }
        std::string line;
        size_t from = 0;
        while (from < piece.size()) {
            size_t space = piece.find(' ', from);
            if (space == std::string::npos) space = piece.size();
            const std::string word = piece.substr(from, space - from);
            from = space + 1;
            if (word.empty()) continue;
            const std::string wider = line.empty() ? word : line + " " + word;
            if (!line.empty() && textWidth(wider.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = wider;
            }
        }
        if (!line.empty()) lines.push_back(ShortenMiddle(line, width, textWidth));
    }
    if (lines.size() > maxLines && maxLines > 0) {
        std::string rest;
        for (size_t i = maxLines - 1; i < lines.size(); i++)
            rest += (rest.empty() ? "" : " ") + lines[i];
        lines.resize(maxLines - 1);
        lines.push_back(ShortenMiddle(rest, width, textWidth));
    }
    return lines;
}
