#include "fitcc_env.h"
#include "fitcc_env_builder.h"
#include "fitcc_grid_span.h"
#include "fitcc_location_check.h"
#include "halvardt_internal_error.h"
#include "halvardt_state.h"

#include "fmain_env.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <map>
#include <tuple>
#include <vector>

namespace {

FITCC_ENV* s_env = nullptr;
FITCC_DEVICE_FACTORY_FN s_device_factory_fn = nullptr;
FITCC_FAMILY_EXPERT* s_family_expert = nullptr;
FSAC_ATOM_DUP_UTILITY* s_atom_dup_util = nullptr;
FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL* s_clock_region_atom_util = nullptr;
FITCC_ENV::CLOCK_REGION_CHECKER_MAKER s_checker_maker = nullptr;
FITCC_ENV::CLOCK_REGION_CHECKER_FREER s_checker_freer = nullptr;

std::string s_dump_folder;
std::vector<FITCC_TEST_INVOKE_STEP> s_invoke_script;

constexpr const char* RECORDED_EXPERT = "FITCC_FAMILY_EXPERT";

// Framework utilities that a script installs in place of the family's.
class FITCC_DELAY_CHAIN_UTIL final : public FMAIN_DELAY_CHAIN_UTIL
{
};
class FITCC_CLOCK_SKEW_UTIL final : public FMAIN_CLOCK_SKEW_UTIL
{
};

}  // namespace

const std::string& halvardt_dump_folder() { return s_dump_folder; }
const std::vector<FITCC_TEST_INVOKE_STEP>& halvardt_invoke_script() { return s_invoke_script; }

FITCC_ENV* FITCC_ENV::get_env()
{
    HALVARDT_ASSERT(s_env != nullptr);
    return s_env;
}

bool FITCC_ENV::has_env() { return s_env != nullptr; }

FITCC_ENV::~FITCC_ENV()
{
    free_clock_region_checker();
    if (s_env == this)
        s_env = nullptr;
}

void FITCC_ENV::set_fitcc_device_factory_fn(FITCC_DEVICE_FACTORY_FN fn) { s_device_factory_fn = fn; }
FITCC_DEVICE_FACTORY_FN FITCC_ENV::get_fitcc_device_factory_fn() { return s_device_factory_fn; }
void FITCC_ENV::set_family_expert(FITCC_FAMILY_EXPERT* expert) { s_family_expert = expert; }
FITCC_FAMILY_EXPERT* FITCC_ENV::get_family_expert() { return s_family_expert; }
void FITCC_ENV::set_atom_dup_util(FSAC_ATOM_DUP_UTILITY* util) { s_atom_dup_util = util; }
FSAC_ATOM_DUP_UTILITY* FITCC_ENV::get_atom_dup_util() { return s_atom_dup_util; }

void FITCC_ENV::start_from_user_assignments()
{
    // Until the first fit the design holds the user's assignments and no placement.
    if (!m_fitted) {
        m_fitted = true;
        return;
    }
    FITCC_DESIGN* design = m_design.get();
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        if (atom != nullptr && atom->get_location_index() >= 0)
            atom->set_location(-1, static_cast<DEV_ELEMENT_ENUM>(0));
    }
    design->restart_from_user_locations();
}

void FITCC_ENV::register_clock_region_checker_provider(CLOCK_REGION_CHECKER_MAKER maker,
                                                       CLOCK_REGION_CHECKER_FREER freer)
{
    s_checker_maker = maker;
    s_checker_freer = freer;
}

void FITCC_ENV::alloc_and_load_clock_region_checker()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_ENV", "alloc_and_load_clock_region_checker", "");
    free_clock_region_checker();
    if (s_checker_maker != nullptr)
        m_clock_region_checker = s_checker_maker(this);
}

void FITCC_ENV::free_clock_region_checker()
{
    if (m_clock_region_checker != nullptr && s_checker_freer != nullptr)
        s_checker_freer(m_clock_region_checker);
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
    return FMAIN_CALL_RECORDER::record("FITCC_NETLIST_REUSE_UTILITY", "is_empty_flow_enabled", "", 0) != 0;
}

void FITCC_NETLIST_REUSE_UTILITY::determine_hide_set(FITCC_MSGR* msgr)
{
    fitcc_record_call("FITCC_NETLIST_REUSE_UTILITY", "determine_hide_set", "", msgr);
}

FITCC_LCELL_ATOM_UTIL::FITCC_LCELL_ATOM_UTIL() = default;
FITCC_LCELL_ATOM_UTIL::~FITCC_LCELL_ATOM_UTIL() = default;
CDB_ATOM_NODE* FITCC_LCELL_ATOM_UTIL::create_lcell_atom() { return nullptr; }

FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL() = default;
FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL::~FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL() = default;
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

bool FITCC_FAMILY_EXPERT::forward_to_fitter_preparation() { return fitter_preparation(); }

bool FITCC_FAMILY_EXPERT::update_carry_chain_connections(int* changes)
{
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
    HALVARDT_ASSERT(s_env != nullptr);
    FMAIN_CALL_RECORDER::record_void("FITCC_EXPERT", "FITCC_EXPERT", FMAIN_CALL_RECORDER::arg(mode));
}

FITCC_EXPERT::~FITCC_EXPERT() = default;

