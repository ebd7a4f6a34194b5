// The packed-frame unpacking checked against the plain decoder, for the fuzz
// targets. The unpacker is told a destination of exactly the size asked
// for; every byte of it starts different from the byte the plain decoding
// puts there, so a byte left unwritten is always found, and a guard past
// what the unpacker may write, in the same allocation, must come through
// untouched (past the guard the sanitizer sees any write). Each stream is
// unpacked twice, into other starting bytes and another guard each time, so
// a write into the guard is found whatever it writes.
#pragma once
#include <cstring>
#include <memory>

#include "sheet/packed_frame.h"
#include "tests/harness/plain_runs.h"

namespace unpack_check {

// Longer than any write past the end of a record could reach; a whole
// number of words.
constexpr size_t kGuard = 256;

struct Unpacked {
    bool unpacked = false;     // what Unpack returned
    plain_runs::Decoded plain; // what the plain decoding gave
};

// Whether the n bytes from p all hold b. One library compare of the bytes
// with their neighbours: quick also where the build checks every access.
inline bool AllAre(const uint8_t* p, size_t n, uint8_t b) {
    return n == 0 || (p[0] == b && std::memcmp(p, p + 1, n - 1) == 0);
}

// Unpacks frame into capacity bytes. Traps when the two unpackings answer
// differently, when a byte the stream gives within capacity differs from
// the plain decoding's though the unpacking succeeded, or when a byte past
// the picture changed: past capacity, and within it past both the
// picture's size (rawSize) and what the stream gives.
inline Unpacked Unpack(const CPackedFrame& frame, size_t capacity) {
    // Both buffers in words, so that the starting bytes are made a word at
    // a time.
    const size_t words = (capacity + 7) / 8;
    static std::vector<uint64_t> plainWords;
    plainWords.resize(words);
    uint8_t* const plain = reinterpret_cast<uint8_t*>(plainWords.data());
    Unpacked u;
    u.plain = plain_runs::Decode(frame.data, frame.packedSize, plain, capacity);
    const size_t given = u.plain.produced < capacity ? size_t(u.plain.produced) : capacity;
    size_t untouched = frame.rawSize > given ? frame.rawSize : given;
    if (untouched > capacity) untouched = capacity;
    const size_t total = words * 8 + kGuard;
    std::unique_ptr<uint64_t[]> buffer(new uint64_t[total / 8]);
    uint8_t* const dest = reinterpret_cast<uint8_t*>(buffer.get());
    for (int pass = 0; pass < 2; pass++) {
        const uint8_t flip = pass ? 0x55 : 0xFF, guard = pass ? 0x5A : 0xA5;
        for (size_t w = 0; w < given / 8; w++)
            buffer[w] = plainWords[w] ^ (0x0101010101010101ull * flip);
        for (size_t i = given / 8 * 8; i < given; i++)
            dest[i] = uint8_t(plain[i] ^ flip);
        std::memset(dest + given, guard, total - given);
        const bool unpacked = frame.Unpack(dest, capacity) != 0;
        if (pass && unpacked != u.unpacked) __builtin_trap();
        u.unpacked = unpacked;
        if (unpacked && given && std::memcmp(dest, plain, given) != 0) __builtin_trap();
        if (!AllAre(dest + untouched, total - untouched, guard)) __builtin_trap();
    }
    return u;
}

// A picture of size bytes: its stream decodes plainly to exactly that many,
// and unpacking it into exactly that many succeeds (with the checks above).
inline void Exactly(const CPackedFrame& frame, size_t size) {
    const Unpacked u = Unpack(frame, size);
    if (!u.unpacked || !u.plain.whole || u.plain.produced != size) __builtin_trap();
}

} // namespace unpack_check
