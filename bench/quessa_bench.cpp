// The pin model's queries for every I/O of a model of 2,000 general-purpose I/Os: get_io_mask,
// get_io_type and convert_index, each beside a std::unordered_map look-up of the same keys (the
// baseline; the goal is within 2 times its time).
#include "asmio_pin_model_test_compile.h"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace {

constexpr int IO_COUNT = 2000;

// A compiled model: 2,000 bonded GPIOs (block type 132), an output buffer in each, and the
// conversion of every GPIO to its DQS group (block type 52).
struct BENCH_MODEL
{
    // The order matters: pads, the location map and the atoms go into the compile before the model
    // is built from it, and the model processes the atoms before its masks are copied into the
    // baseline.
    BENCH_MODEL()
    {
        std::vector<std::uint32_t> locations;
        for (int i = 0; i < IO_COUNT; ++i)
        {
            locations.push_back(100000u + static_cast<std::uint32_t>(i));
            compile.pad(i, locations.back(), true);
        }
        compile.gid_map(132, locations);
        for (int i = 0; i < IO_COUNT; ++i)
            atoms.push_back(compile.atom(CDB_ATOM_KIND_IO_OBUF, DEV_ELEMENT_IO_OUTPUT_BUFFER, DEV_PHYS_IMPL_DEFAULT));
        model = compile.build(14);
        ASMDB_SETTING_STREAMS streams;
        for (int i = 0; i < IO_COUNT; ++i)
        {
            // The static index tells the model which I/O the atom belongs to, so it has to be set
            // before each process_atom call.
            ASM_MODEL::s_gpio_index = i;
            model->process_atom(atoms[static_cast<std::size_t>(i)], streams);
            // Twelve consecutive GPIOs share a group: 0 to 11 give 0, 25 gives 2 and the last,
            // 1999, gives 166.
            model->m_conversion_map_cache[132][52][i] = i / 12;
        }
        // The index is static and outlives this loop, so it is put back to -1 rather than left at
        // 1999.
        ASM_MODEL::s_gpio_index = -1;
        for (int i = 0; i < IO_COUNT; ++i)
        {
            PIN_MODEL::ASMIO_IO_USAGE_MASK mask;
            model->get_io_mask(block(132), i, mask);
            // Taken from the model's own answer, so both mask rows deliver the same values.
            masks[i] = mask;
            usages[atoms[static_cast<std::size_t>(i)]] = PIN_MODEL::ASMIO_OBUF;
            conversions[i] = i / 12;
        }
    }

    // Declared before the model, so it is destroyed after the model that was built from it.
    COMPILE compile;
    std::vector<CDB_ATOM_NODE*> atoms;
    std::unique_ptr<TEST_PIN_MODEL> model;
    std::unordered_map<std::int32_t, PIN_MODEL::ASMIO_IO_USAGE_MASK> masks;
    std::unordered_map<const CDB_ATOM_NODE*, USAGE> usages;
    std::unordered_map<std::int32_t, std::int32_t> conversions;
};

// Built on the first call and then shared by all rows; each row calls this before its timed loop,
// which keeps construction out of the figures.
BENCH_MODEL& bench_model()
{
    static BENCH_MODEL m;
    return m;
}

void BM_get_io_mask(benchmark::State& state)
{
    BENCH_MODEL& m = bench_model();
    PIN_MODEL::ASMIO_IO_USAGE_MASK mask;
    for (auto _ : state)
        for (int i = 0; i < IO_COUNT; ++i)
        {
            m.model->get_io_mask(block(132), i, mask);
            benchmark::DoNotOptimize(mask);
        }
    // One iteration makes 2,000 queries, so 10 iterations count as 20,000 items and the rate is
    // per query.
    state.SetItemsProcessed(state.iterations() * IO_COUNT);
}
BENCHMARK(BM_get_io_mask);

void BM_mask_hash_map(benchmark::State& state)
{
    BENCH_MODEL& m = bench_model();
    PIN_MODEL::ASMIO_IO_USAGE_MASK mask;
    for (auto _ : state)
        for (int i = 0; i < IO_COUNT; ++i)
        {
            // The mask is copied out, as get_io_mask fills its output argument; at() would throw
            // on a missing key instead of inserting one.
            mask = m.masks.at(i);
            benchmark::DoNotOptimize(mask);
        }
    state.SetItemsProcessed(state.iterations() * IO_COUNT);
}
BENCHMARK(BM_mask_hash_map);

void BM_get_io_type(benchmark::State& state)
{
    BENCH_MODEL& m = bench_model();
    for (auto _ : state)
        for (CDB_ATOM_NODE* atom : m.atoms)
        {
            // Reset for each atom, so a result left by the previous query cannot pass for this
            // one's.
            USAGE usage = PIN_MODEL::ASMIO_USAGE_END;
            m.model->get_io_type(atom, usage);
            benchmark::DoNotOptimize(usage);
        }
    state.SetItemsProcessed(state.iterations() * IO_COUNT);
}
BENCHMARK(BM_get_io_type);

void BM_io_type_hash_map(benchmark::State& state)
{
    BENCH_MODEL& m = bench_model();
    for (auto _ : state)
        for (CDB_ATOM_NODE* atom : m.atoms)
        {
            USAGE usage = m.usages.at(atom);
            benchmark::DoNotOptimize(usage);
        }
    state.SetItemsProcessed(state.iterations() * IO_COUNT);
}
BENCHMARK(BM_io_type_hash_map);

void BM_convert_index(benchmark::State& state)
{
    BENCH_MODEL& m = bench_model();
    for (auto _ : state)
        for (int i = 0; i < IO_COUNT; ++i)
            benchmark::DoNotOptimize(m.model->convert_index(i, block(132), block(52)));
    state.SetItemsProcessed(state.iterations() * IO_COUNT);
}
BENCHMARK(BM_convert_index);

void BM_convert_hash_map(benchmark::State& state)
{
    BENCH_MODEL& m = bench_model();
    for (auto _ : state)
        for (int i = 0; i < IO_COUNT; ++i)
            benchmark::DoNotOptimize(m.conversions.at(i));
    state.SetItemsProcessed(state.iterations() * IO_COUNT);
}
BENCHMARK(BM_convert_hash_map);

}  // namespace
