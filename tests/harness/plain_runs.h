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

// How a picture ends: a run (or a literal) of `length` bytes that starts
// `room` bytes before the end, the bytes after it in literals.
struct Ending {
    bool literal;
    uint32_t length;
    uint32_t room;
};

// Records of the lengths where a fast decoder is likely to change how it
// writes (whole 16-byte blocks, up to 64 and 256 bytes) and on either side
// of them, each ending a picture exactly, or with the room left before the
// end one byte short of, on or one byte past the next such step: a multiple
// of 16 for a literal, 64 and then 256 for a run. Runs first.
inline std::vector<Ending> Endings() {
    std::vector<Ending> out;
    auto around = [&](bool literal, uint32_t length, uint32_t step) {
        out.push_back({literal, length, length});
        for (uint32_t room : {step - 1, step, step + 1})
            if (step && room > length) out.push_back({literal, length, room});
    };
    for (uint32_t c : {0, 1, 2, 16, 17, 63, 64, 65, 128, 255, 256, 257, 258, 300})
        around(false, c, c <= 64 ? 64 : c <= 256 ? 256 : c + 1);
    for (uint32_t l : {0, 1, 15, 16, 17, 31, 32, 33, 127})
        around(true, l, l ? (l + 15) / 16 * 16 : 16);
    return out;
}

// Streams of pictures of raw bytes, one for each of `endings`, written
// record by record. Their middles hold between them runs of every length
// below that fits (one after the other, across the pictures, as many
// times as they fit), each after a literal of the next of the lengths
// below; what is left between the middle and the ending is one run, or
// several of the longest.
inline std::vector<std::vector<uint8_t>>
EdgePictures(uint32_t raw, const std::vector<Ending>& endings, uint32_t seed) {
    static const uint32_t runs[] = {0,   1,   2,   3,   15,  16,  17,   31,   32,   33,
                                    63,  64,  65,  127, 128, 129, 255,  256,  257,  258,
                                    260, 270, 300, 511, 512, 513, 1000, 4096, 32767};
    static const uint32_t literals[] = {0,  1,  2,  15, 16, 17, 31,  32, 33,
                                        47, 48, 49, 63, 64, 65, 126, 127};
    constexpr size_t kRuns = sizeof runs / sizeof runs[0];
    constexpr size_t kLiterals = sizeof literals / sizeof literals[0];
    std::mt19937 rng(seed);
    std::vector<std::vector<uint8_t>> out;
    size_t nextRun = 0, nextLiteral = 0;
    for (const Ending& e : endings) {
        std::vector<uint8_t> s;
        auto literal = [&](uint32_t n) {
            s.push_back(uint8_t(128 + n));
            for (uint32_t k = 0; k < n; k++)
                s.push_back(uint8_t(rng()));
        };
        auto run = [&](uint32_t n) {
            s.insert(s.end(), {uint8_t(n >> 8), uint8_t(n), uint8_t(rng())});
        };
        uint32_t left = raw - e.room;
        // A length that fits no picture at all is passed over.
        for (size_t tries = 0; tries < kRuns; tries++) {
            const uint32_t r = runs[nextRun % kRuns], l = literals[nextLiteral % kLiterals];
            if (r + l > left) {
                if (r + l <= raw - e.room) break;
                nextRun++;
                continue;
            }
            literal(l);
            run(r);
            left -= r + l;
            nextRun++;
            nextLiteral++;
            tries = 0;
        }
        for (; left; left -= left < 32767 ? left : 32767)
            run(left < 32767 ? left : 32767);
        if (e.literal)
            literal(e.length);
        else
            run(e.length);
        for (uint32_t after = e.room - e.length; after; after -= after < 127 ? after : 127)
            literal(after < 127 ? after : 127);
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace plain_runs
