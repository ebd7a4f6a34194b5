// Bringing a frame made for another sheet size to the current sheet size:
// resampled, cropped or centred, or the fixed cut of 768-pixel-wide frames.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "sheet/memory.h"
#include "sheet/packed_frame.h"
#include "sheet/sheet_pixel.h"
#include "shell/app/globals.h"

namespace {

// Where a sample position falls between the pixel centres: the pixel before
// it and the fraction toward the next one.
struct SampleAxis {
    i32 first;
    f64 fraction;
};

inline SampleAxis AxisOf(f64 pos) {
    const f64 f = std::floor(pos - 0.5);
    return {i32(f), (pos - 0.5) - f};
}

// One bilinear sample from the four pixels around it; the same arithmetic
// whether the axes were worked out per sample or once per row and column.
inline u8 SampleAt(const u8* src, i32 width, i32 height, SampleAxis ax, SampleAxis ay) {
    const f64 a = ax.fraction, b = ay.fraction;
    const i32 x0 = ax.first, y0 = ay.first;
    const i32 xs[4] = {x0, x0 + 1, x0, x0 + 1};
    const i32 ys[4] = {y0, y0, y0 + 1, y0 + 1};
    const f64 w[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
    f64 dark = 0;
    int blue = 0, other = 0;
    for (int k = 0; k < 4; k++) {
        if (xs[k] < 0 || xs[k] >= width || ys[k] < 0 || ys[k] >= height) continue;
        u8 p = src[size_t(ys[k]) * size_t(width) + size_t(xs[k])];
        dark += w[k] * (63 - (p & 63));
        if (IsBlueInk(p)) {
            blue++;
        } else {
            other++;
            if (p == BlankPaper) blue++; // paper counts on both sides
        }
    }
    if (dark > 0) dark += 0.5;
    if (dark < 0) dark = 0;
    if (dark > 63) dark = 63;
    int v = int(64 + (63 - dark));
    if (blue > other) v += 64;
    return u8(v);
}

} // namespace

u8 ResampleBilinear(const u8* src, i32 width, i32 height, f64 x, f64 y) {
    return SampleAt(src, width, height, AxisOf(x), AxisOf(y));
}

void ResizeSheetImage(const u8* src, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstWidth,
                      i32 dstHeight, u32 quality) {
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return;
    f64 sx = f64(srcWidth) / dstWidth, sy = f64(srcHeight) / dstHeight;
    // The columns' sample positions are the same on every row: worked out once.
    std::vector<SampleAxis> columns;
    if (quality) {
        columns.resize(size_t(dstWidth));
        for (i32 x = 0; x < dstWidth; x++)
            columns[size_t(x)] = AxisOf(x * sx);
    }
    for (i32 y = 0; y < dstHeight; y++) {
        u8* row = dst + size_t(y) * size_t(dstWidth);
        f64 py = y * sy;
        if (quality) {
            const SampleAxis ay = AxisOf(py);
            for (i32 x = 0; x < dstWidth; x++)
                row[x] = SampleAt(src, srcWidth, srcHeight, columns[size_t(x)], ay);
        } else {
            i32 iy = i32(py);
            if (iy >= srcHeight) iy = srcHeight - 1;
            const u8* srow = src + size_t(iy) * size_t(srcWidth);
            for (i32 x = 0; x < dstWidth; x++) {
                i32 ix = i32(x * sx);
                if (ix >= srcWidth) ix = srcWidth - 1;
                row[x] = srow[ix];
            }
        }
    }
}

u32 CPackedFrame::PackScaledToSheet(u32 width, u32 height, u8* work, size_t workSize, u32 quality) {
    size_t n = size_t(sheetWidth) * sheetHeight;
    if (!work || workSize < n || n > 0xffffffffu) return 0;
    u8* temp = UnpackToTemporary(width, height);
    if (!temp) return 0;
    ResizeSheetImage(temp, i32(width), i32(height), work, i32(sheetWidth), i32(sheetHeight),
                     quality);
    delete[] temp;
    return Pack(work, u32(n));
}

u32 CPackedFrame::PackCroppedOrCentred(u32 width, u32 height, u8* work, size_t workSize) {
    const i64 W = sheetWidth, H = sheetHeight, w = width, h = height;
    size_t n = size_t(W) * size_t(H);
    if (!work || workSize < n || n > 0xffffffffu) return 0;
    u8* temp = UnpackToTemporary(width, height);
    if (!temp) return 0;
    auto row = [&](i64 y) { return temp + size_t(y) * size_t(w); };
    if (w >= W && h > H) {
        // Larger both ways, or exactly as wide and taller: the middle of the
        // frame. (Taking the "wider" path for the equal width would place
        // rows before the start of work.)
        for (i64 y = 0; y < H; y++)
            std::memcpy(work + y * W, row((h - H) / 2 + y) + (w - W) / 2, size_t(W));
    } else if (w <= W && h <= H) {
        std::memset(work, BlankPaper, n);
        for (i64 y = 0; y < h; y++)
            std::memcpy(work + ((H - h) / 2 + y) * W + (W - w) / 2, row(y), size_t(w));
    } else if (w < W && h > H) {
        std::printf("taller than wide\n");
        std::memset(work, BlankPaper, n);
        for (i64 y = 0; y < H; y++)
            std::memcpy(work + y * W + (W - w) / 2, row(y), size_t(w));
    } else {
        // Wider than the sheet and not taller.
        std::printf("wider than tall: %i,%i,%i,%i\n", int(W), int(H), int(w), int(h));
        std::memset(work, BlankPaper, n);
        for (i64 y = 0; y < h; y++)
            std::memcpy(work + ((H - h) / 2 + y) * W, row(y) + (w - W) / 2, size_t(W));
    }
    delete[] temp;
    return Pack(work, u32(n));
}

u32 CPackedFrame::PackFrom768Wide(u8* work, size_t workSize) {
    constexpr u32 kOldWidth = 768, kWidth = 720, kHeight = 576;
    if (!work || workSize < size_t(kWidth) * kHeight) return 0;
    // The 768-wide picture is unpacked apart from work: work is sized for the
    // 720-wide result and would be overrun.
    u8* temp = UnpackToTemporary(kOldWidth, kHeight);
    if (!temp) return 0;
    for (u32 y = 0; y < kHeight; y++)
        std::memcpy(work + size_t(kWidth) * y, temp + size_t(kOldWidth) * y + 24, kWidth);
    delete[] temp;
    return Pack(work, kWidth * kHeight);
}
