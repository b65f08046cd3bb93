// The timing store's hot paths beside plain standard-library maps doing the same work.
//
// Registry: 50,000 distinct nodes, then 1,000,000 atoms each mapped onto one of them
// (add_dtm_node, the director sized for the atoms first as a run sizes it from its netlist) and
// looked up again (get_dtm_node).  Goal: at least 5 M atoms per second, at steady state and
// cold (BM_store_cold_in_fresh_process: the first pass of a fresh process, CPU time).
// Baseline: std::unordered_map<unsigned, int> from atom id to index, sized the same way, plus a
// pointer-to-index map: the same two steps.
// Records: 200,000 delay records inserted into one table and found again, beside
// std::unordered_map<uint64_t, TIS_DELAY_WRAPPER> keyed by the same packed keys.
// Netlist difference: two netlists of 200,000 trees (a root and one destination each) in
// shuffled order, a tenth of them changed, compared by netlist_differ; beside two std::sort of
// as many 64-bit keys.  Goal: within 3x.
// Logic-cell visits: 100,000 visits of the group-A calculator over 50 configurations, each one
// found in the device's key multimap, beside the delay computation alone (the util's two passes
// over the working copies) for the same atoms.  Goal: within 2x.  The same visits with 20,000
// configurations in the multimap: goal within 1.5x of the run with 50.
// Group-C IC-table indices: 10,000 queries on a 100 x 100 die (clock-pin, PLL, quadrant and
// transceiver-row rules), beside std::unordered_map<uint64_t, int> lookups of the same answers.
// Goal: within 4x.  Group-C IP-to-IP delays: 200 IO elements asked over and over by one thread
// and by one per core on one manager; goal: items per second on all cores at least 0.8 x cores
// times the one-core run.
#include "bench_fresh_process.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "par.h"
#include "sin_test.h"
#include "tis_delay_map.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_hulm_atom_calculator.h"
#include "tis_hulm_device.h"
#include "tis_hulm_util.h"
#include "tis_manager_impl.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_pll_info_provider.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_info_manager.h"
#include "tis_wolmerkv_le_util.h"
#include "tis_zeroed.h"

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

// The registry's work on a store already holding the nodes: as a run does, it knows how many
// atoms it maps and sizes the director first.
std::uintptr_t store_bench_map_atoms(TIS_MANAGER_IMPL& store, const std::vector<DTM_NODE*>& nodes)
{
    store.reserve_atoms(ATOM_COUNT);
    for (unsigned atom = 0; atom < ATOM_COUNT; ++atom)
        store.add_dtm_node(nodes[(atom * 7919u) % NODE_COUNT], atom, nullptr);
    std::uintptr_t sum = 0;
    for (unsigned atom = 0; atom < ATOM_COUNT; ++atom)
        sum += reinterpret_cast<std::uintptr_t>(store.get_dtm_node(atom));
    return sum;
}

TIS_MANAGER_IMPL* store_bench_new_store(const std::vector<DTM_NODE*>& nodes)
{
    auto* store = new TIS_MANAGER_IMPL(0);
    for (unsigned i = 0; i < NODE_COUNT; ++i)
        store->add_dtm_node(nodes[i], 0x80000000u + i, nullptr);
    return store;
}

// Baseline: the same two steps with standard-library maps, the director sized the same way.
struct STORE_BASELINE
{
    std::vector<DTM_NODE*> vector;
    std::unordered_map<const DTM_NODE*, int> node_index;
    std::unordered_map<unsigned, int> director;

    explicit STORE_BASELINE(const std::vector<DTM_NODE*>& nodes)
    {
        for (unsigned i = 0; i < NODE_COUNT; ++i)
        {
            node_index.emplace(nodes[i], static_cast<int>(vector.size()));
            vector.push_back(nodes[i]);
            director[0x80000000u + i] = static_cast<int>(i);
        }
    }

    std::uintptr_t map_atoms(const std::vector<DTM_NODE*>& nodes)
    {
        director.reserve(NODE_COUNT + ATOM_COUNT);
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
        return sum;
    }
};

void BM_store_add_and_get_dtm_node(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<DTM_NODE*> nodes = new_nodes();
        TIS_MANAGER_IMPL* store = store_bench_new_store(nodes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store_bench_map_atoms(*store, nodes));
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
        // Filling with the nodes and the teardown stay outside the timing, as for the store.
        state.PauseTiming();
        auto store = std::make_unique<STORE_BASELINE>(nodes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->map_atoms(nodes));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    for (DTM_NODE* node : nodes)
        delete node;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ATOM_COUNT);
}

// The cold figure: the same timed part, the first thing a fresh process does after building
// its nodes (CPU time of that pass, as the other rows count items per CPU second).  Each
// iteration starts this program again with OMBREL_BENCH_COLD_STORE naming the store ("store")
// or the baseline ("map"); the child times that one pass, prints the nanoseconds and ends
// before the benchmarks run.
const char* const k_store_cold_names[] = {"store", "map"};

