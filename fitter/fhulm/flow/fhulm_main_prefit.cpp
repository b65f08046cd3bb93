// The family's pre-fit flow: netlist preparation, assignment checks, transceiver rules, clock,
// I/O and DDIO placement, register packing, the late checks and early physical synthesis.
// Each step runs while the flow is still good, unless it is one of the steps that always run
// (the placement director's creation, the status reports, the clean-ups and the transceiver
// data-rate cap); the flow answers whether the netlist is ready for placement.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "big_time.h"
#include "cdb_atom_netlist.h"
#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io_assignment_legality.h"
#include "cut_atom_util.h"
#include "cut_util.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "fhulm_ddio_op.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_main_expert.h"
#include "fhulm_main_lcell_legality.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fhulm_main_post_fit_checker.h"
#include "fhulm_migration_op.h"
#include "fhulm_qx_adcblock_place_op.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fhulm_qx_pci_placement_op.h"
#include "fhulm_unvm_place_op.h"
#include "fiomgr_io_manager.h"
#include "fsac_managers.h"
#include "fsac_register_packer.h"
#include "fsyn_expert_interface.h"
#include "gen.h"
#include "pellory_internal_error.h"
#include "qtl.h"
#include "sin.h"

namespace
{

// Prepares the netlist for placement in a fixed chain of phases that pass one run object along.
// Each phase is called even after a failure and tests the shared `ok` flag before its steps, so
// that clean-ups and status reports still happen. A second flag, legality_failure, collects the
// failures that are handed to the migration op at the end. Placement managers are made in the
// assignment phase, used by the phases after it and destroyed in the last one. Early physical
// synthesis runs near the end, and because it changes the netlist, some of the earlier checks are
// repeated after it.
constexpr DEV_FAMILY_ENUM FHULM_PREFIT_FAMILY_QX = static_cast<DEV_FAMILY_ENUM>(61);
constexpr DEV_FAMILY_ENUM FHULM_PREFIT_FAMILY_ZENNOCK_IV_GX = static_cast<DEV_FAMILY_ENUM>(47);
constexpr DEV_DEVICE_TRAIT_ENUM FHULM_PREFIT_HAS_VOLTAGE_REGULATOR = static_cast<DEV_DEVICE_TRAIT_ENUM>(20);
constexpr DEV_SPEED_ENUM FHULM_PREFIT_SPEED_7 = static_cast<DEV_SPEED_ENUM>(32);
constexpr CGA_TIME_DATA_ENUM FHULM_PREFIT_PMA_DATA_RATE = static_cast<CGA_TIME_DATA_ENUM>(0);
constexpr int FHULM_PREFIT_MAX_TEMPERATURE_LIMIT = 125;
constexpr const char* FHULM_PREFIT_DATA_RATE_LIMIT = "2500 Mbps";
constexpr const char* FHULM_PREFIT_QOR_GROUP = "prefit_qor";
constexpr unsigned FHULM_PREFIT_QOR_LEVEL = 0xFFFFFFFFu;

// Switches of the flow that keep their first value for the life of the process.
struct FHULM_PREFIT_SWITCHES
{
    bool prefit_qor;
    bool clock_manager;
    bool pll_placer;
    bool oct_placer;
    bool hssi_legality;
    bool dqs_placement;
    bool qx_dqs_placement;
    bool qx_pci_placement;
    bool regpack;
    bool delay_chain;
    bool mac_location_check_skip;
    bool mac_width_adjust_skip;
    bool beyond_2500;
    bool allow_2500m_125c;
};

const FHULM_PREFIT_SWITCHES& fhulm_prefit_switches()
{
    // Values match the members by position. Several keys are also frozen by the placement
    // managers' own switch table at its first use, so the two tables agree only while the
    // configuration stays unchanged between those moments.
    static const FHULM_PREFIT_SWITCHES switches = {
        cfg_is_on("enable_prefit_qor", false),
        cfg_is_on("fhulm_enable_clock_manager", true),
        cfg_is_on("fhulm_enable_pll_placer", true),
        cfg_is_on("fhulm_oct_placer", true),
        cfg_is_on("fhssi_legality_enable", true),
        cfg_is_on("fhulm_enable_dqs_placement", true),
        cfg_is_on("fhulm_qx_enable_dqs_placement", true),
        cfg_is_on("fhulm_enable_qx_pci_placement", true),
        cfg_is_on("fhulm_enable_regpack", true),
        cfg_is_on("fhulm_enable_delay_chain", false),
        cfg_is_on("fsac_mac_location_check_skip", false),
        cfg_is_on("fsac_mac_width_adjust_skip", false),
        cfg_is_on("z4gx_f31nad_beyond_2500", false),
        cfg_is_on("zennock4gx_allow_2500M_125C_datarate", false),
    };
    return switches;
}

// A profiler section of the flow: in the flow's group, measured only with "enable_prefit_qor".
class FHULM_PREFIT_SECTION
{
public:
    explicit FHULM_PREFIT_SECTION(const char* label)
        : m_profiler(label, FHULM_PREFIT_QOR_GROUP, FHULM_PREFIT_QOR_LEVEL, fhulm_prefit_switches().prefit_qor)
    {
    }

private:
    // The section lasts as long as the object. A caller therefore needs a named variable, because
    // a nameless temporary would end the section at once.
    QTL_PROFILER m_profiler;
};

// Runs one step inside its profiler section and answers its result.
template <typename STEP>
bool fhulm_prefit_profiled(const char* label, STEP step)
{
    // Lives until the step has returned, so the whole step falls inside the section.
    FHULM_PREFIT_SECTION section(label);
    return step();
}

DEV_BASIC_INFO* fhulm_prefit_basic_info() { return DMGR_UTILITY::get_current_device()->get_basic_info(); }

bool fhulm_prefit_is_pma(const CDB_ATOM_NODE* atom)
{
    return atom->get_atom_type() == CDB_ATOM_LARKSPUR_HSSI_RX_PMA_ENUM ||
           atom->get_atom_type() == CDB_ATOM_LARKSPUR_HSSI_TX_PMA_ENUM;
}

// The channel's data rate; a rate that cannot be read counts as 0.
BIG_TIME fhulm_prefit_read_data_rate(const CDB_ATOM_NODE* atom, bool* read)
{
    BIG_TIME rate(0, BIG_TIME::TU_MBPS);
    *read = cga_current_interface()->get_time_data(atom, FHULM_PREFIT_PMA_DATA_RATE, &rate);
    // Resetting the value discards anything a failed read may have left in it. With 0 an
    // unreadable channel can never lie above the rate limit.
    if (!*read)
        rate = BIG_TIME(0, BIG_TIME::TU_MBPS);
    return rate;
}

}  // namespace

// The state that the phases of one run of the flow share.
struct FHULM_PREFIT_RUN
{
    // Once false it stays false: results are assigned to it only under a test that it is still
    // true, and fail_when() can only clear it.
    bool ok = true;
    // Set by the failures that count against the device migration.
    bool legality_failure = false;
    DEV_FAMILY_ENUM family = static_cast<DEV_FAMILY_ENUM>(0);
    bool io_only = false;
    // True only for an ECO compile that also skips VPR; steps that would restructure the netlist
    // are then left out.
    bool eco_skip = false;
    std::unique_ptr<FITCC_MSGR> hssi_msgr;
    // Read at the start of the transceiver phase; the later phases place and check with them.
    bool lvds_placer = false;
    bool ck_ckn_placer = false;
    bool hssi_placer = false;
    // Optional because the op needs the environment and is built in prefit_set_up. prefit_finish
    // dereferences it without a test, so the set-up phase has to run first.
    std::optional<FHULM_MIGRATION_OP> migration_op;
    std::optional<FSAC_FF_POWER_UP_OP> power_up_op;

