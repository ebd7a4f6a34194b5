/*
 * CRaw owns one 8-bit palettised picture. data is the allocation it deletes, and pixels points at
 * the first pixel inside it. Load and LoadTGA free the old picture only after the new one has
 * passed its checks. Drawing goes through CopyToScreen, which clips a Span first to the picture,
 * then to the locked screen, and copies rows while skipping one index, or none when that index is
 * negative. CopyRect does the same inside the picture's own buffer. The Blit functions are
 * separate row loops over raw buffers.
 */
#include "shell/screen/raw.h"

#include <cstring>
#include <new>

#include "filereq/image_file.h"
#include "shell/platform/files.h"
#include "shell/platform/graphics_system.h"

CRaw* skinPicture = nullptr;

namespace {

// Header of a ".raw" picture file.
constexpr size_t kRawHeaderSize = 800;
constexpr size_t kRawSizeOffset = 8;
constexpr size_t kRawPaletteOffset = 32;
// This limit on each side also bounds the read: LoadFile gets the header plus 32767 * 32767 bytes
// as its maximum.
constexpr u32 kRawMaxSide = 32767;

// Status-bar strips are cut from a band this wide.
constexpr i32 kWrapWidth = 800;

// Palette index that DrawRect and CopyRect leave out, and the one Draw leaves out.
constexpr i32 kPieceTransparent = 1;
constexpr i32 kPictureTransparent = 0;
constexpr i32 kOpaque = -1;

// The index that BlitTransparent leaves out of the source.
constexpr u8 kBlankPaper = 127;

// A rectangle being clipped: where it is read from and where it lands.
struct Span {
    // 64-bit, so sums such as srcX + w of two i32 values cannot overflow.
    i64 srcX, srcY, w, h, dstX, dstY;
};

// Cuts the rectangle to the source picture; false when nothing is left.
bool ClipToSource(Span& s, i64 srcW, i64 srcH) {
    // Example: srcX -3, w 10, dstX 20 becomes srcX 0, w 7, dstX 23. The columns left of the
    // picture are dropped, and the rest lands where it would have.
    if (s.srcX < 0) {
        s.w += s.srcX;
        s.dstX -= s.srcX;
        s.srcX = 0;
    }
    if (s.srcY < 0) {
        s.h += s.srcY;
        s.dstY -= s.srcY;
        s.srcY = 0;
    }
    if (s.srcX + s.w > srcW) s.w = srcW - s.srcX;
    if (s.srcY + s.h > srcH) s.h = srcH - s.srcY;
    return s.w > 0 && s.h > 0;
}

// Cuts the rectangle to a destination of dstW x dstH; false when nothing is left.
bool ClipToDestination(Span& s, i64 dstW, i64 dstH) {
    // A rectangle lying wholly to the right, below, left or above is rejected at once; dstX <= -w
    // means it ends at or before column 0.
    if (s.dstX >= dstW || s.dstY >= dstH || s.dstX <= -s.w || s.dstY <= -s.h) return false;
    if (s.dstX < 0) {
        s.w += s.dstX;
        s.srcX -= s.dstX;
        s.dstX = 0;
    }
    if (s.dstY < 0) {
        s.h += s.dstY;
        s.srcY -= s.dstY;
        s.dstY = 0;
    }
    if (s.dstX + s.w > dstW) s.w = dstW - s.dstX;
    if (s.dstY + s.h > dstH) s.h = dstH - s.dstY;
    return s.w > 0 && s.h > 0;
}

} // namespace

CAbstractBrush::CAbstractBrush() : fileSystems(&theFileSystemList), graphics(&theGraphicsSystem) {}

CRaw::CRaw() = default;

CRaw::~CRaw() {
    if (data) Free();
}

i32 CRaw::Load(const char* path) {
    size_t size = 0;
    u8* file = fileSystems->LoadFile(
        path, nullptr, kRawHeaderSize + size_t(kRawMaxSide) * kRawMaxSide, &size);
    if (!file) return 0;
    if (size < kRawHeaderSize) {
        delete[] file;
        return 0;
    }
    // The size is big-endian: bytes 0x01 0x40 give 320.
    const u32 w = (u32(file[kRawSizeOffset]) << 8) | file[kRawSizeOffset + 1];
    const u32 h = (u32(file[kRawSizeOffset + 2]) << 8) | file[kRawSizeOffset + 3];
    // The declared size must be covered by the file, or drawing would read
    // past the buffer; a picture without pixels is no picture (another
    // image format read as this one declares a zero side).
    if (w == 0 || h == 0 || w > kRawMaxSide || h > kRawMaxSide || size - kRawHeaderSize < size_t(w) * h) {
        delete[] file;
        return 0;
    }
    // Freed only here, after every check, so a failed Load keeps the old picture.
    Free();
    data = file;
    // The pixels share the header's allocation; only data is ever deleted.
    pixels = file + kRawHeaderSize;
    width = w;
    height = h;
    posX = posY = 0;
    // 768 bytes, 256 RGB triples, taken from offset 32.
    std::memcpy(palette, file + kRawPaletteOffset, sizeof palette);
    return 1;
}

