// The threaded annotation of the delay engine's front: the stored values are those of the
// serial pass whatever the processors, the hand-out mode and the number of passes; a claim of
// one thread, an empty set and failed thread starts all end with every tree annotated; an
// internal error on a worker ends the pass on the caller's thread; caller threads of different
// timing models compute and unload their engines at once.  Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cfg_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "kelmarsk_test.h"
#include "msg.h"
#include "msg_test.h"
#include "nlspc.h"
#include "par_test.h"
#include "thr_test.h"
#include "tis_test_engine.h"

namespace
{
constexpr int ENGINE_THREADS_NETS = 41;

// Exposes the set pass.
class TIS_ENGINE_THREADS_PROBE : public TIS_ADVANCED_SPICE_RC_INTERFACE
{
public:
    TIS_ENGINE_THREADS_PROBE(TIS_FAMILY_INFO_MANAGER* manager, TIS_MANAGER* store)
        : TIS_ADVANCED_SPICE_RC_INTERFACE(static_cast<DEV_FAMILY_ENUM>(14), false, nullptr, nullptr,
                                          DAT_TIMING_MODEL_SLOW, store, false, nullptr, false, false, manager)
    {
    }
    bool set_pass(std::set<TIS_RE_DELAY_TREE_NODE*>* set) { return parallel_annotate_delay_tree_set(set); }
};

class EngineThreads : public ::testing::Test
{
public:
    void SetUp() override
    {
        tis_test_rc_setup();
        manager = std::make_unique<TIS_TEST_ENGINE_MANAGER>();
        trees = tis_test_engine_trees(manager.get(), ENGINE_THREADS_NETS);
    }
    void TearDown() override
    {
        thr_test_fail_next_thread_creations(0);
        par_test_set_max_grant(0);
        par_test_set_num_processors(0);
        cdb_test_reset();
        trees.reset();
        manager.reset();
        tis_test_rc_reset();
    }
    // The stored values of one run with `processors` processors; serial runs the serial pass.
    std::vector<unsigned> run(int processors, bool serial, TIS_MANAGER* keep = nullptr)
    {
        par_test_set_num_processors(processors);
        TIS_MANAGER own(static_cast<MEM_SEGMENT*>(nullptr));
        TIS_MANAGER* store = keep != nullptr ? keep : &own;
        {
            auto front = tis_test_engine_interface(manager.get(), store);
            front->start_compute_delay_on_netlist(trees.get(), serial);
        }
        return tis_test_engine_store_bits(store, ENGINE_THREADS_NETS);
    }
    bool concurrent_simulations_allowed()
    {
        return NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW)->are_concurrent_simulations_allowed();
    }

    std::unique_ptr<TIS_TEST_ENGINE_MANAGER> manager;
    std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> trees;
};

TEST_F(EngineThreads, ConcurrentResultsDoNotDependOnThreadsModeOrPasses)
{
    const std::vector<unsigned> serial = run(8, true);
    ASSERT_GT(serial[0], 0u);
    for (bool factoring : {false, true})
        for (int passes : {1, 3})
            for (int processors : {1, 2, 3, 8})
            {
                SCOPED_TRACE(testing::Message() << factoring << " " << passes << " " << processors);
                cfg_set_on("tis_do_parallel_post_fit_re_annotation_by_factoring", factoring);
                cfg_set_value("tis_num_re_pdat_iterations", std::to_string(passes).c_str());
                EXPECT_EQ(run(processors, false), serial);
            }
}

TEST_F(EngineThreads, ConcurrentClaimOfOneThreadRunsTheSerialPass)
{
    const std::vector<unsigned> serial = run(16, true);
    par_test_set_max_grant(1);
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    par_test_set_num_processors(16);
    auto front = tis_test_engine_interface(manager.get(), &store);
    EXPECT_EQ(front->get_max_num_threads(), 16);
    front->start_compute_delay_on_netlist(trees.get(), false);
    EXPECT_FALSE(concurrent_simulations_allowed());
    EXPECT_EQ(tis_test_engine_store_bits(&store, ENGINE_THREADS_NETS), serial);
}