    // A failing step: `ok` goes false, and with `legality` the legality-failure flag is set.
    void fail_when(bool step_ok, bool legality, const char* trace)
    {
        if (step_ok)
            return;
        ok = false;
        // The text is passed as an argument, not as the format, so a percent sign in it is printed
        // as it stands. Steps that trace their own failure pass null.
        if (trace != nullptr)
            fhulm_debug_print("%s", trace);
        if (legality)
            legality_failure = true;
    }
};

bool FHULM_EXPERT::fitter_preparation()
{
    // Step 1: the once-switches, the flow's profiler section and its trace.
    fhulm_prefit_switches();
    // The once-switches are filled before this line because the section reads one of them. The
    // section itself stays open until the method returns and so covers all phases.
    FHULM_PREFIT_SECTION flow_section("FHULM_EXPERT::fitter_preparation()");
    fhulm_debug_print("FHULM_EXPERT::fitter_preparation()");
    // The run lives on the stack, so its ops and messenger are freed on return whatever the
    // outcome.
    FHULM_PREFIT_RUN run;
    prefit_set_up(run);
    prefit_prepare_netlist(run);
    prefit_check_assignments(run);
    prefit_transceivers(run);
    prefit_promote_clocks(run);
    prefit_place_ios(run);
    prefit_pack_registers(run);
    prefit_late_checks(run);
    prefit_finish(run);
    return run.ok;
}

void FHULM_EXPERT::prefit_set_up(FHULM_PREFIT_RUN& run)
{
    // Phase A (steps 2 to 7): the run's flags, the HSSI messenger and the migration and power-up ops.
    run.family = fhulm_prefit_basic_info()->get_family_enum();
    const CMP_FACADE* facade = m_env->get_cmp();
    run.io_only = facade != nullptr && facade->is_io_only();
    // Both conditions are needed, so an ECO compile that still runs VPR goes through the full set
    // of steps.
    run.eco_skip = m_env->get_eco()->is_eco_compile() && m_env->get_eco()->eco_skip_vpr();
    // The transceiver phase fills this messenger during HSSI placement and frees it afterwards.
    run.hssi_msgr.reset(new FITCC_MSGR(m_env));

    if (run.family == FHULM_PREFIT_FAMILY_QX) {
        const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(fhulm_prefit_basic_info()->get_part_enum());
        if (DEV_PART_MANAGER::test_device_trait_of(device, FHULM_PREFIT_HAS_VOLTAGE_REGULATOR)) {
            // The unique_ptr keeps the message after posting and frees it at the end of the block;
            // a null message is passed over.
            std::unique_ptr<MSG_W> warning(FHULM_FHULM_SPS_DEVICE_POWER_LIMITATION());
            if (warning)
                warning->post();
        }
    }
    fhulm_debug_print(" TODO Stub: FHULM_MIGRATION::pre_ops");
    run.migration_op.emplace(m_env);
    // Paired with post_ops() in prefit_finish, which is told whether a legality failure occurred
    // in between.
    run.migration_op->pre_ops();
    run.power_up_op.emplace(m_env);
    run.power_up_op->work(0);
    // Installed before the first placement step, so that register locations set during the flow
    // reach the listener.
    CDB_ATOM_HULM_FF::set_location_listener(cut_modal_update_mode_on_location_set);
    fhulm_debug_print("TODO Stub: FHULM_MIGRATION::check_migration_legalities");
}

// The first step needs no test of run.ok, since nothing before it can have cleared the flag. The
// steps that place fixed blocks stand before the managers are made, so the first constraint
// refresh reads a netlist that already holds their locations.
void FHULM_EXPERT::prefit_prepare_netlist(FHULM_PREFIT_RUN& run)
{
    // Phase B (steps 8 to 14): netlist adjustments and the fixed placements, then the director.
    run.fail_when(fhulm_prefit_profiled("FSAC_PRE_FIT_NETLIST_ADJUST_OP::work()",
                                        [&] { return FSAC_PRE_FIT_NETLIST_ADJUST_OP(m_env).work(); }),
                  false, "Failed in FSAC_PRE_FIT_NETLIST_ADJUST_OP");
    // The ground cell may turn out not to be needed; fitter_post_operations asks the same manager
    // to delete it if it was not used.
    if (run.ok && !cfg_is_on("fitter_dont_create_gnd_lcell", false) && !run.eco_skip) {
        FHULM_PREFIT_SECTION section("FMAIN_GND_LCELL_MANAGER::find_or_create_gnd_lcell()");
        FMAIN_ENV::get_fmain_gnd_lcell_manager()->find_or_create_gnd_lcell();
    }
    if (run.ok)
        run.fail_when(FHULM_UNVM_PLACE_OP(m_env).work(), false, "FHULM_UNVM_PLACE_OP operation failed");
    if (run.ok && !run.eco_skip)
        run.fail_when(
            fhulm_prefit_profiled("FSAC_DEVICE_OPT_OP::work()", [&] { return FSAC_DEVICE_OPT_OP(m_env).work(); }), true,
            "FSAC_DEVICE_OPT_OP operation failed");
    if (run.ok && !cfg_is_on("fygr_jtag_place_op_skip", false))
        run.fail_when(
            fhulm_prefit_profiled("FSAC_JTAG_PLACE_OP::work()", [&] { return FSAC_JTAG_PLACE_OP(m_env).work(); }),
            false, "Fail in JTAG placement");
    if (run.ok)
        run.fail_when(
            fhulm_prefit_profiled("FSAC_CONFIG_PLACE_OP::work()", [&] { return FSAC_CONFIG_PLACE_OP(m_env).work(); }),
            false, "FSAC_CONFIG_PLACE_OP operation failed");
    // Created even when a step above failed. create_and_initialize_placement_managers stops with
    // an internal error if it finds no director.
    FITCC_PLACEMENT_DIRECTOR::create_director(m_env);
    fsac_bin_set_env(m_env);
    // Progress goes 5, 10, 60, 75, 100 over the phases, and is reported for a failed flow as well.
    m_env->report_fitter_status(5, 0);
}

