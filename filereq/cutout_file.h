// The cutout file: the still frames of a cutout with its size, grab handle
// and play direction. Version 2 (magic "VECU", the one written) carries a
// version field and the play direction; version 1 (magic "VELC") has
// neither. The reader checks the whole file into frames of its own, a frame
// at a time, so that only a complete cutout ever replaces the one in the
// store; the writer writes through the safe writer, so a failed save leaves
// the old file.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "sheet/packed_frame.h"
#include "shell/platform/safe_file.h"
#include "shell/types.h"

struct CutoutStore;

constexpr u32 kCutoutFileVersion = 2;
constexpr u32 kCutoutHeaderSizeV1 = 28, kCutoutHeaderSizeV2 = 36;
// A grab handle further than this from the cutout is no handle anyone set:
// it would overflow the pointer arithmetic of the preview and the paste.
constexpr i32 kMaxCutoutHandleOffset = 1 << 20;

// The fields before the frames.
struct CutoutFileHeader {
    u32 version = 0; // 1 or 2
    u32 frameCount = 0;
    i32 handleX = 0, handleY = 0;
    u32 width = 0, height = 0;
    u32 playMode = 0; // only version 2 stores it
};

// Reads a cutout file a frame per call.
class CutoutFileReader {
  public:
    CutoutFileReader() = default;
    ~CutoutFileReader() { Close(); }
    CutoutFileReader(const CutoutFileReader&) = delete;
    CutoutFileReader& operator=(const CutoutFileReader&) = delete;

    // Opens path and reads the fields before the frames. A frame may hold
    // at most maxFrameBytes pixels (what the sheet's buffers take). false
    // (Error() says why) for a file that is missing, of another kind, or
    // whose fields are out of bounds.
    bool Begin(const char* path, size_t maxFrameBytes);
    // The same on an open stream, which the reader then owns.
    bool Begin(FILE* stream, size_t maxFrameBytes);
    // Reads up to `count` frames; false when one cannot be read whole.
    bool Step(u32 count);
    bool Finished() const { return file != nullptr && frames.size() == header.frameCount; }
    u32 Counter() const { return u32(frames.size()); }
    u32 Total() const { return header.frameCount; }
    // Closes the file and drops whatever was read.
    void Close();
    const std::string& Error() const { return error; }

    CutoutFileHeader header;
    // The frames read so far, each exactly width x height pixels.
    std::vector<FrameRef> frames;

  private:
    bool Fail(const char* why);
    FILE* file = nullptr;
    std::string error;
};

// Writes the still frames of a cutout a frame per call.
class CutoutFileWriter {
  public:
    // Takes the store's still frames and fields, opens the temporary file
    // and writes the fields. false (Error() says why) on failure, also for
    // a store whose frames do not all have the cutout's size.
    bool Begin(const char* path, const CutoutStore& store);
    // Writes up to `count` frames.
    bool Step(u32 count);
    bool AllFramesWritten() const { return counter >= frames.size(); }
    // The length field, then the file replaces the target.
    bool Finish();
    void Abandon();
    u32 Counter() const { return counter; }
    u32 Total() const { return u32(frames.size()); }
    const std::string& Error() const { return error.empty() ? out.Error() : error; }

  private:
    SafeFileWriter out;
    std::vector<FrameRef> frames;
    u32 counter = 0;
    std::string error;
};