// CPU time of the calling thread, page faults included: on a loaded machine the wall time
// of a child mostly shows how long it waited for a processor.
std::int64_t store_cold_thread_ns()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const bool k_store_cold_child = [] {
    const char* what = std::getenv("OMBREL_BENCH_COLD_STORE");
    if (what == nullptr)
        return false;
    const std::vector<DTM_NODE*> nodes = new_nodes();
    std::int64_t ns = 0;
    if (std::strcmp(what, k_store_cold_names[0]) == 0)
    {
        TIS_MANAGER_IMPL* store = store_bench_new_store(nodes);
        const std::int64_t start = store_cold_thread_ns();
        benchmark::DoNotOptimize(store_bench_map_atoms(*store, nodes));
        ns = store_cold_thread_ns() - start;
    }
    else if (std::strcmp(what, k_store_cold_names[1]) == 0)
    {
        STORE_BASELINE store(nodes);
        const std::int64_t start = store_cold_thread_ns();
        benchmark::DoNotOptimize(store.map_atoms(nodes));
        ns = store_cold_thread_ns() - start;
    }
    else
        std::_Exit(2);
    std::printf("%lld\n", static_cast<long long>(ns));
    std::fflush(stdout);
    std::_Exit(0);
}();

// In the parent: one fresh child per iteration, its own figure as the iteration's time.
void BM_store_cold_in_fresh_process(benchmark::State& state)
{
    const char* name = k_store_cold_names[state.range(0)];
    bench_time_in_fresh_process(state, "OMBREL_BENCH_COLD_STORE", name);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ATOM_COUNT);
    state.SetLabel(name);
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

namespace
{
// --- Logic-cell visits -----------------------------------------------------------------------------

constexpr unsigned VISIT_COUNT = 100000;
constexpr unsigned HIT_CONFIGURATIONS = 50;
constexpr unsigned LARGE_CONFIGURATIONS = 20000;

DTM_NODE_ENUM node_enum(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// A root with the logic-cell node: the conditional arcs 56, 58, 50 of every transition pair and
// the LUT rows of every input, so that different masks give different LUT-input delays.
DTM_NODE* lcell_root()
{
    DTM_TEST_TREE_BUILDER tree;
    for (bool min : {false, true})
    {
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const int ci = DTM_NODE::m_input_condition[i];
            const int co = DTM_NODE::m_output_condition[i];
            for (int kind : {56, 58, 50})
            {
                std::vector<int> path = {96};
                if (min)
                    path.push_back(170);
                if (ci != 0 || co != 0)
                {
                    path.push_back(ci);
                    path.push_back(co);
                }
                path.push_back(kind);
                DTM_NODE* node = tree.root();
                for (int e : path)
                {
                    DTM_NODE* child = node->get_node(node_enum(e));
                    if (child == nullptr)
                    {
                        child = new DTM_NODE(node_enum(e));
                        node->add_node(child);
                    }
                    node = child;
                }
                node->add_p2p_node_delay(10 * kind + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(2));
            }
        }
    }
    for (int port = 12; port <= 15; ++port)
        for (int row = 0; row < 16; ++row)
            for (int k = 0; k < 4; ++k)
            {
                const int index = DTM_NODE::get_dtm_enum_for_index(row);
                const int e0 = DTM_NODE::m_input_condition[k];
                const int e1 = DTM_NODE::m_output_condition[k];
                tree.at({96}).arc(DTM_TEST_INPUT_OUTPUT, port, 9, 100 + 7 * row + 131 * port + 17 * k, index, e0, e1);
                tree.at({96, 170}).arc(DTM_TEST_INPUT_OUTPUT, port, 9, 10 + 3 * row + 29 * port + 5 * k, index, e0,
                                       e1);
            }
    return tree.take();
}

// The current device, the root and the logic cells: VISIT_COUNT cells cycling over the masks of
// HIT_CONFIGURATIONS configurations that give distinct utils.
struct LCELL_BENCH
{
    LCELL_BENCH()
    {
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        dmgr_test_set_current_device(device.build());
        root.reset(lcell_root());

        // Masks that each make a configuration of their own, found by visiting candidates.
        TIS_MANAGER_IMPL store(0);
        store.set_device(new TIS_HULM_DEVICE(4));
        TIS_HULM_ATOM_CALCULATOR calc(root.get(), &store, false);
        std::set<DTM_NODE*> seen;
        std::mt19937 random(11);
        while (masks.size() < HIT_CONFIGURATIONS)
        {
            const auto mask = static_cast<std::uint16_t>(random());
            CDB_ATOM_NODE* atom = add_cell(mask);
            atom->accept(&calc);
            if (seen.insert(store.get_dtm_node(static_cast<unsigned>(atom->get_id()))).second)
                masks.push_back(mask);
        }
        for (unsigned i = 0; i < VISIT_COUNT; ++i)
            cells.push_back(add_cell(masks[i % HIT_CONFIGURATIONS]));
    }
    ~LCELL_BENCH() { dmgr_test_reset(); }

