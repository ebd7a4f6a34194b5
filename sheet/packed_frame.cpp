#include "sheet/packed_frame.h"

#include <cstdio>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sheet/byte_words.h"
#include "sheet/frame_block.h"
#include "sheet/memory.h"

namespace {

constexpr u32 kMaxRun = 32760;   // longest run Pack writes (b0 stays <= 127)
constexpr u32 kMaxLiteral = 123; // longest literal Pack writes (header 251)

// Number of bytes equal to v from p on, at most limit. Compares 64 bytes
// at a time where it can: blank paper makes up most of a frame and this is
// where packing spends its time.
inline u32 CountEqual(const u8* p, u8 v, u32 limit) {
    const u64 pattern = Splat8(v);
    u32 i = 0;
    // Most runs are short (ink pairs): eight bytes decide them.
    if (limit >= 8) {
        const u64 diff = Load64(p) ^ pattern;
        if (diff) return u32(__builtin_ctzll(diff) >> 3);
        i = 8;
    }
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(char(v));
    while (i + 64 <= limit) {
        const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + i)), want);
        const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + i + 16)), want);
        const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + i + 32)), want);
        const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + i + 48)), want);
        const u64 equal = u64(u32(_mm_movemask_epi8(a))) | u64(u32(_mm_movemask_epi8(b))) << 16 |
                          u64(u32(_mm_movemask_epi8(c))) << 32 |
                          u64(u32(_mm_movemask_epi8(d))) << 48;
        if (equal != ~0ull) return i + u32(__builtin_ctzll(~equal));
        i += 64;
    }
#endif
    while (i + 8 <= limit) {
        u64 diff = Load64(p + i) ^ pattern;
        if (diff) return i + u32(__builtin_ctzll(diff) >> 3); // little-endian
        i += 8;
    }
    while (i < limit && p[i] == v)
        i++;
    return i;
}

} // namespace

void CPackedFrame::SetData(u8* bytes, FrameBlock* from) {
    if (from) from->Acquire();
    if (block)
        block->Release();
    else
        delete[] data;
    data = bytes;
    block = from;
}

u32 CPackedFrame::Pack(const u8* src, u32 n) {
    u8* scratch = nullptr;
    if (n) {
        scratch = new (std::nothrow) u8[MaxPackedSize(n)];
        if (!scratch) {
            ReportOutOfMemory("store the frame");
            return 0;
        }
    }
    u8* out = scratch;
    u8* const scratchEnd = scratch + (n ? MaxPackedSize(n) : 0);
    u32 i = 0;
    while (i < n) {
        u32 limit = n - i < kMaxRun ? n - i : kMaxRun;
        u32 count = CountEqual(src + i + 1, src[i], limit - 1) + 1;
        if (count >= 2) {
            out[0] = u8(count >> 8);
            out[1] = u8(count & 255);
            out[2] = src[i];
            out += 3;
            i += count;
            continue;
        }
        // A literal ends before the first byte that starts a run, at the end
        // of the input, or when it is full.
        u32 start = i, len = 0;
        // Eight bytes at a time: the first byte equal to its successor is
        // the first zero byte of the two loads' difference.
        while (len < kMaxLiteral && i + 9 <= n) {
            const u64 x = Load64(src + i) ^ Load64(src + i + 1);
            const u64 zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            const u32 k = zero ? u32(__builtin_ctzll(zero) >> 3) : 8;
            const u32 take = k < kMaxLiteral - len ? k : kMaxLiteral - len;
            i += take;
            len += take;
            if (take < 8) break;
        }
        while (i < n && len < kMaxLiteral && !(i + 1 < n && src[i] == src[i + 1])) {
            i++;
            len++;
        }
        *out++ = u8(128 + len);
        // Short literals as one fixed 16-byte copy where both sides have
        // the room: what lands past the literal is overwritten by the next
        // record or lies past the packed size.
        if (len <= 16 && n - start >= 16 && size_t(scratchEnd - out) >= 16)
            std::memcpy(out, src + start, 16);
        else
            std::memcpy(out, src + start, len);
        out += len;
    }
    u32 size = u32(out - scratch);
    // The stored buffer is trimmed to its exact size: thousands of frames
    // stay in memory.
    u8* exact = nullptr;
    if (size) {
        exact = new (std::nothrow) u8[size];
        if (!exact) {
            delete[] scratch;
            ReportOutOfMemory("store the frame");
            return 0;
        }
        std::memcpy(exact, scratch, size);
    }
    delete[] scratch;
    SetData(exact, nullptr);
    packedSize = size;
    rawSize = n;
    reserved = 0;
    return 1;
}