namespace {

// Errors of the placement: the atom and the location it cannot take.
enum FITCC_PLACEMENT_MSG_ID : unsigned int
{
    FITCC_LOCATION_DOES_NOT_EXIST_ID = 298001,
    FITCC_LOCATION_ILLEGAL_FOR_NODE_ID = 298002,
    FITCC_LOCATION_ASSIGNED_TWICE_ID = 298003,
    FITCC_LOCATION_BREAKS_UNIT_ID = 298004,
};

template <class... ARGS>
void post_placement_error(FITCC_PLACEMENT_MSG_ID id, const char* text, const ARGS&... args)
{
    MSG_E message;
    message.fill_args(text, args...);
    message.set_id(id);
    message.post();
}

constexpr auto FITCC_FF_DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr auto FITCC_CARRY_IN = static_cast<DB_INPUT_PORT_TYPE>(2);
constexpr auto FITCC_CARRY_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);

// The logic cells that must stay together: a register with the logic cell that feeds its data
// input (its logic element: the cell at an even sub-location, the register at the next one),
// and a carry chain's cells in consecutive logic-cell positions of a column, going on at the
// first position of the column below, each with its register.  A unit is placed by its lead:
// a chain by its first cell, a pair by the one whose constraint changed last; the others
// follow it, whatever their own constraints say.
class FITCC_UNITS
{
public:
    FITCC_UNITS(const FITCC_DESIGN& design, const FITCC_DEVICE& device) : m_design(design), m_device(device)
    {
        const int max_id = design.get_max_atom_id(false);
        m_partner.assign(static_cast<std::size_t>(max_id + 1), -1);
        m_unit_of.assign(static_cast<std::size_t>(max_id + 1), -1);
        for (int id = 0; id <= max_id; ++id) {
            const CDB_ATOM_NODE* reg = design.get_cdb_atom_node(id);
            if (reg == nullptr || !reg->is_ff())
                continue;
            const CDB_ATOM_ITERM* data = reg->get_input_term_by_type(FITCC_FF_DATA);
            const CDB_ATOM_OTERM* source = data == nullptr ? nullptr : data->get_source(1);
            const CDB_ATOM_NODE* cell = source == nullptr ? nullptr : source->get_my_node();
            if (cell != nullptr && cell->is_lcell_comb() && partner(cell->get_id()) < 0) {
                m_partner[static_cast<std::size_t>(cell->get_id())] = id;
                m_partner[static_cast<std::size_t>(id)] = cell->get_id();
            }
        }
        for (int id = 0; id <= max_id; ++id) {
            const CDB_ATOM_NODE* start = design.get_cdb_atom_node(id);
            if (start == nullptr || !start->is_lcell_comb() || next_in_chain(start) == nullptr)
                continue;
            const CDB_ATOM_ITERM* carry_in = start->get_input_term_by_type(FITCC_CARRY_IN);
            if (carry_in != nullptr && carry_in->is_connected(1) && !carry_in->is_vcc_or_gnd())
                continue;
            UNIT unit;
            unit.chain = true;
            for (const CDB_ATOM_NODE* cell = start; cell != nullptr && unit_of(cell->get_id()) < 0;
                 cell = next_in_chain(cell)) {
                add_member(unit, cell->get_id());
                if (partner(cell->get_id()) >= 0)
                    add_member(unit, partner(cell->get_id()));
            }
            unit.lead = start->get_id();
            m_units.push_back(std::move(unit));
        }
        for (int id = 0; id <= max_id; ++id) {
            if (partner(id) < 0 || unit_of(id) >= 0 || design.get_cdb_atom_node(id)->is_ff())
                continue;
            UNIT unit;
            add_member(unit, id);
            add_member(unit, partner(id));
            // A user location leads before another source's, one added since the environment was
            // installed before the builder's, then the one set last.
            const auto rank = [&design](int atom_id) {
                const bool user = design.get_atom_location_constraint(atom_id)->get_source() ==
                                  FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
                return std::make_tuple(user, user && !design.has_installed_user_location(atom_id),
                                       design.get_atom_location_constraint_serial(atom_id));
            };
            const int reg = partner(id);
            unit.lead = rank(reg) > rank(id) ? reg : id;
            m_units.push_back(std::move(unit));
        }
        for (std::size_t u = 0; u < m_units.size(); ++u)
            for (const int member : m_units[u].members) {
                m_unit_of[static_cast<std::size_t>(member)] = static_cast<int>(u);
                m_units[u].later_user_location = m_units[u].later_user_location ||
                                                 (user_location(member) != nullptr && !design.has_installed_user_location(member));
            }
    }

    // The unit's index, -1 for an atom of none.
    int unit_of(int atom_id) const
    {
        return atom_id < 0 || atom_id >= static_cast<int>(m_unit_of.size()) ? -1
                                                                            : m_unit_of[static_cast<std::size_t>(atom_id)];
    }
    int lead(int unit) const { return m_units[static_cast<std::size_t>(unit)].lead; }
    bool is_chain(int unit) const { return m_units[static_cast<std::size_t>(unit)].chain; }

