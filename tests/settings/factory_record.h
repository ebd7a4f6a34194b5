// The factory settings written out value by value, as the tests expect them:
// a record built from these tables must give the built-in image byte for byte.
#pragma once
#include <cstring>

#include "settings/settings_file.h"

// Every byte is zeroed first, so padding and any field the tables leave out are zero too; the
// tests compare whole records with memcmp and write them out byte for byte.
inline SettingsRecord FactoryRecord() {
    SettingsRecord r;
    std::memset(&r, 0, sizeof r);
    // Lays a panel's grid into a fixed stride of 15 cells per row, whatever cols says, so row 1
    // column 0 is cell 15; cells the grid leaves out keep the zero from the memset.
    auto panel = [&](int i, i32 x, i32 y, u32 cols, u32 rows,
                     std::initializer_list<std::initializer_list<u32>> grid) {
        r.panels[i].x = x, r.panels[i].y = y, r.panels[i].cols = cols, r.panels[i].rows = rows;
        int row = 0;
        for (auto& cells : grid) {
            int col = 0;
            for (u32 f : cells)
                r.panels[i].functions[15 * row + col++] = f;
            row++;
        }
    };
    panel(0, 48, 412, 4, 5,
          {{9, 10, 8, 58}, {6, 7, 124, 0}, {14, 15, 130, 0}, {70, 71, 131, 0}, {84, 106, 132, 0}});
    panel(1, 352, 508, 13, 2,
          {{29, 72, 30, 31, 32, 33, 39, 123, 43, 44, 45, 69, 89},
           {25, 26, 23, 24, 93, 22, 85, 107, 63, 64, 65, 68, 109}});
    panel(2, 640, 12, 4, 4,
          {{59, 60, 61, 66}, {56, 35, 36, 55}, {57, 62, 103, 104}, {28, 49, 27, 48}});
    panel(3, 48, 12, 7, 2, {{94, 74, 1, 4, 96, 42, 129}, {2, 105, 3, 5, 75, 106, 0}});
    // Each width record holds the four panels' x values, then their four y values; record 0
    // repeats the positions given to the panels above.
    r.panelPositions[0] = {{48, 352, 640, 48}, {412, 508, 12, 12}};
    // The load tests expect record 1 at 1024 wide (panel 1 at 576, 668) and record 2 at 1600 wide
    // (panel 2 at 1424, 28).
    r.panelPositions[1] = {{48, 576, 864, 48}, {572, 668, 12, 12}};
    r.panelPositions[2] = {{48, 1136, 1424, 48}, {1004, 1100, 28, 12}};
    const u32 menu0[8] = {24, 26, 25, 23, 22, 45, 44, 43};
    const u32 menu1[8] = {27, 48, 93, 49, 28, 99, 98, 97};
    std::memcpy(r.markingMenus[0], menu0, sizeof menu0);
    std::memcpy(r.markingMenus[1], menu1, sizeof menu1);
    const u32 single[11] = {25, 26, 24, 22, 72, 9, 10, 80, 105, 122, 40};
    std::memcpy(r.singleFunctions, single, sizeof single);
    r.stylusLower = 25;
    r.stylusUpper = 37;
    r.board = {0, 0, 800, 600};
    r.boardAreas[0] = {0, 0, 800, 600};
    r.boardAreas[1] = {0, 0, 1024, 768};
    r.boardAreas[2] = {0, 0, 1600, 1200};
    // The read never fills projectsPath, so the read tests copy it over from the read record
    // before comparing.
    std::strcpy(r.projectsPath, "c:\\VEL_Projects\\");
    std::strcpy(r.projectName, "scratch");
    const PenPreset pens[5] = {
        {0, 1, 58, 0}, {1, 0, 47, 0}, {1, 0, 0, 0}, {0, 1, 0, 23}, {0, 0, 63, 0}};
    std::memcpy(r.penPresets, pens, sizeof pens);
    const i32 on[5][8] = {{0, 1, 1, 1, 0, 1, 1, 1},
                          {1, 1, 1, 1, 1, 1, 1, 1},
                          {0, 0, 0, 1, 0, 0, 0, 0},
                          {0, 0, 1, 1, 0, 0, 1, 1},
                          {1, 1, 1, 1, 1, 1, 1, 1}};
    // Presets 0 to 3 take the near offsets and preset 4 the far ones; entries 4 to 7 run 4, 3, 2,
    // 1 because screen slots 4 to 7 show entries 7 to 4.
    const i32 near[8] = {-4, -3, -2, -1, 4, 3, 2, 1};
    const i32 far[8] = {-12, -9, -6, -3, 12, 9, 6, 3};
    // The ratios are worked out as doubles and then narrowed to f32, which is the value the read
    // test compares 53.0f / 94 with.
    const f32 fades[5][8] = {
        {0.95f, 0.9f, 0.8f, 0.7f, 0.95f, 0.9f, 0.8f, 0.7f},
        {0.95f, 0.9f, 0.8f, 0.7f, 0.95f, 0.9f, 0.8f, 0.7f},
        {0.95f, 0.9f, f32(84.0 / 94), f32(81.0 / 94), 0.95f, 0.9f, f32(84.0 / 94), f32(53.0 / 94)},
        {0.95f, 0.9f, f32(87.0 / 94), f32(74.0 / 94), 0.95f, 0.9f, f32(87.0 / 94), f32(74.0 / 94)},
        {0.95f, 0.9f, 0.8f, 0.7f, 0.95f, 0.9f, 0.8f, 0.7f}};
    for (int p = 0; p < 5; p++) {
        std::memcpy(r.lightPresets[p].on, on[p], sizeof on[p]);
        std::memcpy(r.lightPresets[p].frameOffset, p == 4 ? far : near, sizeof near);
        std::memcpy(r.lightPresets[p].fade, fades[p], sizeof fades[p]);
    }
    r.lightOptions[3] = 1; // countFrames
    r.layoutInkColour = 154;
    r.options[3] = 1; // X-strip timing
    return r;
}
