// Packet compression of a synthetic page of 1 to 256 MB beside zlib level 1 on the same bytes (its
// peer), its decompression beside zlib's, each with a new object per page (fresh output memory)
// and with one object reused, and flash-loader packetizing of a 64 MB page beside
// memcpy into a reused and into a new buffer (floors, not peers).  On
// input without runs (literal-class and nibble-class blocks in turn) the compressor beside the
// byte walk from every segment start that finding each next run used to take.
#include "bench_page_faults.h"
#include "pgmio_adv_dynamic_cmp.h"
#include "pgmio_adv_dynamic_cmp_scan.h"
#include "pgmio_bit_vector.h"
#include "pgmio_f2p.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr std::size_t PAGE_BYTES = 256u << 20;
constexpr std::size_t PACKETIZED_BYTES = 64u << 20;

// Zero and 0xFF runs, sparse-nibble frames, repeated values and some random spans.
const std::vector<unsigned char>& page()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> v;
        v.reserve(PAGE_BYTES);
        std::mt19937 rng(11);
        while (v.size() < PAGE_BYTES)
        {
            const unsigned pick = rng() % 10;
            const std::size_t len = 16 + rng() % 2000;
            if (pick < 3)
                v.insert(v.end(), len, 0x00);
            else if (pick < 4)
                v.insert(v.end(), len, 0xFF);
            else if (pick < 7)
                for (std::size_t i = 0; i < len; ++i)
                    v.push_back(static_cast<unsigned char>(rng() % 6 == 0 ? 1u << (rng() % 8) : 0));
            else if (pick < 9)
                for (std::size_t i = 0; i < len / 8; ++i)
                    v.insert(v.end(), 3 + rng() % 6, static_cast<unsigned char>(rng()));
            else
                for (std::size_t i = 0; i < len / 4; ++i)
                    v.push_back(static_cast<unsigned char>(rng()));
        }
        v.resize(PAGE_BYTES);
        return v;
    }();
    return bytes;
}

// The first 1, 4, 16, 64 or 256 MB of the page, so that a step away from linear shows; the
// warm-up keeps the first touch of the buffers out of the repetitions.
std::size_t page_bytes(const benchmark::State& state)
{
    return std::size_t(state.range(0)) << 20;
}

void cmp_bench_sizes(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 4, 16, 64, 256})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
}

// The objects of one page size that the reused figures keep across repetitions (the library
// warms up only a run's first repetition, and one iteration of 256 MB fills a repetition): the
// page packed, a compressor of the page and a decompressor of the packed page, each made and
// run once before its first timed call.  Dropped when the next size is asked for.
struct CMP_BENCH_SIZE
{
    explicit CMP_BENCH_SIZE(std::size_t n)
        : bytes(n), compressor(page().data(), static_cast<std::uint32_t>(n), false),
          decompressor(nullptr, 0, false)
    {
        compressor.compress_data();
        packed.assign(compressor.get_output_data(), compressor.get_output_data() + compressor.get_output_data_size());
        decompressor.set_input_data_and_size(packed.data(), static_cast<std::uint32_t>(packed.size()));
        decompressor.decompress_data();
    }
    std::size_t bytes;
    std::vector<unsigned char> packed;
    PGMIO_ADV_DYNAMIC_CMP compressor;
    PGMIO_ADV_DYNAMIC_CMP decompressor;
};

CMP_BENCH_SIZE& cmp_bench_size(const benchmark::State& state)
{
    static std::unique_ptr<CMP_BENCH_SIZE> current;
    const std::size_t n = page_bytes(state);
    if (current == nullptr || current->bytes != n)
    {
        current.reset();
        current = std::make_unique<CMP_BENCH_SIZE>(n);
    }
    return *current;
}

void BM_zlib_compress2_level1(benchmark::State& state)
{
    const auto& src = page();
    const std::size_t n = page_bytes(state);
    std::vector<unsigned char> dst(compressBound(n));
    for (auto _ : state)
    {
        uLongf out_n = dst.size();
        compress2(dst.data(), &out_n, src.data(), n, 1);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_zlib_compress2_level1)->Apply(cmp_bench_sizes);

void BM_packet_compress(benchmark::State& state, bool four_byte)
{
    const auto& src = page();
    const std::size_t n = page_bytes(state);
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        PGMIO_ADV_DYNAMIC_CMP cmp(src.data(), static_cast<std::uint32_t>(n), four_byte);
        cmp.compress_data();
        benchmark::DoNotOptimize(cmp.get_output_data());
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, n);
    state.SetBytesProcessed(state.iterations() * int64_t(n));
}
BENCHMARK_CAPTURE(BM_packet_compress, byte_mode, false)->Apply(cmp_bench_sizes);
BENCHMARK_CAPTURE(BM_packet_compress, four_byte_mode, true)->Apply(cmp_bench_sizes);

// One compressor for every page: its output memory is reused (BM_packet_compress makes a new
// one per page, whose output is fresh memory).
void BM_packet_compress_reused(benchmark::State& state)
{
    PGMIO_ADV_DYNAMIC_CMP& cmp = cmp_bench_size(state).compressor;
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        cmp.compress_data();
        benchmark::DoNotOptimize(cmp.get_output_data());
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, page_bytes(state));
    state.SetBytesProcessed(state.iterations() * int64_t(page_bytes(state)));
}
BENCHMARK(BM_packet_compress_reused)->Apply(cmp_bench_sizes);

