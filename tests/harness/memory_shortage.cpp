#include "tests/harness/memory_shortage.h"

#include <atomic>
#include <new>

namespace {
// 0: no shortage.
std::atomic<size_t> refuseFrom{0};
std::atomic<size_t> refused{0};
} // namespace

// The program asks for its large buffers with nothrow new[]; this one is
// linked in with MemoryShortage. The memory itself comes from the usual new[],
// so every delete[] (and a sanitizer's bookkeeping) stays as it is.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    const size_t from = refuseFrom.load();
    if (from && n >= from) {
        refused++;
        return nullptr;
    }
    try {
        return ::operator new[](n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace harness {

MemoryShortage::MemoryShortage(size_t from) {
    refuseFrom = from ? from : 1;
}

MemoryShortage::~MemoryShortage() {
    refuseFrom = 0;
}

size_t MemoryShortage::Refused() {
    return refused.load();
}

} // namespace harness
