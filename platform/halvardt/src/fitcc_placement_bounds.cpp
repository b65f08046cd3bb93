// What is proved before and during a search: capacity by LAB, the independent parts, and the
// rule asked of units alone, of units bound to one LAB and of classes over their LABs
// (fitcc_placement.h: Propagation).

#include "fitcc_placer.h"

namespace fitcc_placement {

std::pair<std::uint64_t, int> FITCC_PLACER::lab_element_of(int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    location_of(index, x, y, z);
    return {column_key(x, y), static_cast<int>(m_device.get_sub_location_type(x, y, z))};
}

void FITCC_PLACER::demand_build(const std::vector<int>& order, FITCC_LAB_DEMAND& demand) const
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

void FITCC_PLACER::demand_take(FITCC_LAB_DEMAND& demand, std::size_t level, const FITCC_SITES& sites, int sign) const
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

int FITCC_PLACER::demand_short(const FITCC_LAB_DEMAND& demand, const std::vector<int>& order, std::size_t from) const
{
    if (demand.over == 0)
        return -1;
    for (std::size_t level = order.size(); level-- > from;)
        for (const auto& [entry, count] : demand.by_level[level])
            if (demand.needed[static_cast<std::size_t>(entry)] > demand.free[static_cast<std::size_t>(entry)])
                return order[level];
    return -1;
}

int FITCC_PLACER::prune_by_lab_demand(const std::vector<int>& units)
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

std::vector<std::uint64_t> FITCC_PLACER::columns_of_candidates(const FITCC_UNIT& unit) const
{
    // Units of one candidate class have the same candidates, whatever their order: their
    // columns are found once.
    const std::string& of_class = m_places_of[static_cast<std::size_t>(&unit - m_units.data())];
    if (!of_class.empty())
        if (const auto found = m_columns_of.find(of_class); found != m_columns_of.end())
            return found->second;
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
    if (!of_class.empty())
        m_columns_of.emplace(of_class, keys);
    return keys;
}

std::vector<std::vector<int>> FITCC_PLACER::independent_parts(const std::vector<int>& searched) const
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

bool FITCC_PLACER::fold_layout(const FITCC_UNIT& unit, int anchor, FITCC_ALONE& alone, int& columns, bool& first)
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

FITCC_PLACER::FITCC_ALONE FITCC_PLACER::alone_at_its_places(const FITCC_UNIT& unit)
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

std::string FITCC_PLACER::alone_class(const FITCC_UNIT& unit) const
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

std::string FITCC_PLACER::names_of(const std::vector<int>& atoms) const
{
    std::string text;
    for (std::size_t k = 0; k < atoms.size(); ++k)
        text += std::string(k == 0 ? "" : k + 1 == atoms.size() ? " and " : ", ") + "\"" + name(atoms[k]) + "\"";
    return text;
}

bool FITCC_PLACER::units_alone_and_bound_are_admitted()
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

std::vector<FITCC_PLACER::FITCC_CLASS_BOUND> FITCC_PLACER::class_bounds()
{
    std::vector<FITCC_CLASS_BOUND> bound;
    // A unit without a binding location goes to the LABs whose sites can take its first atom
    // (each kind of unit once).
    std::unordered_map<std::string, std::vector<std::uint64_t>> free_labs;
    std::unordered_map<std::string, std::vector<std::uint64_t>> labs_of_class;  // by candidate class
    for (std::size_t u = 0; u < m_units.size(); ++u) {
        const FITCC_UNIT& unit = m_units[u];
        const bool located = unit.pivot >= 0 || m_promoted[u] != 0;
        if (m_done[u] != 0 || unit.kind == FITCC_UNIT_CHAIN || (located && unit.candidates.empty()))
            continue;
        if (!located && unit.kind != FITCC_UNIT_GROUP && anchor_element(unit) == static_cast<DEV_ELEMENT_ENUM>(0))
            continue;  // may stay unplaced
        FITCC_CLASS_BOUND b{static_cast<int>(u), {}, {}, {}};
        for (const int member : unit.members) {
            if (member < 0)
                continue;
            const std::size_t before = b.classes.size();
            m_rule->classes(m_design, member, b.classes);
            for (std::size_t k = before; k < b.classes.size(); ++k)
                b.atom_of.push_back(member);
        }
        if (b.classes.empty())
            continue;
        int x = 0;
        int y = 0;
        int z = 0;
        const std::string& of_class = m_places_of[u];  // the same candidates, whatever their order
        if (located && !of_class.empty() && labs_of_class.count(of_class) != 0) {
            b.labs = labs_of_class[of_class];
        } else if (located) {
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
        if (located && !of_class.empty())
            labs_of_class.emplace(of_class, b.labs);
        bound.push_back(std::move(b));
    }
    return bound;
}

bool FITCC_PLACER::classes_fit_their_labs()
{
    if (m_rule == nullptr)
        return true;
    const std::vector<FITCC_CLASS_BOUND> bound = class_bounds();
    // Each distinct set of LABs once (at most a bounded number of them, the largest last).
    std::vector<const FITCC_CLASS_BOUND*> sets;
    {
        std::set<std::vector<std::uint64_t>> seen;
        for (const FITCC_CLASS_BOUND& b : bound)
            if (seen.insert(b.labs).second)
                sets.push_back(&b);
    }
    constexpr std::size_t MOST_SETS = 4096;
    if (sets.size() > MOST_SETS)
        return true;
    // The units by their first LAB: a set of LABs holds only units whose first LAB is one of
    // its own (and those of no LAB).
    std::unordered_map<std::uint64_t, std::vector<const FITCC_CLASS_BOUND*>> by_first_lab;
    std::vector<const FITCC_CLASS_BOUND*> anywhere;
    for (const FITCC_CLASS_BOUND& b : bound) {
        if (b.labs.empty())
            anywhere.push_back(&b);
        else
            by_first_lab[b.labs.front()].push_back(&b);
    }
    for (const FITCC_CLASS_BOUND* of : sets) {
        const std::vector<std::uint64_t>& labs = of->labs;
        std::vector<const FITCC_CLASS_BOUND*> within = anywhere;
        for (const std::uint64_t lab : labs) {
            const auto found = by_first_lab.find(lab);
            if (found == by_first_lab.end())
                continue;
            for (const FITCC_CLASS_BOUND* in : found->second) {
                m_work += in->labs.size();
                if (in->labs.size() <= labs.size() && std::includes(labs.begin(), labs.end(), in->labs.begin(), in->labs.end()))
                    within.push_back(in);
            }
        }
        // By the number of their LABs, then in unit order.
        std::sort(within.begin(), within.end(), [](const FITCC_CLASS_BOUND* a, const FITCC_CLASS_BOUND* b) {
            return std::make_pair(a->labs.size(), a->unit) < std::make_pair(b->labs.size(), b->unit);
        });
        std::map<int, std::set<std::string>> brought;  // by limit
        for (const FITCC_CLASS_BOUND* b : within)
            for (const auto& [limit, key] : b->classes)
                brought[limit].insert(key);
        for (const auto& [limit, keys] : brought) {
            long capacity = 0;
            int most_in_one = 0;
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
                most_in_one = std::max(most_in_one, most);
                capacity += most;
            }
            if (!all_labs)
                continue;
            std::string shortfall;
            if (static_cast<long>(keys.size()) <= capacity) {
                const long room = room_for_classes(labs, most_of, within, limit);
                if (room >= 0) {
                    shortfall = ", and with those its nodes fix to one LAB each they have room for only " +
                                std::to_string(room) + " of the others";
                } else {
                    const long needed = labs_needed(labs, within, limit, most_in_one);
                    if (needed <= static_cast<long>(labs.size()))
                        continue;
                    post_labs_short(*of, within, limit, most_in_one, needed);
                    return false;
                }
            }
            post_classes_short(*of, within, limit, keys.size(), capacity, shortfall);
            return false;
        }
    }
    return true;
}

long FITCC_PLACER::labs_needed(const std::vector<std::uint64_t>& labs, const std::vector<const FITCC_CLASS_BOUND*>& within,
                               int limit, int classes_per_lab)
{
    // The atoms of each class of the limit (an atom bringing two classes of it counts in
    // neither), and every atom the rule counts in these LABs.
    std::map<std::string, long> of_class;
    long counted = 0;
    std::vector<int> representatives;  // an atom of each type counted
    std::set<CDB_ATOM_TYPE> types;
    for (const FITCC_CLASS_BOUND* b : within) {
        std::map<int, std::pair<int, const std::string*>> by_atom;  // atom -> (classes of the limit, the last)
        for (std::size_t k = 0; k < b->classes.size(); ++k) {
            auto& [count, key] = by_atom[b->atom_of[k]];
            if (b->classes[k].first == limit) {
                ++count;
                key = &b->classes[k].second;
            }
        }
        for (const auto& [atom, brought] : by_atom) {
            ++counted;
            if (brought.first == 1)
                ++of_class[*brought.second];
            if (types.insert(m_design.get_cdb_atom_node(atom)->get_atom_type()).second)
                representatives.push_back(atom);
        }
    }
    // The most counted atoms one LAB of these takes: its sites that can take one of them.
    long per_lab = 0;
    for (const std::uint64_t lab : labs) {
        const int anchor = column_anchor(static_cast<int>(lab >> 32), static_cast<int>(lab & 0xffffffffu));
        long sites = 0;
        if (anchor >= 0)
            for_each_in_column(anchor, [&](int index) {
                ++m_work;
                sites += std::any_of(representatives.begin(), representatives.end(),
                                     [&](int atom) { return legal_at(atom, index); })
                             ? 1
                             : 0;
            });
        per_lab = std::max(per_lab, sites);
    }
    if (per_lab == 0)
        return 0;
    std::vector<long> sizes;
    for (const auto& [key, count] : of_class)
        sizes.push_back(count);
    const long by_sites = (counted + per_lab - 1) / per_lab;
    return std::max(by_sites, fitcc_least_labs(sizes, classes_per_lab, per_lab, m_work));
}

void FITCC_PLACER::post_labs_short(const FITCC_CLASS_BOUND& of, const std::vector<const FITCC_CLASS_BOUND*>& within, int limit,
                                   int classes_per_lab, long needed) const
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(of.unit)];
    const std::string others = others_named(of, within);
    const std::string labs = std::to_string(of.labs.size());
    if (unit.pivot < 0) {
        post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                             "Can't place node \"%1!s!\": the %2!s! nodes that can go only to the %3!s! LABs that can "
                             "take it (it%4!s!) need at least %5!s! LABs for the %6!s! signals they bring (at most %7!s! "
                             "in a LAB), but there are %3!s!/EFITCC_NODE_NOT_PLACED",
                             name(unit.cells.front()), std::to_string(within.size()), labs, others, std::to_string(needed),
                             m_rule->limit_name(limit), std::to_string(classes_per_lab));
        return;
    }
    post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                         "Can't place node \"%1!s!\" at location %2!s!: the %3!s! nodes bound to its %4!s! LABs "
                         "(it%5!s!) need at least %6!s! LABs for the %7!s! signals they bring (at most %8!s! in a LAB), "
                         "but there are %4!s!/EFITCC_LOCATION_ASSIGNED_TWICE",
                         name(unit.pivot), m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string(),
                         std::to_string(within.size()), labs, others, std::to_string(needed), m_rule->limit_name(limit),
                         std::to_string(classes_per_lab));
}

