// Bytes eight at a time, for the loops over packed streams and sheets.
#pragma once
#include <cstring>

#include "shell/types.h"

inline u64 Load64(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}

// v in each of the eight bytes.
inline u64 Splat8(u8 v) {
    return 0x0101010101010101ull * v;
}
