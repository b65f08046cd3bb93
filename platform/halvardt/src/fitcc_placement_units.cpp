// The design's units, their layouts on the device, what the LAB rule counts of them, and the
// candidates of the units with a binding location (fitcc_placement.h: Units, Constraints, LAB rule).

#include "fitcc_placer.h"

namespace fitcc_placement {

// Gathers the atoms of a design into units that must be placed together, then works out which
// device locations can hold each unit. build_units fills m_units and m_unit_of, and the methods
// that look up a unit or its binding user location rely on both. On the placer side a unit and an
// anchor index are laid out into sites, pairs of atom id and location index, with each site tested
// for legality and against the member's binding. The sites are then checked against the LAB rule
// together with the atoms m_lab already records for the same column. Anchors that pass go to
// unit.candidates, best first, and find_candidates posts an error when a bound unit has none.
bool FITCC_UNITS::holds_the_whole_device(const FMAIN_LOCKED_CONSTRAINT& locked) const
{
    if (!locked.is_region())
        return false;
    // A region with all four bounds at -1 counts as the whole device, and is answered here before
    // the grid is needed.
    if (locked.get_x_min() == -1 && locked.get_y_min() == -1 && locked.get_x_max() == -1 && locked.get_y_max() == -1)
        return true;
    FITCC_GRID_SPAN span{};
    // Otherwise the region has to reach both far edges of the grid. On a grid of 10 by 8 the span
    // must end at x 9 and y 7, and neither minimum may be above 0. Without a grid the answer is
    // false, so the location is treated as a real restriction.
    return m_grid != nullptr && !names_no_location(locked) && locked.get_x_min() <= 0 && locked.get_y_min() <= 0 &&
           fitcc_grid_span(locked, m_grid->get_nx(), m_grid->get_ny(), span) && span.x_max == m_grid->get_nx() - 1 &&
           span.y_max == m_grid->get_ny() - 1;
}

// Gives the user's location of a member only when it really restricts the placement. A location
// that covers the whole device is dropped. An atom alone in its unit is bound by its location as
// it stands, while a member of a larger unit is bound only if the design says that its user
// location binds.
const FMAIN_LOCKED_CONSTRAINT* FITCC_UNITS::binding_location(const FITCC_UNIT& unit, int member) const
{
    const FMAIN_LOCKED_CONSTRAINT* user = m_design.get_atom_location_constraint(member)->get_locked_constraint(user_source());
    return user != nullptr && !holds_the_whole_device(*user) && (unit.members.size() == 1 || m_design.user_location_binds(member))
               ? user
               : nullptr;
}

// One flag per atom id, sized by m_unit_of, so build_units has to run first. Ids that belong to no
// unit keep 0.
std::vector<char> FITCC_UNITS::binding_user_locations() const
{
    std::vector<char> binds(m_unit_of.size(), 0);
    for (const FITCC_UNIT& unit : m_units)
        for (const int member : unit.members)
            binds[static_cast<std::size_t>(member)] = binding_location(unit, member) != nullptr ? 1 : 0;
    return binds;
}

// The answer is -1 both for an id out of range and for an id that no unit holds, so callers need
// no range check of their own.
int FITCC_UNITS::unit_of(int atom_id) const
{
    return atom_id < 0 || atom_id >= static_cast<int>(m_unit_of.size()) ? -1 : m_unit_of[static_cast<std::size_t>(atom_id)];
}

// Follows the carry output to its first fanout only. A carry output that is missing, has no fanout
// or feeds something other than a combinational cell ends the chain with a null pointer.
const CDB_ATOM_NODE* FITCC_UNITS::next_in_chain(const CDB_ATOM_NODE* cell)
{
    const CDB_ATOM_OTERM* carry_out = cell->get_output_term_by_type(FITCC_CARRY_OUT);
    const CDB_ATOM_ITERM* next = carry_out == nullptr || !carry_out->has_fanout(1) ? nullptr : carry_out->get_first_fanout(1);
    const CDB_ATOM_NODE* atom = next == nullptr ? nullptr : next->get_my_node();
    return atom != nullptr && atom->is_lcell_comb() ? atom : nullptr;
}

void FITCC_UNITS::add_unit(FITCC_UNIT unit)
{
    // Members are listed as cell, its register, next cell, its register. With cells {4, 6} and
    // regs {9, -1} the members become 4, 9, 6. lay_out_fixed emits its sites in the same order,
    // and find_candidates matches stored layouts to members by that position.
    for (std::size_t i = 0; i < unit.cells.size(); ++i) {
        unit.members.push_back(unit.cells[i]);
        if (i < unit.regs.size() && unit.regs[i] >= 0)
            unit.members.push_back(unit.regs[i]);
    }
    // The unit's index is the size of m_units before the push, so this loop must stay ahead of the
    // push_back.
    for (const int member : unit.members)
        m_unit_of[static_cast<std::size_t>(member)] = static_cast<int>(m_units.size());
    m_units.push_back(std::move(unit));
}

// Works in passes over the atom ids: pair registers with the cells that feed them, collect the
// carry chains, collect the register groups, then number all units in one ascending sweep. Each
// pass depends on the marks left by those before it. While it runs, m_unit_of holds -1 for an atom
// not taken yet, -2 for a chain cell and -3 for a group register; add_unit replaces these with the
// unit's index.
void FITCC_UNITS::build_units()
{
    const int max_id = m_design.get_max_atom_id(false);
    m_unit_of.assign(static_cast<std::size_t>(max_id + 1), -1);
    // Symmetric: the cell's entry names its register and the register's entry names its cell, with
    // -1 for neither.
    std::vector<int> partner(static_cast<std::size_t>(max_id + 1), -1);
    for (int id = 0; id <= max_id; ++id) {
        const CDB_ATOM_NODE* reg = m_design.get_cdb_atom_node(id);
        if (reg == nullptr || !reg->is_ff())
            continue;
        const CDB_ATOM_ITERM* data = reg->get_input_term_by_type(FITCC_FF_DATA);
        const CDB_ATOM_OTERM* source = data == nullptr ? nullptr : data->get_source(1);
        const CDB_ATOM_NODE* cell = source == nullptr ? nullptr : source->get_my_node();
        // A cell takes one register, the one with the lowest id. If registers 12 and 15 are both
        // fed by cell 8, then 12 is paired with 8 while 15 stays without a partner and can still
        // join a group or stand alone.
        if (cell != nullptr && cell->is_lcell_comb() && partner[static_cast<std::size_t>(cell->get_id())] < 0) {
            partner[static_cast<std::size_t>(cell->get_id())] = id;
            partner[static_cast<std::size_t>(id)] = cell->get_id();
        }
    }
    // Units in the order of the atom that places them: a chain's first cell, a pair's cell,
    // a lone atom, a group's first register.
    std::vector<FITCC_UNIT> chains;
    for (int id = 0; id <= max_id; ++id) {
        const CDB_ATOM_NODE* start = m_design.get_cdb_atom_node(id);
        if (start == nullptr || !start->is_lcell_comb() || next_in_chain(start) == nullptr)
            continue;
        // A chain starts at a cell whose carry input is absent, unconnected or tied to a constant.
        // A cell whose carry input has another driver lies further along a chain and is not a
        // start. The test above has already dropped cells with no successor, so a chain found here
        // begins with at least two linked cells.
        const CDB_ATOM_ITERM* carry_in = start->get_input_term_by_type(FITCC_CARRY_IN);
        if (carry_in != nullptr && carry_in->is_connected(1) && !carry_in->is_vcc_or_gnd())
            continue;
        FITCC_UNIT unit;
        unit.kind = FITCC_UNIT_CHAIN;
        for (const CDB_ATOM_NODE* cell = start; cell != nullptr && m_unit_of[static_cast<std::size_t>(cell->get_id())] < 0;
             cell = next_in_chain(cell)) {
            unit.cells.push_back(cell->get_id());
            // Pushed for each cell, -1 included, so that regs stays parallel to cells. anchor_for
            // indexes both with the same position.
            unit.regs.push_back(partner[static_cast<std::size_t>(cell->get_id())]);
            m_unit_of[static_cast<std::size_t>(cell->get_id())] = -2;  // taken by this chain
        }
        chains.push_back(std::move(unit));
    }
    std::vector<std::vector<int>> groups;
    for (const std::vector<int>& group : m_design.get_ddio_register_groups()) {
        std::vector<int> registers;
        for (const int id : group) {
            const CDB_ATOM_NODE* atom = m_design.get_cdb_atom_node(id);
            // A register already paired with a cell stays with that cell, and one taken by an
            // earlier group stays there. The search through `registers` drops an id listed twice
            // in the same group, which the marks can't catch because they are set only after this
            // loop.
            if (atom != nullptr && atom->is_ff() && partner[static_cast<std::size_t>(id)] < 0 &&
                m_unit_of[static_cast<std::size_t>(id)] == -1 &&
                std::find(registers.begin(), registers.end(), id) == registers.end())
                registers.push_back(id);
        }
        for (const int id : registers)
            m_unit_of[static_cast<std::size_t>(id)] = -3;  // taken by this group
        // A group whose registers were all taken elsewhere leaves nothing to place and makes no
        // unit.
        if (!registers.empty())
            groups.push_back(std::move(registers));
    }
    std::size_t next_chain = 0;
    std::size_t next_group = 0;
    // The sweep below moves through the groups with a single cursor while the ids ascend, so the
    // groups must be ordered by their first register. The chains already are, since they were
    // collected in ascending order of their first cell.
    std::sort(groups.begin(), groups.end());
    for (int id = 0; id <= max_id; ++id) {
        if (m_design.get_cdb_atom_node(id) == nullptr)
            continue;
        // Read before add_unit can change the mark. The later cells of a chain and later registers
        // of a group carry -2, -3 or a unit index here, so they fall through all the branches
        // below and no second unit is made for them.
        const int taken = m_unit_of[static_cast<std::size_t>(id)];
        if (next_chain < chains.size() && chains[next_chain].cells.front() == id) {
            add_unit(std::move(chains[next_chain++]));
        } else if (next_group < groups.size() && groups[next_group].front() == id) {
            FITCC_UNIT unit;
            unit.kind = FITCC_UNIT_GROUP;
            unit.cells = std::move(groups[next_group++]);
            add_unit(std::move(unit));
        } else if (taken == -1) {
            // Only atoms outside chains and groups come here, plus a chain's register when its id
            // is below that of the chain's first cell. Such a register has a partner and is a
            // flip-flop, so it is skipped and joins when the chain is added.
            const int other = partner[static_cast<std::size_t>(id)];
            FITCC_UNIT unit;
            if (other < 0) {
                unit.cells = {id};
            } else if (!m_design.get_cdb_atom_node(id)->is_ff()) {
                unit.kind = FITCC_UNIT_PAIR;
                unit.cells = {id};
                unit.regs = {other};
            } else {
                continue;  // the register of a pair: placed with its cell
            }
            add_unit(std::move(unit));
        }
    }
}

// Tries each location of the device as an anchor and keeps those where the unit fits on sites that
// are free now and the LAB rule accepts it beside what is already placed. The result therefore
// holds only for the occupancy at the time of the call. Anchors are appended to unit.candidates,
// which is not cleared first.
void FITCC_PLACER::find_any_candidates(FITCC_UNIT& unit)
{
    std::vector<std::tuple<int, int, int>> ranked;
    std::unordered_set<int> seen;
    FITCC_SITES sites;
    const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
    const DEV_ELEMENT_ENUM element = anchor_element(unit);
    // Must come before the first chain_cannot_start of the scan, which reads the memo of free
    // room.
    begin_free_scan();
    for (int index = 0; index < m_locations; ++index) {
        ++m_work;
        // These two tests come first because they spare a full layout and a question to the LAB
        // rule at most places where the unit cannot go.
        if (!anchor_fits(unit, type, element, index) || chain_cannot_start(unit, index, true))
            continue;
        int anchor = index;
        if (unit.kind == FITCC_UNIT_GROUP) {
            // A group may use any site of its column, so all indices of one column lead to the
            // same layout. Mapping them to the column's anchor and keeping the first makes the
            // column count once.
            anchor = column_anchor_of(index);
            if (!seen.insert(anchor).second)
                continue;
        }
        if (!lay_out_free(unit, anchor, sites) || !lab_admits(sites, nullptr, nullptr))
            continue;
        int wanted = 0;
        for (const auto& site : sites)
            wanted += m_wanted[static_cast<std::size_t>(site.second)];
        // The rank is negated so that an ascending sort puts the highest rank first, then the
        // fewest sites that other units prefer, then the lowest anchor. The anchor as last key
        // makes the order the same in every run. For example (-4, 2, 30) comes before (-4, 5, 10),
        // and both before (0, 0, 1).
        ranked.emplace_back(-rank(sites), wanted, anchor);
    }
    std::sort(ranked.begin(), ranked.end());
    for (const auto& [score, wanted, anchor] : ranked)
        unit.candidates.push_back(anchor);
}

bool FITCC_PLACER::legal_at(int atom_id, int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    return location_of(index, x, y, z) && fitcc_atom_legal_at(m_device, *m_design.get_cdb_atom_node(atom_id), x, y, z);
}

// An atom without a binding holds anywhere; this says nothing about legality, which legal_at
// answers separately.
bool FITCC_PLACER::binding_holds(int atom_id, int index) const
{
    const FMAIN_LOCKED_CONSTRAINT* binding = m_binding[static_cast<std::size_t>(atom_id)];
    int x = 0;
    int y = 0;
    int z = 0;
    return binding == nullptr || (location_of(index, x, y, z) && binding->contains(FMAIN_LOCKED_CONSTRAINT(x, y, z)));
}

// The step from one chain cell to the next, as the LAB rule defines it, or by the plain device
// order when there is no rule. It must stay the inverse of previous_position: anchor_for walks
// back with the one and lay_out_fixed walks forward with the other, and a mismatch would put the
// member at a different site from the one asked for.
bool FITCC_PLACER::next_position(int x, int& y, int& z) const
{
    return m_rule != nullptr ? m_rule->next_chain_position(m_device, x, y, z) : FITCC_LAB_RULE::next_chain_site(m_device, x, y, z);
}

bool FITCC_PLACER::previous_position(int x, int& y, int& z) const
{
    return m_rule != nullptr ? m_rule->previous_chain_position(m_device, x, y, z)
                             : FITCC_LAB_RULE::previous_chain_site(m_device, x, y, z);
}

// Finds the anchor from which lay_out_fixed would put `member` at `index`, or -1 when there is
// none. For the register of the third cell in a chain it steps z down by one to reach the cell's
// site, then goes back two chain positions. A single atom or a group needs no such step and gets
// the index back as it is.
int FITCC_PLACER::anchor_for(const FITCC_UNIT& unit, int member, int index) const
{
    if (unit.kind == FITCC_UNIT_SINGLE || unit.kind == FITCC_UNIT_GROUP)
        return index;
    int x = 0;
    int y = 0;
    int z = 0;
    if (!location_of(index, x, y, z))
        return -1;
    std::size_t position = 0;
    // Finds the cell the member belongs to, either as the cell itself or as its register. Reading
    // regs at the same position is valid because pairs and chains keep it as long as cells.
    while (position < unit.cells.size() && unit.cells[position] != member && unit.regs[position] != member)
        ++position;
    if (position == unit.cells.size())
        return -1;
    // A register sits one sub-location above its cell, as lay_out_fixed places it, so its cell is
    // at z - 1. A register asked for at z 0 has no room for its cell below.
    if (unit.regs[position] == member && --z < 0)
        return -1;
    if (m_device.get_sub_location_type(x, y, z) == static_cast<DEV_ELEMENT_ENUM>(0))
        return -1;
    for (std::size_t i = position; i > 0; --i)
        if (!previous_position(x, y, z))
            return -1;
    return m_device.get_location_index(x, y, z);
}

// Lays out a unit whose shape is settled by its anchor: cells along the chain positions, each
// register one above its cell. It stops at the first member that doesn't fit and leaves in `sites`
// those placed so far, so the sites are a layout only when it returns true. Occupancy is not
// looked at; lay_out_free adds that.
bool FITCC_PLACER::lay_out_fixed(const FITCC_UNIT& unit, int anchor, FITCC_SITES& sites, FITCC_LAYOUT_FAILURE* failure) const
{
    sites.clear();
    const auto take = [&](int atom_id, int index) {
        if (index < 0 || !legal_at(atom_id, index) || !binding_holds(atom_id, index)) {
            if (failure != nullptr)
                *failure = {atom_id, index >= 0 && legal_at(atom_id, index), sites.size()};
            return false;
        }
        sites.emplace_back(atom_id, index);
        return true;
    };
    int x = 0;
    int y = 0;
    int z = 0;
    if (!location_of(anchor, x, y, z))
        return take(unit.cells.front(), -1);
    for (std::size_t i = 0; i < unit.cells.size(); ++i) {
        // Passing -1 to `take` always fails, but it records the member that found no position, so
        // running off the end of the chain path is reported like any other failure.
        if (i > 0 && !next_position(x, y, z))
            return take(unit.cells[i], -1);
        if (!take(unit.cells[i], m_device.get_location_index(x, y, z)))
            return false;
        if (i < unit.regs.size() && unit.regs[i] >= 0 && !take(unit.regs[i], m_device.get_location_index(x, y, z + 1)))
            return false;
    }
    return true;
}

int FITCC_PLACER::next_chain_index(int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    if (!location_of(index, x, y, z) || !next_position(x, y, z))
        return -1;
    return m_device.get_location_index(x, y, z);
}

// Counts how many chain positions follow from `index`, itself included, by walking the path once
// and remembering the count for each place on it. For a path a, b, c that ends after c, the counts
// are 3, 2 and 1. With free_only the path also ends before the first place that is not free, so if
// b is taken, a has 1.
int FITCC_PLACER::chain_room(int index, bool free_only) const
{
    const auto known = [&](int at) -> int* {
        if (!free_only)
            return &m_chain_room[static_cast<std::size_t>(at)];
        // A count from an earlier round is reset when first touched, so a new round costs no sweep
        // over all locations. m_free_rounds has to move on whenever the occupancy has changed, or
        // old counts would be reused.
        if (m_free_room_round[static_cast<std::size_t>(at)] != m_free_rounds) {
            m_free_room_round[static_cast<std::size_t>(at)] = m_free_rounds;
            m_free_room[static_cast<std::size_t>(at)] = -1;
        }
        return &m_free_room[static_cast<std::size_t>(at)];
    };
    // The count without free_only depends on the chain steps alone, not on occupancy, so it is
    // kept across rounds.
    if (m_chain_room.size() != static_cast<std::size_t>(m_locations))
        m_chain_room.assign(static_cast<std::size_t>(m_locations), -1);
    if (free_only && m_free_room.size() != static_cast<std::size_t>(m_locations)) {
        m_free_room.assign(static_cast<std::size_t>(m_locations), -1);
        m_free_room_round.assign(static_cast<std::size_t>(m_locations), 0);
    }
    std::vector<int> path;
    int at = index;
    int room = 0;
    while (at >= 0 && at < m_locations) {
        const int count = *known(at);
        if (count >= 0) {
            room = count;
            break;
        }
        if (free_only && !is_free(at))
            break;
        *known(at) = INT_MAX / 2;  // a layout that comes back to a place it took never ends
        path.push_back(at);
        at = next_chain_index(at);
    }
    // Walks back from the end, each place having one more than its successor. The cap keeps the
    // loop mark from growing towards overflow.
    for (auto place = path.rbegin(); place != path.rend(); ++place) {
        room = std::min(room + 1, INT_MAX / 2);
        *known(*place) = room;
    }
    return room;
}

// A quick test that drops anchors before a layout is tried. True means that the path is too short
// for the unit's cells; false promises nothing, because legality, bindings and registers are not
// looked at. The length is capped at the same value as the loop mark in chain_room, so a path that
// loops counts as long enough.
bool FITCC_PLACER::chain_cannot_start(const FITCC_UNIT& unit, int anchor, bool free_only) const
{
    if (unit.kind == FITCC_UNIT_GROUP || unit.cells.size() < 2 || anchor < 0 || anchor >= m_locations)
        return false;
    const int length = static_cast<int>(std::min<std::size_t>(unit.cells.size(), INT_MAX / 2));
    return chain_room(anchor, false) < length || (free_only && chain_room(anchor, true) < length);
}

std::uint64_t FITCC_PLACER::column_key(int x, int y)
{
    // The casts to 32 bits come before the widening, so that a negative y can't spill its sign
    // into the half that holds x. Column x 2, y 3 gives 0x0000000200000003.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

// Keeps only the atoms the LAB rule counts at their sites, each with the key of its column.
// `columns` runs parallel to `counted` but is only appended to, so the caller passes it empty.
void FITCC_PLACER::counted_atoms(const FITCC_SITES& sites, std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>>& counted,
                   std::vector<std::pair<int, int>>* columns) const
{
    counted.clear();
    if (m_rule == nullptr)
        return;
    for (const auto& [atom_id, index] : sites) {
        int x = 0;
        int y = 0;
        int z = 0;
        if (!location_of(index, x, y, z) || !m_rule->counts(m_device, m_design, atom_id, x, y, z))
            continue;
        counted.emplace_back(column_key(x, y), FITCC_LAB_ATOM{atom_id, z});
        if (columns != nullptr)
            columns->emplace_back(x, y);
    }
}

// Asks the rule once for each column the sites touch, about everything that would then be in it.
// The unit must not be recorded in m_lab at the time, or its atoms would be handed to the rule
// twice. With beside_forced_of at 0 or above, the atoms that bindings force into the column are
// added, except those of that unit itself.
bool FITCC_PLACER::lab_admits(const FITCC_SITES& sites, std::vector<int>* culprits, std::string* refusal, int beside_forced_of)
{
    if (m_rule == nullptr)
        return true;
    std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
    std::vector<std::pair<int, int>> columns;
    counted_atoms(sites, counted, &columns);
    std::vector<FITCC_LAB_ATOM> atoms;
    for (std::size_t k = 0; k < counted.size(); ++k) {
        const std::uint64_t key = counted[k].first;
        // A column that came up earlier in the list was already judged with all its atoms.
        if (std::any_of(counted.begin(), counted.begin() + static_cast<std::ptrdiff_t>(k),
                        [&](const auto& earlier) { return earlier.first == key; }))
            continue;
        atoms.clear();
        const auto held = m_lab.find(key);
        if (held != m_lab.end())
            for (const auto& entry : held->second)
                atoms.push_back(entry.first);
        // What the other units bound to the LAB put there, those not placed yet.
        const auto forced = beside_forced_of < 0 ? m_forced.end() : m_forced.find(key);
        if (forced != m_forced.end()) {
            const std::size_t held_atoms = atoms.size();
            for (const auto& entry : forced->second) {
                const int atom_id = entry.first.atom_id;
                // An atom forced here may already be placed here, in which case the held list has
                // it. Comparing with the first held_atoms entries keeps it from being counted
                // twice.
                if (entry.second != beside_forced_of &&
                    std::none_of(atoms.begin(), atoms.begin() + static_cast<std::ptrdiff_t>(held_atoms),
                                 [&](const FITCC_LAB_ATOM& in) { return in.atom_id == atom_id; }))
                    atoms.push_back(entry.first);
            }
        }
        for (std::size_t j = k; j < counted.size(); ++j)
            if (counted[j].first == key)
                atoms.push_back(counted[j].second);
        m_work += atoms.size();
        if (m_rule->admits(m_device, m_design, columns[k].first, columns[k].second, atoms, refusal))
            continue;
        // The units named are those already in the first column that refuses, once for each atom
        // they have there, so a unit can appear more than once. Later columns are not asked.
        if (culprits != nullptr && held != m_lab.end())
            for (const auto& entry : held->second)
                culprits->push_back(entry.second);
        return false;
    }
    return true;
}

void FITCC_PLACER::lab_add(const FITCC_SITES& sites, int unit)
{
    std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
    counted_atoms(sites, counted, nullptr);
    for (const auto& [key, atom] : counted)
        m_lab[key].emplace_back(atom, unit);
}

// Finds the entries by counting the same sites again, so it must be given the sites that were
// passed to lab_add. Matching on both unit and atom id leaves the other entries of the column in
// place.
void FITCC_PLACER::lab_remove(const FITCC_SITES& sites, int unit)
{
    std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
    counted_atoms(sites, counted, nullptr);
    for (const auto& [key, atom] : counted) {
        std::vector<std::pair<FITCC_LAB_ATOM, int>>& held = m_lab[key];
        const int atom_id = atom.atom_id;
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&](const auto& entry) { return entry.second == unit && entry.first.atom_id == atom_id; }),
                   held.end());
    }
}

