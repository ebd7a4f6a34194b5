// Palettes and tint tables. A sheet pixel is shown directly as a palette
// index: the palettes give the interface colours and the black, blue and red
// ink ramps (normal and inverse display, and a second set while the layout
// sheet is edited); the tint tables lighten ink toward paper for the light
// table and for the layers shown beside the active one.
#include <cmath>

#include "sheet/palettes.h"
#include "sheet/sheet_state.h"

const u8 GuiColours[64][3] = {
    {0, 0, 105},     {144, 144, 150}, {255, 255, 255}, {0, 129, 0},     {255, 0, 0},
    {255, 222, 0},   {0, 234, 0},     {161, 161, 170}, {190, 190, 210}, {210, 210, 230},
    {230, 230, 250}, {141, 141, 141}, {101, 101, 101}, {48, 48, 48},    {0, 0, 0},
    {170, 255, 72},  {0, 0, 129},     {174, 0, 0},     {255, 186, 206}, {255, 145, 170},
    {210, 113, 137}, {222, 174, 149}, {198, 141, 117}, {165, 117, 97},  {255, 226, 161},
    {238, 190, 93},  {194, 145, 60},  {149, 161, 214}, {60, 89, 218},   {32, 12, 137},
    {230, 210, 190}, {206, 186, 170}, {85, 56, 32},    {97, 68, 44},    {105, 76, 52},
    {117, 89, 64},   {129, 101, 76},  {141, 113, 89},  {149, 121, 97},  {161, 133, 109},
    {174, 145, 121}, {182, 157, 133}, {194, 170, 141}, {206, 178, 153}, {218, 190, 165},
    {226, 202, 178}, {238, 214, 186}, {250, 226, 198}, {149, 113, 149}, {153, 121, 153},
    {161, 125, 157}, {170, 133, 161}, {174, 141, 161}, {182, 149, 165}, {190, 157, 170},
    {194, 165, 174}, {202, 174, 178}, {210, 178, 178}, {214, 186, 182}, {222, 194, 186},
    {230, 202, 190}, {234, 210, 190}, {242, 218, 194}, {170, 170, 178},
};

// Entries 32..63 (the thumbnail shades) while drawing, normal display.
const u8 kDrawingNormalShades[32][3] = {
    {86, 57, 34},    {96, 68, 44},    {107, 79, 55},   {118, 90, 66},   {129, 101, 77},
    {140, 112, 88},  {151, 123, 99},  {162, 134, 110}, {172, 146, 121}, {183, 157, 132},
    {194, 168, 143}, {205, 179, 154}, {216, 190, 165}, {227, 201, 176}, {238, 212, 187},
    {249, 224, 198}, {148, 113, 151}, {154, 120, 154}, {161, 127, 157}, {168, 135, 160},
    {174, 142, 163}, {181, 149, 166}, {188, 157, 169}, {195, 164, 172}, {201, 172, 176},
    {208, 179, 179}, {215, 186, 182}, {222, 194, 185}, {228, 201, 188}, {235, 209, 191},
    {242, 216, 194}, {168, 168, 178},
};

// The same, inverse display.
const u8 kDrawingInverseShades[32][3] = {
    {250, 226, 198}, {239, 214, 186}, {228, 203, 175}, {217, 192, 164}, {206, 180, 153},
    {195, 169, 142}, {184, 158, 131}, {173, 146, 120}, {162, 135, 109}, {151, 124, 98},
    {140, 112, 87},  {129, 101, 76},  {118, 90, 65},   {107, 78, 54},   {96, 67, 43},
    {85, 56, 32},    {149, 113, 149}, {144, 109, 141}, {140, 105, 133}, {136, 101, 125},
    {131, 97, 117},  {127, 93, 109},  {123, 89, 101},  {119, 86, 94},   {114, 82, 86},
    {110, 78, 78},   {106, 74, 70},   {101, 70, 62},   {97, 66, 54},    {93, 62, 46},
    {89, 59, 39},    {170, 170, 178},
};

// Entries 32..63 while the layout sheet is edited, normal display.
const u8 kLayoutNormalShades[32][3] = {
    {161, 133, 109}, {166, 139, 114}, {172, 145, 120}, {178, 151, 126}, {184, 157, 132},
    {190, 163, 138}, {196, 170, 144}, {202, 176, 150}, {208, 182, 156}, {214, 188, 162},
    {220, 194, 168}, {226, 201, 174}, {232, 207, 180}, {238, 213, 186}, {244, 219, 192},
    {250, 226, 198}, {194, 165, 174}, {197, 169, 175}, {201, 173, 177}, {205, 177, 178},
    {208, 181, 180}, {212, 185, 181}, {216, 189, 183}, {220, 193, 185}, {223, 197, 186},
    {227, 201, 188}, {231, 205, 189}, {235, 209, 191}, {238, 213, 193}, {242, 217, 194},
    {246, 221, 196}, {170, 170, 178},
};

