// The placement's own state and steps, shared by its stages: the design's units
// (fitcc_placement_units.cpp), the propagation of the LAB rule before the search
// (fitcc_placement_propagation.cpp, the least LABs it counts in fitcc_placement_lab_count.cpp),
// capacity by LAB and the independent parts (fitcc_placement_bounds.cpp), the constructive pass
// (fitcc_placement_construct.cpp), the search of one part (fitcc_placement_search.cpp), the pass over
// the units without a binding location (fitcc_placement_free.cpp) and the refusals
// (fitcc_placement_report.cpp); fitcc_placement.cpp runs them (the contract: fitcc_placement.h).
// Private to the placement.
#pragma once

#include "fitcc_env.h"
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
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fitcc_placement {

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

inline void post_location_missing(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom, const FMAIN_LOCKED_CONSTRAINT& locked)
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

inline void post_location_illegal(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom, const FMAIN_LOCKED_CONSTRAINT& locked)
{
    post_placement_error(FITCC_LOCATION_ILLEGAL_FOR_NODE_ID,
                         "Can't place node \"%1!s!\" at location %2!s!, which cannot hold a node of its "
                         "kind/EFITCC_LOCATION_ILLEGAL_FOR_NODE",
                         design.get_atom_name(&atom), locked.get_descriptive_string());
}

// A location with a negative coordinate or a sub-location below -1 is none of the device's; a
// region's bound of -1 is open, any other negative bound leaves it none.
inline bool names_no_location(const FMAIN_LOCKED_CONSTRAINT& locked)
{
    if (locked.is_region())
        return std::min({locked.get_x_min(), locked.get_y_min(), locked.get_x_max(), locked.get_y_max()}) < -1;
    return locked.get_x() < 0 || locked.get_y() < 0 || locked.get_sub_location() < -1;
}

inline const FMAIN_CONSTRAINT_SOURCE& user_source()
{
    static const FMAIN_CONSTRAINT_SOURCE source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    return source;
}

// The location of the most recent source other than the user's, whichever order it and the
// user's were added in; its source into `source`.  Null when there is none.
inline const FMAIN_LOCKED_CONSTRAINT* other_source_location(const FMAIN_LOCATION_CONSTRAINT& constraint,
                                                            FMAIN_CONSTRAINT_SOURCE& source)
{
    const std::vector<FMAIN_CONSTRAINT_SOURCE> sources = constraint.get_sources();
    for (auto at = sources.rbegin(); at != sources.rend(); ++at)
        if (*at != user_source()) {
            source = *at;
            return constraint.get_locked_constraint(*at);
        }
    return nullptr;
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

// The least LABs that hold atoms of classes of one limit, `sizes[k]` atoms of class k, where a
// LAB holds at most `classes_per_lab` classes and `sites_per_lab` of the atoms; a lower bound,
// never more than any layout uses.  Proves it so: in a layout, the classes and the LABs holding
// their atoms form a graph, and a connected group of v classes over e LABs has at least
// v + e - 1 edges and at most classes_per_lab * e, so e >= (v - 1) / (classes_per_lab - 1) (with
// one class a LAB, a group is one class), besides sites_per_lab * e >= its atoms; the groups
// share no LAB, so the layout uses at least the least sum of those over the splits of the
// classes into groups: a dynamic programme over the classes' sizes (exact over every split of
// up to 12 classes; over more, over the counts of classes of each size, exact while those
// counts give at most 4,096 states, else with the sizes rounded down to a few values, which only
// lowers the bound).  The work it spends is added to `work`.
long fitcc_least_labs(std::vector<long> sizes, int classes_per_lab, long sites_per_lab, std::size_t& work);
// The LABs of one split of those classes (each a group of its own, or all one group, whichever
// needs fewer): never less than fitcc_least_labs, so a set whose LABs are at least this many is
// not refused by it, and the dynamic programme need not run.
long fitcc_labs_of_a_split(const std::vector<long>& sizes, int classes_per_lab, long sites_per_lab);

class FITCC_UNITS
{
public:
    FITCC_UNITS(const FITCC_DESIGN& design, const FITCC_DEVICE* device) : m_design(design), m_grid(device) {}

    // Whether the location leaves an atom every place of the device: a region open on every
    // side, or one over the whole grid.
    bool holds_the_whole_device(const FMAIN_LOCKED_CONSTRAINT& locked) const;

    // The member's user location when it binds: a lone atom's always, a member's of a unit of
    // several atoms only when the user assigned it through the design (not the builder's, nor one
    // a fit carried to it); else null.  A location that leaves the atom every place of the
    // device binds nothing.
    const FMAIN_LOCKED_CONSTRAINT* binding_location(const FITCC_UNIT& unit, int member) const;

    // By atom id (after build_units): whether the atom's user location binds.
    std::vector<char> binding_user_locations() const;

    int unit_of(int atom_id) const;

    static const CDB_ATOM_NODE* next_in_chain(const CDB_ATOM_NODE* cell);

    void add_unit(FITCC_UNIT unit);

    void build_units();

protected:
    const FITCC_DESIGN& m_design;
    const FITCC_DEVICE* m_grid;  // null: no region holds the whole device unless open on every side
    std::vector<FITCC_UNIT> m_units;
    std::vector<int> m_unit_of;  // by atom id
};

class FITCC_PLACER : private FITCC_UNITS
{
public:
    FITCC_PLACER(const FITCC_DESIGN& design, const FITCC_DEVICE& device);

    bool run();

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
    std::pair<std::uint64_t, int> lab_element_of(int index) const;

    void demand_build(const std::vector<int>& order, FITCC_LAB_DEMAND& demand) const;

    // The level's unit takes `sites` (sign -1) or gives them back (sign +1).
    void demand_take(FITCC_LAB_DEMAND& demand, std::size_t level, const FITCC_SITES& sites, int sign) const;

    // -1 when no LAB lacks room for the levels from `from` on; else the unit of the last of them
    // that needs room in a LAB that lacks it.
    int demand_short(const FITCC_LAB_DEMAND& demand, const std::vector<int>& order, std::size_t from) const;

    // Drops the candidates that no layout of the units can use: a candidate that puts more
    // sites of an element in a LAB than the LAB has free beside what the other units must take
    // there (see FITCC_LAB_DEMAND); what a unit must take grows as its candidates go, so this
    // runs until nothing changes or a LAB lacks room.  -1, or, when no LAB lacks room, a unit
    // left without a candidate.
    int prune_by_lab_demand(const std::vector<int>& units);

    // The LABs (column keys) where the unit may put a member: its candidates' layouts', a
    // group's candidate columns.
    std::vector<std::uint64_t> columns_of_candidates(const FITCC_UNIT& unit) const;

    // The searched units split into parts that share no LAB among their candidates: no place of
    // one part takes a site of another or shares a LAB whose rule could refuse them together, so
    // each part is searched apart.  Parts in the order of their first unit, units in unit order.
    std::vector<std::vector<int>> independent_parts(const std::vector<int>& searched) const;

    // Nothing placed yet but the units whose first atom was placed before the placement: they
    // stay where they are.
    void start_over();

    // The candidates of a unit without a binding location that joins the search: every place of
    // the device where it lies whole on sites that are not held before the placement, best-ranked
    // by its preferences first (then those taking fewer sites that other units prefer, then by
    // location index).  A group's are the first locations of the columns that hold it.
    void find_any_candidates(FITCC_UNIT& unit);

    // Every member's binding location and preference; each constrained unit's pivot.
    void read_constraints();

    // How many locations a location may hold at most, to pick the narrowest.
    long extent(const FMAIN_LOCKED_CONSTRAINT& locked) const;

    // ---- layouts -----------------------------------------------------------------------

    bool location_of(int index, int& x, int& y, int& z) const { return m_device.get_location(index, x, y, z); }

    bool legal_at(int atom_id, int index) const;

    bool binding_holds(int atom_id, int index) const;

    // The chain's layout, as the LAB rule has it (its default without a rule): the place of the
    // cell after one at (x, y, z), and of the cell before.
    bool next_position(int x, int& y, int& z) const;
    bool previous_position(int x, int& y, int& z) const;

    // The anchor that puts `member` at `index`: -1 when there is none.
    int anchor_for(const FITCC_UNIT& unit, int member, int index) const;

    // The sites of a pair, chain or single with its anchor at `anchor`, each legal for its member
    // and inside its binding location; false with the failure otherwise.
    bool lay_out_fixed(const FITCC_UNIT& unit, int anchor, FITCC_SITES& sites, FITCC_LAYOUT_FAILURE* failure) const;

    bool is_free(int index) const { return m_holder[static_cast<std::size_t>(index)] < 0; }

    // The place of the chain cell after one at `index`: -1 when the layout has none.
    int next_chain_index(int index) const;

    // How many chain cells the layout lays from `index` on (`index` included) before it runs
    // out of places, counted along the layout's next positions; with `free_only`, only up to
    // the first place that is held.  Each place's count is kept (the layout's for the
    // placement, the free one for one scan: see begin_free_scan), so the starts of a chain are
    // judged by its length alone, not by laying out the whole chain from each.
    int chain_room(int index, bool free_only = false) const;

    // A new scan of the free sites: the free counts of the last are forgotten.
    void begin_free_scan() const { ++m_free_rounds; }

    // Whether a chain (a unit of more than one cell) cannot start at `anchor`: its layout runs
    // out of places, or (with `free_only`) meets a held one, before its last cell.
    bool chain_cannot_start(const FITCC_UNIT& unit, int anchor, bool free_only) const;

    // ---- the LAB rule (fitcc_lab_rule.h) --------------------------------------------------

    static std::uint64_t column_key(int x, int y);

    // The atoms of `sites` that the rule counts in their LABs, with their LABs' keys and places.
    void counted_atoms(const FITCC_SITES& sites, std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>>& counted,
                       std::vector<std::pair<int, int>>* columns) const;

    // Whether the LABs of `sites` admit their counted atoms beside those they hold; else false,
    // with the refusal text in `refusal` and the units holding counted atoms in the LAB that
    // refuses added to `culprits` (when not null).  Asked whenever a unit is put in a LAB.  With
    // `beside_forced_of` (the unit whose places `sites` are), also beside what the other units
    // bound to those LABs put there whichever place they take (m_forced): the propagation's last
    // step, asked by the search of each candidate it tries or checks ahead.
    bool lab_admits(const FITCC_SITES& sites, std::vector<int>* culprits, std::string* refusal, int beside_forced_of = -1);

    // The counted atoms of `sites` now held in their LABs by `unit`; and no longer.
    void lab_add(const FITCC_SITES& sites, int unit);
    void lab_remove(const FITCC_SITES& sites, int unit);

    // Sites that stand for a group's registers in the column of `anchor` while the group only
    // reserves room there: each register at the first site of the column it may take.
    FITCC_SITES group_reservation(const FITCC_UNIT& unit, int anchor) const;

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
    std::vector<int> column_of(int anchor) const;

    // The sites of the registers of `groups`, all in the column of `anchor`: each on a location
    // that can take it, inside its binding location, and (with `free`) free.  Which sites they
    // take is a matching of registers to sites, so it exists exactly when any assignment does;
    // with `sites`, each register takes its exact preference, then each other one the first
    // site, where that leaves the others a matching.  False when no assignment exists, with the failure: the first register left
    // without a site, against its binding location when that is exact.
    bool lay_out_column(int anchor, const std::vector<const FITCC_UNIT*>& groups, bool free, FITCC_SITES* sites,
                        FITCC_LAYOUT_FAILURE* failure) const;

    // The sites of a group in the column of `anchor` (see lay_out_column).
    bool lay_out_group(const FITCC_UNIT& unit, int anchor, bool free, FITCC_SITES& sites, FITCC_LAYOUT_FAILURE* failure) const;

    // The unit's sites at `anchor` on free sites: false when it does not fit there.
    bool lay_out_free(const FITCC_UNIT& unit, int anchor, FITCC_SITES& sites) const;

    // How well the sites keep the members' preferences: a member at its preference (inside
    // it) counts twice what one in the same column does, a user-source preference twice
    // another source's.
    int rank(const FITCC_SITES& sites) const;

    // Whether the LAB rule counts a member of the unit at its first candidate.
    bool counted_by_rule(const FITCC_UNIT& unit) const;

    // ---- candidates of the constrained units -------------------------------------------

    const FITCC_GRID_AREAS& areas();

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

    // The unit's candidates, best-ranked first (with `ranked_here` false, by the sites other units
    // prefer, then location index, as if it had no preference: rank_by_preferences ranks them);
    // false, with the error posted, when it has none.
    bool find_candidates(FITCC_UNIT& unit, bool ranked_here = true);
    struct FITCC_CLASS_LAYOUT;
    // The layouts of the unit's layout class `key` (candidate_layouts) inside its pivot's binding
    // location (m_layouts_of), found on first asking.
    const std::vector<FITCC_CLASS_LAYOUT>& class_layouts(const FITCC_UNIT& unit, const std::string& key);

    // Ranks the unit's candidates (found as if it had no preference; `sorted`: the same anchors
    // in index order) by its preferences: the anchors whose sites keep one first, by rank, then
    // the others in their order.  Only the anchors near a preference are laid out, unless its
    // preferences span more locations than it has candidates.  True when the order stays.
    bool rank_by_preferences(FITCC_UNIT& unit, const std::vector<int>& sorted);

    // A group's anchor in column (x, y): the column's first location.
    int column_anchor(int x, int y) const;

    // A group's anchor in the column of the location `index`.
    int column_anchor_of(int index) const;

    std::string name(int atom_id) const { return m_design.get_atom_name(m_design.get_cdb_atom_node(atom_id)); }

    // ---- the search --------------------------------------------------------------------

    // ---- the search of one part -----------------------------------------------------------

    // The search over the units of one part (see fitcc_placement.h): one level a unit, in the
    // order of order_levels; each level takes its unit's next candidate that blockers lets
    // through, and a level that finds none goes back to the latest level in its conflicts.
    // State lives here; the placer's site and LAB holdings are changed as levels place and
    // unplace, and are left holding the part's layout when run succeeds.
    class FITCC_PART_SEARCH;

    // The class of a unit's candidates: two units of one class have the same candidates (the
    // same kind, members of the same types, modes, binding locations and signatures under the
    // rule), so they are found once, and ranked by each unit's preferences
    // (rank_by_preferences).  "" for a unit of no class (a chain, a group, or no binding location).
    std::string candidate_class(const FITCC_UNIT& unit) const;
    // The same without the binding locations, for a single atom or pair with or without one
    // (its shape: what its layouts are and what the rule says of it at a place); "" for a chain
    // or a group.
    std::string candidate_shape(const FITCC_UNIT& unit) const;
    // The same with the binding locations but without what the rule reads of the members: units of
    // one layout class lay out alike at every place inside their binding locations, whatever the
    // rule then says of them there.
    std::string candidate_layouts(const FITCC_UNIT& unit) const;

    // The constructive pass over a part (fitcc_placement_construct.cpp): each unit in turn, the
    // fewest candidates first (then by its first candidate, so that units of like places sweep the
    // grid; the units of one set of places that bring classes of the rule's limits
    // (FITCC_LAB_RULE::classes) one after the other by their classes, so that a class's units go
    // together).  A unit that brings no class (or a chain) takes its first candidate (best-ranked,
    // then taking fewer sites others prefer, then by location index) whose sites are free and
    // whose LABs admit it, so that LABs fill in order before new ones open; one that brings
    // classes takes the LAB among its candidates' that keeps the most room of its limits: the
    // fewest classes new to the LAB, then a LAB already holding classes of those limits before
    // an empty one, then by rank, at its first free candidate there that the LAB admits.  A unit
    // that finds none is repaired by an augmenting path (construction_move), or by moving the
    // units of another class out of a LAB (construction_evict), within a work of its own.  True with the part placed (its sites held and in m_placed); false with nothing
    // of it held, for the search to decide.  A heuristic: its false proves nothing.
    struct FITCC_CONSTRUCTION;
    struct FITCC_LAB_ROOM;
    struct FITCC_LAB_MET;
    bool construct(const std::vector<int>& part);
    // The order the pass takes the part's units in (see construct).
    std::vector<int> construction_order(FITCC_CONSTRUCTION& c, const std::vector<int>& part);
    bool construction_place(FITCC_CONSTRUCTION& c, int u);
    // Places a unit that brings classes in the LAB that keeps the most room (see construct);
    // false with nothing changed when no LAB takes it.
    bool construction_place_by_room(FITCC_CONSTRUCTION& c, int u);
    // A unit's candidates as the pass walks them: those its preferences rank first, then, for a
    // unit of a candidate class (m_places_of), the class's in the class's order without those, so
    // that one cursor of the class serves its units whatever their preferences.
    struct FITCC_CANDIDATE_ORDER;
    FITCC_CANDIDATE_ORDER construction_candidate_order(int u) const;
    // A LAB weighed for a unit: the classes new to it, the limits that open there (none of their
    // classes held before), the rank of the unit's best candidate there, the LAB's number.
    struct FITCC_ROOM_CHOICE
    {
        int added;
        int opened;
        std::size_t rank;
        int lab;
    };
    // False when the LAB lacks the free sites or the slots of a limit for the unit.
    bool construction_weigh(FITCC_CONSTRUCTION& c, int u, int lab, std::size_t rank, FITCC_ROOM_CHOICE& choice);
    // The unit at its first free candidate in the LAB of `choice` when the LAB admits it there.
    bool construction_take_in(FITCC_CONSTRUCTION& c, int u, const FITCC_CANDIDATE_ORDER& order, std::size_t class_from,
                              const FITCC_ROOM_CHOICE& choice);
    bool construction_repair(FITCC_CONSTRUCTION& c, int u);
    // Frees the slot of a limit for a unit that brings classes: in a LAB of its candidates, the
    // units of one class the unit does not bring move out and the unit takes their room; each
    // moved unit is placed anew (the LAB now closed to its class) or, a chain of LABs at most
    // FITCC_MOST_EVICTION_DEPTH long, the same way in turn.  False with every move undone when
    // no chain frees room within the pass's work.
    bool construction_evict(FITCC_CONSTRUCTION& c, int u);
    bool construction_evict_from(FITCC_CONSTRUCTION& c, int u, std::size_t depth);
    bool construction_evict_class(FITCC_CONSTRUCTION& c, int u, int lab, std::size_t rank, int of, std::size_t depth);
    // Places `u`, given back by the one that took its place (`free_too`: at a free candidate
    // first), at a candidate held by one other unit that then moves on alike, up to `depth`
    // units deep; false with what it moved put back.
    bool construction_move(FITCC_CONSTRUCTION& c, int u, std::size_t depth, bool free_too);
    void construction_take(FITCC_CONSTRUCTION& c, int u, const FITCC_SITES& sites, int sign);
    // The classes (interned) that the atom, or the unit's atoms, bring to a LAB; and the room of
    // the LAB numbered `lab`, read from the sites and counted atoms it holds when first asked.
    const std::vector<int>& construction_classes_of_atom(FITCC_CONSTRUCTION& c, int atom_id) const;
    const std::vector<int>& construction_classes_of_unit(FITCC_CONSTRUCTION& c, int u) const;
    FITCC_LAB_ROOM& construction_room(FITCC_CONSTRUCTION& c, int lab);
    std::uint64_t lab_of_site(int index) const;
    // The LAB (column) of a location as a number from 0, and a location of the LAB numbered so.
    int lab_number(int index);

    // Places the units of one part (see FITCC_PART_SEARCH); false, with the error posted, when
    // no layout holds them all.
    bool search(const std::vector<int>& part);

    // The unit left without a place and the units whose candidates take its places: the unit's
    // member with the binding location that placed it, with that location, and each taker's, with
    // its own (and, in brackets, its other members' binding locations); one taker alone at an
    // exact location inside the unit's is named by itself ("which node ... takes").
    void report_search_failure(int u, const std::vector<int>& constrained);

    // Error 298006: the search of a part was abandoned when its work ran out; it names the
    // part's units, each by its member with the binding location that places it, with that
    // location (a unit without one by its first atom).
    void report_search_abandoned(const std::vector<int>& part) const;

    // The units of `constrained` whose candidates put atoms the LAB rule counts into a LAB where
    // the candidates of unit `u` put some, with the rule's refusal of the first LAB that, filled
    // with the first candidates of all of them, it refuses (none: no unit; "" when it refuses
    // none of them).
    std::vector<int> lab_sharers(int u, const std::vector<int>& constrained, std::string& refusal) const;

    // Warning 298005 for each member of a constrained unit whose location of another source the
    // unit did not keep.
    void post_ignored_locations(const std::vector<int>& constrained) const;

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
    bool fold_layout(const FITCC_UNIT& unit, int anchor, FITCC_ALONE& alone, int& columns, bool& first);

    // The unit alone (see FITCC_ALONE) at its candidates, or, without a binding location, at
    // every place of the device whose site can take its first atom.
    FITCC_ALONE alone_at_its_places(const FITCC_UNIT& unit);

    // A unit's class for what its layouts alone show: units of one class show the same (the
    // same kind, cells, registers, atom types and modes, and signatures under the rule); "" for
    // a unit with a binding location, which its own candidates decide.
    std::string alone_class(const FITCC_UNIT& unit) const;

    // The member list of a DDIO group for a message: "a", "b" and "c".
    std::string names_of(const std::vector<int>& atoms) const;

    // The propagation of the LAB rule before the search (fitcc_placement_propagation.cpp; see
    // fitcc_placement.h: Propagation): each unit alone at its places, the units bound to one
    // LAB together, the rule's classes counted against the LABs' slots and the least LABs they
    // need, and the candidates a LAB cannot take beside what is forced there dropped, to a
    // fixed point.  Every step is exact or a lower bound on what each layout needs, so what it
    // refuses no layout holds.  False with the error posted.
    class FITCC_PROPAGATION;
    bool propagate();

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
        bool in_columns = false;                  // `preferred` holds those in the preferences' columns
        bool shape_known = false;
        std::uint64_t shape = 0;                  // a single atom's or pair's shape id (0: none)
        FITCC_SITES sites;                        // where the unit is placed
    };

    // The element the unit's first atom is placed in; 0 when the device has none.
    DEV_ELEMENT_ENUM anchor_element(const FITCC_UNIT& unit) const;

    // The anchors the unit's preferences name, best-ranked first (then by location index); with
    // `in_columns`, those of their columns that can take its first atom, ranked the same way,
    // but for the ones named (which come before them).
    std::vector<int> preferred_anchors(const FITCC_UNIT& unit, bool in_columns) const;

    // Whether `index` may anchor a unit whose first atom is of `type`: free, of the element that
    // holds the type, and legal for it.
    // Whether a unit may start at (x, y, z), whatever other units take: any site that can take
    // its first atom, whatever its element (a register site of another element, such as the DDIO
    // register sites of the LABs beside the I/O ring, takes a register or a group's too); the
    // layout then asks each member's site in its mode.
    bool anchor_can_take(const FITCC_UNIT&, CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM, int x, int y, int z) const;

    bool anchor_fits(const FITCC_UNIT& unit, CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM element, int index) const;

    // The level's next candidate, from where it left off, at which the unit lies on free sites
    // whose LABs admit it (its sites in level.sites); false when none is left.  The scan starts
    // at the type's first open location: every location before it is held or cannot take the
    // type, whichever unit asks; for a single atom or pair, at its shape's, past the locations
    // whose LABs refuse it too.  What units take only takes more room, so a location passed
    // stays passed until a unit gives back a site of its LAB.
    bool next_free_place(FITCC_FREE_LEVEL& level);

    // The shape id of a single atom or pair (0 for another unit): units of one shape lie on the
    // same sites from an anchor, which their LABs admit alike.
    std::uint64_t shape_id(const FITCC_UNIT& unit);

    // The unit takes its sites; and gives them back (its locations open again for the scans).
    void hold(const FITCC_SITES& sites, int u);
    void release(const FITCC_SITES& sites, int u);

    // The units without a binding location, in the order the search takes them: those with a
    // preference of the user's source, then those with one of another source, then the chains
    // (which need the longest runs of free sites), then the rest; each in unit order.  A unit
    // placed before the placement, or whose first atom's type the device has no element for, is
    // not among them.
    std::vector<int> free_units_in_order() const;

    // Capacity of the free units: each cell takes a site that can take its first atom's type; -1
    // when the free sites of every type suffice, else the first chain or group in `order` that has
    // no place on the free sites even alone, or else the last unit whose cells find none left.
    int free_capacity_short(const std::vector<int>& order) const;

    // Error 298008: the unit (named by its first atom) is left without a place.
    void post_unit_unplaced(int u) const;

    // Places every unit without a binding location on the sites the searched units left, by a
    // search over them (see fitcc_placement.h): each level takes its unit's next candidate on
    // free sites whose LABs admit it, and a unit that finds none sends the search back to the
    // level before it; a unit whose first atom's type the device has no element for takes its
    // preferred places only, else stays unplaced.  -1 when every unit has its place; else the
    // unit left without one (the deepest level that found none), or -2 with the error posted
    // when the free sites are too few for them.
    int place_free_units();

    // The placement checked whole before it is answered: every member of a unit whose first atom
    // the device has an element for is placed (else error 298008 names it), no site holds two
    // atoms, each atom is on a site that can take it inside its binding location, and every LAB
    // admits what it holds.
    bool placement_is_whole() const;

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
    // By LAB (column_key): the counted atoms that the units bound to it (every place they may take
    // lies in it) put there whichever place they take, each with its unit; found by the
    // propagation before the search, true of every layout.
    std::unordered_map<std::uint64_t, std::vector<std::pair<FITCC_LAB_ATOM, int>>> m_forced;
    mutable std::size_t m_work = 0;                              // the search's cost so far
    std::map<CDB_ATOM_TYPE, int> m_first_open;                   // by type: see next_free_place
    // By the shape of a single atom or pair (candidate_shape, its id in m_shape_of): every
    // location before it is held, cannot take the unit, or is in a LAB that refuses the unit
    // there (see next_free_place).
    std::unordered_map<std::uint64_t, int> m_shape_open;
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
    // By candidate class (candidate_class): the candidates found, ranked as without a preference,
    // and the same in index order.  By unit this round: its class when its candidates are the
    // class's in that order (units of one such class have the same candidates in the same order),
    // else ""; and its class whatever its preferences (the same candidates, in any order).
    struct FITCC_CLASS_CANDIDATES
    {
        std::vector<int> ranked;
        std::vector<int> sorted;
    };
    std::unordered_map<std::string, FITCC_CLASS_CANDIDATES> m_candidates_of;
    // The places where the rule admits a single atom or pair alone, by its class but for its
    // binding location (the same at every place whatever that location), as (shape, anchor):
    // each asked once for all the classes that share it, up to a number of places kept.
    std::unordered_map<std::string, std::uint64_t> m_shape_of;
    std::unordered_set<std::uint64_t> m_admitted_alone;
    // By layout class (candidate_layouts): the anchors inside the binding location where its units
    // lay out, in the order they were met, each with its sites' locations in the order of
    // lay_out_fixed; found once for all the candidate classes that share them (such as the pairs
    // of many clock domains in one region), each class asking the rule only of these.
    struct FITCC_CLASS_LAYOUT
    {
        int anchor;
        std::vector<int> indices;
    };
    std::unordered_map<std::string, std::vector<FITCC_CLASS_LAYOUT>> m_layouts_of;
    // By location index: the ranking of rank_by_preferences that put it first (m_rankings: the
    // rankings so far).
    std::vector<std::size_t> m_ranked_mark;
    std::size_t m_rankings = 0;
    std::vector<std::string> m_class_of;
    std::vector<std::string> m_places_of;
    std::vector<std::size_t> m_preferred_of;  // by unit this round: its first candidates its preferences rank
    mutable std::unordered_map<std::string, std::vector<std::uint64_t>> m_columns_of;  // columns_of_candidates by m_places_of
    // By location index: the chain cells the layout can lay from there on (see chain_room), -1
    // not yet known; and those on free sites, known for the scan of the round in m_free_room_round.
    mutable std::vector<int> m_chain_room;
    mutable std::vector<int> m_free_room;
    mutable std::vector<std::size_t> m_free_room_round;
    mutable std::size_t m_free_rounds = 0;
    // By location index: the number of its LAB (lab_number; empty until first asked); by LAB
    // number, a location of it.
    std::vector<int> m_lab_number;
    std::vector<int> m_lab_site;
};

}  // namespace fitcc_placement
