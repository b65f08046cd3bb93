/*
 * Keeps the location constraints of a fit's atoms, the device's table of locations and legal atom
 * types, and a view of where placed atoms sit. Constraints enter the design through
 * add_atom_location_constraint or set_atom_location_constraint; in both, a user location wins over
 * other sources' locations that it does not contain. Outside a fit it is also recorded with a
 * rising serial, and restart_from_user_locations rebuilds the constraints from that record. The
 * device is filled by add_location and allow, then read through find_slot over a column table
 * rebuilt after changes. The working placement answers from arrays that load_post_fitter_placement
 * must fill first.
 */
#include "fitcc_env.h"
#include "fitcc_location_check.h"
#include "halvardt_internal_error.h"

#include "cdb_chip_db_entry.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One shared object stands for "no constraint", so the getters can hand out a pointer that is not
// null without storing an entry for the atom.
const FMAIN_LOCATION_CONSTRAINT& floating_constraint()
{
    static const FMAIN_LOCATION_CONSTRAINT floating;
    return floating;
}

}  // namespace

FITCC_DESIGN::FITCC_DESIGN(CDB_ATOM_NETLIST* netlist) : m_netlist(netlist)
{
    HALVARDT_ASSERT(netlist != nullptr);
}

FITCC_DESIGN::~FITCC_DESIGN() = default;

int FITCC_DESIGN::get_max_atom_id(bool hierarchical) const { return m_netlist->get_max_atom_id(hierarchical); }

CDB_ATOM_NODE* FITCC_DESIGN::get_cdb_atom_node(int atom_id) const
{
    // A negative id, such as the -1 that stands for no atom, is answered here and does not reach
    // the netlist.
    return atom_id < 0 ? nullptr : m_netlist->get_atom_node(atom_id);
}

// The pointer refers to the design's own entry, so it ends when that entry is erased: by a
// floating constraint being set, by deleting the atom or by a restart. An atom without an entry
// gets the shared floating object, which does not follow later changes.
const FMAIN_LOCATION_CONSTRAINT* FITCC_DESIGN::get_atom_location_constraint(int atom_id) const
{
    const auto found = m_constraints.find(atom_id);
    return found == m_constraints.end() ? &floating_constraint() : &found->second;
}

namespace {

constexpr unsigned FITCC_USER_LOCATION_KEPT_ID = 298005;

}  // namespace

// Posts the warning at once instead of queuing it. With an origin other than the atom itself, the
// text names both the location the user gave the origin and `at`, where that puts the atom.
// Otherwise `at` is shown as the user's own location and origin_user is not used.
void fitcc_post_location_ignored(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom, const FMAIN_LOCKED_CONSTRAINT& other,
                                 const FMAIN_CONSTRAINT_SOURCE& source, const CDB_ATOM_NODE* origin,
                                 const FMAIN_LOCKED_CONSTRAINT& origin_user, const FMAIN_LOCKED_CONSTRAINT& at)
{
    // A 32-bit kind needs at most 0x, eight hex digits and the terminator, 11 characters in all.
    char kind[16];
    std::snprintf(kind, sizeof kind, "0x%x", source.get_kind());
    const std::string name = design.get_atom_name(&atom);
    MSG_W message;
    if (origin != nullptr && origin != &atom)
        message.fill_args("Location %1!s! of source %2!s! for node \"%3!s!\" is ignored: the user assigned node "
                          "\"%4!s!\" location %5!s!, which puts the node at %6!s!/WFITCC_USER_LOCATION_KEPT",
                          other.get_descriptive_string(), std::string(kind), name, design.get_atom_name(origin),
                          origin_user.get_descriptive_string(), at.get_descriptive_string());
    else
        message.fill_args("Location %1!s! of source %2!s! for node \"%3!s!\" is ignored: the user assigned the node "
                          "location %4!s!/WFITCC_USER_LOCATION_KEPT",
                          other.get_descriptive_string(), std::string(kind), name, at.get_descriptive_string());
    message.set_id(FITCC_USER_LOCATION_KEPT_ID);
    message.post();
}

