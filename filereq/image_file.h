// The program's one gateway to raster image files: its own TGA reader and
// writer, and the image library for every other type.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "shell/types.h"

class SafeFileWriter;

class CImageFile {
  public:
    // Starts the image library once per process.
    CImageFile();
    ~CImageFile();
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // Reads an image file of any type into `pixels`: width * height * 3
    // bytes, top row first, each pixel blue, green, red. Transparent parts are
    // laid on white and other colour spaces turned into sRGB first. TGA files
    // go to the own reader. Null (with `error` set) when it cannot be read.
    u8* Load(const char* path);
    // The own reader of TGA files of every common kind into the same layout.
    u8* LoadTGA(const char* path);
    u8* DecodeTGA(const u8* data, size_t size);

    // Reads an 8-bit TGA file (types 1 and 9 colour-mapped, 3 and 11 grey)
    // into `pixels`: width * height palette indices, top row first, and its
    // colour map into `palette` (blue, green, red per entry; a grey ramp when
    // the file has none). Null when the file cannot be read or is not such a
    // picture. The buffer stays valid until the next load.
    u8* LoadTGA8(const char* path);
    // The same for a file already in memory.
    u8* DecodeTGA8(const u8* data, size_t size);

    // Writes width * height * 3 bytes (bottom row first, blue, green, red) to
    // path; the type follows the extension (TGA by the own writer). 1 when
    // the whole file was written, 0 otherwise (the old file then stays).
    int Save(const char* path, const u8* picture, u32 w, u32 h);
    int SaveTGA(const char* path, const u8* picture, u32 w, u32 h);
    // Writes a sheet: w * h palette indices, top row first, in the colours
    // of palette (red, green, blue per entry). A PNG file is written straight
    // from the indices as a palette picture of the colours the sheet uses,
    // in the order they first appear; other types go through Save, with the
    // picture made in `picture` (sized here; a caller saving many sheets
    // keeps it between them).
    int SaveSheet(const char* path, const u8* sheet, u32 w, u32 h, const u8* palette,
                  std::vector<u8>& picture);
    // The bytes of that PNG file, for out.
    static bool EncodePalettePNG(const u8* sheet, u32 w, u32 h, const u8* palette,
                                 SafeFileWriter& out);
    // The bytes SaveTGA writes: a run-length true-colour TGA. Empty when the
    // picture cannot be stored in a TGA file.
    static bool EncodeTGA(const u8* picture, u32 w, u32 h, std::vector<u8>& out);

    u8* pixels = nullptr;
    u32 width = 0;
    u32 height = 0;
    u8 palette[768] = {};
    // Why the last load or save failed, for the user.
    const char* error = "";

  private:
    std::string reason; // the text error points at, when it is not a fixed one
    void FreePixels();
    u8* Refuse(const char* why);
    // Reads the whole file at path and decodes it with decode.
    u8* LoadWhole(const char* path, u8* (CImageFile::*decode)(const u8*, size_t));
};

extern CImageFile theImageFile;
