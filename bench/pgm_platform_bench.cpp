// CRC routines of the programmer, each beside memcpy of the same bytes (the memory
// bandwidth the CRC cannot beat) and zlib's crc32 of the same bytes (the baseline).
#include "asherbyl.h"
#include "asherbyl_test.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The generator starts from the fixed seed 1, so two calls with the same length return the same
// bytes: rows of one size work on identical input, run after run.
std::vector<unsigned char> make_data(std::size_t n)
{
    std::vector<unsigned char> v(n);
    std::mt19937 rng(1);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

void BM_memcpy(benchmark::State& state)
{
    const auto src = make_data(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Nothing reads dst afterwards, so without this pair the compiler could drop the copy: the
        // first lets the pointer escape, the second makes the written bytes count as observed.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_zlib_crc32(benchmark::State& state)
{
    const auto src = make_data(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, src.data(), static_cast<uInt>(src.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_crc16_modbus(benchmark::State& state)
{
    const auto src = make_data(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ASHERBYL::calculate_crc16(src.data(), 0, 8ull * src.size(), 0xFFFF, 0xA001));
    // The routine takes its length in bits (8 times the bytes), but throughput is counted in
    // bytes, as in the memcpy and zlib rows.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_crc16_unaligned_range(benchmark::State& state)
{
    // A range of 8n bits that starts at bit 3 ends at bit 8n + 2, inside byte n, hence one byte
    // more than the size: for n = 65536, bits 3 to 524290 need 65537 bytes.
    const auto src = make_data(static_cast<std::size_t>(state.range(0)) + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ASHERBYL::calculate_crc16(src.data(), 3, 8ull * static_cast<std::uint64_t>(state.range(0)), 0xFFFF, 0xA001));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_crc32_lsb(benchmark::State& state)
{
    const auto src = make_data(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ASHERBYL::lsb_calculate_crc32(src.data(), 0, 8ull * src.size(), 0, 0xC8DF352F, false, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The lookup-table path that processors without carry-less multiplication take.
void BM_crc16_modbus_tables(benchmark::State& state)
{
    // Set before the shared row body runs its whole loop and cleared after it, so that rows run
    // later do not inherit the setting.
    asherbyl_test_crc_tables_only(true);
    BM_crc16_modbus(state);
    asherbyl_test_crc_tables_only(false);
}

void BM_crc32_lsb_tables(benchmark::State& state)
{
    asherbyl_test_crc_tables_only(true);
    BM_crc32_lsb(state);
    asherbyl_test_crc_tables_only(false);
}

}  // namespace

// Each function gets the same two sizes, 65536 and 16777216 bytes, so rows compare size by size.
BENCHMARK(BM_memcpy)->Arg(1 << 16)->Arg(16 << 20);
BENCHMARK(BM_zlib_crc32)->Arg(1 << 16)->Arg(16 << 20);
BENCHMARK(BM_crc16_modbus)->Arg(1 << 16)->Arg(16 << 20);
BENCHMARK(BM_crc16_unaligned_range)->Arg(1 << 16)->Arg(16 << 20);
BENCHMARK(BM_crc32_lsb)->Arg(1 << 16)->Arg(16 << 20);
BENCHMARK(BM_crc16_modbus_tables)->Arg(1 << 16)->Arg(16 << 20);
BENCHMARK(BM_crc32_lsb_tables)->Arg(1 << 16)->Arg(16 << 20);
