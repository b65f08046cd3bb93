// The placement managers of one pre-fit flow: made and registered with the placement director
// in a fixed order, checked against the user's assignments, destroyed at the flow's end.
#include <memory>
#include <vector>

#include "cfg.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_main_expert.h"
#include "fhulm_main_module.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fhulm_qx_pci_placement_op.h"
#include "fiomgr_io_manager.h"
#include "fsac_managers.h"
#include "pellory_internal_error.h"

namespace
{

// Sets up the placement managers as a chain of steps that share one `ok` flag, driven by
// configuration switches and the device family, and takes them down again later. A failed step
// ends the chain, and the first constraint refresh runs only on a chain that held. The director
// has to exist before the chain starts, because managers are handed to it along the way. Tear-down
// begins with the director and then goes through the managers. The member m_made_hssi_managers
// links both halves: it is set when transceiver managers are made and tells the tear-down to
// destroy them.
constexpr DEV_FAMILY_ENUM FHULM_MANAGERS_FAMILY_QX = static_cast<DEV_FAMILY_ENUM>(61);

// Switches of the set-up that keep their first value for the life of the process.
struct FHULM_MANAGER_SWITCHES
{
    bool clock_manager;
    bool clock_region_checker_manager;
    bool pll_placer;
    bool oct_placer;
    bool hssi_placer;
    bool hssi_tx_clkout_alias;
    bool hssi_hip_manager;
    bool dqs_placement;
    bool qx_dqs_placement;
    bool qx_pci_placement;
    bool composite_io_manager;
};

const FHULM_MANAGER_SWITCHES& fhulm_manager_switches()
{
    // The values match the struct's members by position, and all of them are bool, so a switch
    // added or moved in one place only still compiles and shifts the meaning of those after it.
    // The list is evaluated on the first call and kept.
    static const FHULM_MANAGER_SWITCHES switches = {
        cfg_is_on("fhulm_enable_clock_manager", true),
        cfg_is_on("fhulm_enable_clock_region_checker_manager", true),
        cfg_is_on("fhulm_enable_pll_placer", true),
        cfg_is_on("fhulm_oct_placer", true),
        cfg_is_on("fhssi_placer_enable", true),
        cfg_is_on("fhssi_enable_tx_clkout_alias", true),
        cfg_is_on("fhssi_hip_manager", true),
        cfg_is_on("fhulm_enable_dqs_placement", true),
        cfg_is_on("fhulm_qx_enable_dqs_placement", true),
        // The pre-fit flow and the manager read the same key.
        cfg_is_on("fhulm_enable_qx_pci_placement", true),
        cfg_is_on("fhulm_enable_composite_io_manager", true),
    };
    return switches;
}

}  // namespace

