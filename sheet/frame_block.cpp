#include "sheet/frame_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "sheet/worker_pool.h"

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// A block covers the rest of the file up to this much, so a long file is
// read into a handful of blocks and a short one into one of its own size.
constexpr size_t kLargestBlock = size_t(64) << 20;
// Below this a block is not worth mapping on its own.
constexpr size_t kSmallestBlock = size_t(64) << 10;
// The most a reader reads ahead in one go, in parts read side by side:
// copying from the system's cache into memory not yet in any processor's
// cache is bound by one processor's speed, not by the memory's.
constexpr size_t kSpan = size_t(16) << 20;
constexpr size_t kSpanPart = size_t(1) << 20;
static_assert(kSpan / kSpanPart <= FrameBlockCursor::kMostParts, "a span's parts fit its table");
// What the reads use: these, or smaller ones a fuzz target sets.
size_t spanBytes = kSpan, spanPartBytes = kSpanPart;

long SystemPread(int fd, void* dst, size_t n, i64 offset) {
    return long(pread(fd, dst, n, off_t(offset)));
}

std::atomic<FrameBlockCursor::PositionedRead> positionedRead{SystemPread};

// Reads up to n bytes at offset from fd into dst; what came. When fewer
// came, *error is the system's error number, or 0 at the end of the file.
size_t ReadAt(int fd, u8* dst, size_t n, i64 offset, int* error) {
    const FrameBlockCursor::PositionedRead read = positionedRead.load(std::memory_order_relaxed);
    size_t have = 0;
    *error = 0;
    while (have < n) {
        errno = 0;
        const long r = read(fd, dst + have, n - have, offset + i64(have));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) *error = errno ? errno : EIO;
        if (r <= 0) break;
        have += size_t(r);
    }
    return have;
}

// Memory of blocks that went, kept for the next ones. Fresh memory is
// cleared by the system page by page as it is first written; memory kept
// from the frames of a file loaded before is written as it is. What is kept
// is a small share of the machine's memory (SpareLimit), the rest goes back
// to the system at once, and the system may take back what is kept
// whenever it needs it (MADV_FREE): while it waits for the next load it
// costs nothing that is wanted elsewhere.
struct Spare {
    u8* base;
    size_t mapped;
};
constexpr size_t kMostSpare = size_t(32) << 20;
constexpr size_t kMachineShare = 128; // a machine's memory over what is kept
// Never destroyed: the last frames may go after the statics of this file
// at exit.
std::vector<Spare>& spares = *new std::vector<Spare>;
size_t spareBytes = 0;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

// The smallest spare region of at least size bytes, and at most twice
// that: a short file does not tie up the memory of a long one.
bool TakeSpare(size_t size, Spare* out) {
    size_t best = spares.size();
    for (size_t k = 0; k < spares.size(); k++)
        if (spares[k].mapped >= size && spares[k].mapped / 2 <= size &&
            (best == spares.size() || spares[k].mapped < spares[best].mapped))
            best = k;
    if (best == spares.size()) return false;
    *out = spares[best];
    spares[best] = spares.back();
    spares.pop_back();
    spareBytes -= out->mapped;
    return true;
}

void KeepOrUnmap(u8* base, size_t mapped) {
    if (spareBytes + mapped <= FrameBlock::SpareLimit()) {
        try {
            spares.push_back({base, mapped});
            spareBytes += mapped;
            // Pages the system takes back read as zeros when they are
            // written again; the others keep their bytes.
            madvise(base, mapped, MADV_FREE);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    munmap(base, mapped);
}

} // namespace

u32 FrameBlock::live = 0;
size_t FrameBlock::liveBytes = 0;

void FrameBlockCursor::SetPositionedRead(PositionedRead read) {
    positionedRead.store(read ? read : SystemPread);
}

void FrameBlockCursor::SetSpan(size_t span, size_t part) {
    if (part == 0 || span < part || span / part > kMostParts) {
        span = kSpan;
        part = kSpanPart;
    }
    spanBytes = span;
    spanPartBytes = part;
}

size_t FrameBlock::SpareBytes() {
    return spareBytes;
}

size_t FrameBlock::SpareLimit() {
    static const size_t limit = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return size_t(0);
        const size_t share = size_t(pages) / kMachineShare * size_t(pageSize);
        return share < kMostSpare ? share : kMostSpare;
    }();
    return limit;
}