TEST_F(EngineThreads, ConcurrentFactoringWithFewerTreesThanWorkers)
{
    trees = tis_test_engine_trees(manager.get(), 3);
    const std::vector<unsigned> serial = run(8, true);
    cfg_set_on("tis_do_parallel_post_fit_re_annotation_by_factoring", true);
    EXPECT_EQ(run(8, false), serial);
}

TEST_F(EngineThreads, ConcurrentEmptySetPassesTheBarrierAndEnds)
{
    par_test_set_num_processors(4);
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    TIS_ENGINE_THREADS_PROBE probe(manager.get(), &store);
    std::set<TIS_RE_DELAY_TREE_NODE*> empty;
    EXPECT_TRUE(probe.set_pass(&empty));
    EXPECT_EQ(store.get_num_of_re_delays(), 0);
}

TEST_F(EngineThreads, ConcurrentProgressOfTheRoutingHalf)
{
    trees = tis_test_engine_trees(manager.get(), 40);
    CMP_FACADE facade;
    // Self-scheduling reports the count of trees handed out (1 .. n) as read after each tree, so
    // which multiples of 20 a worker sees depends on the others; the last tree always reads n. Factoring
    // and the serial pass count every index from 0 once and stay below 100.
    const struct
    {
        bool serial;
        bool factoring;
        std::set<int> allowed;
        std::set<int> required;
    } cases[] = {{false, false, {75, 98, 100}, {100}},
                 {false, true, {50, 75, 98}, {50, 75, 98}},
                 {true, false, {50, 75, 98}, {50, 75, 98}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.serial << " " << c.factoring);
        cdb_test_reset();
        cfg_set_on("tis_do_parallel_post_fit_re_annotation_by_factoring", c.factoring);
        par_test_set_num_processors(8);
        TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
        auto front = tis_test_engine_interface(manager.get(), &store, true, &facade);
        front->start_compute_delay_on_netlist(trees.get(), c.serial);
        const std::vector<int> progress = cdb_test_get_progress();
        const std::set<int> seen(progress.begin(), progress.end());
        for (int value : seen)
            EXPECT_EQ(c.allowed.count(value), 1u) << value;
        for (int value : c.required)
            EXPECT_EQ(seen.count(value), 1u) << value;
    }
}

// A manager whose flows name no step once armed: the simulation of every tree stops on an
// internal error.
class TIS_TEST_BROKEN_FLOW_MANAGER : public TIS_TEST_ENGINE_MANAGER
{
public:
    std::vector<TIS_RC_FLOW_ENUM>* get_flow_vector(CDB_RE_TYPE type) override
    {
        return armed ? &broken : TIS_TEST_ENGINE_MANAGER::get_flow_vector(type);
    }
    bool armed = false;
    std::vector<TIS_RC_FLOW_ENUM> broken{static_cast<TIS_RC_FLOW_ENUM>(0)};
};

TEST_F(EngineThreads, ConcurrentInternalErrorOfAWorkerReachesTheCaller)
{
    auto broken = std::make_unique<TIS_TEST_BROKEN_FLOW_MANAGER>();
    trees = tis_test_engine_trees(broken.get(), ENGINE_THREADS_NETS);
    broken->armed = true;
    for (bool factoring : {false, true})
    {
        SCOPED_TRACE(factoring);
        cfg_set_on("tis_do_parallel_post_fit_re_annotation_by_factoring", factoring);
        par_test_set_num_processors(4);
        TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
        auto front = tis_test_engine_interface(broken.get(), &store);
        MSG_TEST_CAPTURE capture;
        EXPECT_FATAL_INTERNAL_ERROR(front->start_compute_delay_on_netlist(trees.get(), false),
                                    "NULL entry in flow vector", "TIS");
    }
    // The set pass too (whichever internal error its workers meet first).
    par_test_set_num_processors(4);
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    TIS_ENGINE_THREADS_PROBE probe(broken.get(), &store);
    std::set<TIS_RE_DELAY_TREE_NODE*> set;
    for (int i = 0; i < trees->get_num_trees(); ++i)
        set.insert(trees->get_tree(i));
    MSG_TEST_CAPTURE capture;
    bool reported = false;
    try
    {
        probe.set_pass(&set);
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& error)
    {
        reported = error.tag() == "TIS";
    }
    EXPECT_TRUE(reported);
    trees.reset();
}

