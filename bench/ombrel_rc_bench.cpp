// The RC simulation of a 50-node delay tree, annotated over and over with a warm pool and free
// list, beside the same 17 circuits (a 1000 um wire, its driver and two loads, two runs each)
// simulated directly on the simulator.  Goal: within 1.25x of the direct simulations.
//
// Tree: the test wire (gid 0) driving 16 copies of itself and one short wire; each copy drives
// the near and the far load.  Every wire node builds its loading and is simulated.
#include <benchmark/benchmark.h>

#include <memory>

#include "nlspc.h"
#include "tis_advanced_spice_rc_body.h"
#include "tis_manager_impl.h"
#include "tis_test_rc.h"

namespace
{
// The circuits of one iteration are these copies plus the root wire, 17 in all; the direct row
// loops over the same number, so the two rows' times compare.
constexpr int WIRE_COPIES = 16;

// Hands out a raw pointer that nothing here deletes: tree() puts the root into a unique_ptr and
// passes every other node to add_child.
TIS_RE_DELAY_TREE_NODE* node(TIS_FAMILY_INFO_MANAGER* manager, unsigned gid, int type, bool dest)
{
    auto* n = new TIS_FPGA_RE_DELAY_TREE_NODE(gid, static_cast<CDB_RE_TYPE>(type), manager, nullptr);
    if (dest)
        n->set_as_dest();
    return n;
}

// Gives 1 root + 1 short wire + 16 x (1 copy + 2 loads) = 50 nodes. The destinations are the
// leaves: the short wire and the 32 loads.
std::unique_ptr<TIS_RE_DELAY_TREE_NODE> tree(TIS_FAMILY_INFO_MANAGER* manager)
{
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(node(manager, TIS_RC_WIRE, TIS_RC_WIRE_TYPE, false));
    root->add_child(node(manager, TIS_RC_SHORT_WIRE, TIS_RC_WIRE_TYPE, true));
    for (int i = 0; i < WIRE_COPIES; ++i)
    {
        TIS_RE_DELAY_TREE_NODE* copy = node(manager, TIS_RC_WIRE, TIS_RC_WIRE_TYPE, false);
        copy->add_child(node(manager, TIS_RC_NEAR_LOAD, TIS_RC_LOAD_TYPE, true));
        copy->add_child(node(manager, TIS_RC_FAR_LOAD, TIS_RC_LOAD_TYPE, true));
        root->add_child(copy);
    }
    return root;
}

void BM_annotate_delay_tree(benchmark::State& state)
{
    // The inner block ends before tis_test_rc_reset(), so the body, the tree and the pool are
    // destroyed while the set-up still stands.
    tis_test_rc_setup();
    {
        TIS_TEST_RC_MANAGER manager;
        manager.flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 8});
        TIS_ADVANCED_SPICE_RC_BODY body(static_cast<DEV_FAMILY_ENUM>(14), nullptr, 1, nullptr, DAT_TIMING_MODEL_SLOW,
                                        false, &manager);
        TIS_MANAGER_IMPL store(0);
        body.set_tis_manager(&store);
        body.set_scaling_factor_for_min_routing(1.0f);
        body.set_scaling_factor_for_min_clock_routing(1.0f);
        body.set_volt_temp_scale_factor(1.0f);
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = tree(&manager);
        // These live outside the loop so that what one iteration leaves in them serves the next;
        // the first iteration meets them empty.
        NLSPC_WAVE_POINT_LIST free_list;
        TIS_ADVANCED_LOADING_INFO info;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
        NLSPC_CIRCUIT circuit;
        for (auto _ : state)
        {
            TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool.take(root.get());
            body.annotate_delay_tree(root.get(), nullptr, own, &pool, &free_list, &circuit, &info, nullptr, nullptr);
            // Pairs with the take() above: the transient tree goes back to the pool in each
            // iteration, with the free list at hand for its wave points.
            pool.give_back(own, &free_list);
        }
        // Locals die in reverse order, so store goes before body; detaching it here leaves body no
        // pointer to a dead object.
        body.set_tis_manager(nullptr);
    }
    tis_test_rc_reset();
    state.SetItemsProcessed(state.iterations() * (WIRE_COPIES + 1));
}

