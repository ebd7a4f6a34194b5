#include "filereq/image_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <magick/MagickCore.h>
#include <png.h>

#include "filereq/image_frames.h"
#include "sheet/byte_words.h"
#include "shell/platform/files.h"
#include "shell/platform/safe_file.h"

CImageFile theImageFile;

namespace {

bool magickStarted = false;

constexpr size_t kHeaderSize = 18;
constexpr u32 kPaletteEntries = 256;

// Image types of the TGA format.
constexpr u8 kTypeMapped = 1;
constexpr u8 kTypeTrue = 2;
constexpr u8 kTypeGrey = 3;
constexpr u8 kTypeMappedRLE = 9;
constexpr u8 kTypeTrueRLE = 10;
constexpr u8 kTypeGreyRLE = 11;

// Descriptor bits: the first stored row is the top row; alpha bits per pixel.
constexpr u8 kTopFirst = 0x20;
constexpr u8 kAlphaBits = 0x0F;

// The largest picture any reader accepts (pixels); far beyond any sheet or
// scan, and it keeps a hostile header from asking for gigabytes.
constexpr size_t kMaxPixels = size_t(1) << 28;
// The largest picture file read: the largest picture at 8 bytes a pixel
// (16-bit RGBA; a TGA takes at most 5 with its run packets), and room for
// headers, colour maps and trailing areas.
constexpr u64 kMaxPictureFileBytes = u64(kMaxPixels) * 8 + (u64(16) << 20);

// The TGA writer's extension area and footer.
constexpr size_t kExtensionSize = 495;
constexpr size_t kFooterSize = 26;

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

// A 5-bit channel spread over 0..255, so that 31 is full white.
u8 Expand5(u32 c) {
    return u8((c << 3) | (c >> 2));
}

// Stores one 15/16-bit or 24/32-bit colour as blue, green, red.
void StoreColour(u8* out, const u8* in, size_t bytes) {
    if (bytes == 2) {
        const u16 v = ReadU16(in);
        out[0] = Expand5(v & 0x1F);
        out[1] = Expand5((v >> 5) & 0x1F);
        out[2] = Expand5((v >> 10) & 0x1F);
        return;
    }
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// Run-length packets of values of `bytes` bytes into exactly count values.
// Packets may cross row ends; a packet that runs past the last value is cut
// there. false when the data ends before every value has been given.
bool DecodeRuns(const u8* data, size_t size, size_t bytes, u8* out, size_t count) {
    size_t in = 0, filled = 0;
    while (filled < count) {
        if (in >= size) return false;
        const u8 h = data[in++];
        const size_t packet = (h & 0x7F) + 1u;
        const size_t n = packet < count - filled ? packet : count - filled;
        if (h & 0x80) {
            if (size - in < bytes) return false;
            for (size_t i = 0; i < n; ++i)
                std::memcpy(out + (filled + i) * bytes, data + in, bytes);
            in += bytes;
        } else {
            if ((size - in) / bytes < n) return false;
            std::memcpy(out + filled * bytes, data + in, n * bytes);
            in += n * bytes;
            // The rest of a packet cut at the last value is not needed.
        }
        filled += n;
    }
    return true;
}

void FlipRows(u8* p, size_t rowBytes, u32 height) {
    std::vector<u8> row(rowBytes);
    for (u32 r = 0; r < height / 2; ++r) {
        u8* a = p + size_t(r) * rowBytes;
        u8* b = p + size_t(height - 1 - r) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

// Lays a colour of the given opacity (0..255) on white.
u8 OnWhite(u8 c, u8 alpha) {
    return u8((c * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The text after the last '.' of the file name, empty without one.
std::string Extension(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot ? std::string(dot + 1) : std::string();
}

bool SameText(const std::string& a, const char* b) {
    return LocaleCompare(a.c_str(), b) == 0;
}

// A decoded TGA before it is turned into the caller's layout.
struct TgaDecode {
    Header h{};
    size_t count = 0;       // pixels
    size_t bytes = 0;       // bytes per stored value (0 for 1-bit pixels)
    std::vector<u8> values; // count * bytes stored values, file row order
    u8 map[768] = {};       // blue, green, red per entry
    const char* error = "";
};

// Reads the header, colour map and pixel values of any TGA this program
// accepts. `indexed` asks for the 8-bit palettised kinds only.
bool DecodeTgaValues(const u8* data, size_t size, bool indexed, TgaDecode& d) {
    auto fail = [&](const char* why) {
        d.error = why;
        return false;
    };
    if (!data || size < kHeaderSize) return fail("The file is too short for a TGA picture.");
    const Header h = ParseHeader(data);
    d.h = h;
    const u8 t = h.imageType;
    const bool mapped = t == kTypeMapped || t == kTypeMappedRLE;
    const bool grey = t == kTypeGrey || t == kTypeGreyRLE;
    const bool trueColour = t == kTypeTrue || t == kTypeTrueRLE;
    const bool rle = t == kTypeMappedRLE || t == kTypeGreyRLE || t == kTypeTrueRLE;
    if (!mapped && !grey && !(trueColour && !indexed))
        return fail("This kind of TGA picture cannot be read.");
    if (h.mapFirst != 0 || h.xOrigin != 0 || h.yOrigin != 0)
        return fail("The TGA picture has an origin or colour-map start that is not 0.");
    if (h.width == 0 || h.height == 0) return fail("The TGA picture has no pixels.");

    // Pixel depths read for each kind.
    if (mapped && h.depth != 8) return fail("The TGA colour indices are not 8 bits.");
    if (grey && h.depth != 8 && (indexed || (h.depth != 16 && !(h.depth == 1 && !rle))))
        return fail("The TGA grey depth cannot be read.");
    if (trueColour && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32)
        return fail("The TGA colour depth cannot be read.");
    d.bytes = h.depth == 1 ? 0 : (h.depth + 7u) / 8u;

    size_t at = kHeaderSize + h.idLength;
    if (at > size) return fail("The TGA file ends inside its header.");

    // The colour map: the first 256 entries are kept, further ones skipped;
    // a map in a true-colour file is skipped whole.
    if (h.mapLength == 0) {
        for (u32 i = 0; i < kPaletteEntries; ++i)
            d.map[i * 3] = d.map[i * 3 + 1] = d.map[i * 3 + 2] = u8(i);
        if (h.depth == 1) std::memset(d.map + 3, 255, 3); // 1 is white
    } else {
        const size_t entryBytes = MapEntryBytes(h.mapEntryBits);
        if (entryBytes == 0) return fail("The TGA colour-map entry size cannot be read.");
        const size_t mapBytes = size_t(h.mapLength) * entryBytes;
        if (size - at < mapBytes) return fail("The TGA file ends inside its colour map.");
        const u32 kept = h.mapLength < kPaletteEntries ? h.mapLength : kPaletteEntries;
        for (u32 i = 0; i < kept; ++i)
            StoreColour(d.map + i * 3, data + at + i * entryBytes, entryBytes);
        at += mapBytes;
    }

    d.count = size_t(h.width) * h.height;
    if (d.count > kMaxPixels) return fail("The TGA picture is too large.");
    const size_t remaining = size - at;
    const u8* src = data + at;
    if (h.depth == 1) {
        // Uncompressed only: eight pixels per byte, each row whole bytes.
        const size_t rowBytes = (h.width + 7u) / 8u;
        if (remaining / rowBytes < h.height) return fail("The TGA file ends inside its pixels.");
        d.values.resize(d.count);
        for (u32 y = 0; y < h.height; ++y)
            for (u32 x = 0; x < h.width; ++x)
                d.values[size_t(y) * h.width + x] =
                    (src[size_t(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        d.bytes = 1;
        return true;
    }
    // Refuse sizes the file cannot hold before allocating for them: a packet
    // of 1 + bytes bytes stands for at most 128 values.
    if (!rle && remaining / d.bytes < d.count) return fail("The TGA file ends inside its pixels.");
    if (rle && remaining / (1 + d.bytes) < (d.count + 127) / 128)
        return fail("The TGA file ends inside its pixels.");
    try {
        d.values.resize(d.count * d.bytes);
    } catch (const std::bad_alloc&) {
        return fail("There is not enough memory for the TGA picture.");
    }
    if (rle) {
        if (!DecodeRuns(src, remaining, d.bytes, d.values.data(), d.count))
            return fail("The TGA file ends inside its pixels.");
    } else {
        std::memcpy(d.values.data(), src, d.count * d.bytes);
    }
    return true;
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

u8* CImageFile::Refuse(const char* why) {
    FreePixels();
    error = why;
    return nullptr;
}

u8* CImageFile::LoadWhole(const char* path, u8* (CImageFile::*decode)(const u8*, size_t)) {
    FreePixels();
    std::vector<u8> data;
    if (!ReadRegularFile(path, kMaxPictureFileBytes, data, &reason)) return Refuse(reason.c_str());
    return (this->*decode)(data.data(), data.size());
}

u8* CImageFile::LoadTGA8(const char* path) {
    return LoadWhole(path, &CImageFile::DecodeTGA8);
}

u8* CImageFile::DecodeTGA8(const u8* data, size_t size) {
    FreePixels();
    TgaDecode d;
    if (data && size >= kHeaderSize) {
        width = ReadU16(data + 12);
        height = ReadU16(data + 14);
    }
    if (!DecodeTgaValues(data, size, true, d)) return Refuse(d.error);
    u8* out = new (std::nothrow) u8[d.count];
    if (!out) return Refuse("There is not enough memory for the TGA picture.");
    std::memcpy(out, d.values.data(), d.count);
    std::memcpy(palette, d.map, sizeof palette);
    if (!(d.h.descriptor & kTopFirst)) FlipRows(out, d.h.width, d.h.height);
    pixels = out;
    error = "";
    return pixels;
}

u8* CImageFile::LoadTGA(const char* path) {
    return LoadWhole(path, &CImageFile::DecodeTGA);
}

u8* CImageFile::DecodeTGA(const u8* data, size_t size) {
    FreePixels();
    TgaDecode d;
    if (data && size >= kHeaderSize) {
        width = ReadU16(data + 12);
        height = ReadU16(data + 14);
    }
    if (!DecodeTgaValues(data, size, false, d)) return Refuse(d.error);
    const Header& h = d.h;
    u8* out = new (std::nothrow) u8[d.count * 3];
    if (!out) return Refuse("There is not enough memory for the TGA picture.");

    // Alpha counts only when the descriptor announces it and the file holds
    // some opacity at all (writers that fill it with 0 mean no alpha).
    const bool alphaValues = h.depth == 32 || (h.depth == 16 && d.h.imageType != kTypeTrue &&
                                               d.h.imageType != kTypeTrueRLE);
    bool useAlpha = false;
    if (alphaValues && (h.descriptor & kAlphaBits)) {
        const size_t a = d.bytes - 1;
        for (size_t i = 0; i < d.count && !useAlpha; ++i)
            useAlpha = d.values[i * d.bytes + a] != 0;
    }

    const bool trueColour = h.imageType == kTypeTrue || h.imageType == kTypeTrueRLE;
    for (size_t i = 0; i < d.count; ++i) {
        const u8* v = d.values.data() + i * d.bytes;
        u8* o = out + i * 3;
        u8 alpha = 255;
        if (trueColour) {
            StoreColour(o, v, d.bytes == 4 ? 3 : d.bytes);
            if (d.bytes == 4) alpha = v[3];
        } else if (d.bytes == 2) { // grey with alpha
            o[0] = o[1] = o[2] = v[0];
            alpha = v[1];
        } else {
            std::memcpy(o, d.map + size_t(v[0]) * 3, 3);
        }
        if (useAlpha && alpha != 255)
            for (int c = 0; c < 3; ++c)
                o[c] = OnWhite(o[c], alpha);
    }
    if (!(h.descriptor & kTopFirst)) FlipRows(out, size_t(h.width) * 3, h.height);
    pixels = out;
    error = "";
    return pixels;
}

u8* CImageFile::Load(const char* path) {
    FreePixels();
    // The image library opens the file itself: it is looked at first, so
    // that it never meets a pipe, a device or a file larger than any picture.
    u64 size = 0;
    const int fd = OpenRegularFile(path, &reason, &size);
    if (fd < 0) return Refuse(reason.c_str());
    close(fd);
    if (size > kMaxPictureFileBytes) return Refuse("The file is too large for a picture.");
    ExceptionInfo* ex = AcquireExceptionInfo();
    ImageInfo* info = CloneImageInfo(nullptr);
    CopyMagickString(info->filename, path, MaxTextExtent);
    SetImageInfo(info, 0, ex);
    if (LocaleCompare(info->magick, "TGA") == 0) {
        DestroyImageInfo(info);
        DestroyExceptionInfo(ex);
        return LoadTGA(path);
    }
    Image* image = ReadImage(info, ex);
    if (!image) {
        DestroyImageInfo(info);
        DestroyExceptionInfo(ex);
        return Refuse("The image library cannot read the file.");
    }
    // Only the first picture of a multi-picture file is read.
    Image* rest = SplitImageList(image);
    if (rest) DestroyImageList(rest);

    bool ok = true;
    // Other colour spaces (CMYK, Lab, ...) become sRGB before the pixels are
    // read, and transparent parts are laid on white.
    if (image->colorspace != sRGBColorspace && image->colorspace != RGBColorspace &&
        image->colorspace != GRAYColorspace)
        ok = TransformImageColorspace(image, sRGBColorspace) == MagickTrue;
    if (ok && image->matte == MagickTrue) {
        QueryColorDatabase("white", &image->background_color, ex);
        Image* flat = MergeImageLayers(image, FlattenLayer, ex);
        if (flat) {
            DestroyImageList(image);
            image = flat;
        } else {
            ok = false;
        }
    }
    const size_t w = image->columns, hgt = image->rows;
    if (ok && (w == 0 || hgt == 0 || w > 0xFFFFFFFFu || hgt > 0xFFFFFFFFu || w * hgt > kMaxPixels))
        ok = false;
    u8* out = nullptr;
    if (ok) {
        std::vector<u16> wide;
        try {
            wide.resize(w * hgt * 3);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok)
            ok = ExportImagePixels(image, 0, 0, w, hgt, "BGR", ShortPixel, wide.data(), ex) ==
                 MagickTrue;
        if (ok) out = new (std::nothrow) u8[w * hgt * 3];
        if (out)
            for (size_t i = 0; i < wide.size(); ++i)
                out[i] = u8(wide[i] / 257);
    }
    DestroyImageList(image);
    DestroyImageInfo(info);
    DestroyExceptionInfo(ex);
    if (!out) return Refuse("The image library cannot read the pixels of the file.");
    width = u32(w);
    height = u32(hgt);
    pixels = out;
    error = "";
    return pixels;
}

bool CImageFile::EncodeTGA(const u8* picture, u32 w, u32 h, std::vector<u8>& out) {
    out.clear();
    if (!picture || w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) return false;
    const size_t rowBytes = size_t(w) * 3;
    std::vector<u32> rowOffsets(h);
    // The largest possible packed data: one 4-byte packet per pixel.
    out.reserve(kHeaderSize + size_t(w) * h * 4 + kExtensionSize + 4 * size_t(h) + kFooterSize);
    const u8 header[kHeaderSize] = {0, 0, kTypeTrueRLE, 0,          0,     0,          0,  0, 0, 0,
                                    0, 0, u8(w),        u8(w >> 8), u8(h), u8(h >> 8), 24, 0};
    out.insert(out.end(), header, header + kHeaderSize);
    for (u32 y = 0; y < h; ++y) {
        rowOffsets[y] = u32(out.size());
        const u8* row = picture + size_t(y) * rowBytes;
        u32 x = 0;
        while (x < w) {
            const u8* p = row + size_t(x) * 3;
            u32 n = 1;
            while (n < 128 && x + n < w && std::memcmp(row + size_t(x + n) * 3, p, 3) == 0)
                ++n;
            out.push_back(u8(127 + n));
            out.insert(out.end(), p, p + 3);
            x += n;
        }
    }
    if (out.size() > 0xFFFFFFFFu - kExtensionSize - 4 * size_t(h) - kFooterSize) {
        out.clear();
        return false; // offsets would not fit the 32-bit fields
    }
    const u32 e = u32(out.size());
    auto u16le = [&](u16 v) {
        out.push_back(u8(v));
        out.push_back(u8(v >> 8));
    };
    auto u32le = [&](u32 v) {
        u16le(u16(v));
        u16le(u16(v >> 16));
    };
    const size_t extStart = out.size();
    out.resize(extStart + kExtensionSize, 0);
    u8* ext = out.data() + extStart;
    ext[0] = u8(kExtensionSize);
    ext[1] = u8(kExtensionSize >> 8);
    std::memcpy(ext + 426, "VEL Frame     ", 14);
    ext[467] = 0x10;
    ext[468] = 0x00;
    ext[469] = 0x2E;
    ext[474] = 17; // pixel aspect ratio 17 : 20
    ext[476] = 20;
    const u32 scanLines = e + u32(kExtensionSize);
    for (int i = 0; i < 4; ++i)
        ext[490 + i] = u8(scanLines >> (8 * i));
    for (u32 off : rowOffsets)
        u32le(off);
    u32le(e);
    u32le(0);
    const char signature[] = "TRUEVISION-XFILE.";
    out.insert(out.end(), signature, signature + sizeof signature); // with its zero byte
    return true;
}

int CImageFile::SaveTGA(const char* path, const u8* picture, u32 w, u32 h) {
    if (!path || !picture || w == 0 || h == 0) {
        error = "There is no picture to save.";
        return 0;
    }
    std::vector<u8> file;
    if (!EncodeTGA(picture, w, h, file)) {
        error = "The picture is too large for a TGA file.";
        return 0;
    }
    if (!WriteFileSafely(path, file.data(), file.size(), &reason)) {
        error = reason.c_str();
        return 0;
    }
    error = "";
    return 1;
}

int CImageFile::Save(const char* path, const u8* picture, u32 w, u32 h) {
    if (!path || !picture || w == 0 || h == 0) {
        error = "There is no picture to save.";
        return 0;
    }
    const std::string ext = Extension(path);
    if (ext.empty()) {
        error = "The file name has no extension.";
        return 0;
    }
    if (SameText(ext, "TGA")) return SaveTGA(path, picture, w, h);

    // The library takes the picture top row first.
    const size_t rowBytes = size_t(w) * 3;
    std::vector<u8> top;
    try {
        top.resize(rowBytes * h);
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to save the picture.";
        return 0;
    }
    for (u32 y = 0; y < h; ++y)
        std::memcpy(top.data() + size_t(y) * rowBytes, picture + size_t(h - 1 - y) * rowBytes,
                    rowBytes);
    ExceptionInfo* ex = AcquireExceptionInfo();
    Image* image = ConstituteImage(w, h, "BGR", CharPixel, top.data(), ex);
    if (!image) {
        DestroyExceptionInfo(ex);
        error = "The image library cannot build the picture.";
        return 0;
    }
    ImageInfo* info = CloneImageInfo(nullptr);
    CopyMagickString(info->filename, path, MaxTextExtent);
    CopyMagickString(image->filename, path, MaxTextExtent);
    image->depth = 8;
    info->depth = 8;
    if (SameText(ext, "TIF") || SameText(ext, "TIFF") || SameText(ext, "PSD")) {
        image->compression = RLECompression;
        info->compression = RLECompression;
    }
    // The library codes the file in memory; the bytes go to disk through the
    // safe writer so that a failed write leaves the old file.
    size_t length = 0;
    void* blob = ImageToBlob(info, image, &length, ex);
    int ok = 0;
    std::string why;
    if (blob && length > 0) {
        ok = WriteFileSafely(path, blob, length, &why) ? 1 : 0;
    } else {
        why = "The image library cannot write this type of file.";
        if (ex->reason) why += std::string(" ") + ex->reason;
    }
    std::printf("WriteImage: %d\n", ok);
    if (blob) RelinquishMagickMemory(blob);
    DestroyImage(image);
    DestroyImageInfo(info);
    DestroyExceptionInfo(ex);
    reason = why;
    error = ok ? "" : reason.c_str();
    return ok;
}

namespace {

// What libpng codes goes to the safe writer; a failed write marks the writer
// failed, and its commit then refuses the file.
void WriteToSafeFile(png_structp png, png_bytep data, size_t length) {
    static_cast<SafeFileWriter*>(png_get_io_ptr(png))->Write(data, length);
}
void FlushNothing(png_structp) {}

// row[x] = remap[in[x]]. A drawing is mostly paper: eight bytes of one
// value are looked up once; others are put together and stored at once.
void RemapRow(const u8* in, u32 w, const u8* remap, u8* row) {
    u32 x = 0;
    for (; x + 8 <= w; x += 8) {
        const u64 word = Load64(in + x);
        u64 out;
        if (word == Splat8(in[x])) {
            out = Splat8(remap[in[x]]);
        } else {
            out = 0;
            for (u32 k = 0; k < 8; k++)
                out |= u64(remap[in[x + k]]) << (8 * k);
        }
        std::memcpy(row + x, &out, 8);
    }
    for (; x < w; x++)
        row[x] = remap[in[x]];
}

// The libpng calls, kept apart from everything with a destructor: on an
// error libpng leaves through longjmp to here.
bool WritePaletteRows(png_structp png, png_infop info, SafeFileWriter* out, const u8* sheet, u32 w,
                      u32 h, const png_color* colours, int count, int background, const u8* remap,
                      u8* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, WriteToSafeFile, FlushNothing);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, count);
    // sRGB's gamma and primaries, as the exports have always stated them.
    png_set_gAMA_fixed(png, info, 45455);
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    if (background >= 0) {
        png_color_16 white = {};
        white.index = png_byte(background);
        png_set_bKGD(png, info, &white);
    }
    png_write_info(png, info);
    for (u32 y = 0; y < h; y++) {
        RemapRow(sheet + size_t(y) * w, w, remap, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool CImageFile::EncodePalettePNG(const u8* sheet, u32 w, u32 h, const u8* palette,
                                  SafeFileWriter& out) {
    if (!sheet || !palette || w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    // The palette holds each colour the sheet uses once, in the order the
    // colours first appear row by row; indices of one colour share it.
    png_color colours[kPaletteEntries];
    u8 remap[kPaletteEntries] = {};
    bool seen[kPaletteEntries] = {};
    int count = 0;
    u32 indicesSeen = 0;
    const size_t n = size_t(w) * h;
    u64 lastWord = 0;
    bool lastSeen = false; // every byte of lastWord is seen
    for (size_t i = 0; i < n && indicesSeen < kPaletteEntries; i++) {
        // Eight bytes all seen already are passed over at once: a word
        // like the last one, or one whose bytes are all known.
        while (i + 8 <= n && i % 8 == 0) {
            const u64 word = Load64(sheet + i);
            if (!(lastSeen && word == lastWord)) {
                const u8* b = sheet + i;
                if (!(seen[b[0]] & seen[b[1]] & seen[b[2]] & seen[b[3]] & seen[b[4]] & seen[b[5]] &
                      seen[b[6]] & seen[b[7]]))
                    break;
                lastWord = word;
                lastSeen = true;
            }
            i += 8;
        }
        if (i >= n) break;
        const u8 v = sheet[i];
        if (seen[v]) continue;
        seen[v] = true;
        indicesSeen++;
        const u8* c = palette + size_t(v) * 3;
        int k = 0;
        while (k < count &&
               !(colours[k].red == c[0] && colours[k].green == c[1] && colours[k].blue == c[2]))
            k++;
        if (k == count) colours[count++] = png_color{c[0], c[1], c[2]};
        remap[v] = u8(k);
    }
    // White is the background; it takes the entry after them when the
    // sheet does not use it.
    int background = -1;
    for (int k = 0; k < count && background < 0; k++)
        if (colours[k].red == 255 && colours[k].green == 255 && colours[k].blue == 255)
            background = k;
    if (background < 0 && count < int(kPaletteEntries)) {
        colours[count] = png_color{255, 255, 255};
        background = count++;
    }
    std::vector<u8> row;
    try {
        row.resize(w);
    } catch (const std::bad_alloc&) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = info && WritePaletteRows(png, info, &out, sheet, w, h, colours, count,
                                             background, remap, row.data());
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok && !out.Failed();
}

int CImageFile::SaveSheet(const char* path, const u8* sheet, u32 w, u32 h, const u8* palette,
                          std::vector<u8>& picture) {
    if (!path || !sheet || !palette || w == 0 || h == 0) {
        error = "There is no picture to save.";
        return 0;
    }
    if (!SameText(Extension(path), "PNG")) {
        try {
            picture.resize(size_t(w) * h * 3);
        } catch (const std::bad_alloc&) {
            error = "There is not enough memory to save the picture.";
            return 0;
        }
        PictureFromSheet(sheet, w, h, palette, picture.data());
        return Save(path, picture.data(), w, h);
    }
    SafeFileWriter out;
    const bool ok = out.Open(path) && EncodePalettePNG(sheet, w, h, palette, out) && out.Commit();
    std::printf("WriteImage: %d\n", ok ? 1 : 0);
    if (ok) {
        error = "";
        return 1;
    }
    reason = out.Error().empty() ? "The picture cannot be written as a PNG file." : out.Error();
    error = reason.c_str();
    return 0;
}
