// The delay engine's front: construction (switches, die parts, store and minimum scaling
// factors), the full flow over a routed net and its order, and the factory's forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cfg_test.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dtm_test.h"
#include "dygr.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "nlspc.h"
#include "par_test.h"
#include "tis_advanced_spice_rc_export.h"
#include "tis_factory.h"
#include "tis_manager_impl.h"
#include "tis_test_engine.h"

namespace
{
// These tests run the front over small RC trees and check what lands in the store: simulated
// delays under routing gids, and their sums under atom inputs. The die and timing model are
// installed first, then the manager is made on them, then the trees, and a store is handed to the
// front, which reads its switches while it is constructed. Each tree has two loads and yields two
// stored delays, so the delay count shows how many trees were computed. The final boolean of the
// tree runs asks for the serial pass; false leaves threads allowed.
const DB_INPUT_PORT_TYPE ENGINE_FRONT_NO_PORT = static_cast<DB_INPUT_PORT_TYPE>(TIS_ENGINE_NO_PORT);

struct ENGINE_FRONT_DELAYS
{
    float rise = 0;
    float fall = 0;
    float min_rise = 0;
    float min_fall = 0;
};

// This lookup gives no found flag, so tests that need a real delay also check that the rise is
// above zero, which neither the initial 0 nor the negative missing marker passes.
ENGINE_FRONT_DELAYS engine_front_re(TIS_MANAGER& store, unsigned gid)
{
    ENGINE_FRONT_DELAYS d;
    store.get_tis_manager_impl()->get_re_delay_value_by_gid(gid, ENGINE_FRONT_NO_PORT, 0, 0, TIS_BASE_DELAY, &d.rise,
                                                            &d.fall, &d.min_rise, &d.min_fall);
    return d;
}

ENGINE_FRONT_DELAYS engine_front_input(TIS_MANAGER& store, const CDB_ATOM_ITERM* term)
{
    ENGINE_FRONT_DELAYS d;
    bool found = false;
    // An input is keyed by its usage, or by "no particular port" without one.
    const DB_INPUT_PORT_TYPE port = term->has_usage() ? term->get_any_usage_as() : ENGINE_FRONT_NO_PORT;
    store.get_tis_manager_impl()->get_iterm_delay_by_gid(static_cast<unsigned>(term->get_my_node()->get_id()), port, 0,
                                                         static_cast<unsigned short>(term->get_literal_index()),
                                                         TIS_BASE_DELAY, &d.rise, &d.fall, &d.min_rise, &d.min_fall,
                                                         &found, false);
    // A missing entry fails the test here but does not end it; the caller still gets a result to
    // compare.
    EXPECT_TRUE(found);
    return d;
}

// The die of the current device, which exists only after the RC setup has run.
DYGR_DIE_INFO* engine_front_die()
{
    return DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
}

class EngineFront : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Four processors make the threaded pass possible; the one-thread tests change this or a
        // switch in their own bodies.
        par_test_set_num_processors(4);
        setup_model(nullptr);
    }
    void TearDown() override
    {
        manager.reset();
        cdb_test_reset();
        par_test_set_num_processors(0);
        tis_test_rc_reset();
    }
    // The RC die and a timing model with the minimum routing scaling factor (none: absent).
    void setup_model(const double* min_routing_factor)
    {
        manager.reset();
        tis_test_rc_reset();
        DTM_TEST_TREE_BUILDER tree;
        // With a null pointer the entry is left out of the model altogether, which is a different
        // case from storing a factor of 1.
        if (min_routing_factor != nullptr)
            tree.float_value(845, {674}, *min_routing_factor);
        tis_test_rc_setup(tree);
        manager = std::make_unique<TIS_TEST_ENGINE_MANAGER>();
    }

    std::unique_ptr<TIS_TEST_ENGINE_MANAGER> manager;
};

TEST_F(EngineFront, FullFlowSumsTheSimulatedRoutingIntoTheAtomInputs)
{
    TIS_TEST_ENGINE_NET net;
    auto trees = tis_test_engine_trees(manager.get(), 1);
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    auto front = tis_test_engine_interface(manager.get(), &store);
    front->start_compute_delay_on_netlist(trees.get(), net.atoms.get_netlist(), false);

    // One delay for each of the two loads; the wire between them and the driver gets no entry.
    EXPECT_EQ(store.get_num_of_re_delays(), 2);
    for (const auto& [gid, term] : {std::pair{TIS_RC_NEAR_LOAD, net.near_input}, std::pair{TIS_RC_FAR_LOAD, net.far_input}})
    {
        SCOPED_TRACE(gid);
        const ENGINE_FRONT_DELAYS re = engine_front_re(store, gid);
        const ENGINE_FRONT_DELAYS at = engine_front_input(store, term);
        EXPECT_GT(re.rise, 0.0f);
        // Each path carries just one stored delay, so the sum at the input equals it exactly and
        // no tolerance is needed.
        EXPECT_EQ(at.rise, re.rise);
        EXPECT_EQ(at.fall, re.fall);
        EXPECT_EQ(at.min_rise, re.min_rise);
        EXPECT_EQ(at.min_fall, re.min_fall);
    }
    // The far load is further along the wire.
    EXPECT_GT(engine_front_re(store, TIS_RC_FAR_LOAD).rise, engine_front_re(store, TIS_RC_NEAR_LOAD).rise);
}

