/*
 * Extends the small placed fit to one that the whole flow can run on, and reads back what a run
 * leaves behind. Construction resets the compiler database and the configuration and describes the
 * design; install then hands over the answers, the chip entry and the facade and installs the
 * environment. Tests that need other answers, chip data or atoms change them in between. The
 * static queries look at process-wide slots and recorded calls, not at one fit object.
 */
#include "fhulm_main_flow_fit.h"

#include "cdb_atom_netlist.h"
#include "cfg_test.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fiomgr_io_manager.h"
#include "fitcc_lab_rule.h"
#include "fsac_managers.h"
#include "fsac_ram_enable.h"
#include "fsac_register_packer.h"
#include "pemberlyn_test.h"

FHULM_FLOW_TEST_FIT::FHULM_FLOW_TEST_FIT(int family, int device, int part) : m_fit(family, device, part)
{
    cfg_test_clear_overrides();
    cdb_test_reset();
    cdb_test_set_facade(true, true, 0);
    m_answers.family = family;
    m_answers.part = part;
    m_answers.base_name = "top";
    // The die knows logic-array blocks (the DDIO placement looks for them).
    m_fit.device_builder().set_element_desc_int(static_cast<DEV_ELEMENT_ENUM>(227),
                                                static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
    // The cell is assigned to Z 0 and the register to Z 1, which fits the even and odd sites of
    // the LAB; Z 2 and 3 stay free. Both get an assignment, not a placement.
    m_fit.add_lab(1, 1, 4);
    m_fit.assign(m_fit.add_comb("top|comb"), 1, 1, 0);
    m_fit.assign(m_fit.add_ff("top|reg"), 1, 1, 1);
}

FHULM_FLOW_TEST_FIT::~FHULM_FLOW_TEST_FIT()
{
    // m_fit is still alive here; its own resets follow once this body is done.
    cdb_test_reset();
    cfg_test_clear_overrides();
}

FITCC_ENV* FHULM_FLOW_TEST_FIT::install()
{
    cdb_test_set_facade_answers(m_answers);
    cdb_test_open_revision("top");
    // The chip entry takes its part from the answers, so a test that wants another part changes it
    // there, before install.
    m_chip.part = m_answers.part;
    m_chip.atom_netlist = m_fit.netlist();
    cdb_test_set_chip_entry(m_chip);
    m_fit.env_builder().set_facade(facade());
    // Reached through the current compile entry, so the revision has to be open and its chip entry
    // set by now.
    m_fit.env_builder().set_chip_db_entry(
        hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry());
    m_installed = true;
    return m_fit.install();
}

CMP_FACADE* FHULM_FLOW_TEST_FIT::facade() const { return QCU_FACADE_UTIL::get_instance()->get_facade(); }

std::vector<std::string> FHULM_FLOW_TEST_FIT::filled_slots()
{
    std::vector<std::string> filled;
    auto note = [&](const char* name, const void* object) {
        if (object != nullptr)
            filled.push_back(name);
    };
    // A function pointer does not convert to const void* by itself, unlike the object pointers
    // below.
    note("device factory", reinterpret_cast<const void*>(FITCC_ENV::get_fitcc_device_factory_fn()));
    note("family expert", FITCC_ENV::get_family_expert());
    note("atom duplication", FITCC_ENV::get_atom_dup_util());
    note("delay chain", FMAIN_ENV::get_delay_chain_util());
    note("clock skew", FMAIN_ENV::get_clock_skew_util());
    note("VPR facade", FMAIN_ENV::get_vpr_facade());
    // This slot belongs to the environment's design, so it can be asked for just while an
    // environment exists; without one it counts as empty.
    note("logic-cell atoms", FITCC_ENV::has_env() ? FITCC_ENV::get_env()->get_design()->get_lcell_atom_util() : nullptr);
    note("clock-region atoms", FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::get_atom_util());
    note("register packer", FSAC_FF_REGISTER_PACKER_OP::get_op_interface());
    note("LAB rule", FITCC_LAB_RULE::registered_rule());
    note("RAM packer", FMAIN_ENV::get_fmain_ram_packer());
    note("RAM merger", FMAIN_ENV::get_fmain_ram_merger());
    note("ground cells", FMAIN_ENV::get_fmain_gnd_lcell_manager());
    note("migration constraints", FMAIN_ENV::get_fmain_device_migration_constraints_util());
    note("VPR clock buffers", FMAIN_ENV::get_fmain_vpr_clkbuf_utility());
    note("power data", FMAIN_ENV::get_fmain_pdc_utility());
    note("post-fit adjustment", FMAIN_ENV::get_post_fit_netlist_adjust_interface());
    note("RAM enable conversion", FMAIN_ENV::get_ram_enable_conversion_util());
    note("placement director", FITCC_PLACEMENT_DIRECTOR::get_director());
    note("I/O manager", FIOMGR_IO_MANAGER::get_manager());
    note("OCT manager", FOCT_OCT_MGR_CREATOR::get_manager());
    note("clock manager", FSAC_CLOCK_MANAGER::get_manager());
    note("clock-region manager", FSAC_CLOCK_REGION_CHECKER_MANAGER::get_manager());
    note("LVDS manager", FSAC_LVDS_MGR::s_lvds_mgr);
    note("composite I/O manager", FSAC_COMPOSITE_IO_MGR::s_mgr);
    note("DQ manager", FHULM_DQ_PLACEMENT_MANAGER::get_manager());
    note("QX DQ manager", FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager());
    return filled;
}

std::vector<std::string> FHULM_FLOW_TEST_FIT::calls_of(const std::string& class_name)
{
    std::vector<std::string> names;
    // The class name is left out of the text: a call of report_io_rules with the argument true
    // reads "report_io_rules(true)", and a call without arguments is the bare operation name.
    for (const FMAIN_TEST_CALL& call : fmain_test_get_calls(class_name))
        names.push_back(call.operation + (call.arguments.empty() ? "" : "(" + call.arguments + ")"));
    return names;
}

int FHULM_FLOW_TEST_FIT::trace_index(const std::string& text) const
{
    const std::vector<std::string> lines = m_fit.traces();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text)
            return static_cast<int>(i);
    return -1;
}
