// One region of memory holding the packed bytes of many frames read in one
// go from a file. A large animation is thousands of small frames; carving
// them from a few large regions, mapped with large pages where the system
// offers them, costs a few hundred page faults instead of tens of
// thousands, and one allocation instead of one a frame.
//
// Every CPackedFrame whose bytes lie in a block holds a reference to it;
// the reader that fills it holds one while it reads. The block goes back to
// the system when the last reference goes, so a frame keeps its bytes for as
// long as it lives, whatever happens to the frames read beside it.
// Main thread only (the count is not atomic), like FrameRef.
#pragma once
#include <cstddef>
#include <cstdio>

#include "shell/types.h"

// Why bytes a reader asked for did not come.
enum class ReadFault : u8 {
    None,
    Damaged,    // they came, and are not what the file should hold there
    Ended,      // the file ends before them
    Unreadable, // the system did not give them (its error number says why;
                // 0: the file gave fewer bytes than its length promised)
    NoMemory,
};

class FrameBlock {
  public:
    // A block of at least capacity bytes with one reference, held by the
    // caller; null when memory ran out.
    static FrameBlock* Create(size_t capacity);

    void Acquire() { refs++; }
    void Release() {
        if (--refs == 0) delete this;
    }

    // The next n bytes of the block, or null when fewer are left.
    u8* Take(size_t n);
    // Gives back the last n bytes taken (p must be what Take returned for
    // them): a frame whose chunk was refused leaves no hole.
    void GiveBack(const u8* p, size_t n);

    // Blocks alive in the process and the memory they hold, for the tests
    // of who owns what.
    static u32 Live() { return live; }
    static size_t LiveBytes() { return liveBytes; }
    // Bytes of memory kept from blocks that went, for the next blocks, the
    // most that is kept (a small share of the machine's memory), and giving
    // all of it back to the system (for the tests).
    static size_t SpareBytes();
    static size_t SpareLimit();
    static void ReturnSpares();

    // The first byte not yet taken, and how many may still be taken.
    u8* Next() const { return base + used; }
    size_t Room() const { return capacity - used; }

  private:
    FrameBlock(u8* base, size_t mapped, size_t capacity);
    ~FrameBlock();
    FrameBlock(const FrameBlock&) = delete;
    FrameBlock& operator=(const FrameBlock&) = delete;

    u8* base;
    size_t mapped;   // bytes to give back to the system
    size_t capacity; // bytes that may be taken
    size_t used = 0;
    u32 refs = 1;
    static u32 live;
    static size_t liveBytes;
};

// Where a reader carves its frames from: the block it is filling, replaced
// by a fresh one when a frame does not fit.
class FrameBlockCursor {
  public:
    FrameBlockCursor() = default;
    ~FrameBlockCursor() { Drop(); }
    FrameBlockCursor(const FrameBlockCursor&) = delete;
    FrameBlockCursor& operator=(const FrameBlockCursor&) = delete;

    // n bytes for a frame; expected is how many more bytes the reader may
    // still carve (the file's bytes left), which sizes a new block. The
    // block the bytes lie in is returned in owner; the caller takes its own
    // reference with Acquire. Null when memory ran out, and while bytes
    // read ahead wait to be taken (see Ahead).
    u8* Take(u32 n, u64 expected, FrameBlock** owner);
    void GiveBack(const u8* p, u32 n);
    // Ends the reading of a stream: waits for a read under way, lets go of
    // the block being filled (its frames keep it) and forgets everything
    // about the stream, so that the next stream starts as on a new cursor.
    void Drop();

    // Reading a run of chunks: the stream is read in large spans straight
    // into the block, ahead of what was taken, so the bytes are copied once
    // and most chunks cost no system call; a span is read in parts side by
    // side on the shared workers (by position, where the stream has a
    // descriptor). Ahead makes the next n bytes of the stream available at
    // the pointer it returns: from what was read ahead, else by reading
    // more (into a fresh block, what was read ahead moved along, when this
    // one is full). fileLeft counts the stream's bytes from the first one
    // not yet taken. Null when the stream ends early or memory ran out.
    const u8* Ahead(size_t n, FILE* stream, u64 fileLeft);
    // Takes n bytes read ahead (n at most what Ahead made available); owner
    // as for Take.
    u8* TakeAhead(size_t n, FrameBlock** owner);
    // How many bytes were read ahead and not yet taken.
    size_t AheadNow() const { return ahead; }
    // Sets the stream after the last byte taken (what was read ahead and
    // not taken is read again). Between Ahead and Unread the stream is
    // read by position, not through its own; nothing else may read it.
    // false when the seek failed.
    bool Unread(FILE* stream);

    // Reading the next span on the shared workers while the caller goes on
    // taking what was read before: BeginRead plans it and returns its
    // parts (0: nothing to read, or no room left in the block); the caller
    // hands ReadPart(p) for each to WorkerPool::Shared().Start, then calls
    // FinishRead after the pool's Wait. Ahead, Unread and Drop finish a
    // read under way first.
    size_t BeginRead(FILE* stream, u64 fileLeft);
    void ReadPart(size_t p);
    void FinishRead();
    static constexpr size_t kMostParts = 32; // parts of one read

    // Why the last read by position came back short: the system's error
    // number, or 0 when the file simply had no more bytes.
    int ReadError() const { return readError; }
    // Why the last Ahead returned null.
    ReadFault Fault() const { return fault; }

    // Reads by position go through this (pread's signature); the tests
    // make reads come back short or fail. Null restores pread.
    using PositionedRead = long (*)(int fd, void* dst, size_t n, i64 offset);
    static void SetPositionedRead(PositionedRead read);
    // Reads of span bytes in parts of part bytes instead of 16 MB in 1 MB
    // parts, so that small files reach reads of many parts (the fuzz
    // targets); 0, or sizes whose parts would not fit a read's table,
    // restore those. Not while a stream is read.
    static void SetSpan(size_t span, size_t part);

  private:
    void ReleaseBlock();
    FrameBlock* Fresh(size_t n, u64 expected);
    // Plans a read of up to a span (at least atLeast bytes) after what was
    // read ahead; the parts it is read in.
    size_t Plan(FILE* stream, u64 fileLeft, size_t atLeast);
    void CountRead();
    FrameBlock* block = nullptr;
    size_t ahead = 0;      // bytes read past block->Next()
    bool spanning = false; // reading ahead: the stream's own position is stale
    i64 readPos = 0;       // while spanning, the offset of the byte after those read
    // The span being read: only ReadPart touches it until it is counted.
    struct Span {
        int fd = -1;
        u8* dst = nullptr;
        size_t want = 0;
        i64 at = 0;
        size_t parts = 0, partBytes = 0;
        size_t came[kMostParts] = {}; // what each part read
        int error[kMostParts] = {};   // why a part came back short
    } span;
    int readError = 0;
    ReadFault fault = ReadFault::None;
    bool reading = false; // a span is being read on the workers
};
