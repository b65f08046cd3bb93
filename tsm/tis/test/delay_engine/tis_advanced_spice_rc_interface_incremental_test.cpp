// Statistical local variation and the incremental flow of the delay engine's front: which
// trees the incremental flow simulates again, when it falls back to a full annotation, its stage
// traces; the variation run's parameters, recovery and trace file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cfg.h"
#include "dmgr_utility.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "par_test.h"
#include "tis_manager_impl.h"
#include "tis_test_engine.h"

namespace
{
const DB_INPUT_PORT_TYPE IDAT_NO_PORT = static_cast<DB_INPUT_PORT_TYPE>(TIS_ENGINE_NO_PORT);
constexpr float IDAT_SENTINEL = 7e-12f;
const char* const IDAT_VARIATION_DUMP = "tapi_statistical_local_variation.dump";

// Exposes the variation run.
class TIS_IDAT_PROBE : public TIS_ADVANCED_SPICE_RC_INTERFACE
{
public:
    TIS_IDAT_PROBE(TIS_FAMILY_INFO_MANAGER* manager, TIS_MANAGER* store)
        : TIS_ADVANCED_SPICE_RC_INTERFACE(static_cast<DEV_FAMILY_ENUM>(14), false, nullptr, nullptr,
                                          DAT_TIMING_MODEL_SLOW, store, false, nullptr, false, false, manager)
    {
    }
    void variation(TIS_RE_DELAY_TREE_NETLIST* trees, bool recover) { run_statistical_local_variation(trees, recover); }
};

class EngineIncremental : public ::testing::Test
{
public:
    void SetUp() override
    {
        par_test_set_num_processors(4);
        setup_model(false);
        msg_test_set_debug_level(2);
    }
    void TearDown() override
    {
        front.reset();
        store.reset();
        manager.reset();
        par_test_set_num_processors(0);
        tis_test_rc_reset();
    }
    // The RC die and a model with (or without) the three variation parameters.
    void setup_model(bool variation_parameters)
    {
        front.reset();
        store.reset();
        manager.reset();
        tis_test_rc_reset();
        DTM_TEST_TREE_BUILDER tree;
        if (variation_parameters)
        {
            tree.float_value(1003, {674}, 0.9);
            tree.float_value(1004, {674}, 0.01);
            tree.float_value(1005, {674}, 1.0);
        }
        tis_test_rc_setup(tree);
        manager = std::make_unique<TIS_TEST_ENGINE_MANAGER>();
        store = std::make_unique<TIS_MANAGER>(static_cast<MEM_SEGMENT*>(nullptr));
        store->get_tis_manager_impl()->set_dat_run(DMGR_UTILITY_root());
        front = std::make_unique<TIS_IDAT_PROBE>(manager.get(), store.get());
    }
    static DTM_NODE* DMGR_UTILITY_root();
    // The last run's trees of `nets`, kept by the store, with the sentinel stored at their keys.
    void keep_previous_run(const std::vector<int>& nets)
    {
        store->set_tis_re_delay_tree_netlist(tis_test_engine_trees(manager.get(), nets).release());
        for (int net : nets)
            for (unsigned gid : {TIS_RC_NEAR_LOAD, TIS_RC_FAR_LOAD})
                set(gid, net, IDAT_SENTINEL);
    }
    void set(unsigned gid, int net, float value, float factor = 1.0f)
    {
        store->get_tis_manager_impl()->set_re_delay_value_and_modification_factor_by_gid(
            gid, IDAT_NO_PORT, 0, static_cast<unsigned short>(net), TIS_BASE_DELAY, value, value, value, value, factor);
    }
    std::vector<float> get(unsigned gid, int net)
    {
        std::vector<float> v(5);
        store->get_tis_manager_impl()->get_re_delay_value_and_modification_factor_by_gid(
            gid, IDAT_NO_PORT, 0, static_cast<unsigned short>(net), TIS_BASE_DELAY, &v[0], &v[1], &v[2], &v[3], &v[4]);
        return v;
    }
    std::vector<std::string> traces(const MSG_TEST_CAPTURE& capture)
    {
        std::vector<std::string> out;
        for (const auto& m : capture.messages())
            if (m.kind == MSG_TEST_DEBUG)
                out.push_back(m.text);
        return out;
    }
    bool traced(const MSG_TEST_CAPTURE& capture, const std::string& text)
    {
        for (const std::string& t : traces(capture))
            if (t == text)
                return true;
        return false;
    }