// Takes for each register the first site of the column that is legal and within its binding. Two
// registers may get the same site and one without a site is left out, so this is no layout; it
// stands in for one where the LAB rule only needs to know which registers the column would hold.
FITCC_SITES FITCC_PLACER::group_reservation(const FITCC_UNIT& unit, int anchor) const
{
    FITCC_SITES sites;
    const std::vector<int> column = column_of(anchor);
    for (const int reg : unit.cells)
        for (const int index : column)
            if (legal_at(reg, index) && binding_holds(reg, index)) {
                sites.emplace_back(reg, index);
                break;
            }
    return sites;
}

std::vector<int> FITCC_PLACER::column_of(int anchor) const
{
    std::vector<int> column;
    for_each_in_column(anchor, [&](int index) { column.push_back(index); });
    return column;
}

// Assigns the registers of one or more groups to different sites of a column by bipartite matching
// with augmenting paths. A plain first-fit could fail where a solution exists: if A may take
// positions 0 and 1 but B only 0, A first gets 0 and is then moved to 1 to make room for B. With
// `sites` null the call only tells whether such an assignment exists.
bool FITCC_PLACER::lay_out_column(int anchor, const std::vector<const FITCC_UNIT*>& groups, bool free, FITCC_SITES* sites,
                    FITCC_LAYOUT_FAILURE* failure) const
{
    const std::vector<int> column = column_of(anchor);
    std::vector<int> registers;
    for (const FITCC_UNIT* group : groups)
        registers.insert(registers.end(), group->cells.begin(), group->cells.end());
    m_work += registers.size() * column.size();
    // allowed[r]: the column positions register r may take.
    std::vector<std::vector<int>> allowed(registers.size());
    for (std::size_t r = 0; r < registers.size(); ++r)
        for (std::size_t position = 0; position < column.size(); ++position) {
            const int index = column[position];
            if ((!free || is_free(index)) && legal_at(registers[r], index) && binding_holds(registers[r], index))
                allowed[r].push_back(static_cast<int>(position));
        }
    std::vector<int> site_of(registers.size(), -1);      // by register: its column position
    std::vector<int> register_at(column.size(), -1);     // by column position: its register
    std::vector<char> fixed(registers.size(), 0);
    std::vector<char> visited(column.size(), 0);
    // Gives register r a position, moving the current holder elsewhere when that is possible and
    // the holder is not fixed. `visited` marks the positions tried in this search, which bounds
    // the recursion and keeps it from going round in circles.
    const std::function<bool(std::size_t)> augment = [&](std::size_t r) {
        for (const int position : allowed[r]) {
            const auto at = static_cast<std::size_t>(position);
            if (visited[at] != 0)
                continue;
            visited[at] = 1;
            const int holder = register_at[at];
            if (holder < 0 || (fixed[static_cast<std::size_t>(holder)] == 0 && augment(static_cast<std::size_t>(holder)))) {
                register_at[at] = static_cast<int>(r);
                site_of[r] = position;
                return true;
            }
        }
        return false;
    };
    // A matching of the registers not fixed, from scratch: the first register left out, or -1.
    const auto unmatched = [&]() {
        // Fixed registers keep their positions; all others are released and matched anew.
        for (std::size_t r = 0; r < registers.size(); ++r)
            if (fixed[r] == 0 && site_of[r] >= 0) {
                register_at[static_cast<std::size_t>(site_of[r])] = -1;
                site_of[r] = -1;
            }
        for (std::size_t r = 0; r < registers.size(); ++r) {
            if (fixed[r] != 0)
                continue;
            // Each register starts its own search, so the marks of the one before must be cleared,
            // or positions still open to this register would be passed over.
            std::fill(visited.begin(), visited.end(), 0);
            if (!augment(r))
                return static_cast<int>(r);
        }
        return -1;
    };
    if (const int left = unmatched(); left >= 0) {
        if (failure != nullptr) {
            const FMAIN_LOCKED_CONSTRAINT* binding = m_binding[static_cast<std::size_t>(registers[static_cast<std::size_t>(left)])];
            *failure = {registers[static_cast<std::size_t>(left)], binding != nullptr && binding->is_specified_exactly(),
                        static_cast<std::size_t>(left)};
        }
        return false;
    }
    if (sites == nullptr)
        return true;
    const auto inside = [&](const FMAIN_LOCKED_CONSTRAINT* locked, int index) {
        int x = 0;
        int y = 0;
        int z = 0;
        return locked != nullptr && locked->is_specified_exactly() && location_of(index, x, y, z) &&
               locked->contains(FMAIN_LOCKED_CONSTRAINT(x, y, z));
    };
    // Register r at column position `position`, if the others still find sites: else as it was.
    const auto settle = [&](std::size_t r, int position) {
        const auto at = static_cast<std::size_t>(position);
        if (register_at[at] >= 0 && fixed[static_cast<std::size_t>(register_at[at])] != 0)
            return false;
        // Both links of the old assignment are cut before the new one is written, so site_of and
        // register_at go on agreeing with each other.
        if (site_of[r] >= 0)
            register_at[static_cast<std::size_t>(site_of[r])] = -1;
        if (register_at[at] >= 0)
            site_of[static_cast<std::size_t>(register_at[at])] = -1;
        register_at[at] = static_cast<int>(r);
        site_of[r] = position;
        fixed[r] = 1;
        if (unmatched() < 0)
            return true;
        // The other registers could not be matched with r here. A full matching existed before the
        // attempt, so releasing r and matching again must succeed.
        fixed[r] = 0;
        const bool restored = unmatched() < 0;
        HALVARDT_ASSERT(restored);
        return false;
    };
    // First each register at its exact preference, then the rest at the first sites that
    // leave the others a matching.
    for (std::size_t r = 0; r < registers.size(); ++r)
        for (const int position : allowed[r])
            if (inside(m_preference[static_cast<std::size_t>(registers[r])], column[static_cast<std::size_t>(position)]) &&
                settle(r, position))
                break;
    // A full matching exists at this point, so each register has at least one position that
    // settles, and all are fixed when the loop ends. Taking them in order gives the lowest
    // positions to the earlier registers. In the example of A {0, 1} and B {0}, A is refused 0,
    // settles at 1, and B then gets 0.
    for (std::size_t r = 0; r < registers.size(); ++r)
        for (std::size_t k = 0; fixed[r] == 0 && k < allowed[r].size(); ++k)
            settle(r, allowed[r][k]);
    sites->clear();
    for (std::size_t r = 0; r < registers.size(); ++r)
        sites->emplace_back(registers[r], column[static_cast<std::size_t>(site_of[r])]);
    return true;
}