void FHULM_EXPERT::prefit_check_assignments(FHULM_PREFIT_RUN& run)
{
    // Phase C (steps 15 to 25): assignment checks, early merges, the placement managers.
    const FHULM_PREFIT_SWITCHES& once = fhulm_prefit_switches();
    if (run.ok) {
        FITCC_STRICT_PRESERVATION_UTILITY* sp_util = FITCC_STRICT_PRESERVATION_UTILITY::get_instance();
        if (sp_util == nullptr)
            FHULM_INTERNAL_ERROR("sp_util");
        run.fail_when(sp_util->check_all_assignments(), false,
                      "FITCC_STRICT_PRESERVATION_UTILITY::check_all_assignments() returned false!");
        // Only the output side is inserted here. The input side follows in prefit_place_ios after
        // the I/O placement, and is completed there by finish_boundary_logic().
        if (run.ok)
            run.fail_when(sp_util->insert_boundary_logic(FITCC_STRICT_PRESERVATION_UTILITY::OUTPUT), false,
                          "FITCC_STRICT_PRESERVATION_UTILITY::insert_boundary_logic(OUTPUT) returned false!");
    }
    if (run.ok)
        run.fail_when(fhulm_prefit_profiled("FSAC_PIN_ASSIGNMENT_CHECK::work()",
                                            [&] {
                                                return FSAC_PIN_ASSIGNMENT_CHECK(m_env, m_env->get_cut_atom_io()).work();
                                            }),
                      true, "FSAC_PIN_ASSIGNMENT_CHECK operation failed");
    if (run.ok && cfg_is_on("enable_cut_atom_io_assignment_legality", true))
        run.fail_when(fhulm_prefit_profiled("CUT_ATOM_IO_ASSIGNMENT_LEGALITY::work()",
                                            [&] {
                                                CUT_ATOM_IO_ASSIGNMENT_LEGALITY* io_checker =
                                                    CUT_ATOM_IO_ASSIGNMENT_LEGALITY::create_utility(m_env->get_cmp());
                                                if (io_checker == nullptr)
                                                    FHULM_INTERNAL_ERROR("io_checker != NULL");
                                                // The result is saved before the utility is
                                                // destroyed, so the utility does not outlive the
                                                // step on either outcome. The SIN checker below is
                                                // handled the same way.
                                                const bool legal = io_checker->work(m_env->get_atom_netlist());
                                                CUT_ATOM_IO_ASSIGNMENT_LEGALITY::destroy_utility();
                                                return legal;
                                            }),
                      true, "CUT_ATOM_IO_ASSIGNMENT_LEGALITY operation failed");
    // A first merge before any manager exists. prefit_transceivers repeats it after the PLL merges
    // have changed the netlist.
    if (run.ok)
        run.fail_when(
            fhulm_prefit_profiled("FSAC_CLKBUF_MERGE_OP::work()", [&] { return FSAC_CLKBUF_MERGE_OP(m_env).work(); }),
            true, "Failed in merging clock buffers.");
    // The trace in the else branch also appears when an earlier step failed, so it does not prove
    // that the check was switched off or that the compile is I/O-only. The other if/else steps
    // with a skipping trace behave alike.
    if (run.ok && !once.mac_location_check_skip && !run.io_only)
        run.fail_when(fhulm_prefit_profiled("FSAC_MAC_LOCATION_CHECK::work()",
                                            [&] { return FSAC_MAC_LOCATION_CHECK(m_env, "first").work(); }),
                      false, "FSAC_MAC_LOCATION_CHECK('first') failed");
    else
        fhulm_debug_print("skipping FSAC_MAC_LOCATION_CHECK('first')");
    if (run.ok && !once.mac_width_adjust_skip && !run.io_only)
        run.fail_when(
            fhulm_prefit_profiled("FSAC_MAC_WIDTH_ADJUST::work()", [&] { return FSAC_MAC_WIDTH_ADJUST(m_env).work(); }),
            false, "FSAC_MAC_WIDTH_ADJUST failed");
    else
        fhulm_debug_print("skipping FSAC_MAC_WIDTH_ADJUST");
    if (run.ok && !run.io_only)
        run.fail_when(fhulm_prefit_profiled("FSAC_RAM_LOCATION_CHECK::work()",
                                            [&] { return FSAC_RAM_LOCATION_CHECK(m_env, false).work(); }),
                      false, "Failed in FSAC_RAM_LOCATION_CHECK");
    // The early pass reads the user's settings without messages; the pass in prefit_late_checks
    // reads them again with messages. The pass traces itself, hence the null text.
    if (run.ok && !run.io_only && !run.eco_skip)
        run.fail_when(run_delay_chain_pass(true), false, nullptr);
    // Runs before the managers are made, so that their constraint refresh sees the propagated
    // chain locations.
    if (run.ok)
        run.fail_when(fhulm_prefit_profiled("FHULM_CHAIN_LOC_PROPAGATE_OP::work()",
                                            [&] { return FHULM_CHAIN_LOC_PROPAGATE_OP(m_env).work(); }),
                      false, "Failed in chain user location propagation");
    // A failure counts as a legality failure, because the set-up checks the user's assignments as
    // well as building the managers.
    if (run.ok)
        run.fail_when(fhulm_prefit_profiled("FHULM_EXPERT::create_and_initialize_placement_managers()",
                                            [&] { return create_and_initialize_placement_managers(); }),
                      true, nullptr);
    if (run.ok && cfg_is_on("enable_sin_legality_checker", true))
        run.fail_when(fhulm_prefit_profiled("SIN_LEGALITY_CHECKER::work()",
                                            [&] {
                                                SIN_LEGALITY_CHECKER* sin_checker = SIN_LEGALITY_CHECKER::create_utility();
                                                if (sin_checker == nullptr)
                                                    FHULM_INTERNAL_ERROR("sin_checker != NULL");
                                                const bool legal = sin_checker->work(m_env->get_atom_netlist());
                                                SIN_LEGALITY_CHECKER::destroy_utility();
                                                return legal;
                                            }),
                      true, "SIN_LEGALITY_CHECKER operation failed");
}

void FHULM_EXPERT::prefit_transceivers(FHULM_PREFIT_RUN& run)
{
    // Phase D (steps 26 to 36): transceiver rules, HSSI legality and placement, PLL and clock merges.
    const FHULM_PREFIT_SWITCHES& once = fhulm_prefit_switches();
    run.lvds_placer = cfg_is_on("fhulm_lvds_placer", true);
    // QX is left out whatever the key says.
    run.ck_ckn_placer = cfg_is_on("fhulm_ck_ckn_placer", true) && run.family != FHULM_PREFIT_FAMILY_QX;
    // Has to stand before the temperature check: a channel lowered to the limit is no longer above
    // it and passes. It runs without a test of run.ok.
    cap_transceiver_data_rates(run.family);
    if (run.ok && !once.allow_2500m_125c)
        run.ok = check_transceiver_temperature(run.family);
    // The first of up to three legality checks. The second follows the promotion of global signals
    // and the third the late placement steps.
    if (run.ok && once.hssi_legality)
        run.ok = check_hssi_legality("Check HSSI Legality", false);
    run.hssi_placer = cfg_is_on("fhulm_enable_fhssi_placer", true);
    if (run.ok && run.hssi_placer)
        run.ok = place_hssi_blocks(run.hssi_msgr.get());
    // The messenger is gone from here on, so later phases must not use run.hssi_msgr.
    run.hssi_msgr.reset();
    // Merges marked as forced come before the general PLL merge, which then works on what they
    // leave.
    if (run.ok && cfg_is_on("fsac_static_pll_clock_merger", true))
        run.fail_when(
            fhulm_prefit_profiled("FSAC_LVDS_PLL_MERGE_OP::merge_pll_clocks_marked_for_forced_merge()",
                                  [&] { return FSAC_PLL_MERGE_OP(m_env).merge_pll_clocks_marked_for_forced_merge(); }),
            false, "Failed in attempt to merge PLL clocks marked for forced merge");
    if (run.ok && cfg_is_on("fhulm_pll_merger", true))
        run.fail_when(
            fhulm_prefit_profiled("FSAC_PLL_MERGE_OP::work()", [&] { return FSAC_PLL_MERGE_OP(m_env).work(); }),
            false, "Failed in attempt to merge PLLs");
    if (run.ok)
        run.fail_when(
            fhulm_prefit_profiled("FSAC_CLKBUF_MERGE_OP::work()", [&] { return FSAC_CLKBUF_MERGE_OP(m_env).work(); }),
            true, "Failed in the 2nd attempt to merge clock buffers.");
    if (run.ok) {
        // The checker loaded here stays in the environment for the later region check in
        // prefit_late_checks, which frees it whatever the outcome.
        m_env->alloc_and_load_clock_region_checker();
        run.ok = FSAC_CLOCK_REGION_CHECKER_OP::says_ok(m_env, true);
    }
    // The placer pointer is null when no transceiver placer was made, and the promotion is then
    // skipped.
    if (run.ok && run.hssi_placer && FHSSI_PLACER::s_placer != nullptr &&
        cfg_is_on("fhulm_enable_fhssi_global_signal_promotion_for_sr", true)) {
        FHSSI_PLACER::s_placer->promote_global_signals_for_sr();
        if (once.hssi_legality)
            run.ok = check_hssi_legality("Check HSSI Legality (2)", false);
    }
    if (run.ok && run.family == FHULM_PREFIT_FAMILY_QX)
        run.fail_when(FHULM_QX_ADCBLOCK_PLACE_OP(m_env).work(), false, "FHULM_QX_ADCBLOCK_PLACE_OP operation failed");
}

