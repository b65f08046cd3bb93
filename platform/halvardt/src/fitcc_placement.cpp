#include "fitcc_placement.h"
#include "fitcc_grid_span.h"
#include "fitcc_lab_rule.h"
#include "fitcc_location_check.h"
#include "halvardt_internal_error.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

enum FITCC_PLACEMENT_MSG_ID : unsigned int
{
    FITCC_LOCATION_DOES_NOT_EXIST_ID = 298001,
    FITCC_LOCATION_ILLEGAL_FOR_NODE_ID = 298002,
    FITCC_LOCATION_ASSIGNED_TWICE_ID = 298003,
    FITCC_LOCATION_BREAKS_UNIT_ID = 298004,
    FITCC_PLACEMENT_SEARCH_ABANDONED_ID = 298006,
    FITCC_PLACEMENT_OUT_OF_MEMORY_ID = 298007,
    FITCC_NODE_NOT_PLACED_ID = 298008,
};

// The most work (candidates checked, sites laid out, LABs asked, matching steps) the placement
// spends before it gives up.
constexpr std::size_t FITCC_SEARCH_WORK_LIMIT = 50000000;
// The most units without a binding location that join the search of the constrained ones.
constexpr int FITCC_PROMOTION_LIMIT = 64;
// The most work one pass over the units without a binding location spends (beside a share for
// each unit) before the unit it got deepest to joins the constrained ones: that pass takes the
// sites one after the other, so a set whose LABs cannot take its units together is settled by
// the constrained search, which propagates, rather than by trying every order of equal sites.
constexpr std::size_t FITCC_FREE_PASS_WORK = 2000000;
constexpr std::size_t FITCC_FREE_PASS_WORK_PER_UNIT = 64;

template <class... ARGS>
void post_placement_error(FITCC_PLACEMENT_MSG_ID id, const char* text, const ARGS&... args)
{
    MSG_E message;
    message.fill_args(text, args...);
    message.set_id(id);
    message.post();
}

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

// A location with a negative coordinate or a sub-location below -1 is none of the device's; a
// region's bound of -1 is open, any other negative bound leaves it none.
bool names_no_location(const FMAIN_LOCKED_CONSTRAINT& locked)
{
    if (locked.is_region())
        return std::min({locked.get_x_min(), locked.get_y_min(), locked.get_x_max(), locked.get_y_max()}) < -1;
    return locked.get_x() < 0 || locked.get_y() < 0 || locked.get_sub_location() < -1;
}

const FMAIN_CONSTRAINT_SOURCE& user_source()
{
    static const FMAIN_CONSTRAINT_SOURCE source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    return source;
}

constexpr auto FITCC_FF_DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr auto FITCC_CARRY_IN = static_cast<DB_INPUT_PORT_TYPE>(2);
constexpr auto FITCC_CARRY_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);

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
    // Calls `visit(index)` for each location inside `locked`, in location index order.
    template <class VISIT>
    void for_each_inside(const FITCC_DEVICE& device, const FMAIN_LOCKED_CONSTRAINT& locked, VISIT visit) const
    {
        std::vector<int> inside;
        in_span(device, locked, [&](int index) {
            inside.push_back(index);
            return true;
        });
        std::sort(inside.begin(), inside.end());
        for (const int index : inside)
            if (holds(device, locked, index))
                visit(index);
    }
    // Whether a location of the device lies inside `locked`.
    bool holds_a_location(const FITCC_DEVICE& device, const FMAIN_LOCKED_CONSTRAINT& locked) const
    {
        bool any = false;
        in_span(device, locked, [&](int index) {
            any = holds(device, locked, index);
            return !any;
        });
        return any;
    }

private:
    // Calls `visit(index)` for the locations in the columns of the grid span of `locked` while
    // it answers true.
    template <class VISIT>
    void in_span(const FITCC_DEVICE& device, const FMAIN_LOCKED_CONSTRAINT& locked, VISIT visit) const
    {
        FITCC_GRID_SPAN span{};
        if (m_by_column.empty() || names_no_location(locked) || !fitcc_grid_span(locked, device.get_nx(), device.get_ny(), span))
            return;
        for (int x = span.x_min; x <= span.x_max; ++x)
            for (auto at = std::lower_bound(m_by_column.begin(), m_by_column.end(), ENTRY{x, span.y_min, INT_MIN});
                 at != m_by_column.end() && at->x == x && at->y <= span.y_max; ++at)
                if (!visit(at->index))
                    return;
    }
    static bool holds(const FITCC_DEVICE& device, const FMAIN_LOCKED_CONSTRAINT& locked, int index)
    {
        int x = 0;
        int y = 0;
        int z = 0;
        device.get_location(index, x, y, z);
        return locked.contains(FMAIN_LOCKED_CONSTRAINT(x, y, z));
    }

    struct ENTRY
    {
        int x;
        int y;
        int index;
        bool operator<(const ENTRY& other) const { return std::tie(x, y, index) < std::tie(other.x, other.y, other.index); }
    };
    std::vector<ENTRY> m_by_column;
};

enum FITCC_UNIT_KIND
{
    FITCC_UNIT_SINGLE,
    FITCC_UNIT_PAIR,
    FITCC_UNIT_CHAIN,
    FITCC_UNIT_GROUP,
};

struct FITCC_UNIT
{
    FITCC_UNIT_KIND kind = FITCC_UNIT_SINGLE;
    // A single atom, a pair's or chain's cells (each with its register or -1), a group's
    // registers (no registers beside them).
    std::vector<int> cells;
    std::vector<int> regs;
    std::vector<int> members;  // each cell, then its register
    int pivot = -1;            // the member whose binding location gives the candidates; -1: none binds
    bool user_preference = false;  // a member has a preference of the user's source
    bool any_preference = false;
    std::vector<int> candidates;   // anchors, best-ranked first (a group's: a location of its column)
};

// Why a layout failed: the member, and whether its binding location does not hold it (else it
// has no location that can take it); `placed` members had theirs.
struct FITCC_LAYOUT_FAILURE
{
    int member = -1;
    bool against_binding = false;
    std::size_t placed = 0;
};

using FITCC_SITES = std::vector<std::pair<int, int>>;  // (atom id, location index)

// The design's units, with the rule of which user locations bind them.
class FITCC_UNITS
{
public:
    FITCC_UNITS(const FITCC_DESIGN& design, const FITCC_DEVICE* device) : m_design(design), m_grid(device) {}

    // Whether the location leaves an atom every place of the device: a region open on every
    // side, or one over the whole grid.
    bool holds_the_whole_device(const FMAIN_LOCKED_CONSTRAINT& locked) const
    {
        if (!locked.is_region())
            return false;
        if (locked.get_x_min() == -1 && locked.get_y_min() == -1 && locked.get_x_max() == -1 && locked.get_y_max() == -1)
            return true;
        FITCC_GRID_SPAN span{};
        return m_grid != nullptr && !names_no_location(locked) && locked.get_x_min() <= 0 && locked.get_y_min() <= 0 &&
               fitcc_grid_span(locked, m_grid->get_nx(), m_grid->get_ny(), span) && span.x_max == m_grid->get_nx() - 1 &&
               span.y_max == m_grid->get_ny() - 1;
    }

    // The member's user location when it binds: a lone atom's always, a member's of a unit of
    // several atoms only when the user assigned it through the design (not the builder's, nor one
    // a fit carried to it); else null.  A location that leaves the atom every place of the
    // device binds nothing.
    const FMAIN_LOCKED_CONSTRAINT* binding_location(const FITCC_UNIT& unit, int member) const
    {
        const FMAIN_LOCKED_CONSTRAINT* user = m_design.get_atom_location_constraint(member)->get_locked_constraint(user_source());
        return user != nullptr && !holds_the_whole_device(*user) && (unit.members.size() == 1 || m_design.user_location_binds(member))
                   ? user
                   : nullptr;
    }

    // By atom id (after build_units): whether the atom's user location binds.
    std::vector<char> binding_user_locations() const
    {
        std::vector<char> binds(m_unit_of.size(), 0);
        for (const FITCC_UNIT& unit : m_units)
            for (const int member : unit.members)
                binds[static_cast<std::size_t>(member)] = binding_location(unit, member) != nullptr ? 1 : 0;
        return binds;
    }


    int unit_of(int atom_id) const
    {
        return atom_id < 0 || atom_id >= static_cast<int>(m_unit_of.size()) ? -1 : m_unit_of[static_cast<std::size_t>(atom_id)];
    }

    static const CDB_ATOM_NODE* next_in_chain(const CDB_ATOM_NODE* cell)
    {
        const CDB_ATOM_OTERM* carry_out = cell->get_output_term_by_type(FITCC_CARRY_OUT);
        const CDB_ATOM_ITERM* next = carry_out == nullptr || !carry_out->has_fanout(1) ? nullptr : carry_out->get_first_fanout(1);
        const CDB_ATOM_NODE* atom = next == nullptr ? nullptr : next->get_my_node();
        return atom != nullptr && atom->is_lcell_comb() ? atom : nullptr;
    }

    void add_unit(FITCC_UNIT unit)
    {
        for (std::size_t i = 0; i < unit.cells.size(); ++i) {
            unit.members.push_back(unit.cells[i]);
            if (i < unit.regs.size() && unit.regs[i] >= 0)
                unit.members.push_back(unit.regs[i]);
        }
        for (const int member : unit.members)
            m_unit_of[static_cast<std::size_t>(member)] = static_cast<int>(m_units.size());
        m_units.push_back(std::move(unit));
    }