bool FITCC_PLACER::lay_out_group(const FITCC_UNIT& unit, int anchor, bool free, FITCC_SITES& sites, FITCC_LAYOUT_FAILURE* failure) const
{
    return lay_out_column(anchor, {&unit}, free, &sites, failure);
}

// A group chooses among the free sites of its column, while the sites of any other unit follow
// from the anchor and are tested for being free afterwards.
bool FITCC_PLACER::lay_out_free(const FITCC_UNIT& unit, int anchor, FITCC_SITES& sites) const
{
    if (unit.kind == FITCC_UNIT_GROUP)
        return lay_out_group(unit, anchor, true, sites, nullptr);
    return lay_out_fixed(unit, anchor, sites, nullptr) &&
           std::all_of(sites.begin(), sites.end(), [&](const auto& site) { return is_free(site.second); });
}

// Sums over the members twice the weight for a site inside the preference, or the weight once when
// a preference that is not a region is missed but its column is met. With weight 3, the preferred
// site gives 6, another site of that column 3, and another column 0.
int FITCC_PLACER::rank(const FITCC_SITES& sites) const
{
    int score = 0;
    for (const auto& [atom_id, index] : sites) {
        const FMAIN_LOCKED_CONSTRAINT* preference = m_preference[static_cast<std::size_t>(atom_id)];
        int x = 0;
        int y = 0;
        int z = 0;
        if (preference == nullptr || !location_of(index, x, y, z))
            continue;
        const int weight = m_preference_weight[static_cast<std::size_t>(atom_id)];
        if (preference->contains(FMAIN_LOCKED_CONSTRAINT(x, y, z)))
            score += 2 * weight;
        else if (!preference->is_region() && preference->get_x() == x && preference->get_y() == y)
            score += weight;
    }
    return score;
}

