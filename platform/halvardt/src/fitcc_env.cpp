/*
 * Keeps the one current fitter environment and runs a fit against it. A builder gathers the
 * netlist, device and user assignments; its install checks them, makes the design and publishes
 * the environment through a file-level pointer that get_env hands out. invoke_fitter then drives
 * the registered family expert through preparation, placement, post steps and release, or follows
 * a script when one is set. Many utility and expert methods do no work of their own and pass the
 * call to FMAIN_CALL_RECORDER. An environment and a family expert must both be in place before a
 * fit starts.
 */
#include "fitcc_env.h"
#include "fitcc_env_builder.h"
#include "fitcc_placement.h"
#include "halvardt_internal_error.h"
#include "halvardt_state.h"

#include "fmain_env.h"

#include <string>
#include <vector>

namespace {

// Not an owner: install points it at the environment its builder holds, and that environment's
// destructor sets it back to null.
FITCC_ENV* s_env = nullptr;
FITCC_DEVICE_FACTORY_FN s_device_factory_fn = nullptr;
// The setters below just store such pointers and delete neither the old nor the new object, so
// whoever registers one must keep it alive while it is registered.
FITCC_FAMILY_EXPERT* s_family_expert = nullptr;
FSAC_ATOM_DUP_UTILITY* s_atom_dup_util = nullptr;
FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL* s_clock_region_atom_util = nullptr;
FITCC_ENV::CLOCK_REGION_CHECKER_MAKER s_checker_maker = nullptr;
FITCC_ENV::CLOCK_REGION_CHECKER_FREER s_checker_freer = nullptr;

std::string s_dump_folder;
// Empty selects the standard sequence in invoke_fitter; a script with even one step replaces that
// sequence entirely.
std::vector<FITCC_TEST_INVOKE_STEP> s_invoke_script;

constexpr const char* RECORDED_EXPERT = "FITCC_FAMILY_EXPERT";

// Framework utilities that a script installs in place of the family's.
class FITCC_DELAY_CHAIN_UTIL final : public FMAIN_DELAY_CHAIN_UTIL
{
};
// Adds nothing to its base; it exists as a concrete type that replace_utility can create with new.
class FITCC_CLOCK_SKEW_UTIL final : public FMAIN_CLOCK_SKEW_UTIL
{
};

}  // namespace

const std::string& halvardt_dump_folder() { return s_dump_folder; }
const std::vector<FITCC_TEST_INVOKE_STEP>& halvardt_invoke_script() { return s_invoke_script; }

// Asserts rather than returning null, so code that may run without an environment has to ask
// has_env first.
FITCC_ENV* FITCC_ENV::get_env()
{
    HALVARDT_ASSERT(s_env != nullptr);
    return s_env;
}

bool FITCC_ENV::has_env() { return s_env != nullptr; }

FITCC_ENV::~FITCC_ENV()
{
    // Released while this environment is still current, so a freer that calls get_env still finds
    // it.
    free_clock_region_checker();
    // A builder creates its environment before install, so one that was never installed can die
    // while another is current; it must not clear the other's pointer.
    if (s_env == this)
        s_env = nullptr;
}

void FITCC_ENV::set_fitcc_device_factory_fn(FITCC_DEVICE_FACTORY_FN fn) { s_device_factory_fn = fn; }
FITCC_DEVICE_FACTORY_FN FITCC_ENV::get_fitcc_device_factory_fn() { return s_device_factory_fn; }
void FITCC_ENV::set_family_expert(FITCC_FAMILY_EXPERT* expert) { s_family_expert = expert; }
FITCC_FAMILY_EXPERT* FITCC_ENV::get_family_expert() { return s_family_expert; }
void FITCC_ENV::set_atom_dup_util(FSAC_ATOM_DUP_UTILITY* util) { s_atom_dup_util = util; }
FSAC_ATOM_DUP_UTILITY* FITCC_ENV::get_atom_dup_util() { return s_atom_dup_util; }