    // The location index of every member with the lead at `lead_index`; false, with the first
    // member that has no location there or one it cannot take or that `free` refuses, or that
    // lies outside the member's own user location (`against_user` then true), when the unit
    // does not fit there.
    template <class FREE>
    bool lay_out(int unit, int lead_index, std::vector<std::pair<CDB_ATOM_NODE*, int>>& sites, int& breaker,
                 bool& against_user, FREE free) const
    {
        sites.clear();
        breaker = -1;
        against_user = false;
        int x = 0;
        int y = 0;
        int z = 0;
        if (!m_device.get_location(lead_index, x, y, z))
            return false;
        const UNIT& u = m_units[static_cast<std::size_t>(unit)];
        const auto take = [&](int atom_id, int index) {
            CDB_ATOM_NODE* atom = m_design.get_cdb_atom_node(atom_id);
            int ax = 0;
            int ay = 0;
            int az = 0;
            if (index < 0 || !m_device.get_location(index, ax, ay, az) || !fitcc_atom_legal_at(m_device, *atom, ax, ay, az) ||
                !free(index)) {
                breaker = atom_id;
                return false;
            }
            if (const FMAIN_LOCKED_CONSTRAINT* user = user_location(atom_id);
                user != nullptr && !user->contains(FMAIN_LOCKED_CONSTRAINT(ax, ay, az)) && !gives_way(unit, atom_id)) {
                breaker = atom_id;
                against_user = true;
                return false;
            }
            sites.emplace_back(atom, index);
            return true;
        };
        // The cell at (x, y, z) and its register beside it.
        const auto take_element = [&](int cell_id) {
            if (!take(cell_id, m_device.get_location_index(x, y, z)))
                return false;
            return partner(cell_id) < 0 || take(partner(cell_id), m_device.get_location_index(x, y, z + 1));
        };
        if (!u.chain) {
            const CDB_ATOM_NODE* lead_atom = m_design.get_cdb_atom_node(u.lead);
            if (lead_atom->is_ff()) {
                if (z == 0)
                    return take(partner(u.lead), -1);
                --z;
            }
            return take_element(lead_atom->is_ff() ? partner(u.lead) : u.lead);
        }
        const DEV_ELEMENT_ENUM element = m_device.get_sub_location_type(x, y, z);
        for (std::size_t i = 0; i < u.members.size(); ++i) {
            const int cell_id = u.members[i];
            if (!m_design.get_cdb_atom_node(cell_id)->is_lcell_comb())
                continue;
            if (i > 0 && !next_position(element, x, y, z))
                return take(cell_id, -1);
            if (!take_element(cell_id))
                return false;
        }
        return true;
    }

