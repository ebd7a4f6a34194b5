#include "shell/platform/memory_reserve.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <new>

namespace memory_reserve {

namespace {

std::atomic<bool> installed{false};
// The reserve's mapping; null while it is let go. Worker threads allocate
// too, so the handler may run on any of them.
std::atomic<void*> reserve{nullptr};
std::atomic<size_t> reserveSize{kReserveBytes};
std::atomic<size_t> headroomSize{kHeadroomBytes};

// Address space only: the pages are never touched, so the reserve costs no
// memory while it is held, yet counts against every limit on the process's
// address space or its committed memory.
void* Map(size_t n) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// new calls this when it finds no memory: the first time, the reserve makes
// room and new tries again; after that the allocation fails as usual, with
// the same bad_alloc that new throws when no handler is installed, so
// returning instead would change nothing for the caller. Code in C (SDL, X,
// the GL driver) that reaches new cannot pass it on: the program keeps such
// code from running short in the first place (RoomFor).
void OnAllocationFailure() {
    if (LetGo()) return;
    throw std::bad_alloc();
}

} // namespace

bool Install(size_t reserveBytes, size_t headroomBytes) {
    Remove();
    reserveSize = reserveBytes;
    headroomSize = headroomBytes;
    installed = true;
    std::set_new_handler(OnAllocationFailure);
    return TakeBack();
}

void Remove() {
    if (installed.exchange(false)) {
        std::set_new_handler(nullptr);
        if (void* p = reserve.exchange(nullptr)) munmap(p, reserveSize);
    }
    reserveSize = kReserveBytes;
    headroomSize = kHeadroomBytes;
}

bool Short() {
    return installed && !reserve.load();
}

bool LetGo() {
    void* p = reserve.exchange(nullptr);
    if (!p) return false;
    munmap(p, reserveSize);
    std::printf("Memory is short: the reserve was let go\n");
    std::fflush(stdout);
    return true;
}

bool TakeBack() {
    if (!installed) return true;
    if (reserve.load()) return true;
    // Room for the reserve and as much again: taking it back must not leave
    // the next allocation short at once.
    const size_t n = reserveSize;
    void* p = n * 2 > n ? Map(n * 2) : nullptr;
    if (!p) return false;
    munmap(static_cast<char*>(p) + n, n);
    void* none = nullptr;
    if (!reserve.compare_exchange_strong(none, p)) munmap(p, n);
    return true;
}

bool RoomToGoOn() {
    if (RoomFor(0)) return true;
    LetGo();
    return false;
}

bool RoomFor(size_t bytes) {
    if (Short()) return false;
    const size_t n = headroomSize + bytes;
    if (n < bytes) return false;
    void* probe = Map(n);
    if (!probe) return false;
    munmap(probe, n);
    return true;
}

} // namespace memory_reserve
