/*
 * Tests the family expert on a small installed fit: setting up and tearing down the placement
 * managers, filling and releasing the utility slots, and its RAM break-up, I/O report and
 * smart-recompile steps. Apart from the test that runs two whole fits, the tests build an expert
 * directly and call its steps. Outcomes are read from recorded framework calls, debug traces,
 * messages and the slots themselves. Slots and managers are process-wide, so a test that builds an
 * expert also calls release_family_utilities, after destroying the managers if it set them up
 * through the expert.
 */
#include "fhulm_main_expert.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cut_atom_util.h"
#include "msg_test.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_execute.h"
#include "fhulm_main_flow_fit.h"
#include "fiomgr_io_manager.h"
#include "fsac_managers.h"
#include "pemberlyn_test.h"

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The kinds of the managers registered with the director, in order.
std::vector<std::string> expert_test_registered_managers()
{
    // The first matching type wins, so a class derived from two of these kinds would be named
    // after the earlier one. An unknown kind appears as "other" instead of being dropped, which
    // keeps the count and the positions right.
    std::vector<std::string> kinds;
    for (FITCC_PLACEMENT_MANAGER* manager : FITCC_PLACEMENT_DIRECTOR::get_director()->get_placement_managers()) {
        if (dynamic_cast<FIOMGR_IO_MANAGER*>(manager) != nullptr)
            kinds.push_back("I/O");
        else if (dynamic_cast<FSAC_PLL_MGR*>(manager) != nullptr)
            kinds.push_back("PLL");
        else if (dynamic_cast<FHULM_DQ_PLACEMENT_MANAGER*>(manager) != nullptr)
            kinds.push_back("DQ");
        else if (dynamic_cast<FSAC_LVDS_MGR*>(manager) != nullptr)
            kinds.push_back("LVDS");
        else if (dynamic_cast<FOCT_OCT_MGR*>(manager) != nullptr)
            kinds.push_back("OCT");
        else if (dynamic_cast<FSAC_CLOCK_REGION_CHECKER_MANAGER*>(manager) != nullptr)
            kinds.push_back("clock region");
        else if (dynamic_cast<FHSSI_MGR*>(manager) != nullptr)
            kinds.push_back("HSSI");
        else if (dynamic_cast<FHSSI_HIP_MGR*>(manager) != nullptr)
            kinds.push_back("HSSI HIP");
        else if (dynamic_cast<FSAC_COMPOSITE_IO_MGR*>(manager) != nullptr)
            kinds.push_back("composite I/O");
        else
            kinds.push_back("other");
    }
    return kinds;
}

TEST(FhulmMainManagers, RegistrationOrderAndTearDown)
{
    FHULM_FLOW_TEST_FIT flow;
    FITCC_ENV* env = flow.install();
    // Taken before the expert and the director exist, so the comparison at the end covers both.
    // The inner block ends the expert's life before that comparison.
    const auto live_before = fmain_test_live_objects();
    {
        FHULM_EXPERT expert(env);
        // The director has to exist first, because the managers are registered with it.
        FITCC_PLACEMENT_DIRECTOR::create_director(env);
        EXPECT_TRUE(expert.create_and_initialize_placement_managers());
        EXPECT_THAT(expert_test_registered_managers(),
                    ElementsAre("I/O", "PLL", "DQ", "LVDS", "OCT", "clock region", "HSSI", "HSSI HIP", "composite I/O"));
        EXPECT_EQ(fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR",
                                        "remove_all_snapshots_and_refresh_constraints_from_netlist"),
                  1);
        expert.destroy_placement_managers();
        // The transceiver managers of this fit go with the others.
        EXPECT_EQ(fmain_test_live_objects().count("FHSSI_MGR"), 0u);
        EXPECT_EQ(fmain_test_live_objects().count("FHSSI_HIP_MGR"), 0u);
        EXPECT_EQ(FHULM_DQ_PLACEMENT_MANAGER::get_manager(), nullptr);
        expert.release_family_utilities();
    }
    EXPECT_EQ(fmain_test_live_objects(), live_before);
}

