// The constructive pass over a part before its search (fitcc_placement.h: Search): units by
// fewest candidates, each at its first free candidate its LAB admits, with a bounded repair;
// a part it lays out whole needs no search, and one it does not is searched as if it had not run.
#include "fitcc_placer.h"

namespace fitcc_placement {

// What the pass keeps while it lays a part out: by unit its sites, and the repairs tried.
struct FITCC_PLACER::FITCC_CONSTRUCTION
{
    std::map<int, FITCC_SITES> sites_of;
    // By candidate class: the candidates before this one have a site taken (so long as the pass
    // gives no site back).
    std::unordered_map<std::string, std::size_t> first_open;
    // The work at which the pass stops repairing; by repair, the candidates and the classes tried.
    std::size_t work_end = 0;
    std::unordered_set<int> seen;
    std::unordered_set<std::string> seen_classes;
    std::unordered_set<std::string> no_free_classes;  // the classes that found no free candidate
    std::unordered_map<std::string, std::size_t> class_next;
};

namespace {

// The most work the repairs of one pass spend, beside a share for each candidate of its units; the
// longest chain of units one repair moves.
constexpr std::size_t FITCC_CONSTRUCTION_WORK = 1000000;
constexpr std::size_t FITCC_CONSTRUCTION_WORK_PER_CANDIDATE = 16;
constexpr std::size_t FITCC_MOST_REPAIR_DEPTH = 1024;

}  // namespace

std::uint64_t FITCC_PLACER::lab_of_site(int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    location_of(index, x, y, z);
    return column_key(x, y);
}

void FITCC_PLACER::construction_take(FITCC_CONSTRUCTION& c, int u, const FITCC_SITES& sites, int sign)
{
    if (sign > 0) {
        for (const auto& site : sites)
            m_holder[static_cast<std::size_t>(site.second)] = u;
        lab_add(sites, u);
        c.sites_of[u] = sites;
    } else {
        for (const auto& site : sites)
            m_holder[static_cast<std::size_t>(site.second)] = -1;
        lab_remove(sites, u);
        c.sites_of.erase(u);
    }
}

bool FITCC_PLACER::construction_place(FITCC_CONSTRUCTION& c, int u)
{
    // The unit's candidates are best-ranked first, then those taking fewer sites other units
    // prefer, then by location index: the first free one its LAB admits.
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    FITCC_SITES sites;
    std::unordered_set<std::uint64_t> refused;  // LABs that refused a unit of one LAB at a free place
    const bool one_lab = unit.kind != FITCC_UNIT_CHAIN;
    const std::string& of_class = m_class_of[static_cast<std::size_t>(u)];
    std::size_t* open = of_class.empty() ? nullptr : &c.first_open[of_class];
    bool all_taken_so_far = true;
    for (std::size_t v = open == nullptr ? 0 : *open; v < unit.candidates.size(); ++v) {
        const int anchor = unit.candidates[v];
        ++m_work;
        const std::uint64_t lab = lab_of_site(anchor);
        if (one_lab && refused.count(lab) != 0) {
            all_taken_so_far = false;
            continue;
        }
        // The anchor is the first cell's site: one held there needs no layout.
        if (!is_free(anchor) || !lay_out_fixed(unit, anchor, sites, nullptr) ||
            !std::all_of(sites.begin(), sites.end(), [&](const auto& site) { return is_free(site.second); })) {
            if (open != nullptr && all_taken_so_far)
                *open = v + 1;
            continue;
        }
        all_taken_so_far = false;
        if (!lab_admits(sites, nullptr, nullptr)) {
            refused.insert(lab);
            continue;
        }
        construction_take(c, u, sites, +1);
        return true;
    }
    return false;
}

bool FITCC_PLACER::construction_repair(FITCC_CONSTRUCTION& c, int u)
{
    // An augmenting path: the unit takes a candidate held by one other unit of the pass, which
    // moves on the same way, until one takes a free candidate.  Each candidate is tried once a
    // repair, so that with no LAB-wide limit between them (pairs on no clock) this is a complete
    // matching of units to places: it fails only when no layout of the pass's units holds them.
    if (m_work >= c.work_end)
        return false;
    c.seen.clear();
    c.seen_classes.clear();
    c.no_free_classes.clear();
    c.class_next.clear();
    return construction_move(c, u, 0, false);
}

bool FITCC_PLACER::construction_move(FITCC_CONSTRUCTION& c, int u, std::size_t depth, bool free_too)
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    const std::string& of_class = m_class_of[static_cast<std::size_t>(u)];
    // A unit of a class whose candidates this repair has tried in full finds none left.
    if (!of_class.empty() && c.seen_classes.count(of_class) != 0)
        return false;
    FITCC_SITES sites;
    // A free candidate first (the unit's own place was given back to the one that took it); a
    // class that found none in this repair finds none later in it either (the sites a repair
    // frees its next unit takes).
    if (free_too && (of_class.empty() || c.no_free_classes.count(of_class) == 0)) {
        for (const int anchor : unit.candidates) {
            ++m_work;
            if (!is_free(anchor) || c.seen.count(anchor) != 0 || !lay_out_fixed(unit, anchor, sites, nullptr) ||
                !std::all_of(sites.begin(), sites.end(), [&](const auto& site) { return is_free(site.second); }))
                continue;
            c.seen.insert(anchor);
            if (lab_admits(sites, nullptr, nullptr)) {
                construction_take(c, u, sites, +1);
                return true;
            }
        }
        if (!of_class.empty())
            c.no_free_classes.insert(of_class);
    }
    if (depth >= FITCC_MOST_REPAIR_DEPTH)
        return false;
    // The candidates of a class are tried in one sweep however many of its units the repair
    // reaches: before the class's cursor every one was tried.
    std::size_t* cursor = of_class.empty() ? nullptr : &c.class_next[of_class];
    for (std::size_t v = 0; v < unit.candidates.size(); ++v) {
        if (m_work >= c.work_end)
            return false;
        if (cursor != nullptr) {
            v = std::max(v, *cursor);
            if (v >= unit.candidates.size())
                break;
            *cursor = v + 1;
        }
        ++m_work;
        const int anchor = unit.candidates[v];
        if (!c.seen.insert(anchor).second || !lay_out_fixed(unit, anchor, sites, nullptr))
            continue;
        int other = -1;
        bool one = true;
        for (const auto& site : sites) {
            const int holder = m_holder[static_cast<std::size_t>(site.second)];
            if (holder < 0 || holder == other)
                continue;
            one = other < 0;
            other = holder;
        }
        if (!one || other < 0 || c.sites_of.count(other) == 0)
            continue;
        const FITCC_SITES had = c.sites_of[other];
        c.first_open.clear();  // a site is given back
        construction_take(c, other, had, -1);
        if (std::all_of(sites.begin(), sites.end(), [&](const auto& site) { return is_free(site.second); }) &&
            lab_admits(sites, nullptr, nullptr)) {
            construction_take(c, u, sites, +1);
            if (construction_move(c, other, depth + 1, true))
                return true;
            construction_take(c, u, sites, -1);
        }
        construction_take(c, other, had, +1);
    }
    if (!of_class.empty())
        c.seen_classes.insert(of_class);
    return false;
}

