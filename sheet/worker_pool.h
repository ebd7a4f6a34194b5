// A few threads kept for work that splits into independent parts (the bands
// of the composite). They are started the first time they are needed and
// sleep on a condition variable between jobs, so an idle program never wakes
// for them.
#pragma once
#include <cstddef>
#include <functional>

class WorkerPool {
  public:
    // The pool the renderer and the file readers share: the calling thread
    // and a helper for every other processor this process may use, up to
    // seven.
    static WorkerPool& Shared();

    // The processors this process may use: those its affinity allows,
    // fewer where its control group's quota gives it less time (at least 1).
    static unsigned UsableProcessors();
    // The processors a control group's cpu.max ("quota period", or "max
    // period") gives: the quota over the period, rounded up; 0 for no
    // limit, or for a line that says nothing sound.
    static unsigned ProcessorsOfQuota(const char* cpuMax);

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
    // The same begun on the helpers alone: the caller goes on with other
    // work and calls Wait, which takes the parts no helper has taken yet and
    // returns when all have returned. One job at a time: Run and Start
    // first wait for a job started before. Without helpers the parts run
    // within Start.
    void Start(size_t parts, std::function<void(size_t)> part);
    void Wait();

  private:
    void Begin(size_t parts, const std::function<void(size_t)>* part);
    struct Shared_;
    Shared_* state;
};
