// Bit-array copies of 100 Mbit: a sub-array taken at bit offset 3 and a concatenation
// at an odd bit position, each beside memcpy of the same number of bytes: a floor (no shift), not
// a peer.
#include "pgmio_jtag_info.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr unsigned BENCH_BITS = 100u * 1000u * 1000u;
constexpr unsigned BENCH_OFFSET = 3;

const PGM_BIT_ARRAY& source()
{
    static std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> v(BENCH_BITS / 8 + 1);
        std::mt19937 rng(7);
        for (auto& b : v)
            b = static_cast<unsigned char>(rng());
        return v;
    }();
    static const PGM_BIT_ARRAY array(BENCH_BITS + BENCH_OFFSET, bytes.data());
    return array;
}

void BM_memcpy_baseline(benchmark::State& state)
{
    const PGM_BIT_ARRAY& src = source();
    std::vector<unsigned char> dst(BENCH_BITS / 8);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(dst.size()));
}
BENCHMARK(BM_memcpy_baseline)->Unit(benchmark::kMillisecond);

// A new owned array of 100 Mbit copied from bit 3 of the source (allocation included,
// as in every sub-array construction).
void BM_sub_array_at_offset_3(benchmark::State& state)
{
    const PGM_BIT_ARRAY& src = source();
    for (auto _ : state)
    {
        PGM_BIT_ARRAY copy(src, BENCH_OFFSET, BENCH_BITS);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(BENCH_BITS / 8));
}
BENCHMARK(BM_sub_array_at_offset_3)->Unit(benchmark::kMillisecond);

// The same bits written into an existing buffer at bit 5 from bit 3 of the source (no
// allocation): the copy loop alone.
void BM_placement_3_to_5(benchmark::State& state)
{
    const PGM_BIT_ARRAY& src = source();
    PGM_BIT_ARRAY dst(BENCH_BITS + 5, 0);
    for (auto _ : state)
    {
        dst.init_array(src.data(), BENCH_OFFSET, 5, BENCH_BITS);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(BENCH_BITS / 8));
}
BENCHMARK(BM_placement_3_to_5)->Unit(benchmark::kMillisecond);
}  // namespace