    CDB_ATOM_NODE* add_cell(std::uint16_t mask)
    {
        CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
        atom->cast_to_hulm_lcell_comb()->set_lutmask(CDB_LUTMASK(mask));
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, 96, true);
        return atom;
    }

    // A store whose device holds the configurations of the cells, and `extra` more under keys of
    // their own.
    std::unique_ptr<TIS_MANAGER_IMPL> new_store(TIS_HULM_ATOM_CALCULATOR** calc, unsigned extra)
    {
        auto store = std::make_unique<TIS_MANAGER_IMPL>(0);
        store->set_device(new TIS_HULM_DEVICE(4));
        *calc = new TIS_HULM_ATOM_CALCULATOR(root.get(), store.get(), false);
        for (unsigned i = 0; i < HIT_CONFIGURATIONS; ++i)
            cells[i]->accept(*calc);
        CDB_ATOM_NODE* filler = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
        std::mt19937 random(13);
        for (unsigned i = 0; i < extra; ++i)
        {
            auto* util = new TIS_HULM_LCELL_COMB_UTIL(store.get());
            util->set_key(static_cast<unsigned>(random()));
            auto* node = new DTM_NODE(DTM_MT_LCELL_COMB);
            util->set_dtm_timing_node(node);
            (*calc)->add_hash_util_and_timing_node(util, TIS_HULM_LCELL_COMB_UTIL_ENUM, node, filler);
        }
        return store;
    }

    std::unique_ptr<DTM_NODE> root;
    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    std::vector<std::uint16_t> masks;
    std::vector<CDB_ATOM_NODE*> cells;
};

LCELL_BENCH& lcell_bench()
{
    static LCELL_BENCH bench;
    return bench;
}

void run_lcell_visits(benchmark::State& state, unsigned extra)
{
    LCELL_BENCH& bench = lcell_bench();
    TIS_HULM_ATOM_CALCULATOR* calc = nullptr;
    std::unique_ptr<TIS_MANAGER_IMPL> store = bench.new_store(&calc, extra);
    for (auto _ : state)
        for (CDB_ATOM_NODE* cell : bench.cells)
            cell->accept(calc);
    state.counters["configurations"] = HIT_CONFIGURATIONS + extra;
    state.counters["hash_conflicts"] = calc->get_hash_conflict_count();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * VISIT_COUNT);
    delete calc;
}

void BM_lcell_visits_50_configurations(benchmark::State& state)
{
    run_lcell_visits(state, 0);
}

void BM_lcell_visits_20000_configurations(benchmark::State& state)
{
    run_lcell_visits(state, LARGE_CONFIGURATIONS - HIT_CONFIGURATIONS);
}

// The baseline: for every cell a util with the cell's state, computed into copies of the root's
// logic-cell node and its MIN subtree, for the five transition pairs each.
void BM_lcell_delay_computation_alone(benchmark::State& state)
{
    LCELL_BENCH& bench = lcell_bench();
    TIS_MANAGER_IMPL store(0);
    store.populate_lut_input_to_combout_index_delays(bench.root->get_node(node_enum(96)));
    std::unique_ptr<DTM_NODE> working(bench.root->get_node(node_enum(96))->clone(nullptr, true, false));
    DTM_NODE* working_min = working->get_node(node_enum(170));
    const DTM_NODE_ENUM pairs[][2] = {{node_enum(61), node_enum(61)},
                                      {node_enum(61), node_enum(60)},
                                      {node_enum(60), node_enum(61)},
                                      {node_enum(60), node_enum(60)},
                                      {DTM_NODE_NONE, DTM_NODE_NONE}};
    for (auto _ : state)
        for (CDB_ATOM_NODE* cell : bench.cells)
        {
            auto* util = new TIS_HULM_LCELL_COMB_UTIL(&store);
            util->set_is_inverting_carry(cell->cast_to_hulm_lcell_comb()->has_alternating_carry());
            util->set_lutmask(cell->cast_to_hulm_lcell_comb()->get_lutmask().get_value());
            for (DTM_NODE* node : {working_min, working.get()})
            {
                util->set_dtm_timing_node(node);
                for (const auto& pair : pairs)
                    util->calc_util(pair[0], pair[1]);
            }
            benchmark::DoNotOptimize(util);
            delete util;
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * VISIT_COUNT);
}

}  // namespace

