// What is proved before and during a search of a part: capacity by LAB and the independent parts
// (fitcc_placement.h: Search; the LAB rule's propagation is fitcc_placement_propagation.cpp).

#include "fitcc_placer.h"

namespace fitcc_placement {

// The key pairs a LAB with the kind of site in it, so the capacity counts below keep unlike sites
// of one LAB apart: room among one kind never covers a shortage of another.
std::pair<std::uint64_t, int> FITCC_PLACER::lab_element_of(int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    location_of(index, x, y, z);
    return {column_key(x, y), static_cast<int>(m_device.get_sub_location_type(x, y, z))};
}

// Counts, for each LAB and kind of site, what the units must take whatever candidate each gets,
// against the sites free now. The sum is a lower bound, so needed above free proves that no layout
// exists, while enough free sites prove nothing. Groups add no demand and keep an empty level.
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
                // Keeps the least count over the candidates. With 3 sites of an entry under one
                // candidate and 2 under the next, 2 are sure; a candidate that takes none there
                // removes the entry.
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
            // Later candidates can only lower or remove counts, so an empty map is final.
            if (common.empty())
                break;
        }
        for (const auto& [lab_element, count] : common) {
            // Entries are numbered densely as they are first met; needed and free are indexed by
            // that number and must grow together.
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
        // Unpacks the column key: x in the upper 32 bits, y in the lower, each cast back through
        // 32 bits.
        const int x = static_cast<int>(static_cast<std::uint32_t>(lab_element.first >> 32));
        const int y = static_cast<int>(static_cast<std::uint32_t>(lab_element.first));
        const int anchor = column_anchor(x, y);
        for_each_in_column(anchor, [&](int index) {
            if (is_free(index) && lab_element_of(index).second == lab_element.second)
                ++demand.free[entry];
        });
    }
    // Holds how many entries are short, not by how many sites.
    demand.over = 0;
    for (std::size_t entry = 0; entry < demand.needed.size(); ++entry)
        demand.over += demand.needed[entry] > demand.free[entry] ? 1 : 0;
}

// Updates the counts as a unit is placed (sign -1) or given back (+1). Needed changes by the
// unit's sure count, free by the sites it really takes. From needed 5 and free 6, a unit sure of 2
// that takes 4 leaves 3 needed and 2 free, so the entry becomes short.
void FITCC_PLACER::demand_take(FITCC_LAB_DEMAND& demand, std::size_t level, const FITCC_SITES& sites, int sign) const
{
    // Compares the entry before and after each change, so that over stays exact without a new
    // scan. It may rise and fall again between the two loops, so it is to be read only once both
    // are done.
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
    // The test comes before the decrement: from itself is still visited, and an unsigned level of
    // 0 ends the loop. The last unit in the order with a sure demand on a short entry is named.
    for (std::size_t level = order.size(); level-- > from;)
        for (const auto& [entry, count] : demand.by_level[level])
            if (demand.needed[static_cast<std::size_t>(entry)] > demand.free[static_cast<std::size_t>(entry)])
                return order[level];
    return -1;
}

// Drops candidates that would leave too few sites for the other units' sure demand. Fewer
// candidates can raise the sure demand, so rounds repeat until none is dropped; each further round
// has lost at least one candidate, so this ends. Returns the first unit found with no viable
// candidate, or -1.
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
        // A shortage at the start of a round ends the pruning with -1, even if an earlier round
        // found a stuck unit, so -1 does not mean that everything fits.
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
                // The unit's own sure demand is taken out before the candidate's count goes in, or
                // it would count twice. With 8 free, 7 needed and 2 of them its own, a candidate
                // taking 3 fits (8) and one taking 4 does not (9). Entries it takes nothing from
                // already fit, since over is 0.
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

// The unit must be an element of m_units itself, not a copy: its index is found from its address.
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
        // A group's candidate is a single site, so its column is read without a layout.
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

// Joins units whose candidates reach a common LAB, directly or through other units, by union-find
// over positions in searched. LABs {A}, {B} and {A, C} give the parts {0, 2} and {1}. A unit
// without candidates forms its own part.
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
            // Joining with the first unit that reached the LAB is enough, as later ones join that
            // same set.
            const auto [at, added] = first_in_lab.emplace(key, k);
            if (!added)
                parent[root(k)] = root(at->second);
        }
    std::map<std::size_t, std::vector<int>> parts;  // by the part's first unit
    // A root need not be its part's lowest position: if unit 2 meets unit 0's LAB and then unit
    // 1's, the root is 1. Keying by the lowest position keeps the parts in the order of searched.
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

}  // namespace fitcc_placement
