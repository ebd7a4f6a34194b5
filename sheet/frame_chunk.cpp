// The "FRME" chunk in which animation and cutout files store packed pictures.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "sheet/frame_block.h"
#include "sheet/memory.h"
#include "sheet/packed_frame.h"
#include "sheet/worker_pool.h"
#include "shell/platform/files.h"
#include "shell/platform/safe_file.h"

namespace {

const u8 kTag[4] = {'F', 'R', 'M', 'E'};

// Chunks are measured on the workers in parts of at least this many bytes
// (below it a helper costs more to wake than it saves), several a thread,
// so that a thread held up elsewhere holds up little.
constexpr size_t kBytesPerPart = size_t(256) << 10;
constexpr size_t kPartsPerThread = 4;

// Measures the chunks' streams, a group at a time, into their own fields.
void MeasureChunks(CPackedFrame::PendingChunk* chunks, size_t n) {
    constexpr size_t kGroup = 64;
    const u8* streams[kGroup];
    u32 sizes[kGroup];
    u64 produced[kGroup];
    bool whole[kGroup];
    for (size_t start = 0; start < n; start += kGroup) {
        const size_t m = std::min(kGroup, n - start);
        for (size_t k = 0; k < m; k++) {
            streams[k] = chunks[start + k].bytes;
            sizes[k] = chunks[start + k].size;
        }
        CPackedFrame::MeasureStreams(streams, sizes, m, produced, whole);
        for (size_t k = 0; k < m; k++) {
            chunks[start + k].produced = produced[k];
            chunks[start + k].whole = whole[k];
        }
    }
}

void PutU32(u8* b, u32 v) {
    b[0] = u8(v);
    b[1] = u8(v >> 8);
    b[2] = u8(v >> 16);
    b[3] = u8(v >> 24);
}

} // namespace

u32 CPackedFrame::WriteFRME(FILE* stream) const {
    if (!stream) return 0;
    u8 head[8];
    std::memcpy(head, kTag, 4);
    PutU32(head + 4, packedSize);
    if (std::fwrite(head, 1, 8, stream) != 8) return 0;
    if (packedSize && std::fwrite(data, 1, packedSize, stream) != packedSize) return 0;
    return 1;
}

u32 CPackedFrame::WriteFRME(SafeFileWriter& writer) const {
    u8 head[8];
    std::memcpy(head, kTag, 4);
    PutU32(head + 4, packedSize);
    if (!writer.Write(head, 8)) return 0;
    if (packedSize && !writer.Write(data, packedSize)) return 0;
    return 1;
}

u32 CPackedFrame::ReadFRME(FILE* stream, u32 expectedRawSize) {
    if (!stream) return 0;
    // A damaged size field must not make us allocate gigabytes: in a
    // regular file the chunk may not claim more bytes than the file has left.
    u64 left = 0;
    return ReadFRME(stream, expectedRawSize,
                    BytesLeftInRegularFile(stream, &left) ? &left : nullptr);
}

u32 CPackedFrame::ReadFRME(FILE* stream, u32 expectedRawSize, u64* bytesLeft,
                           FrameBlockCursor* region) {
    if (!stream) return 0;
    PendingChunk chunk;
    chunk.frame = this;
    chunk.rawSize = expectedRawSize;
    if (!ReadChunkBytes(stream, bytesLeft, region, chunk)) return 0;
    return AcceptChunks(&chunk, 1, region) == 1 ? 1 : 0;
}

bool CPackedFrame::ReadChunkBytes(FILE* stream, u64* bytesLeft, FrameBlockCursor* region,
                                  PendingChunk& chunk) {
    chunk.Reset();
    // A read that came back short: the system's error, or, where the
    // file's length promised the bytes, a file that gave fewer; else the
    // file's end.
    auto cameShort = [&] {
        if (std::ferror(stream)) return chunk.Failed(ReadFault::Unreadable, errno ? errno : EIO);
        return chunk.Failed(bytesLeft ? ReadFault::Unreadable : ReadFault::Ended);
    };
    if (!stream) return chunk.Failed(ReadFault::Unreadable, EBADF);
    // The stream is read from where the last chunk taken ended.
    if (region && !region->Unread(stream))
        return chunk.Failed(ReadFault::Unreadable, errno ? errno : EIO);
    if (bytesLeft && *bytesLeft < 8) return chunk.Failed(ReadFault::Ended);
    u8 head[8];
    if (std::fread(head, 1, 8, stream) != 8) return cameShort();
    if (bytesLeft) *bytesLeft -= 8;
    if (std::memcmp(head, kTag, 4) != 0) return chunk.Failed(ReadFault::Damaged);
    const u32 size = u32(head[4]) | u32(head[5]) << 8 | u32(head[6]) << 16 | u32(head[7]) << 24;
    // Any stream that decodes to exactly the picture is taken, however
    // loosely another writer packed it. The size is believed only as far as
    // the file's length allows; where that is unknown, bytes are read in
    // bounded pieces, so memory grows only with bytes that really came.
    if (bytesLeft && u64(size) > *bytesLeft) return chunk.Failed(ReadFault::Ended);
    if (size == 0) return true;

    if (bytesLeft && region) {
        FrameBlock* owner = nullptr;
        u8* bytes = region->Take(size, *bytesLeft, &owner);
        if (bytes) {
            if (std::fread(bytes, 1, size, stream) != size) {
                region->GiveBack(bytes, size);
                return cameShort();
            }
            *bytesLeft -= size;
            chunk.bytes = bytes;
            chunk.size = size;
            chunk.owner = owner;
            owner->Acquire();
            return true;
        }
        // No block to be had: the frame may still fit on its own.
    }
    const u32 piece = bytesLeft ? size : 1u << 20;
    u8* bytes = nullptr;
    u32 have = 0, capacity = 0;
    while (have < size) {
        const u32 want = size - have < piece ? size - have : piece;
        if (have + want > capacity) {
            const u32 grown = have + want;
            u8* bigger = new (std::nothrow) u8[grown];
            if (!bigger) {
                delete[] bytes;
                ReportOutOfMemory("load the frame");
                return chunk.Failed(ReadFault::NoMemory);
            }
            if (have) std::memcpy(bigger, bytes, have);
            delete[] bytes;
            bytes = bigger;
            capacity = grown;
        }
        if (std::fread(bytes + have, 1, want, stream) != want) {
            delete[] bytes;
            return cameShort();
        }
        have += want;
    }
    if (bytesLeft) *bytesLeft -= size;
    chunk.bytes = bytes;
    chunk.size = size;
    return true;
}

