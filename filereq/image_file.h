// The program's one gateway to raster image files. This part reads the 8-bit
// palettised TGA pictures (the GUI pictures of the gfx folder).
#pragma once
#include <cstddef>

#include "shell/types.h"

class CImageFile {
  public:
    // Starts the image library once per process.
    CImageFile();
    ~CImageFile();
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // Reads an 8-bit TGA file (types 1 and 9 colour-mapped, 3 and 11 grey)
    // into `pixels`: width * height palette indices, top row first, and its
    // colour map into `palette` (blue, green, red per entry; a grey ramp when
    // the file has none). Null when the file cannot be read or is not such a
    // picture. The buffer stays valid until the next load.
    u8* LoadTGA8(const char* path);
    // The same for a file already in memory.
    u8* DecodeTGA8(const u8* data, size_t size);

    u8* pixels = nullptr;
    u32 width = 0;
    u32 height = 0;
    u8 palette[768] = {};

  private:
    void FreePixels();
};

extern CImageFile theImageFile;