i32 CRaw::LoadTGA(const char* path, std::string* why) {
    const u8* src = theImageFile.LoadTGA8(path);
    if (!src) {
        if (why) *why = theImageFile.error;
        return 0;
    }
    const size_t count = size_t(theImageFile.width) * theImageFile.height;
    // A count of 0 still allocates one byte, so a successful load always leaves a non-null buffer.
    u8* copy = new (std::nothrow) u8[count ? count : 1];
    if (!copy) {
        if (why) *why = kNoMemory;
        return 0;
    }
    std::memcpy(copy, src, count);
    Free();
    // There is no header, so the buffer starts with the pixels.
    data = pixels = copy;
    width = theImageFile.width;
    height = theImageFile.height;
    posX = posY = 0;
    // The file holds B, G, R at 3i; here they are stored as R, G, B.
    for (int i = 0; i < 256; ++i) {
        palette[i * 3 + 0] = theImageFile.palette[i * 3 + 2];
        palette[i * 3 + 1] = theImageFile.palette[i * 3 + 1];
        palette[i * 3 + 2] = theImageFile.palette[i * 3 + 0];
    }
    return 1;
}

i32 CRaw::SetPos(i32 x, i32 y) {
    posX = x;
    posY = y;
    return 1;
}

i32 CRaw::Free() {
    delete[] data;
    data = pixels = nullptr;
    width = height = 0;
    return 1;
}

// Returns 0 only when the screen cannot be locked; a rectangle that clips away to nothing still
// returns 1.
i32 CRaw::CopyToScreen(i32 srcX, i32 srcY, i32 w, i32 h, i32 transparent) {
    u8* screen = graphics->Lock();
    if (!screen) return 0;
    Span s{srcX, srcY, w, h, posX, posY};
    // The source is clipped first, so the destination shift caused by a negative srcX is in place
    // before the screen clip.
    if (pixels && ClipToSource(s, width, height) &&
        ClipToDestination(s, graphics->GetWidth(), graphics->GetHeight())) {
        const i64 pitch = graphics->GetPitch();
        for (i64 r = 0; r < s.h; ++r) {
            // Picture rows are width bytes apart, while screen rows are pitch bytes apart.
            const u8* from = pixels + (s.srcY + r) * i64(width) + s.srcX;
            u8* to = screen + (s.dstY + r) * pitch + s.dstX;
            if (transparent < 0) {
                std::memcpy(to, from, size_t(s.w));
                continue;
            }
            for (i64 c = 0; c < s.w; ++c)
                if (from[c] != transparent) to[c] = from[c];
        }
    }
    graphics->Unlock();
    return 1;
}

i32 CRaw::Draw() {
    return CopyToScreen(0, 0, i32(width), i32(height), kPictureTransparent);
}

i32 CRaw::DrawRect(i32 srcX, i32 srcY, i32 w, i32 h) {
    // DrawSprite skips this check: an empty size reaches CopyToScreen, clips to nothing and
    // returns 1.
    if (w <= 0 || h <= 0) return 0;
    return CopyToScreen(srcX, srcY, w, h, kPieceTransparent);
}

i32 CRaw::DrawSprite(i32 srcX, i32 srcY, i32 w, i32 h) {
    return CopyToScreen(srcX, srcY, w, h, kPieceTransparent);
}

i32 CRaw::DrawRectWrapped(i32 srcX, i32 srcY, i32 w, i32 h) {
    if (w <= 0 || h <= 0) return 0;
    // Example: srcX 1700 reads from column 100. A negative srcX stays negative under %, and
    // ClipToSource trims it.
    return CopyToScreen(srcX % kWrapWidth, srcY, w, h, kOpaque);
}

i32 CRaw::CopyRect(i32 srcX, i32 srcY, i32 w, i32 h) {
    if (!pixels) return 0;
    Span s{srcX, srcY, w, h, posX, posY};
    // Both clips use the picture's own size. An empty result still returns 1; only a missing
    // buffer gives 0.
    if (!ClipToDestination(s, width, height) || !ClipToSource(s, width, height)) return 1;
    // Rows top to bottom, columns left to right, straight inside the one buffer.
    for (i64 r = 0; r < s.h; ++r) {
        const u8* from = pixels + (s.srcY + r) * i64(width) + s.srcX;
        u8* to = pixels + (s.dstY + r) * i64(width) + s.dstX;
        for (i64 c = 0; c < s.w; ++c)
            if (from[c] != kPieceTransparent) to[c] = from[c];
    }
    return 1;
}

// After each row, src moves by cols + srcSkip: 100 columns with skip 540 step 640 bytes through a
// 640-wide buffer.
void BlitTransparent(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip) {
    if (rows <= 0 || cols <= 0) return;
    for (i32 r = 0; r < rows; ++r, src += size_t(cols) + srcSkip, dst += size_t(cols) + dstSkip)
        for (i32 c = 0; c < cols; ++c)
            if (src[c] != kBlankPaper) dst[c] = src[c];
}

// memmove keeps each row correct even when source and destination overlap within that row.
void BlitCopy(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip) {
    if (rows <= 0 || cols <= 0) return;
    for (i32 r = 0; r < rows; ++r, src += size_t(cols) + srcSkip, dst += size_t(cols) + dstSkip)
        std::memmove(dst, src, size_t(cols));
}

// Example: destination 2 and source 5 read table[517].
void BlitBlendTable(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip,
                    const u8* table) {
    if (rows <= 0 || cols <= 0) return;
    for (i32 r = 0; r < rows; ++r, src += size_t(cols) + srcSkip, dst += size_t(cols) + dstSkip)
        for (i32 c = 0; c < cols; ++c)
            dst[c] = table[size_t(dst[c]) * 256 + src[c]];
}

// Each source index is replaced through the table; the destination's old value is not used.
void BlitRemap(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip,
               const u8* table) {
    if (rows <= 0 || cols <= 0) return;
    for (i32 r = 0; r < rows; ++r, src += size_t(cols) + srcSkip, dst += size_t(cols) + dstSkip)
        for (i32 c = 0; c < cols; ++c)
            dst[c] = table[src[c]];
}
