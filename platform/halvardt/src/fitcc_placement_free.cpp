// The units without a binding location, placed on the sites the search left (fitcc_placement.h:
// Search, its last paragraph).

#include "fitcc_placer.h"

namespace fitcc_placement {

// The first cell stands for the whole unit, and an anchor is the index where that cell would go.
// Callers treat the value 0 as having no element, and such a unit can only go where its
// preferences lead.
DEV_ELEMENT_ENUM FITCC_PLACER::anchor_element(const FITCC_UNIT& unit) const
{
    return m_device.get_element_enum(m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type());
}

// Gives the anchors that the members' preferences lead to, best rank first. With in_columns it
// gives only the further anchors in the same columns, which for a group is an empty list.
std::vector<int> FITCC_PLACER::preferred_anchors(const FITCC_UNIT& unit, bool in_columns) const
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
    // The member fills the upper 32 bits and the index the lower ones, so the pairs cannot
    // collide: member 2 at index 5 gives 2 * 2^32 + 5.
    const auto laid_key = [&](int member, int index) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(member)) << 32) | static_cast<std::uint32_t>(index);
    };
    const auto ranked = [&](int anchor) {
        // INT_MIN is remembered too, so an anchor that failed is not laid out again.
        if (const auto known = score_of.find(anchor); known != score_of.end())
            return known->second;
        int score = INT_MIN;
        if (unit.kind == FITCC_UNIT_GROUP) {
            score = lay_out_group(unit, anchor, false, sites, nullptr) ? rank(sites) : INT_MIN;
        } else if (!chain_cannot_start(unit, anchor, false)) {
            score = lay_out_fixed(unit, anchor, sites, nullptr) ? rank(sites) : INT_MIN;
            // emplace keeps the first anchor noted for a member and index. Sites left by a failed
            // layout are noted as well; they lead back to an anchor whose stored INT_MIN rejects
            // it at once.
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
        // Ranks are negated so that an ascending sort puts the highest first and breaks ties by
        // the lower anchor: ranks 5 at 40, 9 at 30 and 9 at 12 give 12, 30, 40. INT_MIN is kept
        // out, as negating it would overflow.
        if (const int score = ranked(anchor); score != INT_MIN)
            named.emplace_back(-score, anchor);
        // The column is kept even when the anchor itself was rejected, since another start in it
        // may work.
        if (unit.kind != FITCC_UNIT_GROUP)
            columns.emplace_back(x, y);
    }
    std::sort(named.begin(), named.end());
    std::vector<int> anchors;
    // Several members can lead to the same anchor; only its first appearance is kept.
    for (const auto& ranked_anchor : named)
        if (std::find(anchors.begin(), anchors.end(), ranked_anchor.second) == anchors.end())
            anchors.push_back(ranked_anchor.second);
    if (!in_columns)
        return anchors;
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // Sub-location numbers may have gaps, so the loop counts the ones found and stops when it has
    // seen them all; the bound on sub ends it if the count is never reached.
    for (const auto& [x, y] : columns)
        for (int sub = 0, seen = 0, count = m_device.get_num_sub_locations(x, y); seen < count && sub < (1 << 18); ++sub)
            if (const int index = m_device.get_location_index(x, y, sub); index >= 0) {
                ++seen;
                if (legal_at(unit.cells.front(), index))
                    if (const int score = ranked(index); score != INT_MIN)
                        inside.emplace_back(-score, index);
            }
    std::sort(inside.begin(), inside.end());
    const std::size_t named_count = anchors.size();
    for (const auto& ranked_anchor : inside)
        if (std::find(anchors.begin(), anchors.end(), ranked_anchor.second) == anchors.end())
            anchors.push_back(ranked_anchor.second);
    // The named anchors were kept until here only to filter out duplicates. The caller has tried
    // them already, so they are cut off the front.
    anchors.erase(anchors.begin(), anchors.begin() + static_cast<std::ptrdiff_t>(named_count));
    return anchors;
}

bool FITCC_PLACER::anchor_can_take(const FITCC_UNIT&, CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM, int x, int y, int z) const
{
    return m_device.can_atom_type_be_placed_at_location(type, x, y, z);
}

// Looks at the first cell only; whether the rest of the unit fits is left to lay_out_free.
bool FITCC_PLACER::anchor_fits(const FITCC_UNIT& unit, CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM element, int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    return is_free(index) && location_of(index, x, y, z) && anchor_can_take(unit, type, element, x, y, z);
}