bool CPackedFrame::CarveChunkBytes(FILE* stream, u64& bytesLeft, FrameBlockCursor& region,
                                   PendingChunk& chunk) {
    chunk.Reset();
    if (bytesLeft < 8) return chunk.Failed(ReadFault::Ended);
    const u8* head = region.Ahead(8, stream, bytesLeft);
    if (!head) return chunk.Failed(region.Fault(), region.ReadError());
    if (std::memcmp(head, kTag, 4) != 0) return chunk.Failed(ReadFault::Damaged);
    const u32 size = u32(head[4]) | u32(head[5]) << 8 | u32(head[6]) << 16 | u32(head[7]) << 24;
    if (u64(size) > bytesLeft - 8) return chunk.Failed(ReadFault::Ended);
    // The bytes may have moved to a fresh block: head is the new place.
    head = region.Ahead(8 + size_t(size), stream, bytesLeft);
    if (!head) return chunk.Failed(region.Fault(), region.ReadError());
    // The next chunk's header is wanted next: ask for it now (when it was
    // read already) rather than wait for it then.
    if (region.AheadNow() >= 16 + size_t(size)) __builtin_prefetch(head + 8 + size);
    // The header stays in the block, unused, between two frames' bytes.
    FrameBlock* owner = nullptr;
    region.TakeAhead(8, &owner);
    bytesLeft -= 8;
    if (size == 0) return true;
    chunk.bytes = region.TakeAhead(size, &owner);
    chunk.size = size;
    chunk.owner = owner;
    owner->Acquire();
    bytesLeft -= size;
    return true;
}

size_t CPackedFrame::MeasureParts(const PendingChunk* chunks, size_t n) {
    size_t bytes = 0;
    for (size_t k = 0; k < n; k++)
        bytes += chunks[k].size;
    const size_t most = kPartsPerThread * WorkerPool::Shared().Threads();
    return std::max<size_t>(1, std::min({n, most, bytes / kBytesPerPart}));
}

void CPackedFrame::MeasurePart(PendingChunk* chunks, size_t n, size_t p, size_t parts) {
    const size_t from = n * p / parts, to = n * (p + 1) / parts;
    MeasureChunks(chunks + from, to - from);
}

size_t CPackedFrame::AcceptChunks(PendingChunk* chunks, size_t n, FrameBlockCursor* region) {
    // A large batch is measured on the shared workers too.
    const size_t parts = MeasureParts(chunks, n);
    if (parts <= 1)
        MeasureChunks(chunks, n);
    else
        WorkerPool::Shared().Run(parts, [&](size_t p) { MeasurePart(chunks, n, p, parts); });
    return AcceptMeasured(chunks, n, region);
}

size_t CPackedFrame::AcceptMeasured(PendingChunk* chunks, size_t n, FrameBlockCursor* region) {
    // Every later Unpack trusts the stream to fill exactly the picture.
    size_t accepted = 0;
    for (; accepted < n; accepted++) {
        PendingChunk& c = chunks[accepted];
        if (!c.whole || c.produced != c.rawSize || !c.frame) break;
        c.frame->SetData(c.bytes, c.owner);
        c.frame->packedSize = c.size;
        c.frame->rawSize = c.rawSize;
        c.frame->reserved = 0;
        if (c.owner) c.owner->Release(); // the frame holds the block now
        c.bytes = nullptr;
        c.owner = nullptr;
    }
    // What was not accepted is let go: bytes of their own are freed, and
    // the last bytes carved are given back to the block.
    for (size_t k = n; k-- > accepted;)
        ReleaseChunk(chunks[k], region);
    return accepted;
}

void CPackedFrame::ReleaseChunk(PendingChunk& c, FrameBlockCursor* region) {
    if (c.owner) {
        if (region) region->GiveBack(c.bytes, c.size);
        c.owner->Release();
    } else {
        delete[] c.bytes;
    }
    c.bytes = nullptr;
    c.owner = nullptr;
}