namespace
{
// A group-C die of 100 x 100 places: a site per query gid (from 100,000 on), 60 transceiver RX
// PMA blocks in the right column and 200 IO elements with named blocks; one manager of family 51.
struct WV_BENCH
{
    static constexpr unsigned SITE_BASE = 100000;
    static constexpr int IO_COUNT = 200;

    WV_BENCH()
    {
        DYGR_TEST_DIE_BUILDER die;
        die.add_location(0, 0, 0);
        die.set_grid(100, 100);
        for (int i = 0; i < IO_COUNT; ++i)
        {
            io.push_back(die.add_element(element(860), i % 2 == 0 ? 0 : 99, i / 2, 0, i));
            die.set_blc_identifiers(element(860), i, element(300), "io", "DATAIN[0]");
        }
        std::vector<std::pair<int, int>> block_places;
        for (int i = 0; i < IO_COUNT; ++i)
        {
            const int x = i % 2 == 0 ? 0 : 99;
            die.add_block(element(300), x, i / 2, 0, "IOBLK");
        }
        for (int y = 20; y < 80; ++y)
            block_places.push_back({die.add_block(element(701), 99, y, 0), y});
        std::string error;
        dygr_test_install_die(die.build(&error));

        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), static_cast<DEV_DEVICE_ENUM>(181), 0);
        device.set_basic_string(static_cast<DEV_BASIC_INFO_STRING_DATA_ENUM>(27), "bench_");
        device.create_die_info();
        for (unsigned g = 0; g < 10000; ++g)
            device.add_die_site(SITE_BASE + g, element(300), "",
                                {{DEV_LOCATION_X, static_cast<int>(g % 100)},
                                 {DEV_LOCATION_Y, static_cast<int>(g / 100)},
                                 {DEV_LOCATION_INDEX, static_cast<int>(g % 8)}});
        for (const auto& [gid, y] : block_places)
            device.add_die_site(static_cast<unsigned>(gid), element(701), "", {{DEV_LOCATION_X, 99}, {DEV_LOCATION_Y, y}});
        dmgr_test_set_current_device(device.build());
        DTM_TEST_TREE_BUILDER tree;
        tree.at({}).float_value(161, {674}, 1.0).float_value(162, {674}, 1.0).float_value(845, {674}, 0.5);
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, tree.take());
        dmgr_test_set_loaded_timing_model_enum(DAT_TIMING_MODEL_SLOW, DEV_TIMING_MODEL_1100MV_85C);
        sin_test_add_process_model(DAT_TIMING_MODEL_SLOW, DEV_TIMING_MODEL_1100MV_85C);
        sin_test_set_micro_tnodes_enum("IOBLK", 9001);
        sin_test_set_micro_tnodes_enum("DATAIN_0_", 9002);
        sin_test_set_dag("ddb_bench_tt_85c", static_cast<DEV_FAMILY_ENUM>(51),
                         {{{9001, 9002, 5}, 100.0f}, {{9001, 9002, 6}, 120.0f}});
        manager = std::make_unique<TIS_WOLMERKV_INFO_MANAGER>(static_cast<DEV_FAMILY_ENUM>(51), nullptr,
                                                              DAT_TIMING_MODEL_SLOW, true, true);

        // Queries: a clock pin (282 under 37), a PLL (259 under 215), a quadrant (488 under 495)
        // and a transceiver row (556 under 552, by the root's channel), 2,500 of each.
        std::mt19937 random(7);
        auto site = [&random]() { return SITE_BASE + static_cast<unsigned>(random() % 10000); };
        const int kinds[4][2] = {{37, 282}, {215, 259}, {495, 488}, {552, 556}};
        for (int i = 0; i < 10000; ++i)
        {
            const int* kind = kinds[i % 4];
            QUERY q;
            q.root = std::make_unique<TIS_FPGA_RE_DELAY_TREE_NODE>(SITE_BASE + 2000 + 99 + 100 * (i % 60), re_type(552),
                                                                   nullptr, nullptr);
            q.node = std::make_unique<TIS_FPGA_RE_DELAY_TREE_NODE>(site(), re_type(kind[0]), nullptr, nullptr);
            q.child = std::make_unique<TIS_FPGA_RE_DELAY_TREE_NODE>(site(), re_type(kind[1]), nullptr, nullptr);
            const DTM_ENUM answer =
                manager->get_ic_table_index_between_nodes(q.root.get(), nullptr, q.node.get(), q.child.get());
            answers[key(q)] = static_cast<int>(answer);
            queries.push_back(std::move(q));
        }
    }

    struct QUERY
    {
        std::unique_ptr<TIS_FPGA_RE_DELAY_TREE_NODE> root;
        std::unique_ptr<TIS_FPGA_RE_DELAY_TREE_NODE> node;
        std::unique_ptr<TIS_FPGA_RE_DELAY_TREE_NODE> child;
    };
    static std::uint64_t key(const QUERY& q)
    {
        return (static_cast<std::uint64_t>(q.node->get_gid()) << 32) ^ q.child->get_gid() ^
               (static_cast<std::uint64_t>(q.child->get_re_type()) << 20);
    }
    static DEV_ELEMENT_ENUM element(int value) { return static_cast<DEV_ELEMENT_ENUM>(value); }
    static CDB_RE_TYPE re_type(int value) { return static_cast<CDB_RE_TYPE>(value); }

    std::vector<unsigned> io;
    std::unique_ptr<TIS_WOLMERKV_INFO_MANAGER> manager;
    std::vector<QUERY> queries;
    std::unordered_map<std::uint64_t, int> answers;
};