// Brings the design back to its pre-fit state so that a second fit does not start from the first
// one's placement. The first call only sets m_fitted; later calls remove each atom's location and
// then let the design put back the user's.
void FITCC_ENV::start_from_user_assignments()
{
    // Until the first fit the design holds the user's assignments and no placement.
    if (!m_fitted) {
        m_fitted = true;
        return;
    }
    FITCC_DESIGN* design = m_design.get();
    // The highest id is included, and ids may have gaps, hence the null test. Atoms with a
    // negative location index are unplaced already and are left alone.
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        if (atom != nullptr && atom->get_location_index() >= 0)
            atom->set_location(-1, static_cast<DEV_ELEMENT_ENUM>(0));
    }
    // Has to come after the loop, which would otherwise wipe the user locations just restored.
    design->restart_from_user_locations();
}

// The freer in force when a checker is released is the one used, so changing the pair while a
// checker exists would hand that checker to the new freer.
void FITCC_ENV::register_clock_region_checker_provider(CLOCK_REGION_CHECKER_MAKER maker,
                                                       CLOCK_REGION_CHECKER_FREER freer)
{
    s_checker_maker = maker;
    s_checker_freer = freer;
}

void FITCC_ENV::alloc_and_load_clock_region_checker()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_ENV", "alloc_and_load_clock_region_checker", "");
    // The old checker goes first, so repeated calls leave one at most. With no maker registered
    // the member stays null.
    free_clock_region_checker();
    if (s_checker_maker != nullptr)
        m_clock_region_checker = s_checker_maker(this);
}

void FITCC_ENV::free_clock_region_checker()
{
    if (m_clock_region_checker != nullptr && s_checker_freer != nullptr)
        s_checker_freer(m_clock_region_checker);
    // Nulling the member makes a second call harmless, which matters because both the destructor
    // and the next allocation call this method.
    m_clock_region_checker = nullptr;
}

void FITCC_ENV::report_fitter_status(int percent, int stage)
{
    FMAIN_CALL_RECORDER::record_void(
        "FITCC_ENV", "report_fitter_status",
        FMAIN_CALL_RECORDER::args({FMAIN_CALL_RECORDER::arg(percent), FMAIN_CALL_RECORDER::arg(stage)}));
}

void FITCC_ENV::restore_early_fsyn_netlist()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_ENV", "restore_early_fsyn_netlist", "");
}

void FITCC_ENV::clear_early_fsyn_did_something()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_ENV", "clear_early_fsyn_did_something", "");
}

bool FITCC_NETLIST_REUSE_UTILITY::create_postfit_rcf()
{
    return FMAIN_CALL_RECORDER::record_bool("FITCC_NETLIST_REUSE_UTILITY", "create_postfit_rcf", "");
}

bool FITCC_NETLIST_REUSE_UTILITY::is_empty_flow_enabled()
{
    // The recorder's answer is a number here; anything but 0 counts as true.
    return FMAIN_CALL_RECORDER::record("FITCC_NETLIST_REUSE_UTILITY", "is_empty_flow_enabled", "", 0) != 0;
}

void FITCC_NETLIST_REUSE_UTILITY::determine_hide_set(FITCC_MSGR* msgr)
{
    fitcc_record_call("FITCC_NETLIST_REUSE_UTILITY", "determine_hide_set", "", msgr);
}

FITCC_LCELL_ATOM_UTIL::FITCC_LCELL_ATOM_UTIL() = default;
FITCC_LCELL_ATOM_UTIL::~FITCC_LCELL_ATOM_UTIL() = default;
// The base makes no atom, so a caller working with it gets null.
CDB_ATOM_NODE* FITCC_LCELL_ATOM_UTIL::create_lcell_atom() { return nullptr; }

FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL() = default;
FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::~FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL() = default;
// By default every atom and port counts as clock usage, and the method below reports no
// reservations; neither looks at its arguments.
bool FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::counts_as_clock_usage(const CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE) const
{
    return true;
}
int FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::get_tentative_reservations(const CDB_ATOM_NODE*) const { return 0; }
void FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::set_atom_util(FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL* util)
{
    s_clock_region_atom_util = util;
}
FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL* FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::get_atom_util()
{
    return s_clock_region_atom_util;
}

// The instance is a function-local static, built on the first call and never to be deleted by
// callers. The create argument is recorded but has no effect on the result: even false yields the
// instance.
FITCC_FSDA_UTILITY* FITCC_FSDA_UTILITY::get_instance(bool create)
{
    static FITCC_FSDA_UTILITY instance;
    FMAIN_CALL_RECORDER::record_void("FITCC_FSDA_UTILITY", "get_instance", FMAIN_CALL_RECORDER::arg(create));
    return &instance;
}

