// Simulating one routing tree of 50 nodes with 8 loads (both runs, every load measured),
// beside the Elmore delays of the same tree computed by a plain loop.
#include "nlspc.h"
#include "nlspc_test.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double LENGTH = 980.0;  // 49 segments of 20 um: 50 nodes with the driver's
constexpr double R_PER_UM = 0.5;
constexpr double C_PER_UM = 0.2e-15;
// Used both as the number of loads and as the number of measuring points, so point i can be tied
// to load i.
constexpr int LOADS = 8;

double load_position(int i)
{
    // Runs from 120 um for load 0 to 960 um for load 7, so the last load sits one 20 um segment
    // before the wire's end at 980 um.
    return 120.0 * (i + 1);  // on segment ends, so the loads add no nodes
}

void BM_simulate_tree(benchmark::State& state)
{
    NLSPC_TEST_SWITCH_ELECTRICALS driver;
    driver.drive_resistance = 500.0;
    nlspc_test_set_switch_electricals(1, driver);
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW);
    NLSPC_WAVE_POINT_LIST free, input;
    // Time and voltage pairs: a ramp from 0 to 1 V in 30 ps, then flat up to 3 ns. The ramp
    // crosses the 0.5 threshold at 15 ps.
    const double wave[][2] = {{0.0, 0.0}, {30e-12, 1.0}, {3e-9, 1.0}};
    for (const auto& p : wave) {
        NLSPC_WAVE_POINT_WRAPPER* w = free.new_wrapper();
        w->set(p[0], p[1]);
        input.push_back_wrapper(w);
    }
    // Sized once before the loop, because the circuit is given pointers to the elements and a
    // reallocation would leave them dangling.
    std::vector<NLSPC_WAVE_POINT_LIST> outputs(LOADS);
    NLSPC_CIRCUIT c;
    c.set_engine(engine);
    double sum = 0.0;
    for (auto _ : state) {
        // The circuit object is reused, so each iteration clears it and sets every input again;
        // that setup is part of the measured time.
        c.reset_circuit();
        c.set_driver_type(1, false);
        c.m_driver_position = 0.0;
        c.m_vthresh = 0.5;
        c.m_wire_length = LENGTH;
        c.m_wire_resistance = R_PER_UM;
        c.m_wire_capacitance = C_PER_UM;
        c.set_num_loads(LOADS);
        c.set_num_measuring_points(LOADS);
        for (int i = 0; i < LOADS; ++i) {
            c.set_iload_info(i, 2, NLSPC_SWITCH_MODE_ON, load_position(i), 1, false, -1.0);
            c.set_imeasure_info(i, i, 0.5, &outputs[static_cast<std::size_t>(i)]);
        }
        c.m_input_wave = &input;
        c.m_vdd = 1.0;
        engine->simulate(20.0, 200.0, 0.1, &free, &c, false);
        for (int i = 0; i < LOADS; ++i) {
            double t = 0.0;
            // The last argument picks which of the two runs to read, so each load contributes two
            // times to the sum.
            c.get_imeasure_ottime_and_wave_list(i, &t, nullptr, true);
            sum += t;
            c.get_imeasure_ottime_and_wave_list(i, &t, nullptr, false);
            sum += t;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_simulate_tree);

// Elmore delays of the same 50-node tree (parent before child): downstream capacitance from
// the leaves up, then the delays from the driver down.
void BM_elmore_tree(benchmark::State& state)
{
    const int n = 50;
    std::vector<int> parent(n);
    std::vector<double> r(n), c(n), down(n), delay(n);
    NLSPC_TEST_SWITCH_ELECTRICALS load;
    for (int i = 0; i < n; ++i) {
        // The tree is a plain chain. Node 0 gets parent -1, which is never used as an index
        // because both passes below leave node 0 out.
        parent[static_cast<std::size_t>(i)] = i - 1;
        r[static_cast<std::size_t>(i)] = i == 0 ? 500.0 : 20.0 * R_PER_UM;
        // Each segment's capacitance is split between its two ends: 48 inner nodes carry 20 um
        // each and the two end nodes 10 um, 980 um in total.
        c[static_cast<std::size_t>(i)] = (i == 0 || i == n - 1 ? 10.0 : 20.0) * C_PER_UM;
    }
    // Position divided by segment length gives the node: 120 / 20 = 6 for the first load, 960 / 20
    // = 48 for the last.
    for (int i = 0; i < LOADS; ++i)
        c[static_cast<std::size_t>(load_position(i) / 20.0)] += load.input_capacitance_on;
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            down[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)];
        // Must run from the far end down, so that a node's total is complete before it is added to
        // its parent.
        for (int i = n - 1; i > 0; --i)
            down[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] += down[static_cast<std::size_t>(i)];
        delay[0] = r[0] * down[0];
        for (int i = 1; i < n; ++i)
            delay[static_cast<std::size_t>(i)] = delay[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] +
                                                 r[static_cast<std::size_t>(i)] * down[static_cast<std::size_t>(i)];
        sum += delay[n - 1];
        benchmark::DoNotOptimize(delay.data());
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_elmore_tree);

}  // namespace
