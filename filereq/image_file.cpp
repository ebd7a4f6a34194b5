#include "filereq/image_file.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <magick/MagickCore.h>

CImageFile theImageFile;

namespace {

bool magickStarted = false;

constexpr size_t kHeaderSize = 18;
constexpr u32 kPaletteEntries = 256;

// Image types of the TGA format that this reader decodes.
constexpr u8 kTypeMapped = 1;
constexpr u8 kTypeGrey = 3;
constexpr u8 kTypeMappedRLE = 9;
constexpr u8 kTypeGreyRLE = 11;

// Descriptor bit: the first stored row is the top row.
constexpr u8 kTopFirst = 0x20;

// A run packet of two bytes stands for at most 128 pixels; no well-formed
// file of n bytes can therefore hold more pixels than this.
constexpr size_t kMaxPixelsPerByte = 64;

u16 ReadU16(const u8* p) {
    return u16(p[0] | (p[1] << 8));
}

struct Header {
    u8 idLength, mapType, imageType;
    u16 mapFirst, mapLength;
    u8 mapEntryBits;
    u16 xOrigin, yOrigin, width, height;
    u8 depth, descriptor;
};

Header ParseHeader(const u8* p) {
    Header h;
    h.idLength = p[0];
    h.mapType = p[1];
    h.imageType = p[2];
    h.mapFirst = ReadU16(p + 3);
    h.mapLength = ReadU16(p + 5);
    h.mapEntryBits = p[7];
    h.xOrigin = ReadU16(p + 8);
    h.yOrigin = ReadU16(p + 10);
    h.width = ReadU16(p + 12);
    h.height = ReadU16(p + 14);
    h.depth = p[16];
    h.descriptor = p[17];
    return h;
}

// Bytes one colour-map entry takes in the file, 0 for sizes not read.
size_t MapEntryBytes(u8 bits) {
    switch (bits) {
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// Stores one colour-map entry as blue, green, red.
void StoreMapEntry(u8* out, const u8* in, size_t bytes) {
    if (bytes == 2) {
        const u16 v = ReadU16(in);
        out[0] = u8((v & 0x1F) * 8);
        out[1] = u8(((v >> 5) & 0x1F) * 8);
        out[2] = u8(((v >> 10) & 0x1F) * 8);
        return;
    }
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// Run-length packets of one-byte values into exactly count pixels. Packets
// may cross row ends; a packet that runs past the last pixel is cut there.
// false when the data ends before every pixel has its value.
bool DecodeRuns(const u8* data, size_t size, u8* out, size_t count) {
    size_t in = 0, filled = 0;
    while (filled < count) {
        if (in >= size) return false;
        const u8 h = data[in++];
        size_t n = (h & 0x7F) + 1u;
        if (n > count - filled) n = count - filled;
        if (h & 0x80) {
            if (in >= size) return false;
            std::memset(out + filled, data[in++], n);
        } else {
            if (size - in < n) return false;
            std::memcpy(out + filled, data + in, n);
            in += (h & 0x7F) + 1u; // the whole packet is consumed
            if (in > size) in = size;
        }
        filled += n;
    }
    return true;
}

void FlipRows(u8* p, u32 width, u32 height) {
    std::vector<u8> row(width);
    for (u32 r = 0; r < height / 2; ++r) {
        u8* a = p + size_t(r) * width;
        u8* b = p + size_t(height - 1 - r) * width;
        std::memcpy(row.data(), a, width);
        std::memcpy(a, b, width);
        std::memcpy(b, row.data(), width);
    }
}

} // namespace

CImageFile::CImageFile() {
    if (!magickStarted) {
        MagickCoreGenesis(nullptr, MagickFalse);
        magickStarted = true;
    }
}

CImageFile::~CImageFile() {
    FreePixels();
}

void CImageFile::FreePixels() {
    delete[] pixels;
    pixels = nullptr;
}

u8* CImageFile::LoadTGA8(const char* path) {
    FreePixels();
    if (!path) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::vector<u8> data;
    u8 chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) return nullptr;
    return DecodeTGA8(data.data(), data.size());
}

u8* CImageFile::DecodeTGA8(const u8* data, size_t size) {
    FreePixels();
    if (!data || size < kHeaderSize) return nullptr;
    const Header h = ParseHeader(data);
    width = h.width;
    height = h.height;

    const bool mapped = h.imageType == kTypeMapped || h.imageType == kTypeMappedRLE;
    const bool grey = h.imageType == kTypeGrey || h.imageType == kTypeGreyRLE;
    if (!mapped && !grey) return nullptr;
    if (h.mapFirst != 0 || h.xOrigin != 0 || h.yOrigin != 0) return nullptr;
    if (h.width == 0 || h.height == 0) return nullptr;

    size_t at = kHeaderSize + h.idLength;
    if (at > size) return nullptr;

    // The colour map: the first 256 entries are kept, further ones skipped.
    if (h.mapLength == 0) {
        for (u32 i = 0; i < kPaletteEntries; ++i)
            palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = u8(i);
    } else {
        const size_t entryBytes = MapEntryBytes(h.mapEntryBits);
        if (entryBytes == 0) return nullptr;
        const size_t mapBytes = size_t(h.mapLength) * entryBytes;
        if (size - at < mapBytes) return nullptr;
        std::memset(palette, 0, sizeof palette);
        const u32 kept = h.mapLength < kPaletteEntries ? h.mapLength : kPaletteEntries;
        for (u32 i = 0; i < kept; ++i)
            StoreMapEntry(palette + i * 3, data + at + i * entryBytes, entryBytes);
        at += mapBytes;
    }

    const size_t count = size_t(h.width) * h.height;
    const size_t remaining = size - at;
    const bool rle = h.imageType == kTypeMappedRLE || h.imageType == kTypeGreyRLE;
    // Refuse sizes the file cannot hold before allocating for them.
    if (!rle && remaining < count) return nullptr;
    if (rle && remaining < count / kMaxPixelsPerByte) return nullptr;

    u8* out = new (std::nothrow) u8[count];
    if (!out) return nullptr;
    if (rle) {
        if (!DecodeRuns(data + at, remaining, out, count)) {
            delete[] out;
            return nullptr;
        }
    } else {
        std::memcpy(out, data + at, count);
    }
    if (!(h.descriptor & kTopFirst)) FlipRows(out, h.width, h.height);
    pixels = out;
    return pixels;
}
