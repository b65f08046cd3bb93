// The timing store's hot paths beside plain standard-library maps doing the same work.
//
// Registry: 50,000 distinct nodes, then 1,000,000 atoms each mapped onto one of them
// (add_dtm_node) and looked up again (get_dtm_node).  Baseline: std::unordered_map<unsigned, int>
// from atom id to index plus a pointer-to-index map, the same two steps.
// Records: 200,000 delay records inserted into one table and found again, beside
// std::unordered_map<uint64_t, TIS_DELAY_WRAPPER> keyed by the same packed keys.
// Netlist difference: two netlists of 200,000 trees (a root and one destination each) in
// shuffled order, a tenth of them changed, compared by netlist_differ; beside two std::sort of
// as many 64-bit keys.  Goal: within 3x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "tis_delay_map.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_manager_impl.h"
#include "tis_re_delay_tree_netlist.h"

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

constexpr unsigned TREE_COUNT = 200000;

// Trees of gids 0 .. TREE_COUNT - 1; with `changed`, every tenth destination enters another port.
std::vector<std::unique_ptr<TIS_RE_DELAY_TREE_NODE>> new_trees(bool changed)
{
    std::vector<std::unique_ptr<TIS_RE_DELAY_TREE_NODE>> trees;
    trees.reserve(TREE_COUNT);
    for (unsigned gid = 0; gid < TREE_COUNT; ++gid)
    {
        auto root = std::make_unique<TIS_FPGA_RE_DELAY_TREE_NODE>(gid, static_cast<CDB_RE_TYPE>(3), nullptr, nullptr);
        root->set_as_src();
        auto* leaf = new TIS_FPGA_RE_DELAY_TREE_NODE(gid + TREE_COUNT, static_cast<CDB_RE_TYPE>(4), nullptr, nullptr);
        leaf->set_as_dest();
        leaf->set_iterm_type(static_cast<DB_INPUT_PORT_TYPE>(changed && gid % 10 == 0 ? 5 : 4));
        root->add_child(leaf);
        trees.push_back(std::move(root));
    }
    return trees;
}

std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> shuffled_netlist(
    const std::vector<std::unique_ptr<TIS_RE_DELAY_TREE_NODE>>& trees, std::mt19937& random)
{
    std::vector<TIS_RE_DELAY_TREE_NODE*> order;
    for (const auto& tree : trees)
        order.push_back(tree.get());
    std::shuffle(order.begin(), order.end(), random);
    auto netlist = std::make_unique<TIS_RE_DELAY_TREE_NETLIST>(false);
    for (TIS_RE_DELAY_TREE_NODE* tree : order)
        netlist->add_tree(tree);
    return netlist;
}

void BM_netlist_differ(benchmark::State& state)
{
    const auto old_trees = new_trees(false);
    const auto new_trees_changed = new_trees(true);
    std::mt19937 random(7);
    std::size_t differing = 0;
    for (auto _ : state)
    {
        // Building and releasing the netlists and the result sets stay outside the timing.
        state.PauseTiming();
        auto old_netlist = shuffled_netlist(old_trees, random);
        auto new_netlist = shuffled_netlist(new_trees_changed, random);
        auto first = std::make_unique<std::set<TIS_RE_DELAY_TREE_NODE*>>();
        auto second = std::make_unique<std::set<TIS_RE_DELAY_TREE_NODE*>>();
        state.ResumeTiming();
        old_netlist->netlist_differ(new_netlist.get(), first.get(), second.get());
        differing = first->size() + second->size();
        benchmark::DoNotOptimize(differing);
        state.PauseTiming();
        first.reset();
        second.reset();
        old_netlist.reset();
        new_netlist.reset();
        state.ResumeTiming();
    }
    state.counters["differing"] = static_cast<double>(differing);
}

void BM_two_sorts_of_keys(benchmark::State& state)
{
    std::vector<std::uint64_t> keys(TREE_COUNT);
    for (unsigned i = 0; i < TREE_COUNT; ++i)
        keys[i] = (static_cast<std::uint64_t>(i) << 32) | 4u;
    std::mt19937 random(7);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::uint64_t> a = keys;
        std::vector<std::uint64_t> b = keys;
        std::shuffle(a.begin(), a.end(), random);
        std::shuffle(b.begin(), b.end(), random);
        state.ResumeTiming();
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}

BENCHMARK(BM_store_add_and_get_dtm_node)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_add_and_get)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_delay_table_insert_and_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_records_insert_and_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_netlist_differ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_two_sorts_of_keys)->Unit(benchmark::kMillisecond);
