// A plain decoder of the packed picture format, for checking the program's
// own measuring and unpacking against: one record at a time, every bound
// checked, written from the format alone.
//
//   header 0..127:   run of header * 256 + next byte copies of the byte after
//   header 128..255: literal of the header - 128 bytes that follow
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace plain_runs {

struct Decoded {
    bool whole = true;     // false: a record runs past the end of the stream
    uint64_t produced = 0; // bytes the whole records before any cut one give
};

// Decodes size bytes of stream, writing what fits into out (capacity bytes;
// out may be null when capacity is 0). Counts all that the stream gives,
// also past the capacity.
inline Decoded Decode(const uint8_t* stream, size_t size, uint8_t* out = nullptr,
                      size_t capacity = 0) {
    Decoded d;
    size_t at = 0;
    while (at < size) {
        const unsigned header = stream[at];
        const size_t left = size - at - 1; // bytes after the header
        uint64_t count;
        if (header >= 128) {
            count = header - 128;
            if (left < count) {
                d.whole = false;
                return d;
            }
            if (d.produced < capacity) {
                const uint64_t room = capacity - d.produced;
                std::memcpy(out + d.produced, stream + at + 1, count < room ? count : room);
            }
            at += 1 + count;
        } else {
            if (left < 2) {
                d.whole = false;
                return d;
            }
            count = header * 256u + stream[at + 1];
            if (d.produced < capacity) {
                const uint64_t room = capacity - d.produced;
                std::memset(out + d.produced, stream[at + 2], count < room ? count : room);
            }
            at += 3;
        }
        d.produced += count;
    }
    return d;
}

// A stream of exactly `length` bytes (at least 3, and below raw) that
// decodes to raw bytes, written record by record rather than packed, so
// that its length is the one asked for: literals of every length from 0 to
// 127 and runs of 2, then one run of what is left. In a stream of 131
// bytes or more a record starts one byte before, on or one byte after (as
// `seed` % 3 says) the last place where the longest record, a literal of
// 127 bytes and its header, still fits.
inline std::vector<uint8_t> Stream(uint32_t length, uint32_t raw, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> s;
    uint64_t produced = 0;
    auto fill = [&](uint32_t n) {
        while (n) {
            if (n >= 3 && rng() % 3 == 0) {
                s.insert(s.end(), {0, 2, uint8_t(rng())});
                n -= 3;
                produced += 2;
                continue;
            }
            const uint32_t most = n < 128 ? n : 128;
            const uint32_t take = rng() % 5 == 0 ? most : 1 + rng() % (most < 12 ? most : 12);
            s.push_back(uint8_t(128 + take - 1));
            for (uint32_t k = 1; k < take; k++)
                s.push_back(uint8_t(rng()));
            n -= take;
            produced += take - 1;
        }
    };
    if (length >= 131) fill(length - 129 + seed % 3);
    fill(length - 3 - uint32_t(s.size()));
    const uint64_t rest = raw - produced;
    s.insert(s.end(), {uint8_t(rest >> 8), uint8_t(rest), 127});
    return s;
}

} // namespace plain_runs