WV_BENCH& wv_bench()
{
    static WV_BENCH bench;
    return bench;
}

void BM_wolmerkv_ic_table_index(benchmark::State& state)
{
    WV_BENCH& bench = wv_bench();
    for (auto _ : state)
        for (const WV_BENCH::QUERY& q : bench.queries)
            benchmark::DoNotOptimize(
                bench.manager->get_ic_table_index_between_nodes(q.root.get(), nullptr, q.node.get(), q.child.get()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.queries.size()));
}

void BM_unordered_map_ic_table_answers(benchmark::State& state)
{
    WV_BENCH& bench = wv_bench();
    for (auto _ : state)
        for (const WV_BENCH::QUERY& q : bench.queries)
            benchmark::DoNotOptimize(bench.answers.find(WV_BENCH::key(q))->second);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.queries.size()));
}

void BM_wolmerkv_ip_to_ip_delays(benchmark::State& state)
{
    WV_BENCH& bench = wv_bench();
    for (auto _ : state)
        for (unsigned gid : bench.io)
        {
            double rise = 0, fall = 0, min_rise = 0, min_fall = 0;
            bench.manager->get_ip_to_ip_delay(gid, ~0u, rise, fall, min_rise, min_fall);
            benchmark::DoNotOptimize(rise);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench.io.size()));
}
}  // namespace

BENCHMARK(BM_wolmerkv_ic_table_index)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_unordered_map_ic_table_answers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_wolmerkv_ip_to_ip_delays)->Unit(benchmark::kMicrosecond)->Threads(1)->UseRealTime();
// As many threads as the processors the library's budget gives this process (its affinity mask
// within its CPU quota), not the machine's: under taskset they would else share fewer processors.
BENCHMARK(BM_wolmerkv_ip_to_ip_delays)
    ->Unit(benchmark::kMicrosecond)
    ->Threads(PUT_PROCESSOR_MANAGER::get_num_processors())
    ->UseRealTime();

BENCHMARK(BM_lcell_visits_50_configurations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lcell_delay_computation_alone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lcell_visits_20000_configurations)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_store_add_and_get_dtm_node)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_add_and_get)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_store_cold_in_fresh_process)
    ->DenseRange(0, 1)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_delay_table_insert_and_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_records_insert_and_find)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_netlist_differ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_two_sorts_of_keys)->Unit(benchmark::kMillisecond);

// --- Group B: lcell_comb walk ----------------------------------------------------------------------