void FHULM_EXPERT::prefit_promote_clocks(FHULM_PREFIT_RUN& run)
{
    // Phase E, steps 37 to 48: the clock manager's promotion of global signals with the OCT, DQ, PCI
    // and PLL placements, then the clock managers' end.
    const FHULM_PREFIT_SWITCHES& once = fhulm_prefit_switches();
    m_env->report_fitter_status(10, 0);
    // The whole block hangs on this switch: with the clock manager off, the OCT, DQ, PCI and PLL
    // placements do not run either.
    if (once.clock_manager) {
        // The set-up of the managers only created the clock manager, so it joins the director
        // here. Both pointers are tested because this line also runs after a failed set-up.
        if (FITCC_PLACEMENT_DIRECTOR::get_director() != nullptr && FSAC_CLOCK_MANAGER::get_manager() != nullptr)
            FITCC_PLACEMENT_DIRECTOR::get_director()->add_placement_manager(FSAC_CLOCK_MANAGER::get_manager());
        // get_manager() can be used without a null test here: run.ok says that the set-up went
        // through, and the set-up made the manager under the same key.
        if (run.ok)
            run.fail_when(fhulm_prefit_profiled("FSAC_CLOCK_MANAGER::read_netlist_from_env()",
                                                [&] { return FSAC_CLOCK_MANAGER::get_manager()->read_netlist_from_env(); }),
                          true, "Failed in trying to find the global signals to promote");
        if (run.ok && once.oct_placer && FOCT_OCT_MGR_CREATOR::get_manager() != nullptr)
            run.fail_when(
                fhulm_prefit_profiled("FOCT_OCT_MGR::place_calibration_blocks()",
                                      [&] { return FOCT_OCT_MGR_CREATOR::get_manager()->place_calibration_blocks(); }),
                true, nullptr);
        if (run.ok && run.family == FHULM_PREFIT_FAMILY_QX && once.qx_dqs_placement) {
            run.ok = fhulm_prefit_profiled("FHULM_QX_DQ_PLACEMENT_MANAGER::placement_op()", [&] {
                FHULM_QX_DQ_PLACEMENT_MANAGER* manager = FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager();
                // With the switch on, a missing manager fails the flow instead of skipping the
                // step. The branch for the other families does the same.
                return manager != nullptr && manager->get_op()->placement_op();
            });
        } else if (run.ok && run.family != FHULM_PREFIT_FAMILY_QX && once.dqs_placement) {
            run.ok = fhulm_prefit_profiled("FHULM_DQ_PLACEMENT_MANAGER::placement_op()", [&] {
                FHULM_DQ_PLACEMENT_MANAGER* manager = FHULM_DQ_PLACEMENT_MANAGER::get_manager();
                return manager != nullptr && manager->placement_op();
            });
        }
        // Asks for the manager with get_or_create_manager(), so it does not depend on the instance
        // having been made during set-up.
        if (run.ok && once.qx_pci_placement && run.family == FHULM_PREFIT_FAMILY_QX)
            run.ok = fhulm_prefit_profiled("FHULM_QX_PCI_PLACEMENT_MANAGER::placement_op()", [&] {
                FHULM_QX_PCI_PLACEMENT_MANAGER* manager = FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager();
                return manager != nullptr && manager->placement_op();
            });
        if (run.ok && once.pll_placer)
            run.fail_when(fhulm_prefit_profiled("FSAC_PLL_PLACER::work()",
                                                [&] { return FSAC_PLL_PLACER(m_env, nullptr).work(); }),
                          true, "Failed in PLL Placer");
        // The user's global signals are processed before the automatic ones, so that automatic
        // promotion works on a netlist where the user's choices already stand.
        if (run.ok)
            run.fail_when(
                fhulm_prefit_profiled("FSAC_USER_GLOBAL_OP::work()", [&] { return FSAC_USER_GLOBAL_OP(m_env).work(); }),
                true, "Failed in processing user global signals.");
        if (run.ok)
            run.fail_when(
                fhulm_prefit_profiled("FSAC_AUTO_GLOBAL_OP::work()", [&] { return FSAC_AUTO_GLOBAL_OP(m_env).work(); }),
                true, "Failed in processing auto global signals.");
        // Clock buffer atoms are settled only after both kinds of promotion, when the set of
        // global signals is complete. An ECO run that skips VPR gets none.
        if (run.ok && !run.eco_skip)
            run.fail_when(fhulm_prefit_profiled(
                              "FSAC_CLOCK_MANAGER::check_and_create_clkbuf_atoms()",
                              [&] { return FSAC_CLOCK_MANAGER::get_manager()->check_and_create_clkbuf_atoms(); }),
                          true, "Unable to place all clock signals again after global promotion completes.");
    }
    if (run.ok) {
        fhulm_debug_print("TODO Stub: FHULM_DQS_MSGR translate_clk_delay_ctrl_requested_delay_to_delay_chain_setting");
        fhulm_debug_print("TODO Stub: FHULM_DQS_MSGR device_migration_check");
    }
    // Only the destroy_impl half runs here, also after a failure. The destroy half waits for
    // destroy_placement_managers, which first takes down the director that these managers were
    // registered with.
    FSAC_CLOCK_MANAGER::destroy_impl();
    FSAC_CLOCK_REGION_CHECKER_MANAGER::destroy_impl();
}