bool FITCC_FSDA_UTILITY::check_all_assignments(bool report)
{
    return FMAIN_CALL_RECORDER::record_bool("FITCC_FSDA_UTILITY", "check_all_assignments",
                                            FMAIN_CALL_RECORDER::arg(report));
}

bool FITCC_FSDA_UTILITY::is_fsda_atom(int atom_id) const
{
    return FMAIN_CALL_RECORDER::record("FITCC_FSDA_UTILITY", "is_fsda_atom", FMAIN_CALL_RECORDER::arg(atom_id), 0) != 0;
}

bool FITCC_FSDA_UTILITY::is_ddio_tracking_enabled() const
{
    return FMAIN_CALL_RECORDER::record("FITCC_FSDA_UTILITY", "is_ddio_tracking_enabled", "", 0) != 0;
}

void FITCC_FSDA_UTILITY::add_ddio_cell_group(const std::vector<CDB_ATOM_NODE*>& atoms, bool input,
                                             FITCC_PLACEMENT_DIRECTOR*)
{
    std::string ids;
    // Ids are joined by single spaces and a null atom is written as -1, so atoms 4, null and 7
    // give "4 -1 7". An empty group gives an empty string before the comma.
    for (const CDB_ATOM_NODE* atom : atoms)
        ids += (ids.empty() ? "" : " ") + std::to_string(atom == nullptr ? -1 : atom->get_id());
    FMAIN_CALL_RECORDER::record_void("FITCC_FSDA_UTILITY", "add_ddio_cell_group",
                                     ids + ", " + FMAIN_CALL_RECORDER::arg(input));
}

FITCC_STRICT_PRESERVATION_UTILITY* FITCC_STRICT_PRESERVATION_UTILITY::get_instance()
{
    static FITCC_STRICT_PRESERVATION_UTILITY instance;
    return &instance;
}

bool FITCC_STRICT_PRESERVATION_UTILITY::check_all_assignments()
{
    return FMAIN_CALL_RECORDER::record_bool("FITCC_STRICT_PRESERVATION_UTILITY", "check_all_assignments", "");
}

bool FITCC_STRICT_PRESERVATION_UTILITY::insert_boundary_logic(DIRECTION direction)
{
    // Any direction other than INPUT is recorded as "OUTPUT".
    return FMAIN_CALL_RECORDER::record_bool("FITCC_STRICT_PRESERVATION_UTILITY", "insert_boundary_logic",
                                            direction == INPUT ? "INPUT" : "OUTPUT");
}

void FITCC_STRICT_PRESERVATION_UTILITY::finish_boundary_logic()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_STRICT_PRESERVATION_UTILITY", "finish_boundary_logic", "");
}

void FITCC_STRICT_PRESERVATION_UTILITY::apply_post_fit_boundary_logic()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_STRICT_PRESERVATION_UTILITY", "apply_post_fit_boundary_logic", "");
}

FITCC_FAMILY_EXPERT::FITCC_FAMILY_EXPERT() = default;
FITCC_FAMILY_EXPERT::~FITCC_FAMILY_EXPERT() = default;

bool FITCC_FAMILY_EXPERT::fitter_preparation()
{
    return FMAIN_CALL_RECORDER::record_bool(RECORDED_EXPERT, "fitter_preparation", "");
}

bool FITCC_FAMILY_EXPERT::prepare_io_smart_recompile()
{
    return FMAIN_CALL_RECORDER::record_bool(RECORDED_EXPERT, "prepare_io_smart_recompile", "");
}

void FITCC_FAMILY_EXPERT::fitter_post_operations()
{
    FMAIN_CALL_RECORDER::record_void(RECORDED_EXPERT, "fitter_post_operations", "");
}

void FITCC_FAMILY_EXPERT::fitter_post_check() { FMAIN_CALL_RECORDER::record_void(RECORDED_EXPERT, "fitter_post_check", ""); }

void FITCC_FAMILY_EXPERT::release_family_utilities()
{
    FMAIN_CALL_RECORDER::record_void(RECORDED_EXPERT, "release_family_utilities", "");
}

