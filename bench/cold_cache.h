// Cold-cache measurement: between timed iterations a buffer larger than the
// last-level cache is written, so the next iteration finds none of its data
// (packed frames, buffers, tables) in any cache.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/types.h"

inline void EvictCaches() {
    static std::vector<u8> big = [] {
        long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
        if (l3 <= 0) l3 = 64L << 20;
        // Twice the cache the system reports, at least 64 MB, at most 256 MB
        // (a virtual machine may report the whole host's cache).
        const size_t bytes = std::clamp<size_t>(size_t(l3) * 2, 64u << 20, 256u << 20);
        return std::vector<u8>(bytes, 1);
    }();
    static u8 pass = 0;
    pass++;
    for (size_t i = 0; i < big.size(); i += 64)
        big[i] = pass;
    benchmark::ClobberMemory();
}

// Runs before each timed iteration when the benchmark's `cold` argument is
// 1; the eviction itself is not timed.
inline void MaybeEvict(benchmark::State& state, bool cold) {
    if (!cold) return;
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
}