void FHULM_EXPERT::prefit_place_ios(FHULM_PREFIT_RUN& run)
{
    // Phase E, steps 49 to 56: PLL counter remapping, LVDS, CK/CKn and DDIO placement, the
    // constraints made permanent and the input boundary logic.
    if (run.ok && !cfg_is_on("fhulm_dont_configure_pll_counter_remap_lcell", false))
        run.ok = fhulm_prefit_profiled("FSAC_PLL_COUNTER_REMAP_LUT_OP", [&] {
            FSAC_PLL_COUNTER_REMAP_LUT_OP remap_op(m_env);
            // The PLLs have to be collected first, as configure_all_plls() works on that
            // collection.
            remap_op.collect_plls();
            return remap_op.configure_all_plls();
        });
    if (run.ok && run.lvds_placer && FSAC_LVDS_MGR::s_lvds_mgr != nullptr)
        run.fail_when(fhulm_prefit_profiled("FSAC_LVDS_MGR::place_flexible_lvds()",
                                            [&] { return FSAC_LVDS_MGR::s_lvds_mgr->place_flexible_lvds(); }),
                      true, nullptr);
    if (run.ok && run.lvds_placer && run.ck_ckn_placer && FSAC_LVDS_MGR::s_lvds_mgr != nullptr)
        run.ok = fhulm_prefit_profiled("FSAC_LVDS_MGR::place_ck_ckn()", [&] {
            // Without the main family's DQ manager no DQ group was placed.
            std::vector<int> placed_dq_gids;
            // The group ids come from the DQ placement in prefit_promote_clocks, which is why
            // CK/CKn placement has to follow it. An empty list is a valid input.
            if (const FHULM_DQ_PLACEMENT_MANAGER* manager = FHULM_DQ_PLACEMENT_MANAGER::get_manager())
                placed_dq_gids.assign(manager->get_placed_dq_gids().begin(), manager->get_placed_dq_gids().end());
            return FSAC_LVDS_MGR::s_lvds_mgr->place_ck_ckn(placed_dq_gids);
        });
    if (run.ok && !cfg_is_on("fhulm_ddio_place_op_skip", false))
        run.ok = fhulm_prefit_profiled("FHULM_DDIO_PLACEMENT_OP_FHULM", [&] {
            std::unique_ptr<FHULM_DDIO_PLACEMENT_OP_FHULM> ddio_op(new FHULM_DDIO_PLACEMENT_OP_FHULM(m_env));
            if (!ddio_op)
                FHULM_INTERNAL_ERROR("ddio_op != 0");
            bool placed = ddio_op->initialize();
            // place() hands back no result, so finish_ddio_placement() decides whether the
            // placement worked. Neither is called after a failed initialisation.
            if (placed) {
                ddio_op->place();
                placed = ddio_op->finish_ddio_placement();
            }
            return placed;
        });
    // Comes after the LVDS, CK/CKn and DDIO placements so that their constraints are included.
    // There is no test of run.ok, so the constraints are also applied in a failed flow.
    if (FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director()) {
        FHULM_PREFIT_SECTION section("FITCC_PLACEMENT_DIRECTOR::apply_current_constraints_to_atoms_permanently()");
        // Dumped before the constraints are applied, so the dump shows the working placement that
        // is about to become permanent.
        if (cfg_is_on("fhulm_dump_working_placement", false))
            director->dump_placement("applied_constraints");
        director->apply_current_constraints_to_atoms_permanently();
    }
    if (run.ok) {
        FITCC_STRICT_PRESERVATION_UTILITY* sp_util = FITCC_STRICT_PRESERVATION_UTILITY::get_instance();
        if (sp_util == nullptr)
            FHULM_INTERNAL_ERROR("sp_util");
        // The result is held back until finish_boundary_logic() has run, so the boundary logic is
        // finished even when the insertion failed.
        const bool inserted = sp_util->insert_boundary_logic(FITCC_STRICT_PRESERVATION_UTILITY::INPUT);
        sp_util->finish_boundary_logic();
        run.fail_when(inserted, false,
                      "FITCC_STRICT_PRESERVATION_UTILITY::insert_boundary_logic(INPUT) returned false!");
    }
    if (run.ok && m_env->get_netlist_reuse_utility() != nullptr)
        m_env->get_netlist_reuse_utility()->create_postfit_rcf();
    m_env->report_fitter_status(60, 0);
}

void FHULM_EXPERT::prefit_pack_registers(FHULM_PREFIT_RUN& run)
{
    // Phase F (steps 57 to 68): register packing, composite I/O legality and power data.
    const FHULM_PREFIT_SWITCHES& once = fhulm_prefit_switches();
    // A missing composite I/O manager just skips the propagation, whereas the legality check later
    // in this phase treats it as an internal error.
    if (run.ok && !cfg_is_on("cio_mgr_region_propagation_disable", false) && FSAC_COMPOSITE_IO_MGR::s_mgr != nullptr) {
        FHULM_PREFIT_SECTION section("FSAC_COMPOSITE_IO_MGR::propagate_region_constraints()");
        FSAC_COMPOSITE_IO_MGR::s_mgr->propagate_region_constraints();
    }
    if (run.ok && !run.io_only && once.delay_chain)
        run.fail_when(fhulm_prefit_profiled("FSAC_PLL_FIXED_DELAY_CHAIN_OP::work()",
                                            [&] { return FSAC_PLL_FIXED_DELAY_CHAIN_OP(m_env).work(); }),
                      false, "FSAC_PLL_FIXED_DELAY_CHAIN_OP failed");
    else
        fhulm_debug_print("skipped FSAC_PLL_FIXED_DELAY_CHAIN_OP");
    // The sweep at packable boundaries comes before the packer starts, so the packer sees the
    // cleaned netlist.
    if (run.ok && !run.io_only && once.regpack) {
        FHULM_PREFIT_SECTION section("FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries");
        FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries();
    }
    // Hints already in the environment are kept. New ones start out empty and are handed to the
    // environment as a raw pointer, so they must not be freed here.
    if (run.ok && !run.io_only && m_env->get_register_packing_hints_for_vpr() == nullptr) {
        FHULM_PREFIT_SECTION section("FITCC_ENV::set_register_packing_hints_for_vpr()");
        FITCC_REGISTER_PACKING_HINTS_FOR_VPR* fitcc_rp_hints = new FITCC_REGISTER_PACKING_HINTS_FOR_VPR();
        if (fitcc_rp_hints == nullptr)
            FHULM_INTERNAL_ERROR("fitcc_rp_hints");
        m_env->set_register_packing_hints_for_vpr(fitcc_rp_hints);
    }
    // Each packing stage builds a fresh op object, so what one stage leaves for the next has to
    // live outside the object. free_permanent_data() releases it at the end of this phase.
    if (run.ok && !run.io_only && once.regpack)
        run.ok = FSAC_FF_REGISTER_PACKER_OP().initialize_and_sweep_netlist();
    // Packing demanded by location assignments precedes opportunistic packing, so that free
    // choices do not take registers that an assignment ties down.
    if (run.ok && !run.io_only && once.regpack)
        run.ok = fhulm_prefit_profiled("FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments()", [] {
            return FSAC_FF_REGISTER_PACKER_OP().pack_registers_due_to_location_assignments();
        });
    if (run.ok && !run.io_only && once.regpack)
        run.ok = fhulm_prefit_profiled("FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically()",
                                       [] { return FSAC_FF_REGISTER_PACKER_OP().pack_registers_opportunistically(); });
    if (run.ok && !cfg_is_on("fsac_composite_io_legality_post_regpack_disable", false)) {
        FSAC_COMPOSITE_IO_MGR* cio_mgr = FSAC_COMPOSITE_IO_MGR::s_mgr;
        if (cio_mgr == nullptr)
            FHULM_INTERNAL_ERROR("cio_mgr != 0");
        // The mode has to be set before the check. fitter_post_check later switches the same
        // manager to its post-fit mode.
        cio_mgr->set_post_prefit_mode();
        run.ok = cio_mgr->legality_work(nullptr);
    }
    if (run.ok && !run.io_only) {
        FHULM_PREFIT_SECTION section("FMAIN_PDC_UTILITY::load_signal_activity_data()");
        // A utility of an earlier flow is replaced, not leaked.
        delete FMAIN_ENV::get_fmain_pdc_utility();
        // The old utility was deleted just above, so its replacement has to be registered at once,
        // before anything asks for the utility again.
        FITCC_PDC_UTILITY* pdc_utility = new FITCC_PDC_UTILITY(m_env);
        FMAIN_ENV::set_fmain_pdc_utility(pdc_utility);
        // The activity data is loaded only when the utility reports extra effort; otherwise the
        // utility exists without it.
        if (pdc_utility->extra_effort_pdc_is_on())
            pdc_utility->load_signal_activity_data();
    }
    if (run.ok && !run.io_only)
        run.ok = fhulm_prefit_profiled("FMAIN_RAM_ENABLE_CONVERSION_UTIL::perform_ram_enable_conversion()", [] {
            FMAIN_RAM_ENABLE_CONVERSION_UTIL* util = FMAIN_ENV::get_ram_enable_conversion_util();
            if (util == nullptr)
                FHULM_INTERNAL_ERROR("util != NULL");
            return util->perform_ram_enable_conversion();
        });
    if (run.ok && !run.io_only) {
        FSAC_POWER_OPT_DSP::optimize_power_in_dsp_after_regpacking();
        // The utility was registered above under the same condition, so a null pointer here means
        // that a step in between removed it.
        if (FMAIN_ENV::get_fmain_pdc_utility() == nullptr)
            FHULM_INTERNAL_ERROR("pdc_utility != 0");
        fhulm_debug_print("TODO: can we delay loading the signal activities until later, e.g. VPR?");
    }
    // Runs whether or not the packer did, so a flow that failed between the packing stages does
    // not keep their data.
    FSAC_FF_REGISTER_PACKER_OP::free_permanent_data();
    m_env->report_fitter_status(75, 0);
}