u32 CPackedFrame::Unpack(u8* dest, size_t capacity) const {
    const u8* p = data;
    const u8* end = data + packedSize;
    u8* out = dest;
    u8* const limit = dest + capacity;
    // Pencil strokes give thousands of short records per frame. They are
    // written in whole 16-byte blocks where the overshoot stays inside the
    // picture (later records overwrite it) and inside the stream; bytes of
    // the caller's buffer past the picture are never touched.
    u8* const fastLimit = dest + (rawSize < capacity ? rawSize : capacity);
    while (p < end) {
        u32 b0 = *p++;
        if (b0 >= 128) {
            size_t len = b0 - 128;
            if (end - p >= 16 && fastLimit - out >= 16 && len <= 16) {
                std::memcpy(out, p, 16);
            } else {
                size_t blocks = (len + 15) & ~size_t(15);
                if (size_t(end - p) >= blocks && fastLimit - out >= ptrdiff_t(blocks)) {
                    for (size_t k = 0; k < blocks; k += 16)
                        std::memcpy(out + k, p + k, 16);
                } else {
                    if (size_t(end - p) < len || size_t(limit - out) < len) return 0;
                    std::memcpy(out, p, len);
                }
            }
            p += len;
            out += len;
        } else {
            if (end - p < 2) return 0;
            size_t count = b0 * 256 + p[0];
            u8 v = p[1];
            p += 2;
            if (count <= 64 && fastLimit - out >= 64) {
                u64 word = Splat8(v);
                u8 block[16];
                std::memcpy(block, &word, 8);
                std::memcpy(block + 8, &word, 8);
                // Four stores whatever the count: no loop to mispredict.
                std::memcpy(out, block, 16);
                std::memcpy(out + 16, block, 16);
                std::memcpy(out + 32, block, 16);
                std::memcpy(out + 48, block, 16);
            } else if (count <= 256 && fastLimit - out >= 256) {
                // The paper between strokes: a few hundred bytes, quicker
                // as whole blocks than through a call to memset.
                u64 word = Splat8(v);
                u8 block[16];
                std::memcpy(block, &word, 8);
                std::memcpy(block + 8, &word, 8);
                for (size_t k = 0; k < count; k += 16)
                    std::memcpy(out + k, block, 16);
            } else {
                if (size_t(limit - out) < count) return 0;
                std::memset(out, v, count);
            }
            out += count;
        }
    }
    return 1;
}

namespace {

// The records a stream still has from i on, checked one by one.
bool MeasureTail(const u8* stream, u32 size, u32 i, u64* total) {
    while (i < size) {
        u32 b0 = stream[i++];
        if (b0 >= 128) {
            u32 len = b0 - 128;
            if (size - i < len) return false;
            i += len;
            *total += len;
        } else {
            if (size - i < 2) return false;
            *total += b0 * 256 + stream[i];
            i += 2;
        }
    }
    return true;
}

// Every load measures every chunk, so this is on the loading path. While
// the longest record (a literal of 127 bytes and its header) still fits,
// no record needs its bounds checked, and the record's kind is chosen
// without a branch: literals and runs alternate with the ink and would be
// mispredicted half the time.
inline void MeasureRecord(const u8* stream, u32& i, u64& total) {
    const u32 b0 = stream[i];
    const u32 literal = b0 >> 7;
    const u32 run = b0 << 8 | stream[i + 1];
    const u32 length = b0 - 128;
    total += literal ? length : run;
    i += literal ? length + 1 : 3;
}

constexpr u32 kLongestRecord = 128;

// The records from i on: unchecked while the longest still fits, then one
// by one.
bool MeasureFrom(const u8* stream, u32 size, u32 i, u64* total) {
    if (size >= kLongestRecord)
        while (i <= size - kLongestRecord)
            MeasureRecord(stream, i, *total);
    return MeasureTail(stream, size, i, total);
}

} // namespace

bool CPackedFrame::MeasureStream(const u8* stream, u32 size, u64* produced) {
    u64 total = 0;
    const bool whole = MeasureFrom(stream, size, 0, &total);
    if (produced) *produced = total;
    return whole;
}

