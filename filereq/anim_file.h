// The animation files: the one-layer VEL file (magic "VELA") and the
// six-layer KEL file (magic "V6LA"). The reader parses and checks a whole
// file into a temporary document, a slice at a time; only a complete and
// valid document ever replaces the animation. The writer writes through the
// safe writer, a slice at a time, so a failed save leaves the old file.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sheet/frame_block.h"
#include "sheet/packed_frame.h"
#include "sheet/sheet_pixel.h"
#include "shell/platform/safe_file.h"
#include "shell/types.h"

class CAbstractSound;
struct SheetState;

constexpr u32 kVelVersion = 949;
constexpr u32 kKelVersion = 969;
constexpr u32 kPreviewWidth = 90, kPreviewHeight = 72;
constexpr u32 kPreviewBytes = kPreviewWidth * kPreviewHeight; // 6480
// The frame rate of a new animation, and of a load whose file's rate is
// damaged.
constexpr f32 kFactoryFrameRate = 12.5f;
// The sound marker for a sound starting at frame 0 or 1.
constexpr u32 kSoundAtFrame0 = 0x80000000u, kSoundAtFrame1 = 0x80000001u;

// The 90 x 72 preview of a W x H image; cells hold at least one pixel.
void BuildAnimPreview(const u8* image, u32 W, u32 H, u8 out[kPreviewBytes]);

// The sound marker the saving states write for a sound starting at frame
// `offset`, and the start frame a reader takes from a marker.
u32 SoundMarkerFor(i32 offset);
i32 SoundOffsetFromMarker(u32 marker);

// One layer as a file holds it.
struct AnimLayerData {
    u32 lastFrame = 0, rangeStart = 0, rangeEnd = 0;
    u8 visible = 1, tintMode = 0, playMode = 0;
    f32 opacity = 1.0f;
    std::vector<u32> isClone;
    std::vector<FrameRef> frames, thumbs;
    u32 FrameCount() const { return lastFrame + 1; }
};

// What the load options ask of the reader.
struct AnimReadTarget {
    u32 sheetWidth = 720, sheetHeight = 576; // the sheet the frames must fit
    u32 fitMode = 0; // 0 crop or centre, 1 scale good, 2 scale fast, 3 take the file's size
};

// A whole file, read and checked, before it replaces anything.
struct AnimDocument {
    bool kel = false;
    u32 version = 0;
    f32 frameRate = kFactoryFrameRate;
    bool frameRateLeftOut = false; // the file's rate was damaged; this is the factory's
    u32 width = 720, height = 576; // the file's sheet size
    u32 soundMarker = 0;
    u32 layerCount = 1;
    AnimLayerData layers[kLayerCount];
    FrameRef layout;            // the file's layout sheet, at the size the frames have
    std::vector<u8> soundBlock; // the whole sound block when the marker is set
    bool soundLeftOut = false;  // the file's sound block was damaged and is not here
    // Where the frames and the layout now are: the file's size, or the
    // sheet's when they were fitted.
    u32 frameWidth = 720, frameHeight = 576;
    bool fitted = false;
    void Clear();
};

// Reads an animation file a slice per call.
class AnimFileReader {
  public:
    AnimFileReader() = default;
    ~AnimFileReader() { Close(); }
    AnimFileReader(const AnimFileReader&) = delete;
    AnimFileReader& operator=(const AnimFileReader&) = delete;

    // Opens path and reads everything up to the clone flags; kel chooses
    // the format. Every load starts as on a new reader, whatever the last
    // one did. false (error() says why) for a file that is missing, of
    // another kind or version, or whose fields are out of bounds, and when
    // memory ran out. A damaged frame rate costs only the rate (see
    // AnimDocument::frameRateLeftOut).
    bool Begin(const char* path, bool kel, const AnimReadTarget& target);
    // The same on an open stream, which the reader then owns.
    bool Begin(FILE* stream, bool kel, const AnimReadTarget& target);
    // Reads up to `pieces` pictures, then, in the same call, up to `pieces`
    // thumbnails; the sound block with the last thumbnail (a damaged one is
    // left out, see AnimDocument::soundLeftOut). false on failure (also
    // when memory ran out), and error() says why.
    bool Step(u32 pieces);
    bool Finished() const { return started && counter >= 2 * total && soundDone; }
    // Progress: pieces read out of 2 x the frames of all layers.
    u32 Counter() const { return counter; }
    u32 Total() const { return 2 * total; }
    // Pieces per Step that suit the file: fewer when each is fitted.
    u32 FramesPerTick() const { return framesPerTick; }
    // Closes the file and drops whatever was read.
    void Close();
    const std::string& Error() const { return error; }

    AnimDocument doc;