void FHULM_EXPERT::prefit_late_checks(FHULM_PREFIT_RUN& run)
{
    // Phase G (steps 69 to 85): late placement steps, the legality checks, RAM break-up and early
    // physical synthesis.
    const FHULM_PREFIT_SWITCHES& once = fhulm_prefit_switches();
    if (run.ok && FIOMGR_IO_MANAGER::get_manager() != nullptr)
        run.fail_when(fhulm_prefit_profiled("FIOMGR_IO_MANAGER::lock_all_ios_placed_on_clock_locations()",
                                            [&] {
                                                // The pins are placed first, because the locks below
                                                // act on I/Os that already have a location.
                                                if (!FSAC_PLACE_PIN_OP(m_env).work())
                                                    return false;
                                                FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager();
                                                bool locked = io_manager->lock_all_ios_placed_on_clock_locations();
                                                // The second lock is called on the left of the && on
                                                // purpose: written the other way round, a failed
                                                // first lock would suppress the call. The step
                                                // succeeds only when both did.
                                                if (run.family == FHULM_PREFIT_FAMILY_QX)
                                                    locked = io_manager->lock_all_phyclk_driven_ios() && locked;
                                                return locked;
                                            }),
                      true, nullptr);
    if (run.ok)
        run.fail_when(fhulm_prefit_profiled("FSAC_DEVICE_OPT_OP::reserve_configure_as_input_pins()",
                                            [&] { return FSAC_DEVICE_OPT_OP(m_env).reserve_configure_as_input_pins(); }),
                      true, "CONFIGURE_AS_INPUT pin placement failed");
    // The second delay-chain pass comes after I/O placement and register packing, and adds the
    // validation against other assignments that the early pass leaves out.
    if (run.ok && !run.io_only)
        run.ok = run_delay_chain_pass(false);
    // On QX a missing DQ manager skips this step; on the other families it fails the flow. A QX
    // device with its switch off does nothing here and does not fall through to the other branch.
    if (run.ok && run.family == FHULM_PREFIT_FAMILY_QX) {
        if (once.qx_dqs_placement && FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager() != nullptr)
            run.ok = fhulm_prefit_profiled("FHULM_QX_DQ_PLACEMENT_MANAGER::post_placement_op()", [] {
                return FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager()->get_op()->post_placement_op();
            });
    } else if (run.ok && once.dqs_placement) {
        run.ok = fhulm_prefit_profiled("FHULM_DQ_PLACEMENT_MANAGER::post_placement_op()", [] {
            FHULM_DQ_PLACEMENT_MANAGER* manager = FHULM_DQ_PLACEMENT_MANAGER::get_manager();
            return manager != nullptr && manager->post_placement_op();
        });
    }
    if (run.ok && once.hssi_legality)
        run.ok = check_hssi_legality("Check HSSI Legality (3)", true);
    // Ends the object that the up to three legality checks obtained with create(). It has to
    // follow the last of them and runs on a failed flow too.
    FHSSI_LEGALITY::destroy();
    const bool skip_lcell_legality_check = cfg_is_on("fhulm_skip_lcell_legality_check", false);
    // Both logic-cell checks hang on this key. The recheck after early physical synthesis reads it
    // as well, so one setting turns the checks off in both places.
    if (run.ok && !skip_lcell_legality_check) {
        fhulm_debug_print("Starting FHULM_PREFIT_NETLIST_CHECK_OP::work at end of pre-fitter");
        run.fail_when(fhulm_prefit_profiled("FHULM_PREFIT_NETLIST_CHECK_OP::work()",
                                            [&] { return FHULM_PREFIT_NETLIST_CHECK_OP(m_env).work(); }),
                      false, "FHULM_PREFIT_NETLIST_CHECK_OP operation failed");
    }
    if (run.ok && !skip_lcell_legality_check) {
        fhulm_debug_print("Starting FHULM_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_prefit at end of pre-fitter");
        run.fail_when(FHULM_CHECK_LCELL_LEGALITY_OP(m_env).check_netlist_lcells_prefit(), false,
                      "FHULM_CHECK_LCELL_LEGALITY_OP operation failed");
    }
    // Unlike the checks around it, a failure here is fatal and does not just clear run.ok, because
    // the flow produced the LVDS placement itself.
    if (run.ok && run.lvds_placer && FSAC_LVDS_MGR::s_lvds_mgr != nullptr &&
        !fhulm_prefit_profiled("FSAC_LVDS_MGR::lvds_legality_check()",
                               [] { return FSAC_LVDS_MGR::s_lvds_mgr->lvds_legality_check(); }))
        FHULM_INTERNAL_ERROR("Fitter generated an invalid LVDS placement");
    // The same check as 'first' in the assignment phase, repeated because the steps in between
    // have changed the netlist and its placements.
    if (run.ok && !once.mac_location_check_skip && !run.io_only)
        run.fail_when(fhulm_prefit_profiled("FSAC_MAC_LOCATION_CHECK::work()",
                                            [&] { return FSAC_MAC_LOCATION_CHECK(m_env, "last").work(); }),
                      false, "FSAC_MAC_LOCATION_CHECK('last') failed");
    else
        fhulm_debug_print("skipping FSAC_MAC_LOCATION_CHECK('last')");
    if (run.ok && !run.io_only)
        run.ok = fhulm_prefit_profiled("FSAC_CLOCK_REGION_CHECKER_OP::says_ok",
                                       [&] { return FSAC_CLOCK_REGION_CHECKER_OP::says_ok(m_env, true); });
    // Frees the checker loaded in prefit_transceivers, after its last use in this phase and also
    // when the flow has failed. Early physical synthesis loads a new one for itself.
    m_env->free_clock_region_checker();
    if (run.ok && !cfg_is_on("fsac_composite_io_legality_post_prefit_disable", false)) {
        FSAC_COMPOSITE_IO_MGR* cio_mgr = FSAC_COMPOSITE_IO_MGR::s_mgr;
        if (cio_mgr == nullptr)
            FHULM_INTERNAL_ERROR("cio_mgr != 0");
        run.ok = cio_mgr->legality_work(nullptr);
    }
    if (run.ok && m_env->get_netlist_reuse_utility() != nullptr &&
        m_env->get_netlist_reuse_utility()->is_empty_flow_enabled())
        m_env->get_netlist_reuse_utility()->determine_hide_set(nullptr);
    // Ground address lines are added before the RAM break-up, so the break-up works on the
    // completed address ports.
    if (run.ok && cfg_is_on("fhulm_add_ground_address_lines_to_ram_op", true) && !run.io_only && !run.eco_skip)
        run.fail_when(fhulm_prefit_profiled("FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work()",
                                            [&] { return FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP(m_env).work(); }),
                      false, "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP operation failed");
    if (run.ok && !run.eco_skip)
        run.fail_when(
            fhulm_prefit_profiled("FSAC_RAM_BREAKUP_OP::work()", [&] { return FSAC_RAM_BREAKUP_OP(m_env).work(); }),
            false, "FSAC_RAM_BREAK_UP_OP Failed");
    // Comes last because it can change the netlist that all the checks above have passed;
    // run_early_physical_synthesis repeats those that matter.
    if (run.ok && !run.io_only)
        run.ok = fhulm_prefit_profiled("FSYN_EXPERT_INTERFACE::do_physical_synthesis()",
                                       [&] { return run_early_physical_synthesis(); });
}

