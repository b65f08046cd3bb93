/*
 * Runs the flow through fhulm_execute with placement and post-fit cut out, and checks what the
 * preparation does. A test builds a flow fit, installs it, limits the flow with
 * prefit_test_only_preparation and then sets switches or scripts an operation's result to force a
 * path. What happened is read from the order of debug traces, counts of recorded calls, posted
 * messages and the data rates stored on atoms. A failing early step does not end the flow at once:
 * some later steps still run, and the tests pin down which.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "big_time.h"
#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "dev_part_manager.h"
#include "fhulm_execute.h"
#include "fhulm_main_flow_fit.h"
#include "fsac_ops.h"
#include "fsyn_expert_interface.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace
{

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr CGA_TIME_DATA_ENUM PREFIT_TEST_DATA_RATE = static_cast<CGA_TIME_DATA_ENUM>(0);
constexpr int PREFIT_TEST_CAPPED_PART = 10591;  // TK4ZGX150HM31R7BD

// Only the pre-fit flow and the release of the utilities: no placement, no post-fit steps.
void prefit_test_only_preparation()
{
    // The tests call this between install and fhulm_execute.
    fitcc_test_set_invoke_script({{FITCC_TEST_INVOKE_STEP::SLOT, 1}, {FITCC_TEST_INVOKE_STEP::SLOT, 5}});
}

std::vector<std::string> prefit_test_statuses()
{
    std::vector<std::string> statuses;
    for (const FMAIN_TEST_CALL& call : fmain_test_get_calls("FITCC_ENV"))
        if (call.operation == "report_fitter_status")
            statuses.push_back(call.arguments);
    return statuses;
}

std::vector<MSG_TEST_RECORD> prefit_test_posted(MSG_TEST_KIND kind)
{
    std::vector<MSG_TEST_RECORD> posted;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == kind)
            posted.push_back(record);
    return posted;
}

std::string prefit_test_rate(const CDB_ATOM_NODE* atom)
{
    BIG_TIME rate;
    // An atom without a rate gives "(none)", so a lost value cannot pass for a rate.
    if (!cga_current_interface()->get_time_data(atom, PREFIT_TEST_DATA_RATE, &rate))
        return "(none)";
    return rate.to_string(BIG_TIME::TU_MBPS, 0);
}

TEST(FhulmMainPrefit, FailedNetlistAdjustmentStillRunsTheStepsThatAlwaysRun)
{
    FHULM_FLOW_TEST_FIT flow;
    FITCC_ENV* env = flow.install();
    prefit_test_only_preparation();
    fmain_test_script_results("FSAC_PRE_FIT_NETLIST_ADJUST_OP", "work", {0});
    EXPECT_FALSE(fhulm_execute(flow.facade()));

    const char* in_order[] = {"Failed in FSAC_PRE_FIT_NETLIST_ADJUST_OP",
                              "skipping FSAC_MAC_LOCATION_CHECK('first')",
                              "skipping FSAC_MAC_WIDTH_ADJUST",
                              "skipped FSAC_PLL_FIXED_DELAY_CHAIN_OP",
                              "skipping FSAC_MAC_LOCATION_CHECK('last')",
                              "TODO Stub: FHULM_MIGRATION::post_ops"};
    // trace_index gives -1 for a missing trace. Starting at -1 with a strict comparison thus
    // catches a missing first trace as well as a wrong order.
    int previous = -1;
    for (const char* trace : in_order) {
        const int index = flow.trace_index(trace);
        EXPECT_GT(index, previous) << trace;
        previous = index;
    }
    EXPECT_THAT(prefit_test_statuses(), ElementsAre("5, 0", "10, 0", "60, 0", "75, 0", "100, 0"));
    EXPECT_EQ(fsac_bin_get_env(), env);
    // Steps 15 to 25 did not run; the migration op saw no legality failure.
    EXPECT_EQ(fmain_test_call_count("FITCC_STRICT_PRESERVATION_UTILITY", "check_all_assignments"), 0);
    EXPECT_EQ(fmain_test_call_count("FSAC_PIN_ASSIGNMENT_CHECK", "work"), 0);
    EXPECT_EQ(fmain_test_call_count("FSAC_CLKBUF_MERGE_OP", "work"), 0);
    EXPECT_EQ(fmain_test_call_count("FSAC_MIGRATION_OP", "report_possible_migration_failure"), 0);
    // A failed flow has to leave the slots as empty as a successful one.
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
}

TEST(FhulmMainPrefit, LegalityFailureReachesTheMigrationCheck)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.install();
    prefit_test_only_preparation();
    // This operation's failure counts as a legality failure, unlike that of the netlist adjustment
    // in the test above, so the migration operation is asked to report: one call here, none there.
    fmain_test_script_results("FSAC_DEVICE_OPT_OP", "work", {0});
    EXPECT_FALSE(fhulm_execute(flow.facade()));
    EXPECT_TRUE(flow.fit().has_trace("FSAC_DEVICE_OPT_OP operation failed"));
    EXPECT_EQ(fmain_test_call_count("FSAC_MIGRATION_OP", "report_possible_migration_failure"), 1);
}

TEST(FhulmMainPrefit, IoOnlyFitSkipsTheCoreStepsAndEndsWithTheIoCheck)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.facade_answers().io_only = true;
    flow.install();
    prefit_test_only_preparation();
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    // Matching on the class name with "::" covers any operation of the class and keeps out longer
    // class names with the same beginning.
    for (const char* skipped : {"FSAC_MAC_WIDTH_ADJUST", "FSAC_RAM_LOCATION_CHECK", "FSAC_DELAY_CHAIN_OP",
                                "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP", "FSYN_EXPERT_INTERFACE"})
        EXPECT_THAT(fmain_test_get_call_names(), Not(Contains(::testing::StartsWith(std::string(skipped) + "::"))))
            << skipped;
    EXPECT_TRUE(flow.fit().has_trace("skipping FSAC_MAC_LOCATION_CHECK('first')"));
    EXPECT_TRUE(flow.fit().has_trace("*** WARNING: lcell count debug code skipped due to no design ****"));
    // Just this operation of the packer is ruled out; the check says nothing about its others.
    EXPECT_EQ(fmain_test_call_count("FSAC_FF_REGISTER_PACKER_OP", "initialize_and_sweep_netlist"), 0);
    EXPECT_EQ(fmain_test_call_count("FIOMGR_IO_MANAGER", "post_fit_legality_check"), 1);
    EXPECT_EQ(fmain_test_call_count("FIOMGR_IO_MANAGER", "translate_current_strengths"), 1);
}

TEST(FhulmMainPrefit, StopAfterPrefitCountsTheLogicCellsFirst)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.install();
    prefit_test_only_preparation();
    cfg_set_on("debug_stop_after_prefit");
    EXPECT_FALSE(fhulm_execute(flow.facade()));
    // The design's cell and register, and the ground cell of the flow.
    const int count = flow.trace_index("num_lcells_after_prefit= 3");
    EXPECT_GE(count, 0);
    // The four traces have to follow each other without a gap. The ground cell is combinational,
    // so the 3 cells split into 2 combinational ones and 1 register.
    EXPECT_EQ(flow.trace_index("num_lcell_combs_after_prefit= 2"), count + 1);
    EXPECT_EQ(flow.trace_index("num_lcell_ffs_after_prefit= 1"), count + 2);
    EXPECT_EQ(flow.trace_index("****** Stopping after prefit as per INI config *******"), count + 3);
    EXPECT_EQ(fmain_test_call_count("FITCC_FSDA_UTILITY", "check_all_assignments"), 0);
}

// The expected rate is that of the transmitter after the flow; the receiver's is the same in all
// cases and is checked by the helper below.
struct PREFIT_TEST_RATE_CASE
{
    const char* name;
    bool capped_part;
    bool beyond_switch;
    bool earlier_failure;
    const char* expected;
};

// The cases of one process share the once-switches: the switch that lifts the cap has a case
// (and a process) of its own.
void prefit_test_data_rate_cap(const PREFIT_TEST_RATE_CASE& c)
{
    SCOPED_TRACE(c.name);
    const int part = c.capped_part ? PREFIT_TEST_CAPPED_PART : 10592;
    // The device is looked up from the part, so the two cannot disagree.
    FHULM_FLOW_TEST_FIT flow(47, static_cast<int>(DEV_PART_MANAGER::get_device_of(part)), part);
    CDB_ATOM_NODE* tx = flow.fit().add_atom(CDB_ATOM_LARKSPUR_HSSI_TX_PMA_ENUM, "top|tx");
    CDB_ATOM_NODE* rx = flow.fit().add_atom(CDB_ATOM_LARKSPUR_HSSI_RX_PMA_ENUM, "top|rx");
    // One channel lies above 2500 Mbps and one below. The cap turns 3125 into 2500 and must leave
    // 1250 alone, so code that simply set both channels to 2500 would fail the second check.
    cga_current_interface()->set_time_data(tx, PREFIT_TEST_DATA_RATE, BIG_TIME("3125 Mbps", true));
    cga_current_interface()->set_time_data(rx, PREFIT_TEST_DATA_RATE, BIG_TIME("1250 Mbps", true));
    flow.install();
    prefit_test_only_preparation();
    if (c.beyond_switch)
        cfg_set_on("z4gx_f31nad_beyond_2500");
    // The rate restriction of 125 degrees stays out of the way.
    cfg_set_on("zennock4gx_allow_2500M_125C_datarate");
    if (c.earlier_failure)
        fmain_test_script_results("FSAC_PRE_FIT_NETLIST_ADJUST_OP", "work", {0});
    // The result is not checked, because one of the cases scripts a failure; what matters is the
    // rate afterwards.
    fhulm_execute(flow.facade());
    EXPECT_EQ(prefit_test_rate(tx), c.expected);
    EXPECT_EQ(prefit_test_rate(rx), "1250 Mbps");
}

TEST(FhulmMainPrefit, DataRateCapSwitchedOff)
{
    prefit_test_data_rate_cap({"capped part, cap switched off", true, true, false, "3125 Mbps"});
}

TEST(FhulmMainPrefit, DataRateCapOfTheCappedParts)
{
    // If the cap were skipped once a step has failed, the transmitter in the second row would keep
    // its 3125 Mbps.
    const PREFIT_TEST_RATE_CASE cases[] = {
        {"capped part", true, false, false, "2500 Mbps"},
        {"capped part after a failure", true, false, true, "2500 Mbps"},
        {"other part", false, false, false, "3125 Mbps"},
    };
    for (const PREFIT_TEST_RATE_CASE& c : cases)
        prefit_test_data_rate_cap(c);
}

TEST(FhulmMainPrefit, TemperatureRestrictionReportsTheFirstFastChannelAt125)
{
    // Both temperatures use the same set-up, so the error at 125 can be put down to the
    // temperature.
    for (const int max_temperature : {125, 100}) {
        SCOPED_TRACE(max_temperature);
        FHULM_FLOW_TEST_FIT flow(47, static_cast<int>(DEV_PART_MANAGER::get_device_of(PREFIT_TEST_CAPPED_PART)),
                                 PREFIT_TEST_CAPPED_PART);
        // The test rests on this speed value of the part; with other part data it stops here
        // instead of giving a misleading result.
        ASSERT_EQ(static_cast<int>(DEV_PART_MANAGER::get_speed_of(PREFIT_TEST_CAPPED_PART)), 32);
        // Both channels have the same rate, yet at 125 a single error is expected, with a trace
        // for tx0 and none for tx1: the report ends with the first channel found.
        for (const char* name : {"top|tx0", "top|tx1"}) {
            CDB_ATOM_NODE* tx = flow.fit().add_atom(CDB_ATOM_LARKSPUR_HSSI_TX_PMA_ENUM, name);
            cga_current_interface()->set_time_data(tx, PREFIT_TEST_DATA_RATE, BIG_TIME("3125 Mbps", true));
        }
        // Has to come before install, which passes the chip entry on.
        flow.chip_entry().max_junction_temperature = max_temperature;
        flow.install();
        prefit_test_only_preparation();
        // Without the cap the channels keep their rate for the restriction to see.
        cfg_set_on("z4gx_f31nad_beyond_2500");
        const bool result = fhulm_execute(flow.facade());
        const auto errors = prefit_test_posted(MSG_TEST_ERROR);
        if (max_temperature == 125) {
            EXPECT_FALSE(result);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].id, 165063u);
            EXPECT_TRUE(flow.fit().has_trace("ERROR: Transceiver channel top|tx0"));
            EXPECT_FALSE(flow.fit().has_trace("ERROR: Transceiver channel top|tx1"));
        } else {
            EXPECT_TRUE(result);
            EXPECT_THAT(errors, IsEmpty());
        }
    }
}

TEST(FhulmMainPrefit, EarlyPhysicalSynthesisAndTheClockRegionRecheck)
{
    for (const bool recheck_passes : {true, false}) {
        SCOPED_TRACE(recheck_passes);
        FHULM_FLOW_TEST_FIT flow;
        FSYN_EXPERT_INTERFACE fsyn;
        flow.fit().env_builder().set_fsyn_expert(&fsyn);
        flow.install();
        prefit_test_only_preparation();
        fmain_test_script_results("FSYN_EXPERT_INTERFACE", "is_physical_synthesis_needed", {1});
        // Steps 34 and 79, then the recheck.
        fmain_test_script_results("FSAC_CLOCK_REGION_CHECKER_OP", "says_ok", {1, 1, recheck_passes ? 1 : 0});
        // The flow succeeds in both cases: a failed recheck, the third scripted result, leads to
        // one call of restore_early_fsyn_netlist and not to a failed fit.
        EXPECT_TRUE(fhulm_execute(flow.facade()));
        EXPECT_TRUE(flow.fit().has_trace(recheck_passes ? "Early FSYN netlist PASSED the FSAC_CLOCK_REGION_CHECKER"
                                                        : "Early FSYN netlist FAILED the FSAC_CLOCK_REGION_CHECKER"));
        EXPECT_EQ(fmain_test_call_count("FITCC_ENV", "restore_early_fsyn_netlist"), recheck_passes ? 0 : 1);
        // Holds in both cases, so a failed recheck must not start the synthesis again.
        EXPECT_EQ(fmain_test_call_count("FSYN_EXPERT_INTERFACE", "do_physical_synthesis"), 1);
    }
}

}  // namespace

namespace
{

TEST(FhulmMainPrefit, QxFamilyRunsItsOwnPlacementSteps)
{
    // Family 61 replaces the default 14, which makes the flow take the QX steps.
    FHULM_FLOW_TEST_FIT flow(61, 705, 1);
    flow.facade_answers().has_name_space = true;
    flow.facade_answers().name_space_root = "top";
    flow.install();
    prefit_test_only_preparation();
    cfg_set_on("fhulm_skip_dummy_unvm_atom_insertion");
    // The memory-pin and clock-pin placements have tests of their own with the device data
    // they need.
    cfg_set_on("fhulm_qx_enable_dqs_placement", false);
    // With false as its second argument, cfg_set_on turns the switch off.
    cfg_set_on("fhulm_enable_qx_pci_placement", false);
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    // The LVDS manager places flexible LVDS, but never the CK/CKn pairs.
    EXPECT_EQ(fmain_test_call_count("FSAC_LVDS_MGR", "place_flexible_lvds"), 1);
    EXPECT_EQ(fmain_test_call_count("FSAC_LVDS_MGR", "place_ck_ckn"), 0);
    // The list also covers the QX DQ manager, so that one has to be gone too.
    EXPECT_EQ(FHULM_FLOW_TEST_FIT::filled_slots(), std::vector<std::string>{});
    EXPECT_EQ(fmain_test_call_count("FIOMGR_IO_MANAGER", "lock_all_phyclk_driven_ios"), 1);
}

}  // namespace
