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

#include "shell/types.h"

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

    // Blocks alive in the process, for the tests of who owns what.
    static u32 Live() { return live; }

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
    // reference with Acquire. Null when memory ran out.
    u8* Take(u32 n, u64 expected, FrameBlock** owner);
    void GiveBack(const u8* p, u32 n);
    // Lets go of the block being filled; its frames keep it.
    void Drop();

  private:
    FrameBlock* block = nullptr;
};
