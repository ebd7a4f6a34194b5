// Whole files as bytes, and little-endian numbers read out of them, for the
// tests that take stored files apart.
#pragma once
#include <string>
#include <vector>

#include "shell/types.h"
#include "tests/harness/harness.h"

namespace filereq_test {

using Bytes = std::vector<u8>;

inline u32 GetU32(const Bytes& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
inline Bytes ReadAll(const std::string& path) {
    std::string s = harness::ReadFile(path);
    return Bytes(s.begin(), s.end());
}
inline void WriteAll(const std::string& path, const Bytes& b) {
    harness::WriteFile(path, std::string(b.begin(), b.end()));
}

} // namespace filereq_test