TEST_F(EngineFront, MinimumScalingFactorOfTheModel)
{
    // The minimum over the maximum of a simulated delay, with the model's minimum routing
    // factor absent, 0.5 and negative: a missing or negative factor is 1 (the illegal float as
    // a factor would make every minimum a huge negative multiple of its maximum).
    auto ratio = [&](const double* factor) {
        // Installs the model before the trees, because this call replaces the manager they are
        // built with.
        setup_model(factor);
        auto trees = tis_test_engine_trees(manager.get(), 1);
        TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
        auto front = tis_test_engine_interface(manager.get(), &store);
        front->start_compute_delay_on_netlist(trees.get(), true);
        const ENGINE_FRONT_DELAYS re = engine_front_re(store, TIS_RC_FAR_LOAD);
        EXPECT_GT(re.rise, 0.0f);
        // One factor applies to both edges, so rise and fall must shrink by the same proportion.
        EXPECT_FLOAT_EQ(re.min_rise / re.rise, re.min_fall / re.fall);
        return re.min_rise / re.rise;
    };
    const double half = 0.5;
    const double negative = -2.0;
    const float unscaled = ratio(nullptr);
    EXPECT_GT(unscaled, 0.0f);
    EXPECT_LE(unscaled, 1.0f);
    // Compared with the unscaled ratio rather than with 0.5 itself, since the minimum may already
    // be below the maximum without a routing factor. For example, an unscaled ratio of 0.8 would
    // become 0.4.
    EXPECT_FLOAT_EQ(ratio(&half), 0.5f * unscaled);
    EXPECT_FLOAT_EQ(ratio(&negative), unscaled);
}

TEST_F(EngineFront, ClockRoutingMinimaBecomeMaximaBeforeTheSums)
{
    const double half = 0.5;
    // The factor of 0.5 pulls minima and maxima apart; without it they could be equal from the
    // start and the checks below would prove nothing.
    setup_model(&half);
    // Set before the front is constructed, with separate minimum and maximum clock delays turned
    // off.
    cfg_set_on("tdb_enable_minmax_clock_delays", false);
    TIS_TEST_ENGINE_NET net(4);  // the wire is clock routing
    auto trees = tis_test_engine_trees(manager.get(), 1);
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    auto front = tis_test_engine_interface(manager.get(), &store);
    front->start_compute_delay_on_netlist(trees.get(), net.atoms.get_netlist(), true);
    const ENGINE_FRONT_DELAYS re = engine_front_re(store, TIS_RC_FAR_LOAD);
    const ENGINE_FRONT_DELAYS at = engine_front_input(store, net.far_input);
    ASSERT_GT(re.rise, 0.0f);
    EXPECT_EQ(re.min_rise, re.rise);
    EXPECT_EQ(re.min_fall, re.fall);
    // The input's minimum equals the full rise, which shows the order: had the sums run before the
    // minima were raised, the input would still hold the scaled-down minimum.
    EXPECT_EQ(at.min_rise, re.rise);
    EXPECT_EQ(at.min_fall, re.fall);
}

TEST_F(EngineFront, EmptyTreesStillRunTheStepsOverTheAtoms)
{
    TIS_TEST_ENGINE_NET net;
    TIS_RE_DELAY_TREE_NETLIST trees;
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    auto front = tis_test_engine_interface(manager.get(), &store);
    front->start_compute_delay_on_netlist(&trees, net.atoms.get_netlist(), false);
    // No tree means no simulated delay, so the sums below have nothing to add up.
    EXPECT_EQ(store.get_num_of_re_delays(), 0);
    // The sums ran: the inputs hold the marker of a missing delay, not a sum of markers.
    const ENGINE_FRONT_DELAYS at = engine_front_input(store, net.near_input);
    EXPECT_EQ(at.rise, DTM_ILLEGAL_FLOAT_DELAY);
    EXPECT_EQ(at.min_fall, DTM_ILLEGAL_FLOAT_DELAY);
}

