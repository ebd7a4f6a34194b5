// A run-length packed 8-bit image: every stored frame, thumbnail and cutout
// frame is one. Frames stay packed in memory (up to 6 x 9999 of them) and
// are unpacked into a raw buffer whenever they are shown or edited.
//
// Stream: records read from the first byte until packedSize bytes are used.
//   b0 0..127:   run, 3 bytes (b0, b1, v): b0 * 256 + b1 copies of v
//   b0 128..255: literal, the b0 - 128 bytes that follow
#pragma once
#include <cstddef>
#include <cstdio>

#include "sheet/frame_block.h"
#include "shell/types.h"

class SafeFileWriter;

class CPackedFrame {
  public:
    CPackedFrame() = default;
    ~CPackedFrame() { SetData(nullptr, nullptr); }
    CPackedFrame(const CPackedFrame&) = delete;
    CPackedFrame& operator=(const CPackedFrame&) = delete;

    // Replaces the contents with the packed form of n bytes at src. Returns
    // 1, or 0 when memory ran out (a message is printed and the old contents
    // stay).
    u32 Pack(const u8* src, u32 n);

    // Writes the unpacked bytes to dest, never more than capacity. Returns 1
    // when the whole stream was decoded within capacity; 0 for a damaged
    // stream or a too small destination (dest then holds what fitted).
    u32 Unpack(u8* dest, size_t capacity) const;

    // Makes this object a copy of other's packed bytes. 0 when memory ran out.
    u32 CopyFrom(const CPackedFrame& other);
    // Takes other's picture without copying it: this object lets go of its
    // own bytes and holds other's, and other is left empty. Never fails, so
    // a picture made beforehand replaces one in place all at once.
    void TakePicture(CPackedFrame& other);

    // One "FRME" chunk: tag, u32 packedSize (little-endian), packed bytes.
    // 1 when everything was written, 0 otherwise (also for no stream).
    u32 WriteFRME(FILE* stream) const;
    u32 WriteFRME(SafeFileWriter& writer) const;

    // Reads one chunk holding a picture of expectedRawSize bytes (sheet width
    // x height for a frame, 1620 for a thumbnail). The chunk is accepted only
    // when its stream decodes to exactly that many bytes; on any failure
    // (short read, wrong tag, damaged stream, a size past the end of the
    // file, no memory) it returns 0 and the object keeps its old picture.
    u32 ReadFRME(FILE* stream, u32 expectedRawSize);
    // The same for a reader that knows how many bytes the file has left from
    // the stream's position (null: not known, as for a pipe); the count goes
    // down by what was read. A chunk may not claim more than is left. With a
    // region (and a known length) the bytes are carved from the reader's
    // current block instead of allocated one frame at a time.
    u32 ReadFRME(FILE* stream, u32 expectedRawSize, u64* bytesLeft,
                 FrameBlockCursor* region = nullptr);

    // A chunk whose bytes were read but not yet checked. Readers of many
    // chunks read them first and check them together: the records of one
    // stream are a chain of dependent reads, and several chains measured
    // side by side keep the processor busy.
    struct PendingChunk {
        CPackedFrame* frame = nullptr; // takes the bytes when they are accepted
        u32 rawSize = 0;               // what the stream must decode to
        u8* bytes = nullptr;
        u32 size = 0;
        FrameBlock* owner = nullptr; // the block holding bytes, referenced; null: new[]
        u64 produced = 0;            // what the stream decodes to, once measured
        bool whole = false;          // no record cut off by the end, once measured
        ReadFault fault = ReadFault::None; // why the bytes were not had
        int error = 0;                     // the system's reason for Unreadable
        // Holds no bytes, and no fault.
        void Reset() {
            bytes = nullptr;
            size = 0;
            owner = nullptr;
            fault = ReadFault::None;
            error = 0;
        }
        // Says why the bytes were not had; false.
        bool Failed(ReadFault why, int systemError = 0) {
            fault = why;
            error = systemError;
            return false;
        }
    };
    // Reads one chunk's bytes into chunk (its frame and rawSize set by the
    // caller), from region where a region and the length are given; the
    // checks of ReadFRME on the header and size apply. false on failure,
    // with nothing held and the chunk's fault saying why.
    static bool ReadChunkBytes(FILE* stream, u64* bytesLeft, FrameBlockCursor* region,
                               PendingChunk& chunk);
    // The same for the next of a run of chunks in a file of known length:
    // the bytes are carved from what region read ahead of them (see
    // FrameBlockCursor::Ahead). The stream stands past the chunk only after
    // region.Unread; ReadChunkBytes does that first.
    static bool CarveChunkBytes(FILE* stream, u64& bytesLeft, FrameBlockCursor& region,
                                PendingChunk& chunk);
    // Checks n chunks; each whose stream decodes to exactly its rawSize
    // becomes its frame's picture. Returns how many were accepted before the
    // first refused one; from that one on, none is accepted and all their
    // bytes are let go.
    static size_t AcceptChunks(PendingChunk* chunks, size_t n, FrameBlockCursor* region);
    // AcceptChunks in steps, for a reader that measures on the workers
    // while it goes on: the parts n chunks are measured in, part p of them
    // (it only reads the chunks' bytes and writes their produced and whole,
    // so parts may be measured side by side), then the acceptance (main
    // thread).
    static size_t MeasureParts(const PendingChunk* chunks, size_t n);
    static void MeasurePart(PendingChunk* chunks, size_t n, size_t p, size_t parts);
    static size_t AcceptMeasured(PendingChunk* chunks, size_t n, FrameBlockCursor* region);
    // Lets go of a chunk's bytes without accepting them.
    static void ReleaseChunk(PendingChunk& chunk, FrameBlockCursor* region);

