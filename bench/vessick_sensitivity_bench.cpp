// SEU sensitivity maps: create_asd_data of a design with 4 regions on a synthetic 100-Mbit CRAM
// (10,000 x 10,000 bits) whose block rectangles cover every bit, beside a loop that ORs four
// CRAM bitmaps of the same size (the least work that touches every region's bits).  Goal: at
// least 100 M marked bits per second per region.
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"

#include "msg_test.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr unsigned ROWS = 10000;
constexpr unsigned COLS = 10000;
constexpr std::uint64_t CRAM_BITS = std::uint64_t(ROWS) * COLS;
constexpr std::size_t CRAM_BYTES = CRAM_BITS / 8;
constexpr int REGIONS = 4;

// Block "T" (100 rows x 10 columns) holds ten 10 x 10 rectangles stacked down its columns and is
// placed on every 100 x 10 tile.  Frames are columns; the ten columns of a tile share a data
// block; every column uses one offset map.
PGMIO_SENSITIVITY_DEFINITION_PCF* definition()
{
    auto* scheme = new PGMIO_SENSITIVITY_SCHEME();
    scheme->m_rows = ROWS;
    scheme->m_cols = COLS;
    PGMIO_SENSITIVITY_BLOCK_DEFINITION tile("T", 100, 10);
    for (int r = 0; r < 100; r += 10)
    {
        PGMIO_SENSITIVITY_RECT rect(r, 0, r + 9, 9);
        tile.add_rect(rect);
    }
    scheme->m_block_definitions.push_back(tile);
    for (unsigned row = 0; row < ROWS; row += 100)
        for (unsigned col = 0; col < COLS; col += 10)
            scheme->m_blocks.emplace_back("T", row, col, row + 99, col + 9);
    auto* def = new PGMIO_SENSITIVITY_DEFINITION_PCF(scheme);
    def->m_frames = COLS;
    def->m_frame_bits = ROWS;
    std::vector<std::int32_t> map(ROWS);
    for (unsigned row = 0; row < ROWS; ++row)
    {
        def->m_bdata_to_boffset.push_back(row);
        map[row] = std::int32_t(row / 10 + 1);
    }
    def->m_offset_map = {map};
    def->m_offset_map_entries = {ROWS / 10 + 1};
    for (unsigned col = 0; col < COLS; ++col)
    {
        def->m_badd_to_asd_frame.push_back(col);
        def->m_badd_to_offset_map.push_back(0);
        def->m_badd_to_data_offset.push_back(std::int32_t(col / 10));
    }
    def->m_sensitivity_data_bytes = (COLS / 10) * ((ROWS / 10 + 1 + 7) / 8);
    return def;
}

// Region r uses one bit in every 8 (a different one per region): every rectangle touches it.
std::vector<unsigned char> mask(int region)
{
    return std::vector<unsigned char>(CRAM_BYTES, static_cast<unsigned char>(1u << (2 * region)));
}

void BM_create_asd_data_100Mbit_4_regions(benchmark::State& state)
{
    MSG_TEST_CAPTURE quiet;
    std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_PCF> def(definition());
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* asd = new PGMIO_ASD_DATA();
        for (int r = 0; r < REGIONS; ++r)
            asd->push_back(new PGMIO_ASD_MASK(mask(r), r + 1));
        std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA> data(pgmio_create_pcf_sensitivity_map_data_for_asd(asd));
        state.ResumeTiming();
        const bool built = def->create_asd_data(data.get(), 1ul);
        benchmark::DoNotOptimize(built);
        if (!built || data->get_region_bit_count(REGIONS - 1) != CRAM_BITS)
            state.SkipWithError("map not built");
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    // Marked bits of one region per second.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(CRAM_BITS));
}
BENCHMARK(BM_create_asd_data_100Mbit_4_regions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_or_four_cram_bitmaps_100Mbit(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> maps;
    for (int r = 0; r < REGIONS; ++r)
        maps.push_back(mask(r));
    std::vector<unsigned char> all(CRAM_BYTES);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < CRAM_BYTES; ++i)
            all[i] = maps[0][i] | maps[1][i] | maps[2][i] | maps[3][i];
        benchmark::DoNotOptimize(all.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(CRAM_BITS));
}
BENCHMARK(BM_or_four_cram_bitmaps_100Mbit)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