    void build_units()
    {
        const int max_id = m_design.get_max_atom_id(false);
        m_unit_of.assign(static_cast<std::size_t>(max_id + 1), -1);
        std::vector<int> partner(static_cast<std::size_t>(max_id + 1), -1);
        for (int id = 0; id <= max_id; ++id) {
            const CDB_ATOM_NODE* reg = m_design.get_cdb_atom_node(id);
            if (reg == nullptr || !reg->is_ff())
                continue;
            const CDB_ATOM_ITERM* data = reg->get_input_term_by_type(FITCC_FF_DATA);
            const CDB_ATOM_OTERM* source = data == nullptr ? nullptr : data->get_source(1);
            const CDB_ATOM_NODE* cell = source == nullptr ? nullptr : source->get_my_node();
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
            const CDB_ATOM_ITERM* carry_in = start->get_input_term_by_type(FITCC_CARRY_IN);
            if (carry_in != nullptr && carry_in->is_connected(1) && !carry_in->is_vcc_or_gnd())
                continue;
            FITCC_UNIT unit;
            unit.kind = FITCC_UNIT_CHAIN;
            for (const CDB_ATOM_NODE* cell = start; cell != nullptr && m_unit_of[static_cast<std::size_t>(cell->get_id())] < 0;
                 cell = next_in_chain(cell)) {
                unit.cells.push_back(cell->get_id());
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
                if (atom != nullptr && atom->is_ff() && partner[static_cast<std::size_t>(id)] < 0 &&
                    m_unit_of[static_cast<std::size_t>(id)] == -1 &&
                    std::find(registers.begin(), registers.end(), id) == registers.end())
                    registers.push_back(id);
            }
            for (const int id : registers)
                m_unit_of[static_cast<std::size_t>(id)] = -3;  // taken by this group
            if (!registers.empty())
                groups.push_back(std::move(registers));
        }
        std::size_t next_chain = 0;
        std::size_t next_group = 0;
        std::sort(groups.begin(), groups.end());
        for (int id = 0; id <= max_id; ++id) {
            if (m_design.get_cdb_atom_node(id) == nullptr)
                continue;
            const int taken = m_unit_of[static_cast<std::size_t>(id)];
            if (next_chain < chains.size() && chains[next_chain].cells.front() == id) {
                add_unit(std::move(chains[next_chain++]));
            } else if (next_group < groups.size() && groups[next_group].front() == id) {
                FITCC_UNIT unit;
                unit.kind = FITCC_UNIT_GROUP;
                unit.cells = std::move(groups[next_group++]);
                add_unit(std::move(unit));
            } else if (taken == -1) {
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

protected:
    const FITCC_DESIGN& m_design;
    const FITCC_DEVICE* m_grid;  // null: no region holds the whole device unless open on every side
    std::vector<FITCC_UNIT> m_units;
    std::vector<int> m_unit_of;  // by atom id
};

class FITCC_PLACER : private FITCC_UNITS
{
public:
    FITCC_PLACER(const FITCC_DESIGN& design, const FITCC_DEVICE& device)
        : FITCC_UNITS(design, &device), m_device(device), m_locations(static_cast<int>(device.get_location_count()))
    {
    }

    bool run()
    {
        build_units();
        read_constraints();
        m_holder.assign(static_cast<std::size_t>(m_locations), -1);
        // The sites the other units' exact preferences name: a constrained unit takes them last.
        m_wanted.assign(static_cast<std::size_t>(m_locations), 0);
        for (const FITCC_UNIT& unit : m_units)
            for (const int member : unit.members) {
                const FMAIN_LOCKED_CONSTRAINT* preference = m_preference[static_cast<std::size_t>(member)];
                if (unit.pivot >= 0 || preference == nullptr || !preference->is_specified_exactly())
                    continue;
                const int index = m_device.get_location_index(preference->get_x(), preference->get_y(), preference->get_sub_location());
                if (index >= 0)
                    m_wanted[static_cast<std::size_t>(index)] = 1;
            }
        // Every unit is placed by one search: the constrained ones first, then the others on the
        // sites left.  A free unit left without a place there joins the constrained ones (with
        // every place of the device as its candidates, best-ranked by its preferences first) and
        // the search runs again, so that the places the constrained units take make room for it
        // whenever some layout does.
        m_promoted.assign(m_units.size(), 0);
        for (int round = 0;; ++round) {
            start_over();
            bool legal = true;
            std::vector<int> constrained;
            std::vector<int> searched;
            for (int u = 0; u < static_cast<int>(m_units.size()); ++u) {
                FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
                unit.candidates.clear();
                if (unit.pivot >= 0) {
                    if (!find_candidates(unit)) {
                        legal = false;
                        continue;
                    }
                    constrained.push_back(u);
                } else if (m_promoted[static_cast<std::size_t>(u)] != 0) {
                    find_any_candidates(unit);
                } else {
                    continue;
                }
                searched.push_back(u);
            }
            if (!legal)
                return false;
            // What the rule proves of units alone and of the units bound to one LAB together is
            // refused before any search.
            if (round == 0 && (!units_alone_and_bound_are_admitted() || !classes_fit_their_labs()))
                return false;
            for (const std::vector<int>& part : independent_parts(searched)) {
                if (!search(part))
                    return false;
            }
            const int left = place_free_units();
            if (left == -2)
                return false;
            if (left >= 0 && round < FITCC_PROMOTION_LIMIT && m_work <= FITCC_SEARCH_WORK_LIMIT) {
                m_promoted[static_cast<std::size_t>(left)] = 1;
                continue;
            }
            if (left >= 0 && m_work > FITCC_SEARCH_WORK_LIMIT) {
                report_search_abandoned({left});
                return false;
            }
            if (left >= 0) {
                post_unit_unplaced(left);
                return false;
            }
            if (!placement_is_whole())
                return false;
            post_ignored_locations(constrained);
            break;
        }
        for (const auto& [atom_id, index] : m_placed) {
            int x = 0;
            int y = 0;
            int z = 0;
            m_device.get_location(index, x, y, z);
            m_design.get_cdb_atom_node(atom_id)->set_location(index, m_device.get_sub_location_type(x, y, z));
        }
        return true;
    }

private:
    static constexpr int FIXED = INT_MAX;  // a site held by an atom placed before the placement

    // Capacity by LAB: the sites of each element that a unit of a fixed layout takes in a LAB
    // whichever of its candidates it takes (the least over its candidates: every cell of a chain
    // that each of its layouts puts there), against the free sites of that element there.  Any
    // layout of the units not yet placed takes at least that much, so a LAB whose units need
    // more than it has free holds no layout below the level reached.
    struct FITCC_LAB_DEMAND
    {
        std::vector<std::vector<std::pair<int, long>>> by_level;  // (entry, sites)
        std::map<std::pair<std::uint64_t, int>, int> entry_of;     // (LAB, element) -> entry
        std::vector<long> needed;                                  // by entry: by the levels not placed
        std::vector<long> free;                                    // by entry: free sites
        int over = 0;                                              // entries needing more than is free
    };

    // The (LAB, element) of a site.
    std::pair<std::uint64_t, int> lab_element_of(int index) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        location_of(index, x, y, z);
        return {column_key(x, y), static_cast<int>(m_device.get_sub_location_type(x, y, z))};
    }

    void demand_build(const std::vector<int>& order, FITCC_LAB_DEMAND& demand) const
    {
        demand.by_level.assign(order.size(), {});
        FITCC_SITES sites;
        for (std::size_t level = 0; level < order.size(); ++level) {
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(order[level])];
            if (unit.kind == FITCC_UNIT_GROUP)
                continue;
            std::map<std::pair<std::uint64_t, int>, long> common;
            for (std::size_t v = 0; v < unit.candidates.size(); ++v) {
                ++m_work;
                lay_out_fixed(unit, unit.candidates[v], sites, nullptr);
                std::map<std::pair<std::uint64_t, int>, long> counts;
                for (const auto& site : sites)
                    ++counts[lab_element_of(site.second)];
                if (v == 0) {
                    common = std::move(counts);
                } else {
                    for (auto at = common.begin(); at != common.end();) {
                        const auto found = counts.find(at->first);
                        if (found == counts.end()) {
                            at = common.erase(at);
                            continue;
                        }
                        at->second = std::min(at->second, found->second);
                        ++at;
                    }
                }
                if (common.empty())
                    break;
            }
            for (const auto& [lab_element, count] : common) {
                const auto [at, added] = demand.entry_of.emplace(lab_element, static_cast<int>(demand.needed.size()));
                if (added) {
                    demand.needed.push_back(0);
                    demand.free.push_back(0);
                }
                demand.needed[static_cast<std::size_t>(at->second)] += count;
                demand.by_level[level].emplace_back(at->second, count);
            }
        }
        for (const auto& lab_entry : demand.entry_of) {
            const auto& lab_element = lab_entry.first;
            const auto entry = static_cast<std::size_t>(lab_entry.second);
            const int x = static_cast<int>(static_cast<std::uint32_t>(lab_element.first >> 32));
            const int y = static_cast<int>(static_cast<std::uint32_t>(lab_element.first));
            const int anchor = column_anchor(x, y);
            for_each_in_column(anchor, [&](int index) {
                if (is_free(index) && lab_element_of(index).second == lab_element.second)
                    ++demand.free[entry];
            });
        }
        demand.over = 0;
        for (std::size_t entry = 0; entry < demand.needed.size(); ++entry)
            demand.over += demand.needed[entry] > demand.free[entry] ? 1 : 0;
    }

    // The level's unit takes `sites` (sign -1) or gives them back (sign +1).
    void demand_take(FITCC_LAB_DEMAND& demand, std::size_t level, const FITCC_SITES& sites, int sign) const
    {
        const auto change = [&](std::size_t entry, long needed, long free) {
            const bool was = demand.needed[entry] > demand.free[entry];
            demand.needed[entry] += needed;
            demand.free[entry] += free;
            demand.over += (demand.needed[entry] > demand.free[entry] ? 1 : 0) - (was ? 1 : 0);
        };
        for (const auto& [entry, count] : demand.by_level[level])
            change(static_cast<std::size_t>(entry), sign * count, 0);
        for (const auto& site : sites)
            if (const auto found = demand.entry_of.find(lab_element_of(site.second)); found != demand.entry_of.end())
                change(static_cast<std::size_t>(found->second), 0, sign);
    }

    // -1 when no LAB lacks room for the levels from `from` on; else the unit of the last of them
    // that needs room in a LAB that lacks it.
    int demand_short(const FITCC_LAB_DEMAND& demand, const std::vector<int>& order, std::size_t from) const
    {
        if (demand.over == 0)
            return -1;
        for (std::size_t level = order.size(); level-- > from;)
            for (const auto& [entry, count] : demand.by_level[level])
                if (demand.needed[static_cast<std::size_t>(entry)] > demand.free[static_cast<std::size_t>(entry)])
                    return order[level];
        return -1;
    }

    // Drops the candidates that no layout of the units can use: a candidate that puts more
    // sites of an element in a LAB than the LAB has free beside what the other units must take
    // there (see FITCC_LAB_DEMAND); what a unit must take grows as its candidates go, so this
    // runs until nothing changes or a LAB lacks room.  -1, or, when no LAB lacks room, a unit
    // left without a candidate.
    int prune_by_lab_demand(const std::vector<int>& units)
    {
        FITCC_SITES sites;
        // A unit none of whose candidates is left keeps them: the search's capacity check then
        // names the unit left without a place, as it does for units more than the places.
        int stuck = -1;
        for (bool changed = true; changed;) {
            changed = false;
            FITCC_LAB_DEMAND demand;
            demand_build(units, demand);
            if (demand.over > 0)
                return -1;
            for (std::size_t level = 0; level < units.size(); ++level) {
                FITCC_UNIT& unit = m_units[static_cast<std::size_t>(units[level])];
                if (unit.kind == FITCC_UNIT_GROUP || demand.entry_of.empty())
                    continue;
                std::map<int, long> own;  // by entry: what the unit itself must take
                for (const auto& [entry, count] : demand.by_level[level])
                    own[entry] = count;
                std::vector<int> viable;
                for (const int anchor : unit.candidates) {
                    ++m_work;
                    lay_out_fixed(unit, anchor, sites, nullptr);
                    std::map<int, long> counts;
                    for (const auto& site : sites)
                        if (const auto found = demand.entry_of.find(lab_element_of(site.second)); found != demand.entry_of.end())
                            ++counts[found->second];
                    bool fits = true;
                    for (const auto& [entry, count] : counts) {
                        const auto at = static_cast<std::size_t>(entry);
                        fits = fits && demand.needed[at] - own[entry] + count <= demand.free[at];
                    }
                    if (fits)
                        viable.push_back(anchor);
                }
                if (viable.empty()) {
                    stuck = stuck < 0 ? units[level] : stuck;
                    continue;
                }
                if (viable.size() < unit.candidates.size()) {
                    unit.candidates = std::move(viable);
                    changed = true;
                }
            }
        }
        return stuck;
    }

    // The LABs (column keys) where the unit may put a member: its candidates' layouts', a
    // group's candidate columns.
    std::vector<std::uint64_t> columns_of_candidates(const FITCC_UNIT& unit) const
    {
        std::vector<std::uint64_t> keys;
        FITCC_SITES sites;
        for (const int anchor : unit.candidates) {
            int x = 0;
            int y = 0;
            int z = 0;
            if (unit.kind == FITCC_UNIT_GROUP) {
                if (location_of(anchor, x, y, z))
                    keys.push_back(column_key(x, y));
                continue;
            }
            lay_out_fixed(unit, anchor, sites, nullptr);
            for (const auto& site : sites)
                if (location_of(site.second, x, y, z))
                    keys.push_back(column_key(x, y));
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }

    // The searched units split into parts that share no LAB among their candidates: no place of
    // one part takes a site of another or shares a LAB whose rule could refuse them together, so
    // each part is searched apart.  Parts in the order of their first unit, units in unit order.
    std::vector<std::vector<int>> independent_parts(const std::vector<int>& searched) const
    {
        std::vector<std::size_t> parent(searched.size());
        for (std::size_t k = 0; k < parent.size(); ++k)
            parent[k] = k;
        const std::function<std::size_t(std::size_t)> root = [&](std::size_t k) {
            while (parent[k] != k)
                k = parent[k] = parent[parent[k]];
            return k;
        };
        std::unordered_map<std::uint64_t, std::size_t> first_in_lab;
        for (std::size_t k = 0; k < searched.size(); ++k)
            for (const std::uint64_t key : columns_of_candidates(m_units[static_cast<std::size_t>(searched[k])])) {
                const auto [at, added] = first_in_lab.emplace(key, k);
                if (!added)
                    parent[root(k)] = root(at->second);
            }
        std::map<std::size_t, std::vector<int>> parts;  // by the part's first unit
        std::vector<std::size_t> first_of(searched.size(), SIZE_MAX);
        for (std::size_t k = 0; k < searched.size(); ++k) {
            std::size_t& first = first_of[root(k)];
            first = std::min(first, k);
        }
        for (std::size_t k = 0; k < searched.size(); ++k)
            parts[first_of[root(k)]].push_back(searched[k]);
        std::vector<std::vector<int>> split;
        for (auto& part : parts)
            split.push_back(std::move(part.second));
        return split;
    }

    // Nothing placed yet but the units whose first atom was placed before the placement: they
    // stay where they are.
    void start_over()
    {
        // Each run of the search over the whole design counts in its work.
        m_work += static_cast<std::size_t>(m_locations) + m_units.size();
        m_holder.assign(static_cast<std::size_t>(m_locations), -1);
        m_owner.assign(static_cast<std::size_t>(m_locations), -1);
        m_stamp.assign(static_cast<std::size_t>(m_locations), 0);
        m_round = 0;
        m_level_of.assign(m_units.size(), -1);
        m_lab.clear();
        m_placed.clear();
        m_first_open.clear();
        m_done.assign(m_units.size(), 0);
        for (std::size_t u = 0; u < m_units.size(); ++u) {
            const FITCC_UNIT& unit = m_units[u];
            if (unit.pivot >= 0 || m_design.get_cdb_atom_node(unit.cells.front())->get_location_index() < 0)
                continue;
            m_done[u] = 1;
            FITCC_SITES sites;
            for (const int member : unit.members)
                if (const int index = m_design.get_cdb_atom_node(member)->get_location_index(); index >= 0 && index < m_locations) {
                    m_holder[static_cast<std::size_t>(index)] = FIXED;
                    sites.emplace_back(member, index);
                }
            lab_add(sites, FIXED);
        }
    }

    // The candidates of a unit without a binding location that joins the search: every place of
    // the device where it lies whole on sites that are not held before the placement, best-ranked
    // by its preferences first (then those taking fewer sites that other units prefer, then by
    // location index).  A group's are the first locations of the columns that hold it.
    void find_any_candidates(FITCC_UNIT& unit)
    {
        std::vector<std::tuple<int, int, int>> ranked;
        std::unordered_set<int> seen;
        FITCC_SITES sites;
        const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
        const DEV_ELEMENT_ENUM element = anchor_element(unit);
        begin_free_scan();
        for (int index = 0; index < m_locations; ++index) {
            ++m_work;
            if (!anchor_fits(unit, type, element, index) || chain_cannot_start(unit, index, true))
                continue;
            int anchor = index;
            if (unit.kind == FITCC_UNIT_GROUP) {
                anchor = column_anchor_of(index);
                if (!seen.insert(anchor).second)
                    continue;
            }
            if (!lay_out_free(unit, anchor, sites) || !lab_admits(sites, nullptr, nullptr))
                continue;
            int wanted = 0;
            for (const auto& site : sites)
                wanted += m_wanted[static_cast<std::size_t>(site.second)];
            ranked.emplace_back(-rank(sites), wanted, anchor);
        }
        std::sort(ranked.begin(), ranked.end());
        for (const auto& [score, wanted, anchor] : ranked)
            unit.candidates.push_back(anchor);
    }

    // Every member's binding location and preference; each constrained unit's pivot.
    void read_constraints()
    {
        const std::size_t count = m_unit_of.size();
        m_binding.assign(count, nullptr);
        m_preference.assign(count, nullptr);
        m_preference_weight.assign(count, 0);
        for (FITCC_UNIT& unit : m_units) {
            long best = LONG_MAX;
            for (const int member : unit.members) {
                const FMAIN_LOCATION_CONSTRAINT* constraint = m_design.get_atom_location_constraint(member);
                const FMAIN_LOCKED_CONSTRAINT* binding = binding_location(unit, member);
                const FMAIN_LOCKED_CONSTRAINT* effective = constraint->get_effective_locked_constraint();
                m_binding[static_cast<std::size_t>(member)] = binding;
                if (effective != nullptr && effective != binding && !names_no_location(*effective) &&
                    !holds_the_whole_device(*effective)) {
                    m_preference[static_cast<std::size_t>(member)] = effective;
                    const bool users = constraint->get_source() == user_source();
                    m_preference_weight[static_cast<std::size_t>(member)] = users ? 2 : 1;
                    unit.user_preference = unit.user_preference || users;
                    unit.any_preference = true;
                }
                if (binding != nullptr && extent(*binding) < best) {
                    best = extent(*binding);
                    unit.pivot = member;
                }
            }
        }
    }

    // How many locations a location may hold at most, to pick the narrowest.
    long extent(const FMAIN_LOCKED_CONSTRAINT& locked) const
    {
        if (locked.is_specified_exactly())
            return 1;
        if (!locked.is_region())
            return std::max(1, m_device.get_num_sub_locations(locked.get_x(), locked.get_y()));
        FITCC_GRID_SPAN span{};
        if (names_no_location(locked) || !fitcc_grid_span(locked, m_device.get_nx(), m_device.get_ny(), span))
            return 1;
        return static_cast<long>(span.x_max - span.x_min + 1) * (span.y_max - span.y_min + 1) * 32;
    }

    // ---- layouts -----------------------------------------------------------------------

    bool location_of(int index, int& x, int& y, int& z) const { return m_device.get_location(index, x, y, z); }

    bool legal_at(int atom_id, int index) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        return location_of(index, x, y, z) && fitcc_atom_legal_at(m_device, *m_design.get_cdb_atom_node(atom_id), x, y, z);
    }

    bool binding_holds(int atom_id, int index) const
    {
        const FMAIN_LOCKED_CONSTRAINT* binding = m_binding[static_cast<std::size_t>(atom_id)];
        int x = 0;
        int y = 0;
        int z = 0;
        return binding == nullptr || (location_of(index, x, y, z) && binding->contains(FMAIN_LOCKED_CONSTRAINT(x, y, z)));
    }

    // The chain's layout, as the LAB rule has it (its default without a rule): the place of the
    // cell after one at (x, y, z), and of the cell before.
    bool next_position(int x, int& y, int& z) const
    {
        return m_rule != nullptr ? m_rule->next_chain_position(m_device, x, y, z) : FITCC_LAB_RULE::next_chain_site(m_device, x, y, z);
    }
    bool previous_position(int x, int& y, int& z) const
    {
        return m_rule != nullptr ? m_rule->previous_chain_position(m_device, x, y, z)
                                 : FITCC_LAB_RULE::previous_chain_site(m_device, x, y, z);
    }

    // The anchor that puts `member` at `index`: -1 when there is none.
    int anchor_for(const FITCC_UNIT& unit, int member, int index) const
    {
        if (unit.kind == FITCC_UNIT_SINGLE || unit.kind == FITCC_UNIT_GROUP)
            return index;
        int x = 0;
        int y = 0;
        int z = 0;
        if (!location_of(index, x, y, z))
            return -1;
        std::size_t position = 0;
        while (position < unit.cells.size() && unit.cells[position] != member && unit.regs[position] != member)
            ++position;
        if (position == unit.cells.size())
            return -1;
        if (unit.regs[position] == member && --z < 0)
            return -1;
        if (m_device.get_sub_location_type(x, y, z) == static_cast<DEV_ELEMENT_ENUM>(0))
            return -1;
        for (std::size_t i = position; i > 0; --i)
            if (!previous_position(x, y, z))
                return -1;
        return m_device.get_location_index(x, y, z);
    }

    // The sites of a pair, chain or single with its anchor at `anchor`, each legal for its member
    // and inside its binding location; false with the failure otherwise.
    bool lay_out_fixed(const FITCC_UNIT& unit, int anchor, FITCC_SITES& sites, FITCC_LAYOUT_FAILURE* failure) const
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
            if (i > 0 && !next_position(x, y, z))
                return take(unit.cells[i], -1);
            if (!take(unit.cells[i], m_device.get_location_index(x, y, z)))
                return false;
            if (i < unit.regs.size() && unit.regs[i] >= 0 && !take(unit.regs[i], m_device.get_location_index(x, y, z + 1)))
                return false;
        }
        return true;
    }

    bool is_free(int index) const { return m_holder[static_cast<std::size_t>(index)] < 0; }

    // The place of the chain cell after one at `index`: -1 when the layout has none.
    int next_chain_index(int index) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        if (!location_of(index, x, y, z) || !next_position(x, y, z))
            return -1;
        return m_device.get_location_index(x, y, z);
    }

    // How many chain cells the layout lays from `index` on (`index` included) before it runs
    // out of places, counted along the layout's next positions; with `free_only`, only up to
    // the first place that is held.  Each place's count is kept (the layout's for the
    // placement, the free one for one scan: see begin_free_scan), so the starts of a chain are
    // judged by its length alone, not by laying out the whole chain from each.
    int chain_room(int index, bool free_only = false) const
    {
        const auto known = [&](int at) -> int* {
            if (!free_only)
                return &m_chain_room[static_cast<std::size_t>(at)];
            if (m_free_room_round[static_cast<std::size_t>(at)] != m_free_rounds) {
                m_free_room_round[static_cast<std::size_t>(at)] = m_free_rounds;
                m_free_room[static_cast<std::size_t>(at)] = -1;
            }
            return &m_free_room[static_cast<std::size_t>(at)];
        };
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
        for (auto place = path.rbegin(); place != path.rend(); ++place) {
            room = std::min(room + 1, INT_MAX / 2);
            *known(*place) = room;
        }
        return room;
    }

    // A new scan of the free sites: the free counts of the last are forgotten.
    void begin_free_scan() const { ++m_free_rounds; }

    // Whether a chain (a unit of more than one cell) cannot start at `anchor`: its layout runs
    // out of places, or (with `free_only`) meets a held one, before its last cell.
    bool chain_cannot_start(const FITCC_UNIT& unit, int anchor, bool free_only) const
    {
        if (unit.kind == FITCC_UNIT_GROUP || unit.cells.size() < 2 || anchor < 0 || anchor >= m_locations)
            return false;
        const int length = static_cast<int>(std::min<std::size_t>(unit.cells.size(), INT_MAX / 2));
        return chain_room(anchor, false) < length || (free_only && chain_room(anchor, true) < length);
    }

    // ---- the LAB rule (fitcc_lab_rule.h) --------------------------------------------------

    static std::uint64_t column_key(int x, int y)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
    }

    // The atoms of `sites` that the rule counts in their LABs, with their LABs' keys and places.
    void counted_atoms(const FITCC_SITES& sites, std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>>& counted,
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

    // Whether the LABs of `sites` admit their counted atoms beside those they hold; else false,
    // with the refusal text in `refusal` and the units holding counted atoms in the LAB that
    // refuses added to `culprits` (when not null).  Asked whenever a unit is put in a LAB.
    bool lab_admits(const FITCC_SITES& sites, std::vector<int>* culprits, std::string* refusal)
    {
        if (m_rule == nullptr)
            return true;
        std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
        std::vector<std::pair<int, int>> columns;
        counted_atoms(sites, counted, &columns);
        for (std::size_t k = 0; k < counted.size(); ++k) {
            const std::uint64_t key = counted[k].first;
            if (std::any_of(counted.begin(), counted.begin() + static_cast<std::ptrdiff_t>(k),
                            [&](const auto& earlier) { return earlier.first == key; }))
                continue;
            std::vector<FITCC_LAB_ATOM> atoms;
            const auto held = m_lab.find(key);
            if (held != m_lab.end())
                for (const auto& entry : held->second)
                    atoms.push_back(entry.first);
            for (std::size_t j = k; j < counted.size(); ++j)
                if (counted[j].first == key)
                    atoms.push_back(counted[j].second);
            m_work += atoms.size();
            if (m_rule->admits(m_device, m_design, columns[k].first, columns[k].second, atoms, refusal))
                continue;
            if (culprits != nullptr && held != m_lab.end())
                for (const auto& entry : held->second)
                    culprits->push_back(entry.second);
            return false;
        }
        return true;
    }

    // The counted atoms of `sites` now held in their LABs by `unit`; and no longer.
    void lab_add(const FITCC_SITES& sites, int unit)
    {
        std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
        counted_atoms(sites, counted, nullptr);
        for (const auto& [key, atom] : counted)
            m_lab[key].emplace_back(atom, unit);
    }
    void lab_remove(const FITCC_SITES& sites, int unit)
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

    // Sites that stand for a group's registers in the column of `anchor` while the group only
    // reserves room there: each register at the first site of the column it may take.
    FITCC_SITES group_reservation(const FITCC_UNIT& unit, int anchor) const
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

    // Calls `visit(index)` for each location of the column (LAB) of `anchor`, in sub-location order.
    template <class VISIT>
    void for_each_in_column(int anchor, VISIT visit) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        if (!location_of(anchor, x, y, z))
            return;
        for (int sub = 0, seen = 0, count = m_device.get_num_sub_locations(x, y); seen < count && sub < (1 << 18); ++sub)
            if (const int index = m_device.get_location_index(x, y, sub); index >= 0) {
                visit(index);
                ++seen;
            }
    }
    std::vector<int> column_of(int anchor) const
    {
        std::vector<int> column;
        for_each_in_column(anchor, [&](int index) { column.push_back(index); });
        return column;
    }

    // The sites of the registers of `groups`, all in the column of `anchor`: each on a location
    // that can take it, inside its binding location, and (with `free`) free.  Which sites they
    // take is a matching of registers to sites, so it exists exactly when any assignment does;
    // with `sites`, each register takes its exact preference, then each other one the first
    // site, where that leaves the others a matching.  False when no assignment exists, with the failure: the first register left
    // without a site, against its binding location when that is exact.
    bool lay_out_column(int anchor, const std::vector<const FITCC_UNIT*>& groups, bool free, FITCC_SITES* sites,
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
            for (std::size_t r = 0; r < registers.size(); ++r)
                if (fixed[r] == 0 && site_of[r] >= 0) {
                    register_at[static_cast<std::size_t>(site_of[r])] = -1;
                    site_of[r] = -1;
                }
            for (std::size_t r = 0; r < registers.size(); ++r) {
                if (fixed[r] != 0)
                    continue;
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
            if (site_of[r] >= 0)
                register_at[static_cast<std::size_t>(site_of[r])] = -1;
            if (register_at[at] >= 0)
                site_of[static_cast<std::size_t>(register_at[at])] = -1;
            register_at[at] = static_cast<int>(r);
            site_of[r] = position;
            fixed[r] = 1;
            if (unmatched() < 0)
                return true;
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
        for (std::size_t r = 0; r < registers.size(); ++r)
            for (std::size_t k = 0; fixed[r] == 0 && k < allowed[r].size(); ++k)
                settle(r, allowed[r][k]);
        sites->clear();
        for (std::size_t r = 0; r < registers.size(); ++r)
            sites->emplace_back(registers[r], column[static_cast<std::size_t>(site_of[r])]);
        return true;
    }

    // The sites of a group in the column of `anchor` (see lay_out_column).
    bool lay_out_group(const FITCC_UNIT& unit, int anchor, bool free, FITCC_SITES& sites, FITCC_LAYOUT_FAILURE* failure) const
    {
        return lay_out_column(anchor, {&unit}, free, &sites, failure);
    }

    // The unit's sites at `anchor` on free sites: false when it does not fit there.
    bool lay_out_free(const FITCC_UNIT& unit, int anchor, FITCC_SITES& sites) const
    {
        if (unit.kind == FITCC_UNIT_GROUP)
            return lay_out_group(unit, anchor, true, sites, nullptr);
        return lay_out_fixed(unit, anchor, sites, nullptr) &&
               std::all_of(sites.begin(), sites.end(), [&](const auto& site) { return is_free(site.second); });
    }

    // How well the sites keep the members' preferences: a member at its preference (inside
    // it) counts twice what one in the same column does, a user-source preference twice
    // another source's.
    int rank(const FITCC_SITES& sites) const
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

    // Whether the LAB rule counts a member of the unit at its first candidate.
    bool counted_by_rule(const FITCC_UNIT& unit) const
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

    // ---- candidates of the constrained units -------------------------------------------

    const FITCC_GRID_AREAS& areas()
    {
        if (m_areas == nullptr)
            m_areas.reset(new FITCC_GRID_AREAS(m_device));
        return *m_areas;
    }

    // Calls `visit(index)` for every location of the device inside `locked`.
    template <class VISIT>
    void for_each_inside(const FMAIN_LOCKED_CONSTRAINT& locked, VISIT visit)
    {
        if (locked.is_specified_exactly()) {
            const int index = m_device.get_location_index(locked.get_x(), locked.get_y(), locked.get_sub_location());
            if (index >= 0 && !names_no_location(locked))
                visit(index);
            return;
        }
        areas().for_each_inside(m_device, locked, visit);
    }

    // The unit's candidates, best-ranked first; false, with the error posted, when it has none.
    bool find_candidates(FITCC_UNIT& unit)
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
        for_each_inside(binding, [&](int index) {
            any = true;
            if (!legal_at(unit.pivot, index))
                return;
            any_legal = true;
            const int anchor =
                unit.kind == FITCC_UNIT_GROUP ? column_anchor_of(index) : anchor_for(unit, unit.pivot, index);
            FITCC_LAYOUT_FAILURE failure;
            if (anchor < 0) {
                failure = {unit.cells.size() > 1 ? unit.cells.front() : unit.pivot, false, 0};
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
            if (fits && !lab_admits(unit.kind == FITCC_UNIT_GROUP ? group_reservation(unit, anchor) : sites, nullptr,
                                    &lab_refusal)) {
                refused_by_lab = true;
                return;
            }
            if (fits) {
                int wanted = 0;
                for (const auto& site : sites)
                    wanted += m_wanted[static_cast<std::size_t>(site.second)];
                ranked.emplace_back(-rank(sites), wanted, anchor);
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
        if (refused_by_lab && !failed) {
            post_placement_error(FITCC_LOCATION_BREAKS_UNIT_ID,
                                 "Can't place node \"%1!s!\" at location %2!s!: its LAB cannot hold it there together "
                                 "with the rest of its unit (%3!s!)/EFITCC_LOCATION_BREAKS_UNIT",
                                 name(unit.pivot), binding.get_descriptive_string(), lab_refusal);
        } else if (!any) {
            post_location_missing(m_design, pivot, binding);
        } else if (!any_legal) {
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

    // A group's anchor in column (x, y): the column's first location.
    int column_anchor(int x, int y) const
    {
        for (int sub = 0, count = m_device.get_num_sub_locations(x, y); count > 0 && sub < (1 << 18); ++sub)
            if (const int index = m_device.get_location_index(x, y, sub); index >= 0)
                return index;
        return -1;
    }

    // A group's anchor in the column of the location `index`.
    int column_anchor_of(int index) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        location_of(index, x, y, z);
        return column_anchor(x, y);
    }

    std::string name(int atom_id) const { return m_design.get_atom_name(m_design.get_cdb_atom_node(atom_id)); }

    // ---- the search --------------------------------------------------------------------

    // ---- the search of one part -----------------------------------------------------------

    // The search over the units of one part (see fitcc_placement.h): one level a unit, in the
    // order of order_levels; each level takes its unit's next candidate that blockers lets
    // through, and a level that finds none goes back to the latest level in its conflicts.
    // State lives here; the placer's site and LAB holdings are changed as levels place and
    // unplace, and are left holding the part's layout when run succeeds.
    class FITCC_PART_SEARCH
    {
    public:
        FITCC_PART_SEARCH(FITCC_PLACER& placer, const std::vector<int>& part) : p(placer), m_part(part) {}
        ~FITCC_PART_SEARCH()
        {
            // The placer's arrays over every site and unit are shared by the searches of its
            // parts: each leaves them as it found them.
            for (std::size_t item = 0; item < m_matched_site.size(); ++item)
                if (m_matched_site[item] >= 0)
                    p.m_owner[static_cast<std::size_t>(m_matched_site[item])] = -1;
            for (const int u : m_order)
                p.m_level_of[static_cast<std::size_t>(u)] = -1;
        }
        FITCC_PART_SEARCH(const FITCC_PART_SEARCH&) = delete;
        FITCC_PART_SEARCH& operator=(const FITCC_PART_SEARCH&) = delete;

        // Places the part's units; false, with the error posted (298003, 298006), when no layout
        // holds them all or the work ran out.
        bool run()
        {
            if (const int short_of = p.prune_by_lab_demand(m_part); short_of >= 0) {
                p.report_search_failure(short_of, m_part);
                return false;
            }
            order_levels();
            index_items();
            p.demand_build(m_order, m_demand);
            std::size_t i = 0;
            while (i < m_n) {
                if (m_forward[i] != 0 && m_next_value[i] == 0) {
                    if (const int short_of = unmatched_from(i); short_of >= 0) {
                        if (i == 0) {
                            p.report_search_failure(short_of, m_part);
                            return false;
                        }
                        i = back_up_for_capacity(i, short_of);
                        continue;
                    }
                }
                if (p.m_work > FITCC_SEARCH_WORK_LIMIT) {
                    p.report_search_abandoned(m_part);
                    return false;
                }
                if (place_level(i)) {
                    // Forward checking: a unit not yet placed that the layout so far leaves
                    // without a candidate fails this value at once.
                    if (const int wiped = wiped_out_after(i); wiped >= 0) {
                        // The unit left without a place is the one wiped out, not this one.
                        if (m_forward[i] != 0 && m_wiped_at != static_cast<int>(i)) {
                            m_origin = m_order[static_cast<std::size_t>(wiped)];
                            m_wiped_at = static_cast<int>(i);
                        }
                        unplace(i);
                        continue;
                    }
                    m_wiped_at = -1;
                    ++i;
                    if (i < m_n) {
                        m_next_value[i] = 0;
                        m_conflicts[i].clear();
                        m_forward[i] = 1;
                    }
                    continue;
                }
                if (m_conflicts[i].empty()) {
                    p.report_search_failure(m_origin >= 0 ? m_origin : m_order[i], m_part);
                    return false;
                }
                i = back_jump(i);
            }
            take_final_sites();
            return true;
        }

    private:
        using FITCC_SHAPE = std::tuple<int, std::size_t, std::vector<std::pair<int, int>>, std::vector<std::string>>;

        const FITCC_UNIT& unit_at(int u) const { return p.m_units[static_cast<std::size_t>(u)]; }
        bool is_group(std::size_t level) const { return unit_at(m_order[level]).kind == FITCC_UNIT_GROUP; }

        // A unit's shape: its kind, its cells and which have registers; a group's, its registers'
        // types and modes (a group of several candidates has no exact binding location, so each of
        // its registers may take any site of a candidate column that can hold it).  Units of one
        // shape and candidates are interchangeable when the LAB rule gives their cells and
        // registers, in order, the same signatures (a group the rule counts is a class of its own).
        FITCC_SHAPE shape(int u) const
        {
            const FITCC_UNIT& unit = unit_at(u);
            std::vector<std::pair<int, int>> detail;
            for (const int reg : unit.regs)
                detail.emplace_back(reg >= 0 ? 1 : 0, 0);
            if (unit.kind == FITCC_UNIT_GROUP) {
                for (const int reg : unit.cells) {
                    const CDB_ATOM_NODE* atom = p.m_design.get_cdb_atom_node(reg);
                    detail.emplace_back(static_cast<int>(atom->get_atom_type()), atom->is_modal() ? static_cast<int>(atom->get_mode()) : -1);
                }
                std::sort(detail.begin(), detail.end());
            }
            std::vector<std::string> signatures;
            if (unit.kind == FITCC_UNIT_GROUP) {
                if (p.counted_by_rule(unit))
                    detail.emplace_back(-1, u);
            } else if (p.m_rule != nullptr) {
                for (const int cell : unit.cells)
                    signatures.push_back(p.m_rule->signature(p.m_design, cell));
                for (const int reg : unit.regs)
                    if (reg >= 0)
                        signatures.push_back(p.m_rule->signature(p.m_design, reg));
            }
            return FITCC_SHAPE(static_cast<int>(unit.kind), unit.cells.size(), std::move(detail), std::move(signatures));
        }

        // The levels: the units of fixed layouts first (those of one candidate, then the chains,
        // then the others, each the fewest candidates first: after the last chain, lone atoms
        // and pairs find interchangeable logic elements), then the groups; units of one shape
        // and candidates one class, in index order.  By level: the
        // level before in its class (-1: first) and the class members from it on.  Members of a
        // class of fixed layouts take ever later candidates; of groups (which may share a
        // column), no earlier ones.
        void order_levels()
        {
            m_order = m_part;
            std::map<int, FITCC_SHAPE> shapes;
            for (const int u : m_order)
                shapes.emplace(u, shape(u));
            {
                // Units of one shape and the same places, in whatever order their preferences rank
                // them, are one class: each takes them in the order of the first.
                std::map<std::pair<FITCC_SHAPE, std::vector<int>>, int> first_of;
                for (const int u : m_order) {
                    std::vector<int> places = unit_at(u).candidates;
                    std::sort(places.begin(), places.end());
                    const auto [found, first] = first_of.emplace(std::make_pair(shapes.at(u), std::move(places)), u);
                    if (!first)
                        p.m_units[static_cast<std::size_t>(u)].candidates = unit_at(found->second).candidates;
                }
            }
            std::sort(m_order.begin(), m_order.end(), [&](int a, int b) {
                const bool group_a = unit_at(a).kind == FITCC_UNIT_GROUP;
                const bool group_b = unit_at(b).kind == FITCC_UNIT_GROUP;
                if (group_a != group_b)
                    return group_b;
                const std::vector<int>& ca = unit_at(a).candidates;
                const std::vector<int>& cb = unit_at(b).candidates;
                const int tier_a = ca.size() <= 1 ? 0 : unit_at(a).kind == FITCC_UNIT_CHAIN ? 1 : 2;
                const int tier_b = cb.size() <= 1 ? 0 : unit_at(b).kind == FITCC_UNIT_CHAIN ? 1 : 2;
                if (tier_a != tier_b)
                    return tier_a < tier_b;
                if (ca.size() != cb.size())
                    return ca.size() < cb.size();
                if (shapes.at(a) != shapes.at(b))
                    return shapes.at(a) < shapes.at(b);
                if (ca != cb)
                    return ca < cb;
                return a < b;
            });
            m_n = m_order.size();
            m_class_previous.assign(m_n, -1);
            m_class_remaining.assign(m_n, 1);
            for (std::size_t i = 1; i < m_n; ++i)
                if (shapes.at(m_order[i]) == shapes.at(m_order[i - 1]) &&
                    unit_at(m_order[i]).candidates == unit_at(m_order[i - 1]).candidates)
                    m_class_previous[i] = static_cast<int>(i) - 1;
            for (std::size_t i = m_n; i-- > 0;)
                if (i + 1 < m_n && m_class_previous[i + 1] == static_cast<int>(i))
                    m_class_remaining[i] = m_class_remaining[i + 1] + 1;
            m_next_value.assign(m_n, 0);
            m_value.assign(m_n, 0);
            m_took.assign(m_n, 0);
            m_failed.assign(m_n, {});
            mark_interchangeable_levels();
            m_conflicts.assign(m_n, {});
            m_taken.assign(m_n, {});
            m_reservation.assign(m_n, {});
            m_forward.assign(m_n, 1);
        }

        // ---- one level ------------------------------------------------------------------

        // The level of the unit holding a site or a LAB's counted atom (-1: none of this search).
        int level_holding(int holder) const
        {
            return holder >= 0 && holder < static_cast<int>(p.m_units.size()) ? p.m_level_of[static_cast<std::size_t>(holder)] : -1;
        }
        void add_conflict(std::size_t level, int with)
        {
            if (with >= 0 && std::find(m_conflicts[level].begin(), m_conflicts[level].end(), with) == m_conflicts[level].end())
                m_conflicts[level].push_back(with);
        }
        // The groups placed in the column of `anchor`, and `also`.
        std::vector<const FITCC_UNIT*> groups_in(int anchor, const FITCC_UNIT& also) const
        {
            std::vector<const FITCC_UNIT*> groups{&also};
            if (const auto found = m_reserved.find(anchor); found != m_reserved.end())
                for (const int g : found->second)
                    groups.push_back(&unit_at(g));
            return groups;
        }
        // Whether the LAB rule refuses the sites in their LABs; the levels holding the counted
        // atoms of a LAB that refuses are to blame.
        bool rule_blocks(std::size_t level, const FITCC_SITES& laid_out)
        {
            m_culprits.clear();
            if (p.lab_admits(laid_out, &m_culprits, nullptr))
                return false;
            for (const int holder : m_culprits)
                add_conflict(level, level_holding(holder));
            return true;
        }
        // Whether the unit of `level` cannot take `anchor`, its conflicts noted.  A group fits in
        // a column while its registers and those of the groups placed there still find free
        // sites, and the column's LAB admits its registers; else every level holding a site of
        // the column or a group there is to blame.  A fixed layout fits on free sites whose LABs
        // admit it; else the levels holding those sites or the LABs' counted atoms are to blame.
        bool blockers(std::size_t level, int anchor)
        {
            const FITCC_UNIT& unit = unit_at(m_order[level]);
            p.m_work += 1;
            if (unit.kind == FITCC_UNIT_GROUP) {
                if (p.lay_out_column(anchor, groups_in(anchor, unit), true, nullptr, nullptr))
                    return rule_blocks(level, p.group_reservation(unit, anchor));
                p.for_each_in_column(anchor, [&](int index) {
                    if (!p.is_free(index))
                        add_conflict(level, level_holding(p.m_holder[static_cast<std::size_t>(index)]));
                });
                if (const auto found = m_reserved.find(anchor); found != m_reserved.end())
                    for (const int g : found->second)
                        add_conflict(level, p.m_level_of[static_cast<std::size_t>(g)]);
                return true;
            }
            bool blocked = false;
            p.lay_out_fixed(unit, anchor, m_sites, nullptr);
            p.m_work += m_sites.size();
            for (const auto& [atom_id, index] : m_sites)
                if (!p.is_free(index)) {
                    add_conflict(level, level_holding(p.m_holder[static_cast<std::size_t>(index)]));
                    blocked = true;
                }
            return blocked || rule_blocks(level, m_sites);
        }

        // The unit of level `i` takes its next candidate that nothing blocks (a group reserves
        // its column): true; false when none is left (the level's conflicts say why, and the
        // unit that started the backing up is noted).  The members of a class still to place
        // need as many free candidates from here on.
        bool place_level(std::size_t i)
        {
            const int u = m_order[i];
            const FITCC_UNIT& unit = unit_at(u);
            const bool group = unit.kind == FITCC_UNIT_GROUP;
            std::size_t from = m_next_value[i];
            // The level starts afresh, or the candidate it took last has no layout below it.
            if (from == 0)
                m_failed[i].clear();
            else if (m_took[i] != 0 && m_interchangeable[i] != 0 && m_failed[i].size() < MOST_FAILED_KEPT)
                m_failed[i].push_back(unit.candidates[m_value[i]]);
            m_took[i] = 0;
            const int previous = m_class_previous[i];
            if (previous >= 0 && (group ? from < m_value[static_cast<std::size_t>(previous)] : from <= m_value[static_cast<std::size_t>(previous)])) {
                from = m_value[static_cast<std::size_t>(previous)] + (group ? 0 : 1);
                add_conflict(i, previous);
            }
            if (!group && (m_class_remaining[i] > 1 || previous >= 0)) {
                std::size_t free = 0;
                for (std::size_t v = from; v < unit.candidates.size() && free < static_cast<std::size_t>(m_class_remaining[i]); ++v)
                    free += blockers(i, unit.candidates[v]) ? 0 : 1;
                if (free < static_cast<std::size_t>(m_class_remaining[i])) {
                    add_conflict(i, previous);
                    // The class's last member is the one left without a place.
                    if (m_forward[i] != 0)
                        m_origin = m_order[i + static_cast<std::size_t>(m_class_remaining[i]) - 1];
                    return false;
                }
            }
            for (std::size_t v = from; v < unit.candidates.size(); ++v) {
                const int anchor = unit.candidates[v];
                if (blockers(i, anchor) || like_a_failed_candidate(i, anchor))
                    continue;
                take(i, v);
                return true;
            }
            if (m_forward[i] != 0 && m_wiped_at != static_cast<int>(i))
                m_origin = u;
            return false;
        }

        // ---- interchangeable logic elements ---------------------------------------------
        // A lone atom or a pair takes one logic element (a site and the site beside it, z and
        // z + 1 for an even z).  Two logic elements of one LAB, both free, whose sites are of the
        // same elements and take the same atoms, are interchangeable for such a unit when no
        // level after it tells them apart: no carry chain is still to be laid out, each unit of a
        // fixed layout still to be placed has both or neither among its candidates, and neither
        // holds the site a register of a group still to be placed is bound to.  Exchanging the two elements then
        // maps every layout of the levels after onto another, so that a candidate like one the
        // level took and found no layout below holds none either (the conflicts that showed it
        // are the level's already).

        static constexpr std::size_t MOST_FAILED_KEPT = 64;  // candidates of a visit compared with the next ones

        // By level: whether its candidates may be told apart by their logic elements alone.
        void mark_interchangeable_levels()
        {
            constexpr std::size_t MOST_LEVELS_AFTER = 64;  // beyond, comparing costs more than it saves
            m_interchangeable.assign(m_n, 0);
            m_candidate_levels.clear();
            m_types_after.clear();
            bool later_tell_apart = false;
            std::vector<std::vector<int>> types_after(m_n);
            std::set<std::pair<int, int>> seen;
            std::vector<int> kinds;
            for (std::size_t i = m_n; i-- > 0;) {
                const FITCC_UNIT& unit = unit_at(m_order[i]);
                types_after[i] = kinds;
                m_interchangeable[i] = !later_tell_apart && m_n - i - 1 <= MOST_LEVELS_AFTER &&
                                               (unit.kind == FITCC_UNIT_SINGLE || unit.kind == FITCC_UNIT_PAIR)
                                           ? 1
                                           : 0;
                if (unit.kind == FITCC_UNIT_CHAIN)
                    later_tell_apart = true;
                // A group register's exact location tells its logic element from the others.
                if (unit.kind == FITCC_UNIT_GROUP)
                    for (const int reg : unit.cells)
                        if (const FMAIN_LOCKED_CONSTRAINT* bound = p.m_binding[static_cast<std::size_t>(reg)];
                            bound != nullptr && bound->is_specified_exactly()) {
                            const int index = p.m_device.get_location_index(bound->get_x(), bound->get_y(), bound->get_sub_location());
                            if (index < 0)
                                later_tell_apart = true;
                            else
                                m_candidate_levels[element_of(index)].push_back(static_cast<int>(i));
                        }
                for (const int member : unit.members) {
                    const CDB_ATOM_NODE* atom = p.m_design.get_cdb_atom_node(member);
                    if (seen.emplace(static_cast<int>(atom->get_atom_type()), atom->is_modal() ? static_cast<int>(atom->get_mode()) : -1).second)
                        kinds.push_back(member);
                }
                if (unit.kind != FITCC_UNIT_GROUP)
                    for (const int anchor : unit.candidates)
                        m_candidate_levels[element_of(anchor)].push_back(static_cast<int>(i));
            }
            for (auto& [element, levels] : m_candidate_levels) {
                std::sort(levels.begin(), levels.end());
                levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
            }
            m_types_after = std::move(types_after);
            for (std::size_t i = 0; i < m_n; ++i)
                if (m_interchangeable[i] != 0) {
                    // The unit's own atoms too.
                    for (const int member : unit_at(m_order[i]).members)
                        m_types_after[i].push_back(member);
                }
        }

        // The logic element (its first site) of a site: z and z + 1 for an even z; -1 when the
        // site has no such element.
        int element_of(int index) const
        {
            int x = 0;
            int y = 0;
            int z = 0;
            if (!p.location_of(index, x, y, z) || z < 0)
                return -1;
            return p.m_device.get_location_index(x, y, z - z % 2);
        }

        bool element_is_free(int first) const
        {
            int x = 0;
            int y = 0;
            int z = 0;
            if (first < 0 || !p.location_of(first, x, y, z) || !p.is_free(first))
                return false;
            const int second = p.m_device.get_location_index(x, y, z + 1);
            return second < 0 || p.is_free(second);
        }

        // Whether the logic elements of `a` and `b` are interchangeable for level `i`.
        bool interchangeable(std::size_t i, int a, int b)
        {
            const int first_a = element_of(a);
            const int first_b = element_of(b);
            int xa = 0;
            int ya = 0;
            int za = 0;
            int xb = 0;
            int yb = 0;
            int zb = 0;
            int x = 0;
            int y = 0;
            int z_of_a = 0;
            int z_of_b = 0;
            if (first_a < 0 || first_b < 0 || first_a == first_b || !p.location_of(first_a, xa, ya, za) ||
                !p.location_of(first_b, xb, yb, zb) || xa != xb || ya != yb || za % 2 != 0 || zb % 2 != 0 ||
                !p.location_of(a, x, y, z_of_a) || !p.location_of(b, x, y, z_of_b) || z_of_a - za != z_of_b - zb ||
                !element_is_free(first_a) || !element_is_free(first_b))
                return false;
            for (int half = 0; half < 2; ++half) {
                const int site_a = p.m_device.get_location_index(xa, ya, za + half);
                const int site_b = p.m_device.get_location_index(xb, yb, zb + half);
                if ((site_a < 0) != (site_b < 0))
                    return false;
                if (site_a < 0)
                    continue;
                if (p.m_device.get_sub_location_type(xa, ya, za + half) != p.m_device.get_sub_location_type(xb, yb, zb + half))
                    return false;
                for (const int atom_id : m_types_after[i]) {
                    ++p.m_work;
                    if (p.legal_at(atom_id, site_a) != p.legal_at(atom_id, site_b))
                        return false;
                }
            }
            // No level after this one tells them apart by its candidates (the levels of each
            // element are sorted: the parts after `i` compared).
            static const std::vector<int> none;
            const auto after = [&](int element) {
                const auto found = m_candidate_levels.find(element);
                const std::vector<int>& levels = found != m_candidate_levels.end() ? found->second : none;
                return std::make_pair(std::upper_bound(levels.begin(), levels.end(), static_cast<int>(i)), levels.end());
            };
            p.m_work += 2;
            const auto [from_a, end_a] = after(first_a);
            const auto [from_b, end_b] = after(first_b);
            return std::equal(from_a, end_a, from_b, end_b);
        }

        // Whether `anchor` is interchangeable with a candidate level `i` took and found no layout
        // below in this visit.
        bool like_a_failed_candidate(std::size_t i, int anchor)
        {
            if (m_interchangeable[i] == 0)
                return false;
            for (const int failed : m_failed[i])
                if (interchangeable(i, failed, anchor))
                    return true;
            return false;
        }

        // The unit of level `i` at its candidate `v`; and no longer.
        void take(std::size_t i, std::size_t v)
        {
            const int u = m_order[i];
            const FITCC_UNIT& unit = unit_at(u);
            const int anchor = unit.candidates[v];
            if (unit.kind == FITCC_UNIT_GROUP) {
                m_reserved[anchor].push_back(u);
                m_reservation[i] = p.group_reservation(unit, anchor);
                p.lab_add(m_reservation[i], u);
            } else {
                p.lay_out_fixed(unit, anchor, m_sites, nullptr);
                for (const auto& site : m_sites)
                    p.m_holder[static_cast<std::size_t>(site.second)] = u;
                m_taken[i] = m_sites;
                p.lab_add(m_sites, u);
                p.demand_take(m_demand, i, m_sites, -1);
            }
            unmatch(i);
            p.m_level_of[static_cast<std::size_t>(u)] = static_cast<int>(i);
            m_value[i] = v;
            m_next_value[i] = v + 1;
            m_took[i] = 1;
        }
        void unplace(std::size_t level)
        {
            const int u = m_order[level];
            const bool placed = p.m_level_of[static_cast<std::size_t>(u)] >= 0;
            if (!is_group(level) && placed)
                p.demand_take(m_demand, level, m_taken[level], +1);
            for (const auto& site : m_taken[level])
                p.m_holder[static_cast<std::size_t>(site.second)] = -1;
            p.lab_remove(m_taken[level], u);
            m_taken[level].clear();
            p.lab_remove(m_reservation[level], u);
            m_reservation[level].clear();
            if (is_group(level) && placed) {
                std::vector<int>& held = m_reserved[unit_at(u).candidates[m_value[level]]];
                held.erase(std::find(held.begin(), held.end(), u));
            }
            p.m_level_of[static_cast<std::size_t>(u)] = -1;
        }

        // ---- forward checking -----------------------------------------------------------

        // The first level after `i` that none of its candidates holds beside the levels placed (a
        // fixed layout's sites taken or its LABs refusing it; a group's columns without room for
        // its registers beside the groups there, or their LABs refusing it), -1 when there is
        // none; the levels to blame for it become level i's conflicts.  Each level's scan starts
        // at the candidate it found last, so that a part of many units sharing their candidates
        // costs little more than the candidates taken.
        int wiped_out_after(std::size_t i)
        {
            if (m_hint.size() != m_n)
                m_hint.assign(m_n, 0);
            for (std::size_t j = i + 1; j < m_n; ++j) {
                const std::vector<int>& candidates = unit_at(m_order[j]).candidates;
                const std::size_t count = candidates.size();
                if (count == 0)
                    continue;
                const std::vector<int> saved = m_conflicts[j];
                bool viable = false;
                for (std::size_t k = 0; k < count && !viable; ++k) {
                    const std::size_t v = (m_hint[j] + k) % count;
                    if (!blockers(j, candidates[v])) {
                        m_hint[j] = v;
                        viable = true;
                    }
                }
                if (!viable)
                    for (const int level : m_conflicts[j])
                        if (level >= 0 && static_cast<std::size_t>(level) < i)
                            add_conflict(i, level);
                m_conflicts[j] = saved;
                if (!viable)
                    return static_cast<int>(j);
            }
            return -1;
        }

        // ---- backtracking ---------------------------------------------------------------

        // Level `i` was reached with no layout below the levels placed (capacity): back to the
        // latest of them, which is to blame with every level before it.  The new level.
        std::size_t back_up_for_capacity(std::size_t i, int short_of)
        {
            m_origin = short_of;
            for (std::size_t level = 0; level + 1 < i; ++level)
                add_conflict(i - 1, static_cast<int>(level));
            unplace(i - 1);
            m_forward[i - 1] = 0;
            return i - 1;
        }

        // Level `i` found no candidate: back to the latest level in its conflicts, which takes
        // over the others; the levels after it start afresh.  The new level.
        std::size_t back_jump(std::size_t i)
        {
            const std::vector<int> conflict = m_conflicts[i];
            const int back = *std::max_element(conflict.begin(), conflict.end());
            for (const int level : conflict)
                if (level != back)
                    add_conflict(static_cast<std::size_t>(back), level);
            for (std::size_t level = i; level-- > static_cast<std::size_t>(back);)
                unplace(level);
            for (std::size_t level = static_cast<std::size_t>(back) + 1; level <= i; ++level) {
                m_next_value[level] = 0;
                m_conflicts[level].clear();
            }
            m_forward[static_cast<std::size_t>(back)] = 0;
            return static_cast<std::size_t>(back);
        }

        // ---- capacity -------------------------------------------------------------------
        // The units not yet placed must still find distinct free sites, a unit of a fixed layout
        // its layout's key site (its first register's, else its first cell's) at a candidate
        // whose whole layout is free, each register of a group a site of a candidate column that
        // can take it (a bipartite matching).  Any layout gives every unit and register such a
        // site of its own, so a level reached with no matching has no layout below it.  Items of
        // the matching: one per level of a fixed layout, one per register of a group's level.

        void index_items()
        {
            m_first_item.assign(m_n + 1, 0);
            for (std::size_t level = 0; level < m_n; ++level) {
                const FITCC_UNIT& unit = unit_at(m_order[level]);
                m_first_item[level + 1] = m_first_item[level] + (unit.kind == FITCC_UNIT_GROUP ? unit.cells.size() : 1);
            }
            m_items = m_first_item[m_n];
            m_level_of_item.assign(m_items, 0);
            for (std::size_t level = 0; level < m_n; ++level)
                for (std::size_t item = m_first_item[level]; item < m_first_item[level + 1]; ++item)
                    m_level_of_item[item] = level;
            m_matched_site.assign(m_items, -1);
            m_matched_value.assign(m_items, 0);
            // One register of each type and mode the groups hold: a column's register sites are
            // its sites that one of them can take (those of any group, placed or not, so that the
            // sites of the groups placed there are among them).
            std::set<std::pair<int, int>> kinds;
            for (const int u : m_order)
                if (unit_at(u).kind == FITCC_UNIT_GROUP)
                    for (const int reg : unit_at(u).cells) {
                        const CDB_ATOM_NODE* atom = p.m_design.get_cdb_atom_node(reg);
                        if (kinds.emplace(static_cast<int>(atom->get_atom_type()), atom->is_modal() ? static_cast<int>(atom->get_mode()) : -1).second)
                            m_group_registers.push_back(reg);
                    }
        }

        // The key site of the level's layout at candidate `v`, -1 when a site of it is taken.
        int free_key(std::size_t level, std::size_t v)
        {
            const FITCC_UNIT& unit = unit_at(m_order[level]);
            const int anchor = unit.candidates[v];
            // A candidate's layout holds (it was checked when the candidates were found): a
            // single's is its anchor, a pair's its anchor and the register site beside it.
            if (unit.kind == FITCC_UNIT_SINGLE)
                return p.is_free(anchor) ? anchor : -1;
            if (unit.kind == FITCC_UNIT_PAIR) {
                int x = 0;
                int y = 0;
                int z = 0;
                p.location_of(anchor, x, y, z);
                const int reg = p.m_device.get_location_index(x, y, z + 1);
                return p.is_free(anchor) && p.is_free(reg) ? reg : -1;
            }
            p.lay_out_fixed(unit, anchor, m_probe, nullptr);
            if (m_probe.empty() || !std::all_of(m_probe.begin(), m_probe.end(), [&](const auto& site) { return p.is_free(site.second); }))
                return -1;
            return m_probe[!unit.regs.empty() && unit.regs.front() >= 0 && m_probe.size() > 1 ? 1 : 0].second;
        }
        void unmatch_item(std::size_t item)
        {
            if (m_matched_site[item] >= 0)
                p.m_owner[static_cast<std::size_t>(m_matched_site[item])] = -1;
            m_matched_site[item] = -1;
        }
        void unmatch(std::size_t level)
        {
            for (std::size_t item = m_first_item[level]; item < m_first_item[level + 1]; ++item)
                unmatch_item(item);
        }
        bool still_free(std::size_t item)
        {
            const std::size_t level = m_level_of_item[item];
            if (is_group(level))
                return p.is_free(m_matched_site[item]);
            return free_key(level, m_matched_value[item]) >= 0;
        }
        // The item takes `site` (as candidate `v`), the item holding it moving on if it can.
        bool offer(std::size_t item, int site, std::size_t v)
        {
            const auto at = static_cast<std::size_t>(site);
            if (p.m_stamp[at] == p.m_round)
                return false;
            p.m_stamp[at] = p.m_round;
            if (p.m_owner[at] >= 0 && !augment(static_cast<std::size_t>(p.m_owner[at])))
                return false;
            p.m_owner[at] = static_cast<int>(item);
            m_matched_site[item] = site;
            m_matched_value[item] = v;
            return true;
        }
        // An augmenting path from the item: whether it found a site.  A fixed layout takes a
        // key site no item holds before it moves another item on (items of one class share
        // their candidates, and moving them along each other's would cost the square of the
        // class for each item).
        bool augment(std::size_t item)
        {
            const std::size_t level = m_level_of_item[item];
            const FITCC_UNIT& unit = unit_at(m_order[level]);
            if (unit.kind != FITCC_UNIT_GROUP) {
                for (std::size_t v = 0; v < unit.candidates.size(); ++v) {
                    ++p.m_work;
                    if (const int key = free_key(level, v); key >= 0 && p.m_owner[static_cast<std::size_t>(key)] < 0 && offer(item, key, v))
                        return true;
                }
                for (std::size_t v = 0; v < unit.candidates.size(); ++v) {
                    ++p.m_work;
                    if (const int key = free_key(level, v); key >= 0 && offer(item, key, v))
                        return true;
                }
                return false;
            }
            const int reg = unit.cells[item - m_first_item[level]];
            for (const int anchor : unit.candidates) {
                bool found = false;
                p.for_each_in_column(anchor, [&](int site) {
                    found = found || (p.is_free(site) && p.m_stamp[static_cast<std::size_t>(site)] != p.m_round &&
                                      p.legal_at(reg, site) && p.binding_holds(reg, site) && offer(item, site, 0));
                });
                if (found)
                    return true;
            }
            return false;
        }

        // The groups not yet placed must also find room each in one column: a column whose free
        // register sites, less those of the groups placed there, are F holds at most F / k of
        // them, k the fewest registers of a group (a matching of groups to those places).
        bool augment_group(std::size_t level)
        {
            for (const int column : unit_at(m_order[level]).candidates) {
                std::size_t& seen = m_column_stamp[column];
                if (seen == p.m_round)
                    continue;
                seen = p.m_round;
                std::vector<std::size_t>& held = m_in_column[column];
                bool fits = static_cast<int>(held.size()) < m_room[column];
                for (std::size_t k = 0; !fits && k < held.size(); ++k)
                    if (augment_group(held[k])) {
                        held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
                        fits = true;
                    }
                if (fits) {
                    held.push_back(level);
                    return true;
                }
            }
            return false;
        }
        // -1 when the groups from level `from` on find room; else the last group that does not.
        int groups_short_from(std::size_t from)
        {
            std::size_t fewest = SIZE_MAX;
            for (std::size_t level = from; level < m_n; ++level)
                if (is_group(level))
                    fewest = std::min(fewest, unit_at(m_order[level]).cells.size());
            if (fewest == SIZE_MAX)
                return -1;
            m_in_column.clear();
            m_room.clear();
            for (std::size_t level = from; level < m_n; ++level) {
                if (!is_group(level))
                    continue;
                for (const int column : unit_at(m_order[level]).candidates) {
                    if (m_room.count(column) != 0)
                        continue;
                    int free_sites = 0;
                    p.for_each_in_column(column, [&](int index) {
                        free_sites += p.is_free(index) && std::any_of(m_group_registers.begin(), m_group_registers.end(),
                                                                      [&](int reg) { return p.legal_at(reg, index); })
                                          ? 1
                                          : 0;
                    });
                    if (const auto found = m_reserved.find(column); found != m_reserved.end())
                        for (const int g : found->second)
                            free_sites -= static_cast<int>(unit_at(g).cells.size());
                    m_room[column] = std::max(0, free_sites) / static_cast<int>(fewest);
                }
            }
            int short_of = -1;
            for (std::size_t level = from; level < m_n; ++level) {
                if (!is_group(level))
                    continue;
                ++p.m_round;
                if (!augment_group(level))
                    short_of = m_order[level];
            }
            return short_of;
        }
        // -1 when the levels from `from` on have room by LAB and can be matched; else the unit
        // of the last that cannot (the one left without a place).
        int unmatched_from(std::size_t from)
        {
            if (const int short_of = p.demand_short(m_demand, m_order, from); short_of >= 0)
                return short_of;
            for (std::size_t item = m_first_item[from]; item < m_items; ++item)
                if (m_matched_site[item] >= 0 && !still_free(item))
                    unmatch_item(item);
            int short_of = -1;
            for (std::size_t item = m_first_item[from]; item < m_items; ++item) {
                if (m_matched_site[item] >= 0)
                    continue;
                ++p.m_round;
                if (!augment(item))
                    short_of = m_order[m_level_of_item[item]];
            }
            return short_of >= 0 ? short_of : groups_short_from(from);
        }

        // ---- the final matching of group sites ------------------------------------------

        // Every fixed layout is in place: the placed sites are the placer's, and each column's
        // groups take their sites by the matching of lay_out_column.
        void take_final_sites()
        {
            for (std::size_t level = 0; level < m_n; ++level)
                p.m_placed.insert(p.m_placed.end(), m_taken[level].begin(), m_taken[level].end());
            for (auto& [anchor, held] : m_reserved) {
                if (held.empty())
                    continue;
                std::sort(held.begin(), held.end());
                std::vector<const FITCC_UNIT*> groups;
                for (const int g : held)
                    groups.push_back(&unit_at(g));
                const bool laid_out = p.lay_out_column(anchor, groups, true, &m_sites, nullptr);
                HALVARDT_ASSERT(laid_out);
                for (const int g : held)
                    p.lab_remove(p.group_reservation(unit_at(g), anchor), g);
                for (const auto& site : m_sites) {
                    p.m_holder[static_cast<std::size_t>(site.second)] = p.unit_of(site.first);
                    p.m_placed.push_back(site);
                    p.lab_add({site}, p.unit_of(site.first));
                }
            }
        }

        FITCC_PLACER& p;
        const std::vector<int>& m_part;
        std::vector<int> m_order;  // by level: its unit
        std::size_t m_n = 0;
        std::vector<int> m_class_previous;
        std::vector<int> m_class_remaining;
        std::vector<std::size_t> m_next_value;       // by level: the next candidate to try
        std::vector<std::size_t> m_value;            // by level: the candidate it took
        std::vector<char> m_took;                    // by level: took m_value in this visit
        std::vector<std::vector<int>> m_failed;      // by level: candidates taken in this visit that hold no layout below
        std::vector<char> m_interchangeable;         // by level: see mark_interchangeable_levels
        std::map<int, std::vector<int>> m_candidate_levels;  // by logic element: the levels of fixed layouts having it among their candidates
        std::vector<std::vector<int>> m_types_after;         // by level: an atom of each type and mode of it and the levels after
        std::vector<std::vector<int>> m_conflicts;   // by level: the levels to blame
        std::vector<FITCC_SITES> m_taken;            // by level: a fixed layout's sites
        std::vector<FITCC_SITES> m_reservation;      // by group level: the sites standing for its registers
        std::vector<char> m_forward;                 // by level: reached going forward
        std::vector<std::size_t> m_hint;             // by level: the candidate forward checking found free last
        int m_wiped_at = -1;  // the level whose values forward checking failed, the origin noted
        std::map<int, std::vector<int>> m_reserved;  // by column anchor: the groups placed in the column
        int m_origin = -1;  // the unit whose dead end, reached going forward, started the last backing up
        FITCC_LAB_DEMAND m_demand;
        std::vector<std::size_t> m_first_item;
        std::size_t m_items = 0;
        std::vector<std::size_t> m_level_of_item;
        std::vector<int> m_matched_site;            // by item: the site it holds
        std::vector<std::size_t> m_matched_value;   // by fixed layout's item: its candidate
        std::vector<int> m_group_registers;
        std::map<int, std::vector<std::size_t>> m_in_column;  // by column anchor: the group levels matched there
        std::map<int, int> m_room;                            // by column anchor: how many groups it holds
        std::map<int, std::size_t> m_column_stamp;
        std::vector<int> m_culprits;
        FITCC_SITES m_sites;
        FITCC_SITES m_probe;
    };

    // Places the units of one part (see FITCC_PART_SEARCH); false, with the error posted, when
    // no layout holds them all.
    bool search(const std::vector<int>& part) { return FITCC_PART_SEARCH(*this, part).run(); }

    // The unit left without a place and the units whose candidates take its places: the unit's
    // member with the binding location that placed it, with that location, and each taker's, with
    // its own (and, in brackets, its other members' binding locations); one taker alone at an
    // exact location inside the unit's is named by itself ("which node ... takes").
    void report_search_failure(int u, const std::vector<int>& constrained)
    {
        const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
        if (unit.pivot < 0) {
            post_unit_unplaced(u);
            return;
        }
        std::vector<char> wanted(static_cast<std::size_t>(m_locations), 0);
        FITCC_SITES sites;
        // The sites the unit may take at `anchor`: its layout's, or a group's column's sites
        // that one of its registers may take.
        const auto sites_of = [&](const FITCC_UNIT& of, int anchor) -> const FITCC_SITES& {
            sites.clear();
            if (of.kind != FITCC_UNIT_GROUP) {
                lay_out_fixed(of, anchor, sites, nullptr);
                return sites;
            }
            for (const int index : column_of(anchor))
                for (const int reg : of.cells)
                    if (legal_at(reg, index) && binding_holds(reg, index)) {
                        sites.emplace_back(reg, index);
                        break;
                    }
            return sites;
        };
        for (const int anchor : unit.candidates)
            for (const auto& site : sites_of(unit, anchor))
                wanted[static_cast<std::size_t>(site.second)] = 1;
        std::vector<int> takers;
        for (const int other : constrained) {
            if (other == u || m_units[static_cast<std::size_t>(other)].pivot < 0)
                continue;
            const FITCC_UNIT& of = m_units[static_cast<std::size_t>(other)];
            bool takes = false;
            for (std::size_t v = 0; !takes && v < of.candidates.size(); ++v)
                for (const auto& site : sites_of(of, of.candidates[v]))
                    takes = takes || wanted[static_cast<std::size_t>(site.second)] != 0;
            if (takes)
                takers.push_back(other);
        }
        const int pivot = unit.pivot;
        const FMAIN_LOCKED_CONSTRAINT& binding = *m_binding[static_cast<std::size_t>(pivot)];
        const std::string where = binding.get_descriptive_string();
        // The units whose counted atoms share its LABs, when the LAB rule refuses them together
        // there (the limit named, also where others could take its sites), or when no other
        // unit takes its sites.
        if (m_rule != nullptr && !unit.candidates.empty()) {
            std::string refusal;
            const std::vector<int> sharers = lab_sharers(u, constrained, refusal);
            if (!sharers.empty() && (!refusal.empty() || takers.empty())) {
                if (refusal.empty())
                    refusal = "the LAB rule refuses them together";
                std::string nodes;
                for (std::size_t t = 0; t < sharers.size(); ++t) {
                    const FITCC_UNIT& of = m_units[static_cast<std::size_t>(sharers[t])];
                    nodes += std::string(t == 0 ? "" : t + 1 == sharers.size() ? " and " : ", ") + "\"" + name(of.pivot) +
                             "\" at " + m_binding[static_cast<std::size_t>(of.pivot)]->get_descriptive_string();
                }
                post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                                     "Can't place node \"%1!s!\" at location %2!s!: no placement keeps the limits of its "
                                     "LAB together with %3!s! %4!s! (%5!s!)/EFITCC_LOCATION_ASSIGNED_TWICE",
                                     name(pivot), where, sharers.size() == 1 ? "node" : "nodes", nodes, refusal);
                return;
            }
        }
        // Each of the unit's candidates holds it alone, and the capacity check counts only the
        // sites of its candidates, so it is left without a place only where other units take
        // them; should none be found, the refusal still stands, without naming any.
        if (takers.empty()) {
            post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                                 "Can't place node \"%1!s!\" at location %2!s!: no placement holds it together with "
                                 "the other nodes with location assignments/EFITCC_LOCATION_ASSIGNED_TWICE",
                                 name(pivot), where);
            return;
        }
        // A unit with several binding locations: its pivot's, then the others' that constrain it.
        const auto others_binding = [&](const FITCC_UNIT& of) {
            std::string with;
            for (const int member : of.members)
                if (member != of.pivot && m_binding[static_cast<std::size_t>(member)] != nullptr)
                    with += std::string(with.empty() ? " (with " : ", ") + "\"" + name(member) + "\" at " +
                            m_binding[static_cast<std::size_t>(member)]->get_descriptive_string();
            return with.empty() ? with : with + ")";
        };
        std::string nodes;
        for (std::size_t t = 0; t < takers.size(); ++t) {
            const FITCC_UNIT& of = m_units[static_cast<std::size_t>(takers[t])];
            nodes += std::string(t == 0 ? "" : t + 1 == takers.size() ? " and " : ", ") + "\"" + name(of.pivot) + "\" at " +
                     m_binding[static_cast<std::size_t>(of.pivot)]->get_descriptive_string() + others_binding(of);
        }
        if (takers.size() == 1) {
            const FITCC_UNIT& of = m_units[static_cast<std::size_t>(takers.front())];
            const FMAIN_LOCKED_CONSTRAINT& held = *m_binding[static_cast<std::size_t>(of.pivot)];
            if (others_binding(of).empty() && held.is_specified_exactly() &&
                binding.contains(FMAIN_LOCKED_CONSTRAINT(held.get_x(), held.get_y(), held.get_sub_location()))) {
                const std::unique_ptr<MSG_E> message(
                    fitcc_location_taken_message(m_design, *m_design.get_cdb_atom_node(pivot), binding, *m_design.get_cdb_atom_node(of.pivot)));
                message->post();
                return;
            }
            post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                                 "Can't place node \"%1!s!\" at location %2!s!, which node %3!s! takes/"
                                 "EFITCC_LOCATION_ASSIGNED_TWICE",
                                 name(pivot), where, nodes);
            return;
        }
        post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                             "Can't place node \"%1!s!\" at location %2!s!, which nodes %3!s! take/"
                             "EFITCC_LOCATION_ASSIGNED_TWICE",
                             name(pivot), where, nodes);
    }

    // Error 298006: the search of a part was abandoned when its work ran out; it names the
    // part's units, each by its member with the binding location that places it, with that
    // location (a unit without one by its first atom).
    void report_search_abandoned(const std::vector<int>& part) const
    {
        std::string nodes;
        for (std::size_t t = 0; t < part.size(); ++t) {
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(part[t])];
            nodes += std::string(t == 0 ? "" : t + 1 == part.size() ? " and " : ", ") + "\"" +
                     name(unit.pivot >= 0 ? unit.pivot : unit.cells.front()) + "\"";
            if (unit.pivot >= 0)
                nodes += " at " + m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string();
        }
        post_placement_error(FITCC_PLACEMENT_SEARCH_ABANDONED_ID,
                             "Can't place %1!s! %2!s!: the search for a placement that holds them all was abandoned "
                             "when its work ran out, before it found one or showed that none exists/"
                             "EFITCC_PLACEMENT_SEARCH_ABANDONED",
                             part.size() == 1 ? "node" : "nodes", nodes);
    }

    // The units of `constrained` whose candidates put atoms the LAB rule counts into a LAB where
    // the candidates of unit `u` put some, with the rule's refusal of the first LAB that, filled
    // with the first candidates of all of them, it refuses (none: no unit; "" when it refuses
    // none of them).
    std::vector<int> lab_sharers(int u, const std::vector<int>& constrained, std::string& refusal) const
    {
        std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
        std::vector<std::pair<int, int>> columns;
        const auto laid_out = [&](const FITCC_UNIT& of, int anchor) {
            FITCC_SITES sites;
            if (of.kind == FITCC_UNIT_GROUP)
                sites = group_reservation(of, anchor);
            else
                lay_out_fixed(of, anchor, sites, nullptr);
            return sites;
        };
        const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
        std::map<std::uint64_t, std::pair<int, int>> labs;  // the unit's LABs, with their places
        for (const int anchor : unit.candidates) {
            columns.clear();
            counted_atoms(laid_out(unit, anchor), counted, &columns);
            for (std::size_t k = 0; k < counted.size(); ++k)
                labs.emplace(counted[k].first, columns[k]);
        }
        std::vector<int> sharers;
        std::map<std::uint64_t, std::vector<FITCC_LAB_ATOM>> filled;
        counted_atoms(laid_out(unit, unit.candidates.front()), counted, nullptr);
        for (const auto& [key, atom] : counted)
            filled[key].push_back(atom);
        for (const int other : constrained) {
            const FITCC_UNIT& of = m_units[static_cast<std::size_t>(other)];
            if (other == u || of.pivot < 0 || of.candidates.empty())
                continue;
            bool shares = false;
            for (std::size_t v = 0; !shares && v < of.candidates.size(); ++v) {
                counted_atoms(laid_out(of, of.candidates[v]), counted, nullptr);
                shares = std::any_of(counted.begin(), counted.end(), [&](const auto& entry) { return labs.count(entry.first) != 0; });
            }
            if (!shares)
                continue;
            sharers.push_back(other);
            counted_atoms(laid_out(of, of.candidates.front()), counted, nullptr);
            for (const auto& [key, atom] : counted)
                filled[key].push_back(atom);
        }
        for (const auto& [key, atoms] : filled) {
            const auto lab = labs.find(key);
            if (lab != labs.end() && !m_rule->admits(m_device, m_design, lab->second.first, lab->second.second, atoms, &refusal))
                return sharers;
        }
        refusal.clear();
        return sharers;
    }

    // Warning 298005 for each member of a constrained unit whose location of another source the
    // unit did not keep.
    void post_ignored_locations(const std::vector<int>& constrained) const
    {
        std::map<int, int> site_of;
        for (const auto& [atom_id, index] : m_placed)
            site_of[atom_id] = index;
        for (const int u : constrained) {
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
            for (const int member : unit.members) {
                const FMAIN_LOCATION_CONSTRAINT* constraint = m_design.get_atom_location_constraint(member);
                const FMAIN_LOCKED_CONSTRAINT* other = constraint->get_effective_locked_constraint();
                int x = 0;
                int y = 0;
                int z = 0;
                if (other == nullptr || constraint->get_source() == user_source() || !location_of(site_of[member], x, y, z) ||
                    other->contains(FMAIN_LOCKED_CONSTRAINT(x, y, z)))
                    continue;
                fitcc_post_location_ignored(m_design, *m_design.get_cdb_atom_node(member), *other, constraint->get_source(),
                                            m_design.get_cdb_atom_node(unit.pivot), *m_binding[static_cast<std::size_t>(unit.pivot)],
                                            FMAIN_LOCKED_CONSTRAINT(x, y, z));
            }
        }
    }

    // ---- propagation before the search ---------------------------------------------------

    // What the unit's layouts at its places show, ignoring what other units take: whether one
    // of them holds it alone within the LAB rule's limits (else the rule's refusal of the last
    // refused, "" when none laid out), and the one LAB (column) every layout keeps all of its
    // sites in, with the atoms that every layout counts there (none: its layouts use two or more
    // columns).
    struct FITCC_ALONE
    {
        bool admitted = false;
        std::string refusal;
        bool bound = false;
        std::uint64_t column = 0;
        int x = 0;
        int y = 0;
        std::vector<FITCC_LAB_ATOM> counted;  // by every layout, in the bound column
    };

    // Each layout of `unit` at the anchors `anchors` yields, folded into `alone`; true to go on.
    bool fold_layout(const FITCC_UNIT& unit, int anchor, FITCC_ALONE& alone, int& columns, bool& first)
    {
        ++m_work;
        FITCC_SITES sites;
        if (unit.kind == FITCC_UNIT_GROUP) {
            if (!lay_out_group(unit, anchor, false, sites, nullptr))
                return true;
            sites = group_reservation(unit, anchor);
        } else if (!lay_out_fixed(unit, anchor, sites, nullptr)) {
            return true;
        }
        // Alone in its LABs.
        std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
        std::vector<std::pair<int, int>> places;
        counted_atoms(sites, counted, &places);
        bool admitted = true;
        for (std::size_t k = 0; admitted && k < counted.size(); ++k) {
            std::vector<FITCC_LAB_ATOM> atoms;
            bool earlier = false;
            for (std::size_t j = 0; j < counted.size(); ++j) {
                if (counted[j].first != counted[k].first)
                    continue;
                earlier = earlier || j < k;
                atoms.push_back(counted[j].second);
            }
            if (earlier)
                continue;
            m_work += atoms.size();
            admitted = m_rule->admits(m_device, m_design, places[k].first, places[k].second, atoms, &alone.refusal);
        }
        if (!admitted)
            return true;
        alone.admitted = true;
        // The columns of its sites.
        int x = 0;
        int y = 0;
        int z = 0;
        std::uint64_t column = 0;
        bool one = true;
        for (std::size_t k = 0; k < sites.size(); ++k) {
            location_of(sites[k].second, x, y, z);
            if (k == 0)
                column = column_key(x, y);
            one = one && column_key(x, y) == column;
        }
        if (!one || (!first && column != alone.column)) {
            columns = 2;
            alone.bound = false;
            return false;
        }
        if (first) {
            first = false;
            columns = 1;
            alone.bound = true;
            alone.column = column;
            location_of(sites.front().second, alone.x, alone.y, z);
            for (const auto& entry : counted)
                alone.counted.push_back(entry.second);
            return true;
        }
        // Only the atoms every layout counts there.
        std::vector<FITCC_LAB_ATOM> kept;
        for (const FITCC_LAB_ATOM& atom : alone.counted)
            if (std::any_of(counted.begin(), counted.end(), [&](const auto& entry) { return entry.second.atom_id == atom.atom_id; }))
                kept.push_back(atom);
        alone.counted = std::move(kept);
        return true;
    }

    // The unit alone (see FITCC_ALONE) at its candidates, or, without a binding location, at
    // every place of the device whose site can take its first atom.
    FITCC_ALONE alone_at_its_places(const FITCC_UNIT& unit)
    {
        FITCC_ALONE alone;
        int columns = 0;
        bool first = true;
        if (unit.pivot >= 0 || m_promoted[static_cast<std::size_t>(&unit - m_units.data())] != 0) {
            for (const int anchor : unit.candidates)
                if (!fold_layout(unit, anchor, alone, columns, first))
                    break;
            return alone;
        }
        const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
        const DEV_ELEMENT_ENUM element = anchor_element(unit);
        std::uint64_t last_column = UINT64_MAX;
        for (int index = 0; index < m_locations; ++index) {
            int x = 0;
            int y = 0;
            int z = 0;
            if (!location_of(index, x, y, z) || !anchor_can_take(unit, type, element, x, y, z))
                continue;
            int anchor = index;
            if (unit.kind == FITCC_UNIT_GROUP) {
                if (column_key(x, y) == last_column)
                    continue;
                last_column = column_key(x, y);
                anchor = column_anchor(x, y);
            }
            if (!fold_layout(unit, anchor, alone, columns, first))
                break;
        }
        return alone;
    }

    // A unit's class for what its layouts alone show: units of one class show the same (the
    // same kind, cells, registers, atom types and modes, and signatures under the rule); "" for
    // a unit with a binding location, which its own candidates decide.
    std::string alone_class(const FITCC_UNIT& unit) const
    {
        if (unit.pivot >= 0)
            return "";
        std::string key = std::to_string(static_cast<int>(unit.kind)) + ":" + std::to_string(unit.cells.size());
        for (const int member : unit.members) {
            const CDB_ATOM_NODE* atom = m_design.get_cdb_atom_node(member);
            key += "|" + std::to_string(static_cast<int>(atom->get_atom_type())) + "." +
                   std::to_string(atom->is_modal() ? static_cast<int>(atom->get_mode()) : -1) + "." +
                   m_rule->signature(m_design, member);
        }
        for (const int reg : unit.regs)
            key += reg >= 0 ? "r" : "-";
        return key;
    }

    // The member list of a DDIO group for a message: "a", "b" and "c".
    std::string names_of(const std::vector<int>& atoms) const
    {
        std::string text;
        for (std::size_t k = 0; k < atoms.size(); ++k)
            text += std::string(k == 0 ? "" : k + 1 == atoms.size() ? " and " : ", ") + "\"" + name(atoms[k]) + "\"";
        return text;
    }

    // Propagation of the LAB rule before the search: each unit alone at each of its places (a
    // unit that no LAB holds alone is refused at once, 298008 naming it and the limit, or that
    // no LAB has the sites for it), then the units whose places all lie in one LAB, together
    // there (a LAB that refuses what they must put in it is refused at once, naming its units
    // and the limit: 298003 when one of them has a binding location, else 298008).  False with
    // the error posted.
    bool units_alone_and_bound_are_admitted()
    {
        if (m_rule == nullptr)
            return true;
        std::unordered_map<std::string, FITCC_ALONE> by_class;
        std::map<std::uint64_t, std::vector<std::pair<int, const FITCC_ALONE*>>> bound;  // by column: its units
        std::vector<std::unique_ptr<FITCC_ALONE>> own;
        for (std::size_t u = 0; u < m_units.size(); ++u) {
            const FITCC_UNIT& unit = m_units[u];
            if (m_done[u] != 0)
                continue;
            if (unit.pivot < 0 && m_promoted[u] == 0 && unit.kind != FITCC_UNIT_GROUP &&
                anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0))
                continue;  // may stay unplaced
            const std::string key = alone_class(unit);
            const FITCC_ALONE* alone = nullptr;
            if (key.empty()) {
                own.push_back(std::make_unique<FITCC_ALONE>(alone_at_its_places(unit)));
                alone = own.back().get();
            } else {
                auto found = by_class.find(key);
                if (found == by_class.end())
                    found = by_class.emplace(key, alone_at_its_places(unit)).first;
                alone = &found->second;
            }
            if (!alone->admitted && unit.pivot < 0) {
                const std::string what = unit.kind == FITCC_UNIT_GROUP   ? "DDIO register group " + names_of(unit.cells)
                                         : unit.kind == FITCC_UNIT_CHAIN ? "carry chain"
                                         : unit.kind == FITCC_UNIT_PAIR  ? "logic element"
                                                                         : "place";
                post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                     "Can't place node \"%1!s!\": no LAB of the device holds its %2!s! alone (%3!s!)/"
                                     "EFITCC_NODE_NOT_PLACED",
                                     name(unit.cells.front()), what,
                                     alone->refusal.empty() ? std::string("no LAB has the sites it needs") : alone->refusal);
                return false;
            }
            if (alone->bound && !alone->counted.empty())
                bound[alone->column].emplace_back(static_cast<int>(u), alone);
        }
        for (const auto& [column, units] : bound) {
            if (units.size() < 2)
                continue;
            std::vector<FITCC_LAB_ATOM> atoms;
            for (const auto& [u, alone] : units) {
                // Units of one class share their layouts' atoms: each counts its own.
                const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
                for (const FITCC_LAB_ATOM& atom : alone->counted) {
                    const auto at = std::find(m_units[static_cast<std::size_t>(unit_of(atom.atom_id))].members.begin(),
                                              m_units[static_cast<std::size_t>(unit_of(atom.atom_id))].members.end(), atom.atom_id) -
                                    m_units[static_cast<std::size_t>(unit_of(atom.atom_id))].members.begin();
                    atoms.push_back({unit.members[static_cast<std::size_t>(at)], atom.z});
                }
            }
            m_work += atoms.size();
            std::string refusal;
            const FITCC_ALONE& any = *units.front().second;
            if (m_rule->admits(m_device, m_design, any.x, any.y, atoms, &refusal))
                continue;
            // Named: the last unit with a binding location (else the last unit), and the others.
            std::size_t named = units.size() - 1;
            for (std::size_t k = units.size(); k-- > 0;)
                if (m_units[static_cast<std::size_t>(units[k].first)].pivot >= 0) {
                    named = k;
                    break;
                }
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(units[named].first)];
            std::string nodes;
            std::size_t listed = 0;
            for (std::size_t k = 0; k < units.size(); ++k) {
                if (k == named)
                    continue;
                const FITCC_UNIT& of = m_units[static_cast<std::size_t>(units[k].first)];
                ++listed;
                nodes += std::string(listed == 1 ? "" : listed + 1 == units.size() ? " and " : ", ") + "\"" +
                         name(of.pivot >= 0 ? of.pivot : of.cells.front()) + "\"";
                if (of.pivot >= 0)
                    nodes += " at " + m_binding[static_cast<std::size_t>(of.pivot)]->get_descriptive_string();
            }
            if (unit.pivot >= 0) {
                post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                                     "Can't place node \"%1!s!\" at location %2!s!: no placement keeps the limits of its "
                                     "LAB together with %3!s! %4!s! (%5!s!)/EFITCC_LOCATION_ASSIGNED_TWICE",
                                     name(unit.pivot), m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string(),
                                     units.size() == 2 ? "node" : "nodes", nodes, refusal);
            } else {
                post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                     "Can't place node \"%1!s!\": no placement keeps the limits of the only LAB that can "
                                     "hold it together with %2!s! %3!s! (%4!s!)/EFITCC_NODE_NOT_PLACED",
                                     name(unit.cells.front()), units.size() == 2 ? "node" : "nodes", nodes, refusal);
            }
            return false;
        }
        return true;
    }

    // The capacity bound of the rule's class limits (FITCC_LAB_RULE::classes): for the places
    // of each bound unit that stays in one LAB (a pair, a single atom, a DDIO group), the LABs
    // they lie in, and every bound unit whose places lie in those LABs too: the classes of a
    // limit they bring together must fit in what those LABs allow, however they are shared out.
    // Refused at once otherwise, naming a unit, the LABs and the limit (298003).  False with the
    // error posted.
    bool classes_fit_their_labs()
    {
        if (m_rule == nullptr)
            return true;
        struct BOUND
        {
            int unit;
            std::vector<std::uint64_t> labs;                      // sorted
            std::vector<std::pair<int, std::string>> classes;  // of its members
        };
        std::vector<BOUND> bound;
        // A unit without a binding location goes to the LABs whose sites can take its first atom
        // (each kind of unit once).
        std::unordered_map<std::string, std::vector<std::uint64_t>> free_labs;
        for (std::size_t u = 0; u < m_units.size(); ++u) {
            const FITCC_UNIT& unit = m_units[u];
            const bool located = unit.pivot >= 0 || m_promoted[u] != 0;
            if (m_done[u] != 0 || unit.kind == FITCC_UNIT_CHAIN || (located && unit.candidates.empty()))
                continue;
            if (!located && unit.kind != FITCC_UNIT_GROUP && anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0))
                continue;  // may stay unplaced
            BOUND b{static_cast<int>(u), {}, {}};
            for (const int member : unit.members)
                if (member >= 0)
                    m_rule->classes(m_design, member, b.classes);
            if (b.classes.empty())
                continue;
            int x = 0;
            int y = 0;
            int z = 0;
            if (located) {
                for (const int anchor : unit.candidates)
                    if (location_of(anchor, x, y, z))
                        b.labs.push_back(column_key(x, y));
                m_work += unit.candidates.size();
            } else {
                const std::string key = std::to_string(static_cast<int>(unit.kind)) + ":" +
                                        std::to_string(static_cast<int>(anchor_element(unit))) + ":" +
                                        std::to_string(static_cast<int>(m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type()));
                auto found = free_labs.find(key);
                if (found == free_labs.end()) {
                    std::vector<std::uint64_t> labs;
                    const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
                    const DEV_ELEMENT_ENUM element = anchor_element(unit);
                    for (int index = 0; index < m_locations; ++index)
                        if (location_of(index, x, y, z) && anchor_can_take(unit, type, element, x, y, z))
                            labs.push_back(column_key(x, y));
                    m_work += static_cast<std::size_t>(m_locations);
                    std::sort(labs.begin(), labs.end());
                    labs.erase(std::unique(labs.begin(), labs.end()), labs.end());
                    found = free_labs.emplace(key, std::move(labs)).first;
                }
                // Over many LABs the bound would cost more than it shows: such a unit is left to the search.
                constexpr std::size_t MOST_FREE_LABS = 64;
                if (found->second.size() > MOST_FREE_LABS)
                    continue;
                b.labs = found->second;
            }
            std::sort(b.labs.begin(), b.labs.end());
            b.labs.erase(std::unique(b.labs.begin(), b.labs.end()), b.labs.end());
            bound.push_back(std::move(b));
        }
        // Each distinct set of LABs once (at most a bounded number of them, the largest last).
        std::vector<const BOUND*> sets;
        {
            std::set<std::vector<std::uint64_t>> seen;
            for (const BOUND& b : bound)
                if (seen.insert(b.labs).second)
                    sets.push_back(&b);
        }
        constexpr std::size_t MOST_SETS = 4096;
        if (sets.size() > MOST_SETS)
            return true;
        // The units by the number of their LABs: a set of LABs holds only units of as many or fewer.
        std::vector<const BOUND*> by_size;
        for (const BOUND& b : bound)
            by_size.push_back(&b);
        std::stable_sort(by_size.begin(), by_size.end(),
                         [](const BOUND* a, const BOUND* b) { return a->labs.size() < b->labs.size(); });
        for (const BOUND* of : sets) {
            const std::vector<std::uint64_t>& labs = of->labs;
            std::map<int, std::set<std::string>> brought;  // by limit
            std::vector<int> units;
            std::vector<const BOUND*> within;
            for (const BOUND* in : by_size) {
                const BOUND& b = *in;
                if (b.labs.size() > labs.size())
                    break;
                m_work += b.labs.size();
                if (!std::includes(labs.begin(), labs.end(), b.labs.begin(), b.labs.end()))
                    continue;
                units.push_back(b.unit);
                within.push_back(&b);
                for (const auto& [limit, key] : b.classes)
                    brought[limit].insert(key);
            }
            for (const auto& [limit, keys] : brought) {
                long capacity = 0;
                bool all_labs = true;
                std::vector<int> most_of(labs.size(), 0);
                for (std::size_t l = 0; l < labs.size(); ++l) {
                    const int x = static_cast<int>(labs[l] >> 32);
                    const int y = static_cast<int>(labs[l] & 0xffffffffu);
                    const int most = m_rule->limit_capacity(m_device, x, y, limit);
                    if (most < 0) {
                        all_labs = false;
                        break;
                    }
                    most_of[l] = most;
                    capacity += most;
                }
                if (!all_labs)
                    continue;
                std::string shortfall;
                if (static_cast<long>(keys.size()) <= capacity) {
                    const long room = room_for_classes(labs, most_of, within, limit);
                    if (room < 0)
                        continue;
                    shortfall = ", and with those its nodes fix to one LAB each they have room for only " +
                                std::to_string(room) + " of the others";
                }
                const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(of->unit)];
                // Named: the unit whose LABs these are, and the first three others.
                std::string others;
                std::size_t listed = 0;
                for (const int u : units) {
                    if (u == of->unit)
                        continue;
                    if (++listed > 3) {
                        others += " and " + std::to_string(units.size() - 4) + " more";
                        break;
                    }
                    const FITCC_UNIT& other = m_units[static_cast<std::size_t>(u)];
                    others += std::string(listed == 1 ? "" : ", ") + "\"" +
                              name(other.pivot >= 0 ? other.pivot : other.cells.front()) + "\"";
                }
                if (unit.pivot < 0) {
                    post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                         "Can't place node \"%1!s!\": the %2!s! nodes that can go only to the %3!s! LABs "
                                         "that can take it (it%4!s!) bring %5!s! %6!s! signals, but those LABs allow "
                                         "only %7!s!%8!s!/EFITCC_NODE_NOT_PLACED",
                                         name(unit.cells.front()), std::to_string(units.size()), std::to_string(labs.size()),
                                         others.empty() ? std::string() : ", " + others, std::to_string(keys.size()),
                                         m_rule->limit_name(limit), std::to_string(capacity), shortfall);
                    return false;
                }
                post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                                     "Can't place node \"%1!s!\" at location %2!s!: the %3!s! nodes bound to its %4!s! "
                                     "LABs (it%5!s!) bring %6!s! %7!s! signals, but those LABs allow only %8!s!%9!s!/"
                                     "EFITCC_LOCATION_ASSIGNED_TWICE",
                                     name(unit.pivot), m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string(),
                                     std::to_string(units.size()), std::to_string(labs.size()),
                                     others.empty() ? std::string() : ", " + others, std::to_string(keys.size()),
                                     m_rule->limit_name(limit), std::to_string(capacity), shortfall);
                return false;
            }
        }
        return true;
    }

    // The residual of the class bound over the LABs `labs` (each allowing most_of[l] classes of
    // the limit): a class every place of a unit lies in one LAB for takes a slot of that LAB;
    // each other class, unless one of its units may go to a LAB that already holds it, needs a
    // slot of its own left in some LAB its units may go to.  A matching of those classes to the
    // slots left.  -1 when every class finds one, else how many found one (no layout holds
    // them: the slots a LAB gives count distinct classes).
    template <class BOUND>
    long room_for_classes(const std::vector<std::uint64_t>& labs, const std::vector<int>& most_of,
                          const std::vector<const BOUND*>& within, int limit)
    {
        const auto lab_index = [&](std::uint64_t lab) {
            return static_cast<std::size_t>(std::lower_bound(labs.begin(), labs.end(), lab) - labs.begin());
        };
        std::vector<std::set<std::string>> fixed(labs.size());
        for (const BOUND* b : within)
            if (b->labs.size() == 1)
                for (const auto& [of, key] : b->classes)
                    if (of == limit)
                        fixed[lab_index(b->labs.front())].insert(key);
        std::vector<long> left(labs.size(), 0);
        long slots = 0;
        for (std::size_t l = 0; l < labs.size(); ++l) {
            left[l] = static_cast<long>(most_of[l]) - static_cast<long>(fixed[l].size());
            if (left[l] < 0)
                return 0;
            slots += left[l];
        }
        // The LABs each class's units may go to; a class held by one of them already needs none.
        std::map<std::string, std::set<std::size_t>> may;
        std::map<std::string, std::vector<const std::vector<std::uint64_t>*>> merged;  // each set of LABs once
        for (const BOUND* b : within) {
            if (b->labs.size() == 1)
                continue;
            for (const auto& [of, key] : b->classes) {
                if (of != limit)
                    continue;
                std::vector<const std::vector<std::uint64_t>*>& sets = merged[key];
                m_work += sets.size();
                if (std::any_of(sets.begin(), sets.end(), [&](const auto* labs_of) { return *labs_of == b->labs; }))
                    continue;
                sets.push_back(&b->labs);
                for (const std::uint64_t lab : b->labs)
                    may[key].insert(lab_index(lab));
                m_work += b->labs.size();
            }
        }
        std::vector<std::vector<std::size_t>> needs;
        for (const auto& [key, where] : may) {
            bool held = false;
            for (const std::size_t l : where)
                held = held || fixed[l].count(key) != 0;
            if (!held)
                needs.emplace_back(where.begin(), where.end());
        }
        if (static_cast<long>(needs.size()) > slots)
            return slots;
        // Augmenting paths over LABs of several slots each.
        std::vector<std::vector<std::size_t>> holder(labs.size());  // classes matched to the LAB
        std::vector<std::size_t> seen(labs.size(), SIZE_MAX);
        const std::function<bool(std::size_t, std::size_t)> augment = [&](std::size_t c, std::size_t round) {
            for (const std::size_t l : needs[c]) {
                if (seen[l] == round)
                    continue;
                seen[l] = round;
                ++m_work;
                if (static_cast<long>(holder[l].size()) < left[l]) {
                    holder[l].push_back(c);
                    return true;
                }
                for (std::size_t& other : holder[l])
                    if (augment(other, round)) {
                        other = c;
                        return true;
                    }
            }
            return false;
        };
        long matched = 0;
        for (std::size_t c = 0; c < needs.size(); ++c)
            if (augment(c, c))
                ++matched;
        return matched == static_cast<long>(needs.size()) ? -1 : matched;
    }

    // ---- the units without a binding location --------------------------------------------

    // One level of the search over the units without a binding location: the unit and where its
    // candidates go on.  Its candidates are the anchors its preferences name (best-ranked first),
    // then those in their columns, then every location in index order that can take its first
    // atom, whatever its element.
    struct FITCC_FREE_LEVEL
    {
        int unit = -1;  // -1: the level starts afresh when reached
        std::vector<int> preferred;
        std::size_t next_preferred = 0;
        int next_index = 0;
        std::uint64_t last_column = UINT64_MAX;  // a group's column tried last by the scan
        FITCC_SITES sites;                        // where the unit is placed
    };

    // The element the unit's first atom is placed in; 0 when the device has none.
    DEV_ELEMENT_ENUM anchor_element(const FITCC_UNIT& unit) const
    {
        return m_device.get_element_enum(m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type());
    }

    // The anchors the unit's preferences name, best-ranked first (then by location index), and
    // after them those of their columns that can take its first atom, ranked the same way.
    std::vector<int> preferred_anchors(const FITCC_UNIT& unit) const
    {
        std::vector<std::pair<int, int>> named;   // (-rank, anchor)
        std::vector<std::pair<int, int>> inside;  // (-rank, anchor) in their columns
        if (!unit.any_preference)
            return {};
        FITCC_SITES sites;
        // Each anchor is ranked once, and a member that the layout of an anchor ranked before
        // puts at its preference has that anchor (the chain's layout has one place before
        // each): a chain whose cells all name places is not laid out again for each cell.
        std::unordered_map<int, int> score_of;
        std::unordered_map<std::uint64_t, int> laid;  // (member, index) -> the anchor putting it there
        const auto laid_key = [&](int member, int index) {
            return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(member)) << 32) | static_cast<std::uint32_t>(index);
        };
        const auto ranked = [&](int anchor) {
            if (const auto known = score_of.find(anchor); known != score_of.end())
                return known->second;
            int score = INT_MIN;
            if (unit.kind == FITCC_UNIT_GROUP) {
                score = lay_out_group(unit, anchor, false, sites, nullptr) ? rank(sites) : INT_MIN;
            } else if (!chain_cannot_start(unit, anchor, false)) {
                score = lay_out_fixed(unit, anchor, sites, nullptr) ? rank(sites) : INT_MIN;
                for (const auto& [atom_id, index] : sites)
                    laid.emplace(laid_key(atom_id, index), anchor);
            }
            score_of.emplace(anchor, score);
            return score;
        };
        std::vector<std::pair<int, int>> columns;
        for (const int member : unit.members) {
            const FMAIN_LOCKED_CONSTRAINT* preference = m_preference[static_cast<std::size_t>(member)];
            if (preference == nullptr || !preference->is_specified_exactly())
                continue;
            const int index = m_device.get_location_index(preference->get_x(), preference->get_y(), preference->get_sub_location());
            if (index < 0)
                continue;
            const auto by_layout = laid.find(laid_key(member, index));
            const int anchor = unit.kind == FITCC_UNIT_GROUP ? column_anchor(preference->get_x(), preference->get_y())
                               : by_layout != laid.end() ? by_layout->second
                                                         : anchor_for(unit, member, index);
            int x = 0;
            int y = 0;
            int z = 0;
            if (anchor < 0 || !location_of(anchor, x, y, z))
                continue;
            if (const int score = ranked(anchor); score != INT_MIN)
                named.emplace_back(-score, anchor);
            if (unit.kind != FITCC_UNIT_GROUP)
                columns.emplace_back(x, y);
        }
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        for (const auto& [x, y] : columns)
            for (int sub = 0, seen = 0, count = m_device.get_num_sub_locations(x, y); seen < count && sub < (1 << 18); ++sub)
                if (const int index = m_device.get_location_index(x, y, sub); index >= 0) {
                    ++seen;
                    if (legal_at(unit.cells.front(), index))
                        if (const int score = ranked(index); score != INT_MIN)
                            inside.emplace_back(-score, index);
                }
        std::sort(named.begin(), named.end());
        std::sort(inside.begin(), inside.end());
        std::vector<int> anchors;
        for (const auto& ranked_anchor : named)
            if (std::find(anchors.begin(), anchors.end(), ranked_anchor.second) == anchors.end())
                anchors.push_back(ranked_anchor.second);
        for (const auto& ranked_anchor : inside)
            if (std::find(anchors.begin(), anchors.end(), ranked_anchor.second) == anchors.end())
                anchors.push_back(ranked_anchor.second);
        return anchors;
    }

    // Whether `index` may anchor a unit whose first atom is of `type`: free, of the element that
    // holds the type, and legal for it.
    // Whether a unit may start at (x, y, z), whatever other units take: any site that can take
    // its first atom, whatever its element (a register site of another element, such as the DDIO
    // register sites of the LABs beside the I/O ring, takes a register or a group's too); the
    // layout then asks each member's site in its mode.
    bool anchor_can_take(const FITCC_UNIT&, CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM, int x, int y, int z) const
    {
        return m_device.can_atom_type_be_placed_at_location(type, x, y, z);
    }

    bool anchor_fits(const FITCC_UNIT& unit, CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM element, int index) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        return is_free(index) && location_of(index, x, y, z) && anchor_can_take(unit, type, element, x, y, z);
    }

    // The level's next candidate, from where it left off, at which the unit lies on free sites
    // whose LABs admit it (its sites in level.sites); false when none is left.  The scan starts
    // at the type's first open location: every location before it is held or cannot take the
    // type, whichever unit asks.
    bool next_free_place(FITCC_FREE_LEVEL& level)
    {
        const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(level.unit)];
        begin_free_scan();
        while (level.next_preferred < level.preferred.size()) {
            const int anchor = level.preferred[level.next_preferred++];
            ++m_work;
            if (!chain_cannot_start(unit, anchor, true) && lay_out_free(unit, anchor, level.sites) &&
                lab_admits(level.sites, nullptr, nullptr))
                return true;
        }
        const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
        const DEV_ELEMENT_ENUM element = anchor_element(unit);
        if (element == static_cast<DEV_ELEMENT_ENUM>(0))
            return false;
        int& open = m_first_open[type];
        for (int index = std::max(level.next_index, open); index < m_locations && m_work <= m_free_pass_end; ++index) {
            level.next_index = index + 1;
            ++m_work;
            if (!anchor_fits(unit, type, element, index)) {
                if (index == open)
                    ++open;
                continue;
            }
            if (chain_cannot_start(unit, index, true))
                continue;
            if (unit.kind == FITCC_UNIT_GROUP) {
                int x = 0;
                int y = 0;
                int z = 0;
                location_of(index, x, y, z);
                if (column_key(x, y) == level.last_column)
                    continue;
                level.last_column = column_key(x, y);
            }
            if (lay_out_free(unit, index, level.sites) && lab_admits(level.sites, nullptr, nullptr))
                return true;
        }
        return false;
    }

    // The unit takes its sites; and gives them back (its locations open again for the scans).
    void hold(const FITCC_SITES& sites, int u)
    {
        for (const auto& site : sites)
            m_holder[static_cast<std::size_t>(site.second)] = u;
        lab_add(sites, u);
    }
    void release(const FITCC_SITES& sites, int u)
    {
        for (const auto& site : sites) {
            m_holder[static_cast<std::size_t>(site.second)] = -1;
            for (auto& open : m_first_open)
                open.second = std::min(open.second, site.second);
        }
        lab_remove(sites, u);
    }

    // The units without a binding location, in the order the search takes them: those with a
    // preference of the user's source, then those with one of another source, then the chains
    // (which need the longest runs of free sites), then the rest; each in unit order.  A unit
    // placed before the placement, or whose first atom's type the device has no element for, is
    // not among them.
    std::vector<int> free_units_in_order() const
    {
        std::vector<int> order;
        for (int tier = 0; tier < 4; ++tier)
            for (int u = 0; u < static_cast<int>(m_units.size()); ++u) {
                const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
                if (unit.pivot >= 0 || m_done[static_cast<std::size_t>(u)] != 0 || m_promoted[static_cast<std::size_t>(u)] != 0 ||
                    (anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0) && !unit.any_preference))
                    continue;
                const int of = unit.user_preference ? 0 : unit.any_preference ? 1 : unit.kind == FITCC_UNIT_CHAIN ? 2 : 3;
                if (of == tier)
                    order.push_back(u);
            }
        return order;
    }

    // Capacity of the free units: each cell takes a site that can take its first atom's type; -1
    // when the free sites of every type suffice, else the first chain or group in `order` that has
    // no place on the free sites even alone, or else the last unit whose cells find none left.
    int free_capacity_short(const std::vector<int>& order) const
    {
        // The free sites of the element each first atom's type is placed in suffice: no need to
        // count the others that can take it.
        {
            std::map<DEV_ELEMENT_ENUM, long> of_element;
            for (int index = 0; index < m_locations; ++index) {
                int x = 0;
                int y = 0;
                int z = 0;
                if (is_free(index) && location_of(index, x, y, z))
                    ++of_element[m_device.get_sub_location_type(x, y, z)];
            }
            bool enough = true;
            for (const int u : order) {
                const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
                if (unit.kind != FITCC_UNIT_GROUP && anchor_element(unit) != static_cast<DEV_ELEMENT_ENUM>(0))
                    enough = (of_element[anchor_element(unit)] -= static_cast<long>(unit.cells.size())) >= 0 && enough;
            }
            if (enough)
                return -1;
        }
        // By the first atom's type: the free sites that can take it (whatever their element).
        std::map<CDB_ATOM_TYPE, long> free_sites;
        for (const int u : order) {
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
            const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
            if (unit.kind == FITCC_UNIT_GROUP || anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0) ||
                !free_sites.emplace(type, 0).second)
                continue;
            long& count = free_sites[type];
            for (int index = 0; index < m_locations; ++index) {
                int x = 0;
                int y = 0;
                int z = 0;
                if (is_free(index) && location_of(index, x, y, z) && m_device.can_atom_type_be_placed_at_location(type, x, y, z))
                    ++count;
            }
        }
        int short_of = -1;
        for (const int u : order) {
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
            if (unit.kind == FITCC_UNIT_GROUP || anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0))
                continue;
            long& left = free_sites[m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type()];
            left -= static_cast<long>(unit.cells.size());
            if (left < 0)
                short_of = u;
        }
        if (short_of < 0)
            return -1;
        // A chain or group that has no place even alone is the one to name.
        FITCC_SITES sites;
        for (const int u : order) {
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
            if (unit.kind != FITCC_UNIT_CHAIN && unit.kind != FITCC_UNIT_GROUP)
                continue;
            const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
            bool alone = false;
            for (int index = 0; !alone && index < m_locations; ++index) {
                ++m_work;
                alone = anchor_fits(unit, type, anchor_element(unit), index) && lay_out_free(unit, index, sites);
            }
            if (!alone)
                return u;
        }
        return short_of;
    }

    // Error 298008: the unit (named by its first atom) is left without a place.
    void post_unit_unplaced(int u) const
    {
        const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
        post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                             "Can't place node \"%1!s!\": no placement of the device holds it together with the other "
                             "nodes, the rest of its logic element, carry chain or DDIO register group "
                             "included/EFITCC_NODE_NOT_PLACED",
                             name(unit.cells.front()));
    }

    // Places every unit without a binding location on the sites the searched units left, by a
    // search over them (see fitcc_placement.h): each level takes its unit's next candidate on
    // free sites whose LABs admit it, and a unit that finds none sends the search back to the
    // level before it; a unit whose first atom's type the device has no element for takes its
    // preferred places only, else stays unplaced.  -1 when every unit has its place; else the
    // unit left without one (the deepest level that found none), or -2 with the error posted
    // when the free sites are too few for them.
    int place_free_units()
    {
        const std::vector<int> order = free_units_in_order();
        if (const int short_of = free_capacity_short(order); short_of >= 0) {
            post_unit_unplaced(short_of);
            return -2;
        }
        std::vector<FITCC_FREE_LEVEL> levels(order.size());
        m_free_pass_end = std::min(FITCC_SEARCH_WORK_LIMIT, m_work + FITCC_FREE_PASS_WORK + FITCC_FREE_PASS_WORK_PER_UNIT * order.size());
        std::vector<char> optional(order.size(), 0);   // may stay unplaced
        std::vector<char> unplaced(order.size(), 0);   // took "no place" as its last choice
        for (std::size_t i = 0; i < order.size(); ++i)
            optional[i] = anchor_element(m_units[static_cast<std::size_t>(order[i])]) == static_cast<DEV_ELEMENT_ENUM>(0) ? 1 : 0;
        std::size_t deepest = 0;
        std::size_t i = 0;
        while (i < levels.size()) {
            FITCC_FREE_LEVEL& level = levels[i];
            if (level.unit < 0) {
                level = FITCC_FREE_LEVEL();
                level.unit = order[i];
                level.preferred = preferred_anchors(m_units[static_cast<std::size_t>(order[i])]);
                unplaced[i] = 0;
            }
            if (unplaced[i] == 0 && next_free_place(level)) {
                hold(level.sites, level.unit);
                ++i;
                continue;
            }
            if (optional[i] != 0 && unplaced[i] == 0) {
                unplaced[i] = 1;
                level.sites.clear();
                ++i;
                continue;
            }
            deepest = std::max(deepest, i);
            level.unit = -1;
            if (i == 0 || m_work > m_free_pass_end)
                return order[deepest];
            --i;
            release(levels[i].sites, levels[i].unit);
        }
        for (const FITCC_FREE_LEVEL& level : levels)
            m_placed.insert(m_placed.end(), level.sites.begin(), level.sites.end());
        return -1;
    }

    // The placement checked whole before it is answered: every member of a unit whose first atom
    // the device has an element for is placed (else error 298008 names it), no site holds two
    // atoms, each atom is on a site that can take it inside its binding location, and every LAB
    // admits what it holds.
    bool placement_is_whole() const
    {
        std::vector<int> site_of(m_unit_of.size(), -1);
        std::vector<int> atom_at(static_cast<std::size_t>(m_locations), -1);
        for (const auto& [atom_id, index] : m_placed) {
            HALVARDT_ASSERT(atom_at[static_cast<std::size_t>(index)] < 0 && site_of[static_cast<std::size_t>(atom_id)] < 0);
            atom_at[static_cast<std::size_t>(index)] = atom_id;
            site_of[static_cast<std::size_t>(atom_id)] = index;
            HALVARDT_ASSERT(legal_at(atom_id, index) && binding_holds(atom_id, index));
        }
        for (std::size_t u = 0; u < m_units.size(); ++u) {
            const FITCC_UNIT& unit = m_units[u];
            if (m_done[u] != 0 || anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0))
                continue;
            for (const int member : unit.members)
                if (site_of[static_cast<std::size_t>(member)] < 0) {
                    post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                         "Can't place node \"%1!s!\": no placement of the device holds it together with "
                                         "the other nodes, the rest of its logic element, carry chain or DDIO register "
                                         "group included/EFITCC_NODE_NOT_PLACED",
                                         name(member));
                    return false;
                }
        }
        if (m_rule != nullptr) {
            std::map<std::uint64_t, std::vector<FITCC_LAB_ATOM>> labs;
            std::map<std::uint64_t, std::pair<int, int>> places;
            std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
            std::vector<std::pair<int, int>> columns;
            counted_atoms(m_placed, counted, &columns);
            for (std::size_t k = 0; k < counted.size(); ++k) {
                labs[counted[k].first].push_back(counted[k].second);
                places[counted[k].first] = columns[k];
            }
            for (const auto& [key, atoms] : labs)
                HALVARDT_ASSERT(m_rule->admits(m_device, m_design, places[key].first, places[key].second, atoms, nullptr));
        }
        return true;
    }

    const FITCC_DEVICE& m_device;
    const int m_locations;
    std::vector<const FMAIN_LOCKED_CONSTRAINT*> m_binding;       // by atom id
    std::vector<const FMAIN_LOCKED_CONSTRAINT*> m_preference;    // by atom id
    std::vector<int> m_preference_weight;                        // by atom id: 2 the user's source, 1 another
    std::vector<int> m_holder;                                   // by location index: the unit there, -1 none
    std::vector<char> m_wanted;                                  // by location index: a free unit prefers it
    std::vector<char> m_done;                                    // by unit: placed by a free pass
    const FITCC_LAB_RULE* m_rule = FITCC_LAB_RULE::registered_rule();  // null: only the site rules
    // By LAB (column_key): the counted atoms it holds, each with the unit holding it.
    std::unordered_map<std::uint64_t, std::vector<std::pair<FITCC_LAB_ATOM, int>>> m_lab;
    mutable std::size_t m_work = 0;                              // the search's cost so far
    std::map<CDB_ATOM_TYPE, int> m_first_open;                   // by type: see next_free_place
    std::size_t m_free_pass_end = FITCC_SEARCH_WORK_LIMIT;       // the work at which the free pass ends
    std::vector<char> m_promoted;                                // by unit: free, but searched with the constrained
    // Shared by the searches of the parts (see search): by unit its level, by site the matching's
    // item holding it and the round that last visited it.
    std::vector<int> m_level_of;
    std::vector<int> m_owner;
    std::vector<std::size_t> m_stamp;
    std::size_t m_round = 0;
    FITCC_SITES m_placed;
    std::unique_ptr<FITCC_GRID_AREAS> m_areas;
    // By location index: the chain cells the layout can lay from there on (see chain_room), -1
    // not yet known; and those on free sites, known for the scan of the round in m_free_room_round.
    mutable std::vector<int> m_chain_room;
    mutable std::vector<int> m_free_room;
    mutable std::vector<std::size_t> m_free_room_round;
    mutable std::size_t m_free_rounds = 0;
};

}  // namespace

