// Reading a whole animation file with a reader of its own, as the tests
// compare what a load gave with what the file holds.
#pragma once
#include <string>

#include "filereq/anim_file.h"

namespace filereq_test {

// Reads a whole file with the reader; the error text, or "" when it loaded.
inline std::string ReadWhole(const std::string& path, bool kel, AnimDocument* out = nullptr,
                             u32 sheetW = 720, u32 sheetH = 576, u32 fitMode = 3) {
    AnimFileReader r;
    AnimReadTarget t;
    t.sheetWidth = sheetW;
    t.sheetHeight = sheetH;
    t.fitMode = fitMode;
    if (!r.Begin(path.c_str(), kel, t)) return r.Error();
    for (int guard = 0; !r.Finished(); guard++) {
        if (guard > 100000) return "never finished";
        if (!r.Step(r.FramesPerTick())) return r.Error();
    }
    if (out) *out = r.doc;
    return "";
}

} // namespace filereq_test