bool FHULM_EXPERT::create_and_initialize_placement_managers()
{
    const FHULM_MANAGER_SWITCHES& once = fhulm_manager_switches();
    // These three keys are looked up on each call, unlike the once-switches, so they can differ
    // from one fit to the next in the same process.
    const bool dump_working_placement = cfg_is_on("fhulm_dump_working_placement", false);
    const bool io_manager_on = cfg_is_on("fhulm_enable_io_manager", true);
    const bool lvds_placer = cfg_is_on("fhulm_lvds_placer", true);
    const DEV_FAMILY_ENUM family = DMGR_UTILITY::get_current_device()->get_basic_info()->get_family_enum();

    // The director comes from prefit_prepare_netlist, which creates it even after a failed step.
    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    if (director == nullptr)
        FHULM_INTERNAL_ERROR("placement_director != NULL");
    fhulm_debug_print("TODO Stub: FHULM_DQS_MGR create_clk_delay_ctrls_from_global_clock_delay_asgn");

    // Each set-up below either succeeds and goes on, or leaves `ok` false for the refresh.
    bool ok = true;
    // The lambda is called on the spot. A `return` inside it leaves only the set-up chain, so the
    // refresh handling and the dump below it still run and see `ok` through the reference capture.
    [&] {
        if (io_manager_on) {
            // A failed creation is only traced and leaves `ok` true. The later uses of the I/O
            // manager therefore test it for null instead of relying on the switch.
            if (FSAC_IO_MANAGER::create_manager(m_env)) {
                FIOMGR_IO_MANAGER* io_manager = FIOMGR_IO_MANAGER::get_manager();
                if (io_manager == nullptr)
                    FHULM_INTERNAL_ERROR("FIOMGR_IO_MANAGER::get_manager() != 0");
                // The manager is registered before its settings are read, so it stays with the
                // director even when the reading fails.
                director->add_placement_manager(io_manager);
                FITCC_MSGR msgr(m_env);
                ok = io_manager->read_all_user_assigned_io_settings(&msgr);
                // Posted before the result is tested, so the messages of a failed reading are not
                // lost with the early return.
                msgr.post();
                if (!ok)
                    return;
            } else {
                fhulm_debug_print("Failed in creating and initializing I/O manager");
            }
        }
        if (once.pll_placer)
            director->add_placement_manager(FSAC_PLL_MGR::create_manager(m_env));
        // QX has a DQ manager class of its own. Creation hands nothing back in either branch, so
        // get_manager() shows whether it worked, and a null answer fails the chain.
        if (family == FHULM_MANAGERS_FAMILY_QX) {
            if (once.qx_dqs_placement) {
                FHULM_QX_DQ_PLACEMENT_MANAGER::create(m_env);
                if (FHULM_QX_DQ_PLACEMENT_MANAGER* manager = FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager()) {
                    director->add_placement_manager(manager);
                    ok = manager->get_op()->prepare();
                } else {
                    ok = false;
                }
            }
        } else if (once.dqs_placement) {
            FHULM_DQ_PLACEMENT_MANAGER::create();
            if (FHULM_DQ_PLACEMENT_MANAGER* manager = FHULM_DQ_PLACEMENT_MANAGER::get_manager()) {
                director->add_placement_manager(manager);
                ok = manager->initialize();
            } else {
                ok = false;
            }
        }
        // Testing `ok` first skips the PCI set-up after a failed DQ step; the chain then ends at
        // one of the two tests of `ok` below, whichever the LVDS switch leads to.
        if (ok && once.qx_pci_placement && family == FHULM_MANAGERS_FAMILY_QX) {
            if (FHULM_QX_PCI_PLACEMENT_MANAGER* manager = FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()) {
                director->add_placement_manager(manager);
                ok = manager->check_pci_clock_delay_assignments();
            } else {
                ok = false;
            }
        }
        if (lvds_placer) {
            if (!ok)
                return;
            FSAC_LVDS_MGR* lvds = FSAC_LVDS_MGR::create_manager(m_env, nullptr);
            if (lvds == nullptr)
                FHULM_INTERNAL_ERROR("LVDS manager was not created!");
            ok = lvds->initialize_lvds_data_structures();
            if (!ok)
                return;
            // Registered only after its data structures were initialised, unlike the I/O and DQ
            // managers above. The OCT, transceiver and composite I/O managers follow the same
            // order.
            director->add_placement_manager(lvds);
        }
        if (!ok)
            return;
        if (io_manager_on && FIOMGR_IO_MANAGER::get_manager() != nullptr) {
            FITCC_MSGR msgr(m_env);
            ok = FIOMGR_IO_MANAGER::get_manager()->is_all_io_atom_legal(&msgr);
            msgr.post();
            if (!ok)
                return;
        }
        if (once.oct_placer) {
            FOCT_OCT_MGR_CREATOR::create_manager(m_env);
            FOCT_OCT_MGR* oct = FOCT_OCT_MGR_CREATOR::get_manager();
            if (oct == nullptr)
                FHULM_INTERNAL_ERROR("OCT manager was not created!");
            ok = oct->initialize();
            if (!ok)
                return;
            director->add_placement_manager(oct);
        }
        // The clock manager is created here but not registered; prefit_promote_clocks adds it to
        // the director when promotion begins.
        if (once.clock_manager)
            FSAC_CLOCK_MANAGER::create(m_env);
        if (once.clock_region_checker_manager) {
            FSAC_CLOCK_REGION_CHECKER_MANAGER::create(m_env);
            director->add_placement_manager(FSAC_CLOCK_REGION_CHECKER_MANAGER::get_manager());
        }
        if (once.hssi_placer) {
            FHSSI_MGR* hssi = FHSSI_MGR::create(m_env);
            // Set before initialize(), so that a failed initialisation is still followed by the
            // tear-down of the transceiver managers.
            m_made_hssi_managers = true;
            ok = hssi->initialize();
            if (!ok)
                return;
            director->add_placement_manager(hssi);
            if (once.hssi_hip_manager)
                director->add_placement_manager(FHSSI_HIP_MGR::create(m_env));
            if (once.hssi_tx_clkout_alias) {
                FITCC_MSGR msgr(m_env);
                // The failure is noted but the return waits for the test after this block, so the
                // messenger is posted first.
                if (!hssi->set_tx_clkout_alias(&msgr))
                    ok = false;
                msgr.post();
            }
        }
        if (!ok)
            return;
        if (once.composite_io_manager) {
            FSAC_COMPOSITE_IO_MGR* cio = FSAC_COMPOSITE_IO_MGR::create(m_env);
            if (cio == nullptr)
                FHULM_INTERNAL_ERROR("Composite IO manager was not created!");
            FITCC_MSGR msgr(m_env);
            ok = cio->initialize(&msgr);
            msgr.post();
            if (!ok)
                return;
            director->add_placement_manager(cio);
        }
        // Order matters in these last steps: the global assignments are processed, then checked,
        // and only then does the clock manager read them.
        if (!FSAC_GLOBAL_ASGN_OP(m_env).work()) {
            fhulm_debug_print("Failed FSAC_GLOBAL_ASGN_OP");
            ok = false;
            return;
        }
        if (!FSAC_GLOBAL_ASGN_CHECK_OP(m_env).work()) {
            fhulm_debug_print("Failed FSAC_GLOBAL_ASGN_CHECK_OP");
            ok = false;
            return;
        }
        if (once.clock_manager)
            FSAC_CLOCK_MANAGER::get_manager()->read_iterm_global_asgn();
    }();

    // The first constraint refresh.
    {
        FITCC_MSGR msgr(m_env);
        msgr.clear();
        if (!ok) {
            msgr.post();
        } else {
            // Reached only when the whole chain held. A failed refresh posts its messages, while a
            // successful one must leave none: a message left over after success counts as an
            // internal error.
            ok = director->remove_all_snapshots_and_refresh_constraints_from_netlist(nullptr, &msgr);
            if (!ok)
                msgr.post();
            else if (msgr.get_msg_count() != 0)
                FHULM_INTERNAL_ERROR("msgr.get_msg_count() == 0");
        }
    }
    // The dump does not depend on `ok`, so the working placement can also be examined after a
    // failed set-up.
    if (dump_working_placement)
        director->dump_placement("after_first_refresh_constraints");
    // The pointer is null when the I/O manager is switched off or could not be created; the
    // earlier result then stands.
    if (ok && FIOMGR_IO_MANAGER::get_manager() != nullptr) {
        FIOMGR_IO_MANAGER::report_user_location_assignment_information_on_pins(m_env);
        FITCC_MSGR msgr(m_env);
        msgr.clear();
        ok = FIOMGR_IO_MANAGER::get_manager()->legality_check(&msgr);
        if (!ok)
            msgr.post();
    }
    return ok;
}

