// Page faults per iteration: what fresh memory costs a benchmark (one minor fault per 4 KB page,
// one per 2 MB in huge pages).  Take bench_page_faults() before the timed loop and hand it to
// bench_count_faults() after it; the counter "faults" is the average per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

// Minor page faults of the process so far.
inline long bench_page_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

inline void bench_count_faults(benchmark::State& state, long before)
{
    state.counters["faults"] =
        benchmark::Counter(double(bench_page_faults() - before), benchmark::Counter::kAvgIterations);
}