// A location of another source gives way to the user's location of the atom: the user's own
// assignment, or the one the fit carried to it from another atom's.
void FITCC_DESIGN::post_user_location_kept(int atom_id, const FMAIN_LOCKED_CONSTRAINT& other,
                                           const FMAIN_CONSTRAINT_SOURCE& source,
                                           const FMAIN_LOCKED_CONSTRAINT& user) const
{
    // The origin is named only if it still exists and still holds a user location, both looked up
    // now and not when the location was carried. If either is missing, a null origin is passed on
    // and the warning speaks of the atom's own assignment.
    const auto carried = m_carried_from.find(atom_id);
    const CDB_ATOM_NODE* origin = carried == m_carried_from.end() ? nullptr : get_cdb_atom_node(carried->second);
    const FMAIN_LOCKED_CONSTRAINT* origin_user =
        origin == nullptr ? nullptr
                          : get_atom_location_constraint(origin->get_id())
                                ->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
    fitcc_post_location_ignored(*this, *get_cdb_atom_node(atom_id), other, source, origin_user == nullptr ? nullptr : origin,
                                origin_user == nullptr ? user : *origin_user, user);
}

// Call this just before the user location is added to the atom or set on it. m_carrying marks the
// coming change as carried: after a note for atom 7 from atom 3, adding a user location to 7 keeps
// the link to 3 and resets the mark to -1. A further user location added to 7 outside a fit then
// counts as its own and drops the link.
void FITCC_DESIGN::note_user_location_carried_from(int atom_id, int origin_atom_id)
{
    if (atom_id != origin_atom_id) {
        m_carried_from[atom_id] = origin_atom_id;
        m_carrying = atom_id;
    }
}

// Answers false, with nothing stored, for an id without an atom, a constraint without a locked
// part, or another source's location that the user's does not contain; only the last posts a
// warning.
bool FITCC_DESIGN::add_atom_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                                const FMAIN_CONSTRAINT_SOURCE* source)
{
    HALVARDT_ASSERT(constraint != nullptr && source != nullptr);
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint->get_effective_locked_constraint();
    const CDB_ATOM_NODE* atom = get_cdb_atom_node(atom_id);
    // This test comes before m_constraints[atom_id], which creates an entry when there is none; a
    // refused id would otherwise leave an empty one behind.
    if (atom == nullptr || locked == nullptr)
        return false;
    const FMAIN_CONSTRAINT_SOURCE user_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    FMAIN_LOCATION_CONSTRAINT& held = m_constraints[atom_id];
    if (*source != user_source) {
        const FMAIN_LOCKED_CONSTRAINT* user = held.get_locked_constraint(user_source);
        if (user != nullptr && !user->contains(*locked)) {
            post_user_location_kept(atom_id, *locked, *source, *user);
            return false;
        }
    } else {
        // The locations of other sources that the user's no longer allows give way to it.
        for (const FMAIN_CONSTRAINT_SOURCE& other : held.get_sources()) {
            const FMAIN_LOCKED_CONSTRAINT* at = held.get_locked_constraint(other);
            if (other == user_source || at == nullptr || locked->contains(*at))
                continue;
            post_user_location_kept(atom_id, *at, other, *locked);
            held.remove_locked_constraint(other);
        }
        // During a fit the user record stays as it was, so a user location added by the fit lasts
        // only until restart_from_user_locations. Outside a fit even an equal location gets a new
        // serial and counts as newly given.
        if (!m_in_fit) {
            m_user_locations.insert_or_assign(atom_id, std::make_pair(++m_serial, *locked));
            if (m_carrying != atom_id)
                m_carried_from.erase(atom_id);
        }
        m_carrying = -1;
    }
    held.set_locked_constraint(*locked, *source);
    return true;
}