    // Whether a member's user location follows its unit's lead: one the environment was
    // installed with, when a user location of another member (the lead's, or along a chain any
    // cell's) was added later.
    bool gives_way(int unit, int member) const
    {
        const UNIT& u = m_units[static_cast<std::size_t>(unit)];
        return member != u.lead && m_design.has_installed_user_location(member) && u.later_user_location;
    }
    // The first member whose user location the unit must keep (the lead's first), -1 when none
    // has one.
    int held_member(int unit) const
    {
        const UNIT& u = m_units[static_cast<std::size_t>(unit)];
        if (user_location(u.lead) != nullptr)
            return u.lead;
        for (const int member : u.members)
            if (user_location(member) != nullptr && !gives_way(unit, member))
                return member;
        return -1;
    }
    // The atom's user location (source 0x2000), null when it has none.
    const FMAIN_LOCKED_CONSTRAINT* user_location(int atom_id) const
    {
        return m_design.get_atom_location_constraint(atom_id)->get_locked_constraint(
            FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
    }

private:
    struct UNIT
    {
        std::vector<int> members;  // a chain: each cell, then its register
        int lead = -1;
        bool chain = false;
        bool later_user_location = false;  // a member's user location was added since installation
    };

    int partner(int atom_id) const { return m_partner[static_cast<std::size_t>(atom_id)]; }
    void add_member(UNIT& unit, int atom_id)
    {
        unit.members.push_back(atom_id);
        m_unit_of[static_cast<std::size_t>(atom_id)] = static_cast<int>(m_units.size());
    }
    static const CDB_ATOM_NODE* next_in_chain(const CDB_ATOM_NODE* cell)
    {
        const CDB_ATOM_OTERM* carry_out = cell->get_output_term_by_type(FITCC_CARRY_OUT);
        const CDB_ATOM_ITERM* next = carry_out == nullptr || !carry_out->has_fanout(1) ? nullptr
                                                                                      : carry_out->get_first_fanout(1);
        const CDB_ATOM_NODE* atom = next == nullptr ? nullptr : next->get_my_node();
        return atom != nullptr && atom->is_lcell_comb() ? atom : nullptr;
    }
    // The chain's next logic-cell position after (x, y, z): the next sub-location of the element in
    // the column, else the column's first below.
    bool next_position(DEV_ELEMENT_ENUM element, int& x, int& y, int& z) const
    {
        for (int column_y = y, from = z + 1; column_y >= 0 && column_y >= y - 1; --column_y, from = 0) {
            const int count = m_device.get_num_sub_locations(x, column_y);
            for (int candidate = from; candidate < count; ++candidate)
                if (m_device.get_sub_location_type(x, column_y, candidate) == element) {
                    y = column_y;
                    z = candidate;
                    return true;
                }
        }
        return false;
    }

    const FITCC_DESIGN& m_design;
    const FITCC_DEVICE& m_device;
    std::vector<int> m_partner;  // by atom id: the register of a logic cell, the cell of a register
    std::vector<int> m_unit_of;  // by atom id
    std::vector<UNIT> m_units;
};

// The general placer: every atom still without a location goes to the first free location
// (in location index order) whose element is the one its type is placed in and where its
// type is legal; a unit with no placed member goes there as a whole (its lead at the first
// such location where every member finds its place).  Atoms of a type the device has no
// element for stay unplaced.
void post_location_missing(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom, const FMAIN_LOCKED_CONSTRAINT& locked)
{
    const std::string name = design.get_atom_name(&atom);
    const std::string where = locked.get_descriptive_string();
    if (!locked.is_region() && locked.get_sub_location() < -1)
        post_placement_error(FITCC_LOCATION_DOES_NOT_EXIST_ID,
                             "Can't place node \"%1!s!\" at location %2!s!, sub-location %3!d!, which does not "
                             "exist in the device/EFITCC_LOCATION_DOES_NOT_EXIST",
                             name, where, locked.get_sub_location());
    else
        post_placement_error(FITCC_LOCATION_DOES_NOT_EXIST_ID,
                             "Can't place node \"%1!s!\" at location %2!s!, which does not exist in the "
                             "device/EFITCC_LOCATION_DOES_NOT_EXIST",
                             name, where);
}

void post_location_illegal(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom, const FMAIN_LOCKED_CONSTRAINT& locked)
{
    post_placement_error(FITCC_LOCATION_ILLEGAL_FOR_NODE_ID,
                         "Can't place node \"%1!s!\" at location %2!s!, which cannot hold a node of its "
                         "kind/EFITCC_LOCATION_ILLEGAL_FOR_NODE",
                         design.get_atom_name(&atom), locked.get_descriptive_string());
}

// Whether a partial location or a region holds a location of the device: a region's bound of -1
// is open, any other negative bound leaves it none.
bool holds_a_device_location(const FITCC_DEVICE& device, const FMAIN_LOCKED_CONSTRAINT& locked)
{
    if (locked.is_region())
        for (const int bound : {locked.get_x_min(), locked.get_y_min(), locked.get_x_max(), locked.get_y_max()})
            if (bound < -1)
                return false;
    for (int index = 0; index < static_cast<int>(device.get_location_count()); ++index) {
        int x = 0;
        int y = 0;
        int z = 0;
        if (device.get_location(index, x, y, z) && locked.contains(FMAIN_LOCKED_CONSTRAINT(x, y, z)))
            return true;
    }
    return false;
}

// A location with a negative coordinate or a sub-location below -1 is none of any device's:
// every user location of that form is refused (298001) before the fit starts, so that no
// placement takes it for the partial location it resembles; so is an exact one of an atom
// other than a pin (whose locations the family's I/O placements check) that the device lacks
// (298001) or whose site cannot hold the atom's type (298002), so that no placement blames the
// atom it would have had to put there.  False when one was refused.
bool user_locations_have_their_form(const FITCC_DESIGN& design, const FITCC_DEVICE& device)
{
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    bool all = true;
    for (int id = 0; id <= design.get_max_atom_id(false); ++id) {
        const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(id);
        const FMAIN_LOCKED_CONSTRAINT* locked =
            atom == nullptr ? nullptr : design.get_atom_location_constraint(id)->get_locked_constraint(user);
        if (locked == nullptr)
            continue;
        if (locked->is_region()) {
            if (!holds_a_device_location(device, *locked)) {
                post_location_missing(design, *atom, *locked);
                all = false;
            }
            continue;
        }
        if (locked->is_specified_exactly() && !atom->is_pin()) {
            const FITCC_LOCATION_FIT fit = fitcc_location_fit(device, *atom, *locked);
            if (fit == FITCC_LOCATION_MISSING)
                post_location_missing(design, *atom, *locked);
            else if (fit == FITCC_LOCATION_ILLEGAL_FOR_ATOM)
                post_location_illegal(design, *atom, *locked);
            all = all && fit == FITCC_LOCATION_FITS;
            continue;
        }
        if (locked->is_specified_exactly() ||
            (locked->get_x() >= 0 && locked->get_y() >= 0 && locked->get_sub_location() >= -1 &&
             holds_a_device_location(device, *locked)))
            continue;
        post_location_missing(design, *atom, *locked);
        all = false;
    }
    return all;
}

void place_floating_atoms(FITCC_DESIGN* design, const FITCC_DEVICE* device, const FITCC_UNITS& units)
{
    const int locations = static_cast<int>(device->get_location_count());
    std::vector<char> taken(static_cast<std::size_t>(locations), 0);
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        if (atom != nullptr && atom->get_location_index() >= 0 && atom->get_location_index() < locations)
            taken[static_cast<std::size_t>(atom->get_location_index())] = 1;
    }
    const auto is_free = [&](int index) { return taken[static_cast<std::size_t>(index)] == 0; };
    auto fits = [&](CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM element, int index) {
        int x = 0;
        int y = 0;
        int z = 0;
        return index >= 0 && index < locations && is_free(index) && device->get_location(index, x, y, z) &&
               device->get_sub_location_type(x, y, z) == element && device->can_atom_type_be_placed_at_location(type, x, y, z);
    };
    // The first location not yet tried, per type: of single atoms, and of units' leads (a unit
    // does not fit before the location where the last one went).
    std::map<CDB_ATOM_TYPE, int> cursor;
    std::map<CDB_ATOM_TYPE, int> unit_cursor;
    std::vector<std::pair<CDB_ATOM_NODE*, int>> sites;
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        const int unit = units.unit_of(id);
        if (atom == nullptr || atom->get_location_index() >= 0 || (unit >= 0 && units.lead(unit) != id))
            continue;
        const CDB_ATOM_TYPE type = atom->get_atom_type();
        const DEV_ELEMENT_ENUM element = device->get_element_enum(type);
        if (element == static_cast<DEV_ELEMENT_ENUM>(0))
            continue;
        int breaker = -1;
        bool against_user = false;
        int& from = unit < 0 ? cursor[type] : unit_cursor[type];
        for (int index = from; index < locations; ++index) {
            if (!fits(type, element, index))
                continue;
            if (unit >= 0 && !units.lay_out(unit, index, sites, breaker, against_user, is_free))
                continue;
            if (unit < 0)
                sites.assign(1, {atom, index});
            for (const auto& [member, site] : sites) {
                int x = 0;
                int y = 0;
                int z = 0;
                device->get_location(site, x, y, z);
                member->set_location(site, device->get_sub_location_type(x, y, z));
                taken[static_cast<std::size_t>(site)] = 1;
            }
            from = index + 1;
            break;
        }
    }
}