void FHULM_EXPERT::prefit_finish(FHULM_PREFIT_RUN& run)
{
    // Phase H (steps 86 to 92): the managers' end, the logic-cell count, the I/O check and the
    // migration op's last word.
    if (FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
        director != nullptr && cfg_is_on("fhulm_dump_working_placement", false))
        director->dump_placement("fit_prep_final");
    // Runs on success and failure alike, and after the dump, because it destroys the director that
    // writes the dump. The I/O manager survives it and is used below.
    destroy_placement_managers();
    if (run.ok) {
        count_lcells_after_prefit(run.io_only);
        // With this key set the flow answers false although its steps passed, which stops the
        // compile after pre-fit. A compile without a design or with I/O only ignores the key.
        if (!run.io_only && m_env->get_design() != nullptr && cfg_is_on("debug_stop_after_prefit", false)) {
            fhulm_debug_print("****** Stopping after prefit as per INI config *******");
            run.ok = false;
        }
    }
    // In an I/O-only compile the post-fit I/O check and the translation of the current strengths
    // are done already at this point. The managers have to be down first, as the order of this
    // phase shows, and an illegal result is fatal.
    if (run.ok && run.io_only && FIOMGR_IO_MANAGER::get_manager() != nullptr) {
        FHULM_PREFIT_SECTION section("FIOMGR_IO_MANAGER::post_fit_legality_check()");
        FITCC_MSGR msgr(m_env);
        if (!FIOMGR_IO_MANAGER::get_manager()->post_fit_legality_check(m_env, &msgr, false)) {
            msgr.post();
            FHULM_INTERNAL_ERROR("Fitter generated an invalid I/O placement");
        }
        FIOMGR_IO_MANAGER::get_manager()->translate_current_strengths(true);
    }
    if (FIOMGR_IO_MANAGER::get_manager() != nullptr)
        FIOMGR_IO_MANAGER::get_manager()->set_chip_entry();
    if (run.ok) {
        FITCC_FSDA_UTILITY* fsda_util = FITCC_FSDA_UTILITY::get_instance(false);
        if (fsda_util == nullptr)
            FHULM_INTERNAL_ERROR("fsda_util");
        run.fail_when(fsda_util->check_all_assignments(true), false,
                      "FITCC_FSDA_UTILITY::check_all_assignments() returned false!");
    }
    fhulm_debug_print("TODO Stub: FHULM_MIGRATION::post_ops");
    // The op is told about legality failures, not about run.ok. A failed JTAG placement, for
    // instance, clears run.ok but still passes false here, while a failed pin assignment check
    // passes true.
    run.migration_op->post_ops(run.legality_failure);
    m_env->report_fitter_status(100, 0);
}

bool FHULM_EXPERT::run_delay_chain_pass(bool first_pass)
{
    // One op object serves all stages of the pass, so what the reading stage collects is there for
    // the validation stages.
    FSAC_DELAY_CHAIN_OP delay_chain_op(m_env);
    fhulm_debug_print("*** start:  DELAY CHAIN PROCESSING  ***");
    // The first pass reads without messages and validates the chains. The later one reads with
    // messages, validates the chains and then compares them with other assignments. Each stage
    // runs only if the one before it succeeded, and the closing trace is printed either way.
    bool ok = first_pass ? fhulm_prefit_profiled("FSAC_DELAY_CHAIN_OP::work(READ_USER_INFO_NO_MSG)",
                                                 [&] { return delay_chain_op.work(READ_USER_INFO_NO_MSG); })
                         : fhulm_prefit_profiled("FSAC_DELAY_CHAIN_OP::work(READ_USER_INFO_WITH_MSG)",
                                                 [&] { return delay_chain_op.work(READ_USER_INFO_WITH_MSG); });
    if (ok)
        ok = fhulm_prefit_profiled("FSAC_DELAY_CHAIN_OP::work(VALIDATE_CHAIN_INFO)",
                                   [&] { return delay_chain_op.work(VALIDATE_CHAIN_INFO); });
    if (ok && !first_pass)
        ok = fhulm_prefit_profiled("FSAC_DELAY_CHAIN_OP::work(VALIDATE_TO_OTHER_ASSIGNMENT)",
                                   [&] { return delay_chain_op.work(VALIDATE_TO_OTHER_ASSIGNMENT); });
    fhulm_debug_print("*** end:  DELAY CHAIN PROCESSING  ***");
    return ok;
}

// The two capped parts run their transceiver channels at 2500 Mbps at most.
void FHULM_EXPERT::cap_transceiver_data_rates(DEV_FAMILY_ENUM family)
{
    // Other families, and runs with the beyond_2500 switch on, keep their rates as they are.
    if (family != FHULM_PREFIT_FAMILY_ZENNOCK_IV_GX || fhulm_prefit_switches().beyond_2500)
        return;
    const int part = fhulm_prefit_basic_info()->get_part_enum();
    if (part != dstr_get_dev_part_enum_by_string("TK4ZGX150HM31R7BD") &&
        part != dstr_get_dev_part_enum_by_string("TK4ZGX150HM27R7BF"))
        return;
    const BIG_TIME limit(FHULM_PREFIT_DATA_RATE_LIMIT, true);
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it) {
        CDB_ATOM_NODE* atom = *it;
        if (atom == nullptr || !fhulm_prefit_is_pma(atom))
            continue;
        bool read = false;
        // The limit is written back only over a higher rate: 3125 Mbps becomes 2500, while 2500
        // stays. `read` need not be looked at, because an unreadable rate comes back as 0 and is
        // never above the limit.
        if (limit < fhulm_prefit_read_data_rate(atom, &read))
            cga_current_interface()->set_time_data(atom, FHULM_PREFIT_PMA_DATA_RATE, limit);
    }
}

// Above 2500 Mbps the channels of speed grade 7 are not rated for a junction temperature of 125.
bool FHULM_EXPERT::check_transceiver_temperature(DEV_FAMILY_ENUM family)
{
    const int part = fhulm_prefit_basic_info()->get_part_enum();
    // A generic part passes without looking at any channel, as does any other family.
    if (family != FHULM_PREFIT_FAMILY_ZENNOCK_IV_GX || part == DEV_PART_GENERIC)
        return true;
    const QCU_FACADE_UTIL* facade_util = QCU_FACADE_UTIL::get_instance();
    CUT_OPERATING_CONDITIONS conditions(facade_util != nullptr ? facade_util->get_facade() : nullptr);
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    // The rule applies only when the operating conditions can be read, the part has speed grade 7
    // and the netlist has atoms. In the other cases the check passes.
    if (!conditions.read_operating_conditions_from_chip_entry() ||
        DEV_PART_MANAGER::get_speed_of(part) != FHULM_PREFIT_SPEED_7 ||
        netlist->begin_node_list(1) == netlist->end_node_list())
        return true;
    const BIG_TIME limit(FHULM_PREFIT_DATA_RATE_LIMIT, true);
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it) {
        const CDB_ATOM_NODE* atom = *it;
        if (atom == nullptr || !fhulm_prefit_is_pma(atom))
            continue;
        bool read = false;
        const BIG_TIME rate = fhulm_prefit_read_data_rate(atom, &read);
        // All three conditions must hold. A rate of exactly 2500 Mbps passes, and so does a higher
        // one when the maximum temperature is not exactly 125. The first offending channel ends
        // the search, so only one channel is named.
        if (read && limit < rate && conditions.get_max_temperature() == FHULM_PREFIT_MAX_TEMPERATURE_LIMIT) {
            fhulm_debug_print("ERROR: Transceiver channel %s", m_env->get_design()->get_atom_name(atom).c_str());
            fhulm_debug_print("ERROR: Effective data rate is greater than 2.5 Ghz for when max temperature is 125C");
            std::unique_ptr<MSG_E> error(FHULM_FHULM_Z4GX_2500M_125C_RESTRICTION());
            if (error)
                error->post();
            return false;
        }
    }
    return true;
}

