// A few threads kept for work that splits into independent parts (the bands
// of the composite). They are started the first time they are needed and
// sleep on a condition variable between jobs, so an idle program never wakes
// for them.
#pragma once
#include <cstddef>
#include <functional>

class WorkerPool {
  public:
    // The pool the renderer shares: the calling thread and up to three
    // helpers, fewer on a machine with fewer cores.
    static WorkerPool& Shared();

    explicit WorkerPool(size_t helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads that take part in a job: the helpers that could be started
    // and the caller.
    size_t Threads() const;
    // Runs part(i) for every i below parts, spread over the helpers and the
    // calling thread, and returns when all have returned. The parts must not
    // touch each other's data. Not to be called from within a part.
    void Run(size_t parts, const std::function<void(size_t)>& part);

  private:
    struct Shared_;
    Shared_* state;
};