// A partial location (x and y) or a region of the device grid, with every location inside it
// found by a look-up of its columns (x, y) in the order of location indexes.
class FITCC_GRID_AREAS
{
public:
    explicit FITCC_GRID_AREAS(const FITCC_DEVICE& device)
    {
        for (int index = 0; index < static_cast<int>(device.get_location_count()); ++index) {
            int x = 0;
            int y = 0;
            int z = 0;
            device.get_location(index, x, y, z);
            m_by_column.push_back({x, y, index});
        }
        std::sort(m_by_column.begin(), m_by_column.end());
    }
    // Calls `visit(index, x, y, z)` for each location inside `locked`, in location index order.
    // A region's bound of -1 is open; any other bound holds, so a region with another negative
    // bound (or an upper bound below its lower one) has no location inside.
    template <class VISIT>
    void for_each_inside(const FITCC_DEVICE& device, const FMAIN_LOCKED_CONSTRAINT& locked, VISIT visit) const
    {
        FITCC_GRID_SPAN span{};
        if (m_by_column.empty() || !fitcc_grid_span(locked, device.get_nx(), device.get_ny(), span))
            return;
        std::vector<int> inside;
        for (int x = span.x_min; x <= span.x_max; ++x)
            for (auto at = std::lower_bound(m_by_column.begin(), m_by_column.end(), ENTRY{x, span.y_min, INT_MIN});
                 at != m_by_column.end() && at->x == x && at->y <= span.y_max; ++at)
                inside.push_back(at->index);
        std::sort(inside.begin(), inside.end());
        for (const int index : inside) {
            int x = 0;
            int y = 0;
            int z = 0;
            device.get_location(index, x, y, z);
            if (locked.contains(FMAIN_LOCKED_CONSTRAINT(x, y, z)))
                visit(index, x, y, z);
        }
    }

private:
    struct ENTRY
    {
        int x;
        int y;
        int index;
        bool operator<(const ENTRY& other) const { return std::tie(x, y, index) < std::tie(other.x, other.y, other.index); }
    };
    std::vector<ENTRY> m_by_column;
};

