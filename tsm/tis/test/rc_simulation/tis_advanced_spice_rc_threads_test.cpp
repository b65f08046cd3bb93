// Workers sharing one RC simulation holder, each with its own scratch objects and simulator
// state: they give the delays a serial run gives, and a stage observer hears from all of them.
// Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "msg_test.h"
#include "nlspc.h"
#include "tis_advanced_spice_rc_body.h"
#include "tis_advanced_spice_rc_export.h"
#include "tis_manager_impl.h"
#include "tis_rc_stage.h"
#include "tis_test_rc.h"

namespace
{
class RcHolderThreads : public ::testing::Test
{
public:
    void SetUp() override
    {
        tis_test_rc_setup();
        manager = std::make_unique<TIS_TEST_RC_MANAGER>();
        manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 9});
    }
    void TearDown() override
    {
        holder.reset();
        manager.reset();
        tis_test_rc_reset();
    }
    void make_holder(int threads = 1)
    {
        holder = std::make_unique<TIS_ADVANCED_SPICE_RC>(static_cast<DEV_FAMILY_ENUM>(14), threads, nullptr, nullptr,
                                                         DAT_TIMING_MODEL_SLOW, false, manager.get());
    }

    // A wire driving two loads whose keys carry `literal`: each worker's trees have keys of their
    // own, as every routing element belongs to one tree.
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> make_tree(unsigned short literal) const
    {
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(new TIS_FPGA_RE_DELAY_TREE_NODE(
            TIS_RC_WIRE, static_cast<CDB_RE_TYPE>(TIS_RC_WIRE_TYPE), manager.get(), nullptr));
        for (unsigned gid : {TIS_RC_NEAR_LOAD, TIS_RC_FAR_LOAD})
        {
            auto* load = new TIS_FPGA_RE_DELAY_TREE_NODE(gid, static_cast<CDB_RE_TYPE>(TIS_RC_LOAD_TYPE), manager.get(),
                                                         nullptr);
            load->set_as_dest();
            load->set_iterm_literal_idx(literal);
            root->add_child(load);
        }
        return root;
    }

    // A serial run of the tree of `literal`, which puts its keys in the store.
    void annotate_serially(unsigned short literal) const
    {
        NLSPC_WAVE_POINT_LIST free_list;
        TIS_ADVANCED_LOADING_INFO info;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = make_tree(literal);
        holder->annotate_delay_tree(root.get(), &pool, &free_list, nullptr, &info);
    }

    // Two workers (literals 1 and 2) on the slow model's simulator, each annotating its tree
    // `runs` times with scratch of its own; with `every_other_circuit` every other run keeps no
    // circuit, and each worker's pool must have its nodes back at the end.
    void run_two_workers(int runs, bool every_other_circuit) const
    {
        NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW);
        engine->allow_concurrent_simulations();
        auto worker = [&](unsigned short literal) {
            engine->add_simulator_for_this_thread();
            engine->add_netlist_for_this_thread();
            engine->add_interp_cache_stats_for_this_thread();
            NLSPC_WAVE_POINT_LIST free_list;
            TIS_ADVANCED_LOADING_INFO info;
            TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
            NLSPC_CIRCUIT circuit;
            for (int i = 0; i < runs; ++i)
            {
                std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = make_tree(literal);
                holder->annotate_delay_tree(root.get(), &pool, &free_list,
                                            every_other_circuit && i % 2 != 0 ? nullptr : &circuit, &info);
            }
            if (every_other_circuit)
            {
                EXPECT_EQ(pool.get_num_free(), 3);
            }
        };
        std::thread a(worker, 1), b(worker, 2);
        a.join();
        b.join();
        engine->disallow_concurrent_simulations();
    }

    std::unique_ptr<TIS_TEST_RC_MANAGER> manager;
    std::unique_ptr<TIS_ADVANCED_SPICE_RC> holder;
};

TEST_F(RcHolderThreads, WorkersShareOneHolderWithScratchOfTheirOwn)
{
    make_holder(2);
    TIS_MANAGER_IMPL store(0);
    holder->set_body_info(&store, 1.0f, 1.0f, 1.0f, false);
    for (unsigned short literal = 0; literal < 3; ++literal)
        annotate_serially(literal);
    store.set_delay_map_populated(true);
    float expected[4];
    store.get_re_delay_value_by_gid(TIS_RC_FAR_LOAD, static_cast<DB_INPUT_PORT_TYPE>(14177), 0, 0, TIS_BASE_DELAY,
                                    &expected[0], &expected[1], &expected[2], &expected[3]);
    ASSERT_GT(expected[0], 0.0f);

    run_two_workers(20, true);
    NLSPC_ENGINE::delete_nlspc_engine(false);

    for (unsigned short literal : {1, 2})
    {
        float got[4];
        store.get_re_delay_value_by_gid(TIS_RC_FAR_LOAD, static_cast<DB_INPUT_PORT_TYPE>(14177), 0, literal,
                                        TIS_BASE_DELAY, &got[0], &got[1], &got[2], &got[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], expected[i]) << literal << " " << i;
    }
}

TEST_F(RcHolderThreads, StageObserverHearsEveryWorkersStagesAndElements)
{
    struct COUNTS : TIS_RC_STAGE_OBSERVER
    {
        void stage_simulated(const TIS_RC_STAGE& stage) override
        {
            stages += 1;
            booked_points += static_cast<int>(stage.points.size());
        }
        void element_annotated(const TIS_RC_ELEMENT&) override { elements += 1; }
        std::atomic<int> stages{0}, booked_points{0}, elements{0};
    } counts;
    make_holder(2);
    TIS_MANAGER_IMPL store(0);
    holder->set_body_info(&store, 1.0f, 1.0f, 1.0f, false);
    // The store's keys, inserted before the workers start.
    for (unsigned short literal : {1, 2})
        annotate_serially(literal);
    store.set_delay_map_populated(true);
    tis_register_rc_stage_observer(&counts);
    run_two_workers(10, false);
    tis_register_rc_stage_observer(nullptr);
    NLSPC_ENGINE::delete_nlspc_engine(false);
    // Per tree: one stage from each input edge, each measuring both loads; both loads stored.
    EXPECT_EQ(counts.stages.load(), 2 * 10 * 2);
    EXPECT_EQ(counts.booked_points.load(), 2 * 10 * 2 * 2);
    EXPECT_EQ(counts.elements.load(), 2 * 10 * 2);
}

}  // namespace
