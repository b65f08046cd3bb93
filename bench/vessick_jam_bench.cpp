// STAPL array compression beside zlib level 9, and the engine's bit copy beside memcpy.
#include "pgmio_jam.h"
#include "pgmio_jtag_unified_engine.h"
#include "par_test.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Times two pairs of routines outside their set-up, with each rate counted in uncompressed or
// copied bytes so that the two of a pair compare directly. The compressor inputs are built from
// fixed seeds on first use and kept, so both compressors get the same bytes for inputs 0 and 1.
// The processor count is set before the STAPL loop and put back to 0 after it.
constexpr std::size_t SIZE = 16u << 20;

const std::vector<unsigned char>& input(bool random)
{
    static const std::vector<unsigned char> frames = [] {
        std::mt19937 rng(3);
        std::vector<unsigned char> data(SIZE, 0);
        for (std::size_t i = 0; i < SIZE; ++i)
        {
            // Each 4096 bytes hold 1800 zeros, then 1200 bytes of which about one in 16 has a
            // single bit set, then 1096 bytes copied from 700 back. The copy starts at offset 3000
            // and reads from 2300, so it stays inside its own frame.
            if (i % 4096 < 1800)
                data[i] = 0;
            else if (i % 4096 < 3000)
                data[i] = (rng() % 16 == 0) ? static_cast<unsigned char>(1u << (rng() % 8)) : 0;
            else
                data[i] = data[i - 700];
        }
        return data;
    }();
    static const std::vector<unsigned char> noise = [] {
        std::mt19937 rng(5);
        std::vector<unsigned char> data(SIZE);
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        return data;
    }();
    return random ? noise : frames;
}

// Random bytes with, every 2 KiB, a stretch of one word repeated: four or five bytes long, so
// that the matches there are cut to a length that is no multiple of three.
const std::vector<unsigned char>& short_periods()
{
    static const std::vector<unsigned char> data = [] {
        std::mt19937 rng(9);
        std::vector<unsigned char> d(SIZE);
        for (std::size_t i = 0; i < SIZE; ++i)
        {
            const std::size_t period = 4 + (i / 2048) % 2;
            // With period 4, bytes 0 to 1903 of the block are random and 1904 to 2047 repeat the
            // last four. With period 5 the repeat starts at 1905.
            d[i] = i % 2048 < 1900 + period ? static_cast<unsigned char>(rng()) : d[i - period];
        }
        return d;
    }();
    return data;
}

// Input 0 frames, 1 random bytes, 2 short periods; on every processor of the machine, or on
// one (the serial compressor, the baseline of the others).
void BM_stapl_compress(benchmark::State& state)
{
    const auto& in = state.range(0) == 2 ? short_periods() : input(state.range(0) != 0);
    par_test_set_num_processors(static_cast<int>(state.range(1)));
    std::vector<unsigned char> out(in.size() + 100 + in.size() / 10);
    for (auto _ : state)
    {
        unsigned n = pgmio_stapl_compress(in.data(), static_cast<unsigned>(in.size()), out.data(),
                                          static_cast<unsigned>(in.size()), SVF_JAM_2);
        benchmark::DoNotOptimize(n);
    }
    par_test_set_num_processors(0);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

void BM_zlib_level9(benchmark::State& state)
{
    const auto& in = input(state.range(0) != 0);
    std::vector<unsigned char> out(compressBound(in.size()));
    for (auto _ : state)
    {
        // compress2 reads n as the room in out and overwrites it with the compressed length, so
        // each pass sets it again.
        uLongf n = out.size();
        compress2(out.data(), &n, in.data(), in.size(), 9);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

constexpr unsigned long BITS = 100000000ul;

void BM_copy_bits_offset3(benchmark::State& state)
{
    // From offset 3 the last source bit is 100000002, in byte 12500000, just past BITS / 8 bytes;
    // the extra bytes cover it.
    std::vector<char> src(BITS / 8 + 2, 0x5A);
    std::vector<char> dst(BITS / 8 + 2);
    for (auto _ : state)
    {
        // The positions go in by address, so each pass makes them anew.
        unsigned long s = 3;
        unsigned long d = 0;
        PGMIO_JTAG_UNI_ENGINE::copy_bits(dst.data(), &d, src.data(), &s, BITS);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BITS / 8));
}

void BM_memcpy_same_bytes(benchmark::State& state)
{
    std::vector<char> src(BITS / 8 + 2, 0x5A);
    std::vector<char> dst(BITS / 8 + 2);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), BITS / 8);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(BITS / 8));
}

}  // namespace

// Wall time is used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_stapl_compress)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_zlib_level9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_copy_bits_offset3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpy_same_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