// Placement: the director's constraints become the design's, every atom (or unit, by its lead)
// whose constraint names one location of the device is placed there, then every atom or unit
// whose constraint names a partial location or a region at a free location inside it (the ones
// with the fewest such locations first; a chain without a constraint anywhere), and the general
// placer places the rest.  Every constrained atom is checked first (see fitcc_env.h); when one
// is refused nothing is placed and the answer is false.
bool place_design(FITCC_ENV* env)
{
    FMAIN_CALL_RECORDER::record_void("FITCC_EXPERT", "place", "");
    if (FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director())
        director->apply_current_constraints_to_atoms_permanently();
    FITCC_DESIGN* design = env->get_design();
    const FITCC_DEVICE* device = env->get_device();
    const FITCC_UNITS units(*design, *device);
    std::vector<std::pair<CDB_ATOM_NODE*, int>> placed;  // (atom, location index)
    // By location index: the atom placed there, or none.
    std::vector<const CDB_ATOM_NODE*> holder(device->get_location_count(), nullptr);
    const auto is_free = [&](int index) { return holder[static_cast<std::size_t>(index)] == nullptr; };
    // The atoms of partial locations and regions, with how many locations inside can take them.
    struct AREA_ATOM
    {
        CDB_ATOM_NODE* atom;
        FMAIN_LOCKED_CONSTRAINT locked;
        int sites;
        bool own = true;  // the lead's own constraint, else open for its members' user locations
        bool user = true;  // placed for a user location (the atom's own or its unit members')
        // The member whose user location the lead's location of another source gave way to.
        int origin = -1;
    };
    bool legal = true;
    const auto refuse = [&](FITCC_PLACEMENT_MSG_ID id, const CDB_ATOM_NODE* atom, const FMAIN_LOCKED_CONSTRAINT& locked,
                            const CDB_ATOM_NODE* other) {
        const std::string name = design->get_atom_name(atom);
        const std::string where = locked.get_descriptive_string();
        if (id == FITCC_LOCATION_DOES_NOT_EXIST_ID)
            post_location_missing(*design, *atom, locked);
        else if (id == FITCC_LOCATION_ILLEGAL_FOR_NODE_ID)
            post_location_illegal(*design, *atom, locked);
        else if (id == FITCC_LOCATION_BREAKS_UNIT_ID)
            post_placement_error(id,
                                 "Can't place node \"%1!s!\" at location %2!s!: node \"%3!s!\", which must stay with "
                                 "it in its logic element or carry chain, finds no free location there that can "
                                 "take it/EFITCC_LOCATION_BREAKS_UNIT",
                                 name, where, design->get_atom_name(other));
        else
            std::unique_ptr<MSG_E>(fitcc_location_taken_message(*design, *atom, locked, *other))->post();
        legal = false;
    };
    // A member whose user location the unit cannot keep where its lead goes (`lead_at`; null
    // for a unit without a constraint, which could go anywhere).
    const auto refuse_member = [&](int member, const CDB_ATOM_NODE* lead, const FMAIN_LOCKED_CONSTRAINT* lead_at) {
        const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(member);
        const std::string where = units.user_location(member)->get_descriptive_string();
        if (lead_at != nullptr)
            post_placement_error(FITCC_LOCATION_BREAKS_UNIT_ID,
                                 "Can't place node \"%1!s!\" at location %2!s!: it must stay with node \"%3!s!\" "
                                 "of its logic element or carry chain, which is placed at location "
                                 "%4!s!/EFITCC_LOCATION_BREAKS_UNIT",
                                 design->get_atom_name(atom), where, design->get_atom_name(lead),
                                 lead_at->get_descriptive_string());
        else
            post_placement_error(FITCC_LOCATION_BREAKS_UNIT_ID,
                                 "Can't place node \"%1!s!\" at location %2!s!: it must stay with node \"%3!s!\" "
                                 "of its logic element or carry chain, which cannot be placed to keep it "
                                 "there/EFITCC_LOCATION_BREAKS_UNIT",
                                 design->get_atom_name(atom), where, design->get_atom_name(lead));
        legal = false;
    };
    // By location index: whether a user location (an atom's own, or its unit's members') placed
    // the atom there.  Another source's exact location that one of these takes gives way.
    std::vector<char> user_placed(device->get_location_count(), 0);
    const auto take = [&](const std::vector<std::pair<CDB_ATOM_NODE*, int>>& sites, bool by_user) {
        for (const auto& [member, index] : sites) {
            holder[static_cast<std::size_t>(index)] = member;
            user_placed[static_cast<std::size_t>(index)] = by_user ? 1 : 0;
            placed.emplace_back(member, index);
        }
    };
    std::vector<std::pair<CDB_ATOM_NODE*, int>> sites;
    const FMAIN_CONSTRAINT_SOURCE user_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    // The user's locations go first (`users`), then those of other sources, which give way to
    // the user's when these take their sites: an atom of its own goes to the general placer, a
    // unit wherever it fits whole inside its lead's user location, if any.
    const auto place_exact = [&](bool users, std::vector<AREA_ATOM>& area_atoms) {
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
        const int unit = units.unit_of(id);
        if (atom == nullptr || (unit >= 0 && units.lead(unit) != id))
            continue;
        const FMAIN_LOCKED_CONSTRAINT* locked = design->get_atom_location_constraint(id)->get_effective_locked_constraint();
        const bool from_user = locked == nullptr || design->get_atom_location_constraint(id)->get_source() == user_source;
        // Another source's location of a lead gives way to its members' user locations, as it
        // does on any other member: the unit goes where they hold.
        const int held = unit >= 0 && locked != nullptr && units.user_location(id) == nullptr ? units.held_member(unit) : -1;
        // Another source's location of a lead kept inside the lead's own user location gives way
        // to it when the members' user locations need the unit elsewhere inside.
        const FMAIN_LOCKED_CONSTRAINT* own_user = unit >= 0 && locked != nullptr ? units.user_location(id) : nullptr;
        const bool other_source = own_user != nullptr && design->get_atom_location_constraint(id)->get_source() !=
                                                              FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        if (locked == nullptr || held >= 0) {
            // A chain goes wherever it fits as a whole, before the general placer runs; a unit
            // its members' user locations hold, with the user's.
            if (unit >= 0 && (held >= 0 ? users : locked == nullptr && !users && units.is_chain(unit)))
                area_atoms.push_back({atom, FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1), 0, false, held >= 0, held});
            continue;
        }
        if (from_user != users)
            continue;
        if (!locked->is_specified_exactly()) {
            // A location with a negative coordinate, or a sub-location below -1, is none of
            // the device's; a partial location or a region is placed after the exact ones.
            if (!locked->is_region() && (locked->get_x() < 0 || locked->get_y() < 0 || locked->get_sub_location() < -1))
                refuse(FITCC_LOCATION_DOES_NOT_EXIST_ID, atom, *locked, nullptr);
            else
                area_atoms.push_back({atom, *locked, 0, true, from_user});
            continue;
        }
        switch (fitcc_location_fit(*device, *atom, *locked)) {
        case FITCC_LOCATION_MISSING:
            refuse(FITCC_LOCATION_DOES_NOT_EXIST_ID, atom, *locked, nullptr);
            continue;
        case FITCC_LOCATION_ILLEGAL_FOR_ATOM:
            refuse(FITCC_LOCATION_ILLEGAL_FOR_NODE_ID, atom, *locked, nullptr);
            continue;
        case FITCC_LOCATION_FITS:
            break;
        }
        const int index = device->get_location_index(locked->get_x(), locked->get_y(), locked->get_sub_location());
        const auto give_way = [&]() {
            if (unit >= 0)
                area_atoms.push_back({atom,
                                      own_user != nullptr ? *own_user : FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1),
                                      0, own_user != nullptr, own_user != nullptr});
            else if (const FMAIN_LOCKED_CONSTRAINT* user = units.user_location(id); user != nullptr)
                area_atoms.push_back({atom, *user, 0});
        };
        if (const CDB_ATOM_NODE* first = holder[static_cast<std::size_t>(index)]) {
            if (!users && user_placed[static_cast<std::size_t>(index)] != 0)
                give_way();
            else
                refuse(FITCC_LOCATION_ASSIGNED_TWICE_ID, atom, *locked, first);
            continue;
        }
        int breaker = -1;
        bool against_user = false;
        if (unit < 0)
            sites.assign(1, {atom, index});
        else if (!units.lay_out(unit, index, sites, breaker, against_user, is_free)) {
            // Whether only sites the user's locations took break the layout.
            const auto free_but_for_users = [&](int at) { return is_free(at) || user_placed[static_cast<std::size_t>(at)] != 0; };
            int ignored = -1;
            bool ignored_user = false;
            if (other_source) {
                area_atoms.push_back({atom, *own_user, 0, true, true, against_user ? breaker : id});
                continue;
            }
            if (!users && !against_user && units.lay_out(unit, index, sites, ignored, ignored_user, free_but_for_users)) {
                give_way();
                continue;
            }
            if (against_user)
                refuse_member(breaker, atom, locked);
            else
                refuse(FITCC_LOCATION_BREAKS_UNIT_ID, atom, *locked, design->get_cdb_atom_node(breaker));
            continue;
        }
        take(sites, users);
    }
    };
    const auto place_areas = [&](std::vector<AREA_ATOM>& area_atoms) {
    if (!area_atoms.empty()) {
        const FITCC_GRID_AREAS areas(*device);
        for (AREA_ATOM& area : area_atoms) {
            bool any = false;
            areas.for_each_inside(*device, area.locked, [&](int, int x, int y, int z) {
                any = true;
                area.sites += fitcc_atom_legal_at(*device, *area.atom, x, y, z) ? 1 : 0;
            });
            if (!any)
                refuse(FITCC_LOCATION_DOES_NOT_EXIST_ID, area.atom, area.locked, nullptr);
            else if (area.sites == 0)
                refuse(FITCC_LOCATION_ILLEGAL_FOR_NODE_ID, area.atom, area.locked, nullptr);
        }
        std::stable_sort(area_atoms.begin(), area_atoms.end(),
                         [](const AREA_ATOM& a, const AREA_ATOM& b) { return a.sites < b.sites; });
        for (const AREA_ATOM& area : area_atoms) {
            if (area.sites == 0)
                continue;
            const int unit = units.unit_of(area.atom->get_id());
            bool chosen = false;
            const CDB_ATOM_NODE* taker = nullptr;
            // The member that breaks the layout placing the most members, and whether it is
            // one whose user location that layout does not keep.
            int breaker = -1;
            std::size_t breaker_after = 0;
            bool against = false;
            const auto search = [&](const auto& free) {
                areas.for_each_inside(*device, area.locked, [&](int index, int x, int y, int z) {
                    if (chosen || !fitcc_atom_legal_at(*device, *area.atom, x, y, z))
                        return;
                    if (!free(index)) {
                        const CDB_ATOM_NODE* at = holder[static_cast<std::size_t>(index)];
                        taker = taker == nullptr ? at : taker;
                        return;
                    }
                    int member = -1;
                    bool against_user = false;
                    if (unit < 0)
                        sites.assign(1, {area.atom, index});
                    else if (!units.lay_out(unit, index, sites, member, against_user, free)) {
                        if (breaker < 0 || sites.size() > breaker_after) {
                            breaker = member;
                            breaker_after = sites.size();
                            against = against_user;
                        }
                        return;
                    }
                    chosen = true;
                });
            };
            search(is_free);
            // A user location no free layout keeps moves atoms that other sources' exact
            // locations placed on their own: the general placer places them elsewhere.
            const auto movable = [&](int index) {
                const CDB_ATOM_NODE* at = holder[static_cast<std::size_t>(index)];
                return at == nullptr || (user_placed[static_cast<std::size_t>(index)] == 0 &&
                                         units.unit_of(at->get_id()) < 0 && units.user_location(at->get_id()) == nullptr);
            };
            if (!chosen && area.user) {
                taker = nullptr;
                breaker = -1;
                breaker_after = 0;
                against = false;
                search(movable);
                if (chosen)
                    for (const auto& [member, index] : sites)
                        if (const CDB_ATOM_NODE* moved = holder[static_cast<std::size_t>(index)]) {
                            holder[static_cast<std::size_t>(index)] = nullptr;
                            std::erase_if(placed, [&](const auto& entry) { return entry.first == moved; });
                        }
            }
            const FMAIN_LOCKED_CONSTRAINT* lead_at = area.own ? &area.locked : nullptr;
            // A unit led by its members' user locations is named by the first of them.
            const int held = area.own || unit < 0 ? -1 : units.held_member(unit);
            if (chosen && area.origin >= 0) {
                // The lead's location of another source is ignored, as where the user's
                // location of a member holds it.
                const FMAIN_LOCATION_CONSTRAINT* lead_constraint = design->get_atom_location_constraint(area.atom->get_id());
                const CDB_ATOM_NODE* origin = design->get_cdb_atom_node(area.origin);
                for (const auto& [member, index] : sites) {
                    int x = 0;
                    int y = 0;
                    int z = 0;
                    if (member != area.atom || !device->get_location(index, x, y, z))
                        continue;
                    fitcc_post_location_ignored(*design, *area.atom, *lead_constraint->get_effective_locked_constraint(),
                                                lead_constraint->get_source(), origin, *units.user_location(area.origin),
                                                FMAIN_LOCKED_CONSTRAINT(x, y, z));
                }
            }
            if (chosen)
                take(sites, area.user);
            else if (breaker >= 0 && against)
                refuse_member(breaker, area.atom, lead_at);
            else if (breaker >= 0 && held >= 0)
                refuse(FITCC_LOCATION_BREAKS_UNIT_ID, design->get_cdb_atom_node(held), *units.user_location(held),
                       design->get_cdb_atom_node(breaker));
            else if (breaker >= 0)
                refuse(FITCC_LOCATION_BREAKS_UNIT_ID, area.atom, area.locked, design->get_cdb_atom_node(breaker));
            else
                refuse(FITCC_LOCATION_ASSIGNED_TWICE_ID, area.atom, area.locked, taker);
        }
    }
    };
    std::vector<AREA_ATOM> area_atoms;
    place_exact(true, area_atoms);
    place_exact(false, area_atoms);
    place_areas(area_atoms);
    if (!legal)
        return false;
    for (const auto& [atom, index] : placed) {
        int x = 0;
        int y = 0;
        int z = 0;
        device->get_location(index, x, y, z);
        atom->set_location(index, device->get_sub_location_type(x, y, z));
    }
    place_floating_atoms(design, device, units);
    return true;
}

