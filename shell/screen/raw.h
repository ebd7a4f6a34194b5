// GUI pictures: 8-bit palettised images from which everything on screen that
// is not the sheet is cut, and the plain 8-bit rectangle copies between raw
// buffers that the sheet rendering and the cutout code use.
#pragma once
#include <string>

#include "shell/types.h"

class CFileSystemList;
class CAbstractGraphicsSystem;

// A picture that can be loaded and drawn to the screen.
class CAbstractBrush {
  public:
    CAbstractBrush();
    virtual ~CAbstractBrush() = default;
    virtual i32 Load(const char* path) = 0;
    virtual i32 Draw() = 0;
    virtual i32 SetPos(i32 x, i32 y) = 0;
    virtual i32 Free() = 0;

    CFileSystemList* fileSystems;
    // Where the picture is drawn; tests point it at an off-screen surface.
    CAbstractGraphicsSystem* graphics;
};

class CRaw : public CAbstractBrush {
  public:
    CRaw();
    ~CRaw() override;
    CRaw(const CRaw&) = delete;
    CRaw& operator=(const CRaw&) = delete;

    // A ".raw" picture file: 800-byte header with a big-endian size at 8 and
    // 10 and the RGB palette at 32, then the pixels. 0 when it cannot be read
    // or is shorter than its declared size.
    i32 Load(const char* path) override;
    // An 8-bit TGA picture through the image file object; the palette is
    // turned from the file's BGR order into RGB. 0 leaves the picture as it was.
    // why, when given, receives the reason a load fails.
    i32 LoadTGA(const char* path, std::string* why = nullptr);
    // The reason given when a picture finds no memory.
    static constexpr const char* kNoMemory = "There is not enough memory for the picture.";
    // The whole picture at the position, index 0 transparent.
    i32 Draw() override;
    i32 SetPos(i32 x, i32 y) override;
    // Releases the pixel buffer; the picture is empty afterwards.
    i32 Free() override;

    // Copies (srcX, srcY, w, h) of the picture to the screen at the position,
    // index 1 transparent, clipped to the picture and to the screen.
    i32 DrawRect(i32 srcX, i32 srcY, i32 w, i32 h);
    // DrawRect for the pointer sprites, without the empty-size check.
    i32 DrawSprite(i32 srcX, i32 srcY, i32 w, i32 h);
    // Opaque DrawRect with srcX taken modulo 800, for status-bar strips cut
    // from an 800-pixel band.
    i32 DrawRectWrapped(i32 srcX, i32 srcY, i32 w, i32 h);
    // Copies a rectangle of the picture onto itself at the position, index 1
    // transparent, clipped to the picture.
    i32 CopyRect(i32 srcX, i32 srcY, i32 w, i32 h);
    // Rows of `width` bytes, top first; callers may paint into them.
    u8* GetPixels() { return pixels; }

    i32 posX = 0, posY = 0;
    u8* data = nullptr;
    u8* pixels = nullptr;
    u8 palette[768] = {};
    u32 width = 0, height = 0;

  private:
    // The one screen copy behind DrawRect and its variants; transparent < 0
    // writes every pixel.
    i32 CopyToScreen(i32 srcX, i32 srcY, i32 w, i32 h, i32 transparent);
};

// The main GUI picture, set by the central object's init; every screen takes
// it as its skin.
extern CRaw* skinPicture;

// Rectangle copies between raw 8-bit buffers. A skip is the number of bytes
// between the end of one row and the start of the next. Nothing happens when
// rows or cols is not positive.
void BlitTransparent(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip);
void BlitCopy(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip);
// d = table[d * 256 + s]; table holds 65536 bytes.
void BlitBlendTable(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip,
                    const u8* table);
// d = table[s]; table holds 256 bytes.
void BlitRemap(const u8* src, u8* dst, i32 rows, i32 cols, u32 srcSkip, u32 dstSkip,
               const u8* table);
