#include "sheet/frame_block.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// A block covers the rest of the file up to this much, so a long file is
// read into a handful of blocks and a short one into one of its own size.
constexpr size_t kLargestBlock = size_t(64) << 20;
// Below this a block is not worth mapping on its own.
constexpr size_t kSmallestBlock = size_t(64) << 10;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

u32 FrameBlock::live = 0;

FrameBlock::FrameBlock(u8* b, size_t m, size_t c) : base(b), mapped(m), capacity(c) {
    live++;
}

FrameBlock::~FrameBlock() {
    munmap(base, mapped);
    live--;
}

FrameBlock* FrameBlock::Create(size_t capacity) {
    if (capacity == 0 || capacity > (size_t(1) << 40)) return nullptr;
    // Large pages need a start on a large-page boundary: map one page more
    // than needed and give back what lies before the boundary and after the
    // block.
    const bool large = capacity >= kLargePage;
    const size_t size = RoundUp(capacity, large ? kLargePage : 4096);
    const size_t ask = large ? size + kLargePage : size;
    void* p = mmap(nullptr, ask, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    u8* start = static_cast<u8*>(p);
    if (large) {
        const size_t skip =
            RoundUp(reinterpret_cast<size_t>(start), kLargePage) - reinterpret_cast<size_t>(start);
        if (skip) munmap(start, skip);
        if (kLargePage - skip) munmap(start + skip + size, kLargePage - skip);
        start += skip;
        // Only a hint: without large pages the block is ordinary memory.
        madvise(start, size, MADV_HUGEPAGE);
    }
    FrameBlock* block = new (std::nothrow) FrameBlock(start, size, size);
    if (!block) munmap(start, size);
    return block;
}

u8* FrameBlock::Take(size_t n) {
    if (n > capacity - used) return nullptr;
    u8* p = base + used;
    used += n;
    return p;
}

void FrameBlock::GiveBack(const u8* p, size_t n) {
    if (n <= used && p == base + used - n) used -= n;
}

u8* FrameBlockCursor::Take(u32 n, u64 expected, FrameBlock** owner) {
    *owner = nullptr;
    if (n == 0) return nullptr;
    u8* p = block ? block->Take(n) : nullptr;
    if (!p) {
        size_t want = expected < kLargestBlock ? size_t(expected) : kLargestBlock;
        if (want < kSmallestBlock) want = kSmallestBlock;
        if (want < n) want = n;
        FrameBlock* fresh = FrameBlock::Create(want);
        if (!fresh) return nullptr;
        Drop();
        block = fresh;
        p = block->Take(n);
    }
    *owner = block;
    return p;
}

void FrameBlockCursor::GiveBack(const u8* p, u32 n) {
    if (block) block->GiveBack(p, n);
}

void FrameBlockCursor::Drop() {
    if (block) block->Release();
    block = nullptr;
}