// The same, inverse display.
const u8 kLayoutInverseShades[32][3] = {
    {174, 145, 121}, {168, 139, 115}, {162, 133, 109}, {156, 127, 103}, {150, 121, 97},
    {144, 115, 91},  {138, 109, 85},  {132, 103, 79},  {126, 97, 73},   {120, 91, 67},
    {114, 85, 61},   {108, 79, 55},   {102, 73, 49},   {96, 67, 43},    {90, 61, 37},
    {85, 56, 32},    {149, 113, 149}, {144, 109, 141}, {140, 105, 133}, {136, 101, 125},
    {131, 97, 117},  {127, 94, 110},  {123, 90, 102},  {119, 86, 94},   {114, 82, 86},
    {110, 78, 78},   {106, 75, 71},   {102, 71, 63},   {97, 67, 55},    {93, 63, 47},
    {89, 59, 39},    {170, 170, 178},
};

// Red layout ink in the inverse layout palette, shade 0 first.
const u8 kLayoutInverseRed[64][3] = {
    {205, 39, 0}, {201, 38, 0}, {198, 37, 0}, {195, 37, 0}, {192, 36, 0}, {188, 36, 0},
    {185, 35, 0}, {182, 34, 0}, {179, 34, 0}, {176, 33, 0}, {172, 33, 0}, {169, 32, 0},
    {166, 31, 0}, {163, 31, 0}, {160, 30, 0}, {156, 30, 0}, {153, 29, 0}, {150, 29, 0},
    {147, 28, 0}, {144, 27, 0}, {140, 27, 0}, {137, 26, 0}, {134, 26, 0}, {131, 25, 0},
    {128, 24, 0}, {124, 24, 0}, {121, 23, 0}, {118, 23, 0}, {115, 22, 0}, {112, 21, 0},
    {108, 21, 0}, {105, 20, 0}, {102, 20, 1}, {99, 19, 1},  {95, 19, 1},  {92, 18, 1},
    {89, 17, 1},  {86, 17, 1},  {83, 16, 1},  {79, 16, 1},  {76, 15, 1},  {73, 14, 1},
    {70, 14, 1},  {67, 13, 1},  {63, 13, 1},  {60, 12, 1},  {57, 11, 1},  {54, 11, 1},
    {51, 10, 1},  {47, 10, 1},  {44, 9, 1},   {41, 9, 1},   {38, 8, 1},   {35, 7, 1},
    {31, 7, 1},   {28, 6, 1},   {25, 6, 1},   {22, 5, 1},   {19, 4, 1},   {15, 4, 1},
    {12, 3, 1},   {9, 3, 1},    {6, 2, 1},    {3, 2, 2},
};

namespace {

// Components are computed in floating point and truncated toward zero.
inline u8 C(f64 v) {
    return u8(i32(v));
}

void Set(u8* pal, u32 index, f64 r, f64 g, f64 b) {
    pal[index * 3] = C(r);
    pal[index * 3 + 1] = C(g);
    pal[index * 3 + 2] = C(b);
}

void SetShades(u8* pal, const u8 (*shades)[3]) {
    for (u32 i = 0; i < 32; i++)
        Set(pal, 32 + i, shades[i][0], shades[i][1], shades[i][2]);
}

// The start colour of the red ramps for a layout ink colour c: c = 0 gives
// (205, 39, 0), c = 255 white.
void LayoutRed(u32 c, f64 out[3]) {
    out[0] = i32(205 + 50.0 * c / 255);
    out[1] = i32(39 + 216.0 * c / 255);
    out[2] = c;
}

void NormalBlackBlue(u8* pal) {
    for (u32 k = 0; k < 64; k++) {
        f64 grey = k <= 62 ? 4.0 * k : 255;
        Set(pal, 64 + k, grey, grey, grey);
        Set(pal, 128 + k, 96 + 2.484375 * k, 126 + 2.015625 * k, 255);
    }
}

void InverseBlackBlue(u8* pal) {
    for (u32 k = 0; k < 64; k++) {
        f64 grey = 255 - 4.0 * k;
        Set(pal, 64 + k, grey, grey, grey);
        Set(pal, 128 + k, 96 - 1.5 * k, 126 - 1.96875 * k, 255 - 3.984375 * k);
    }
}

void FixedRed(u8* pal) {
    for (u32 k = 0; k < 64; k++)
        Set(pal, 192 + k, 205 + 0.78125 * k, 39 + 3.375 * k, 3.984375 * k);
}

// Fades and opacities come from files: outside 0..1 they would move ink into
// another group or past 255, so they are held to that range.
f64 ClampFade(f32 f) {
    if (!(f > 0.0f)) return 0.0; // also NaN
    if (f > 1.0f) return 1.0;
    return f;
}

} // namespace