namespace
{
constexpr unsigned GORSE_CELL_COUNT = 100000;
constexpr int GORSE_LABS = 50;

// A calculator whose mux-loading counts the bench sets.
class GORSE_BENCH_CALCULATOR : public TIS_GORSE_ATOM_CALCULATOR
{
public:
    using TIS_GORSE_ATOM_CALCULATOR::TIS_GORSE_ATOM_CALCULATOR;
    using TIS_GORSE_ATOM_CALCULATOR::m_le_mux_loading_counts;
};

// An lcell_comb node with the subtrees of BLE 1, extended mode and light loading, each with
// LUT arcs, and the plain chain arcs, for every transition pair.
void gorse_bench_lcell_node(DTM_TEST_TREE_BUILDER& tree, std::initializer_list<int> path)
{
    std::vector<int> base(path);
    const int pairs[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
    const std::vector<std::vector<int>> subtrees = {{}, {34}, {239}, {237}, {237, 34}, {237, 239}};
    for (const std::vector<int>& sub : subtrees)
    {
        std::vector<int> at = base;
        at.insert(at.end(), sub.begin(), sub.end());
        DTM_NODE* node = tree.root();
        for (int id : at)
        {
            DTM_NODE* child = node->get_node(static_cast<DTM_NODE_ENUM>(id));
            if (child == nullptr)
            {
                child = new DTM_NODE(static_cast<DTM_NODE_ENUM>(id));
                node->add_node(child);
            }
            node = child;
        }
        for (const auto& t : pairs)
            for (int input = 12; input <= 18; ++input)
                node->add_p2p_node_delay(100 + input, static_cast<DB_INPUT_PORT_TYPE>(input),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(9), DTM_NONE, static_cast<DTM_NODE_ENUM>(t[0]),
                                         static_cast<DTM_NODE_ENUM>(t[1]));
        if (!sub.empty())
            continue;
        for (const auto& t : pairs)
            for (int input : {12, 13, 14, 15, 17, 2, 273})
                for (int output : {0, 252})
                    node->add_p2p_node_delay(10, static_cast<DB_INPUT_PORT_TYPE>(input),
                                             static_cast<DB_OUTPUT_PORT_TYPE>(output), DTM_NONE,
                                             static_cast<DTM_NODE_ENUM>(t[0]), static_cast<DTM_NODE_ENUM>(t[1]));
    }
}

// Family 55 with 50 LABs in a row; cells at (x, 1, z 0 or 2) of LAB x, 100 configurations
// (mux loading x mod 25 + 1, extended LUT for x >= 25, BLE 0 or 1) over 100,000 cells.
struct GORSE_LCELL_BENCH
{
    GORSE_LCELL_BENCH()
    {
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(55), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        device.set_basic_int(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT, DEV_LOCATION_Z);
        device.create_die_info();
        dmgr_test_set_current_device(device.build());
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(GORSE_LABS + 2, 3);
        for (int x = 1; x <= GORSE_LABS; ++x)
        {
            for (int z : {0, 2})
            {
                DEV_LOCATION location;
                location.set_data(DEV_LOCATION_X, x);
                location.set_data(DEV_LOCATION_Y, 1);
                location.set_data(DEV_LOCATION_Z, z);
                die.add_location(location);
            }
            blocks.push_back(die.add_block(static_cast<DEV_ELEMENT_ENUM>(0), x, 1, 0));
        }
        std::string error;
        dygr_test_install_die(die.build(&error));
        DTM_TEST_TREE_BUILDER model_root;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), model_root.take());
        DTM_TEST_TREE_BUILDER tree;
        gorse_bench_lcell_node(tree, {161, 96});
        gorse_bench_lcell_node(tree, {161, 96, 170});
        root.reset(tree.take());
        for (unsigned i = 0; i < GORSE_CELL_COUNT; ++i)
        {
            const int lab = static_cast<int>(i % GORSE_LABS);
            const int ble = static_cast<int>(i / GORSE_LABS % 2);
            CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_GORSE_LCELL_COMB_ENUM);
            CDB_TEST_NETLIST_BUILDER::set_location(atom, lab * 2 + ble, static_cast<DEV_ELEMENT_ENUM>(605));
            if (lab >= GORSE_LABS / 2)
                CDB_TEST_NETLIST_BUILDER::set_bit(atom, 44);
            cells.push_back(atom);
        }
    }
    ~GORSE_LCELL_BENCH()
    {
        dygr_test_reset();
        dmgr_test_reset();
    }

    std::unique_ptr<GORSE_BENCH_CALCULATOR> new_calculator(TIS_MANAGER_IMPL* store)
    {
        auto calc = std::make_unique<GORSE_BENCH_CALCULATOR>(root.get(), store, nullptr, true);
        for (int lab = 0; lab < GORSE_LABS; ++lab)
            calc->m_le_mux_loading_counts[static_cast<unsigned>(blocks[lab])] = static_cast<unsigned>(lab % 25 + 1);
        return calc;
    }

    std::unique_ptr<DTM_NODE> root;
    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(55)};
    std::vector<int> blocks;
    std::vector<CDB_ATOM_NODE*> cells;
};

GORSE_LCELL_BENCH& gorse_lcell_bench()
{
    static GORSE_LCELL_BENCH bench;
    return bench;
}

// The walk: state fill, search among the 100 registered configurations, node bound.
void BM_gorse_lcell_walk_100_configurations(benchmark::State& state)
{
    GORSE_LCELL_BENCH& bench = gorse_lcell_bench();
    TIS_MANAGER_IMPL store(0);
    store.set_timing_model(static_cast<dat_timing_models>(0));
    store.set_device(new TIS_GORSE_DEVICE(4));
    std::unique_ptr<GORSE_BENCH_CALCULATOR> calc = bench.new_calculator(&store);
    for (auto _ : state)
        for (CDB_ATOM_NODE* cell : bench.cells)
            cell->accept(calc.get());
    state.counters["configurations"] =
        dynamic_cast<TIS_GORSE_DEVICE*>(store.get_device())->get_num_utils(TIS_GORSE_LCELL_COMB_UTIL_ENUM);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GORSE_CELL_COUNT);
}

