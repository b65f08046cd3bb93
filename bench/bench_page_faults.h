// Page faults per iteration: what fresh memory costs a benchmark (one minor fault per 4 KB page,
// one per 2 MB in huge pages).  Take bench_page_faults() before the timed loop and hand it to
// bench_count_faults() after it; the counter "faults" is the average per iteration.  Also the
// floor that a path making a new image is read against, a fresh buffer and a copy into it, and
// the linearity reference of the scaling rows: a copy into a buffer reused across iterations,
// whose cost per MB rises with size only as the caches and memory do.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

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

// Milliseconds per MB of `bytes` per iteration, the counter "ms/MB": rows of several sizes
// compare at a glance (linear is flat, as far as the reused-buffer copy of the same sizes is).
inline void bench_count_ms_per_mb(benchmark::State& state, std::size_t bytes)
{
    state.counters["ms/MB"] = benchmark::Counter(double(state.iterations()) * double(bytes) / double(1 << 20) / 1e3,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// memcpy of `bytes` from `src` each iteration, into a fresh buffer each time or into one kept
// across iterations (its pages faulted in once, before the timed loop); counts faults, ms/MB and
// bytes.
inline void bench_buffer_memcpy(benchmark::State& state, const unsigned char* src, std::size_t bytes, bool fresh)
{
    std::unique_ptr<unsigned char[]> kept;
    if (!fresh)
    {
        kept.reset(new unsigned char[bytes]);
        std::memset(kept.get(), 0, bytes);
    }
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        const std::unique_ptr<unsigned char[]> new_buffer(fresh ? new unsigned char[bytes] : nullptr);
        unsigned char* dst = fresh ? new_buffer.get() : kept.get();
        std::memcpy(dst, src, bytes);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, bytes);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// The linearity reference of `bytes`: a copy into a buffer reused across iterations.
inline void bench_reused_buffer_memcpy(benchmark::State& state, const unsigned char* src, std::size_t bytes)
{
    bench_buffer_memcpy(state, src, bytes, false);
}

// The floor of a new image of `bytes`: each iteration a fresh buffer, its pages faulted in by
// the copy.
inline void bench_fresh_buffer_memcpy(benchmark::State& state, const unsigned char* src, std::size_t bytes)
{
    bench_buffer_memcpy(state, src, bytes, true);
}
