// The painters of the generator: each paints one unit of the region table.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "gfx/regions.h"
#include "tools/gfxgen/canvas.h"

namespace gfxgen {

struct Fonts {
    Face& icons; // pictograms
    Face& title; // large title font
    Face& label; // labels painted into backgrounds
    Face& big;   // headings of the backgrounds
};

using Painter = std::function<void(Canvas&, const gfxregion::Rect&)>;

// Painters by unit name, for every picture.
void AddGuiPainters(std::map<std::string, Painter>& painters, const Fonts& fonts);
void AddIconPainters(std::map<std::string, Painter>& painters, const Fonts& fonts);
void AddScreenPainters(std::map<std::string, Painter>& painters, const Fonts& fonts);

// Helpers shared by the painters.
// The small font with a one-pixel halo, for labels over pictures.
void HaloText(Canvas& c, int x, int y, const std::string& text, u8 colour, u8 halo);
// A 32 x 32 function-icon face in look 0 normal, 1 highlighted, 2 pressed.
void IconFace(Canvas& c, int x, int y, int look);

} // namespace gfxgen
