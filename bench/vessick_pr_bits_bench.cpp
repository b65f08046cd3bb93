// PR bitstream generator hot paths beside memcpy of the same bytes: the serialisation of 64 MB
// of data instructions into one bit vector, the AND of two 64 MB frame lists, the skippable test
// over a 64 MB frame list, and the instruction CRC over 4 KB frames.  memcpy is a floor, not a
// peer (the 4 KB copy stays in the L1 cache); the serialisation, which makes a new bit vector
// each time, is set beside memcpy into a fresh buffer ("faults" counts the pages each takes),
// the in-place rows beside memcpy into a reused one; the CRC's peer is zlib's crc32 of the same
// frame.  The 64 MB rows take a warm-up run that is not reported (the fixture's first touch).
#include "bench_page_faults.h"
#include "pgmio_bit_vector.h"
#include "pgmio_pr_bits.h"
#include "pgmio_pr_test_world.h"
#include "pgmio_pr_util.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr std::size_t k_total = 64u << 20;
constexpr std::uint32_t k_frame = 4096;
constexpr std::size_t k_frames = k_total / k_frame;

struct BENCH_PR
{
    pr_test::PR_FIXTURE fx{44};
    std::unique_ptr<PGMIO_PR_BITS> bits{new PGMIO_PR_BITS(fx.element.get(), fx.ccf.get())};
    PGMIO_PR_BV_LIST ones, other;
    std::vector<unsigned char> src, dst;
    BENCH_PR() : src(k_total, 0x5A), dst(k_total)
    {
        std::vector<unsigned char> body(k_frame, 0xA5);
        for (std::size_t i = 0; i < k_frames; ++i)
        {
            PGMIO_PR_INST inst({INST_OR, NON_W4, REG}, 0, false);
            inst.encode_data(body.data(), k_frame, std::uint32_t(i));
            bits->m_pr_inst_list.push_back(inst);
            ones.m_bv_list.push_back(new PGMIO_BIT_VECTOR(8ul * k_frame, true, PGMIO_CORE_FRAME));
            other.m_bv_list.push_back(new PGMIO_BIT_VECTOR(8ul * k_frame, true, PGMIO_CORE_FRAME));
        }
    }
};

BENCH_PR& bench()
{
    static BENCH_PR b;
    return b;
}

void BM_pr_create_bv_from_inst_list_64MB(benchmark::State& state)
{
    BENCH_PR& b = bench();
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        std::unique_ptr<PGMIO_BIT_VECTOR> bv(
            b.bits->create_bv_from_inst_list(b.bits->m_pr_inst_list.begin(), b.bits->m_pr_inst_list.end()));
        benchmark::DoNotOptimize(bv.get());
    }
    bench_count_faults(state, faults);
    state.SetBytesProcessed(state.iterations() * int64_t(k_total));
}
BENCHMARK(BM_pr_create_bv_from_inst_list_64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);

void BM_pr_bitwise_and_64MB(benchmark::State& state)
{
    BENCH_PR& b = bench();
    for (auto _ : state)
    {
        b.ones.bitwise_op(&b.other, BITWISE_AND);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(k_total));
}
BENCHMARK(BM_pr_bitwise_and_64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);

void BM_pr_is_frame_skippable_64MB(benchmark::State& state)
{
    BENCH_PR& b = bench();
    for (auto _ : state)
    {
        std::size_t skippable = 0;
        for (const PGMIO_BIT_VECTOR* frame : b.ones.m_bv_list)
            skippable += b.bits->is_frame_skippable(frame, INST_AND);
        benchmark::DoNotOptimize(skippable);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(k_total));
}
BENCHMARK(BM_pr_is_frame_skippable_64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);

void BM_pr_memcpy_64MB(benchmark::State& state)
{
    BENCH_PR& b = bench();
    for (auto _ : state)
    {
        std::memcpy(b.dst.data(), b.src.data(), k_total);
        benchmark::DoNotOptimize(b.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(k_total));
}
BENCHMARK(BM_pr_memcpy_64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);

// The peer of the serialisation, which makes a new 64 MB bit vector each time: memcpy into a
// fresh buffer, its pages faulted in by the copy.
void BM_pr_fresh_buffer_memcpy_64MB(benchmark::State& state)
{
    bench_fresh_buffer_memcpy(state, bench().src.data(), k_total);
}
BENCHMARK(BM_pr_fresh_buffer_memcpy_64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);

void BM_pr_calculate_crc_4KB(benchmark::State& state)
{
    std::vector<std::uint32_t> words(k_frame / 4 + 1, 0x12345678);
    words.back() = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pgmio_pr_calculate_crc(words.data(), unsigned(words.size()), false));
    state.SetBytesProcessed(state.iterations() * int64_t(k_frame));
}
BENCHMARK(BM_pr_calculate_crc_4KB);

void BM_pr_zlib_crc32_4KB(benchmark::State& state)
{
    std::vector<std::uint32_t> words(k_frame / 4 + 1, 0x12345678);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(words.data()), uInt(k_frame)));
    state.SetBytesProcessed(state.iterations() * int64_t(k_frame));
}
BENCHMARK(BM_pr_zlib_crc32_4KB);

void BM_pr_memcpy_4KB(benchmark::State& state)
{
    std::vector<unsigned char> src(k_frame, 0x5A), dst(k_frame);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), k_frame);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(k_frame));
}
BENCHMARK(BM_pr_memcpy_4KB);
}  // namespace