bool fitcc_user_locations_have_their_form(const FITCC_DESIGN& design, const FITCC_DEVICE& device)
{
    std::unique_ptr<FITCC_GRID_AREAS> areas;
    // Whether a partial location or a region holds a location of the device.
    const auto holds_a_device_location = [&](const FMAIN_LOCKED_CONSTRAINT& locked) {
        if (areas == nullptr)
            areas.reset(new FITCC_GRID_AREAS(device));
        return areas->holds_a_location(device, locked);
    };
    bool all = true;
    for (int id = 0; id <= design.get_max_atom_id(false); ++id) {
        const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(id);
        const FMAIN_LOCKED_CONSTRAINT* locked =
            atom == nullptr ? nullptr : design.get_atom_location_constraint(id)->get_locked_constraint(user_source());
        if (locked == nullptr)
            continue;
        if (locked->is_specified_exactly() && !names_no_location(*locked)) {
            if (atom->is_pin())
                continue;
            const FITCC_LOCATION_FIT fit = fitcc_location_fit(device, *atom, *locked);
            if (fit == FITCC_LOCATION_MISSING)
                post_location_missing(design, *atom, *locked);
            else if (fit == FITCC_LOCATION_ILLEGAL_FOR_ATOM)
                post_location_illegal(design, *atom, *locked);
            all = all && fit == FITCC_LOCATION_FITS;
            continue;
        }
        if (!locked->is_specified_exactly() && holds_a_device_location(*locked))
            continue;
        post_location_missing(design, *atom, *locked);
        all = false;
    }
    return all;
}

bool fitcc_place_design(FITCC_DESIGN& design, const FITCC_DEVICE& device)
{
    // The atoms take their places only at the end of a run, where nothing is allocated: a run
    // that runs out of memory has placed nothing.
    try {
        return FITCC_PLACER(design, device).run();
    } catch (const std::bad_alloc&) {
        post_placement_error(FITCC_PLACEMENT_OUT_OF_MEMORY_ID,
                             "Can't place the design: the placement ran out of memory/EFITCC_PLACEMENT_OUT_OF_MEMORY");
        return false;
    }
}

std::vector<char> FITCC_DESIGN::get_binding_user_locations() const
{
    const FITCC_DEVICE* device = FITCC_ENV::has_env() && FITCC_ENV::get_env()->get_design() == this ? FITCC_ENV::get_env()->get_device() : nullptr;
    FITCC_UNITS units(*this, device);
    units.build_units();
    return units.binding_user_locations();
}