void FITCC_PLACER::post_classes_short(const FITCC_CLASS_BOUND& of, const std::vector<const FITCC_CLASS_BOUND*>& within,
                                      int limit, std::size_t classes, long capacity, const std::string& shortfall) const
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(of.unit)];
    const std::string others = others_named(of, within);
    if (unit.pivot < 0) {
        post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                             "Can't place node \"%1!s!\": the %2!s! nodes that can go only to the %3!s! LABs "
                             "that can take it (it%4!s!) bring %5!s! %6!s! signals, but those LABs allow "
                             "only %7!s!%8!s!/EFITCC_NODE_NOT_PLACED",
                             name(unit.cells.front()), std::to_string(within.size()), std::to_string(of.labs.size()), others,
                             std::to_string(classes), m_rule->limit_name(limit), std::to_string(capacity), shortfall);
        return;
    }
    post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                         "Can't place node \"%1!s!\" at location %2!s!: the %3!s! nodes bound to its %4!s! "
                         "LABs (it%5!s!) bring %6!s! %7!s! signals, but those LABs allow only %8!s!%9!s!/"
                         "EFITCC_LOCATION_ASSIGNED_TWICE",
                         name(unit.pivot), m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string(),
                         std::to_string(within.size()), std::to_string(of.labs.size()), others, std::to_string(classes),
                         m_rule->limit_name(limit), std::to_string(capacity), shortfall);
}

std::string FITCC_PLACER::others_named(const FITCC_CLASS_BOUND& of, const std::vector<const FITCC_CLASS_BOUND*>& within) const
{
    // Named: the unit whose LABs these are, and the first three others.
    std::string others;
    std::size_t listed = 0;
    for (const FITCC_CLASS_BOUND* b : within) {
        if (b->unit == of.unit)
            continue;
        if (++listed > 3) {
            others += " and " + std::to_string(within.size() - 4) + " more";
            break;
        }
        const FITCC_UNIT& other = m_units[static_cast<std::size_t>(b->unit)];
        others += std::string(listed == 1 ? "" : ", ") + "\"" + name(other.pivot >= 0 ? other.pivot : other.cells.front()) + "\"";
    }
    return others.empty() ? others : ", " + others;
}

}  // namespace fitcc_placement
