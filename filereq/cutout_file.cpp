// Reading and writing cutout files.
#include "filereq/cutout_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "sheet/cutout.h"
#include "shell/platform/files.h"

namespace {

// Assembles the four bytes low byte first, so the bytes 01 00 00 00 give 1; Finish writes the
// length field in the same order.
u32 GetU32(const u8* b) {
    return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
}

// With the bound at 1 << 20, a handle of -1048576 passes and one of 1048577 fails.
bool HandleInRange(i32 v) {
    return v >= -kMaxCutoutHandleOffset && v <= kMaxCutoutHandleOffset;
}

} // namespace

// ------------------------------------------------------------------ reader

bool CutoutFileReader::Fail(const char* why) {
    // Closing the file and dropping the frames leaves Finished() false after any failure;
    // returning false lets each caller write return Fail(...).
    error = why;
    if (file) std::fclose(file);
    file = nullptr;
    frames.clear();
    return false;
}

void CutoutFileReader::Close() {
    if (file) std::fclose(file);
    file = nullptr;
    frames.clear();
    // shrink_to_fit hands back the storage of a large cutout, not only the count of frames.
    frames.shrink_to_fit();
}

bool CutoutFileReader::Begin(const char* path, size_t maxFrameBytes) {
    Close();
    error.clear();
    // The stream overload runs Close and clears the error again, which is harmless after this.
    if (!path || !*path) return Fail("No file name.");
    std::string why;
    FILE* stream = OpenRegularStream(path, &why);
    if (!stream) return Fail(why.c_str());
    return Begin(stream, maxFrameBytes);
}

// The reader owns stream from here on: every failure below closes it through Fail.
bool CutoutFileReader::Begin(FILE* stream, size_t maxFrameBytes) {
    Close();
    error.clear();
    file = stream;
    if (!file) return Fail("Cannot open the file.");
    header = CutoutFileHeader();
    u8 head[kCutoutHeaderSizeV2];
    // The first 8 bytes, the magic and the length field, have the same layout in both versions.
    if (std::fread(head, 1, 8, file) != 8) return Fail("Not a cutout file.");
    if (std::memcmp(head, "VELC", 4) == 0)
        header.version = 1;
    else if (std::memcmp(head, "VECU", 4) == 0)
        header.version = 2;
    else
        return Fail("Not a cutout file.");
    // The length field at 4 is left alone: the frames say where the file ends.
    const size_t rest = (header.version == 1 ? kCutoutHeaderSizeV1 : kCutoutHeaderSizeV2) - 8;
    // rest is 20 for version 1 and 28 for version 2, filling head up to that version's header
    // size.
    if (std::fread(head + 8, 1, rest, file) != rest) return Fail("The file is cut short.");
    // The version field at 8 is read past without a check; the six fields of version 2 start at
    // 12, the five of version 1 at 8.
    const u8* p = head + (header.version == 2 ? 12 : 8); // past the version field
    header.frameCount = GetU32(p);
    header.handleX = i32(GetU32(p + 4));
    header.handleY = i32(GetU32(p + 8));
    header.width = GetU32(p + 12);
    header.height = GetU32(p + 16);
    if (header.version == 2) header.playMode = GetU32(p + 20);

    // A count of 0 is refused too, so Finished() can never hold before a frame has been read.
    if (header.frameCount == 0 || header.frameCount > kMaxCutoutFrames)
        return Fail("The frame count is out of range.");
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in u32 and pass any bound.
    if (header.width == 0 || header.height == 0 ||
        u64(header.width) * header.height > u64(maxFrameBytes))
        return Fail("The cutout is larger than the sheet.");
    if (!HandleInRange(header.handleX) || !HandleInRange(header.handleY))
        return Fail("The grab handle is out of range.");
    // A version 1 file keeps playMode 0 from the header reset above, so only a version 2 file can
    // fail here.
    if (header.playMode > 3) return Fail("Unknown play direction.");
    frames.reserve(header.frameCount);
    return true;
}

// Called until Finished(); once Begin has failed, or an earlier Step has, file is null and this
// returns false at once.
bool CutoutFileReader::Step(u32 count) {
    if (!file) return false;
    const u32 bytes = header.width * header.height; // bounded in Begin
    for (u32 k = 0; k < count && frames.size() < header.frameCount; k++) {
        FrameRef frame = FrameRef::Make();
        if (!frame) return Fail("Out of memory.");
        if (!frame->ReadFRME(file, bytes)) return Fail("A frame cannot be read.");
        frames.push_back(std::move(frame));
    }
    return true;
}

// ------------------------------------------------------------------ writer

bool CutoutFileWriter::Begin(const char* path, const CutoutStore& store) {
    // The temporary file and the frames of an earlier save are dropped before anything new starts.
    Abandon();
    error.clear();
    counter = 0;
    const u32 n = store.CutoutFrameCount, w = store.CutoutWidth, h = store.CutoutHeight;
    if (n == 0 || n > kMaxCutoutFrames || w == 0 || h == 0) {
        error = "No cutout to save.";
        return false;
    }
    // A frame that is missing or of another size would make a file no
    // reader takes back: refused before anything is written.
    const u64 bytes = u64(w) * h;
    for (u32 i = 0; i < n; i++) {
        const FrameRef& f = store.CutoutStillFrames[i];
        // Each frame must hold exactly width x height bytes: for a 40 x 30 cutout that is 1200.
        if (!f || f->rawSize != bytes) {
            error = "A frame of the cutout is missing.";
            frames.clear();
            return false;
        }
        frames.push_back(f);
    }
    // Open keeps its own failure reason; Error() returns it because error is still empty.
    if (!out.Open(path)) {
        frames.clear();
        return false;
    }
    // The magic, then four spaces holding the place of the length field that Finish fills in at
    // offset 4.
    out.Write("VECU    ", 8);
    out.WriteU32(kCutoutFileVersion);
    out.WriteU32(n);
    // A negative handle is stored as its two's complement bits, and the reader casts it back to
    // i32.
    out.WriteU32(u32(store.GrabHandleX));
    out.WriteU32(u32(store.GrabHandleY));
    out.WriteU32(w);
    out.WriteU32(h);
    if (!out.WriteU32(store.CutoutPlayMode)) {
        Abandon();
        return false;
    }
    return true;
}

bool CutoutFileWriter::Step(u32 count) {
    if (!out.IsOpen()) return false;
    for (u32 k = 0; k < count && counter < frames.size(); k++) {
        // counter only moves past a frame once that frame is written, so Counter() counts finished
        // frames.
        if (!frames[counter]->WriteFRME(out)) {
            Abandon();
            return false;
        }
        counter++;
    }
    return true;
}

// Valid only after AllFramesWritten(); the end offset is then the whole file's length.
bool CutoutFileWriter::Finish() {
    if (!out.IsOpen() || !AllFramesWritten()) return false;
    const long end = out.Tell();
    // The length field has four bytes, so a file longer than 0xffffffff bytes cannot be described
    // in it.
    if (end < 0 || u64(end) > 0xffffffffu) {
        out.Fail("The file is too long");
        Abandon();
        return false;
    }
    const u8 length[4] = {u8(end), u8(end >> 8), u8(end >> 16), u8(end >> 24)};
    // The target is replaced only after the patch succeeds; any failure abandons the temporary
    // file instead.
    if (!out.Patch(4, length, 4) || !out.Commit()) {
        Abandon();
        return false;
    }
    frames.clear();
    return true;
}

void CutoutFileWriter::Abandon() {
    out.Abandon();
    frames.clear();
}