void SheetState::SetGuiColours() {
    for (u32 i = 0; i < 64; i++) {
        Set(normalPalette, i, GuiColours[i][0], GuiColours[i][1], GuiColours[i][2]);
        Set(inversePalette, i, GuiColours[i][0], GuiColours[i][1], GuiColours[i][2]);
    }
}

void SheetState::FillStartupRamps() {
    for (u32 i = 0; i < 3; i++)
        normalPalette[i] = inversePalette[i] = 0;
    for (u32 i = 0; i < 64 * 3; i++)
        exportPalette[i] = 0;
    NormalBlackBlue(exportPalette);
    NormalBlackBlue(normalPalette);
    FixedRed(exportPalette);
    FixedRed(normalPalette);
    InverseBlackBlue(inversePalette);
}

void SheetState::FillDrawingPalettes() {
    Set(normalPalette, 16, 0, 0, 128);
    Set(inversePalette, 16, 128, 128, 255);
    SetShades(normalPalette, kDrawingNormalShades);
    SetShades(inversePalette, kDrawingInverseShades);
    NormalBlackBlue(normalPalette);
    InverseBlackBlue(inversePalette);
    f64 red[3];
    LayoutRed(layoutInkColour, red);
    for (u32 k = 0; k < 64; k++) {
        Set(normalPalette, 192 + k, red[0] + k * (255 - red[0]) / 64,
            red[1] + k * (255 - red[1]) / 64, red[2] + k * (255 - red[2]) / 64);
        Set(inversePalette, 192 + k, red[0] - k * red[0] / 64, red[1] - k * red[1] / 64,
            red[2] - k * red[2] / 64);
    }
}

void SheetState::FillLayoutPalettes() {
    // The drawing shows pale under the layout; layout ink keeps a fixed red.
    Set(normalPalette, 16, 0, 0, 128);
    Set(inversePalette, 16, 128, 128, 255);
    SetShades(normalPalette, kLayoutNormalShades);
    SetShades(inversePalette, kLayoutInverseShades);
    for (u32 k = 0; k < 64; k++) {
        f64 grey = k <= 61 ? 192.0 + k : 255;
        Set(normalPalette, 64 + k, grey, grey, grey);
        grey = k <= 61 ? 63.0 - k : 0;
        Set(inversePalette, 64 + k, grey, grey, grey);
        Set(normalPalette, 128 + k, 160 + 1.484375 * k, 206 + 0.765625 * k, 255);
        Set(inversePalette, 128 + k, 160 - 2.5 * k, 206 - 3.21875 * k, 255 - 3.984375 * k);
        Set(inversePalette, 192 + k, kLayoutInverseRed[k][0], kLayoutInverseRed[k][1],
            kLayoutInverseRed[k][2]);
    }
    FixedRed(normalPalette);
}

void SheetState::BuildLightTables() {
    for (u32 v = 0; v < 256; v++) {
        const f64 paperward = 63 - (v & 63);
        for (u32 i = 0; i < 8; i++) {
            LightTintTable[0][i][v] = u8(i32(v + ClampFade(lightTable.fade[i]) * paperward));
            LightTintTable[1][i][v] = u8(i32(v + ClampFade(lightTable.fadeInverse[i]) * paperward));
        }
        for (u32 L = 0; L < kLayerCount; L++) {
            const f64 f = ClampFade(layers[L].opacity);
            const u8 tinted = u8(i32(v + f * paperward));
            // Tint mode 1 shows blue and red ink in the red group.
            const u8 red = v >= 128 ? u8(i32(192 + (v & 63) + f * paperward)) : tinted;
            for (u32 d = 0; d < 2; d++) {
                LayerTintTable[d][L][v] = tinted;
                LayerTintTableRed[d][L][v] = red;
            }
        }
    }
}
