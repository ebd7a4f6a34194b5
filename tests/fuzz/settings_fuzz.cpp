// Arbitrary bytes through the settings reader: it must never read outside
// the bytes, and whatever it takes must lie in the ranges the program uses.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "functions/function_table.h"
#include "settings/settings_file.h"

namespace {

// Stops the process on any broken rule, so the driver or the fuzzing engine reports the input as a
// fault.
void Check(bool ok) {
    if (!ok) std::abort();
}

// A function number is valid only below kFunctionCount; panels, marking menus, single functions
// and both stylus buttons are held to this one bound.
bool Function(u32 f) {
    return f < kFunctionCount;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsRecord rec;
    // The record starts zeroed and then filled with values that already pass the checks below
    // (panels 1 x 1, an 800 x 600 board, a plain name), so a field the read leaves alone cannot
    // fail them.
    std::memset(&rec, 0, sizeof rec);
    for (auto& p : rec.panels)
        p.cols = p.rows = 1;
    std::strcpy(rec.projectName, "Scratch");
    rec.board = {0, 0, 800, 600};
    for (auto& lp : rec.lightPresets)
        lp = kStartLightPreset;
    // Its result is ignored here: whatever layout the read took, the record must end up within
    // range.
    ReadSettingsImage(data, size, 800, 600, rec);

    for (const FunctionPanel& p : rec.panels) {
        Check(p.cols >= 1 && p.cols <= 15 && p.rows >= 1 && p.rows <= 10);
        Check(p.x >= 0 && p.x <= 3000 && p.y >= 0 && p.y <= 2500);
        for (u32 f : p.functions)
            Check(Function(f));
    }
    for (auto& m : rec.markingMenus)
        for (u32 f : m)
            Check(Function(f));
    for (u32 f : rec.singleFunctions)
        Check(Function(f));
    Check(Function(rec.stylusLower) && Function(rec.stylusUpper));
    const BoardArea& b = rec.board;
    Check(b.left >= 0 && b.left < b.right && b.right <= 800);
    Check(b.top >= 0 && b.top < b.bottom && b.bottom <= 600);
    // The name must hold its terminator inside the array before strchr and strcmp on the next line
    // may scan it.
    Check(std::memchr(rec.projectName, 0, sizeof rec.projectName) != nullptr);
    Check(!std::strchr(rec.projectName, '/') && std::strcmp(rec.projectName, ".."));
    for (const PenPreset& p : rec.penPresets)
        Check(p.size <= 63 && p.shade <= 63 && p.sizeFollowsPressure <= 1);
    for (const LightPreset& lp : rec.lightPresets)
        for (int s = 0; s < 8; s++) {
            // Steps 0 to 3 look back 1 to 16 frames and steps 4 to 7 look forward 1 to 16.
            Check(s < 4 ? lp.frameOffset[s] >= -16 && lp.frameOffset[s] <= -1
                        : lp.frameOffset[s] >= 1 && lp.frameOffset[s] <= 16);
            Check(lp.fade[s] >= 0.0f && lp.fade[s] <= 1.0f);
        }
    Check(rec.layoutInkColour <= 255);

    // Whatever was read writes back as a whole image that reads the same.
    std::vector<u8> image = WriteSettingsImage(rec);
    Check(image.size() == kSettingsImageSize);
    SettingsRecord again = rec;
    // Rereading the written image must take the tagged layout, whatever layout the fuzzed input
    // used.
    Check(ReadSettingsImage(image.data(), image.size(), 800, 600, again) == SettingsLayout::Tagged);
    Check(std::memcmp(&again.panels, &rec.panels, sizeof rec.panels) == 0);
    Check(std::memcmp(&again.lightPresets, &rec.lightPresets, sizeof rec.lightPresets) == 0);
    return 0;
}

void VelFuzzSeeds(std::vector<std::vector<uint8_t>>& seeds) {
    // The factory image, a fixed-layout file and an oldest-layout file.
    seeds.emplace_back(FactorySettingsImage, FactorySettingsImage + kSettingsImageSize);
    std::vector<uint8_t> fixed(FactorySettingsImage, FactorySettingsImage + 3804);
    std::memcpy(fixed.data(), "VCFG", 4);
    seeds.push_back(fixed);
    std::vector<uint8_t> oldest(3552, 0);
    // In each of the four 616-byte blocks, bytes 8 and 12 are set to 1; for block 3 these are
    // bytes 1856 and 1860.
    for (int p = 0; p < 4; p++)
        oldest[616 * p + 8] = oldest[616 * p + 12] = 1;
    seeds.push_back(oldest);
}
