/*
 * Checks that the logic cells of a design are legal, before the fit on the user's location
 * assignments and after it on the placement. Both checks run the same path: gather the atoms with
 * their x, y and z into one member list, sort it by location, then walk it once and compare
 * neighbours, so the walks are valid only on a sorted list. Two adjacent z values, an even one and
 * the odd one above it, form one cell: the even position holds the combinational atom and the odd
 * one the register. The prefit walk looks only for atoms sharing one exact location and posts user
 * messages, while the postfit walk also tests the pairing rules inside a cell and raises an
 * internal error when they are broken. A separate small operation runs the framework's netlist
 * check and passes on its verdict.
 */
#include "fhulm_main_lcell_legality.h"

#include <algorithm>
#include <string>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fhulm_main_netlist_dump.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "fmain_constraint.h"
#include "fsac_ops.h"
#include "pellory_internal_error.h"

namespace
{

constexpr DEV_PHYS_IMPL_ENUM LCELL_LAB = static_cast<DEV_PHYS_IMPL_ENUM>(392);
// The port numbers are cast into the database's enumerations, so the compiler cannot tell whether
// they still match; a value that drifts would make the rules below read a different port without
// any build error.
constexpr DB_INPUT_PORT_TYPE LCELL_FF_ADATA = static_cast<DB_INPUT_PORT_TYPE>(0);
constexpr DB_INPUT_PORT_TYPE LCELL_FF_DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr DB_INPUT_PORT_TYPE LCELL_FF_SDATA = static_cast<DB_INPUT_PORT_TYPE>(32);
constexpr DB_INPUT_PORT_TYPE LCELL_FF_SLOAD = static_cast<DB_INPUT_PORT_TYPE>(33);
constexpr DB_INPUT_PORT_TYPE LCELL_COMB_DATAC = static_cast<DB_INPUT_PORT_TYPE>(14);
constexpr DB_OUTPUT_PORT_TYPE LCELL_FF_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(10);
constexpr DB_OUTPUT_PORT_TYPE LCELL_COMB_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr DEV_LOCATION_ENUM LCELL_X = static_cast<DEV_LOCATION_ENUM>(13);
constexpr DEV_LOCATION_ENUM LCELL_Y = static_cast<DEV_LOCATION_ENUM>(14);
constexpr unsigned LCELL_USER_ASSIGNMENT = 0x2000;
constexpr const char* LCELL_CHECK_TRACE = "\t\t\t\t\t\tLcell Legality Check: ";

// The lower position of the logic-cell location of a position (quotient truncated toward zero).
int lcell_ulz(int z) { return z / 2 * 2; }

// Registers of another mode stay out of both checks, because the list builder selects registers
// through this test and the data rule below returns early for them.
bool is_lab_register(const CDB_ATOM_NODE* atom) { return atom->is_ff() && atom->get_mode() == LCELL_LAB; }

// Ordering by x, then y, then z puts the two positions of a cell next to each other and equal
// locations side by side, which both walks depend on. The atom id is deliberately not compared, so
// that a stable sort can keep atoms of one location in the order they were gathered.
bool lcell_entry_less(const LCELL_LOCATION_ENTRY& a, const LCELL_LOCATION_ENTRY& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

// Gives the trace a printable id for an empty position of the cell.
int atom_id_or_none(const CDB_ATOM_NODE* atom) { return atom == nullptr ? -1 : atom->get_id(); }

}  // namespace

// Needs an environment with a design and a current device with die information; if one is missing,
// construction ends in an internal error. The die information is read only for placed atoms, yet
// it is demanded for the prefit check too.
FHULM_CHECK_LCELL_LEGALITY_OP::FHULM_CHECK_LCELL_LEGALITY_OP(FITCC_ENV* env)
    : m_env(env), m_design(nullptr), m_die_info(nullptr)
{
    if (m_env == nullptr)
        FHULM_INTERNAL_ERROR("m_env!=0");
    m_design = m_env->get_design();
    if (m_design == nullptr)
        FHULM_INTERNAL_ERROR("m_design!=0");
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    m_die_info = device == nullptr ? nullptr : device->get_die_info();
    if (m_die_info == nullptr)
        FHULM_INTERNAL_ERROR("m_die_info!=0");
}

// Refills the shared list from scratch, so one object can run the prefit and the postfit check in
// turn. Atoms are visited by rising id, and the later stable sort keeps that order within a
// location.
void FHULM_CHECK_LCELL_LEGALITY_OP::build_lcell_location_list(bool placed)
{
    m_entries.clear();
    fhulm_debug_print(placed ? "\t\tBuilding list of placed lcell atoms..."
                             : "\t\tBuilding list of location-constrained BLEs...");
    const int max_id = m_design->get_max_atom_id(false);
    // Before the fit only the user locations that bind the placement count: the others (the
    // builder's on a member of a logic cell pair or carry chain) give way to them there.
    const std::vector<char> binding = placed ? std::vector<char>() : m_design->get_binding_user_locations();
    // The upper bound is inclusive, and ids without an atom answer null and are skipped.
    for (int id = 0; id <= max_id; ++id) {
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(id);
        if (atom == nullptr || !(atom->is_lcell_comb() || is_lab_register(atom)))
            continue;
        // The vector may be shorter than the id range; an id past its end counts as not binding.
        // The size test must stay first, since it guards the index.
        if (!placed && (static_cast<std::size_t>(id) >= binding.size() || binding[static_cast<std::size_t>(id)] == 0))
            continue;
        LCELL_LOCATION_ENTRY entry;
        if (make_lcell_location_entry(atom, placed, entry))
            m_entries.push_back(entry);
    }
    fhulm_debug_print(placed ? "\t\t...Done. %i such lcell atoms." : "\t\t...Done. %i such BLEs.",
                      static_cast<int>(m_entries.size()));
}

// Fills the entry with the atom's location and answers whether it belongs in the list. False is no
// verdict on the design: the builder merely leaves the atom out, be it one without an exact user
// location or one at a location that cannot hold its type.
bool FHULM_CHECK_LCELL_LEGALITY_OP::make_lcell_location_entry(const CDB_ATOM_NODE* atom, bool placed,
                                                              LCELL_LOCATION_ENTRY& entry) const
{
    const int atom_id = atom->get_id();
    if (!placed) {
        const FMAIN_LOCATION_CONSTRAINT constraint = *m_design->get_atom_location_constraint(atom_id);
        const FMAIN_CONSTRAINT_SOURCE user(LCELL_USER_ASSIGNMENT);
        if (!constraint.has_locked_constraint(user))
            return false;
        // Only an exact location can collide with another one in this check; a constraint that is
        // not specified exactly gives no single x, y and z to compare.
        const FMAIN_LOCKED_CONSTRAINT* locked = constraint.get_locked_constraint(user);
        if (locked == nullptr || !locked->is_specified_exactly())
            return false;
        entry = {locked->get_x(), locked->get_y(), locked->get_sub_location(), atom_id};
    } else {
        const int gid = atom->get_location_index();
        // After the fit a selected atom must have a location, so a missing one is an internal
        // error and not a reason to skip the atom.
        if (gid == DEV_ILLEGAL_GLOBAL_ID)
            FHULM_INTERNAL_ERROR("gid!=DEV_ILLEGAL_GLOBAL_ID");
        DEV_LOCATION location;
        if (!m_die_info->get_location(static_cast<unsigned>(gid), location))
            FHULM_INTERNAL_ERROR("m_die_info->get_location(gid, location)");
        // The device names which coordinate serves as z, so the placed entry is not tied to a
        // fixed third coordinate.
        const auto third = static_cast<DEV_LOCATION_ENUM>(m_env->get_device()->get_third_coordinate_enum());
        entry = {location.get_data(LCELL_X), location.get_data(LCELL_Y), location.get_data(third), atom_id};
    }
    // This runs for user locations and placed ones alike, after the entry is filled, because the
    // trace prints its coordinates.
    if (!can_place_lcell_atom_at(atom, entry.x, entry.y, entry.z)) {
        fhulm_debug_print("Atom ID %d placed at location (x,y,z) = (%d,%d,%d) which cannot support atom type and mode",
                          atom_id, entry.x, entry.y, entry.z);
        return false;
    }
    return true;
}

// Asks the device about the atom's type alone for a combinational atom, and about type and mode
// together for a register. The modal tests guard that split: a combinational atom with a mode, or
// a register without one, is an internal error. Any other kind of atom ends in an internal error
// as well.
bool FHULM_CHECK_LCELL_LEGALITY_OP::can_place_lcell_atom_at(const CDB_ATOM_NODE* atom, int x, int y, int z) const
{
    const FITCC_DEVICE* fit_device = m_env->get_device();
    if (fit_device == nullptr)
        FHULM_INTERNAL_ERROR("fit_device != 0");
    if (atom == nullptr)
        FHULM_INTERNAL_ERROR("atom != 0");
    if (atom->is_lcell_comb()) {
        if (atom->is_modal())
            FHULM_INTERNAL_ERROR("!atom->is_modal()");
        const bool legal = fit_device->can_atom_type_be_placed_at_location(atom->get_wysiwyg_type(), x, y, z);
        if (!legal)
            fhulm_debug_print("lcell comb atom assigned to location which cannot support that atom type!");
        return legal;
    }
    if (atom->is_ff()) {
        if (!atom->is_modal())
            FHULM_INTERNAL_ERROR("atom->is_modal()");
        const bool legal = fit_device->can_atom_type_and_mode_be_placed_at_location(atom->get_wysiwyg_type(),
                                                                                    atom->get_mode(), x, y, z);
        if (!legal)
            fhulm_debug_print("ff atom assigned to location which cannot support that atom type!");
        return legal;
    }
    FHULM_INTERNAL_ERROR("Unexpected atom type");
}

void FHULM_CHECK_LCELL_LEGALITY_OP::sort_lcell_location_list()
{
    // Stable: atoms of one exact location stay in atom-id order.
    std::stable_sort(m_entries.begin(), m_entries.end(), lcell_entry_less);
}

// Builds, sorts and walks the list, in that order, and answers false only when two or more atoms
// share an exact location. A design without such constraints passes, as there is nothing to
// compare.
bool FHULM_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_prefit()
{
    fhulm_debug_print("%s", "");
    fhulm_debug_print("Welcome to the Hulm prefit lcell legality checker...");
    fhulm_debug_print("\t* To keep the cost of this family low, we will only check for");
    fhulm_debug_print("\t  multiple lcell atoms assigned to the same location.");
    fhulm_debug_print("%s", "");
    if (m_design == nullptr)
        FHULM_INTERNAL_ERROR("m_design!=0");

    bool result = true;
    build_lcell_location_list(false);
    if (m_entries.empty()) {
        fhulm_debug_print("\t\tNo location-constrained lcells to check.");
    } else {
        fhulm_debug_print("\t\tChecking for multiple assignments to the same location...");
        fhulm_debug_print("\t\t\t\tSorting list of BLEs by location...");
        sort_lcell_location_list();
        fhulm_debug_print("\t\t\t\t...Done sorting.");
        result = check_duplicate_locations();
        fhulm_debug_print("\t\t...Done.");
    }

    fhulm_debug_print("%s", "");
    fhulm_debug_print("That completes the Hulm prefit lcell legality check. Have a nice day.");
    fhulm_debug_print("%s", "");
    return result;
}

// Walks the sorted list and collects the atom ids of the current location; a run of equal
// locations is reported when the next different entry arrives. With atoms 10 and 12 at (3,4,6) and
// atom 13 at (3,4,7), atom 12 opens the run, atom 13 triggers the report of 10 and 12, and the
// list restarts with 13. The walk then goes on, so later collisions are reported too.
bool FHULM_CHECK_LCELL_LEGALITY_OP::check_duplicate_locations()
{
    FITCC_MSGR msgr(m_env);
    fhulm_debug_print("\t\t\t\tChecking prefit Lcell legality...");
    int current_x = -1;
    int current_y = -1;
    int current_ulz = -1;
    int previous_z = -1;
    std::vector<int> same_location;
    bool in_run = false;
    bool result = true;
    for (const LCELL_LOCATION_ENTRY& entry : m_entries) {
        // Entries of one location are adjacent, so the previous entry's x and y are the current
        // location's.
        if (in_run && (entry.x != current_x || entry.y != current_y || entry.z != previous_z)) {
            // The report must come before the ids are reassigned below, which would discard the
            // finished run.
            report_same_location_atoms(same_location, msgr);
            result = false;
        }
        const int ulz = lcell_ulz(entry.z);
        if (entry.x == current_x && entry.y == current_y && ulz == current_ulz) {
            if (entry.z == previous_z) {
                same_location.push_back(entry.atom_id);
                in_run = true;
                continue;
            }
            // The other position of the same cell is no collision: z 6 and z 7 share the lower
            // position 6 but are different locations, so a new list of ids starts.
            same_location.assign(1, entry.atom_id);
        } else {
            current_x = entry.x;
            current_y = entry.y;
            current_ulz = ulz;
            same_location.assign(1, entry.atom_id);
        }
        in_run = false;
        previous_z = entry.z;
        if (m_design->get_cdb_atom_node(entry.atom_id) == nullptr)
            FHULM_INTERNAL_ERROR("atom!=0");
    }
    // A run that reaches the end of the list has no following entry to trigger its report, so it
    // is reported here.
    if (in_run) {
        report_same_location_atoms(same_location, msgr);
        result = false;
    }
    return result;
}

// Posts one message for the location with a sub-message for each atom on it. The location text is
// taken from the first atom's constraint and serves them all, which holds because the ids come
// from one run of equal locations. It reads location constraints, so it suits the prefit walk and
// not placed atoms that may have none.
void FHULM_CHECK_LCELL_LEGALITY_OP::report_same_location_atoms(const std::vector<int>& atom_ids, FITCC_MSGR& msgr) const
{
    if (atom_ids.empty())
        FHULM_INTERNAL_ERROR("atom_ids.size()>0");
    const std::string location = m_design->get_atom_location_constraint(atom_ids.front())->get_descriptive_location_string();
    MSG_E* parent = FHULM_FHULM_ATOMS_SAME_LOC_CANT_PLACE(location);
    for (const int atom_id : atom_ids) {
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(atom_id);
        if (atom == nullptr)
            FHULM_INTERNAL_ERROR("atom!=0");
        MSG_I* sub = nullptr;
        if (atom->is_lcell_comb())
            sub = FHULM_FHULM_DECLARE_COMB_LOCATION_ASSIGNMENT(m_design->get_atom_name(atom), location);
        else if (atom->is_ff())
            sub = FHULM_FHULM_DECLARE_FF_LOCATION_ASSIGNMENT(m_design->get_atom_name(atom), location);
        else
            FHULM_INTERNAL_ERROR("Unexpected atom type");
        msgr.add_atom_location_to_msg(sub, atom);
        // The sub-messages are attached before the parent is handed over and posted, so that the
        // post carries the complete list.
        parent->add_msg(sub);
    }
    msgr.add_msg(parent, nullptr, nullptr);
    msgr.post();
}

// Answers false when atoms share an exact location. An illegal pairing inside a cell is not told
// through the result but raised as an internal error during the walk.
bool FHULM_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_postfit()
{
    fhulm_debug_print("FHULM_CHECK_LCELL_LEGALITY_OP: Checking netlist Lcell legality postfit...");
    if (m_design == nullptr)
        FHULM_INTERNAL_ERROR("m_design!=0");
    bool result = true;
    build_lcell_location_list(true);
    if (!m_entries.empty()) {
        fhulm_debug_print("\t\tSorting list of lcell atoms by location...");
        sort_lcell_location_list();
        fhulm_debug_print("\t\t...Done sorting.");
        result = check_placed_lcell_groups();
    }
    fhulm_debug_print("FHULM_CHECK_LCELL_LEGALITY_OP: Done with postfit netlist Lcell legality check.");
    return result;
}

// Walks the sorted list, gathers the atoms of a cell and checks the cell once the next one begins.
// For entries at (3,4) with z 6, 7 and 8, the first two fill comb0 and ff0 of the cell at 6 with
// an atom count of 2, and z 8 closes that cell and opens the one at 8. A cell with a duplicated
// position makes the result false and is not tested for pairing, since it is unclear which atom
// would count.
bool FHULM_CHECK_LCELL_LEGALITY_OP::check_placed_lcell_groups()
{
    fhulm_debug_print("\t\t\t\tChecking postfit Lcell legality...");
    const bool dump_illegal_netlist = cfg_is_on("fhulm_dump_illegal_ale_netlist", false);
    const bool debug = cfg_is_on("fhulm_dump_ale_legality_check_debug", false);

    int current_x = -1;
    int current_y = -1;
    int current_ulz = -1;
    int previous_z = -1;
    const CDB_ATOM_NODE* comb0 = nullptr;
    const CDB_ATOM_NODE* ff0 = nullptr;
    int atom_count = 0;
    bool duplicate = false;
    bool in_run = false;
    bool result = true;
    int checked_locations = 0;
    int checked_atoms = 0;

    // Captures the walk's variables by reference, so it must be called while they still describe
    // the finished cell, before the coordinates and atoms are overwritten for the next one.
    const auto close_location = [&]() {
        if (debug)
            fhulm_debug_print("Checking lcell at location: x=%d, y=%d, ulz=%d", current_x, current_y, current_ulz);
        std::vector<std::string> reasons;
        if (!is_legal_lcell_pair(comb0, ff0, &reasons)) {
            fhulm_debug_print("\t\t\t\t\t\tError: Encountered illegal lcell at (x,y,z) = (%i,%i,%i)", current_x,
                              current_y, current_ulz);
            fhulm_debug_print("\t\t\t\t\t\t       comb0 id= %i   ff0 id= %i", atom_id_or_none(comb0),
                              atom_id_or_none(ff0));
            // The dump and the report are made before the internal error below, so that the
            // evidence exists by the time the error is raised.
            if (dump_illegal_netlist)
                fhulm_dump_atom_netlist(m_env, ".postfit_lcell_check");
            // The traces are the debug channel's; the cell and why it is illegal go with the
            // report itself.
            report_illegal_lcell(current_x, current_y, current_ulz, comb0, ff0, reasons);
            FHULM_INTERNAL_ERROR("Illegal Lcell Encountered in Postfit - See Debug Msgs");
        }
        checked_atoms += atom_count;
        ++checked_locations;
        if (checked_locations % 10000 == 9999)
            fhulm_debug_print("\t\t\t\t\t\tChecked %i lcells so far...", checked_locations + 1);
    };

    for (const LCELL_LOCATION_ENTRY& entry : m_entries) {
        if (in_run && (entry.x != current_x || entry.y != current_y || entry.z != previous_z)) {
            fhulm_debug_print("\t\t\t\t\t\tError: Two or more lcell atoms assigned to the same location.");
            result = false;
        }
        const int ulz = lcell_ulz(entry.z);
        if (entry.x == current_x && entry.y == current_y && ulz == current_ulz) {
            if (entry.z == previous_z) {
                // This flag outlives the run and is cleared only when a new cell starts. With two
                // atoms at z 6 and one at z 7, the run ends at z 7, but the flag still keeps the
                // whole cell from being closed.
                duplicate = true;
                in_run = true;
                continue;
            }
            ++atom_count;
        } else {
            if (!duplicate && atom_count > 0)
                close_location();
            current_x = entry.x;
            current_y = entry.y;
            current_ulz = ulz;
            comb0 = nullptr;
            ff0 = nullptr;
            atom_count = 1;
            duplicate = false;
        }
        in_run = false;
        previous_z = entry.z;
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(entry.atom_id);
        if (atom == nullptr)
            FHULM_INTERNAL_ERROR("atom!=0");
        // The remainder picks the position: z 6 gives 0 and goes to comb0, z 7 gives 1 and goes to
        // ff0. The kind of atom is not looked at here; a wrong kind is found by the pair check.
        const int position = entry.z % 2;
        if (position == 0) {
            // Repeated locations were skipped above, so a filled position at this point means the
            // walk itself has gone wrong.
            if (comb0 != nullptr)
                FHULM_INTERNAL_ERROR("comb0==0");
            comb0 = atom;
        } else if (position == 1) {
            if (ff0 != nullptr)
                FHULM_INTERNAL_ERROR("ff0==0");
            ff0 = atom;
        }
    }
    // The last cell has no successor to close it, so the end of the list either reports an open
    // run or checks the cell.
    if (in_run) {
        fhulm_debug_print("\t\t\t\t\t\tError: Two or more lcell atoms assigned to the same location.");
        result = false;
    } else if (!duplicate && atom_count > 0) {
        close_location();
    }

    // Only cells that were closed count, so cells with a duplicate are missing from both figures.
    // The divisor is at least 1, which keeps the average at 0 when no cell was checked.
    fhulm_debug_print("\t\t\t\t...Done - checked %i lcells, with an average density of %4.2f atoms.",
                      checked_locations,
                      static_cast<double>(checked_atoms) / static_cast<double>(std::max(checked_locations, 1)));
    return result;
}

// Joins the cell, the names and ids of its atoms and the broken rules into one text, with the
// reasons separated by semicolons. It is posted as non-fatal so that the caller can still raise
// its own error afterwards.
void FHULM_CHECK_LCELL_LEGALITY_OP::report_illegal_lcell(int x, int y, int ulz, const CDB_ATOM_NODE* comb,
                                                         const CDB_ATOM_NODE* ff,
                                                         const std::vector<std::string>& reasons) const
{
    const auto named = [this](const CDB_ATOM_NODE* atom) {
        return atom == nullptr ? std::string("none")
                               : "\"" + m_design->get_atom_name(atom) + "\" (atom " + std::to_string(atom->get_id()) + ")";
    };
    std::string text = "Illegal logic cell at (x,y,z) = (" + std::to_string(x) + "," + std::to_string(y) + "," +
                       std::to_string(ulz) + "), comb0 " + named(comb) + ", ff0 " + named(ff) + ":";
    for (std::size_t i = 0; i < reasons.size(); ++i)
        text += (i == 0 ? " " : "; ") + reasons[i];
    FHULM_INTERNAL_ERROR_NON_FATAL(text.c_str());
}

// Tests one cell; either atom may be null for an empty position, and an empty cell is legal. Wrong
// kinds of atom end the check at once, while the connection rules go on after a failure, so
// several reasons may be gathered. Passing null for the reasons leaves only the traces.
bool FHULM_CHECK_LCELL_LEGALITY_OP::is_legal_lcell_pair(const CDB_ATOM_NODE* comb, const CDB_ATOM_NODE* ff,
                                                        std::vector<std::string>* reasons) const
{
    // Each rule the pair breaks is traced and, with its detail, kept for the report.
    const auto illegal = [reasons](const char* rule, const std::string& detail = std::string()) {
        fhulm_debug_print("%s%s", LCELL_CHECK_TRACE, rule);
        if (reasons != nullptr)
            reasons->push_back(detail.empty() ? std::string(rule) : std::string(rule) + " (" + detail + ")");
    };
    const auto source_name = [this](const CDB_ATOM_ITERM* iterm) {
        const CDB_ATOM_OTERM* source = iterm == nullptr ? nullptr : iterm->get_source(1);
        return source == nullptr || source->get_my_node() == nullptr
                   ? std::string("no atom")
                   : "\"" + m_design->get_atom_name(source->get_my_node()) + "\"";
    };
    // Returns at once because the rules further down read the atom's ports as those of a
    // combinational atom.
    if (comb != nullptr && !comb->is_lcell_comb()) {
        illegal("Non-comb atom placed in comb position");
        return false;
    }
    bool legal = true;
    if (ff != nullptr) {
        if (!ff->is_ff())
            illegal("Non-ff atom placed in ff position");
        if (!ff->is_modal())
            FHULM_INTERNAL_ERROR("atom_ff->is_modal()");
        if (!ff->is_ff())
            return false;

        if (ff->get_mode() != LCELL_LAB) {
            illegal("Non-LAB mode ff atom placed in ff position");
            legal = false;
        }

        const CDB_ATOM_ITERM* data = ff->get_input_term_by_type(LCELL_FF_DATA);
        if (ff->get_mode() == LCELL_LAB && !register_may_take_a_logic_element(ff, comb, false)) {
            illegal("ff fed by comb other than neighboring comb", "the ff's data comes from " + source_name(data));
            legal = false;
        }

        // The adata port takes precedence; sdata is looked at only when adata is absent or
        // unconnected.
        const CDB_ATOM_ITERM* secondary = ff->get_input_term_by_type(LCELL_FF_ADATA);
        if (secondary == nullptr || !secondary->is_connected())
            secondary = ff->get_input_term_by_type(LCELL_FF_SDATA);
        if (secondary != nullptr && secondary->is_connected()) {
            // Without a combinational atom there is no datac to conflict with, and the last rule
            // needs both atoms too, so nothing is skipped by leaving here.
            if (comb == nullptr)
                return legal;
            const CDB_ATOM_ITERM* datac = comb->get_input_term_by_type(LCELL_COMB_DATAC);
            const CDB_ATOM_OTERM* feedback = ff->get_output_term_by_type(LCELL_FF_OUTPUT);
            // The sharing test must come first: it answers true for a null or unconnected datac,
            // so the dereferences after it are reached only with a connected one. The cell is
            // illegal only if the sources differ, datac is not tied to VCC, and datac is not
            // driven by the register's own output.
            if (!iterms_share_source(secondary, datac) && !datac->is_vcc() &&
                (feedback == nullptr || datac->get_source(1) != feedback)) {
                illegal("ff adatasdata does not share signal source with comb datac, and no QFBK to datac is detected",
                        "adatasdata from " + source_name(secondary) + ", datac from " + source_name(datac));
                if (const CDB_ATOM_OTERM* source = secondary->get_source(1))
                    fhulm_debug_print("ff_adatasdata source atom id = %d", source->get_my_node()->get_id());
                if (const CDB_ATOM_OTERM* source = datac->get_source(1))
                    fhulm_debug_print("comb datac source atom id = %d", source->get_my_node()->get_id());
                legal = false;
            }
        }
    }

    // This rule is separate from the one above: even if adata and datac share a source, an sdata
    // at logical VCC still requires a connected datac, unless tied to VCC, to come from this
    // cell's register.
    if (comb != nullptr && ff != nullptr) {
        const CDB_ATOM_ITERM* sdata = ff->get_input_term_by_type(LCELL_FF_SDATA);
        const CDB_ATOM_ITERM* datac = comb->get_input_term_by_type(LCELL_COMB_DATAC);
        if (sdata != nullptr && sdata->is_logical_vcc() && datac != nullptr && datac->is_connected() &&
            !datac->is_vcc()) {
            const CDB_ATOM_OTERM* source = datac->get_source(1);
            if (source == nullptr || source->get_my_node() != ff) {
                illegal("in QFBK mode, sdata connected to VCC, but comb datac not fed by ff",
                        "datac from " + source_name(datac));
                legal = false;
            }
        }
    }
    return legal;
}

// Decides whether the register's data input is fed in a permitted way: by the given combinational
// atom, by another LAB register or, with any_comb, by any combinational logic cell. If the source
// is comb A and the cell holds comb B, the answer is no with any_comb off and yes with it on. A
// synchronous load held at one lifts the rule altogether. The text in why is written only on
// refusal, so callers must not read it after a true answer.
bool FHULM_CHECK_LCELL_LEGALITY_OP::register_may_take_a_logic_element(const CDB_ATOM_NODE* ff, const CDB_ATOM_NODE* comb,
                                                                      bool any_comb, std::string* why)
{
    if (ff == nullptr || !ff->is_ff())
        return true;
    if (ff->get_mode() != LCELL_LAB)
        return true;  // no logic cell of the check's (a register of another mode is the sites' matter)
    const CDB_ATOM_ITERM* data = ff->get_input_term_by_type(LCELL_FF_DATA);
    if (data == nullptr || !data->is_connected())
        return true;
    bool allowed = false;
    // A connected input may still have no source atom; it then stays not allowed and depends on
    // the synchronous load test.
    if (const CDB_ATOM_OTERM* source = data->get_source(1)) {
        const CDB_ATOM_NODE* source_atom = source->get_my_node();
        if (source_atom == nullptr)
            FHULM_INTERNAL_ERROR("src_node!=0");
        allowed = source_atom == comb || is_lab_register(source_atom) || (any_comb && source_atom->is_lcell_comb());
    }
    if (allowed || iterm_is_effectively_vcc(ff->get_input_term_by_type(LCELL_FF_SLOAD)))
        return true;
    if (why != nullptr)
        *why = "its data comes from no logic cell and its synchronous load is not tied high";
    return false;
}

// Recognizes a constant one in two forms: the input tied to VCC directly, or driven by a logic
// cell whose function is one for every input. An unconnected input does not count as one.
bool FHULM_CHECK_LCELL_LEGALITY_OP::iterm_is_effectively_vcc(const CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr || !iterm->is_connected())
        return false;
    if (iterm->is_vcc())
        return true;
    const CDB_ATOM_OTERM* source = iterm->get_source(1);
    if (source == nullptr)
        return false;
    CDB_ATOM_NODE* atom = source->get_my_node();
    if (atom == nullptr)
        FHULM_INTERNAL_ERROR("atom!=0");
    if (!atom->is_lcell_comb() || !source->is_used_as(LCELL_COMB_OUTPUT))
        return false;
    const CDB_ATOM_HULM_LCELL_COMB* cell = atom->cast_to_hulm_lcell_comb();
    // A mask of 0xFFFF has all 16 bits set, so the output is one for each input combination;
    // 0xFFFE would already leave one combination at zero and fail.
    return cell != nullptr && cell->get_lutmask_at_oterm(source).get_bits() == 0xFFFF;
}

