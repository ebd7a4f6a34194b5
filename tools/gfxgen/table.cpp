/*
 * Builds the region table from gfx/regions.def and checks it for consistency. AllEntries expands
 * the definitions in file order: each REGION becomes a unit with a null parent, each PIECE carries
 * its parent's name as text, and PICTURE lines produce nothing. CheckTable walks that list and
 * returns readable messages for repeated names, units outside their picture, overlapping units of
 * one picture, and pieces whose unit is missing or does not contain them.
 */
#include "tools/gfxgen/table.h"

#include <cstring>

namespace gfxgen {

std::vector<Entry> AllEntries() {
    using namespace gfxregion;
    return {
#define PICTURE(id, file, width, height)
#define REGION(name, picture, x, y, w, h) {#name, gfxregion::name, nullptr},
#define PIECE(name, parent, x, y, w, h) {#name, gfxregion::name, #parent},
#include "gfx/regions.def"
#undef PICTURE
#undef REGION
#undef PIECE
    };
}

namespace {

// A rectangle of zero or negative size never counts as inside. For example, (10, 10, 5, 5) fits in
// (0, 0, 15, 15) because 10 + 5 ≤ 15.
bool Inside(const gfxregion::Rect& a, int x, int y, int w, int h) {
    return a.w > 0 && a.h > 0 && a.x >= x && a.y >= y && a.x + a.w <= x + w && a.y + a.h <= y + h;
}

// Edges are half-open, so rectangles that only touch do not overlap: a.x = 0, a.w = 10 and b.x =
// 10 give 10 < 10, which is false.
bool Overlap(const gfxregion::Rect& a, const gfxregion::Rect& b) {
    return a.picture == b.picture && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

std::string Describe(const Entry& e) {
    return std::string(e.name) + " (" + std::to_string(e.rect.x) + ", " + std::to_string(e.rect.y) +
           ", " + std::to_string(e.rect.w) + ", " + std::to_string(e.rect.h) + ")";
}

} // namespace

std::vector<std::string> CheckTable(const std::vector<Entry>& entries) {
    std::vector<std::string> problems;
    // Each entry is compared only with earlier ones, so a clash is reported at the later entry. A
    // name appearing three times yields one message, then two.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        for (size_t j = 0; j < i; ++j)
            if (std::strcmp(entries[j].name, e.name) == 0)
                problems.push_back("twice in the table: " + Describe(e));
        if (!e.parent) {
            // e.rect.picture indexes kPictures without a range check.
            const auto& p = gfxregion::kPictures[e.rect.picture];
            if (!Inside(e.rect, 0, 0, p.width, p.height))
                problems.push_back(Describe(e) + " lies outside " + p.file);
            for (size_t j = 0; j < i; ++j)
                if (!entries[j].parent && Overlap(e.rect, entries[j].rect))
                    problems.push_back(Describe(e) + " overlaps " + Describe(entries[j]));
            continue;
        }
        const Entry* unit = nullptr;
        // If several units share the name, the last match is used. A piece named as a parent is
        // never matched, because u.parent must be null.
        for (const Entry& u : entries)
            if (!u.parent && std::strcmp(u.name, e.parent) == 0) unit = &u;
        if (!unit) {
            problems.push_back(Describe(e) + " names no unit " + e.parent);
        } else if (!Inside(e.rect, unit->rect.x, unit->rect.y, unit->rect.w, unit->rect.h)) {
            problems.push_back(Describe(e) + " lies outside " + Describe(*unit));
        }
    }
    return problems;
}

} // namespace gfxgen
