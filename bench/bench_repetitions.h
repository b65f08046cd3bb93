// A row's own repetition count that gives way to the run's: Google Benchmark lets a count set
// on a row override --benchmark_repetitions, so a row set to repeat five times would ignore the
// count a run asks for.  bench_default_repetitions sets the row's count only when the run asks
// for none, on its command line or in BENCHMARK_REPETITIONS; rows registered with a count use it
// (->Apply(bench_repetitions<5>)).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Whether this run asks for a repetition count of its own.  Rows are registered before the
// command line is parsed, so it is read from the process's own.
inline bool bench_repetitions_asked()
{
    static const bool asked = [] {
        const char* environment = std::getenv("BENCHMARK_REPETITIONS");
        if (environment != nullptr && *environment != '\0')
            return true;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t at = 0; at < line.size(); at = line.find('\0', at) + 1)
        {
            if (line.compare(at, 24, "--benchmark_repetitions=") == 0)
                return true;
            if (line.find('\0', at) == std::string::npos)
                break;
        }
        return false;
    }();
    return asked;
}

inline benchmark::internal::Benchmark* bench_default_repetitions(benchmark::internal::Benchmark* row, int count)
{
    return bench_repetitions_asked() ? row : row->Repetitions(count);
}

template <int COUNT>
void bench_repetitions(benchmark::internal::Benchmark* row)
{
    bench_default_repetitions(row, COUNT);
}
