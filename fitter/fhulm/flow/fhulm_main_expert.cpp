// The family expert's construction, its utilities and its small slots.
#include "fhulm_main_expert.h"

#include <memory>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cut_atom_io_assignment_legality.h"
#include "cut_atom_util.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fhulm_main_ram_enable_conversion.h"
#include "fhulm_migration_op.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fiomgr_io_manager.h"
#include "fsac_managers.h"
#include "fsac_ram_enable.h"
#include "fsac_register_packer.h"
#include "pellory_internal_error.h"
#include "sin.h"

// Fills the framework's family slots with utility objects when the expert is constructed and
// empties them again at the end of a fit. The constructor writes a slot only if it is null, while
// release_family_utilities goes by what the slots hold at that moment, whoever filled them.
// abandon_fit is the path for a fit that ended in an error: it destroys managers and checkers
// first and finishes with the same release. The environment passed in is kept in m_env and used
// again during the release, so it must still exist then.
FHULM_EXPERT::FHULM_EXPERT(FITCC_ENV* env) : m_env(env)
{
    if (env == nullptr)
        FHULM_INTERNAL_ERROR("env != 0");

    // An object installed earlier (by the framework or an earlier expert) stays in place.
    if (FMAIN_ENV::get_fmain_ram_packer() == nullptr) {
        FMAIN_RAM_PACKER* ram_packing_check = new FSAC_RAM_PACKING_CHECK_BODY(env);
        FMAIN_ENV::set_fmain_ram_packer(ram_packing_check);
    }
    if (FMAIN_ENV::get_fmain_ram_merger() == nullptr) {
        FMAIN_RAM_MERGER* merge_ram_op = nullptr;
        // Both classes go into the same slot, so the release deletes either one through
        // FMAIN_RAM_MERGER.
        if (cfg_is_on("fitter_use_new_ram_merger", true))
            merge_ram_op = new FSAC_GORSE_HULM_MERGE_RAM_OP_BODY(env, true);
        else
            merge_ram_op = new FSAC_MERGE_RAM_OP_BODY(env, true);
        FMAIN_ENV::set_fmain_ram_merger(merge_ram_op);
    }
    if (FMAIN_ENV::get_fmain_gnd_lcell_manager() == nullptr)
        FMAIN_ENV::set_fmain_gnd_lcell_manager(new FSAC_GND_LCELL_MANAGER(env));
    if (FMAIN_ENV::get_fmain_device_migration_constraints_util() == nullptr)
        FMAIN_ENV::set_fmain_device_migration_constraints_util(new FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY(env));
    fhulm_debug_print("TODO Stub: Create FHULM_DDIO_DELAY_CELL_MANAGER");
    if (FMAIN_ENV::get_fmain_vpr_clkbuf_utility() == nullptr)
        FMAIN_ENV::set_fmain_vpr_clkbuf_utility(FSAC_VPR_CLKBUF_UTILITY::get_instance());
    if (FMAIN_ENV::get_post_fit_netlist_adjust_interface() == nullptr)
        FMAIN_ENV::set_post_fit_netlist_adjust_interface(new FSAC_POST_FIT_NETLIST_ADJUST_OP(env));
    // No setter call here: the object is made through its class, and the release destroys it
    // through destroy_utility instead of the delete helper.
    if (FMAIN_ENV::get_ram_enable_conversion_util() == nullptr)
        FHULM_RAM_ENABLE_CONVERSION_UTIL::create_utility();
}

// The utilities are freed by release_family_utilities, which the framework calls before.
FHULM_EXPERT::~FHULM_EXPERT() = default;

namespace
{

// Deletes through the slot's interface type although the slots hold derived objects, so T needs a
// virtual destructor. The null written back makes a repeated call do nothing and lets the next
// expert's constructor install a fresh object.
template <typename T>
void fhulm_expert_delete_slot(T* (*getter)(), void (*setter)(T*))
{
    if (T* object = getter()) {
        delete object;
        setter(nullptr);
    }
}

}  // namespace

