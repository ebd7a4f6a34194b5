// The worker threads: every part of every job runs exactly once, and a job
// returns only when all its parts have, whatever the number of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "sheet/worker_pool.h"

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