bool FITCC_FAMILY_EXPERT::family_supports_fast_fit()
{
    return FMAIN_CALL_RECORDER::record(RECORDED_EXPERT, "family_supports_fast_fit", "", 0) != 0;
}

void FITCC_FAMILY_EXPERT::check_and_fix_netlist()
{
    FMAIN_CALL_RECORDER::record_void(RECORDED_EXPERT, "check_and_fix_netlist", "");
}

// Makes no record under its own name; what appears in the record is whatever fitter_preparation
// leaves there.
bool FITCC_FAMILY_EXPERT::forward_to_fitter_preparation() { return fitter_preparation(); }

bool FITCC_FAMILY_EXPERT::update_carry_chain_connections(int* changes)
{
    // The count is optional. When given, it is set to 0 whatever the recorder answers, so the
    // caller never reads an uninitialised value.
    if (changes != nullptr)
        *changes = 0;
    return FMAIN_CALL_RECORDER::record_bool(RECORDED_EXPERT, "update_carry_chain_connections", "");
}

bool FITCC_FAMILY_EXPERT::constant_true_query()
{
    return FMAIN_CALL_RECORDER::record(RECORDED_EXPERT, "constant_true_query", "", 0) != 0;
}

void FITCC_FAMILY_EXPERT::report_io_rules() { FMAIN_CALL_RECORDER::record_void(RECORDED_EXPERT, "report_io_rules", ""); }

bool FITCC_FAMILY_EXPERT::break_up_rams() { return FMAIN_CALL_RECORDER::record_bool(RECORDED_EXPERT, "break_up_rams", ""); }

FITCC_EXPERT::FITCC_EXPERT(CMP_FACADE* facade, int mode) : m_facade(facade), m_mode(mode)
{
    // An expert can only be made once an environment is installed; the facade and mode are merely
    // stored.
    HALVARDT_ASSERT(s_env != nullptr);
    FMAIN_CALL_RECORDER::record_void("FITCC_EXPERT", "FITCC_EXPERT", FMAIN_CALL_RECORDER::arg(mode));
}

FITCC_EXPERT::~FITCC_EXPERT() = default;

namespace {

// Placement: the director's constraints become the design's, then the design is placed
// (fitcc_placement.h).
bool place_design(FITCC_ENV* env)
{
    FMAIN_CALL_RECORDER::record_void("FITCC_EXPERT", "place", "");
    // The placer below receives just the design and the device, so constraints held by the
    // director must be moved to the atoms first. Having no director is allowed.
    if (FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director())
        director->apply_current_constraints_to_atoms_permanently();
    return fitcc_place_design(*env->get_design(), *env->get_device());
}

// The utility in place must have been created with new, because it is deleted here; if there is
// none, deleting null does nothing. The old object is gone before the new one is constructed.
template <class UTIL, class GET, class SET>
void replace_utility(GET get, SET set)
{
    delete get();
    set(new UTIL());
}

// Maps script slots 1 to 12 to expert methods. Methods without a result count as true, and the
// change count of slot 9 is dropped. The default branch must not return, since no value follows
// the switch.
bool call_slot(FITCC_FAMILY_EXPERT* expert, int slot)
{
    int changes = 0;
    switch (slot) {
    case 1: return expert->fitter_preparation();
    case 2: return expert->prepare_io_smart_recompile();
    case 3: expert->fitter_post_operations(); return true;
    case 4: expert->fitter_post_check(); return true;
    case 5: expert->release_family_utilities(); return true;
    case 6: return expert->family_supports_fast_fit();
    case 7: expert->check_and_fix_netlist(); return true;
    case 8: return expert->forward_to_fitter_preparation();
    case 9: return expert->update_carry_chain_connections(&changes);
    case 10: return expert->constant_true_query();
    case 11: expert->report_io_rules(); return true;
    case 12: return expert->break_up_rams();
    default: HALVARDT_INTERNAL_ERROR("the invoke script names a slot the family expert does not have");
    }
}

}  // namespace

