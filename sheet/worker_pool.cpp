#include "sheet/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

struct WorkerPool::Shared_ {
    std::mutex lock;
    std::condition_variable wake, finished;
    std::vector<std::thread> helpers;
    // The job under way: a new generation wakes the helpers.
    const std::function<void(size_t)>* part = nullptr;
    size_t parts = 0;
    std::function<void(size_t)> started; // the job Start began, kept for its helpers
    bool running = false;                // a job is under way (caller's thread only)
    std::atomic<size_t> nextPart{0};
    size_t busyHelpers = 0;
    unsigned generation = 0;
    bool stopping = false;

    // Takes parts until none is left.
    void Work(const std::function<void(size_t)>& job, size_t count) {
        for (size_t i = nextPart.fetch_add(1); i < count; i = nextPart.fetch_add(1))
            job(i);
    }

    void HelperLoop() {
        unsigned seen = 0;
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            // A helper that woke after its job ended waits for the next.
            if (!part) continue;
            const std::function<void(size_t)>* job = part;
            const size_t count = parts;
            busyHelpers++;
            hold.unlock();
            Work(*job, count);
            hold.lock();
            if (--busyHelpers == 0) finished.notify_one();
        }
    }
};

unsigned WorkerPool::ProcessorsOfQuota(const char* line) {
    if (!line) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long quota = std::strtoull(line, &end, 10);
    if (end == line || errno || *end != ' ') return 0; // "max", or nothing sound
    const char* periodAt = end + 1;
    const unsigned long long period = std::strtoull(periodAt, &end, 10);
    if (end == periodAt || errno || period == 0 || quota == 0) return 0;
    const unsigned long long n = (quota + period - 1) / period;
    return n > 4096 ? 4096u : unsigned(n);
}

namespace {

// The first line of a small system file, or "".
std::string FirstLine(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return "";
    char line[512];
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return got ? line : "";
}

// The processors the quota of this process's control group gives (the
// unified hierarchy's cpu.max, else the older cpu controller's pair of
// files); 0 for none.
unsigned QuotaProcessors() {
    std::string group;
    if (std::FILE* f = std::fopen("/proc/self/cgroup", "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "0::", 3) == 0) {
                group = line + 3;
                while (!group.empty() && (group.back() == '\n' || group.back() == '/'))
                    group.pop_back();
            }
        std::fclose(f);
    }
    for (const std::string& at : {"/sys/fs/cgroup" + group, std::string("/sys/fs/cgroup")}) {
        const unsigned n = WorkerPool::ProcessorsOfQuota(FirstLine(at + "/cpu.max").c_str());
        if (n) return n;
    }
    const std::string quota = FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    const std::string period = FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (quota.empty() || period.empty() || quota[0] == '-') return 0;
    std::string both = quota.substr(0, quota.find('\n')) + " " + period;
    return WorkerPool::ProcessorsOfQuota(both.c_str());
}

} // namespace

unsigned WorkerPool::UsableProcessors() {
    unsigned n = std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        n = unsigned(CPU_COUNT(&set));
    const unsigned quota = QuotaProcessors();
    if (quota && quota < n) n = quota;
    return n ? n : 1;
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool([] {
        const unsigned usable = UsableProcessors();
        return size_t(std::min(usable - 1, 7u));
    }());
    return pool;
}

WorkerPool::WorkerPool(size_t helpers) : state(new Shared_) {
    for (size_t i = 0; i < helpers; i++) {
        try {
            state->helpers.emplace_back([s = state] { s->HelperLoop(); });
        } catch (const std::system_error&) {
            break; // the threads started so far serve
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->stopping = true;
    }
    state->wake.notify_all();
    for (std::thread& t : state->helpers)
        t.join();
    delete state;
}

size_t WorkerPool::Threads() const {
    return state->helpers.size() + 1;
}

void WorkerPool::Run(size_t parts, const std::function<void(size_t)>& part) {
    Wait();
    if (parts == 0) return;
    if (parts == 1 || state->helpers.empty()) {
        for (size_t i = 0; i < parts; i++)
            part(i);
        return;
    }
    Begin(parts, &part);
    Wait();
}

void WorkerPool::Start(size_t parts, std::function<void(size_t)> part) {
    Wait();
    if (parts == 0) return;
    if (state->helpers.empty()) {
        for (size_t i = 0; i < parts; i++)
            part(i);
        return;
    }
    state->started = std::move(part);
    Begin(parts, &state->started);
}

void WorkerPool::Begin(size_t parts, const std::function<void(size_t)>* part) {
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->part = part;
        state->parts = parts;
        state->nextPart = 0;
        state->generation++;
    }
    state->running = true;
    state->wake.notify_all();
}

void WorkerPool::Wait() {
    if (!state->running) return;
    state->Work(*state->part, state->parts);
    // The parts are all taken; wait for the helpers still inside one, and
    // for any helper that woke late to see that nothing is left.
    std::unique_lock<std::mutex> hold(state->lock);
    state->finished.wait(hold, [&] { return state->busyHelpers == 0; });
    state->part = nullptr;
    hold.unlock();
    state->running = false;
    state->started = nullptr;
}