// A net whose routing the tree build refuses (a sink that enters no atom input): the build posts
// one error naming the net's driver and counts the net, and every way of running the front over
// those trees (serial, on threads, incrementally, over the atom netlist) answers false and stores
// no delay, for this net or any other.
TEST_F(EngineFront, TreesWithARefusedNetComputeNothing)
{
    enum RUN
    {
        SERIAL,
        THREADED,
        INCREMENTAL,
        OVER_THE_ATOM_NETLIST
    };
    const std::pair<RUN, const char*> runs[] = {
        {SERIAL, "serial"}, {THREADED, "threaded"}, {INCREMENTAL, "incremental"}, {OVER_THE_ATOM_NETLIST, "cdb"}};
    for (const auto& [run, name] : runs)
    {
        SCOPED_TRACE(name);
        // Net, store and message capture are made anew for each run, so the counts below belong to
        // that run alone.
        TIS_TEST_ENGINE_NET net;
        CDB_RE_OBJECT* wire_out = net.driver->get_routing_element()->get_single_oterm();
        // A routing sink tied to no atom and connected without an input term; this is what makes
        // the build refuse the net.
        CDB_RE_NODE* stray = net.routing.add_node(TIS_RC_FAR_LOAD + 10, static_cast<CDB_RE_TYPE>(TIS_RC_LOAD_TYPE),
                                                  nullptr, true);
        net.routing.connect(wire_out, stray, ENGINE_FRONT_NO_PORT);
        TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
        auto front = tis_test_engine_interface(manager.get(), &store);
        MSG_TEST_CAPTURE capture;
        bool computed = true;
        // This entry point takes the atom netlist and builds its trees itself, so the refused
        // count can only be checked in the other branch.
        if (run == OVER_THE_ATOM_NETLIST)
            computed = front->start_compute_delay_on_cdb_netlist(net.atoms.get_netlist(), false, true);
        else
        {
            // The error is posted while the trees are being built, so the capture has to exist
            // before this line.
            TIS_RE_DELAY_TREE_NETLIST trees(net.atoms.get_netlist(), manager.get(), false, nullptr);
            EXPECT_EQ(trees.get_num_refused_nets(), 1);
            computed = run == INCREMENTAL
                           ? front->start_compute_delay_on_netlist_incrementally(&trees, net.atoms.get_netlist(), false)
                           : front->start_compute_delay_on_netlist(&trees, net.atoms.get_netlist(), run == SERIAL);
        }
        EXPECT_FALSE(computed);
        EXPECT_EQ(store.get_num_of_re_delays(), 0);
        // Stops the test on a wrong count, which also keeps back() below from being called on an
        // empty list.
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_EQ(capture.messages().back().id, 337016u);
        EXPECT_NE(capture.messages().back().text.find("of the net driven by driver "), std::string::npos);
    }
}

TEST_F(EngineFront, ProgressWithoutFacadeStopsBeforeAnyTree)
{
    auto trees = tis_test_engine_trees(manager.get(), 2);
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    // Progress is requested with a null facade. Construction accepts this; the fatal error comes
    // only when the computation starts.
    auto front = tis_test_engine_interface(manager.get(), &store, true, nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(front->start_compute_delay_on_netlist(trees.get(), false),
                                "FACADE cannot be null to show progress", "TIS");
    EXPECT_EQ(store.get_num_of_re_delays(), 0);
}

TEST_F(EngineFront, PassesBelowOneAreRefusedWithOneWarning)
{
    // The front reads the number of passes when it is constructed, so both the setting and the
    // capture must come before it.
    cfg_set_value("tis_num_re_pdat_iterations", "0");
    MSG_TEST_CAPTURE capture;
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    auto front = tis_test_engine_interface(manager.get(), &store);
    // The value 0 is replaced by one pass, and the run goes on: 4 trees with 2 loads each give the
    // 8 delays expected below.
    EXPECT_EQ(front->get_num_pdat_iterations(), 1);
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING), 1u);
    auto trees = tis_test_engine_trees(manager.get(), 4);
    front->start_compute_delay_on_netlist(trees.get(), false);
    EXPECT_EQ(store.get_num_of_re_delays(), 8);
    EXPECT_GT(engine_front_re(store, TIS_RC_FAR_LOAD).rise, 0.0f);
}