// Judges the unit by its first candidate only. Without a rule the answer is false; with a rule but
// no candidates it is true, so the unit is treated as one the rule may count.
bool FITCC_PLACER::counted_by_rule(const FITCC_UNIT& unit) const
{
    if (m_rule == nullptr || unit.candidates.empty())
        return m_rule != nullptr;
    FITCC_SITES sites;
    if (unit.kind == FITCC_UNIT_GROUP)
        sites = group_reservation(unit, unit.candidates.front());
    else
        lay_out_fixed(unit, unit.candidates.front(), sites, nullptr);
    std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
    counted_atoms(sites, counted, nullptr);
    return !counted.empty();
}

// Built on the first call and kept by m_areas, which owns it.
const FITCC_GRID_AREAS& FITCC_PLACER::areas()
{
    if (m_areas == nullptr)
        m_areas.reset(new FITCC_GRID_AREAS(m_device));
    return *m_areas;
}

namespace {

// The key of a single atom or pair by its members' types, modes and signatures under the rule,
// with each member's binding location when `with_binding`.
std::string unit_key(const FITCC_DESIGN& design, const FITCC_LAB_RULE* rule, const FITCC_UNIT& unit,
                     const std::vector<const FMAIN_LOCKED_CONSTRAINT*>& bindings, bool with_binding)
{
    // An empty key means that the unit shares its results with no other. Chains and groups get
    // none, nor does a unit without a pivot when the bindings are part of the key.
    if ((with_binding && unit.pivot < 0) || (unit.kind != FITCC_UNIT_SINGLE && unit.kind != FITCC_UNIT_PAIR))
        return std::string();
    std::string key = std::to_string(static_cast<int>(unit.kind));
    for (const int member : unit.members) {
        const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(member);
        const FMAIN_LOCKED_CONSTRAINT* binding = bindings[static_cast<std::size_t>(member)];
        key += "|" + std::to_string(static_cast<int>(atom->get_atom_type())) + ":" +
               std::to_string(atom->is_modal() ? static_cast<int>(atom->get_mode()) : -1) + ":" +
               (member == unit.pivot ? "p" : "") +
               (!with_binding ? std::string() : binding == nullptr ? std::string("-") : binding->get_descriptive_string()) +
               ":" + (rule == nullptr ? std::string() : rule->signature(design, member));
    }
    return key;
}

}  // namespace