void FrameBlock::ReturnSpares() {
    for (const Spare& s : spares)
        munmap(s.base, s.mapped);
    spares.clear();
    spareBytes = 0;
}

FrameBlock::FrameBlock(u8* b, size_t m, size_t c) : base(b), mapped(m), capacity(c) {
    live++;
    liveBytes += mapped;
}

FrameBlock::~FrameBlock() {
    KeepOrUnmap(base, mapped);
    live--;
    liveBytes -= mapped;
}

FrameBlock* FrameBlock::Create(size_t capacity) {
    if (capacity == 0 || capacity > (size_t(1) << 40)) return nullptr;
    const bool large = capacity >= kLargePage;
    const size_t size = RoundUp(capacity, large ? kLargePage : 4096);
    Spare spare;
    if (TakeSpare(size, &spare)) {
        FrameBlock* block = new (std::nothrow) FrameBlock(spare.base, spare.mapped, spare.mapped);
        if (!block) KeepOrUnmap(spare.base, spare.mapped);
        return block;
    }
    // Large pages need a start on a large-page boundary: map one page more
    // than needed and give back what lies before the boundary and after the
    // block.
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

FrameBlock* FrameBlockCursor::Fresh(size_t n, u64 expected) {
    size_t want = expected < kLargestBlock ? size_t(expected) : kLargestBlock;
    if (want < kSmallestBlock) want = kSmallestBlock;
    if (want < n) want = n;
    return FrameBlock::Create(want);
}

u8* FrameBlockCursor::Take(u32 n, u64 expected, FrameBlock** owner) {
    *owner = nullptr;
    // Bytes read ahead stand where these would be taken.
    if (n == 0 || ahead) return nullptr;
    u8* p = block ? block->Take(n) : nullptr;
    if (!p) {
        FrameBlock* fresh = Fresh(n, expected);
        if (!fresh) return nullptr;
        ReleaseBlock();
        block = fresh;
        p = block->Take(n);
    }
    *owner = block;
    return p;
}

void FrameBlockCursor::GiveBack(const u8* p, u32 n) {
    // Bytes read ahead follow the last taken: those stay where they are.
    if (block && !spanning) block->GiveBack(p, n);
}

void FrameBlockCursor::ReleaseBlock() {
    if (block) block->Release();
    block = nullptr;
}

void FrameBlockCursor::Drop() {
    FinishRead();
    ReleaseBlock();
    // Nothing of this stream may reach the next one: a position kept from
    // it would send the next file's first read to this file's offset.
    ahead = 0;
    spanning = false;
    readPos = 0;
    span = Span();
    readError = 0;
    fault = ReadFault::None;
}

const u8* FrameBlockCursor::Ahead(size_t n, FILE* stream, u64 fileLeft) {
    if (ahead >= n) return block->Next();
    FinishRead();
    if (ahead >= n) return block->Next();
    fault = ReadFault::Ended;
    if (!stream || n > fileLeft) return nullptr;
    if (!block || block->Room() < n) {
        fault = ReadFault::NoMemory;
        FrameBlock* fresh = Fresh(n, fileLeft);
        if (!fresh) return nullptr;
        // What was read ahead is the start of the bytes asked for.
        if (ahead) std::memcpy(fresh->Next(), block->Next(), ahead);
        if (block) block->Release();
        block = fresh;
    }
    // A part that came back short is read again from where it stopped,
    // for as long as reads bring bytes.
    fault = ReadFault::Unreadable;
    while (ahead < n) {
        const size_t parts = Plan(stream, fileLeft, n - ahead);
        if (!parts) {
            readError = errno ? errno : EIO;
            return nullptr;
        }
        if (span.fd < 0) {
            span.came[0] = std::fread(span.dst, 1, span.want, stream);
            span.error[0] = std::ferror(stream) ? (errno ? errno : EIO) : 0;
        } else {
            WorkerPool::Shared().Run(parts, [this](size_t p) { ReadPart(p); });
        }
        const size_t before = ahead;
        CountRead();
        if (ahead == before) return nullptr;
    }
    fault = ReadFault::None;
    return block->Next();
}

size_t FrameBlockCursor::Plan(FILE* stream, u64 fileLeft, size_t atLeast) {
    // As much as the block holds, up to a span and the end of the file,
    // and at least what is asked for.
    size_t want = block->Room() - ahead;
    if (want > spanBytes) want = spanBytes;
    if (want > fileLeft - ahead) want = size_t(fileLeft - ahead);
    if (want < atLeast) want = atLeast;
    if (!spanning) {
        // From here on the stream's position is ours to keep (see Unread).
        const long at = std::ftell(stream);
        if (at < 0) return 0;
        readPos = at + i64(ahead);
        spanning = true;
    }
    span.fd = fileno(stream);
    span.dst = block->Next() + ahead;
    span.want = want;
    span.at = readPos;
    // A chunk longer than a span is read in larger parts, as many as the
    // table holds.
    span.partBytes = spanPartBytes;
    while ((want + span.partBytes - 1) / span.partBytes > kMostParts)
        span.partBytes *= 2;
    span.parts = span.fd < 0 ? 1 : (want + span.partBytes - 1) / span.partBytes;
    for (size_t p = 0; p < span.parts; p++) {
        span.came[p] = 0;
        span.error[p] = 0;
    }
    return span.parts;
}

void FrameBlockCursor::ReadPart(size_t p) {
    const size_t from = p * span.partBytes;
    const size_t len = span.want - from < span.partBytes ? span.want - from : span.partBytes;
    span.came[p] = ReadAt(span.fd, span.dst + from, len, span.at + i64(from), &span.error[p]);
}

void FrameBlockCursor::CountRead() {
    // Only bytes without a gap before them count: a part that came back
    // short ends what was read, whatever the parts after it brought, and
    // its bytes are asked for again by the next read.
    size_t got = 0;
    readError = 0;
    for (size_t p = 0; p < span.parts; p++) {
        got += span.came[p];
        if (span.came[p] < (span.fd < 0 ? span.want : span.partBytes)) {
            readError = span.error[p];
            break;
        }
    }
    span.parts = 0;
    ahead += got;
    readPos += i64(got);
}

size_t FrameBlockCursor::BeginRead(FILE* stream, u64 fileLeft) {
    FinishRead();
    if (!stream || !block || fileno(stream) < 0 || fileLeft <= ahead) return 0;
    if (block->Room() - ahead < spanPartBytes) return 0;
    const size_t parts = Plan(stream, fileLeft, 0);
    reading = parts != 0;
    return parts;
}

void FrameBlockCursor::FinishRead() {
    if (!reading) return;
    WorkerPool::Shared().Wait();
    reading = false;
    CountRead();
}

u8* FrameBlockCursor::TakeAhead(size_t n, FrameBlock** owner) {
    *owner = block;
    if (!block || n > ahead) return nullptr;
    ahead -= n;
    return block->Take(n);
}

bool FrameBlockCursor::Unread(FILE* stream) {
    FinishRead();
    if (!spanning) return true;
    spanning = false;
    const i64 to = readPos - i64(ahead);
    ahead = 0;
    if (!stream) return false;
    // A stream read through its descriptor: set it where the bytes taken
    // end; one read with stdio stands past what was read ahead.
    return std::fseek(stream, long(to), SEEK_SET) == 0;
}
