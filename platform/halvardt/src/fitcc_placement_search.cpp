// The search of one part of the units with a binding location (fitcc_placement.h: Search).

#include "fitcc_placer.h"

namespace fitcc_placement {

class FITCC_PLACER::FITCC_PART_SEARCH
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
    // Whether the LAB rule refuses the sites in their LABs beside what the levels placed hold
    // there and what the units bound to them must put there (the propagation's check of a
    // candidate); the levels holding the counted atoms of a LAB that refuses are to blame.
    bool rule_blocks(std::size_t level, const FITCC_SITES& laid_out)
    {
        m_culprits.clear();
        if (p.lab_admits(laid_out, &m_culprits, nullptr, m_order[level]))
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

    // The propagation carried over the part as it is placed: the first level after `i` that
    // none of its candidates holds beside the levels placed and the units bound to their LABs
    // (a fixed layout's sites taken or its LABs refusing it; a group's columns without room for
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

bool FITCC_PLACER::search(const std::vector<int>& part) { return FITCC_PART_SEARCH(*this, part).run(); }

}  // namespace fitcc_placement