std::string FITCC_PLACER::candidate_class(const FITCC_UNIT& unit) const
{
    return unit_key(m_design, m_rule, unit, m_binding, true);
}

std::string FITCC_PLACER::candidate_shape(const FITCC_UNIT& unit) const
{
    return unit_key(m_design, m_rule, unit, m_binding, false);
}

// Passes no rule, so the signatures stay out of the key. The layouts kept under it are found
// without asking the LAB rule, and units that differ only in signature can share them.
std::string FITCC_PLACER::candidate_layouts(const FITCC_UNIT& unit) const
{
    return unit_key(m_design, nullptr, unit, m_binding, true);
}

// Collects the anchors that put the pivot inside its binding and the whole unit on legal sites
// that the LAB rule accepts, without regard to what is free. The unit needs a pivot with a
// binding, as both are used unchecked. If no anchor is left it posts one error that explains why
// and returns false. With ranked_here the anchors are ordered by preference at once; without it
// that is left to rank_by_preferences.
bool FITCC_PLACER::find_candidates(FITCC_UNIT& unit, bool ranked_here)
{
    const FMAIN_LOCKED_CONSTRAINT& binding = *m_binding[static_cast<std::size_t>(unit.pivot)];
    const CDB_ATOM_NODE& pivot = *m_design.get_cdb_atom_node(unit.pivot);
    bool any = false;
    bool any_legal = false;
    FITCC_LAYOUT_FAILURE worst;  // of the layout that places the most members
    bool failed = false;
    std::vector<std::tuple<int, int, int>> ranked;  // (-rank, sites other units prefer, anchor)
    std::unordered_set<int> seen;
    FITCC_SITES sites;
    bool refused_by_lab = false;
    std::string lab_refusal;
    // Whether the rule admits the unit alone at `anchor`, asked once a place for its shape.
    const std::uint64_t shape = shape_id(unit);
    const auto admitted_alone = [&](int anchor) {
        // The shape fills the upper half and the anchor the lower: shape 3 at anchor 17 gives
        // 0x0000000300000011. Shape 0 is not remembered.
        const std::uint64_t key = (shape << 32) | static_cast<std::uint32_t>(anchor);
        if (shape != 0 && m_admitted_alone.count(key) != 0)
            return true;
        // Except for a group, this reads the shared `sites`, which must hold the layout for this
        // very anchor. lab_admits also counts what m_lab holds in the column, so the answer is
        // about the unit alone only while nothing is recorded there.
        if (!lab_admits(unit.kind == FITCC_UNIT_GROUP ? group_reservation(unit, anchor) : sites, nullptr, &lab_refusal))
            return false;
        // Only acceptances are remembered, since a refusal has to be asked again to fill in its
        // text. The size limit bounds the memory; past it the rule is simply asked each time.
        if (shape != 0 && m_admitted_alone.size() < 4 * static_cast<std::size_t>(m_locations))
            m_admitted_alone.insert(key);
        return true;
    };
    // A unit of a layout class asks the rule only at the anchors its class lays out at, found once
    // for every class that shares them; with none left the scan below reports why.
    const std::string layouts = ranked_here ? std::string() : candidate_layouts(unit);
    if (!layouts.empty()) {
        std::vector<int> order;  // the members as lay_out_fixed lays them
        for (std::size_t i = 0; i < unit.cells.size(); ++i) {
            order.push_back(unit.cells[i]);
            if (i < unit.regs.size() && unit.regs[i] >= 0)
                order.push_back(unit.regs[i]);
        }
        for (const FITCC_CLASS_LAYOUT& layout : class_layouts(unit, layouts)) {
            if (layout.indices.size() != order.size())
                continue;
            sites.clear();
            int wanted = 0;
            for (std::size_t k = 0; k < order.size(); ++k) {
                // A stored layout has only location indices, found for whichever unit of the class
                // came first. They are joined to this unit's own atoms by position, which is why
                // `order` must follow lay_out_fixed.
                sites.emplace_back(order[k], layout.indices[k]);
                wanted += m_wanted[static_cast<std::size_t>(layout.indices[k])];
            }
            if (admitted_alone(layout.anchor))
                ranked.emplace_back(0, wanted, layout.anchor);
        }
        if (!ranked.empty()) {
            std::sort(ranked.begin(), ranked.end());
            for (const auto& [score, wanted, anchor] : ranked)
                unit.candidates.push_back(anchor);
            return true;
        }
        seen.clear();
        sites.clear();
        lab_refusal.clear();
    }
    for_each_inside(binding, [&](int index) {
        any = true;
        if (!legal_at(unit.pivot, index))
            return;
        any_legal = true;
        // Several indices inside the binding can lead to one anchor, as all those of a column do
        // for a group; `seen` below lets each be laid out once.
        const int anchor =
            unit.kind == FITCC_UNIT_GROUP ? column_anchor_of(index) : anchor_for(unit, unit.pivot, index);
        FITCC_LAYOUT_FAILURE failure;
        if (anchor < 0) {
            failure = {unit.cells.size() > 1 ? unit.cells.front() : unit.pivot, false, 0};
            // The failure that got furthest is kept, and the earlier one on a tie. With failures
            // after 1, 3 and 3 members, the first of the two with 3 is reported.
            if (!failed || failure.placed > worst.placed)
                worst = failure;
            failed = true;
            return;
        }
        if (!seen.insert(anchor).second)
            return;
        // Once the unit has a candidate, a failure is no longer reported: a chain whose
        // layout runs out of places is dropped without laying it out.
        if (!ranked.empty() && chain_cannot_start(unit, anchor, false))
            return;
        const bool fits = unit.kind == FITCC_UNIT_GROUP ? lay_out_group(unit, anchor, false, sites, &failure)
                                                        : lay_out_fixed(unit, anchor, sites, &failure);
        // A place where the unit alone breaks a limit of its LAB holds it in no layout.
        if (fits && !admitted_alone(anchor)) {
            refused_by_lab = true;
            return;
        }
        if (fits) {
            int wanted = 0;
            for (const auto& site : sites)
                wanted += m_wanted[static_cast<std::size_t>(site.second)];
            ranked.emplace_back(ranked_here ? -rank(sites) : 0, wanted, anchor);
        } else if (!failed || failure.placed > worst.placed) {
            worst = failure;
            failed = true;
        }
    });
    if (!ranked.empty()) {
        std::sort(ranked.begin(), ranked.end());
        for (const auto& [score, wanted, anchor] : ranked)
            unit.candidates.push_back(anchor);
        return true;
    }
    // The tests run in this order because each message holds only if the earlier causes are
    // excluded. The LAB is blamed only when every layout tried was complete, so that a unit which
    // mostly fails to fit is reported for that instead.
    if (refused_by_lab && !failed) {
        post_placement_error(FITCC_LOCATION_BREAKS_UNIT_ID,
                             "Can't place node \"%1!s!\" at location %2!s!: its LAB cannot hold it there together "
                             "with the rest of its unit (%3!s!)/EFITCC_LOCATION_BREAKS_UNIT",
                             name(unit.pivot), binding.get_descriptive_string(), lab_refusal);
    } else if (!any) {
        post_location_missing(m_design, pivot, binding);
    } else if (!any_legal) {
        // The binding of another member stands in the way. If either of the two locations is not
        // exact, no single pair of sites is at fault, so the message speaks of no layout at all;
        // with two exact locations the next branch names them as contradicting each other.
        post_location_illegal(m_design, pivot, binding);
    } else if (worst.against_binding && worst.member >= 0 && m_binding[static_cast<std::size_t>(worst.member)] != nullptr &&
               !(binding.is_specified_exactly() && m_binding[static_cast<std::size_t>(worst.member)]->is_specified_exactly())) {
        post_placement_error(FITCC_LOCATION_BREAKS_UNIT_ID,
                             "Can't place node \"%1!s!\" at location %2!s!: no layout of its logic element or carry "
                             "chain holds it together with node \"%3!s!\" at location %4!s!/EFITCC_LOCATION_BREAKS_UNIT",
                             name(worst.member), m_binding[static_cast<std::size_t>(worst.member)]->get_descriptive_string(),
                             name(unit.pivot), binding.get_descriptive_string());
    } else if (worst.against_binding && worst.member >= 0 && m_binding[static_cast<std::size_t>(worst.member)] != nullptr) {
        post_placement_error(FITCC_LOCATION_BREAKS_UNIT_ID,
                             "Can't place node \"%1!s!\" at location %2!s!: it must stay with node \"%3!s!\" "
                             "of its logic element or carry chain, which is placed at location "
                             "%4!s!/EFITCC_LOCATION_BREAKS_UNIT",
                             name(worst.member), m_binding[static_cast<std::size_t>(worst.member)]->get_descriptive_string(),
                             name(unit.pivot), binding.get_descriptive_string());
    } else {
        post_placement_error(FITCC_LOCATION_BREAKS_UNIT_ID,
                             "Can't place node \"%1!s!\" at location %2!s!: node \"%3!s!\", which must stay with "
                             "it in its logic element or carry chain, finds no free location there that can "
                             "take it/EFITCC_LOCATION_BREAKS_UNIT",
                             name(unit.pivot), binding.get_descriptive_string(),
                             name(worst.member >= 0 ? worst.member : unit.pivot));
    }
    return false;
}