// Returns whether the fit succeeded. Without a script the order is fixed; with one, only the
// listed steps run, so the restart from user assignments is skipped and release happens only if
// slot 5 is named.
bool FITCC_EXPERT::invoke_fitter()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_EXPERT", "invoke_fitter", "");
    FITCC_FAMILY_EXPERT* expert = s_family_expert;
    HALVARDT_ASSERT(expert != nullptr);
    FITCC_ENV* env = FITCC_ENV::get_env();
    // What the fit adds through the design is its own, not the user's.
    struct IN_FIT
    {
        FITCC_DESIGN* design;
        explicit IN_FIT(FITCC_DESIGN* d) : design(d) { design->m_in_fit = true; }
        // Clearing the flag in a destructor covers both return paths and also an exception thrown
        // by a step, so later additions are not mistaken for the fit's.
        ~IN_FIT() { design->m_in_fit = false; }
        IN_FIT(const IN_FIT&) = delete;
        IN_FIT& operator=(const IN_FIT&) = delete;
    } in_fit(env->get_design());
    if (s_invoke_script.empty()) {
        // Must precede the location check, which would otherwise look at the placement left by an
        // earlier fit.
        env->start_from_user_assignments();
        const bool result =
            fitcc_user_locations_have_their_form(*env->get_design(), *env->get_device()) && expert->fitter_preparation() && place_design(env);
        // The && chain above stops at the first failure: a bad user location means neither
        // preparation nor placement runs. Post steps need a placed design, so they depend on the
        // result.
        if (result) {
            expert->fitter_post_operations();
            expert->fitter_post_check();
        }
        // Runs after a failed fit too, so the family utilities are released either way.
        expert->release_family_utilities();
        return result;
    }
    bool result = true;
    for (const FITCC_TEST_INVOKE_STEP& step : s_invoke_script) {
        switch (step.kind) {
        case FITCC_TEST_INVOKE_STEP::SLOT:
            // Only preparation decides the result; answers of other slots are discarded. It
            // overwrites rather than combines, so a true from slot 1 replaces an earlier false.
            if (step.slot == 1)
                result = call_slot(expert, 1);
            else
                call_slot(expert, step.slot);
            break;
        case FITCC_TEST_INVOKE_STEP::PLACE:
            // place_design stands on the left so that placement runs even after a failed
            // preparation; true from placement and false from before still give false.
            result = place_design(env) && result;
            break;
        case FITCC_TEST_INVOKE_STEP::REPLACE_DELAY_CHAIN_UTIL:
            replace_utility<FITCC_DELAY_CHAIN_UTIL>(&FMAIN_ENV::get_delay_chain_util, &FMAIN_ENV::set_delay_chain_util);
            break;
        case FITCC_TEST_INVOKE_STEP::REPLACE_CLOCK_SKEW_UTIL:
            replace_utility<FITCC_CLOCK_SKEW_UTIL>(&FMAIN_ENV::get_clock_skew_util, &FMAIN_ENV::set_clock_skew_util);
            break;
        case FITCC_TEST_INVOKE_STEP::DROP_VPR_FACADE:
            delete FMAIN_ENV::get_vpr_facade();
            // Deleting the facade does not change the pointer kept in FMAIN_ENV, so it has to be
            // cleared as well.
            FMAIN_ENV::clear_vpr_facade();
            break;
        }
    }
    return result;
}

// The device exists from the start so that callers can fill it through device(); the design has to
// wait for install, because it is built from the netlist.
FITCC_ENV_BUILDER::FITCC_ENV_BUILDER() : m_env(new FITCC_ENV()) { m_env->m_device.reset(new FITCC_DEVICE()); }

// Only a builder that installed its environment removes the director. This body runs before the
// members are destroyed, so the environment still exists at that point.
FITCC_ENV_BUILDER::~FITCC_ENV_BUILDER()
{
    if (m_installed && FITCC_PLACEMENT_DIRECTOR::get_director() != nullptr)
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
}

bool FITCC_ENV_BUILDER::usable() { return !m_installed; }

// Each generated setter returns the builder for chaining. After install the statement is skipped
// silently, so a late call cannot alter an environment in use.
#define FITCC_BUILDER_SETTER(signature, statement) \
    FITCC_ENV_BUILDER& FITCC_ENV_BUILDER::signature \
    {                                              \
        if (usable())                              \
            statement;                             \
        return *this;                              \
    }
