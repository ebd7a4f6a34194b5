// What the hot paths are measured against: the same number of bytes copied
// once per iteration with memcpy, warm or (with `cold`) after the caches
// have been emptied.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/cold_cache.h"
#include "shell/types.h"

inline void MeasureMemcpy(benchmark::State& state, size_t bytes, bool cold = false) {
    std::vector<u8> from(bytes, 127), to(bytes);
    for (auto _ : state) {
        MaybeEvict(state, cold);
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
}