// The baseline: the same cells' state fills alone (goal: the walk within 3x).
void BM_gorse_lcell_state_fills_alone(benchmark::State& state)
{
    GORSE_LCELL_BENCH& bench = gorse_lcell_bench();
    TIS_MANAGER_IMPL store(0);
    store.set_timing_model(static_cast<dat_timing_models>(0));
    store.set_device(new TIS_GORSE_DEVICE(4));
    std::unique_ptr<GORSE_BENCH_CALCULATOR> calc = bench.new_calculator(&store);
    for (auto _ : state)
        for (CDB_ATOM_NODE* cell : bench.cells)
        {
            TIS_GORSE_LCELL_COMB_UTIL util;
            calc->set_lcell_comb_state(&util, cell);
            benchmark::DoNotOptimize(util);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GORSE_CELL_COUNT);
}
}  // namespace

BENCHMARK(BM_gorse_lcell_state_fills_alone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gorse_lcell_walk_100_configurations)->Unit(benchmark::kMillisecond);

// --- Group C: logic-element walk and unsupported atoms ---------------------------------------------

namespace
{
constexpr unsigned WOLMERKV_LE_ATOM_COUNT = 200000;
constexpr int WOLMERKV_LE_LABS = 32;

// A calculator whose mux-loading counts the bench sets.
class WOLMERKV_BENCH_CALCULATOR : public TIS_WOLMERKV_ATOM_CALCULATOR
{
public:
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_le_mux_loading_count;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_ff_state;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_lcell_comb_state;
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR;
};

class WOLMERKV_BENCH_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

// Family 51 with 32 LABs in a row; half of the atoms are LUT cells at (x, 1, z 0 or 2) of LAB x
// in 64 configurations (mux loading x mod 16 + 1, extended LUT for x >= 16, BLE 0 or 1), the
// other half LE registers of one configuration.
struct WOLMERKV_LE_BENCH
{
    WOLMERKV_LE_BENCH()
    {
        gorse_bench_lcell_node(tree, {161, 96});
        gorse_bench_lcell_node(tree, {161, 96, 170});
        // The SUMOUT arcs the group-C cells rewrite.
        const int pairs[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
        for (std::initializer_list<int> path : {std::initializer_list<int>{161, 96}, {161, 96, 170}})
        {
            tree.at(path);
            for (const auto& t : pairs)
                for (int input : {12, 13, 14, 17, 2, 273})
                    tree.arc(DTM_TEST_INPUT_OUTPUT, input, 8, 10, 0, t[0], t[1]);
        }
        tree.at({161, 97});
        tree.at({161, 97, 170});
        for (unsigned i = 0; i < WOLMERKV_LE_ATOM_COUNT; ++i)
        {
            const int lab = static_cast<int>(i / 2 % WOLMERKV_LE_LABS);
            const int ble = static_cast<int>(i / 2 / WOLMERKV_LE_LABS % 2);
            const bool cell = i % 2 == 0;
            CDB_ATOM_NODE* atom = netlist.add_atom(cell ? CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM : CDB_ATOM_WOLMERKV_FF_ENUM);
            CDB_TEST_NETLIST_BUILDER::set_location(atom, lab * 2 + ble, static_cast<DEV_ELEMENT_ENUM>(605));
            if (cell && lab >= WOLMERKV_LE_LABS / 2)
                CDB_TEST_NETLIST_BUILDER::set_bit(atom, 44);
            if (!cell)
                CDB_TEST_NETLIST_BUILDER::set_physical_implementation(atom, static_cast<DEV_PHYS_IMPL_ENUM>(392));
            atoms.push_back(atom);
        }
        for (unsigned i = 0; i < 100000; ++i)
            unsupported.push_back(netlist.add_atom(CDB_ATOM_HULM_FF_ENUM));
    }

    // The device, die and model every group-C bench reads (other benches install theirs).
    void install()
    {
        tis_register_pll_info_provider(&no_pll_info);
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        device.set_basic_int(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT, DEV_LOCATION_Z);
        device.create_die_info();
        for (unsigned gid = 0; gid < 2 * WOLMERKV_LE_LABS; ++gid)
            device.add_die_site(gid, static_cast<DEV_ELEMENT_ENUM>(605), "LAB", {});
        dmgr_test_set_current_device(device.build());
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(WOLMERKV_LE_LABS + 2, 3);
        blocks.clear();
        for (int x = 1; x <= WOLMERKV_LE_LABS; ++x)
        {
            for (int z : {0, 2})
            {
                DEV_LOCATION location;
                location.set_data(DEV_LOCATION_X, x);
                location.set_data(DEV_LOCATION_Y, 1);
                location.set_data(DEV_LOCATION_Z, z);
                die.add_location(location);
            }
            blocks.push_back(die.add_block(static_cast<DEV_ELEMENT_ENUM>(0), x, 1, 0));
        }
        std::string error;
        dygr_test_install_die(die.build(&error));
        DTM_TEST_TREE_BUILDER model_root;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), model_root.take());
        dmgr_test_set_loaded_timing_model_enum(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        sin_test_add_process_model(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        sin_test_set_dag("ddb_wolmerkvf5es_ip_to_ip_delays_tt_85c", static_cast<DEV_FAMILY_ENUM>(51), {});
    }

    std::unique_ptr<WOLMERKV_BENCH_CALCULATOR> new_calculator(TIS_MANAGER_IMPL* store)
    {
        auto calc = std::make_unique<WOLMERKV_BENCH_CALCULATOR>(tree.root(), store, nullptr, true);
        for (int lab = 0; lab < WOLMERKV_LE_LABS; ++lab)
            calc->m_le_mux_loading_count[static_cast<unsigned>(blocks[lab])] = lab % 16 + 1;
        return calc;
    }

    DTM_TEST_TREE_BUILDER tree;
    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(51)};
    WOLMERKV_BENCH_NO_PLL_INFO no_pll_info;
    std::vector<int> blocks;
    std::vector<CDB_ATOM_NODE*> atoms;
    std::vector<CDB_ATOM_NODE*> unsupported;
};

WOLMERKV_LE_BENCH& wolmerkv_le_bench()
{
    static WOLMERKV_LE_BENCH bench;
    bench.install();
    return bench;
}

std::unique_ptr<TIS_MANAGER_IMPL> wolmerkv_bench_store()
{
    auto store = std::make_unique<TIS_MANAGER_IMPL>(0);
    store->set_timing_model(static_cast<dat_timing_models>(0));
    store->set_device(new TIS_WOLMERKV_DEVICE(4));
    return store;
}

// The walk: state fill, search among the registered configurations of the type, node bound.
void BM_wolmerkv_le_walk_64_configurations(benchmark::State& state)
{
    WOLMERKV_LE_BENCH& bench = wolmerkv_le_bench();
    std::unique_ptr<TIS_MANAGER_IMPL> store = wolmerkv_bench_store();
    std::unique_ptr<WOLMERKV_BENCH_CALCULATOR> calc = bench.new_calculator(store.get());
    for (auto _ : state)
        for (CDB_ATOM_NODE* atom : bench.atoms)
            atom->accept(calc.get());
    auto* device = dynamic_cast<TIS_WOLMERKV_DEVICE*>(store->get_device());
    state.counters["configurations"] =
        device->get_num_utils(TIS_WOLMERKV_LCELL_COMB_UTIL_ENUM) + device->get_num_utils(TIS_WOLMERKV_FF_UTIL_ENUM);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * WOLMERKV_LE_ATOM_COUNT);
}