bool FITCC_PLACER::construct(const std::vector<int>& part)
{
    for (const int u : part)
        if (m_units[static_cast<std::size_t>(u)].kind == FITCC_UNIT_GROUP)
            return false;  // the search matches groups to the sites the others leave
    FITCC_CONSTRUCTION c;
    std::size_t candidates = 0;
    for (const int u : part)
        candidates += m_units[static_cast<std::size_t>(u)].candidates.size();
    c.work_end = m_work + FITCC_CONSTRUCTION_WORK + FITCC_CONSTRUCTION_WORK_PER_CANDIDATE * candidates;
    std::vector<int> order = part;
    // The fewest candidates first, then by the first of them, so that units of like places sweep
    // the grid in the order of their candidates.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::vector<int>& ca = m_units[static_cast<std::size_t>(a)].candidates;
        const std::vector<int>& cb = m_units[static_cast<std::size_t>(b)].candidates;
        if (ca.size() != cb.size())
            return ca.size() < cb.size();
        return (ca.empty() ? -1 : ca.front()) < (cb.empty() ? -1 : cb.front());
    });
    for (const int u : order) {
        if (construction_place(c, u) || construction_repair(c, u))
            continue;
        // Given back whole: the search starts from what the pass found.
        for (const auto& [held, sites] : std::map<int, FITCC_SITES>(c.sites_of))
            construction_take(c, held, sites, -1);
        return false;
    }
    for (const int u : order) {
        const FITCC_SITES& sites = c.sites_of[u];
        m_placed.insert(m_placed.end(), sites.begin(), sites.end());
    }
    return true;
}

}  // namespace fitcc_placement
