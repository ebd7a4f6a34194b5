// A raw 8-bit pixel buffer sized by what it must hold. It converts to u8*,
// so code indexes it and passes it on like a plain array, and it knows its
// size, so every writer into it can be bounded.
#pragma once
#include <cstddef>
#include <memory>

#include "shell/types.h"

class PixelBuffer {
  public:
    operator u8*() { return bytes.get(); }
    operator const u8*() const { return bytes.get(); }
    u8* data() { return bytes.get(); }
    const u8* data() const { return bytes.get(); }
    size_t size() const { return count; }
    void Fill(u8 value);
    // Allocates n bytes filled with value into replacement, leaving this
    // buffer as it is; false when memory ran out.
    static bool Allocate(size_t n, u8 value, PixelBuffer& replacement);
    // The same with the bytes left unset, for a buffer whose every byte is
    // written before it is read. Debug builds fill it with kUnsetMark.
    static bool AllocateUnset(size_t n, PixelBuffer& replacement);
    static constexpr u8 kUnsetMark = 0x2A;
    void Swap(PixelBuffer& other) {
        bytes.swap(other.bytes);
        std::swap(count, other.count);
    }

  private:
    std::unique_ptr<u8[]> bytes;
    size_t count = 0;
};