  private:
    bool Fail(const char* why);
    // Fails with what the last fault says: a file that could not be read,
    // one that ends early, no memory, else `damaged`.
    bool FailRead(const char* damaged);
    // A header field that did not come: a read error, or a short file.
    bool FailShort();
    void CloseFile();
    // Reads one chunk; keepAsRead carves its bytes from the blocks, where
    // the frame keeps them (bytes that are repacked get memory of their
    // own, let go as soon as they are, so no block holds them).
    bool ReadChunk(CPackedFrame& frame, u32 rawSize, bool keepAsRead);
    bool KeepsPicturesAsRead() const { return fileWidth != 768 && !doc.fitted; }
    bool BeginRead(FILE* stream, bool kel, const AnimReadTarget& target);
    bool StepPieces(u32 pieces);
    bool ReadHeader();
    bool ReadPicture(u32 L, u32 f);
    bool ReadThumb(u32 L, u32 f);
    // The pictures are taken as the file stores them (no fitting, no
    // thumbnails to build) from a file whose length is known.
    bool PicturesAsStored() const {
        return lengthKnown && fileWidth != 768 && !doc.fitted && (doc.kel || doc.version >= 929);
    }
    // Reads a chunk whose check waits. Chunks are checked a batch at a
    // time on the shared workers (StartCheck), which meanwhile also read
    // the file's next span, while this thread goes on finding the chunks
    // of the next batch; FinishCheck waits for the batch under way and
    // accepts it, false when a chunk was refused. Settle checks everything
    // read so far.
    bool Defer(CPackedFrame& frame, u32 rawSize);
    void StartCheck(bool readOn);
    bool FinishCheck();
    bool Settle(bool readOn);
    // Lets go of every chunk read or under check without accepting it.
    void DropChecks();
    std::vector<CPackedFrame::PendingChunk> pending;  // read, not yet handed on
    std::vector<CPackedFrame::PendingChunk> checking; // measured on the workers
    bool checkRunning = false;
    size_t pendingBytes = 0;
    static constexpr size_t kCheckBytes = size_t(8) << 20; // a batch
    static constexpr u64 kStepBytes = u64(32) << 20;       // the most one Step reads
    bool FitPicture(CPackedFrame& frame);
    bool RebuildThumbnail(u32 L, u32 f);
    void ReadSound();
    static constexpr size_t kReadBufferBytes = 1 << 20;
    FILE* file = nullptr;
    std::unique_ptr<char[]> readBuffer; // the stream's buffer while it is open
    FrameBlockCursor region;            // where the frames read are carved from
    bool lengthKnown = false;           // a regular file: bytesLeft counts what is left
    u64 bytesLeft = 0;
    bool started = false, soundDone = false;
    AnimReadTarget target;
    u32 total = 0, counter = 0, layer = 0, frame = 0;
    u32 framesPerTick = 32;
    u32 fileWidth = 720, fileHeight = 576; // size of the stored pictures
    std::vector<u8> work, work2;
    std::string error;
    ReadFault fault = ReadFault::None; // why the last chunk did not come
    int faultError = 0;                // the system's reason for Unreadable
};

// What a save writes besides the sheet's own state.
struct AnimSaveSource {
    const SheetState* sheet = nullptr;
    f32 frameRate = 12.5f;
    CAbstractSound* sound = nullptr; // written in a KEL file when set
    u32 soundMarker = 0;
    u32 sheetWidth = 720, sheetHeight = 576;
};

// Writes an animation file a slice per call through the safe writer.
class AnimFileWriter {
  public:
    // Opens the temporary file and writes the header, the preview, the
    // layout sheet and the clone flags. false (error() says why) on failure.
    // A file the reader would refuse is not begun: every picture written
    // must be of the sheet size the header gives (a thumbnail 45 x 36), and
    // the sheet and the layout sheet must hold that size.
    bool Begin(const char* path, bool kel, const AnimSaveSource& source);
    // Writes up to `frames` pictures, never past the end of a layer, then,
    // once the pictures are done, up to `frames` thumbnails likewise.
    bool Step(u32 frames);
    bool AllFramesWritten() const { return counter >= 2 * total; }
    // The sound block, the length field, then the file replaces the target.
    bool Finish();
    void Abandon() { out.Abandon(); }
    bool IsOpen() const { return out.IsOpen(); }
    u32 Counter() const { return counter; }
    u32 Total() const { return 2 * total; }
    const std::string& Error() const { return refusal.empty() ? out.Error() : refusal; }

  private:
    bool WriteSlice(bool thumbs, u32 frames);
    // Finds a picture of the wrong size among those to be written; true
    // when there is none, else refusal says which.
    bool PicturesFitHeader();
    std::string refusal;
    SafeFileWriter out;
    AnimSaveSource src;
    bool kel = false;
    u32 first = 0, last = 0; // the layers written
    u32 total = 0, counter = 0, layer = 0, frame = 0;
};
