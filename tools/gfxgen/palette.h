// The palette the program shows its pictures in at start-up: the interface
// colours 0..63 and the ink ramps of the normal display. The pictures carry
// it as their colour map, and the review tool renders through it.
#pragma once
#include <array>

#include "shell/types.h"

namespace gfxgen {

struct Rgb {
    u8 r, g, b;
};

// Interface colours by the role the pictures give them.
enum Colour : u8 {
    kBlack = 0, // black once the program runs
    kTransparent = 1,
    kWhite = 2,
    kGreen = 3,
    kRed = 4,
    kYellow = 5,
    kBrightGreen = 6,
    kPanel = 7, // interface background
    kLight1 = 8,
    kLight2 = 9,
    kLight3 = 10,
    kMid = 11,
    kDark = 12,
    kDarker = 13,
    kInk = 14,
    kLime = 15,
    kNavy = 16,
    kDarkRed = 17,
    kPink = 18,
    kRose = 19,
    kDeepRose = 20,
    kSand = 21,
    kClay = 22,
    kBrown = 23,
    kCream = 24,
    kAmber = 25,
    kOchre = 26,
    kSky = 27,
    kBlue = 28,
    kDeepBlue = 29,
    kLinen = 30,
    kTaupe = 31,
    kListFill = 63,
};

std::array<Rgb, 256> ProgramPalette();

} // namespace gfxgen