FITCC_BUILDER_SETTER(set_netlist(CDB_ATOM_NETLIST* netlist), m_netlist = netlist)
FITCC_BUILDER_SETTER(set_family(DEV_FAMILY_ENUM family), m_env->m_family = family)
FITCC_BUILDER_SETTER(set_base_family(DEV_FAMILY_ENUM family), m_env->m_base_family = family)
FITCC_BUILDER_SETTER(set_facade(CMP_FACADE* facade), m_env->m_facade = facade)
FITCC_BUILDER_SETTER(set_chip_db_entry(CDB_CHIP_DB_ENTRY* chip), m_env->m_chip = chip)
FITCC_BUILDER_SETTER(set_eco(bool eco_compile, bool skip_vpr), m_env->m_eco.set(eco_compile, skip_vpr))
FITCC_BUILDER_SETTER(set_fsyn_expert(FSYN_EXPERT_INTERFACE* fsyn), m_env->m_fsyn_expert = fsyn)
FITCC_BUILDER_SETTER(set_netlist_reuse_utility(FITCC_NETLIST_REUSE_UTILITY* utility), m_env->m_netlist_reuse = utility)
FITCC_BUILDER_SETTER(set_boundary_port_manager(BPM_BOUNDARY_PORT_MANAGER* manager), m_env->m_boundary_ports = manager)
FITCC_BUILDER_SETTER(set_cut_atom_io(CUT_ATOM_IO* cut), m_env->m_cut_atom_io = cut)
FITCC_BUILDER_SETTER(assign_location(int atom_id, const FMAIN_LOCKED_CONSTRAINT& locked),
                     m_assignments.emplace_back(atom_id, locked))
#undef FITCC_BUILDER_SETTER

FITCC_DEVICE& FITCC_ENV_BUILDER::device()
{
    if (usable())
        return *m_env->m_device;
    // The installed grid is the fit's: a late change goes to a grid nobody reads.
    if (m_scratch_device == nullptr)
        m_scratch_device.reset(new FITCC_DEVICE());
    // Later calls get the same scratch grid, so late changes add up there.
    return *m_scratch_device;
}

// All checks come before the first change, so a refused builder keeps its settings and can try
// again. A refusal returns null and writes the reason if error is not null; success leaves error
// untouched.
FITCC_ENV* FITCC_ENV_BUILDER::install(std::string* error)
{
    auto refuse = [error](const std::string& reason) -> FITCC_ENV* {
        if (error != nullptr)
            *error = reason;
        return nullptr;
    };
    if (m_installed)
        return refuse("the environment of this builder is installed already");
    // One environment can be current at a time; its destruction makes room for the next.
    if (s_env != nullptr)
        return refuse("another fitter environment is current");
    if (m_netlist == nullptr)
        return refuse("the fit has no netlist");
    // The sign is tested first, so a negative id never reaches the netlist lookup. One bad
    // assignment refuses the whole install.
    for (const auto& [atom_id, locked] : m_assignments)
        if (atom_id < 0 || m_netlist->get_atom_node(atom_id) == nullptr)
            return refuse("a location assignment names atom " + std::to_string(atom_id) +
                          ", which the netlist does not have");
    m_env->m_design.reset(new FITCC_DESIGN(m_netlist));
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    for (const auto& [atom_id, locked] : m_assignments) {
        const FMAIN_LOCATION_CONSTRAINT constraint(locked, user);
        m_env->m_design->add_atom_location_constraint(atom_id, &constraint, &user);
    }
    // Taken after the user's constraints are in, so whatever adding them did to m_serial belongs
    // to the installed state.
    m_env->m_design->m_installed_serial = m_env->m_design->m_serial;
    m_assignments.clear();
    m_installed = true;
    // Ownership stays with m_env, so the builder must outlive every use of the returned pointer.
    s_env = m_env.get();
    return s_env;
}

// Copies the script. It must not be called from within a scripted fit, because invoke_fitter is
// then iterating over this very vector.
void fitcc_test_set_invoke_script(const std::vector<FITCC_TEST_INVOKE_STEP>& script) { s_invoke_script = script; }

void fitcc_set_dump_folder(const std::string& folder) { s_dump_folder = folder; }