    std::unique_ptr<TIS_TEST_ENGINE_MANAGER> manager;
    std::unique_ptr<TIS_MANAGER> store;
    std::unique_ptr<TIS_IDAT_PROBE> front;
};

DTM_NODE* EngineIncremental::DMGR_UTILITY_root()
{
    return DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_SLOW);
}

TEST_F(EngineIncremental, IdenticalNetlistsSimulateNothingAndSumAgain)
{
    TIS_TEST_ENGINE_NET net;
    keep_previous_run({0, 1, 2});
    auto current = tis_test_engine_trees(manager.get(), {0, 1, 2});
    MSG_TEST_CAPTURE capture;
    front->start_compute_delay_on_netlist_incrementally(current.get(), net.atoms.get_netlist(), false);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(get(TIS_RC_FAR_LOAD, n)[0], IDAT_SENTINEL);
    EXPECT_TRUE(traced(capture, "\tNumbers of trees to add = 0"));
    EXPECT_TRUE(traced(capture, "\tNumbers of trees to re-annotate = 0"));
    float at[4];
    bool found = false;
    const DB_INPUT_PORT_TYPE port =
        net.near_input->has_usage() ? net.near_input->get_any_usage_as() : IDAT_NO_PORT;
    store->get_tis_manager_impl()->get_iterm_delay_by_gid(static_cast<unsigned>(net.sink->get_id()), port, 0, 0,
                                                          TIS_BASE_DELAY, &at[0], &at[1], &at[2], &at[3], &found,
                                                          false);
    EXPECT_TRUE(found);
    EXPECT_EQ(at[0], IDAT_SENTINEL);
}

TEST_F(EngineIncremental, OnlyTheChangedNetIsSimulated)
{
    TIS_TEST_ENGINE_NET net;
    keep_previous_run({0, 1, 2});
    auto current = tis_test_engine_trees(manager.get(), {0, 1, 5});
    MSG_TEST_CAPTURE capture;
    front->start_compute_delay_on_netlist_incrementally(current.get(), net.atoms.get_netlist(), false);
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 0)[0], IDAT_SENTINEL);
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 1)[0], IDAT_SENTINEL);
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 2), (std::vector<float>{DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY,
                                                           DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY, 1.0f}));
    EXPECT_GT(get(TIS_RC_FAR_LOAD, 5)[0], 0.0f);
    EXPECT_NE(get(TIS_RC_FAR_LOAD, 5)[0], IDAT_SENTINEL);
    EXPECT_TRUE(traced(capture, "\tNumbers of trees to remove = 1"));
    EXPECT_TRUE(traced(capture, "\tNumbers of trees to add = 1"));
}

