#include "sheet/pixel_buffer.h"

#include <cstring>
#include <new>

void PixelBuffer::Fill(u8 value) {
    if (count) std::memset(bytes.get(), value, count);
}

bool PixelBuffer::Allocate(size_t n, u8 value, PixelBuffer& replacement) {
    u8* p = new (std::nothrow) u8[n ? n : 1];
    if (!p) return false;
    std::memset(p, value, n);
    replacement.bytes.reset(p);
    replacement.count = n;
    return true;
}