// Moves the level on to its next place and leaves the sites in level.sites, without holding them.
// The level remembers how far it got, so a call after backtracking goes on behind the last place.
// False means that no place is left or that the work limit stopped the scan.
bool FITCC_PLACER::next_free_place(FITCC_FREE_LEVEL& level)
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(level.unit)];
    begin_free_scan();
    // The anchors its preferences name, then (only when none of those holds it) those in their columns.
    for (;;) {
        // The limit of the pass is not tested here, so preferred anchors are tried even when the
        // budget is used up.
        while (level.next_preferred < level.preferred.size()) {
            const int anchor = level.preferred[level.next_preferred++];
            ++m_work;
            if (!chain_cannot_start(unit, anchor, true) && lay_out_free(unit, anchor, level.sites) &&
                lab_admits(level.sites, nullptr, nullptr))
                return true;
        }
        if (level.in_columns || !unit.any_preference)
            break;
        // Set before the second round, so that the columns are added once and the loop then ends.
        level.in_columns = true;
        const std::vector<int> in_columns = preferred_anchors(unit, true);
        level.preferred.insert(level.preferred.end(), in_columns.begin(), in_columns.end());
    }
    if (!level.shape_known) {
        level.shape = shape_id(unit);
        level.shape_known = true;
    }
    const CDB_ATOM_TYPE type = m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
    const DEV_ELEMENT_ENUM element = anchor_element(unit);
    if (element == static_cast<DEV_ELEMENT_ENUM>(0))
        return false;
    // Every index below this mark is known not to take an atom of this type at present. hold does
    // not move the mark; scans raise it, and release lowers it.
    int& open = m_first_open[type];
    int* shape_open = level.shape == 0 ? nullptr : &m_shape_open.emplace(level.shape, 0).first->second;
    // A shape cannot start where its first atom cannot go, so its mark is at least that of the
    // type.
    if (shape_open != nullptr)
        *shape_open = std::max(*shape_open, open);
    // A location where the unit does not lie free and admitted is passed for its shape.
    const auto pass = [&](int index) {
        if (shape_open != nullptr && index == *shape_open)
            ++*shape_open;
    };
    // With next_index 3, a type mark of 10 and a shape mark of 14 the scan starts at 14.
    const int start = std::max({level.next_index, open, shape_open == nullptr ? 0 : *shape_open});
    for (int index = start; index < m_locations && m_work <= m_free_pass_end; ++index) {
        level.next_index = index + 1;
        ++m_work;
        if (!anchor_fits(unit, type, element, index)) {
            // The mark moves only over an unbroken run. From 4, with 4 and 5 unfit, 6 fit and 7
            // unfit, it stops at 6; moving it past 7 would hide 6 from other units.
            if (index == open)
                ++open;
            pass(index);
            continue;
        }
        // The index is skipped without a pass, so the shape's mark does not move beyond it.
        if (chain_cannot_start(unit, index, true))
            continue;
        if (unit.kind == FITCC_UNIT_GROUP) {
            int x = 0;
            int y = 0;
            int z = 0;
            location_of(index, x, y, z);
            // A group is laid out once for a run of indices in the same column; only the last
            // column is remembered.
            if (column_key(x, y) == level.last_column)
                continue;
            level.last_column = column_key(x, y);
        }
        if (lay_out_free(unit, index, level.sites) && lab_admits(level.sites, nullptr, nullptr))
            return true;
        pass(index);
    }
    return false;
}

// Numbers distinct shapes from 1 in the order they are met; a known shape keeps its number,
// because emplace does not overwrite. An empty shape gives 0, which switches the shape's mark off.
std::uint64_t FITCC_PLACER::shape_id(const FITCC_UNIT& unit)
{
    const std::string shape = candidate_shape(unit);
    return shape.empty() ? 0 : m_shape_of.emplace(shape, static_cast<std::uint64_t>(m_shape_of.size()) + 1).first->second;
}

// Must be undone by release with the same sites and unit, so that the holders and the LAB state
// stay in step.
void FITCC_PLACER::hold(const FITCC_SITES& sites, int u)
{
    for (const auto& site : sites)
        m_holder[static_cast<std::size_t>(site.second)] = u;
    lab_add(sites, u);
}

void FITCC_PLACER::release(const FITCC_SITES& sites, int u)
{
    for (const auto& site : sites) {
        m_holder[static_cast<std::size_t>(site.second)] = -1;
        // A freed site may take any type again, so marks above it come back to it; otherwise the
        // scans would start behind it.
        for (auto& open : m_first_open)
            open.second = std::min(open.second, site.second);
        // Its LAB may admit again what it refused.
        if (!m_shape_open.empty()) {
            // Freeing index 57 in a column whose lowest index is 48 brings type marks down to 57
            // at most, but shape marks down to 48.
            int first = site.second;
            for_each_in_column(site.second, [&](int index) { first = std::min(first, index); });
            for (auto& open : m_shape_open)
                open.second = std::min(open.second, first);
        }
    }
    lab_remove(sites, u);
}

