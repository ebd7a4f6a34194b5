// The background strips of the bars and the secondary screens at every
// screen size the program accepts: each strip is stretched from its band of
// its picture, so every column of it on the screen (every row, for the file
// requester's left column) must be one of the band's own columns (rows).
// A piece copied from beyond the band, or a place nothing was copied to,
// shows up as a line that is in no such set.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "filereq/file_req.h"
#include "interface/about_screen.h"
#include "settings/light_setup.h"
#include "settings/setup_screen.h"
#include "shell/app/cvel.h"
#include "shell/app/globals.h"
#include "shell/platform/pen_input.h"
#include "shell/screen/raw.h"
#include "tests/harness/started_program.h"

namespace {

using Size = harness::ScreenSize;
using Started = harness::StartedProgram;
using harness::kScreenSizes;

// A band of a picture: columns x0..x1 - 1 of rows y..y + h - 1, or (for a
// column band) rows y0..y1 - 1 of columns x..x + w - 1.
struct Band {
    const char* what;
    CRaw* CVEL::*picture;
    bool down;        // a column band: compare rows instead of columns
    i32 from, to;     // the band's extent along the strip, in the picture
    i32 across, size; // where it lies across the strip, and its thickness
    // Where the strip lies on the screen, from the screen size.
    i32 (*screenFrom)(i32 W, i32 H);
    i32 (*screenTo)(i32 W, i32 H);
    i32 (*screenAcross)(i32 W, i32 H);
};

std::string PictureLine(const CRaw& p, bool down, i32 along, i32 across, i32 size) {
    std::string s;
    for (i32 k = 0; k < size; k++) {
        const i32 x = down ? across + k : along, y = down ? along : across + k;
        s += char(p.pixels[size_t(y) * p.width + size_t(x)]);
    }
    return s;
}

std::string ScreenLine(harness::Session& session, bool down, i32 along, i32 across, i32 size) {
    std::string s;
    for (i32 k = 0; k < size; k++)
        s += char(down ? session.PixelAt(across + k, along) : session.PixelAt(along, across + k));
    return s;
}

// Checks every line of the band's strip; reports the first stray one.
void ExpectStripFromBand(Started& s, const Band& b) {
    const CRaw& pic = *(s.vel.get()->*b.picture);
    std::set<std::string> lines;
    for (i32 a = b.from; a < b.to; a++)
        lines.insert(PictureLine(pic, b.down, a, b.across, b.size));
    const i32 W = i32(screenWidth), H = i32(screenHeight);
    const i32 from = b.screenFrom(W, H), to = b.screenTo(W, H), across = b.screenAcross(W, H);
    for (i32 a = from; a < to; a++)
        if (!lines.count(ScreenLine(s.session, b.down, a, across, b.size))) {
            ADD_FAILURE() << b.what << ": " << (b.down ? "row " : "column ") << a
                          << " is no line of its band";
            return;
        }
}

i32 Zero(i32, i32) {
    return 0;
}
i32 Twelve(i32, i32) {
    return 12;
}
i32 Width(i32 W, i32) {
    return W;
}

i32 Four100(i32, i32) {
    return 400;
}
i32 WidthLess400(i32 W, i32) {
    return W - 400;
}

struct Screen {
    const char* name;
    void (*draw)(CVEL&, i32 W, i32 H);
    std::vector<Band> bands;
};

// A secondary screen drawn whole, as on its first tick.
void Whole(CRefreshable* screen, i32 W, i32 H) {
    ASSERT_NE(screen, nullptr);
    screen->Refresh(0, 0, u32(W), u32(H));
}

TEST(ScreenStrips, EveryStripLineComesFromItsBand) {
    const Screen screens[] = {
        {"top bar",
         [](CVEL& v, i32, i32) { v.DrawTopBar(); },
         {{"fill", &CVEL::gui, false, 10, 266, 0, 12, Four100, WidthLess400, Zero}}},
        {"bottom bar",
         [](CVEL& v, i32, i32) { v.DrawBottomBar(); },
         // Only the bottom row is the strip's alone: the ruler stands above.
         {{"fill", &CVEL::gui, false, 200, 524, 599, 1, Four100, WidthLess400,
           [](i32, i32 H) { return H - 1; }}}},
        {"about",
         [](CVEL& v, i32 W, i32 H) { Whole(v.aboutScreen, W, H); },
         {{"title bar", &CVEL::about, false, 0, 800, 0, 12, Zero, Width, Zero}}},
        {"file requester",
         [](CVEL& v, i32 W, i32 H) { Whole(v.fileRequester, W, H); },
         {{"title bar", &CVEL::file, false, 0, 800, 0, 12, Zero, Width, Zero},
          {"bottom panel", &CVEL::file, false, 0, 800, 468, 132, Zero, Width,
           [](i32, i32 H) { return H - 132; }},
          {"left column", &CVEL::file, true, 12, 468, 0, 16, Twelve,
           [](i32, i32 H) { return H - 132; }, Zero}}},
        {"setup",
         [](CVEL& v, i32 W, i32 H) { Whole(v.setupScreen, W, H); },
         {{"bottom strip", &CVEL::setup, false, 0, 800, 546, 54, Zero, Width,
           [](i32, i32 H) { return H - 54; }},
          // Between the columns' top and bottom parts only their body repeats.
          {"left column", &CVEL::setup, true, 64, 478, 0, 235, [](i32, i32) { return 300; },
           [](i32, i32 H) { return H - 300; }, Zero},
          {"right column", &CVEL::setup, true, 64, 478, 730, 70, [](i32, i32) { return 300; },
           [](i32, i32 H) { return H - 300; }, [](i32 W, i32) { return W - 70; }}}},
        {"light setup",
         [](CVEL& v, i32 W, i32 H) { Whole(v.lightSetupScreen, W, H); },
         {{"title bar", &CVEL::light, false, 0, 800, 0, 12, Zero, Width, Zero}}},
    };
    for (const Size& size : kScreenSizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        Started s(size);
        for (const Screen& screen : screens) {
            SCOPED_TRACE(screen.name);
            screen.draw(*s.vel, i32(size.w), i32(size.h));
            for (const Band& b : screen.bands)
                ExpectStripFromBand(s, b);
        }
    }
}

} // namespace
