// Programming images and flash-map blocks beside memcpy of the same bytes: the checksum of a
// 256 MB image, pair swapping of a 256 MB block, and the bit stitch of about 100 Mbit of frames
// of odd bit sizes.  memcpy is the floor of each (the bytes moved once), not a peer.
#include "bench_page_faults.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_logical_addr_data.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr unsigned long IMAGE_BYTES = 256ul << 20;

const PGMIO_BITFIELD& image()
{
    static const std::unique_ptr<PGMIO_BITFIELD> bitfield = [] {
        auto made = std::make_unique<PGMIO_BITFIELD>("bench", IMAGE_BYTES * 8);
        std::mt19937_64 rng(3);
        unsigned char* p = made->get_base_address();
        for (unsigned long i = 0; i < IMAGE_BYTES; i += 8)
        {
            const std::uint64_t v = rng();
            std::memcpy(p + i, &v, 8);
        }
        return made;
    }();
    return *bitfield;
}

void BM_memcpy_256MB(benchmark::State& state)
{
    const unsigned char* src = image().get_base_address();
    std::vector<unsigned char> dst(IMAGE_BYTES);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src, IMAGE_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_memcpy_256MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

void BM_compute_checksum_256MB(benchmark::State& state)
{
    const PGMIO_BITFIELD& bitfield = image();
    for (auto _ : state)
        benchmark::DoNotOptimize(bitfield.compute_checksum(nullptr, false, 1000, 32));
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_compute_checksum_256MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

// Pairs swapped and swapped back: each iteration reorders the 256 MB once.
void BM_change_endian_pairs_256MB(benchmark::State& state)
{
    PGMIO_LOGICAL_ADDR_DATA block(0, 0xFFFFFFFFu, image().get_base_address(), IMAGE_BYTES * 8, IMAGE_BYTES * 8,
                                  "bench", 0, 0, false, false, false);
    bool forward = true;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(block.change_endian(forward ? 3 : 0));
        forward = !forward;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_change_endian_pairs_256MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

// About 100 Mbit in frames of odd bit sizes (allocation of the result included).
void BM_bit_stitch_100Mbit(benchmark::State& state)
{
    std::deque<PGMIO_BIT_VECTOR*> frames;
    std::uint64_t total = 0;
    const unsigned char* src = image().get_base_address();
    for (unsigned i = 0; total < 100'000'000ull; ++i)
    {
        const unsigned bits = 8191 + 2 * (i % 7);
        auto* frame = new PGMIO_BIT_VECTOR(bits, false, PGMIO_CORE_FRAME);
        std::memcpy(frame->get_base_address(), src + total / 8, (bits + 7) / 8);
        frames.push_back(frame);
        total += bits;
    }
    for (auto _ : state)
    {
        std::unique_ptr<PGMIO_BIT_VECTOR> joined(PGMIO_BIT_VECTOR::bit_stitch(frames));
        benchmark::DoNotOptimize(joined->get_base_address());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(total / 8));
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
}
BENCHMARK(BM_bit_stitch_100Mbit)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

// memcpy of the same 12.5 MB into a new buffer, the stitch's baseline.
void BM_memcpy_100Mbit_new_buffer(benchmark::State& state)
{
    bench_fresh_buffer_memcpy(state, image().get_base_address(), 100'000'000 / 8);
}
BENCHMARK(BM_memcpy_100Mbit_new_buffer)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);
}  // namespace