// Fills the entry for the key on its first use and returns it as it is afterwards. An empty result
// is kept too, so a class that fits nowhere is scanned only once here. The key must come from
// candidate_layouts for this unit, since the pivot's binding is what decides the places scanned.
const std::vector<FITCC_PLACER::FITCC_CLASS_LAYOUT>& FITCC_PLACER::class_layouts(const FITCC_UNIT& unit, const std::string& key)
{
    const auto [found, fresh] = m_layouts_of.try_emplace(key);
    std::vector<FITCC_CLASS_LAYOUT>& layouts = found->second;
    if (!fresh)
        return layouts;
    // Every anchor the pivot's binding location gives where the unit lays out, once, as the scan
    // of find_candidates meets them.
    std::unordered_set<int> seen;
    FITCC_SITES sites;
    for_each_inside(*m_binding[static_cast<std::size_t>(unit.pivot)], [&](int index) {
        if (!legal_at(unit.pivot, index))
            return;
        const int anchor = anchor_for(unit, unit.pivot, index);
        if (anchor < 0 || !seen.insert(anchor).second || !lay_out_fixed(unit, anchor, sites, nullptr))
            return;
        FITCC_CLASS_LAYOUT layout{anchor, {}};
        for (const auto& site : sites)
            layout.indices.push_back(site.second);
        layouts.push_back(std::move(layout));
    });
    return layouts;
}