TEST_F(EngineFront, StoreOfItsOwnOrTheCallers)
{
    TIS_MANAGER given(static_cast<MEM_SEGMENT*>(nullptr));
    {
        auto front = tis_test_engine_interface(manager.get(), &given);
        // A store passed in is used directly and stays the caller's; the inner scope ends the
        // front so that the next line can use the store after it.
        EXPECT_EQ(front->get_tis_manager(), &given);
    }
    EXPECT_EQ(given.get_num_of_re_delays(), 0);  // still there after the front went
    // Given no store, the front makes one and attaches the root node of its timing model. It is
    // reached through the front, so the front has to stay alive while it is read.
    auto front = tis_test_engine_interface(manager.get(), nullptr);
    ASSERT_NE(front->get_tis_manager(), nullptr);
    EXPECT_EQ(front->get_tis_manager()->get_tis_manager_impl()->get_dtm_persistent_root_node(),
              DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_SLOW));
    auto trees = tis_test_engine_trees(manager.get(), 1);
    front->start_compute_delay_on_netlist(trees.get(), true);
    EXPECT_EQ(front->get_tis_manager()->get_num_of_re_delays(), 2);
}

TEST_F(EngineFront, UnloadsOnlyTheDiePartsItLoaded)
{
    DYGR_DIE_INFO* die = engine_front_die();
    // Only part 8 is unloaded beforehand, so it is the one part the front has to load, and the one
    // it must unload again.
    die->unload_data(8);
    {
        TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
        auto front = tis_test_engine_interface(manager.get(), &store);
        EXPECT_TRUE(die->is_data_loaded(8));
    }
    // The scope has destroyed the front, which released part 8. Parts 2 and 4 must remain, as
    // other users of the die may depend on them.
    EXPECT_FALSE(die->is_data_loaded(8));
    EXPECT_TRUE(die->is_data_loaded(2));
    EXPECT_TRUE(die->is_data_loaded(4));
}

TEST_F(EngineFront, FactoryMakesTheFormOfTheFamily)
{
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    const TIS_FACTORY group_c(static_cast<DEV_FAMILY_ENUM>(12));
    // The factory returns a raw pointer and the caller takes ownership. The manager passed in must
    // be the very one that the inner RC object uses.
    std::unique_ptr<TIS_ADVANCED_SPICE_RC_INTERFACE> made(group_c.create_tis_advanced_spice_rc_interface(
        false, nullptr, nullptr, DAT_TIMING_MODEL_SLOW, &store, false, nullptr, false, false, manager.get()));
    EXPECT_NE(dynamic_cast<TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE*>(made.get()), nullptr);
    EXPECT_EQ(made->get_spice_rc()->get_info_manager(), manager.get());
    // Family 3 has no form, and with no manager passed the call ends in the fatal error about the
    // info manager instead of returning null.
    const TIS_FACTORY unsupported(static_cast<DEV_FAMILY_ENUM>(3));
    EXPECT_FATAL_INTERNAL_ERROR(unsupported.create_tis_advanced_spice_rc_interface(
                                    false, nullptr, nullptr, DAT_TIMING_MODEL_SLOW, &store, false, nullptr, false,
                                    false, nullptr),
                                "Family Info Manager not supported by TIS FACTORY", "TIS");
}

// Each switch that keeps the annotation on one thread (each read once per process).
class EngineFrontOneThread : public EngineFront, public ::testing::WithParamInterface<int>
{
};

TEST_P(EngineFrontOneThread, SwitchKeepsTheSerialPass)
{
    // The switch has to be set before the first front of the process exists, as later changes are
    // not seen. SetUp builds no front, so this is early enough.
    switch (GetParam())
    {
    case 0: cfg_set_on("tis_enable_re_pdat", false); break;
    case 1: cfg_set_on("tapi_dump_loading", true); break;
    default: par_test_set_num_processors(1); break;
    }
    TIS_MANAGER store(static_cast<MEM_SEGMENT*>(nullptr));
    auto front = tis_test_engine_interface(manager.get(), &store);
    EXPECT_EQ(front->get_max_num_threads(), 1);
    auto trees = tis_test_engine_trees(manager.get(), 3);
    // The caller does not ask for the serial pass here, so staying on one thread is the effect of
    // the switch alone.
    front->start_compute_delay_on_netlist(trees.get(), false);
    // The simulation engine shared by this timing model must not have been switched to concurrent
    // use; 3 trees still give all 6 delays.
    EXPECT_FALSE(NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW)->are_concurrent_simulations_allowed());
    EXPECT_EQ(store.get_num_of_re_delays(), 6);
    cfg_test_clear_overrides();
}

// The value 3 reaches the default branch, which lowers the processor count from the fixture's 4 to
// 1.
INSTANTIATE_TEST_SUITE_P(Switches, EngineFrontOneThread, ::testing::Values(0, 1, 3));

}  // namespace
