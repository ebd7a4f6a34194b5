// The benchmark program: runs the benchmarks, or one job in a process of its
// own when it was started for that (bench/fresh_process.h).
#include <benchmark/benchmark.h>

#include "bench/fresh_process.h"

int main(int argc, char** argv) {
    int status = 0;
    if (RunFreshProcessJob(argc, argv, &status)) return status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
