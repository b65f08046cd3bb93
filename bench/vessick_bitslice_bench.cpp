// Page images: pgmio_create_bitslice_page_data on one lane of 1, 4, 16, 64 and 256 MB (so that
// a step away from linear shows) and on eight lanes of 16 MB each, each beside memcpy of the
// same bytes into a buffer reused across iterations, in the same run: the floor (the bytes moved
// once, no reordering, no page to fault in), not a peer.  The library makes each page image in
// memory it keeps from call to call, as the reused buffer is kept; a floor that faulted in a
// fresh buffer each time would be one the library runs far under.  "faults" counts the page
// faults per call of the one-lane rows and their floors.  The floor of each size is also the
// linearity reference of the one-lane rows: linear is a "ms/MB" that rises over the sizes no
// more than this copy's own (the caches and memory), with no fault step.
#include "bench_page_faults.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_conversion_writer.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_options.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{
constexpr std::size_t MB = 1024 * 1024;
constexpr std::size_t FRAME_BYTES = 64 * 1024;

struct PAGE
{
    std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;
    std::vector<std::deque<PGMIO_BIT_VECTOR*>> lanes;
    PAGE(unsigned n_lanes, std::size_t bytes_per_lane) : lanes(n_lanes)
    {
        for (unsigned i = 0; i < n_lanes; ++i)
            for (std::size_t done = 0; done < bytes_per_lane; done += FRAME_BYTES)
            {
                owned.push_back(std::make_unique<PGMIO_BIT_VECTOR>(8 * FRAME_BYTES, false, PGMIO_CORE_FRAME));
                unsigned char* d = owned.back()->get_base_address();
                for (std::size_t b = 0; b < FRAME_BYTES; ++b)
                    d[b] = static_cast<unsigned char>((b * 131 + i * 17 + done) >> 3);
                lanes[i].push_front(owned.back().get());
            }
    }
};

void bitslice(benchmark::State& state, unsigned n_lanes, std::size_t bytes_per_lane)
{
    PAGE page(n_lanes, bytes_per_lane);
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    PGMIO_CCF setup(FIO_PATH("/tmp/bench/design.pof"), "NONE", &options, n_lanes, 1);
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        PGMIO_LOGICAL_ADDR_DATA* block = nullptr;
        pgmio_create_bitslice_page_data(page.lanes, &block, setup, false, 0);
        benchmark::DoNotOptimize(block->get_data());
        delete block;
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, n_lanes * bytes_per_lane);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * n_lanes * bytes_per_lane);
}

void copy(benchmark::State& state, std::size_t bytes)
{
    std::vector<unsigned char> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

void bitslice_sizes(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 4, 16, 64, 256})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
}

// The floor and the linearity reference: memcpy into a buffer reused across iterations.
void BM_reused_buffer_memcpy(benchmark::State& state)
{
    const std::size_t bytes = std::size_t(state.range(0)) * MB;
    const std::vector<unsigned char> src(bytes, 0x5A);
    bench_reused_buffer_memcpy(state, src.data(), bytes);
}

void BM_bitslice_one_lane(benchmark::State& state) { bitslice(state, 1, std::size_t(state.range(0)) * MB); }
void BM_bitslice_eight_lanes_16mb(benchmark::State& state) { bitslice(state, 8, 16 * MB); }
void BM_memcpy_128mb(benchmark::State& state) { copy(state, 128 * MB); }
}  // namespace

// The warm-up keeps the first touch of the page's frames out of the repetitions.
BENCHMARK(BM_bitslice_one_lane)->Apply(bitslice_sizes);
BENCHMARK(BM_bitslice_eight_lanes_16mb)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_memcpy_128mb)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
BENCHMARK(BM_reused_buffer_memcpy)->Apply(bitslice_sizes);