void FHULM_EXPERT::release_family_utilities()
{
    fhulm_expert_delete_slot(&FMAIN_ENV::get_fmain_ram_packer, &FMAIN_ENV::set_fmain_ram_packer);
    fhulm_expert_delete_slot(&FMAIN_ENV::get_fmain_ram_merger, &FMAIN_ENV::set_fmain_ram_merger);
    fhulm_expert_delete_slot(&FMAIN_ENV::get_fmain_gnd_lcell_manager, &FMAIN_ENV::set_fmain_gnd_lcell_manager);
    fhulm_expert_delete_slot(&FMAIN_ENV::get_fmain_device_migration_constraints_util,
                             &FMAIN_ENV::set_fmain_device_migration_constraints_util);
    // The constructor does not fill this slot; an object set elsewhere is deleted here all the
    // same.
    fhulm_expert_delete_slot(&FMAIN_ENV::get_fmain_ddio_clk_delay_cell_manager,
                             &FMAIN_ENV::set_fmain_ddio_clk_delay_cell_manager);
    fhulm_debug_print("TODO Stub: FHULM_DDIO_DELAY_CELL_UTIL destroy");
    // The manager's remaining warnings are collected and posted while it still exists, then it is
    // destroyed. Without a manager nothing is posted.
    if (FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager()) {
        FITCC_MSGR msgr(m_env);
        msgr.clear();
        io_manager->warnings_check(&msgr);
        msgr.post();
        FSAC_IO_MANAGER::destroy_manager();
    }
    // The clock-buffer utility is a single instance: its slot only borrowed it.
    FSAC_VPR_CLKBUF_UTILITY::destroy_instance();
    // A pointer left here would make the next constructor see a filled slot and keep the destroyed
    // instance.
    FMAIN_ENV::set_fmain_vpr_clkbuf_utility(nullptr);
    fhulm_expert_delete_slot(&FMAIN_ENV::get_fmain_pdc_utility, &FMAIN_ENV::set_fmain_pdc_utility);
    fhulm_expert_delete_slot(&FMAIN_ENV::get_post_fit_netlist_adjust_interface,
                             &FMAIN_ENV::set_post_fit_netlist_adjust_interface);
    if (FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility() != nullptr) {
        FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
        FMAIN_ENV::set_ram_enable_conversion_util(nullptr);
    }
    if (m_env->get_register_packing_hints_for_vpr() != nullptr)
        m_env->free_register_packing_hints_for_vpr();
    FSAC_COMPOSITE_IO_MGR::destroy();
    // The director that the post-fit operations set up for their managers goes with them: left
    // behind it would hold this fit's design in the next one.
    if (m_made_post_fit_director) {
        // Runs only for a director flagged as made by the post-fit operations. Resetting the flag
        // keeps a second release from destroying a director made later by someone else.
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        m_made_post_fit_director = false;
    }
}

bool FHULM_EXPERT::forward_to_fitter_preparation() { return fitter_preparation(); }

bool FHULM_EXPERT::constant_true_query() { return true; }

void FHULM_EXPERT::report_io_rules()
{
    if (FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager())
        io_manager->report_io_rules(true);
}

// Ground address lines are added before the breakup. With the setting off, the && stops early,
// that operation is never constructed, and the breakup alone decides the result. With it on, a
// failure returns false and the breakup does not run.
bool FHULM_EXPERT::break_up_rams()
{
    if (cfg_is_on("fhulm_add_ground_address_lines_to_ram_op", true) &&
        !FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP(m_env).work()) {
        fhulm_debug_print("FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP operation failed");
        return false;
    }
    const bool result = FSAC_RAM_BREAKUP_OP(m_env).work();
    if (!result)
        fhulm_debug_print("FSAC_RAM_BREAK_UP_OP Failed");
    return result;
}

// The plug-in keeps no list of the assignments that an I/O smart recompile processes, so the
// summary goes out without sub-messages and the recompile is refused: the fitter then runs a
// full fit.
bool FHULM_EXPERT::prepare_io_smart_recompile()
{
    CDB_ATOM_HULM_FF::set_location_listener(cut_modal_update_mode_on_location_set);
    fhulm_debug_print(" TODO Stub: create FHULM_MIGRATION");
    FHULM_MIGRATION_OP(m_env).pre_ops();
    // The factory hands over ownership, so the unique_ptr frees the message after posting. A
    // suppressed id yields a null message whose post does nothing, so it needs no case of its own.
    std::unique_ptr<MSG_I> assignments(FHULM_IO_SMART_RECOMPILE_ASSIGNMENTS());
    if (assignments)
        assignments->post();
    return false;
}

// Also called when the setup failed after the expert was made, so managers may be missing. The
// caller swallows an error thrown here, and the steps after it are then skipped.
void FHULM_EXPERT::abandon_fit()
{
    // One surviving manager of the three is enough, which covers a fit that stopped partway
    // through creating them.
    if (FITCC_PLACEMENT_DIRECTOR::get_director() != nullptr || FSAC_CLOCK_MANAGER::get_manager() != nullptr ||
        FSAC_LVDS_MGR::s_lvds_mgr != nullptr)
        destroy_placement_managers();
    FHSSI_MGR::destroy();
    FHSSI_HIP_MGR::destroy();
    FSAC_PLL_MGR::destroy_manager();
    FOCT_OCT_MGR_CREATOR::destroy_manager();
    FSAC_CLOCK_REGION_CHECKER_MANAGER::destroy();
    FSAC_CLOCK_MANAGER::destroy();
    // Tested again because the call above may already have destroyed it.
    if (FSAC_LVDS_MGR::s_lvds_mgr != nullptr)
        FSAC_LVDS_MGR::destroy_manager();
    if (FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager() != nullptr)
        FHULM_QX_DQ_PLACEMENT_MANAGER::destroy();
    if (FHULM_DQ_PLACEMENT_MANAGER::get_manager() != nullptr)
        FHULM_DQ_PLACEMENT_MANAGER::destroy();
    FHSSI_LEGALITY::destroy();
    CUT_ATOM_IO_ASSIGNMENT_LEGALITY::destroy_utility();
    SIN_LEGALITY_CHECKER::destroy_utility();
    FSAC_FF_REGISTER_PACKER_OP::free_permanent_data();
    m_env->free_clock_region_checker();
    // Comes last, once the managers and checkers are gone. The I/O manager's pending warnings are
    // therefore still posted for an abandoned fit.
    release_family_utilities();
}
