// checksum_words over a 16 MB image (both byte orders) beside memcpy of the same bytes into a
// buffer made once: the goal is at least half memcpy's rate.
#include "flashprog.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr std::size_t BYTES = 16u << 20;

const std::vector<std::uint8_t>& image()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> out(BYTES);
        for (std::size_t i = 0; i < BYTES; ++i)
            out[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
        return out;
    }();
    return bytes;
}

void BM_checksum_words(benchmark::State& state)
{
    const auto& bytes = image();
    const bool big_endian = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(checksum_words(bytes.data(), static_cast<std::uint32_t>(BYTES), big_endian));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BYTES);
}
BENCHMARK(BM_checksum_words)->Arg(0)->Arg(1);

void BM_memcpy(benchmark::State& state)
{
    const auto& bytes = image();
    std::vector<std::uint8_t> copy(BYTES);
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BYTES);
}
BENCHMARK(BM_memcpy);
}  // namespace
