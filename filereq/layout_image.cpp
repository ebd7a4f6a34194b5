/*
 * Puts a decoded picture into the layout sheet and writes the sheet back out as a picture.
 * ClearAllSheetSize gives the sheet size for a picture; LayoutFromLoadedPicture fits the picture
 * onto a sheet-sized colour canvas and converts it into sheet bytes; SaveLayoutPicture passes the
 * sheet and a palette to theImageFile. Both sheet functions use the global sheetWidth and
 * sheetHeight.
 */
#include "filereq/layout_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "filereq/image_file.h"
#include "filereq/image_frames.h"
#include "shell/app/globals.h"

namespace {

constexpr u32 kDarkestRed = 192;

} // namespace

void ClearAllSheetSize(u32 iw, u32 ih, u32& W, u32& H) {
    // Each side is clamped on its own, so a wide, flat picture can give the widest sheet with the
    // smallest height.
    W = std::min(std::max(iw, kMinSheetWidth), kMaxSheetWidth);
    H = std::min(std::max(ih, kMinSheetHeight), kMaxSheetHeight);
}

bool LayoutFromLoadedPicture(SheetState& s, const u8* p, u32 iw, u32 ih) {
    const u32 W = sheetWidth, H = sheetHeight;
    const size_t n = size_t(W) * H;
    // The sheet must already hold W x H bytes; a smaller buffer is refused before anything is
    // allocated.
    if (s.layoutSheet.size() < n) return false;
    std::vector<u8> canvas, result;
    // Both buffers are taken before the sheet is touched, so running out of memory returns false
    // with the sheet as it was.
    try {
        canvas.resize(n * 3);
        result.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    FitPictureToSheet(p, iw, ih, canvas.data(), W, H);
    const u8* red = s.exportPalette + kDarkestRed * 3;
    LayoutFromPicture(canvas.data(), n, result.data(), std::max({red[0], red[1], red[2]}));
    // The sheet is overwritten only after the whole conversion has finished in result.
    std::memcpy(s.layoutSheet.data(), result.data(), n);
    return true;
}

bool SaveLayoutPicture(SheetState& s, const char* path) {
    const u32 W = sheetWidth, H = sheetHeight;
    const size_t n = size_t(W) * H;
    if (s.layoutSheet.size() < n) return false;
    std::vector<u8> picture; // for types other than PNG
    const u8* palette = s.inverseDisplay ? s.inversePalette : s.exportPalette;
    // Only a result of exactly 1 from SaveSheet counts as success.
    return theImageFile.SaveSheet(path, s.layoutSheet.data(), W, H, palette, picture) == 1;
}
