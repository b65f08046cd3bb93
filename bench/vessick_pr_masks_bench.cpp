// PR mask work over 128 MB beside memcpy of the same bytes into a reused buffer (the floor once
// memory is reused): the byte merge of two mask buffers into a kept output; the image merge of
// two PMSF images under their change masks as the file merge runs it (in the memory of the first
// image, which the merge takes) and as a new image (beside the floors of a fresh buffer and
// memcpy as well: plain, and advised for huge pages as the library's images are); and the AND
// of a strict-preservation mask into an image.
#include "bench_page_faults.h"
#include "pgmio_bitfield.h"
#include "pgmio_image_memory.h"
#include "pgmio_pr_interface.h"
#include "pgmio_pr_interface_test_access.h"
#include "pgmio_pr_mask.h"
#include "pgmio_strict_preservation.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

struct PGMIO_STRICT_PRESERVATION_TEST_ACCESS
{
    static void apply_and_mask(unsigned char* data, const unsigned char* mask, unsigned long size)
    {
        PGMIO_STRICT_PRESERVATION_BITS::apply_and_mask(data, mask, size, "Core");
    }
};

namespace
{
constexpr std::size_t k_total = 128u << 20;

struct BENCH_MASKS
{
    std::vector<unsigned char> a, b, src, dst;
    PGMIO_PR_MASK m1{"a", k_total, 4}, m2{"b", k_total, 4};
    PGMIO_BITFIELD f1{"a", 8ul * k_total}, f2{"b", 8ul * k_total};
    BENCH_MASKS() : a(k_total, 0x0F), b(k_total, 0xF0), src(k_total, 0x5A), dst(k_total)
    {
        std::memset(m1.get_mask_buffer_ptr()->data(), 0x0F, k_total);
        std::memset(m2.get_mask_buffer_ptr()->data(), 0xF0, k_total);
        std::memset(f2.get_base_address(), 0xA5, k_total);
    }
};

BENCH_MASKS& bench()
{
    static BENCH_MASKS b;
    return b;
}

void BM_pr_memcpy_128MB(benchmark::State& state)
{
    BENCH_MASKS& b = bench();
    for (auto _ : state)
    {
        std::memcpy(b.dst.data(), b.src.data(), k_total);
        benchmark::DoNotOptimize(b.dst.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * k_total);
}

void BM_pr_merge_byte_array_128MB(benchmark::State& state)
{
    BENCH_MASKS& b = bench();
    // The output vector is made once, as a caller merging many pairs keeps it; the timing is
    // of the merge into memory already in use.
    auto* merged = new std::vector<unsigned char>(k_total);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PGMIO_PR_INTERFACE_TEST_ACCESS::merge_byte_array(&b.a, &b.b, &merged));
        benchmark::ClobberMemory();
    }
    delete merged;
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * k_total);
}

// The image merge as the file merge runs it: the first image, read and then given up, becomes
// the merged one in its own memory.  Between calls the merged image's bytes are handed back as
// the next first image, untimed; merging them again gives the same bytes and the same work.
void BM_pr_merge_pr_bitfields_128MB(benchmark::State& state)
{
    BENCH_MASKS& b = bench();
    auto first = std::make_unique<PGMIO_BITFIELD>(b.f1);
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        PGMIO_BITFIELD* out = nullptr;
        benchmark::DoNotOptimize(PGMIO_PR_INTERFACE_TEST_ACCESS::merge_pr_bitfields_taking_first(
            &b.m1, &b.m2, std::move(first), &b.f2, &out));
        benchmark::ClobberMemory();
        state.PauseTiming();
        first = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::TAKE_MAIN, std::move(*out));
        delete out;
        state.ResumeTiming();
    }
    bench_count_faults(state, faults);
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * k_total);
}

// The image merge that leaves the first image as it is: a new image each call.
void BM_pr_merge_pr_bitfields_new_image_128MB(benchmark::State& state)
{
    BENCH_MASKS& b = bench();
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        PGMIO_BITFIELD* out = nullptr;
        benchmark::DoNotOptimize(PGMIO_PR_INTERFACE_TEST_ACCESS::merge_pr_bitfields(&b.m1, &b.m2, &b.f1, &b.f2, &out));
        delete out;
    }
    bench_count_faults(state, faults);
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * k_total);
}

// The floor of a new merged image: a fresh buffer, its pages faulted in by the copy.
void BM_fresh_buffer_memcpy_128MB(benchmark::State& state)
{
    bench_fresh_buffer_memcpy(state, bench().src.data(), k_total);
}

// The floor of a new image as the library makes one: fresh memory advised for huge pages
// before the copy faults it in.  Every function answering a new image pays at least this.
void BM_fresh_image_memcpy_128MB(benchmark::State& state)
{
    BENCH_MASKS& b = bench();
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        std::unique_ptr<unsigned char[]> dst(new unsigned char[k_total]);
        pgmio_advise_huge_pages(dst.get(), k_total);
        std::memcpy(dst.get(), b.src.data(), k_total);
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    bench_count_faults(state, faults);
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * k_total);
}

void BM_sp_apply_and_mask_128MB(benchmark::State& state)
{
    BENCH_MASKS& b = bench();
    for (auto _ : state)
    {
        PGMIO_STRICT_PRESERVATION_TEST_ACCESS::apply_and_mask(b.dst.data(), b.a.data(), k_total);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * k_total);
}
}  // namespace

// The warm-up keeps the first touch of the shared buffers out of every repetition.
BENCHMARK(BM_pr_memcpy_128MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_pr_merge_byte_array_128MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_pr_merge_pr_bitfields_128MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_pr_merge_pr_bitfields_new_image_128MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_fresh_buffer_memcpy_128MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_fresh_image_memcpy_128MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_sp_apply_and_mask_128MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
