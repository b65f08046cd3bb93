// The delay engine's front: a synthetic routed design of 4,000 nets of 10 to 61 delay-tree
// nodes (a wire driving 3 to 20 copies of itself, each driving the near and the far load of the
// RC test die, family 14) annotated by start_compute_delay_on_netlist on every processor,
// beside the serial pass over the same trees in the same run.  Goal: a speed-up of at least
// 0.8 x the processors (1.6 on two cores); the threaded run reports it as "speed_up".  Beside it,
// in the same iterations, the machine's own floor: the circuit simulator alone running private
// circuits on as many threads, each on its own simulator state with nothing of the timing service
// shared ("floor_speed_up", the same simulations on one thread over those threads' time), and the
// annotation's speed-up over it ("vs_floor"): where vs_floor stays near 1 the annotation adds no
// contention of its own, and what keeps both below the processors is the machine (its clock
// under load on every core, its other load: "busy_threads" of the floor's run says what it left).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "nlspc.h"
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

double engine_bench_process_cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `count` simulations of one circuit of 50 nodes and 8 loads on the calling thread, on a
// simulator state, circuit, waveforms and free list of its own.
void engine_bench_private_simulations(NLSPC_ENGINE* engine, int count)
{
    engine->add_simulator_for_this_thread();
    NLSPC_WAVE_POINT_LIST free_list, input;
    const double wave[][2] = {{0.0, 0.0}, {30e-12, TIS_RC_VDD}, {3e-9, TIS_RC_VDD}};
    for (const auto& p : wave)
    {
        NLSPC_WAVE_POINT_WRAPPER* w = free_list.new_wrapper();
        w->set(p[0], p[1]);
        input.push_back_wrapper(w);
    }
    constexpr int LOADS = 8;
    std::vector<NLSPC_WAVE_POINT_LIST> outputs(LOADS);
    NLSPC_CIRCUIT circuit;
    circuit.set_engine(engine);
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
    {
        circuit.reset_circuit();
        circuit.set_driver_type(1, false);
        circuit.m_vthresh = 0.5 * TIS_RC_VDD;
        circuit.m_wire_length = 980.0;
        circuit.m_wire_resistance = 0.5;
        circuit.m_wire_capacitance = 0.2e-15;
        circuit.set_num_loads(LOADS);
        circuit.set_num_measuring_points(LOADS);
        for (int i = 0; i < LOADS; ++i)
        {
            circuit.set_iload_info(i, 2, NLSPC_SWITCH_MODE_ON, 120.0 * (i + 1), 1, false, -1.0);
            circuit.set_imeasure_info(i, i, 0.5 * TIS_RC_VDD, &outputs[static_cast<std::size_t>(i)]);
        }
        circuit.m_input_wave = &input;
        circuit.m_vdd = TIS_RC_VDD;
        engine->simulate(20.0, 200.0, 0.1, &free_list, &circuit, false);
        double t = 0.0;
        circuit.get_imeasure_ottime_and_wave_list(LOADS - 1, &t, nullptr, true);
        sum += t;
        for (NLSPC_WAVE_POINT_LIST& output : outputs)
            output.free_list(&free_list);
    }
    benchmark::DoNotOptimize(sum);
}

// The floor's runs: the wall seconds of `threads` threads each simulating `per_thread` circuits
// of their own, and the process's processor seconds meanwhile.
struct ENGINE_BENCH_FLOOR
{
    double seconds = 0.0;
    double cpu = 0.0;
};

ENGINE_BENCH_FLOOR engine_bench_floor_run(int threads, int per_thread)
{
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW);
    engine->allow_concurrent_simulations();
    const double cpu_start = engine_bench_process_cpu();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([engine, per_thread] { engine_bench_private_simulations(engine, per_thread); });
    for (std::thread& worker : workers)
        worker.join();
    ENGINE_BENCH_FLOOR run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = engine_bench_process_cpu() - cpu_start;
    engine->disallow_concurrent_simulations();
    NLSPC_ENGINE::delete_nlspc_engine(DAT_TIMING_MODEL_SLOW, false);
    return run;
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
        // The floor's simulations: about a second on one thread, shared out over the processors.
        const int processors = PUT_PROCESSOR_MANAGER::get_num_processors();
        constexpr int FLOOR_SIMULATIONS = 12000;
        const int per_thread = FLOOR_SIMULATIONS / processors + 1;
        ENGINE_BENCH_FLOOR floor_one, floor_all;
        for (auto _ : state)
        {
            state.PauseTiming();
            serial_seconds += serial ? 0.0 : engine_bench_run(&manager, trees.get(), true);
            if (!serial)
            {
                const ENGINE_BENCH_FLOOR one = engine_bench_floor_run(1, per_thread * processors);
                const ENGINE_BENCH_FLOOR all = engine_bench_floor_run(processors, per_thread);
                floor_one.seconds += one.seconds;
                floor_all.seconds += all.seconds;
                floor_all.cpu += all.cpu;
            }
            state.ResumeTiming();
            seconds += engine_bench_run(&manager, trees.get(), serial);
            ++runs;
        }
        state.counters["processors"] = processors;
        if (!serial && seconds > 0.0 && floor_all.seconds > 0.0)
        {
            const double speed_up = serial_seconds / seconds;
            const double floor_speed_up = floor_one.seconds / floor_all.seconds;
            state.counters["speed_up"] = speed_up;
            state.counters["floor_speed_up"] = floor_speed_up;
            state.counters["vs_floor"] = speed_up / floor_speed_up;
            state.counters["busy_threads"] = floor_all.cpu / floor_all.seconds;
        }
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
