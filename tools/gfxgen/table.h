// The region table as data the generator can walk and check.
#pragma once
#include <string>
#include <vector>

#include "gfx/regions.h"

namespace gfxgen {

struct Entry {
    const char* name;
    gfxregion::Rect rect;
    const char* parent; // null for a unit
};

std::vector<Entry> AllEntries();
// Problems of the table: a unit outside its picture, a piece outside its
// unit, two units of one picture that overlap. Empty when all is well.
std::vector<std::string> CheckTable(const std::vector<Entry>& entries);

} // namespace gfxgen