void BM_zlib_uncompress(benchmark::State& state)
{
    const auto& src = page();
    const std::size_t n = page_bytes(state);
    std::vector<unsigned char> packed(compressBound(n));
    uLongf packed_size = packed.size();
    compress2(packed.data(), &packed_size, src.data(), n, 1);
    std::vector<unsigned char> out(n);
    for (auto _ : state)
    {
        uLongf out_n = out.size();
        uncompress(out.data(), &out_n, packed.data(), packed_size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_zlib_uncompress)->Apply(cmp_bench_sizes);

// One decompressor for every page: its output memory is reused.
void BM_packet_decompress(benchmark::State& state)
{
    PGMIO_ADV_DYNAMIC_CMP& cmp = cmp_bench_size(state).decompressor;
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        cmp.decompress_data();
        benchmark::DoNotOptimize(cmp.get_output_data());
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, page_bytes(state));
    state.SetBytesProcessed(state.iterations() * int64_t(page_bytes(state)));
}
BENCHMARK(BM_packet_decompress)->Apply(cmp_bench_sizes);

// A new decompressor per page: its output is fresh memory every time (beside
// BM_memcpy_page_new_buffer, the floor of a fresh buffer).
void BM_packet_decompress_new_object(benchmark::State& state)
{
    const std::vector<unsigned char>& packed = cmp_bench_size(state).packed;
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        PGMIO_ADV_DYNAMIC_CMP cmp(packed.data(), static_cast<std::uint32_t>(packed.size()), false);
        cmp.decompress_data();
        benchmark::DoNotOptimize(cmp.get_output_data());
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, page_bytes(state));
    state.SetBytesProcessed(state.iterations() * int64_t(page_bytes(state)));
}
BENCHMARK(BM_packet_decompress_new_object)->Apply(cmp_bench_sizes);

// memcpy into a reused buffer: the linearity reference of the rows of several sizes (linear is a
// "ms/MB" that rises over the sizes no more than this copy's own, with no fault step).
void BM_memcpy_page(benchmark::State& state)
{
    bench_reused_buffer_memcpy(state, page().data(), page_bytes(state));
}
BENCHMARK(BM_memcpy_page)->Apply(cmp_bench_sizes);

// memcpy into a buffer allocated (and first touched) in the loop, as every new frame is.
void BM_memcpy_page_new_buffer(benchmark::State& state)
{
    bench_fresh_buffer_memcpy(state, page().data(), page_bytes(state));
}
BENCHMARK(BM_memcpy_page_new_buffer)->Apply(cmp_bench_sizes);

// The page as one frame, packetized (a new frame of the page plus its headers).
void BM_packetize_page(benchmark::State& state)
{
    const auto& src = page();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::deque<PGMIO_BIT_VECTOR*> list;
        auto* frame = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(PACKETIZED_BYTES * 8), false, PGMIO_CORE_FRAME);
        std::memcpy(frame->get_base_address(), src.data(), PACKETIZED_BYTES);
        list.push_back(frame);
        state.ResumeTiming();
        PGMIO_F2P::packetize_bitstream(list);
        benchmark::DoNotOptimize(list.front()->get_base_address());
        state.PauseTiming();
        delete list.front();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(PACKETIZED_BYTES));
}
BENCHMARK(BM_packetize_page)->Unit(benchmark::kMillisecond);

// 16 bytes without a zero nibble, then 16 of nibble class, repeated; no two neighbours equal.
std::vector<unsigned char> alternating_blocks(std::size_t size)
{
    static const unsigned char literal[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x12,
                                              0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9A};
    static const unsigned char nibble[16] = {0x01, 0, 0x02, 0, 0x03, 0, 0x04, 0, 0x05, 0, 0x06, 0, 0x07, 0, 0x08, 0};
    std::vector<unsigned char> v;
    while (v.size() < size)
    {
        v.insert(v.end(), literal, literal + 16);
        v.insert(v.end(), nibble, nibble + 16);
    }
    v.resize(size);
    return v;
}

void BM_packet_compress_alternating(benchmark::State& state)
{
    const auto src = alternating_blocks(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        PGMIO_ADV_DYNAMIC_CMP cmp(src.data(), static_cast<std::uint32_t>(src.size()), false);
        cmp.compress_data();
        benchmark::DoNotOptimize(cmp.get_output_data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(src.size()));
}
BENCHMARK(BM_packet_compress_alternating)->Arg(64 << 10)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// The scans alone as they were made before: a byte walk from every block start to the end.
void BM_byte_walk_scans_alternating(benchmark::State& state)
{
    const auto src = alternating_blocks(static_cast<std::size_t>(state.range(0)));
    const auto n = static_cast<std::uint32_t>(src.size());
    for (auto _ : state)
    {
        for (std::uint32_t s = 0; s < n; s += 16)
            benchmark::DoNotOptimize(pgmio_scan_for_run_direct(src.data(), n, s, false));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(src.size()));
}
BENCHMARK(BM_byte_walk_scans_alternating)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);
}  // namespace