// Moves the candidates that meet a preference to the front and returns false, or returns true and
// leaves the list alone when no candidate gains from one. `sorted` must hold the same anchors as
// unit.candidates in ascending order, because it is searched by bisection. The unit must be an
// element of m_units, as its index is taken from its address.
bool FITCC_PLACER::rank_by_preferences(FITCC_UNIT& unit, const std::vector<int>& sorted)
{
    if (!unit.any_preference)
        return true;
    // The anchors that put a member inside its preference, or in the column of one that is not
    // a region: no other anchor ranks above none.
    std::size_t span = 0;
    // An estimate of the places to visit, with a flat 32 for the column of a preference that is
    // not a region. If it reaches the number of candidates, ranking all of them is no dearer: a
    // span of 33 takes a list of 20 whole, but searches around the preferences for a list of 5000.
    for (const int member : unit.members)
        if (const FMAIN_LOCKED_CONSTRAINT* preference = m_preference[static_cast<std::size_t>(member)]; preference != nullptr)
            span += static_cast<std::size_t>(extent(*preference)) + (preference->is_region() ? 0 : 32);
    std::vector<int> near;
    if (span >= sorted.size()) {
        near = sorted;
    } else {
        const auto keep = [&](int member, int index) {
            const int anchor = anchor_for(unit, member, index);
            if (anchor >= 0 && std::binary_search(sorted.begin(), sorted.end(), anchor))
                near.push_back(anchor);
        };
        for (const int member : unit.members) {
            const FMAIN_LOCKED_CONSTRAINT* preference = m_preference[static_cast<std::size_t>(member)];
            if (preference == nullptr)
                continue;
            for_each_inside(*preference, [&](int index) { keep(member, index); });
            if (!preference->is_region())
                if (const int column = column_anchor(preference->get_x(), preference->get_y()); column >= 0)
                    for_each_in_column(column, [&](int index) { keep(member, index); });
        }
        // Two members can lead to the same anchor. A duplicate would be ranked twice and then
        // stand twice in `first`, while the candidate list has it once.
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
    }
    m_work += span + near.size();
    std::vector<std::tuple<int, int, int>> ranked;  // (-rank, sites other units prefer, anchor)
    FITCC_SITES sites;
    for (const int anchor : near) {
        lay_out_fixed(unit, anchor, sites, nullptr);
        const int score = rank(sites);
        if (score <= 0)
            continue;
        int wanted = 0;
        for (const auto& site : sites)
            wanted += m_wanted[static_cast<std::size_t>(site.second)];
        ranked.emplace_back(-score, wanted, anchor);
    }
    if (ranked.empty())
        return true;
    std::sort(ranked.begin(), ranked.end());
    std::vector<int> first;
    for (const auto& entry : ranked)
        first.push_back(std::get<2>(entry));
    // The others follow in their order (in place: each looked up by its mark of this ranking).
    if (m_ranked_mark.size() != static_cast<std::size_t>(m_locations))
        m_ranked_mark.assign(static_cast<std::size_t>(m_locations), 0);
    // Raising the number makes all marks of earlier rankings stale, so the array needs no clearing
    // between units.
    ++m_rankings;
    for (const int anchor : first)
        m_ranked_mark[static_cast<std::size_t>(anchor)] = m_rankings;
    std::vector<int>& candidates = unit.candidates;
    const auto others_end = std::remove_if(candidates.begin(), candidates.end(), [&](int anchor) {
        return m_ranked_mark[static_cast<std::size_t>(anchor)] == m_rankings;
    });
    HALVARDT_ASSERT(static_cast<std::size_t>(candidates.end() - others_end) == first.size());
    // The others were packed to the front in their old order and now move to the end, which opens
    // the gap for the preferred ones. With candidates {4, 7, 9, 12} and 9 preferred, 4, 7, 12 are
    // packed, shifted right by one, and 9 is written first. The ranges overlap to the right, so
    // the move has to run from the back.
    std::move_backward(candidates.begin(), others_end, candidates.end());
    std::copy(first.begin(), first.end(), candidates.begin());
    // The number of candidates at the front of the list that meet a preference.
    m_preferred_of[static_cast<std::size_t>(&unit - m_units.data())] = ranked.size();
    return false;
}

// The lowest sub-location with a valid index stands for the whole column. Sub-location numbers may
// begin with gaps, so the count only tells whether the column has any, and the search goes on up
// to a fixed limit of 262144.
int FITCC_PLACER::column_anchor(int x, int y) const
{
    for (int sub = 0, count = m_device.get_num_sub_locations(x, y); count > 0 && sub < (1 << 18); ++sub)
        if (const int index = m_device.get_location_index(x, y, sub); index >= 0)
            return index;
    return -1;
}

// Every index of a column gives the same result, which lets callers recognise a column they have
// already handled. The index must be a location of the device.
int FITCC_PLACER::column_anchor_of(int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    location_of(index, x, y, z);
    return column_anchor(x, y);
}

}  // namespace fitcc_placement