void FHULM_EXPERT::destroy_placement_managers()
{
    // The director goes first, so it is not left holding managers that are destroyed below. The
    // I/O and composite I/O managers are not taken down here, because prefit_finish and the
    // post-fit slots still use them.
    FITCC_PLACEMENT_DIRECTOR::destroy_director();
    // prefit_promote_clocks has already made this call by the time prefit_finish gets here, so
    // destroy_impl has to bear being called twice.
    FSAC_CLOCK_MANAGER::destroy_impl();
    FSAC_PLL_MGR::destroy_manager();
    FSAC_CLOCK_MANAGER::destroy();
    FSAC_CLOCK_REGION_CHECKER_MANAGER::destroy();
    FOCT_OCT_MGR_CREATOR::destroy_manager();
    // Transceiver managers made during this fit go with it: left behind they would hold this
    // fit's design in the next one.
    if (m_made_hssi_managers || cfg_is_on("fhulm_enable_fhssi_placer", false)) {
        FHSSI_MGR::destroy();
        FHSSI_HIP_MGR::destroy();
        // Reset so that the next flow tears down transceiver managers only if it made some itself.
        m_made_hssi_managers = false;
    }
    // An LVDS manager that refuses to go is fatal, while a missing one is simply passed over.
    if (FSAC_LVDS_MGR::s_lvds_mgr != nullptr && !FSAC_LVDS_MGR::destroy_manager())
        FHULM_INTERNAL_ERROR("Fitter could not destroy LVDS manager");
    if (m_env->get_internal_family_code() == FHULM_MANAGERS_FAMILY_QX) {
        if (FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager() != nullptr)
            FHULM_QX_DQ_PLACEMENT_MANAGER::destroy();
    } else if (FHULM_DQ_PLACEMENT_MANAGER::get_manager() != nullptr) {
        FHULM_DQ_PLACEMENT_MANAGER::destroy();
    }
}