// Replaces the atom's whole constraint, where add_atom_location_constraint merges one source into
// it. For an id without an atom the constraint is taken as given, with no warning and no new user
// record.
void FITCC_DESIGN::set_atom_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT& given)
{
    const FMAIN_CONSTRAINT_SOURCE user_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    // The locations of other sources that the user's does not allow give way to it, as they do
    // through add_atom_location_constraint.
    FMAIN_LOCATION_CONSTRAINT constraint = given;
    const FMAIN_LOCKED_CONSTRAINT* user = constraint.get_locked_constraint(user_source);
    if (user != nullptr && get_cdb_atom_node(atom_id) != nullptr) {
        // A copy, so that the comparisons do not depend on `user` staying valid while sources are
        // removed from the same constraint; the pointer is fetched again after the loop.
        const FMAIN_LOCKED_CONSTRAINT kept_user = *user;
        for (const FMAIN_CONSTRAINT_SOURCE& other : constraint.get_sources()) {
            const FMAIN_LOCKED_CONSTRAINT* at = constraint.get_locked_constraint(other);
            if (other == user_source || at == nullptr || kept_user.contains(*at))
                continue;
            post_user_location_kept(atom_id, *at, other, kept_user);
            constraint.remove_locked_constraint(other);
        }
        user = constraint.get_locked_constraint(user_source);
    }
    // Outside a fit the user's assignment follows the constraint set, as it does through
    // add_atom_location_constraint: a user location is recorded as added now, and one that the
    // constraint no longer has is gone from every later fit.
    if (!m_in_fit) {
        const auto recorded = m_user_locations.find(atom_id);
        if (user == nullptr) {
            if (recorded != m_user_locations.end()) {
                m_user_locations.erase(recorded);
                m_carried_from.erase(atom_id);
            }
        } else if (get_cdb_atom_node(atom_id) != nullptr &&
                   (recorded == m_user_locations.end() || recorded->second.second != *user)) {
            // Reached only for a location that is new or differs from the recorded one. Setting
            // the same one again keeps its serial, so handing back an unchanged constraint does
            // not make the location newer than m_installed_serial.
            m_user_locations.insert_or_assign(atom_id, std::make_pair(++m_serial, *user));
            if (m_carrying != atom_id)
                m_carried_from.erase(atom_id);
            m_carrying = -1;
            m_constraints[atom_id] = constraint;
            return;
        }
    }
    // A floating constraint is kept as no entry at all, which get_atom_location_constraint answers
    // with the shared floating object.
    if (constraint.is_floating())
        m_constraints.erase(atom_id);
    else
        m_constraints[atom_id] = constraint;
}

// A user location binds when its serial is above m_installed_serial and the atom still holds
// exactly the recorded location. With m_installed_serial at 4, a record of serial 5 can bind and
// one of serial 4 cannot. A record whose location has since been replaced or removed among the
// constraints does not bind either.
bool FITCC_DESIGN::user_location_binds(int atom_id) const
{
    const auto found = m_user_locations.find(atom_id);
    if (found == m_user_locations.end() || found->second.first <= m_installed_serial)
        return false;
    const FMAIN_LOCKED_CONSTRAINT* now =
        get_atom_location_constraint(atom_id)->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
    return now != nullptr && *now == found->second.second;
}

void FITCC_DESIGN::add_ddio_register_group(const std::vector<int>& atom_ids)
{
    if (!atom_ids.empty())
        m_ddio_register_groups.push_back(atom_ids);
}

// Whatever a fit added is gone afterwards, while the user record and its serials stay untouched,
// so user_location_binds can compare as before. The carried links go too, so later warnings speak
// of the atom's own assignment until a link is noted again.
void FITCC_DESIGN::restart_from_user_locations()
{
    m_constraints.clear();
    m_carried_from.clear();
    m_ddio_register_groups.clear();
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    for (const auto& [atom_id, made] : m_user_locations)
        m_constraints.emplace(atom_id, FMAIN_LOCATION_CONSTRAINT(made.second, user));
}

// No constraint entry is made for the atom here, whatever keep_location says: that flag only goes
// to the netlist.
CDB_ATOM_NODE* FITCC_DESIGN::insert_atom(CDB_ATOM_NODE* atom, bool keep_location)
{
    HALVARDT_ASSERT(atom != nullptr);
    FMAIN_CALL_RECORDER::record_void("FITCC_DESIGN", "insert_atom", FMAIN_CALL_RECORDER::arg(keep_location));
    return m_netlist->add_node(atom, keep_location);
}