TEST(FhulmMainManagers, FailedSetUpWithoutLvdsPlacerGoesStraightToTheRefresh)
{
    FHULM_FLOW_TEST_FIT flow;
    FITCC_ENV* env = flow.install();
    cfg_set_value("fhulm_lvds_placer", "off");
    FHULM_EXPERT expert(env);
    FITCC_PLACEMENT_DIRECTOR::create_director(env);
    // The first read of the user's I/O settings returns 0, a failure. Set-up then stops early, and
    // the I/O manager is the one kind left in the director.
    fmain_test_script_results("FIOMGR_IO_MANAGER", "read_all_user_assigned_io_settings", {0});
    EXPECT_FALSE(expert.create_and_initialize_placement_managers());
    EXPECT_THAT(expert_test_registered_managers(), ElementsAre("I/O"));
    EXPECT_EQ(FSAC_LVDS_MGR::s_lvds_mgr, nullptr);
    EXPECT_EQ(FOCT_OCT_MGR_CREATOR::get_manager(), nullptr);
    // The refresh only posts its empty messenger; the I/O legality check does not run.
    EXPECT_EQ(fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR",
                                    "remove_all_snapshots_and_refresh_constraints_from_netlist"),
              0);
    EXPECT_EQ(fmain_test_call_count("FIOMGR_IO_MANAGER", "legality_check"), 0);
    expert.destroy_placement_managers();
    expert.release_family_utilities();
}

TEST(FhulmMainManagers, SecondFitKeepsTheOnceSwitchesOfTheFirst)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.install();
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    // Both switches change after the first fit. The test does not reset the counters in between,
    // so they cover both fits: 2 PLL runs mean that the second fit ignored the new setting, 1 LVDS
    // initialization that it obeyed.
    cfg_set_value("fhulm_enable_pll_placer", "off");
    cfg_set_value("fhulm_lvds_placer", "off");
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    // The PLL placer's switch is read once; the LVDS placer's on every fit.
    EXPECT_EQ(fmain_test_call_count("FSAC_PLL_PLACER", "work"), 2);
    EXPECT_EQ(fmain_test_call_count("FSAC_LVDS_MGR", "initialize_lvds_data_structures"), 1);
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
}

TEST(FhulmMainExpert, ConstructorKeepsInstalledUtilitiesAndChoosesTheRamMerger)
{
    struct CASE
    {
        const char* setting;  // null: not set
        bool gorse;
    };
    // Of the values tried, just "off" chooses the other merger; a missing setting and the unknown
    // "maybe" give the same one as "on".
    for (const CASE& c : {CASE{nullptr, true}, CASE{"on", true}, CASE{"off", false}, CASE{"maybe", true}}) {
        SCOPED_TRACE(c.setting == nullptr ? "(not set)" : c.setting);
        FHULM_FLOW_TEST_FIT flow;
        FITCC_ENV* env = flow.install();
        if (c.setting != nullptr)
            cfg_set_value("fitter_use_new_ram_merger", c.setting);
        // Plays a utility that was installed earlier: the constructor may fill empty slots but has
        // to leave this one alone.
        FSAC_RAM_PACKING_CHECK_BODY installed(env);
        FMAIN_ENV::set_fmain_ram_packer(&installed);
        FHULM_EXPERT expert(env);
        EXPECT_EQ(FMAIN_ENV::get_fmain_ram_packer(), &installed);
        FMAIN_RAM_MERGER* merger = FMAIN_ENV::get_fmain_ram_merger();
        // Checking both types also catches an empty slot, for which both casts give null.
        EXPECT_EQ(dynamic_cast<FSAC_GORSE_HULM_MERGE_RAM_OP_BODY*>(merger) != nullptr, c.gorse);
        EXPECT_EQ(dynamic_cast<FSAC_MERGE_RAM_OP_BODY*>(merger) != nullptr, !c.gorse);
        // An installed merger stays whatever the switch says.
        FHULM_EXPERT second(env);
        EXPECT_EQ(FMAIN_ENV::get_fmain_ram_merger(), merger);
        // The packer lives on the stack of this pass, so its slot is emptied by hand before the
        // release and before the object goes out of scope.
        FMAIN_ENV::set_fmain_ram_packer(nullptr);
        expert.release_family_utilities();
        EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    }
}

