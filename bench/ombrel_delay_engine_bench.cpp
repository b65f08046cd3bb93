// The delay engine's front: a synthetic routed design of 4,000 nets of 10 to 61 delay-tree
// nodes (a wire driving 3 to 20 copies of itself, each driving the near and the far load of the
// RC test die, family 14) annotated by start_compute_delay_on_netlist on every processor,
// beside the serial pass over the same trees in the same run.  Goal: a speed-up of at least
// 0.8 x the processors (1.6 on two cores); the threaded run reports it as "speed_up".
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

#include "par.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_manager.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_test_rc.h"

namespace
{
constexpr int ENGINE_BENCH_NETS = 4000;

// Every node gets a store key of its own: a literal index counted per gid.
TIS_RE_DELAY_TREE_NODE* engine_bench_node(TIS_FAMILY_INFO_MANAGER* manager, unsigned gid, int type, bool dest,
                                          std::map<unsigned, unsigned>& literals)
{
    auto* n = new TIS_FPGA_RE_DELAY_TREE_NODE(gid, static_cast<CDB_RE_TYPE>(type), manager, nullptr);
    n->set_iterm_literal_idx(static_cast<unsigned short>(literals[gid]++));
    if (dest)
        n->set_as_dest();
    return n;
}

std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> engine_bench_trees(TIS_FAMILY_INFO_MANAGER* manager)
{
    auto trees = std::make_unique<TIS_RE_DELAY_TREE_NETLIST>(true);
    std::map<unsigned, unsigned> literals;
    for (int net = 0; net < ENGINE_BENCH_NETS; ++net)
    {
        TIS_RE_DELAY_TREE_NODE* root = engine_bench_node(manager, TIS_RC_WIRE, TIS_RC_WIRE_TYPE, false, literals);
        root->set_as_src();
        const int copies = 3 + (net * 7) % 18;
        for (int c = 0; c < copies; ++c)
        {
            TIS_RE_DELAY_TREE_NODE* copy = engine_bench_node(manager, TIS_RC_WIRE, TIS_RC_WIRE_TYPE, false, literals);
            copy->add_child(engine_bench_node(manager, TIS_RC_NEAR_LOAD, TIS_RC_LOAD_TYPE, true, literals));
            copy->add_child(engine_bench_node(manager, TIS_RC_FAR_LOAD, TIS_RC_LOAD_TYPE, true, literals));
            root->add_child(copy);
        }
        trees->add_tree(root);
    }
    return trees;
}

double engine_bench_run(TIS_TEST_RC_MANAGER* manager, TIS_RE_DELAY_TREE_NETLIST* trees, bool serial)
{
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    TIS_ADVANCED_SPICE_RC_INTERFACE front(static_cast<DEV_FAMILY_ENUM>(14), false, nullptr, nullptr,
                                          DAT_TIMING_MODEL_SLOW, &store, false, nullptr, false, false, manager);
    const auto start = std::chrono::steady_clock::now();
    front.start_compute_delay_on_netlist(trees, serial);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void engine_bench(benchmark::State& state, bool serial)
{
    tis_test_rc_setup();
    {
        TIS_TEST_RC_MANAGER manager;
        manager.flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 9});
        auto trees = engine_bench_trees(&manager);
        double serial_seconds = 0.0;
        double seconds = 0.0;
        int runs = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            serial_seconds += serial ? 0.0 : engine_bench_run(&manager, trees.get(), true);
            state.ResumeTiming();
            seconds += engine_bench_run(&manager, trees.get(), serial);
            ++runs;
        }
        state.counters["processors"] = PUT_PROCESSOR_MANAGER::get_num_processors();
        if (!serial && seconds > 0.0)
            state.counters["speed_up"] = serial_seconds / seconds;
        state.SetItemsProcessed(state.iterations() * ENGINE_BENCH_NETS);
    }
    tis_test_rc_reset();
}

void BM_delay_engine_serial(benchmark::State& state)
{
    engine_bench(state, true);
}

void BM_delay_engine_every_processor(benchmark::State& state)
{
    engine_bench(state, false);
}

}  // namespace

BENCHMARK(BM_delay_engine_serial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_delay_engine_every_processor)->Unit(benchmark::kMillisecond)->UseRealTime();