void FITCC_DESIGN::delete_atom(CDB_ATOM_NODE* atom, bool remove_connections)
{
    HALVARDT_ASSERT(atom != nullptr);
    FMAIN_CALL_RECORDER::record_void("FITCC_DESIGN", "delete_atom",
                                     FMAIN_CALL_RECORDER::args({FMAIN_CALL_RECORDER::arg(atom->get_id()),
                                                                FMAIN_CALL_RECORDER::arg(remove_connections)}));
    // These maps are keyed by atom id, so they are cleared while the atom can still be asked for
    // it. A user record left behind would bring the constraint back at the next
    // restart_from_user_locations.
    m_constraints.erase(atom->get_id());
    m_user_locations.erase(atom->get_id());
    m_carried_from.erase(atom->get_id());
    m_netlist->delete_node(atom);
}

std::string FITCC_DESIGN::get_atom_name(const CDB_ATOM_NODE* atom) const
{
    HALVARDT_ASSERT(atom != nullptr);
    const std::string& path = atom->get_string_hpath();
    return path.empty() ? "<atom " + std::to_string(atom->get_id()) + ">" : path;
}

// Returns a new object that the caller owns. For base "top" and suffix "dup" the first choice is
// top~dup; if that is in use, top~dup~1 is tried, then top~dup~2. A null suffix acts as an empty
// one.
HDB_INSTANCE_NAME* FITCC_DESIGN::create_unique_synthesized_name(const HDB_INSTANCE_NAME& base, const char* suffix,
                                                                bool synthesized)
{
    (void)synthesized;
    // The names of atoms added since the last call join the names in use.
    const int max_id = m_netlist->get_max_atom_id(false);
    // m_named_up_to is the highest id covered so far, so only ids above it are read. Names stay in
    // the set after their atoms are deleted and are not given out again.
    for (int id = m_named_up_to + 1; id <= max_id; ++id)
        if (const CDB_ATOM_NODE* atom = m_netlist->get_atom_node(id))
            m_used_names.insert(atom->get_string_hpath());
    m_named_up_to = std::max(m_named_up_to, max_id);
    const std::string stem = base.get_hierarchy_path() + "~" + (suffix == nullptr ? "" : suffix);
    std::string name = stem;
    for (int n = 1; m_used_names.count(name) != 0; ++n)
        name = stem + "~" + std::to_string(n);
    // Reserved at once, so two calls in a row get different names even before an atom with the
    // first name is inserted.
    m_used_names.insert(name);
    return new HDB_INSTANCE_NAME(name);
}

FITCC_DEVICE::FITCC_DEVICE() = default;
FITCC_DEVICE::~FITCC_DEVICE() = default;

namespace {

// Valid X, Y and Z run from 0 to 262143. The bound on Z also limits how far make_slot can grow a
// column.
constexpr int FITCC_COORDINATE_LIMIT = 1 << 18;
constexpr int FITCC_TYPE_LIMIT = 1024;

bool fitcc_coordinates_valid(int x, int y, int z)
{
    return x >= 0 && x < FITCC_COORDINATE_LIMIT && y >= 0 && y < FITCC_COORDINATE_LIMIT && z >= 0 &&
           z < FITCC_COORDINATE_LIMIT;
}

// X takes the upper 32 bits and Y the lower, so (3, 5) gives 0x300000005. Neither may be negative:
// a negative Y would widen into the upper half and spoil X.
std::uint64_t fitcc_column_key(int x, int y)
{
    return (static_cast<std::uint64_t>(x) << 32) | static_cast<std::uint64_t>(y);
}

}  // namespace

