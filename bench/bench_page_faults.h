// Page faults per iteration: what fresh memory costs a benchmark (one minor fault per 4 KB page,
// one per 2 MB in huge pages).  Take bench_page_faults() before the timed loop and hand it to
// bench_count_faults() after it; the counter "faults" is the average per iteration.  Also the
// floor that a path making a new image is read against, a fresh buffer and a copy into it, and
// the linearity reference of the scaling rows: a copy into a buffer reused across iterations,
// whose cost per MB rises with size only as the caches and memory do.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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

// A buffer of fresh pages, mapped anew for each object and unmapped with it, so that every size
// faults its pages in when first written (one fault per 4 KB page, or per 2 MB with `huge`,
// asked for in transparent huge pages as the library asks for its new images).  A buffer from
// the heap is fresh only above the allocator's mapping threshold, which moves up once a large
// block is freed: below it the same pages come back already faulted in.  data() is null for
// no bytes and when the mapping fails.
class BENCH_FRESH_BUFFER
{
public:
    explicit BENCH_FRESH_BUFFER(std::size_t bytes, bool huge = false) : m_bytes(bytes)
    {
        if (bytes == 0)
            return;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        m_data = static_cast<unsigned char*>(p);
        if (huge)
            madvise(p, bytes, MADV_HUGEPAGE);
    }
    ~BENCH_FRESH_BUFFER()
    {
        if (m_data != nullptr)
            munmap(m_data, m_bytes);
    }
    BENCH_FRESH_BUFFER(const BENCH_FRESH_BUFFER&) = delete;
    BENCH_FRESH_BUFFER& operator=(const BENCH_FRESH_BUFFER&) = delete;
    unsigned char* data() const { return m_data; }

private:
    unsigned char* m_data = nullptr;
    std::size_t m_bytes;
};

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
        const BENCH_FRESH_BUFFER new_buffer(fresh ? bytes : 0);
        unsigned char* dst = fresh ? new_buffer.data() : kept.get();
        if (dst == nullptr && bytes != 0)
        {
            state.SkipWithError("no memory");
            break;
        }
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

// First use, reported apart from the repetitions.  A row whose first run pays a set-up or
// first-touch cost (its world made, the page cache filled, the allocator's pools grown) takes a
// warm-up run that is not reported (MinWarmUpTime); where a user pays that cost too, the row
// times the body of each iteration through this object, which keeps the very first iteration's
// time of the row named `row` (that of the warm-up) and reports it in every repetition as the
// counter "first_use_ms".
class BENCH_FIRST_USE
{
public:
    BENCH_FIRST_USE(benchmark::State& state, const std::string& row)
        : m_state(state), m_first(first_uses().emplace(row, -1.0).first->second)
    {
    }
    ~BENCH_FIRST_USE()
    {
        if (m_first >= 0)
            m_state.counters["first_use_ms"] = m_first;
    }
    BENCH_FIRST_USE(const BENCH_FIRST_USE&) = delete;
    BENCH_FIRST_USE& operator=(const BENCH_FIRST_USE&) = delete;

    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop()
    {
        if (m_first < 0)
            m_first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    static std::map<std::string, double>& first_uses()
    {
        static std::map<std::string, double> rows;
        return rows;
    }
    benchmark::State& m_state;
    double& m_first;
    std::chrono::steady_clock::time_point m_start;
};
