// The picture generator: paints the nine GUI pictures from the region table
// and writes them as 8-bit TGA files. It first checks the table and fails
// the build when a region leaves its picture, units overlap, or a unit has
// no painter.
//
//   gfxgen <output folder> <icon font> <title font> <label font>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/gfxgen/paint.h"
#include "tools/gfxgen/palette.h"
#include "tools/gfxgen/table.h"
#include "tools/gfxgen/tga_writer.h"

using namespace gfxgen;

namespace {

// Units copied without transparency, or whose every pixel shows: the
// transparent index must not appear in them.
const std::set<std::string> kOpaqueUnits = {"kTopBarStrip", "kBottomBarStrip", "kSetupBackground",
                                            "kLightBackground", "kFileBackground"};

int Fail(const std::string& why) {
    std::fprintf(stderr, "gfxgen: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return Fail("usage: gfxgen <output folder> <icon font> <title font> <label font>");
    const std::string outDir = argv[1];
    try {
        const std::vector<Entry> entries = AllEntries();
        const std::vector<std::string> problems = CheckTable(entries);
        for (const std::string& p : problems)
            std::fprintf(stderr, "gfxgen: %s\n", p.c_str());
        if (!problems.empty()) return 1;

        Face icons(argv[2], 18);
        Face title(argv[3], 15);
        Face label(argv[4], 11);
        Face big(argv[3], 30);
        const Fonts fonts{icons, title, label, big};
        std::map<std::string, Painter> painters;
        AddGuiPainters(painters, fonts);
        AddIconPainters(painters, fonts);
        AddScreenPainters(painters, fonts);

        std::set<std::string> units;
        for (const Entry& e : entries)
            if (!e.parent) units.insert(e.name);
        for (const auto& [name, painter] : painters)
            if (!units.count(name))
                return Fail("painter for " + name + ", which is no unit of the table");
        for (const std::string& u : units)
            if (!painters.count(u)) return Fail("no painter for " + u);

        std::vector<Canvas> pictures;
        for (const auto& info : gfxregion::kPictures)
            pictures.emplace_back(info.width, info.height, kTransparent);
        for (const Entry& e : entries) {
            if (e.parent) continue;
            Canvas& c = pictures[e.rect.picture];
            // A painter works on a copy and only its own rectangle is kept,
            // so no unit can paint over another.
            Canvas scratch = c;
            painters.at(e.name)(scratch, e.rect);
            c.Blit(scratch, e.rect.x, e.rect.y, e.rect.w, e.rect.h, e.rect.x, e.rect.y);
            if (kOpaqueUnits.count(e.name)) {
                for (int y = 0; y < e.rect.h; ++y)
                    for (int x = 0; x < e.rect.w; ++x)
                        if (c.Get(e.rect.x + x, e.rect.y + y) == kTransparent)
                            return Fail(std::string(e.name) +
                                        " is copied opaque but has transparent pixels");
            }
        }

        const auto palette = ProgramPalette();
        for (size_t i = 0; i < pictures.size(); ++i) {
            const auto& info = gfxregion::kPictures[i];
            std::string error;
            if (!WriteTGA8(outDir + "/" + info.file, info.width, info.height, pictures[i].Pixels(),
                           palette, &error))
                return Fail(error);
        }
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}