// Answers from a flat table indexed x * m_ny + y, or from the map when no table was built. Callers
// check the coordinates first, since only the upper bounds are tested here.
const FITCC_DEVICE::COLUMN* FITCC_DEVICE::find_column(int x, int y) const
{
    if (!m_column_table_current) {
        // Set before it is known whether a table gets built: if none is, later lookups go straight
        // to the map without repeating the test until the device changes.
        m_column_table_current = true;
        m_column_table.clear();
        const std::size_t cells = static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny);
        // Only a grid that holds every column (legality may be given beyond the locations).
        const bool inside = std::all_of(m_columns.begin(), m_columns.end(), [&](const auto& entry) {
            return static_cast<int>(entry.first >> 32) < m_nx && static_cast<int>(entry.first & 0xffffffffu) < m_ny;
        });
        // The table may take 16 cells a column plus 4096. A 100 by 100 grid has 10000 cells and so
        // needs at least 369 columns (16 * 369 + 4096 = 10000); a sparser one stays with the map.
        // A column beyond the grid rules the table out, as its index would fall outside or on
        // another column's cell.
        if (inside && cells <= 16 * m_columns.size() + 4096) {
            m_column_table.assign(cells, nullptr);
            for (const auto& [key, column] : m_columns)
                m_column_table[static_cast<std::size_t>(key >> 32) * static_cast<std::size_t>(m_ny) +
                               static_cast<std::size_t>(key & 0xffffffffu)] = &column;
        }
    }
    if (!m_column_table.empty()) {
        if (x >= m_nx || y >= m_ny)
            return nullptr;
        return m_column_table[static_cast<std::size_t>(x) * static_cast<std::size_t>(m_ny) + static_cast<std::size_t>(y)];
    }
    const auto column = m_columns.find(fitcc_column_key(x, y));
    return column == m_columns.end() ? nullptr : &column->second;
}

// A slot that is found need not be a location: allow, and filling a column up to a higher Z,
// create slots whose index is still negative.
const FITCC_DEVICE::SLOT* FITCC_DEVICE::find_slot(int x, int y, int z) const
{
    if (!fitcc_coordinates_valid(x, y, z))
        return nullptr;
    const COLUMN* column = find_column(x, y);
    if (column == nullptr || static_cast<size_t>(z) >= column->slots.size())
        return nullptr;
    return &column->slots[static_cast<size_t>(z)];
}

FITCC_DEVICE::SLOT& FITCC_DEVICE::make_slot(int x, int y, int z)
{
    HALVARDT_ASSERT(fitcc_coordinates_valid(x, y, z));
    // The table has no pointer to a column created below, so it must be rebuilt before the next
    // lookup.
    m_column_table_current = false;
    std::vector<SLOT>& slots = m_columns[fitcc_column_key(x, y)].slots;
    // Growing fills the gap: Z 4 in an empty column makes slots 0 to 4. It can also move the
    // slots, so an earlier reference into this column must not be used afterwards.
    if (static_cast<size_t>(z) >= slots.size())
        slots.resize(static_cast<size_t>(z) + 1);
    return slots[static_cast<size_t>(z)];
}

// Modes are ignored: an entry for the type is enough, even one limited to certain modes.
bool FITCC_DEVICE::can_atom_type_be_placed_at_location(CDB_ATOM_TYPE type, int x, int y, int z) const
{
    const SLOT* slot = find_slot(x, y, z);
    return slot != nullptr && std::any_of(slot->legal.begin(), slot->legal.end(), [&](const auto& legal) {
               return legal.first == static_cast<int>(type);
           });
}

bool FITCC_DEVICE::can_atom_type_and_mode_be_placed_at_location(CDB_ATOM_TYPE type, DEV_PHYS_IMPL_ENUM mode, int x,
                                                                int y, int z) const
{
    const SLOT* slot = find_slot(x, y, z);
    if (slot == nullptr)
        return false;
    // allow keeps one entry per type, so the first match decides. A mode of -1 in the entry
    // permits any mode.
    for (const auto& legal : slot->legal)
        if (legal.first == static_cast<int>(type))
            return std::any_of(legal.second.begin(), legal.second.end(), [&](int legal_mode) {
                return legal_mode == -1 || legal_mode == static_cast<int>(mode);
            });
    return false;
}

DEV_ELEMENT_ENUM FITCC_DEVICE::get_element_enum(CDB_ATOM_TYPE type) const
{
    const auto found = m_elements.find(static_cast<int>(type));
    return found == m_elements.end() ? static_cast<DEV_ELEMENT_ENUM>(0) : found->second;
}