// The baseline: the same atoms' utils built, filled and deleted (goal: the walk within 2x).
void BM_wolmerkv_le_state_fills_alone(benchmark::State& state)
{
    WOLMERKV_LE_BENCH& bench = wolmerkv_le_bench();
    std::unique_ptr<TIS_MANAGER_IMPL> store = wolmerkv_bench_store();
    std::unique_ptr<WOLMERKV_BENCH_CALCULATOR> calc = bench.new_calculator(store.get());
    for (auto _ : state)
        for (CDB_ATOM_NODE* atom : bench.atoms)
        {
            if (atom->is_lcell_comb())
            {
                auto* util = tis_create_zeroed<TIS_WOLMERKV_LCELL_COMB_UTIL>();
                calc->set_lcell_comb_state(util, atom);
                benchmark::DoNotOptimize(util);
                delete util;
            }
            else
            {
                auto* util = tis_create_zeroed<TIS_WOLMERKV_FF_UTIL>();
                calc->set_ff_state(util, atom);
                benchmark::DoNotOptimize(util);
                delete util;
            }
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * WOLMERKV_LE_ATOM_COUNT);
}

// Unsupported atoms, each with a plain util of its own: the time per atom must not grow with
// their number (goal: 100,000 within 1.5x of 10,000 per atom).
void BM_wolmerkv_unsupported_atoms(benchmark::State& state)
{
    WOLMERKV_LE_BENCH& bench = wolmerkv_le_bench();
    const auto count = static_cast<std::size_t>(state.range(0));
    // Every pass fills a store of its own; the stores are freed after the timing, so that the
    // heap handing memory back to the system between passes is not what is measured.
    std::vector<std::unique_ptr<TIS_MANAGER_IMPL>> stores;
    for (auto _ : state)
    {
        state.PauseTiming();
        stores.push_back(wolmerkv_bench_store());
        std::unique_ptr<WOLMERKV_BENCH_CALCULATOR> calc = bench.new_calculator(stores.back().get());
        state.ResumeTiming();
        for (std::size_t i = 0; i < count; ++i)
            bench.unsupported[i]->accept(calc.get());
        state.PauseTiming();
        calc.reset();
        state.ResumeTiming();
    }
    stores.clear();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}
}  // namespace

BENCHMARK(BM_wolmerkv_le_state_fills_alone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wolmerkv_le_walk_64_configurations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wolmerkv_unsupported_atoms)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