// A chain of runs: each incremental run compares the new trees with those the store keeps, which
// must be the last run's. Kept from an earlier run, a net changed and changed back would keep
// the cleared delays of the run between: refused, with an error, and the store's delays stay.
// With each run's trees kept, two incremental runs give what a full run of the last trees gives.
TEST_F(EngineIncremental, AChainOfRunsComparesWithTheLastRunsTrees)
{
    TIS_TEST_ENGINE_NET net;
    CDB_ATOM_NETLIST* atoms = net.atoms.get_netlist();
    auto first = tis_test_engine_trees(manager.get(), {0, 1, 2});
    ASSERT_TRUE(front->start_compute_delay_on_netlist(first.get(), atoms, false));
    store->set_tis_re_delay_tree_netlist(first.release());
    auto second = tis_test_engine_trees(manager.get(), {0, 1, 5});
    ASSERT_TRUE(front->start_compute_delay_on_netlist_incrementally(second.get(), atoms, false));
    const std::vector<float> cleared = get(TIS_RC_FAR_LOAD, 2);
    auto third = tis_test_engine_trees(manager.get(), {0, 1, 2});
    {
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(front->start_compute_delay_on_netlist_incrementally(third.get(), atoms, false));
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_EQ(capture.messages().at(0).id, 337027u);
        EXPECT_NE(capture.messages().at(0).text.find("set_tis_re_delay_tree_netlist"), std::string::npos);
        EXPECT_EQ(get(TIS_RC_FAR_LOAD, 2), cleared);
    }
    store->free_tis_re_delay_tree_netlist();
    store->set_tis_re_delay_tree_netlist(second.release());
    ASSERT_TRUE(front->start_compute_delay_on_netlist_incrementally(third.get(), atoms, false));

    TIS_MANAGER full(static_cast<MEM_SEGMENT*>(nullptr));
    full.get_tis_manager_impl()->set_dat_run(DMGR_UTILITY_root());
    auto fresh = tis_test_engine_trees(manager.get(), {0, 1, 2});
    ASSERT_TRUE(TIS_IDAT_PROBE(manager.get(), &full).start_compute_delay_on_netlist(fresh.get(), atoms, false));
    auto values = [](TIS_MANAGER* of, unsigned gid, int n) {
        std::vector<float> v(5);
        of->get_tis_manager_impl()->get_re_delay_value_and_modification_factor_by_gid(
            gid, IDAT_NO_PORT, 0, static_cast<unsigned short>(n), TIS_BASE_DELAY, &v[0], &v[1], &v[2], &v[3], &v[4]);
        return v;
    };
    for (int n : {0, 1, 2})
        for (unsigned gid : {TIS_RC_NEAR_LOAD, TIS_RC_FAR_LOAD})
        {
            EXPECT_EQ(values(store.get(), gid, n), values(&full, gid, n)) << "net " << n << " gid " << gid;
            EXPECT_GT(values(&full, gid, n)[0], 0.0f);
        }
    for (CDB_ATOM_ITERM* input : {net.near_input, net.far_input})
        EXPECT_EQ(store->get_worst_iterm_delay(input), full.get_worst_iterm_delay(input));
}

TEST_F(EngineIncremental, WithoutStoredTreesTheFullAnnotationRuns)
{
    TIS_TEST_ENGINE_NET net;
    set(TIS_RC_TAP, 9, IDAT_SENTINEL);
    auto current = tis_test_engine_trees(manager.get(), {0, 1});
    MSG_TEST_CAPTURE capture;
    front->start_compute_delay_on_netlist_incrementally(current.get(), net.atoms.get_netlist(), true);
    EXPECT_TRUE(traced(capture, "iDAT pre-requisite not met due to missing TIS_RE_DELAY_TREE_NETLIST"));
    EXPECT_TRUE(traced(capture, "Incremental routing delay annotation pre-requisite not met.  Revert to full routing "
                                "delay annotation"));
    EXPECT_TRUE(traced(capture, "TIS_MANAGER deleting all stored RE delays from last DAT run"));
    EXPECT_EQ(store->get_num_of_re_delays(), 4);  // the earlier record is gone
    EXPECT_GT(get(TIS_RC_FAR_LOAD, 1)[0], 0.0f);
}

TEST_F(EngineIncremental, BitCollectionWithoutParasiticDataFallsBack)
{
    cfg_set_on("TIS_IDAT_DO_FULL_PARASITIC_COLLECTION", false);
    TIS_TEST_ENGINE_NET net;
    keep_previous_run({0});
    auto current = tis_test_engine_trees(manager.get(), std::vector<int>{0});
    MSG_TEST_CAPTURE capture;
    front->start_compute_delay_on_netlist_incrementally(current.get(), net.atoms.get_netlist(), true);
    EXPECT_TRUE(traced(capture, "iDAT pre-requisite not met due to missing TIS_ADVANCED_PARASITIC_DATA"));
    EXPECT_NE(get(TIS_RC_FAR_LOAD, 0)[0], IDAT_SENTINEL);
}