template <class UTIL, class GET, class SET>
void replace_utility(GET get, SET set)
{
    delete get();
    set(new UTIL());
}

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
        ~IN_FIT() { design->m_in_fit = false; }
        IN_FIT(const IN_FIT&) = delete;
        IN_FIT& operator=(const IN_FIT&) = delete;
    } in_fit(env->get_design());
    if (s_invoke_script.empty()) {
        env->start_from_user_assignments();
        const bool result =
            user_locations_have_their_form(*env->get_design(), *env->get_device()) && expert->fitter_preparation() && place_design(env);
        if (result) {
            expert->fitter_post_operations();
            expert->fitter_post_check();
        }
        expert->release_family_utilities();
        return result;
    }
    bool result = true;
    for (const FITCC_TEST_INVOKE_STEP& step : s_invoke_script) {
        switch (step.kind) {
        case FITCC_TEST_INVOKE_STEP::SLOT:
            if (step.slot == 1)
                result = call_slot(expert, 1);
            else
                call_slot(expert, step.slot);
            break;
        case FITCC_TEST_INVOKE_STEP::PLACE:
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
            FMAIN_ENV::clear_vpr_facade();
            break;
        }
    }
    return result;
}

FITCC_ENV_BUILDER::FITCC_ENV_BUILDER() : m_env(new FITCC_ENV()) { m_env->m_device.reset(new FITCC_DEVICE()); }

FITCC_ENV_BUILDER::~FITCC_ENV_BUILDER()
{
    if (m_installed && FITCC_PLACEMENT_DIRECTOR::get_director() != nullptr)
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
}

bool FITCC_ENV_BUILDER::usable() { return !m_installed; }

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
    return *m_scratch_device;
}

FITCC_ENV* FITCC_ENV_BUILDER::install(std::string* error)
{
    auto refuse = [error](const std::string& reason) -> FITCC_ENV* {
        if (error != nullptr)
            *error = reason;
        return nullptr;
    };
    if (m_installed)
        return refuse("the environment of this builder is installed already");
    if (s_env != nullptr)
        return refuse("another fitter environment is current");
    if (m_netlist == nullptr)
        return refuse("the fit has no netlist");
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
    m_env->m_design->m_installed_serial = m_env->m_design->m_serial;
    m_assignments.clear();
    m_installed = true;
    s_env = m_env.get();
    return s_env;
}

void fitcc_test_set_invoke_script(const std::vector<FITCC_TEST_INVOKE_STEP>& script) { s_invoke_script = script; }

void fitcc_set_dump_folder(const std::string& folder) { s_dump_folder = folder; }