    // Fitting a frame of another size to the sheet (sheetWidth x sheetHeight).
    // width and height give the size of the picture the object holds; work
    // must hold at least the sheet's bytes (workSize) and afterwards holds the
    // result raw. Each returns 1, or 0 (object unchanged) when work is too
    // small or memory ran out.
    u32 PackScaledToSheet(u32 width, u32 height, u8* work, size_t workSize, u32 quality);
    u32 PackCroppedOrCentred(u32 width, u32 height, u8* work, size_t workSize);
    // The object holds 768 x 576; afterwards 720 x 576 (columns 24..743).
    u32 PackFrom768Wide(u8* work, size_t workSize);

    // Decodes a stream without writing it: false for a record cut off by the
    // end of the stream; produced gets the number of bytes it unpacks to.
    static bool MeasureStream(const u8* stream, u32 size, u64* produced);
    // The same for n streams at once, faster than one by one; whole[k] and
    // produced[k] are stream k's answers.
    static void MeasureStreams(const u8* const* streams, const u32* sizes, size_t n, u64* produced,
                               bool* whole);
    // The most bytes Pack can need for n raw bytes.
    static u64 MaxPackedSize(u64 n) { return 2 * n; }

    // packedSize bytes: owned, or lying in a block this frame holds a
    // reference to (see FrameBlock). Only SetData replaces them.
    u8* data = nullptr;
    u32 rawSize = 0; // bytes the data unpacks to
    u32 packedSize = 0;
    u32 reserved = 0; // always 0

    // The block the bytes lie in, null when they are the frame's own.
    const FrameBlock* Block() const { return block; }

  private:
    // Lets go of the old bytes (freeing them, or releasing their block) and
    // takes bytes: new[]-allocated when from is null, else lying in from,
    // which gets a reference.
    void SetData(u8* bytes, FrameBlock* from);
    FrameBlock* block = nullptr;
    friend class FrameRef;
    // Entries of the frame tables that share this object; see FrameRef.
    u32 refs = 0;
    // Unpacks into a fresh buffer of width x height bytes (paper where the
    // stream is short); null when memory ran out.
    u8* UnpackToTemporary(u32 width, u32 height) const;
};

// A counted reference to a heap CPackedFrame. Frame tables hold these, so a
// clone entry shares its original's object and the object is freed only when
// the last entry lets go: deleting, replacing or renumbering frames can never
// leave an entry pointing at freed memory, whatever order it happens in.
// Main thread only (the count is not atomic).
class FrameRef {
  public:
    FrameRef() = default;
    FrameRef(std::nullptr_t) {}
    // Takes a frame made with new; other FrameRefs may hold it too.
    explicit FrameRef(CPackedFrame* frame) : p(frame) { Acquire(); }
    FrameRef(const FrameRef& o) : p(o.p) { Acquire(); }
    FrameRef(FrameRef&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~FrameRef() { Release(); }
    FrameRef& operator=(const FrameRef& o) {
        if (o.p != p) {
            CPackedFrame* old = p;
            p = o.p;
            Acquire();
            ReleaseFrame(old);
        }
        return *this;
    }
    FrameRef& operator=(FrameRef&& o) noexcept {
        if (this != &o) {
            Release();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }
    FrameRef& operator=(std::nullptr_t) {
        Release();
        return *this;
    }

    // A new empty frame; null (with a message) when memory ran out.
    static FrameRef Make();

    CPackedFrame* get() const { return p; }
    CPackedFrame* operator->() const { return p; }
    CPackedFrame& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    bool operator==(const FrameRef& o) const { return p == o.p; }
    bool operator!=(const FrameRef& o) const { return p != o.p; }
    bool operator==(std::nullptr_t) const { return p == nullptr; }
    bool operator!=(std::nullptr_t) const { return p != nullptr; }
    void reset() { Release(); }
    // How many references hold the frame (0 for none).
    u32 UseCount() const { return p ? p->refs : 0; }

  private:
    void Acquire() {
        if (p) p->refs++;
    }
    void Release() {
        ReleaseFrame(p);
        p = nullptr;
    }
    static void ReleaseFrame(CPackedFrame* f) {
        if (f && --f->refs == 0) delete f;
    }
    CPackedFrame* p = nullptr;
};

// Resamples a src image to dst (both given, all sizes at least 1, else
// nothing is written): dst(x, y) = sample(x * srcWidth / dstWidth,
// y * srcHeight / dstHeight); quality 1 bilinear over ink darkness, 0 nearest.
void ResizeSheetImage(const u8* src, i32 srcWidth, i32 srcHeight, u8* dst, i32 dstWidth,
                      i32 dstHeight, u32 quality);
// One bilinear sample at (x, y) in source pixels (pixel centres at .5); the
// result is always black or blue ink.
u8 ResampleBilinear(const u8* src, i32 width, i32 height, f64 x, f64 y);