// Counts the locations added, not the slots: a column with locations at Z 0 and Z 30 has 31 slots
// and answers 2.
int FITCC_DEVICE::get_num_sub_locations(int x, int y) const
{
    if (!fitcc_coordinates_valid(x, y, 0))
        return 0;
    const COLUMN* column = find_column(x, y);
    return column == nullptr ? 0 : column->location_count;
}

DEV_ELEMENT_ENUM FITCC_DEVICE::get_sub_location_type(int x, int y, int z) const
{
    const int index = get_location_index(x, y, z);
    // Element 0 is the answer where there is no location, the same value get_element_enum gives
    // for a type it has no entry for.
    return index < 0 ? static_cast<DEV_ELEMENT_ENUM>(0) : m_locations[static_cast<size_t>(index)].element;
}

int FITCC_DEVICE::get_location_index(int x, int y, int z) const
{
    const SLOT* slot = find_slot(x, y, z);
    return slot == nullptr ? -1 : slot->index;
}

bool FITCC_DEVICE::get_location(int location_index, int& x, int& y, int& z) const
{
    if (location_index < 0 || static_cast<size_t>(location_index) >= m_locations.size())
        return false;
    const FITCC_DEVICE_LOCATION& location = m_locations[static_cast<size_t>(location_index)];
    x = location.x;
    y = location.y;
    z = location.z;
    return true;
}

// Indices are handed out from 0 in the order of adding, so m_locations[index] and the slot's index
// lead to each other. Adding the same place twice fails the assertion on slot.index. Legal atom
// types are not set here; they come from allow.
int FITCC_DEVICE::add_location(int x, int y, int z, DEV_ELEMENT_ENUM element)
{
    HALVARDT_ASSERT(x >= 0 && y >= 0 && z >= 0);
    SLOT& slot = make_slot(x, y, z);
    HALVARDT_ASSERT(slot.index < 0);
    const int index = static_cast<int>(m_locations.size());
    m_locations.push_back({x, y, z, element});
    slot.index = index;
    ++m_columns[fitcc_column_key(x, y)].location_count;
    m_column_table_current = false;
    m_nx = std::max(m_nx, x + 1);
    m_ny = std::max(m_ny, y + 1);
    return index;
}

// The grid only grows: on a 40 by 30 grid, set_grid(20, 50) gives 40 by 50 and answers true. A
// size below 1 or above the limit changes nothing and answers false.
bool FITCC_DEVICE::set_grid(int nx, int ny)
{
    if (nx < 1 || ny < 1 || nx > FITCC_COORDINATE_LIMIT || ny > FITCC_COORDINATE_LIMIT)
        return false;
    m_nx = std::max(m_nx, nx);
    m_ny = std::max(m_ny, ny);
    // The table's indices are computed with m_ny, so a table built for the old height would be
    // read at the wrong cells.
    m_column_table_current = false;
    return true;
}

// May be called before the location is added, or for a place that never becomes one. The modes of
// a type gather in a single entry, which the lookup by type and mode depends on.
void FITCC_DEVICE::allow(CDB_ATOM_TYPE type, int mode, int x, int y, int z)
{
    HALVARDT_ASSERT(static_cast<int>(type) >= 0 && static_cast<int>(type) < FITCC_TYPE_LIMIT);
    SLOT& slot = make_slot(x, y, z);
    for (auto& legal : slot.legal)
        if (legal.first == static_cast<int>(type)) {
            legal.second.push_back(mode);
            return;
        }
    slot.legal.push_back({static_cast<int>(type), {mode}});
}

FITCC_LOCATION_FIT fitcc_location_fit(const FITCC_DEVICE& device, const CDB_ATOM_NODE& atom,
                                      const FMAIN_LOCKED_CONSTRAINT& locked)
{
    HALVARDT_ASSERT(locked.is_specified_exactly());
    const int x = locked.get_x();
    const int y = locked.get_y();
    const int z = locked.get_sub_location();
    // Tested first because a legal type does not prove that the location exists: allow can name a
    // place that add_location did not.
    if (device.get_location_index(x, y, z) < 0)
        return FITCC_LOCATION_MISSING;
    return fitcc_atom_legal_at(device, atom, x, y, z) ? FITCC_LOCATION_FITS : FITCC_LOCATION_ILLEGAL_FOR_ATOM;
}