void CPackedFrame::MeasureStreams(const u8* const* streams, const u32* sizes, size_t n,
                                  u64* produced, bool* whole) {
    // Several chains at a time, each a record a turn, while all are clear
    // of their ends. A chain that comes near its end is finished on its own
    // and its lane takes the next stream, so the lanes stay full however
    // the lengths differ; once no stream is left, the rest finish one by
    // one.
    constexpr size_t kLanes = 4;
    const u8* s[kLanes];
    u32 i[kLanes], end[kLanes];
    u64 total[kLanes];
    size_t which[kLanes];
    size_t next = 0, lanes = 0;
    // Puts the next stream long enough for the lanes into lane j; shorter
    // ones are measured on the way.
    auto fill = [&](size_t j) {
        while (next < n) {
            const size_t k = next++;
            if (sizes[k] < kLongestRecord) {
                whole[k] = MeasureStream(streams[k], sizes[k], &produced[k]);
                continue;
            }
            s[j] = streams[k];
            i[j] = 0;
            end[j] = sizes[k] - kLongestRecord;
            total[j] = 0;
            which[j] = k;
            return true;
        }
        return false;
    };
    auto finish = [&](size_t j) {
        const size_t k = which[j];
        whole[k] = MeasureFrom(s[j], sizes[k], i[j], &total[j]);
        produced[k] = total[j];
    };
    while (lanes < kLanes && fill(lanes))
        lanes++;
    while (lanes == kLanes) {
        // The hot loop works on copies the compiler can keep in registers.
        const u8 *s0 = s[0], *s1 = s[1], *s2 = s[2], *s3 = s[3];
        u32 i0 = i[0], i1 = i[1], i2 = i[2], i3 = i[3];
        const u32 e0 = end[0], e1 = end[1], e2 = end[2], e3 = end[3];
        u64 t0 = total[0], t1 = total[1], t2 = total[2], t3 = total[3];
        while (i0 <= e0 && i1 <= e1 && i2 <= e2 && i3 <= e3) {
            MeasureRecord(s0, i0, t0);
            MeasureRecord(s1, i1, t1);
            MeasureRecord(s2, i2, t2);
            MeasureRecord(s3, i3, t3);
        }
        i[0] = i0, i[1] = i1, i[2] = i2, i[3] = i3;
        total[0] = t0, total[1] = t1, total[2] = t2, total[3] = t3;
        for (size_t j = 0; j < kLanes && lanes == kLanes; j++) {
            if (i[j] <= end[j]) continue;
            finish(j);
            if (fill(j)) continue;
            // No stream left for this lane: the last lane takes its place
            // and the others finish alone.
            s[j] = s[kLanes - 1];
            i[j] = i[kLanes - 1];
            end[j] = end[kLanes - 1];
            total[j] = total[kLanes - 1];
            which[j] = which[kLanes - 1];
            lanes = kLanes - 1;
        }
    }
    for (size_t j = 0; j < lanes; j++)
        finish(j);
}

u32 CPackedFrame::CopyFrom(const CPackedFrame& other) {
    if (&other == this) return 1;
    u8* copy = nullptr;
    if (other.packedSize) {
        copy = new (std::nothrow) u8[other.packedSize];
        if (!copy) {
            ReportOutOfMemory("copy the frame");
            return 0;
        }
        std::memcpy(copy, other.data, other.packedSize);
    }
    SetData(copy, nullptr);
    packedSize = other.packedSize;
    rawSize = other.rawSize;
    reserved = 0;
    return 1;
}

void CPackedFrame::TakePicture(CPackedFrame& other) {
    if (&other == this) return;
    // The block's reference moves with the bytes: other's is handed over,
    // not taken again.
    if (block)
        block->Release();
    else
        delete[] data;
    data = other.data;
    block = other.block;
    packedSize = other.packedSize;
    rawSize = other.rawSize;
    reserved = 0;
    other.data = nullptr;
    other.block = nullptr;
    other.packedSize = other.rawSize = 0;
}

u8* CPackedFrame::UnpackToTemporary(u32 width, u32 height) const {
    size_t n = size_t(width) * height;
    u8* temp = new (std::nothrow) u8[n ? n : 1];
    if (!temp) {
        ReportOutOfMemory("convert the frame");
        return nullptr;
    }
    // A stream shorter than the picture leaves paper, not old memory.
    u64 produced = 0;
    MeasureStream(data, packedSize, &produced);
    if (produced < n) std::memset(temp + produced, 127, n - produced);
    Unpack(temp, n);
    return temp;
}

FrameRef FrameRef::Make() {
    CPackedFrame* f = new (std::nothrow) CPackedFrame;
    if (!f) ReportOutOfMemory("add a frame");
    return FrameRef(f);
}