bool FHULM_EXPERT::check_hssi_legality(const char* label, bool after_placement)
{
    // The object is not freed here. It is shared by the checks of one flow until
    // prefit_late_checks destroys it.
    FHSSI_LEGALITY* fhssi_legality = FHSSI_LEGALITY::create(m_env);
    if (fhssi_legality == nullptr)
        FHULM_INTERNAL_ERROR("fhssi_legality != NULL");
    FHULM_PREFIT_SECTION section("FHSSI_LEGALITY::are_hssi_atoms_legal()");
    // Closed below with the same label. There must be no early return between the two calls, or
    // the bin would stay open.
    GEN_PROFILE_BINS::open_with_tag(FHULM_MODULE_TAG, label, 0x7FFFFFFFu, nullptr);
    FITCC_MSGR msgr(m_env);
    bool ok = fhssi_legality->are_hssi_atoms_legal(&msgr);
    msgr.post();
    // The stricter checks run only after placement and only when the basic ones passed. The
    // connection check that follows them has no influence on the result.
    if (after_placement && ok) {
        ok = fhssi_legality->post_fit_legality_checks(&msgr);
        msgr.post();
        fhssi_legality->perform_dprio_connection_sanity_check();
    }
    GEN_PROFILE_BINS::close(label);
    return ok;
}

bool FHULM_EXPERT::place_hssi_blocks(FITCC_MSGR* hssi_msgr)
{
    FHSSI_MGR* hssi = FHSSI_MGR::create(m_env);
    // Set before initialize(), so that destroy_placement_managers also cleans up after a failed
    // start.
    m_made_hssi_managers = true;
    bool ok = hssi->initialize();
    if (FHSSI_PLACER::s_placer != nullptr)
        ok = ok && FHSSI_PLACER::s_placer->place(hssi_msgr);
    if (!ok) {
        // Posting and then clearing leaves the caller's messenger empty, so these messages are not
        // shown a second time.
        hssi_msgr->post();
        hssi_msgr->clear();
        fhulm_debug_print("Failed in attempt to place HSSI blocks");
    } else if (cfg_is_on("fhulm_enable_fhssi_placer_post_process", true) && FHSSI_PLACER::s_placer != nullptr) {
        // Messages collected during a successful placement are dropped here, and only those of the
        // post-processing are posted.
        hssi_msgr->clear();
        ok = FHSSI_PLACER::s_placer->post_process(hssi_msgr);
        hssi_msgr->post();
    }
    return ok;
}

bool FHULM_EXPERT::run_early_physical_synthesis()
{
    FSYN_EXPERT_INTERFACE* fsyn = m_env->get_fsyn_expert();
    // Nothing to do counts as success, both without a physical synthesis expert and when it sees
    // no need to run.
    if (fsyn == nullptr || !fsyn->is_physical_synthesis_needed(2))
        return true;
    if (FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director())
        director->remove_all_placement_managers();
    bool ok = fsyn->do_physical_synthesis(2);
    if (FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director())
        director->remove_all_snapshots_and_refresh_constraints_from_netlist(nullptr, nullptr);
    if (!ok)
        fhulm_debug_print("Early FSYN FAILED");
    else
        ok = recheck_after_early_fsyn();
    return ok;
}

bool FHULM_EXPERT::recheck_after_early_fsyn()
{
    // A checker describes the netlist it was loaded from, so it is rebuilt for the new one.
    // prefit_late_checks has normally freed the earlier one by now, so this call has to accept
    // that none is loaded.
    m_env->free_clock_region_checker();
    m_env->alloc_and_load_clock_region_checker();
    const bool passed = FSAC_CLOCK_REGION_CHECKER_OP::says_ok(m_env, false);
    fhulm_debug_print("Early FSYN netlist %s the FSAC_CLOCK_REGION_CHECKER", passed ? "PASSED" : "FAILED");
    if (!passed) {
        // The netlist before physical synthesis comes back; the flow goes on with it.
        m_env->restore_early_fsyn_netlist();
        m_env->clear_early_fsyn_did_something();
    }
    bool ok = true;
    if (!cfg_is_on("fhulm_skip_lcell_legality_check", false)) {
        fhulm_debug_print("Starting FHULM_PREFIT_NETLIST_CHECK_OP::work at end of early FSYN");
        if (!FHULM_PREFIT_NETLIST_CHECK_OP(m_env).work()) {
            fhulm_debug_print("FHULM_PREFIT_NETLIST_CHECK_OP operation failed due to EARLY-FSYN");
            // The checker loaded at the top has to be freed on each way out, including this early
            // one.
            m_env->free_clock_region_checker();
            return false;
        }
    }
    // Physical synthesis may have produced RAMs that did not go through this op, so it runs again
    // under the same key as in prefit_late_checks.
    if (cfg_is_on("fhulm_add_ground_address_lines_to_ram_op", true) &&
        !FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP(m_env).work()) {
        fhulm_debug_print("FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP operation failed");
        ok = false;
    }
    if (ok) {
        FSAC_DELAY_CHAIN_OP delay_chain_op(m_env);
        fhulm_debug_print("*** start:  DELAY CHAIN PROCESSING  ***");
        // The stages of the late delay-chain pass in the same order; the && stops at the first
        // that fails, and the closing trace still follows.
        ok = delay_chain_op.work(READ_USER_INFO_WITH_MSG) && delay_chain_op.work(VALIDATE_CHAIN_INFO) &&
             delay_chain_op.work(VALIDATE_TO_OTHER_ASSIGNMENT);
        fhulm_debug_print("*** end:  DELAY CHAIN PROCESSING  ***");
    }
    m_env->free_clock_region_checker();
    return ok;
}

void FHULM_EXPERT::count_lcells_after_prefit(bool io_only)
{
    const FITCC_DESIGN* design = m_env->get_design();
    // The counts feed only the debug trace, so a missing design is reported and does not fail the
    // flow.
    if (design == nullptr || io_only) {
        fhulm_debug_print("*** WARNING: lcell count debug code skipped due to no design ****");
        return;
    }
    fhulm_debug_print("Counting number of lcells after fitter pre-processing...");
    int combs = 0;
    int ffs = 0;
    const int max_atom_id = design->get_max_atom_id(false);
    // The highest id is included in the loop. Ids without an atom give null and are passed over,
    // so the range may have gaps.
    for (int atom_id = 0; atom_id <= max_atom_id; ++atom_id) {
        const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(atom_id);
        if (atom == nullptr)
            continue;
        // An atom is counted at most once, as combinational cell or as register, which makes the
        // sum printed below the number of both kinds together.
        if (atom->is_lcell_comb())
            ++combs;
        else if (atom->is_ff())
            ++ffs;
    }
    fhulm_debug_print("num_lcells_after_prefit= %i", combs + ffs);
    fhulm_debug_print("num_lcell_combs_after_prefit= %i", combs);
    fhulm_debug_print("num_lcell_ffs_after_prefit= %i", ffs);
}