bool fitcc_atom_legal_at(const FITCC_DEVICE& device, const CDB_ATOM_NODE& atom, int x, int y, int z)
{
    return atom.is_modal() ? device.can_atom_type_and_mode_be_placed_at_location(atom.get_atom_type(), atom.get_mode(), x, y, z)
                           : device.can_atom_type_be_placed_at_location(atom.get_atom_type(), x, y, z);
}

// The message is neither posted nor queued here; the caller receives it and has to pass it on or
// delete it.
MSG_E* fitcc_location_taken_message(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom,
                                    const FMAIN_LOCKED_CONSTRAINT& locked, const CDB_ATOM_NODE& taker)
{
    MSG_E* message = new MSG_E();
    message->fill_args("Can't place node \"%1!s!\" at location %2!s!, which node \"%3!s!\" takes/"
                       "EFITCC_LOCATION_ASSIGNED_TWICE",
                       design.get_atom_name(&atom), locked.get_descriptive_string(), design.get_atom_name(&taker));
    message->set_id(298003);
    return message;
}

FITCC_WORKING_PLACEMENT::FITCC_WORKING_PLACEMENT(FITCC_ENV* env, const FMAIN_CONSTRAINT_SOURCE& source)
    : m_env(env), m_source(source)
{
    HALVARDT_ASSERT(env != nullptr);
}

FITCC_WORKING_PLACEMENT::~FITCC_WORKING_PLACEMENT() = default;

// Takes a copy of the locations the atoms have now, so it has to run again after atoms move or the
// getters answer from the old placement. It also drops the constraints built so far, which ends
// the pointers get_location_constraint gave out.
void FITCC_WORKING_PLACEMENT::load_post_fitter_placement()
{
    m_constraints.clear();
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    const FITCC_DEVICE* device = m_env->get_device();
    m_atom_at.assign(device->get_location_count(), -1);
    m_location_of.assign(static_cast<size_t>(netlist->get_max_atom_id() + 1), -1);
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
        const CDB_ATOM_NODE* atom = *it;
        const int index = atom->get_location_index();
        if (index < 0 || static_cast<size_t>(index) >= m_atom_at.size())
            continue;
        // If two atoms have the same location index, the later one in the node list is found at
        // the location, while both keep it in m_location_of.
        m_atom_at[static_cast<size_t>(index)] = atom->get_id();
        m_location_of[static_cast<size_t>(atom->get_id())] = index;
    }
}

// A location added to the device after the load has an index past m_atom_at and answers -1, as an
// unoccupied one does.
int FITCC_WORKING_PLACEMENT::get_atom_at_loc(int x, int y, int z) const
{
    const int index = m_env->get_device()->get_location_index(x, y, z);
    return index < 0 || static_cast<size_t>(index) >= m_atom_at.size() ? -1 : m_atom_at[static_cast<size_t>(index)];
}

// An id out of range, an unplaced atom and a call before the load all get the floating constraint.
// For a placed atom the exact constraint is built at the first request, under m_source, and kept
// for later ones.
const FMAIN_LOCATION_CONSTRAINT* FITCC_WORKING_PLACEMENT::get_location_constraint(int atom_id) const
{
    if (atom_id < 0 || static_cast<size_t>(atom_id) >= m_location_of.size() ||
        m_location_of[static_cast<size_t>(atom_id)] < 0)
        return &floating_constraint();
    const auto found = m_constraints.find(atom_id);
    if (found != m_constraints.end())
        return &found->second;
    int x = 0;
    int y = 0;
    int z = 0;
    m_env->get_device()->get_location(m_location_of[static_cast<size_t>(atom_id)], x, y, z);
    return &m_constraints.emplace(atom_id, FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(x, y, z), m_source))
                .first->second;
}
