/*
 * Holds the single instances of the I/O, PLL, clock, clock region, LVDS and composite I/O managers
 * and the calls that create and destroy them. Most working steps do no more than pass their class,
 * name and arguments to fitcc_record_call, whose result becomes the step's own. An instance has to
 * be destroyed before the next one of its kind is created, since the create calls assert or refuse
 * otherwise.
 */
#include "fsac_managers.h"
#include "marrickel_internal_error.h"

#include "fiomgr_io_manager.h"

namespace {

// Turns the number from fitcc_record_call into success for any value but 0. Callers that return
// nothing drop it.
bool recorded(const char* class_name, const char* operation, const std::string& arguments = "",
              FITCC_MSGR* msgr = nullptr)
{
    return fitcc_record_call(class_name, operation, arguments, msgr) != 0;
}

// Null means that there is no manager. The create calls assert this, so each destroy has to reset
// its pointer as well as delete the object; otherwise the next create would stop at the assertion.
FSAC_PLL_MGR* s_pll_mgr = nullptr;
FSAC_CLOCK_MANAGER* s_clock_manager = nullptr;
FSAC_CLOCK_REGION_CHECKER_MANAGER* s_clock_region_checker_manager = nullptr;

}  // namespace

bool FSAC_IO_MANAGER::create_manager(FITCC_ENV* env)
{
    MARRICKEL_ASSERT(env != nullptr);
    // The call is recorded first, so it is on record even when a manager exists and the answer is
    // false. An existing manager is left untouched.
    if (!recorded("FSAC_IO_MANAGER", "create_manager") || FIOMGR_IO_MANAGER::get_manager() != nullptr)
        return false;
    FIOMGR_IO_MANAGER::create_manager(env);
    return true;
}

void FSAC_IO_MANAGER::destroy_manager()
{
    recorded("FSAC_IO_MANAGER", "destroy_manager");
    FIOMGR_IO_MANAGER::destroy_manager();
}

FSAC_PLL_MGR::~FSAC_PLL_MGR() = default;

FSAC_PLL_MGR* FSAC_PLL_MGR::create_manager(FITCC_ENV* env)
{
    MARRICKEL_ASSERT(env != nullptr && s_pll_mgr == nullptr);
    s_pll_mgr = new FSAC_PLL_MGR(env);
    return s_pll_mgr;
}

void FSAC_PLL_MGR::destroy_manager()
{
    // Deleting null does nothing, so this may be called when no manager was created.
    delete s_pll_mgr;
    s_pll_mgr = nullptr;
}

FSAC_CLOCK_MANAGER::~FSAC_CLOCK_MANAGER() = default;

void FSAC_CLOCK_MANAGER::create(FITCC_ENV* env)
{
    MARRICKEL_ASSERT(env != nullptr && s_clock_manager == nullptr);
    s_clock_manager = new FSAC_CLOCK_MANAGER(env);
}

FSAC_CLOCK_MANAGER* FSAC_CLOCK_MANAGER::get_manager() { return s_clock_manager; }

// Only clears the flag: the manager stays alive and get_manager() still returns it until destroy()
// frees it.
void FSAC_CLOCK_MANAGER::destroy_impl()
{
    if (s_clock_manager != nullptr)
        s_clock_manager->m_has_impl = false;
}

void FSAC_CLOCK_MANAGER::destroy()
{
    delete s_clock_manager;
    s_clock_manager = nullptr;
}

// This and the next two steps leave the manager's state alone; the outcome of the first two is
// whatever the recorder answers.
bool FSAC_CLOCK_MANAGER::read_netlist_from_env() { return recorded("FSAC_CLOCK_MANAGER", "read_netlist_from_env"); }

bool FSAC_CLOCK_MANAGER::check_and_create_clkbuf_atoms()
{
    return recorded("FSAC_CLOCK_MANAGER", "check_and_create_clkbuf_atoms");
}

void FSAC_CLOCK_MANAGER::read_iterm_global_asgn() { recorded("FSAC_CLOCK_MANAGER", "read_iterm_global_asgn"); }

FSAC_CLOCK_REGION_CHECKER_MANAGER::~FSAC_CLOCK_REGION_CHECKER_MANAGER() = default;

void FSAC_CLOCK_REGION_CHECKER_MANAGER::create(FITCC_ENV* env)
{
    MARRICKEL_ASSERT(env != nullptr && s_clock_region_checker_manager == nullptr);
    s_clock_region_checker_manager = new FSAC_CLOCK_REGION_CHECKER_MANAGER(env);
}

