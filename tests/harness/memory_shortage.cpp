#include "tests/harness/memory_shortage.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {
// 0: no shortage.
std::atomic<size_t> refuseFrom{0};
std::atomic<size_t> refused{0};
// Allocations of the shortage's size still to be served before it begins.
std::atomic<size_t> served{0};
// Refusals still to come once it has begun; SIZE_MAX: no end.
std::atomic<size_t> toRefuse{SIZE_MAX};
} // namespace

// The program asks for its large buffers with nothrow new[]; this one is
// linked in with MemoryShortage. The memory itself comes from the usual new[],
// so every delete[] (and a sanitizer's bookkeeping) stays as it is.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    // No allocator here serves more than 2^40 bytes at once, and the address
    // sanitizer's new[] below would end the process rather than throw.
    if (n > (size_t(1) << 40)) return nullptr;
    const size_t from = refuseFrom.load();
    if (from && n >= from) {
        size_t left = served.load();
        while (left && !served.compare_exchange_weak(left, left - 1)) {
        }
        size_t more = left ? 0 : toRefuse.load();
        while (more && more != SIZE_MAX && !toRefuse.compare_exchange_weak(more, more - 1)) {
        }
        if (more) {
            refused++;
            return nullptr;
        }
    }
    try {
        return ::operator new[](n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace harness {

MemoryShortage::MemoryShortage(size_t from, size_t servedFirst, size_t refusals) {
    served = servedFirst;
    toRefuse = refusals ? refusals : SIZE_MAX;
    refuseFrom = from ? from : 1;
}

MemoryShortage::~MemoryShortage() {
    refuseFrom = 0;
    served = 0;
    toRefuse = SIZE_MAX;
}

size_t MemoryShortage::Refused() {
    return refused.load();
}

} // namespace harness