// A null or unconnected input imposes no demand and so counts as sharing, which the pair check
// relies on before it dereferences datac.
bool FHULM_CHECK_LCELL_LEGALITY_OP::iterms_share_source(const CDB_ATOM_ITERM* first, const CDB_ATOM_ITERM* second)
{
    if (first == nullptr || second == nullptr || !first->is_connected() || !second->is_connected())
        return true;
    if (first->get_source(1) != second->get_source(1))
        return false;
    // Equal sources are not enough, since both may be null: an input at VCC and one at GND would
    // then look alike, and these flags tell them apart.
    return first->is_vcc() == second->is_vcc() && first->is_gnd() == second->is_gnd();
}

FHULM_PREFIT_NETLIST_CHECK_OP::FHULM_PREFIT_NETLIST_CHECK_OP(FITCC_ENV* env) : m_env(env)
{
    if (m_env == nullptr)
        FHULM_INTERNAL_ERROR("m_env!=0");
}

// Passes the framework's verdict straight to the caller. Whatever the trace says about rebuilding,
// nothing is changed here, so the caller has to act on a false answer.
bool FHULM_PREFIT_NETLIST_CHECK_OP::work()
{
    fhulm_debug_print("FHULM_PREFIT_NETLIST_CHECK_OP: Starting...");
    bool ok = false;
    {
        FSAC_NETLIST_CHECK_OP check(m_env);
        ok = check.netlist_is_ok();
        if (ok) {
            fhulm_debug_print("FHULM_PREFIT_NETLIST_CHECK_OP: Netlist is OK.");
        } else {
            fhulm_debug_print("FHULM_PREFIT_NETLIST_CHECK_OP: Netlist is broken.");
            fhulm_debug_print("FHULM_PREFIT_NETLIST_CHECK_OP: We can rebuild it. We have the technology.");
        }
        fhulm_debug_print("FHULM_PREFIT_NETLIST_CHECK_OP: Done.");
    }
    return ok;
}
