// Glyph positions of the two proportional fonts in the gui picture. The
// picture generator draws the glyphs at these places and the text code reads
// them, so the strip and the tables cannot drift apart.
#pragma once
#include "shell/types.h"

namespace gfxglyph {

struct Glyph {
    u32 x;     // column of the glyph in its strip
    u32 width; // advance, equal to the width of the cell copied
};

// Characters 32 to 127 (127 is the degree sign).
inline constexpr u32 kFirstChar = 32;
inline constexpr u32 kGlyphCount = 96;

// Small font advances, characters 32 to 127.
inline constexpr u32 kSmallWidths[kGlyphCount] = {
    5, 4, 6, 7, 7, 8,  8, 3,  4, 4, 8, 7, 3, 5, 3, 8, 7, 7, 7, 7, 7, 7,  7, 7,
    7, 7, 3, 3, 5, 5,  5, 7,  7, 8, 8, 6, 8, 7, 7, 8, 8, 3, 7, 7, 7, 11, 8, 8,
    8, 8, 8, 8, 7, 8,  7, 11, 8, 8, 8, 4, 8, 4, 6, 5, 3, 7, 7, 5, 7, 7,  4, 7,
    7, 3, 4, 7, 3, 11, 7, 7,  7, 7, 5, 7, 4, 7, 7, 9, 8, 7, 7, 5, 9, 5,  6, 6};

// The space sits at 0; '!' starts at 8 and every later glyph starts where the
// one before it ends.
constexpr Glyph SmallGlyph(u32 index) {
    if (index == 0) return {0, kSmallWidths[0]};
    u32 x = 8;
    for (u32 i = 1; i < index; ++i)
        x += kSmallWidths[i];
    return {x, kSmallWidths[index]};
}

static_assert(SmallGlyph(127 - kFirstChar).x == 621, "degree sign position");
static_assert(SmallGlyph(127 - kFirstChar).width == 6, "degree sign width");

// Large title font, characters 32 to 127; its strip is 19 pixels high.
inline constexpr Glyph kLarge[kGlyphCount] = {
    {0, 8},    {9, 5},    {15, 7},   {23, 12},  {36, 11},  {48, 15},  {64, 13},  {78, 4},
    {83, 6},   {90, 6},   {97, 9},   {107, 11}, {119, 5},  {125, 7},  {133, 5},  {139, 8},
    {148, 11}, {160, 11}, {172, 11}, {184, 11}, {196, 11}, {208, 11}, {221, 11}, {233, 11},
    {245, 11}, {257, 11}, {269, 5},  {275, 5},  {282, 10}, {293, 11}, {305, 10}, {316, 10},
    {327, 17}, {346, 14}, {360, 12}, {372, 12}, {384, 13}, {397, 11}, {408, 10}, {418, 13},
    {431, 13}, {445, 5},  {450, 9},  {459, 12}, {471, 10}, {481, 16}, {497, 13}, {510, 14},
    {524, 11}, {536, 14}, {550, 12}, {562, 11}, {573, 11}, {584, 13}, {597, 13}, {610, 18},
    {628, 12}, {641, 12}, {653, 11}, {664, 5},  {669, 8},  {677, 5},  {682, 9},  {691, 10},
    {701, 5},  {707, 11}, {718, 11}, {730, 10}, {740, 11}, {752, 10}, {762, 7},  {770, 11},
    {781, 11}, {793, 5},  {798, 5},  {804, 10}, {814, 5},  {820, 18}, {838, 11}, {849, 11},
    {860, 11}, {871, 11}, {882, 8},  {890, 10}, {900, 7},  {907, 11}, {918, 11}, {929, 16},
    {945, 11}, {956, 11}, {967, 10}, {977, 7},  {984, 4},  {988, 7},  {995, 11}, {1006, 8}};

// Width of the large strip: the end of its last glyph.
inline constexpr u32 kLargeStripWidth = 1014;

} // namespace gfxglyph
