// The worker threads: every part of every job runs exactly once, and a job
// returns only when all its parts have, whatever the number of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "sheet/worker_pool.h"

#include <sched.h>

TEST(WorkerPool, EveryPartRunsOnceAndIsDoneWhenRunReturns) {
    for (size_t helpers : {0, 1, 3}) {
        WorkerPool pool(helpers);
        EXPECT_EQ(pool.Threads(), helpers + 1);
        // Jobs follow each other closely, so that a helper waking late for
        // one meets the next.
        for (int round = 0; round < 200; round++)
            for (size_t parts : {0, 1, 2, 5, 64}) {
                std::vector<std::atomic<int>> runs(parts);
                for (auto& r : runs)
                    r = 0;
                pool.Run(parts, [&](size_t i) { runs[i]++; });
                for (size_t i = 0; i < parts; i++)
                    ASSERT_EQ(runs[i].load(), 1)
                        << helpers << " helpers, part " << i << " of " << parts;
            }
    }
}

TEST(WorkerPool, AStartedJobIsDoneWhenWaitReturnsAndRunsBeforeTheNext) {
    for (size_t helpers : {0, 1, 3}) {
        WorkerPool pool(helpers);
        for (int round = 0; round < 200; round++) {
            std::vector<std::atomic<int>> runs(37);
            for (auto& r : runs)
                r = 0;
            // The job is a copy the pool keeps: it outlives the caller's.
            {
                std::function<void(size_t)> job = [&runs](size_t i) { runs[i]++; };
                pool.Start(runs.size(), job);
            }
            if (round % 2) {
                pool.Wait();
            } else {
                // A Run waits for the job started before it.
                std::atomic<int> other{0};
                pool.Run(5, [&](size_t) { other++; });
                ASSERT_EQ(other.load(), 5);
            }
            for (size_t i = 0; i < runs.size(); i++)
                ASSERT_EQ(runs[i].load(), 1) << helpers << " helpers, part " << i;
            pool.Wait(); // nothing under way: returns at once
        }
    }
}

// The helpers follow the processors this process may use, not the
// machine's: a process held to one processor works alone.
TEST(WorkerPool, UsesTheProcessorsItsAffinityAndQuotaAllow) {
    cpu_set_t was;
    ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
    int first = 0;
    while (!CPU_ISSET(first, &was))
        first++;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(WorkerPool::UsableProcessors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof was, &was), 0);
    EXPECT_LE(WorkerPool::UsableProcessors(), unsigned(CPU_COUNT(&was)));

    const struct {
        const char* line;
        unsigned processors;
    } quotas[] = {{"max 100000\n", 0},   {"200000 100000\n", 2}, {"150000 100000", 2},
                  {"50000 100000\n", 1}, {"100000 0", 0},        {"", 0},
                  {"x 100000", 0},       {"0 100000", 0},        {"99999999999999 1", 4096}};
    for (auto q : quotas)
        EXPECT_EQ(WorkerPool::ProcessorsOfQuota(q.line), q.processors) << q.line;
    EXPECT_EQ(WorkerPool::ProcessorsOfQuota(nullptr), 0u);
}
