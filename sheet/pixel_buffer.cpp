#include "sheet/pixel_buffer.h"

#include <cstring>
#include <new>

void PixelBuffer::Fill(u8 value) {
    if (count) std::memset(bytes.get(), value, count);
}

bool PixelBuffer::Allocate(size_t n, u8 value, PixelBuffer& replacement) {
    if (!AllocateUnset(n, replacement)) return false;
    std::memset(replacement.bytes.get(), value, n);
    return true;
}

bool PixelBuffer::AllocateUnset(size_t n, PixelBuffer& replacement) {
    // Default-initialised: a large block stays untouched, and costs no page,
    // until it is written.
    u8* p = new (std::nothrow) u8[n ? n : 1];
    if (!p) return false;
#ifndef NDEBUG
    // Debug builds mark the bytes, so that a read before the first write
    // shows as wrong pixels rather than as paper left by chance.
    std::memset(p, kUnsetMark, n);
#endif
    replacement.bytes.reset(p);
    replacement.count = n;
    return true;
}
