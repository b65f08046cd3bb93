// The plug-in's entry: one fit of the family.  Everything the fit installs into the fitter
// framework is removed again before fhulm_execute returns, also when a fatal internal error
// ends the fit (then the placement managers, the flow's checkers and the family utilities go
// too, and the error goes on to the fitter).
#include "fhulm_execute.h"

#include <exception>
#include <optional>

#include "cdb_atom_netlist.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "fhulm_main_atom_util.h"
#include "fhulm_main_expert.h"
#include "fhulm_main_post_fit_checker.h"
#include "fhulm_main_register_packer.h"
#include "fsac_ops.h"
#include "fsac_register_packer.h"
#include "pellory_internal_error.h"

FHULM_LCELL_ATOM_UTIL::~FHULM_LCELL_ATOM_UTIL() { FITCC_ENV::get_env()->get_design()->set_lcell_atom_util(nullptr); }

CDB_ATOM_NODE* FHULM_LCELL_ATOM_UTIL::create_lcell_atom()
{
    CDB_ATOM_NODE* new_atom = new CDB_ATOM_HULM_LCELL_COMB(true);
    if (new_atom == nullptr)
        FHULM_INTERNAL_ERROR("new_atom != 0");
    return new_atom;
}

FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL::~FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL() = default;

bool FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL::counts_as_clock_usage(const CDB_ATOM_NODE* atom,
                                                                 DB_INPUT_PORT_TYPE port) const
{
    if (atom->is_pll())
        return port != static_cast<DB_INPUT_PORT_TYPE>(7);
    if (atom->is_clkbuf())
        return port != static_cast<DB_INPUT_PORT_TYPE>(71);
    return true;
}

namespace
{

// The objects of one fit and their installation.  Members are made in the order of
// installation; the destructor removes and frees them in the fitter's order.
class FHULM_FIT
{
public:
    explicit FHULM_FIT(CMP_FACADE* facade) : m_uncaught(std::uncaught_exceptions())
    {
        try {
            install(facade);
        } catch (...) {
            // Nothing of a fit that could not be set up stays installed.
            abandon();
            tear_down();
            throw;
        }
    }

    ~FHULM_FIT()
    {
        if (std::uncaught_exceptions() > m_uncaught)
            abandon();
        tear_down();
    }

    bool run() { return m_driver->invoke_fitter(); }

    FHULM_FIT(const FHULM_FIT&) = delete;
    FHULM_FIT& operator=(const FHULM_FIT&) = delete;

private:
    void install(CMP_FACADE* facade)
    {
        FITCC_ENV::set_fitcc_device_factory_fn(fsac_device_factory_fn);
        m_driver.emplace(facade, 0);
        m_env = FITCC_ENV::get_env();
        m_expert.emplace(m_env);
        FITCC_ENV::set_family_expert(&*m_expert);
        FITCC_ENV::set_atom_dup_util(new FSAC_ATOM_DUP_UTILITY());
        FMAIN_ENV::set_delay_chain_util(new FSAC_DELAY_CHAIN_UTIL_BODY(
            facade != nullptr ? facade->get_device_family() : m_env->get_internal_family_code()));
        FMAIN_ENV::set_clock_skew_util(new FSAC_CLOCK_SKEW_UTIL(FITCC_ENV::get_env()));
        m_lcell_atom_util = new FHULM_LCELL_ATOM_UTIL();
        m_env->get_design()->set_lcell_atom_util(m_lcell_atom_util);
        m_clock_region_checker_atom_util.emplace();
        FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::set_atom_util(&*m_clock_region_checker_atom_util);
        m_register_packer_interface.emplace();
        FSAC_FF_REGISTER_PACKER_OP::set_op_interface(&*m_register_packer_interface);
        // The placement fills each LAB as the post-fit LAB check will judge it.
        FITCC_LAB_RULE::register_rule(&FHULM_LAB_RULE::instance());
        FMAIN_ENV::set_vpr20k_facade();
    }

    // The fit ended in a fatal internal error: whatever it left goes before the slots are
    // cleared.  A second error here must not replace the first one.
    void abandon()
    {
        if (!m_expert)
            return;
        try {
            m_expert->abandon_fit();
        } catch (...) {
        }
    }

    void tear_down()
    {
        delete FITCC_ENV::get_atom_dup_util();
        FITCC_ENV::set_atom_dup_util(nullptr);
        // The fitter may have replaced these utilities during the fit: the ones installed now
        // are deleted.
        if (FMAIN_DELAY_CHAIN_UTIL* util = FMAIN_ENV::get_delay_chain_util()) {
            delete util;
            FMAIN_ENV::set_delay_chain_util(nullptr);
        }
        if (FMAIN_CLOCK_SKEW_UTIL* util = FMAIN_ENV::get_clock_skew_util()) {
            delete util;
            FMAIN_ENV::set_clock_skew_util(nullptr);
        }
        if (VPR20K_FACADE* vpr_facade = FMAIN_ENV::get_vpr_facade()) {
            delete vpr_facade;
            FMAIN_ENV::clear_vpr_facade();
        }
        delete m_lcell_atom_util;
        m_lcell_atom_util = nullptr;
        FITCC_ENV::set_family_expert(nullptr);
        FITCC_ENV::set_fitcc_device_factory_fn(nullptr);
        FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::set_atom_util(nullptr);
        FSAC_FF_REGISTER_PACKER_OP::set_op_interface(nullptr);
        FITCC_LAB_RULE::register_rule(nullptr);
        m_register_packer_interface.reset();
        m_clock_region_checker_atom_util.reset();
        m_expert.reset();
        m_driver.reset();
    }

    int m_uncaught;
    FITCC_ENV* m_env = nullptr;
    std::optional<FITCC_EXPERT> m_driver;
    std::optional<FHULM_EXPERT> m_expert;
    FHULM_LCELL_ATOM_UTIL* m_lcell_atom_util = nullptr;
    std::optional<FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL> m_clock_region_checker_atom_util;
    std::optional<FHULM_REGISTER_PACKER_OP_INTERFACE> m_register_packer_interface;
};

}  // namespace

extern "C" bool fhulm_execute(CMP_FACADE* facade)
{
    // The fitter calls the plug-in inside its environment, with the compile's device current;
    // a call without them is refused before anything is installed.
    if (!FHULM_CHECK(FITCC_ENV::has_env()))
        return false;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (!FHULM_CHECK(device != nullptr && device->get_basic_info() != nullptr))
        return false;
    FHULM_FIT fit(facade);
    return fit.run();
}
