// The timing store's hot paths beside plain standard-library maps doing the same work.
//
// Registry: 50,000 distinct nodes, then 1,000,000 atoms each mapped onto one of them
// (add_dtm_node) and looked up again (get_dtm_node).  Baseline: std::unordered_map<unsigned, int>
// from atom id to index plus a pointer-to-index map, the same two steps.
// Records: 200,000 delay records inserted into one table and found again, beside
// std::unordered_map<uint64_t, TIS_DELAY_WRAPPER> keyed by the same packed keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tis_delay_map.h"
#include "tis_manager_impl.h"

namespace
{
constexpr unsigned NODE_COUNT = 50000;
constexpr unsigned ATOM_COUNT = 1000000;
constexpr unsigned RECORD_COUNT = 200000;

std::vector<DTM_NODE*> new_nodes()
{
    std::vector<DTM_NODE*> nodes(NODE_COUNT);
    for (unsigned i = 0; i < NODE_COUNT; ++i)
        nodes[i] = new DTM_NODE(DTM_MT_LCELL_COMB);
    return nodes;
}

void BM_store_add_and_get_dtm_node(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<DTM_NODE*> nodes = new_nodes();
        auto* store = new TIS_MANAGER_IMPL(0);
        for (unsigned i = 0; i < NODE_COUNT; ++i)
            store->add_dtm_node(nodes[i], 0x80000000u + i, nullptr);
        state.ResumeTiming();
        for (unsigned atom = 0; atom < ATOM_COUNT; ++atom)
            store->add_dtm_node(nodes[(atom * 7919u) % NODE_COUNT], atom, nullptr);
        std::uintptr_t sum = 0;
        for (unsigned atom = 0; atom < ATOM_COUNT; ++atom)
            sum += reinterpret_cast<std::uintptr_t>(store->get_dtm_node(atom));
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        delete store;  // and its nodes
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ATOM_COUNT);
}

void BM_unordered_map_add_and_get(benchmark::State& state)
{
    const std::vector<DTM_NODE*> nodes = new_nodes();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<DTM_NODE*> vector;
        std::unordered_map<const DTM_NODE*, int> node_index;
        std::unordered_map<unsigned, int> director;
        for (unsigned i = 0; i < NODE_COUNT; ++i)
        {
            node_index.emplace(nodes[i], static_cast<int>(vector.size()));
            vector.push_back(nodes[i]);
            director[0x80000000u + i] = static_cast<int>(i);
        }
        state.ResumeTiming();
        for (unsigned atom = 0; atom < ATOM_COUNT; ++atom)
        {
            DTM_NODE* node = nodes[(atom * 7919u) % NODE_COUNT];
            auto found = node_index.find(node);
            int index;
            if (found != node_index.end())
                index = found->second;
            else
            {
                index = static_cast<int>(vector.size());
                vector.push_back(node);
                node_index.emplace(node, index);
            }
            director[atom] = index;
        }
        std::uintptr_t sum = 0;
        for (unsigned atom = 0; atom < ATOM_COUNT; ++atom)
        {
            auto found = director.find(atom);
            sum += found == director.end() ? 0 : reinterpret_cast<std::uintptr_t>(vector[found->second]);
        }
        benchmark::DoNotOptimize(sum);
    }
    for (DTM_NODE* node : nodes)
        delete node;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ATOM_COUNT);
}

void BM_delay_table_insert_and_find(benchmark::State& state)
{
    for (auto _ : state)
    {
        TIS_KEY_TO_DELAY_MAP table;
        TIS_DELAY_WRAPPER record{1e-12f, 2e-12f, 3e-12f, 4e-12f, 1.0f};
        for (unsigned i = 0; i < RECORD_COUNT; ++i)
            table.insert(TIS_DELAY_KEY(0x80000000u + i, i % 64, i % 4), record);
        float sum = 0;
        TIS_DELAY_WRAPPER out;
        for (unsigned i = 0; i < RECORD_COUNT; ++i)
            if (table.find(TIS_DELAY_KEY(0x80000000u + i, i % 64, i % 4), out))
                sum += out.m_rise_delay;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * RECORD_COUNT);
}

void BM_unordered_map_records_insert_and_find(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unordered_map<std::uint64_t, TIS_DELAY_WRAPPER> table;
        TIS_DELAY_WRAPPER record{1e-12f, 2e-12f, 3e-12f, 4e-12f, 1.0f};
        for (unsigned i = 0; i < RECORD_COUNT; ++i)
            table[TIS_DELAY_KEY(0x80000000u + i, i % 64, i % 4).get_key()] = record;
        float sum = 0;
        for (unsigned i = 0; i < RECORD_COUNT; ++i)
        {
            auto found = table.find(TIS_DELAY_KEY(0x80000000u + i, i % 64, i % 4).get_key());
            if (found != table.end())
                sum += found->second.m_rise_delay;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * RECORD_COUNT);
}
}  // namespace

BENCHMARK(BM_store_add_and_get_dtm_node)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_add_and_get)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_delay_table_insert_and_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_records_insert_and_find)->Unit(benchmark::kMillisecond);