// Refills the list with a three-point edge: the start level at 0, the opposite level at 100e-12,
// held until 3e-9. Rising runs from 0 to TIS_RC_VDD, falling the other way.
void ramp(NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* free_list, bool rising)
{
    // The points are appended, so those of the former run must leave first; they return to the
    // free list that new_wrapper() draws on.
    list->free_list(free_list);
    const double v0 = rising ? 0.0 : TIS_RC_VDD;
    const double v1 = rising ? TIS_RC_VDD : 0.0;
    const double points[3][2] = {{0.0, v0}, {100e-12, v1}, {3e-9, v1}};
    for (const auto& p : points)
    {
        NLSPC_WAVE_POINT_WRAPPER* w = free_list->new_wrapper();
        w->set(p[0], p[1]);
        list->push_back_wrapper(w);
    }
}

// Fills in the circuits by hand from constants, so no tree walk or loading build is in this time;
// what the annotation row takes beyond it is the cost of that work.
void BM_simulate_circuits_directly(benchmark::State& state)
{
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW);
    NLSPC_CIRCUIT circuit;
    circuit.set_engine(engine);
    NLSPC_WAVE_POINT_LIST free_list, input, out_near, out_far;
    for (auto _ : state)
    {
        for (int c = 0; c < WIRE_COPIES + 1; ++c)
        {
            // Both edges make 2 x 17 = 34 simulations an iteration, though the item count below
            // stays at 17 circuits.
            for (bool rising : {false, true})
            {
                // One circuit object serves all runs, so each run resets it and sets every input
                // again, as part of the timed work.
                circuit.reset_circuit();
                circuit.set_driver_type(TIS_RC_DRIVER_SWITCH, false);
                circuit.m_driver_position = 0.0;
                circuit.m_driver_gid = TIS_RC_WIRE;
                circuit.m_vthresh = TIS_RC_VDD / 2;
                circuit.m_wire_length = 1000.0;
                circuit.m_wire_resistance = 0.1;
                circuit.m_wire_capacitance = 0.2e-15;
                circuit.set_num_loads(2);
                circuit.set_iload_info(0, 107, NLSPC_SWITCH_MODE_ON, 300.0, 1, false, -1.0);
                circuit.set_iload_info(1, 107, NLSPC_SWITCH_MODE_ON, 800.0, 1, false, -1.0);
                circuit.set_num_measuring_points(2);
                circuit.set_imeasure_info(0, 0, TIS_RC_VDD / 2, &out_near);
                circuit.set_imeasure_info(1, 1, TIS_RC_VDD / 2, &out_far);
                ramp(&input, &free_list, rising);
                // The circuit keeps only the address, so input must stay alive and unchanged until
                // simulate() returns.
                circuit.m_input_wave = &input;
                circuit.m_vdd = TIS_RC_VDD;
                engine->simulate(20.0, 200.0, 0.1, &free_list, &circuit, false);
                double t = 0.0;
                circuit.get_imeasure_ottime_and_wave_list(0, &t, nullptr, true);
                circuit.get_imeasure_ottime_and_wave_list(1, &t, nullptr, true);
                benchmark::DoNotOptimize(t);
                // Emptied after each run, so the next one starts with empty output lists and can
                // reuse their points.
                out_near.free_list(&free_list);
                out_far.free_list(&free_list);
            }
        }
    }
    // ramp() frees the old wave only at its next call, so the last run's points are still in input
    // here.
    input.free_list(&free_list);
    NLSPC_ENGINE::delete_nlspc_engine(true);
    state.SetItemsProcessed(state.iterations() * (WIRE_COPIES + 1));
}
}  // namespace

BENCHMARK(BM_annotate_delay_tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_simulate_circuits_directly)->Unit(benchmark::kMicrosecond);