FSAC_CLOCK_REGION_CHECKER_MANAGER* FSAC_CLOCK_REGION_CHECKER_MANAGER::get_manager()
{
    return s_clock_region_checker_manager;
}

// Works like its counterpart in the clock manager: the object outlives the call, and destroy() has
// to follow to free it.
void FSAC_CLOCK_REGION_CHECKER_MANAGER::destroy_impl()
{
    if (s_clock_region_checker_manager != nullptr)
        s_clock_region_checker_manager->m_has_impl = false;
}

void FSAC_CLOCK_REGION_CHECKER_MANAGER::destroy()
{
    delete s_clock_region_checker_manager;
    s_clock_region_checker_manager = nullptr;
}

FSAC_LVDS_MGR* FSAC_LVDS_MGR::s_lvds_mgr = nullptr;

FSAC_LVDS_MGR::~FSAC_LVDS_MGR() = default;

FSAC_LVDS_MGR* FSAC_LVDS_MGR::create_manager(FITCC_ENV* env, FITCC_MSGR* msgr)
{
    MARRICKEL_ASSERT(env != nullptr && s_lvds_mgr == nullptr);
    // A zero result ends the call before anything is allocated. The pointer stays null, so the
    // caller may try again without a destroy_manager() in between.
    if (!recorded("FSAC_LVDS_MGR", "create_manager", "", msgr))
        return nullptr;
    s_lvds_mgr = new FSAC_LVDS_MGR(env);
    return s_lvds_mgr;
}

bool FSAC_LVDS_MGR::destroy_manager()
{
    // The result tells whether there was a manager to delete, so a second call in a row returns
    // false.
    if (s_lvds_mgr == nullptr)
        return false;
    delete s_lvds_mgr;
    s_lvds_mgr = nullptr;
    return true;
}

bool FSAC_LVDS_MGR::initialize_lvds_data_structures()
{
    return recorded("FSAC_LVDS_MGR", "initialize_lvds_data_structures");
}

bool FSAC_LVDS_MGR::place_flexible_lvds() { return recorded("FSAC_LVDS_MGR", "place_flexible_lvds"); }

bool FSAC_LVDS_MGR::place_ck_ckn(const std::vector<int>& placed_dq_gids)
{
    std::string gids;
    // Joins the gids with single blanks in the order given: 12 and 7 become "12 7", with no blank
    // at either end. An empty list gives an empty argument.
    for (const int gid : placed_dq_gids)
        gids += (gids.empty() ? "" : " ") + std::to_string(gid);
    return recorded("FSAC_LVDS_MGR", "place_ck_ckn", gids);
}

bool FSAC_LVDS_MGR::lvds_legality_check() { return recorded("FSAC_LVDS_MGR", "lvds_legality_check"); }

FSAC_COMPOSITE_IO_MGR* FSAC_COMPOSITE_IO_MGR::s_mgr = nullptr;

FSAC_COMPOSITE_IO_MGR::~FSAC_COMPOSITE_IO_MGR() = default;

FSAC_COMPOSITE_IO_MGR* FSAC_COMPOSITE_IO_MGR::create(FITCC_ENV* env)
{
    MARRICKEL_ASSERT(env != nullptr && s_mgr == nullptr);
    s_mgr = new FSAC_COMPOSITE_IO_MGR(env);
    return s_mgr;
}

// The call is recorded whether or not a manager exists, and the delete accepts null.
void FSAC_COMPOSITE_IO_MGR::destroy()
{
    recorded("FSAC_COMPOSITE_IO_MGR", "destroy");
    delete s_mgr;
    s_mgr = nullptr;
}

bool FSAC_COMPOSITE_IO_MGR::initialize(FITCC_MSGR* msgr) { return recorded("FSAC_COMPOSITE_IO_MGR", "initialize", "", msgr); }

void FSAC_COMPOSITE_IO_MGR::propagate_region_constraints()
{
    recorded("FSAC_COMPOSITE_IO_MGR", "propagate_region_constraints");
}

// The mode changes nothing by itself; it is the argument that legality_work() records. The last
// mode set before that call is the one that counts.
void FSAC_COMPOSITE_IO_MGR::set_post_prefit_mode() { m_mode = "post-prefit"; }
void FSAC_COMPOSITE_IO_MGR::set_postfit_mode() { m_mode = "post-fit"; }

bool FSAC_COMPOSITE_IO_MGR::legality_work(FITCC_MSGR* msgr)
{
    return recorded("FSAC_COMPOSITE_IO_MGR", "legality_work", m_mode, msgr);
}