TEST(FhulmMainExpert, ReleaseOnEmptySlotsOnlyCallsTheSingleInstanceDestroys)
{
    FHULM_FLOW_TEST_FIT flow;
    FITCC_ENV* env = flow.install();
    FHULM_EXPERT expert(env);
    // The first release empties the slots the constructor filled. The reset then drops its calls
    // from the record, so the list below holds the second release alone.
    expert.release_family_utilities();
    fmain_test_reset();
    const auto live_before = fmain_test_live_objects();
    expert.release_family_utilities();
    EXPECT_THAT(fmain_test_get_call_names(),
                ElementsAre("FSAC_VPR_CLKBUF_UTILITY::destroy_instance", "FSAC_COMPOSITE_IO_MGR::destroy"));
    EXPECT_TRUE(flow.fit().has_trace("TODO Stub: FHULM_DDIO_DELAY_CELL_UTIL destroy"));
    EXPECT_EQ(fmain_test_live_objects(), live_before);
}

TEST(FhulmMainExpert, BreakUpRams)
{
    struct CASE
    {
        bool ground_switch;
        int ground_result;
        int breakup_result;
        bool expected;
        std::vector<std::string> calls;
    };
    // The two operations run in turn, and a 0 from either makes the result false. A failed
    // ground-address step keeps the break-up from running, so the second row expects one call. In
    // the last row the switch is off and the 0 scripted for the ground step is not used, which is
    // why the result is still true.
    const CASE cases[] = {
        {true, 1, 1, true, {"FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work", "FSAC_RAM_BREAKUP_OP::work"}},
        {true, 0, 1, false, {"FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work"}},
        {true, 1, 0, false, {"FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work", "FSAC_RAM_BREAKUP_OP::work"}},
        {false, 0, 1, true, {"FSAC_RAM_BREAKUP_OP::work"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ground_switch << c.ground_result << c.breakup_result);
        FHULM_FLOW_TEST_FIT flow;
        FITCC_ENV* env = flow.install();
        cfg_set_on("fhulm_add_ground_address_lines_to_ram_op", c.ground_switch);
        FHULM_EXPERT expert(env);
        // Drops what the set-up recorded, so the call list compared below comes from
        // break_up_rams.
        fmain_test_reset();
        fmain_test_script_results("FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP", "work", {c.ground_result});
        fmain_test_script_results("FSAC_RAM_BREAKUP_OP", "work", {c.breakup_result});
        EXPECT_EQ(expert.break_up_rams(), c.expected);
        EXPECT_EQ(fmain_test_get_call_names(), c.calls);
        // The trace depends on the switch too: in the last row ground_result is 0, but the
        // operation is not called.
        EXPECT_EQ(flow.fit().has_trace("FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP operation failed"), c.ground_result == 0 && c.ground_switch);
        EXPECT_EQ(flow.fit().has_trace("FSAC_RAM_BREAK_UP_OP Failed"), c.breakup_result == 0);
        expert.release_family_utilities();
    }
}

TEST(FhulmMainExpert, ConstantQueryAndIoRules)
{
    FHULM_FLOW_TEST_FIT flow;
    FITCC_ENV* env = flow.install();
    FHULM_EXPERT expert(env);
    FITCC_FAMILY_EXPERT& slots = expert;
    EXPECT_TRUE(slots.constant_true_query());
    slots.report_io_rules();
    // Without an I/O manager the report has to return quietly instead of failing.
    EXPECT_EQ(fmain_test_call_count("FIOMGR_IO_MANAGER", "report_io_rules"), 0);
    // A failed creation ends the test here, because the next call would prove nothing without a
    // manager.
    ASSERT_TRUE(FSAC_IO_MANAGER::create_manager(env));
    slots.report_io_rules();
    EXPECT_EQ(FHULM_FLOW_TEST_FIT::calls_of("FIOMGR_IO_MANAGER"), std::vector<std::string>{"report_io_rules(true)"});
    expert.release_family_utilities();
}

TEST(FhulmMainExpert, IoSmartRecompileIsRefusedWithItsSummary)
{
    FHULM_FLOW_TEST_FIT flow;
    FITCC_ENV* env = flow.install();
    // Cleared so that the listener found below must have been set after this point.
    CDB_ATOM_HULM_FF::set_location_listener(nullptr);
    FHULM_EXPERT expert(env);
    EXPECT_FALSE(expert.prepare_io_smart_recompile());
    EXPECT_EQ(CDB_ATOM_HULM_FF::get_location_listener(), &cut_modal_update_mode_on_location_set);
    std::vector<MSG_TEST_RECORD> infos;
    // Other messages may be posted along the way; what counts is a single info message 165000 at
    // depth 0.
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_INFO && record.id == 165000u)
            infos.push_back(record);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].depth, 0);
    expert.release_family_utilities();
}

}  // namespace