// Units that are already settled are left out, as are those with neither an element nor a
// preference.
std::vector<int> FITCC_PLACER::free_units_in_order() const
{
    std::vector<int> order;
    for (int tier = 0; tier < 4; ++tier)
        for (int u = 0; u < static_cast<int>(m_units.size()); ++u) {
            const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
            if (unit.pivot >= 0 || m_done[static_cast<std::size_t>(u)] != 0 || m_promoted[static_cast<std::size_t>(u)] != 0 ||
                (anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0) && !unit.any_preference))
                continue;
            // User preferences come first, then other preferences, chains and the rest, by unit
            // number within a tier. A plain unit 0, a chain 1, a user-preferred 2 and a chain 3
            // with another preference give 2, 3, 1, 0.
            const int of = unit.user_preference ? 0 : unit.any_preference ? 1 : unit.kind == FITCC_UNIT_CHAIN ? 2 : 3;
            if (of == tier)
                order.push_back(u);
        }
    return order;
}

// Returns -1 when no shortage shows, otherwise the unit to name. It only counts, so -1 does not
// promise that the units can be laid out.
int FITCC_PLACER::free_capacity_short(const std::vector<int>& order) const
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
            // The subtraction stands before the && so that it is done for each unit even after one
            // fell short. With 10 free sites, units of 4, 4 and 3 cells leave 6, 2 and -1.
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
        // emplace fails for a type already counted, so each type scans the sites once.
        if (unit.kind == FITCC_UNIT_GROUP || anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0) ||
            !free_sites.emplace(type, 0).second)
            continue;
        // A site that several types can take is counted for each of them, so this can miss a
        // shortage but not invent one.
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
        // Later units overwrite earlier ones, so the last unit that no longer fits is named.
        if (left < 0)
            short_of = u;
    }
    if (short_of < 0)
        return -1;
    // A chain or group that has no place even alone is the one to name.
    FITCC_SITES sites;
    // Nothing is held for these units yet, so each one is tried against all the sites that are
    // free now.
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

// Places the units by depth-first search with backtracking. Returns -1 when done, -2 when the
// capacity is short and the message is already posted, otherwise the number of the unit to report,
// which is left to the caller.
int FITCC_PLACER::place_free_units()
{
    const std::vector<int> order = free_units_in_order();
    if (const int short_of = free_capacity_short(order); short_of >= 0) {
        post_unit_unplaced(short_of);
        return -2;
    }
    std::vector<FITCC_FREE_LEVEL> levels(order.size());
    // The budget grows with the number of units but does not go beyond the limit of the whole
    // search.
    m_free_pass_end = std::min(FITCC_SEARCH_WORK_LIMIT, m_work + FITCC_FREE_PASS_WORK + FITCC_FREE_PASS_WORK_PER_UNIT * order.size());
    std::vector<char> optional(order.size(), 0);   // may stay unplaced
    std::vector<char> unplaced(order.size(), 0);   // took "no place" as its last choice
    for (std::size_t i = 0; i < order.size(); ++i)
        optional[i] = anchor_element(m_units[static_cast<std::size_t>(order[i])]) == static_cast<DEV_ELEMENT_ENUM>(0) ? 1 : 0;
    std::size_t deepest = 0;
    std::size_t i = 0;
    while (i < levels.size()) {
        FITCC_FREE_LEVEL& level = levels[i];
        // A negative unit marks a level that has to start afresh, either never visited or given up
        // below. Its preferences and cursors are set up again, because the units before it may now
        // lie elsewhere.
        if (level.unit < 0) {
            level = FITCC_FREE_LEVEL();
            level.unit = order[i];
            level.preferred = preferred_anchors(m_units[static_cast<std::size_t>(order[i])], false);
            unplaced[i] = 0;
        }
        if (unplaced[i] == 0 && next_free_place(level)) {
            hold(level.sites, level.unit);
            ++i;
            continue;
        }
        // A unit without an element may do without a place, but only after its places are used up.
        // Its sites are emptied so that release and the final copy find nothing.
        if (optional[i] != 0 && unplaced[i] == 0) {
            unplaced[i] = 1;
            level.sites.clear();
            ++i;
            continue;
        }
        // The furthest level that failed names the unit to report, since the search may have
        // backed far away from it by the time it ends.
        deepest = std::max(deepest, i);
        level.unit = -1;
        if (i == 0 || m_work > m_free_pass_end)
            return order[deepest];
        // The level before gives up its sites but keeps its cursors, so its next try continues
        // behind the place just released.
        --i;
        release(levels[i].sites, levels[i].unit);
    }
    // Sites are added to m_placed only once every level has its answer.
    for (const FITCC_FREE_LEVEL& level : levels)
        m_placed.insert(m_placed.end(), level.sites.begin(), level.sites.end());
    return -1;
}

}  // namespace fitcc_placement