TEST_F(EngineIncremental, StageTracesOfOneKey)
{
    cfg_set_on("TIS_IDAT_SHOW_RE_DELAY_IN_DIFFERENT_STAGES", true);
    cfg_set_value("TIS_IDAT_SHOW_GID", "2");
    cfg_set_value("TIS_IDAT_SHOW_IPORT", "no such port");
    cfg_set_value("TIS_IDAT_SHOW_LIT_IDX", "2");
    TIS_TEST_ENGINE_NET net;
    keep_previous_run({0, 2});
    auto current = tis_test_engine_trees(manager.get(), {0, 3});
    MSG_TEST_CAPTURE capture;
    front->start_compute_delay_on_netlist_incrementally(current.get(), net.atoms.get_netlist(), true);
    std::vector<std::string> labels;
    std::vector<std::string> lines;
    for (const std::string& t : traces(capture))
    {
        const std::size_t colon = t.find(": 2, ");
        if (colon != std::string::npos && colon <= 4)
        {
            labels.push_back(t.substr(0, colon));
            lines.push_back(t);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1.5", "2.5", "3.5", "4.5", "5.5", "6.5", "8.5", "9.5", "10.5",
                                                "12.5"}));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_NE(lines[0].find(", 0, 2, 0, rise = 7, fall = 7, min_rise = 7, min_fall = 7"), std::string::npos)
        << lines[0];
    // Removed with its tree before stage 4.5.
    EXPECT_EQ(lines[3].find("rise = 7"), std::string::npos) << lines[3];
}

TEST_F(EngineIncremental, WithoutParasiticsTheAddedTreesAreSimulated)
{
    cfg_set_on("TIS_IDAT_DO_PARASITICS", false);
    TIS_TEST_ENGINE_NET net;
    keep_previous_run({0, 1});
    auto current = tis_test_engine_trees(manager.get(), {0, 4});
    front->start_compute_delay_on_netlist_incrementally(current.get(), net.atoms.get_netlist(), false);
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 0)[0], IDAT_SENTINEL);
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 1)[0], DTM_ILLEGAL_FLOAT_DELAY);
    EXPECT_GT(get(TIS_RC_FAR_LOAD, 4)[0], 0.0f);
}

TEST_F(EngineIncremental, VariationNeedsANetlistBuiltWithItAndTheModelsParameters)
{
    std::remove(IDAT_VARIATION_DUMP);
    TIS_TEST_ENGINE_NET net;
    // Not built with variation: the public form builds one for the store and does nothing.
    cfg_set_on("TAPI_STATISTICAL_LOCAL_VARIATION", false);
    set(TIS_RC_FAR_LOAD, 0, IDAT_SENTINEL, 0.5f);
    front->run_statistical_local_variation(net.atoms.get_netlist());
    ASSERT_NE(store->get_tis_re_delay_tree_netlist(), nullptr);
    EXPECT_FALSE(store->get_tis_re_delay_tree_netlist()->support_statistical_local_variation());
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 0)[4], 0.5f);

    // Built with it, but the model has no parameters: skipped, nothing recovered.
    TIS_RE_DELAY_TREE_NETLIST with_variation(net.atoms.get_netlist(), manager.get(), true, nullptr);
    MSG_TEST_CAPTURE capture;
    front->variation(&with_variation, true);
    EXPECT_TRUE(traced(capture, "Statistical Local Variation skipped: the timing model has no variation parameters"));
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 0)[4], 0.5f);
    std::ifstream no_file(IDAT_VARIATION_DUMP);
    EXPECT_FALSE(no_file.good());
}

TEST_F(EngineIncremental, VariationRecoversEarlierModificationsFirst)
{
    setup_model(true);
    TIS_TEST_ENGINE_NET net;
    TIS_RE_DELAY_TREE_NETLIST with_variation(net.atoms.get_netlist(), manager.get(), true, nullptr);
    set(TIS_RC_FAR_LOAD, 0, IDAT_SENTINEL, 0.5f);
    MSG_TEST_CAPTURE capture;
    front->variation(&with_variation, true);
    EXPECT_TRUE(traced(capture, "Finished Statistical Local Variation"));
    // Divided by its factor (no register path here modifies it again).
    EXPECT_EQ(get(TIS_RC_FAR_LOAD, 0), (std::vector<float>{IDAT_SENTINEL / 0.5f, IDAT_SENTINEL / 0.5f,
                                                           IDAT_SENTINEL / 0.5f, IDAT_SENTINEL / 0.5f, 1.0f}));
}

}  // namespace