TEST_F(EngineThreads, ConcurrentFailedThreadStartsAreNotWaitedFor)
{
    const std::vector<unsigned> serial = run(3, true);
    for (int failures : {1, 2, 3})
    {
        SCOPED_TRACE(failures);
        // All three failing declines the pass, and the serial pass annotates the trees.
        thr_test_fail_next_thread_creations(failures);
        EXPECT_EQ(run(3, false), serial);
        thr_test_fail_next_thread_creations(0);
    }
    EXPECT_FALSE(concurrent_simulations_allowed());
}

// Caller threads of different timing models, each with its own information manager, trees,
// store and front, computing on their own thread and unloading the simulator after each run as
// a caller does: every store holds what a run of its model alone gives (each model's routing at
// a corner scale of its own, so a run on another model's engine shows), and no unload frees an
// engine that another model's thread simulates on.
TEST_F(EngineThreads, ConcurrentCallerThreadsOfDifferentModels)
{
    const dat_timing_models models[] = {DAT_TIMING_MODEL_SLOW, DAT_TIMING_MODEL_FAST, DAT_TIMING_MODEL_FASTEST_SLOW,
                                        DAT_TIMING_MODEL_TYPICAL};
    const double corner_factors[] = {1.0, 0.7, 0.9, 0.8};
    for (int m = 0; m < 4; ++m)
    {
        if (models[m] != DAT_TIMING_MODEL_SLOW)
        {
            DTM_TEST_TREE_BUILDER tree;
            tree.value(623, {}, static_cast<int>(TIS_RC_VDD * 1000));
            dmgr_test_set_dtm_root_node(models[m], tree.take());
        }
        ASSERT_TRUE(nlspc_set_corner_factor(models[m], corner_factors[m]));
    }
    // One model's run as its caller makes it: its own manager, trees, store and front.
    const auto run_model = [](dat_timing_models model) {
        TIS_TEST_ENGINE_MANAGER own_manager;
        const auto own_trees = tis_test_engine_trees(&own_manager, ENGINE_THREADS_NETS);
        TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
        auto front = tis_test_engine_interface(&own_manager, &store, false, nullptr, model);
        front->start_compute_delay_on_netlist(own_trees.get(), true);
        front->unload_nlspc_engine();
        front.reset();
        return tis_test_engine_store_bits(&store, ENGINE_THREADS_NETS);
    };
    std::vector<std::vector<unsigned>> alone;
    for (dat_timing_models model : models)
        alone.push_back(run_model(model));
    ASSERT_NE(alone[0], alone[1]);

    constexpr int ROUNDS = 8;
    std::vector<std::vector<std::vector<unsigned>>> got(4, std::vector<std::vector<unsigned>>(ROUNDS));
    std::vector<std::string> failures(4);
    std::vector<std::thread> callers;
    for (int m = 0; m < 4; ++m)
        callers.emplace_back([&, m] {
            try
            {
                for (int round = 0; round < ROUNDS; ++round)
                    got[m][round] = run_model(models[m]);
            }
            catch (const MSG_FATAL_INTERNAL_ERROR& error)
            {
                failures[m] = error.text();
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    for (int m = 0; m < 4; ++m)
    {
        SCOPED_TRACE(models[m]);
        EXPECT_EQ(failures[m], "");
        for (int round = 0; round < ROUNDS; ++round)
            EXPECT_EQ(got[m][round], alone[m]) << "round " << round;
    }
}

}  // namespace
