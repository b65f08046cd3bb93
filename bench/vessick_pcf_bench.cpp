// The mapped fuse array of a synthetic 4-Mbit column-wise constant set (4096 columns of 1024
// rows, one JEDEC record per column): the JEDEC buffer mapped forward into the array and
// back, beside a plain loop that moves the same bits one at a time between two buffers.
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr unsigned k_cols = 4096;
constexpr unsigned k_rows = 1024;
constexpr std::uint64_t k_bits = std::uint64_t(k_cols) * k_rows;

std::vector<unsigned char> random_bytes(std::size_t n)
{
    std::mt19937 rng(7);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

struct SET
{
    std::unique_ptr<PGMIO_PCF_FILE_INFO> info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    std::vector<PGMIO_PCF_FILE_INFO*> tree{info.get()};
    PGMIO_PCF_INFO pcf;

    SET()
    {
        info->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, k_cols, k_rows, 1, 0, 0)});
        info->set_n_fields(1);
        auto* jedec = new std::vector<PGMIO_PCF_JEDEC*>();
        for (unsigned c = 0; c < k_cols; ++c)
            jedec->push_back(new PGMIO_PCF_JEDEC(static_cast<std::uint16_t>(c), 0, 1, k_rows, 1, c % 2 == 0 ? 0 : 64));
        info->set_pcf_jedec_list(jedec);
        info->set_n_jedec_fields(k_cols);
        const PGMIO_DEVICE_CONSTANTS device(1, 0, true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        info->set_device_constants(&device);
        pcf.set_tree(&tree);
        if (!pcf.examine_control_file())
            std::abort();
        const std::vector<unsigned char> data = random_bytes(k_bits / 8);
        std::copy(data.begin(), data.end(), pcf.get_jed_buf());
    }
};

void BM_pcf_forward_then_backward(benchmark::State& state)
{
    SET set;
    PGMIO_PCF_MAPPED_DATA& mapped = *set.pcf.get_mapped_tree()->front();
    for (auto _ : state)
    {
        set.pcf.map_forward(mapped);
        set.pcf.map_backward(mapped);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k_bits / 8) * 2);
}
BENCHMARK(BM_pcf_forward_then_backward)->Unit(benchmark::kMillisecond);

// Baseline: the same bits, one at a time, from a buffer into 32-bit words and back.
void BM_bit_loop_baseline(benchmark::State& state)
{
    std::vector<unsigned char> buffer = random_bytes(k_bits / 8);
    std::vector<std::uint32_t> words(k_bits, 0);
    for (auto _ : state)
    {
        for (std::uint64_t p = 0; p < k_bits; ++p)
            words[p] = ((buffer[p >> 3] >> (p & 7)) & 1) != 0 ? (words[p] | 1u) : (words[p] & ~1u);
        benchmark::ClobberMemory();
        for (std::uint64_t p = 0; p < k_bits; ++p)
        {
            const bool v = (words[p] & 1u) != 0;
            buffer[p >> 3] = static_cast<unsigned char>(v ? (buffer[p >> 3] | (1u << (p & 7))) : (buffer[p >> 3] & ~(1u << (p & 7))));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k_bits / 8) * 2);
}
BENCHMARK(BM_bit_loop_baseline)->Unit(benchmark::kMillisecond);
}  // namespace
