/*
 * Converts between pictures and sheets and names the files of sequences. FitPictureToSheet lays a
 * picture on a sheet-sized canvas, BlueInkFromPicture or LayoutFromPicture turn each canvas pixel
 * into one palette index, and PictureFromSheet maps indices back through a palette, flipping the
 * rows. No state is kept between calls; callers own and size every buffer.
 */
#include "filereq/image_frames.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u8 kPaper = 127;
constexpr u8 kBlueInk = 128;
constexpr u8 kRedInk = 192;

// The first picture index and the first canvas index along one direction,
// and how many pixels are taken.
struct Span {
    u32 from, to, count;
};

// Example: a picture of 100 on a sheet of 640 gives {0, 270, 100}, centred; a picture of 800 on
// 640 gives {80, 0, 640}, its middle.
Span Fit(u32 picture, u32 sheet) {
    if (picture <= sheet) return {0, (sheet - picture) / 2, picture};
    return {(picture - sheet) / 2, 0, sheet};
}

} // namespace

void FitPictureToSheet(const u8* picture, u32 iw, u32 ih, u8* canvas, u32 W, u32 H) {
    // White comes first, so the border around a small picture, and the whole canvas for a null
    // picture, stay white.
    std::memset(canvas, 255, size_t(W) * H * 3);
    if (!picture) return;
    const Span xs = Fit(iw, W), ys = Fit(ih, H);
    for (u32 y = 0; y < ys.count; ++y)
        std::memcpy(canvas + (size_t(ys.to + y) * W + xs.to) * 3,
                    picture + (size_t(ys.from + y) * iw + xs.from) * 3, size_t(xs.count) * 3);
}

void BlueInkFromPicture(const u8* canvas, size_t count, u8* sheet) {
    for (size_t i = 0; i < count; ++i) {
        const u8* p = canvas + i * 3;
        const u8 m = std::min({p[0], p[1], p[2]});
        // m >> 2 maps 0..255 onto 0..63, so v runs from 128 to 191; m = 200 gives 178, and any m
        // from 252 up gives 191, which becomes paper.
        const u8 v = u8(kBlueInk + (m >> 2));
        sheet[i] = v == 191 ? kPaper : v;
    }
}

void LayoutFromPicture(const u8* canvas, size_t count, u8* sheet, u8 reference) {
    u8 m = 255;
    for (size_t i = 0; i < count; ++i) {
        const u8* p = canvas + i * 3;
        m = std::min(m, std::max({p[0], p[1], p[2]}));
    }
    const u8 darkest = m < reference ? m : reference;
    // A reference of white would stretch by nothing useful; keep the values.
    const double f = darkest < 255 ? 255.0 / (255 - darkest) : 1.0;
    for (size_t i = 0; i < count; ++i) {
        const u8* p = canvas + i * 3;
        const int v = std::max({p[0], p[1], p[2]});
        // Example: a darkest of 55 gives f = 1.275; v = 155 gives w = 127.5, so 192 + 31 = 223; v
        // = 55 gives 0, the darkest red, 192.
        double w = 255 - (255 - v) * f;
        if (w < 0) w = 0;
        const u8 s = u8(kRedInk + (int(w) >> 2));
        sheet[i] = s == 255 ? kPaper : s;
    }
}

void PictureFromSheet(const u8* sheet, u32 W, u32 H, const u8* palette, u8* picture) {
    for (u32 y = 0; y < H; ++y) {
        const u8* row = sheet + size_t(y) * W;
        u8* out = picture + size_t(H - 1 - y) * W * 3;
        for (u32 x = 0; x < W; ++x) {
            const u8* c = palette + size_t(row[x]) * 3;
            out[x * 3 + 0] = c[2];
            out[x * 3 + 1] = c[1];
            out[x * 3 + 2] = c[0];
        }
    }
}

std::string SequenceFileName(const std::string& folder, const std::string& base, int digits,
                             u32 number, const std::string& type) {
    std::string n = std::to_string(number);
    // Padding only lengthens: 4 digits and number 7 give 0007, while 12345 stays whole.
    if (digits > 0 && n.size() < size_t(digits)) n.insert(0, size_t(digits) - n.size(), '0');
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + base + n + "." + type;
}

long ImportFrameIndex(u32 n, u32 fromNumber, u32 importAt, u32 frameLimit) {
    if (n < fromNumber || importAt == 0) return -1;
    // The sum is done in 64 bits so that a large importAt cannot wrap; n = 12, fromNumber 10 and
    // importAt 3 give index 4.
    const unsigned long long index = (unsigned long long)(n - fromNumber) + importAt - 1;
    if (index >= frameLimit) return -1;
    return long(index);
}
