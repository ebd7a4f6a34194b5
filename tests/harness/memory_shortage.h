// Memory that runs out on purpose: while a MemoryShortage lives, every
// nothrow array allocation of at least its size answers null, as a full
// memory would, and everything smaller is served as usual. Given a number of
// allocations to serve first, it runs out only after that many of that size:
// a shortage that begins partway through an action. Given a number to
// refuse, it refuses only that many and serves the rest again: a shortage
// that comes and goes.
#pragma once
#include <cstddef>

namespace harness {

class MemoryShortage {
  public:
    // refusals 0: every one from then on.
    explicit MemoryShortage(size_t from, size_t servedFirst = 0, size_t refusals = 0);
    ~MemoryShortage();
    MemoryShortage(const MemoryShortage&) = delete;
    MemoryShortage& operator=(const MemoryShortage&) = delete;
    // How many allocations were refused so far.
    static size_t Refused();
};

} // namespace harness
