// The constructive pass over a part before its search (fitcc_placement.h: Search): units by
// fewest candidates, a class's units together, each where its LAB keeps the most room of the
// rule's limits, with a bounded repair; a part it lays out whole needs no search, and one it does
// not is searched as if it had not run.
#include "fitcc_placer.h"

namespace fitcc_placement {

// The room a LAB has left as the pass keeps it: its free sites, the classes of the rule's limits
// its counted atoms bring (each with the atoms that bring it), and how many classes of each limit
// it allows (-1: no bound; -2: not asked yet).
struct FITCC_PLACER::FITCC_LAB_ROOM
{
    int x = 0;
    int y = 0;
    int free = 0;
    std::vector<std::pair<int, int>> held;  // (class, atoms)
    std::vector<int> capacity;              // by limit
};

// A LAB as the last weighing met it: whether it has room for the unit, and whether it is one of
// its choices yet.
struct FITCC_PLACER::FITCC_LAB_MET
{
    std::size_t weighing = 0;
    bool open = false;
    bool chosen = false;
    FITCC_ROOM_CHOICE choice{};
};

// What the pass keeps while it lays a part out: by unit its sites, the repairs tried, the classes
// of the rule's limits and the room of the LABs it met.
struct FITCC_PLACER::FITCC_CONSTRUCTION
{
    std::map<int, FITCC_SITES> sites_of;
    // By candidate class: the candidates before this one have a site taken (so long as the pass
    // gives no site back).
    std::unordered_map<std::string, std::size_t> first_open;
    std::unordered_map<std::string, std::size_t> room_open;  // the same for the LABs closed to a class
    // The work at which the pass stops repairing; by repair, the candidates and the classes tried.
    std::size_t work_end = 0;
    std::unordered_set<int> seen;
    std::unordered_set<std::string> seen_classes;
    std::unordered_set<std::string> no_free_classes;  // the classes that found no free candidate
    std::unordered_map<std::string, std::size_t> class_next;
    // While units are moved out of LABs: each take and give-back, to be undone from a mark; the
    // (LAB, class) pairs tried in this repair.
    bool journaling = false;
    std::vector<std::tuple<int, FITCC_SITES, int>> journal;
    std::set<std::pair<int, int>> evicted_from;
    // The rule's classes by number (each (limit, class) once, numbered as met), each number's limit.
    std::map<std::pair<int, std::string>, int> class_number;
    std::vector<int> limit_of;
    std::vector<const std::pair<int, std::string>*> key_of;  // by number, its (limit, class)
    std::unordered_map<int, std::vector<int>> classes_of_atom;
    std::unordered_map<int, std::vector<int>> classes_of_unit;
    std::unordered_map<int, FITCC_LAB_ROOM> rooms;  // by LAB number
    // By LAB number, how the weighing that met it last found it: each LAB is weighed once for a
    // unit, and is a choice once.
    std::vector<FITCC_LAB_MET> met;
    std::size_t weighing = 0;
};

namespace {

// The most work the repairs of one pass spend, beside a share for each candidate of its units (and
// never more than a share of the search's, which decides what the pass leaves); the longest chain
// of units one repair moves.
constexpr std::size_t FITCC_CONSTRUCTION_WORK = 1000000;
constexpr std::size_t FITCC_CONSTRUCTION_WORK_PER_CANDIDATE = 16;
constexpr std::size_t FITCC_CONSTRUCTION_MOST_WORK = FITCC_SEARCH_WORK_LIMIT / 4;
constexpr std::size_t FITCC_MOST_REPAIR_DEPTH = 1024;
// The longest chain of LABs one repair moves a class out of, each for the units the last moved.
constexpr std::size_t FITCC_MOST_EVICTION_DEPTH = 8;

// The atoms of the class in the LAB's room (0: none), and a change of them.
int atoms_of(const std::vector<std::pair<int, int>>& held, int of)
{
    for (const auto& [held_class, atoms] : held)
        if (held_class == of)
            return atoms;
    return 0;
}

void add_atoms(std::vector<std::pair<int, int>>& held, int of, int sign)
{
    for (auto at = held.begin(); at != held.end(); ++at)
        if (at->first == of) {
            at->second += sign;
            if (at->second <= 0)
                held.erase(at);
            return;
        }
    if (sign > 0)
        held.emplace_back(of, sign);
}

}  // namespace

std::uint64_t FITCC_PLACER::lab_of_site(int index) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    location_of(index, x, y, z);
    return column_key(x, y);
}

int FITCC_PLACER::lab_number(int index)
{
    if (m_lab_number.empty()) {
        m_lab_number.assign(static_cast<std::size_t>(m_locations), -1);
        std::unordered_map<std::uint64_t, int> number_of;
        for (int at = 0; at < m_locations; ++at) {
            const int next = static_cast<int>(number_of.size());
            const auto [found, fresh] = number_of.emplace(lab_of_site(at), next);
            if (fresh)
                m_lab_site.push_back(at);
            m_lab_number[static_cast<std::size_t>(at)] = found->second;
        }
        m_work += static_cast<std::size_t>(m_locations);
    }
    return m_lab_number[static_cast<std::size_t>(index)];
}

const std::vector<int>& FITCC_PLACER::construction_classes_of_atom(FITCC_CONSTRUCTION& c, int atom_id) const
{
    const auto [found, fresh] = c.classes_of_atom.try_emplace(atom_id);
    if (!fresh || m_rule == nullptr)
        return found->second;
    std::vector<std::pair<int, std::string>> brought;
    m_rule->classes(m_design, atom_id, brought);
    for (auto& limit_class : brought) {
        const int next = static_cast<int>(c.limit_of.size());
        const auto [number, added] = c.class_number.emplace(std::move(limit_class), next);
        if (added) {
            c.limit_of.push_back(number->first.first);
            c.key_of.push_back(&number->first);
        }
        found->second.push_back(number->second);
    }
    std::sort(found->second.begin(), found->second.end());
    found->second.erase(std::unique(found->second.begin(), found->second.end()), found->second.end());
    return found->second;
}

const std::vector<int>& FITCC_PLACER::construction_classes_of_unit(FITCC_CONSTRUCTION& c, int u) const
{
    const auto known = c.classes_of_unit.find(u);
    if (known != c.classes_of_unit.end())
        return known->second;
    std::vector<int> classes;
    for (const int member : m_units[static_cast<std::size_t>(u)].members) {
        const std::vector<int>& of_member = construction_classes_of_atom(c, member);
        classes.insert(classes.end(), of_member.begin(), of_member.end());
    }
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    return c.classes_of_unit.emplace(u, std::move(classes)).first->second;
}

FITCC_PLACER::FITCC_LAB_ROOM& FITCC_PLACER::construction_room(FITCC_CONSTRUCTION& c, int lab)
{
    const auto [found, fresh] = c.rooms.try_emplace(lab);
    FITCC_LAB_ROOM& room = found->second;
    if (!fresh)
        return room;
    const int site = m_lab_site[static_cast<std::size_t>(lab)];
    int z = 0;
    location_of(site, room.x, room.y, z);
    for_each_in_column(site, [&](int index) {
        room.free += is_free(index) ? 1 : 0;
        ++m_work;
    });
    const auto held = m_lab.find(column_key(room.x, room.y));
    if (held != m_lab.end())
        for (const auto& entry : held->second)
            for (const int of : construction_classes_of_atom(c, entry.first.atom_id))
                add_atoms(room.held, of, 1);
    return room;
}

void FITCC_PLACER::construction_take(FITCC_CONSTRUCTION& c, int u, const FITCC_SITES& sites, int sign)
{
    if (c.journaling)
        c.journal.emplace_back(u, sites, sign);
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
        // Sites are given back: what the cursors passed may be open again.
        c.first_open.clear();
        c.room_open.clear();
    }
    // The rooms the pass has read follow what the LAB holds.
    for (const auto& [atom_id, index] : sites) {
        const auto room = c.rooms.find(lab_number(index));
        if (room == c.rooms.end())
            continue;
        room->second.free -= sign;
        int x = 0;
        int y = 0;
        int z = 0;
        if (m_rule != nullptr && location_of(index, x, y, z) && m_rule->counts(m_device, m_design, atom_id, x, y, z))
            for (const int of : construction_classes_of_atom(c, atom_id))
                add_atoms(room->second.held, of, sign);
    }
}

std::vector<int> FITCC_PLACER::construction_order(FITCC_CONSTRUCTION& c, const std::vector<int>& part)
{
    // The fewest candidates first, then by the first of them, so that units of like places sweep
    // the grid in the order of their candidates.  The units that bring classes and share a set of
    // places (as far as its size and its first and last place tell) go where the first of them
    // would, one class after the other.
    const auto first_of = [&](int u) {
        const std::vector<int>& candidates = m_units[static_cast<std::size_t>(u)].candidates;
        return candidates.empty() ? -1 : candidates.front();
    };
    using PLACES = std::tuple<std::size_t, int, int>;
    std::map<PLACES, int> first_of_places;
    std::unordered_map<int, PLACES> places_of;
    for (const int u : part) {
        const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
        if (unit.kind == FITCC_UNIT_CHAIN || unit.candidates.empty() || construction_classes_of_unit(c, u).empty())
            continue;
        const auto [low, high] = std::minmax_element(unit.candidates.begin(), unit.candidates.end());
        const PLACES places(unit.candidates.size(), *low, *high);
        const auto [found, fresh] = first_of_places.emplace(places, first_of(u));
        if (!fresh)
            found->second = std::min(found->second, first_of(u));
        places_of.emplace(u, places);
    }
    struct KEY
    {
        std::size_t candidates;
        int at;
        const std::vector<int>* classes;
        int first;
        std::size_t position;
        bool operator<(const KEY& other) const
        {
            return std::tie(candidates, at, *classes, first, position) <
                   std::tie(other.candidates, other.at, *other.classes, other.first, other.position);
        }
    };
    static const std::vector<int> none;
    std::vector<KEY> keys;
    for (std::size_t position = 0; position < part.size(); ++position) {
        const int u = part[position];
        const auto places = places_of.find(u);
        const bool grouped = places != places_of.end();
        keys.push_back({m_units[static_cast<std::size_t>(u)].candidates.size(),
                        grouped ? first_of_places.at(places->second) : first_of(u),
                        grouped ? &construction_classes_of_unit(c, u) : &none, first_of(u), position});
    }
    std::sort(keys.begin(), keys.end());
    std::vector<int> order;
    order.reserve(part.size());
    for (const KEY& key : keys)
        order.push_back(part[key.position]);
    return order;
}

bool FITCC_PLACER::construction_place(FITCC_CONSTRUCTION& c, int u)
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    if (unit.kind != FITCC_UNIT_CHAIN && !construction_classes_of_unit(c, u).empty())
        return construction_place_by_room(c, u);
    // The unit's candidates are best-ranked first, then those taking fewer sites other units
    // prefer, then by location index: the first free one its LAB admits.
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

bool FITCC_PLACER::construction_weigh(FITCC_CONSTRUCTION& c, int u, int lab, std::size_t rank, FITCC_ROOM_CHOICE& choice)
{
    FITCC_LAB_ROOM& room = construction_room(c, lab);
    const std::vector<int>& brings = construction_classes_of_unit(c, u);
    if (room.free < static_cast<int>(m_units[static_cast<std::size_t>(u)].members.size()))
        return false;
    choice = FITCC_ROOM_CHOICE{0, 0, rank, lab};
    for (std::size_t k = 0; k < brings.size(); ++k) {
        const int limit = c.limit_of[static_cast<std::size_t>(brings[k])];
        if (std::any_of(brings.begin(), brings.begin() + static_cast<std::ptrdiff_t>(k),
                        [&](int earlier) { return c.limit_of[static_cast<std::size_t>(earlier)] == limit; }))
            continue;  // each limit once
        int added = 0;
        for (const int of : brings)
            added += c.limit_of[static_cast<std::size_t>(of)] == limit && atoms_of(room.held, of) == 0 ? 1 : 0;
        int held = 0;
        for (const auto& entry : room.held)
            held += c.limit_of[static_cast<std::size_t>(entry.first)] == limit ? 1 : 0;
        if (room.capacity.size() <= static_cast<std::size_t>(limit))
            room.capacity.resize(static_cast<std::size_t>(limit) + 1, -2);
        int& capacity = room.capacity[static_cast<std::size_t>(limit)];
        if (capacity == -2)
            capacity = m_rule->limit_capacity(m_device, room.x, room.y, limit);
        if (capacity >= 0 && held + added > capacity)
            return false;
        choice.added += added;
        choice.opened += added > 0 && held == 0 ? 1 : 0;
    }
    return true;
}

struct FITCC_PLACER::FITCC_CANDIDATE_ORDER
{
    const std::vector<int>* own = nullptr;       // the unit's candidates
    std::size_t front = 0;                       // how many of them come first
    const std::vector<int>* of_class = nullptr;  // the class's, after them (null: own's, in own's order)
    std::vector<int> front_sorted;               // the first ones in index order
    // Whether the anchor is one of the first ones.
    bool in_front(int anchor) const { return std::binary_search(front_sorted.begin(), front_sorted.end(), anchor); }
};

FITCC_PLACER::FITCC_CANDIDATE_ORDER FITCC_PLACER::construction_candidate_order(int u) const
{
    FITCC_CANDIDATE_ORDER order;
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    order.own = &unit.candidates;
    const std::string& places = m_places_of[static_cast<std::size_t>(u)];
    const auto of_class = places.empty() ? m_candidates_of.end() : m_candidates_of.find(places);
    // The class's candidates are the unit's, in another order where its preferences rank some.
    if (of_class == m_candidates_of.end() || of_class->second.ranked.size() != unit.candidates.size())
        return order;
    order.front = std::min(m_preferred_of[static_cast<std::size_t>(u)], unit.candidates.size());
    order.of_class = &of_class->second.ranked;
    order.front_sorted.assign(unit.candidates.begin(), unit.candidates.begin() + static_cast<std::ptrdiff_t>(order.front));
    std::sort(order.front_sorted.begin(), order.front_sorted.end());
    return order;
}

bool FITCC_PLACER::construction_take_in(FITCC_CONSTRUCTION& c, int u, const FITCC_CANDIDATE_ORDER& order,
                                        std::size_t class_from, const FITCC_ROOM_CHOICE& choice)
{
    // The first free candidate there, from the one the LAB was weighed by, if the LAB admits it.
    // Before `class_from` the class's candidates are held or closed to the unit's classes, so
    // none of them is in the LAB's room.
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    FITCC_SITES sites;
    int verdict = 0;  // 1: taken, -1: refused by the LAB
    const auto try_anchor = [&](int anchor) {
        ++m_work;
        if (lab_number(anchor) != choice.lab || !is_free(anchor) || !lay_out_fixed(unit, anchor, sites, nullptr) ||
            !std::all_of(sites.begin(), sites.end(), [&](const auto& site) { return is_free(site.second); }))
            return false;
        verdict = lab_admits(sites, nullptr, nullptr) ? 1 : -1;
        if (verdict > 0)
            construction_take(c, u, sites, +1);
        return true;
    };
    const std::vector<int>& own = *order.own;
    const std::size_t front = order.of_class == nullptr ? own.size() : order.front;
    for (std::size_t v = choice.rank; v < front; ++v)
        if (try_anchor(own[v]))
            return verdict > 0;
    if (order.of_class != nullptr) {
        const std::vector<int>& of_class = *order.of_class;
        for (std::size_t p = std::max(class_from, choice.rank < front ? 0 : choice.rank - front); p < of_class.size(); ++p)
            if (!order.in_front(of_class[p]) && try_anchor(of_class[p]))
                return verdict > 0;
    }
    return false;
}

bool FITCC_PLACER::construction_place_by_room(FITCC_CONSTRUCTION& c, int u)
{
    // Each LAB of the unit's candidates is weighed once, when first met; it is a choice at its
    // best-ranked candidate whose anchor is free.  One that takes the unit with no class new to
    // it keeps the most room there is: the first such is tried at once.  The others are tried
    // best first when none is left.  The unit's candidates are walked as construction_candidate_order
    // gives them, a candidate after its first ones ranked by its place in its class's order.
    const FITCC_CANDIDATE_ORDER order = construction_candidate_order(u);
    // Before a class's cursor every candidate has its anchor held or lies in a LAB closed to the
    // class's units (its free sites too few, or its slots of a limit too few for their new
    // classes), which stays so while the pass gives nothing back.
    std::size_t* open = order.of_class == nullptr ? nullptr : &c.room_open[m_places_of[static_cast<std::size_t>(u)]];
    const std::size_t class_from = open == nullptr ? 0 : *open;
    std::vector<FITCC_ROOM_CHOICE> choices;
    if (c.met.size() < m_lab_site.size())
        c.met.resize(m_lab_site.size());
    ++c.weighing;
    bool taken = false;
    // Meets a candidate at `rank` (a choice when `may_choose`); true when it is closed to the unit.
    const auto meet = [&](std::size_t rank, int anchor, bool may_choose) {
        ++m_work;
        const int lab = lab_number(anchor);
        FITCC_LAB_MET& met = c.met[static_cast<std::size_t>(lab)];
        if (met.weighing != c.weighing) {
            met.weighing = c.weighing;
            met.chosen = false;
            met.open = construction_weigh(c, u, lab, rank, met.choice);
        }
        if (may_choose && met.open && !met.chosen && is_free(anchor)) {
            met.chosen = true;
            met.choice.rank = rank;
            if (met.choice.added == 0 && construction_take_in(c, u, order, class_from, met.choice)) {
                taken = true;
                return false;
            }
            if (met.choice.added != 0)
                choices.push_back(met.choice);
        }
        return !met.open || !is_free(anchor);
    };
    const std::vector<int>& own = *order.own;
    const std::size_t front = order.of_class == nullptr ? own.size() : order.front;
    for (std::size_t v = 0; v < front; ++v)
        if (meet(v, own[v], true), taken)
            return true;
    if (order.of_class != nullptr) {
        // The class's candidates from its cursor, the unit's first ones met again only for the
        // cursor (a cursor passes only what is closed to every unit of the class).
        const std::vector<int>& of_class = *order.of_class;
        bool closed_so_far = true;
        for (std::size_t p = class_from; p < of_class.size(); ++p) {
            const int anchor = of_class[p];
            const bool closed = meet(front + p, anchor, !order.in_front(anchor));
            if (taken)
                return true;
            closed_so_far = closed_so_far && closed;
            if (closed_so_far)
                *open = p + 1;
        }
    }
    std::sort(choices.begin(), choices.end(), [](const FITCC_ROOM_CHOICE& a, const FITCC_ROOM_CHOICE& b) {
        return std::tie(a.added, a.opened, a.rank) < std::tie(b.added, b.opened, b.rank);
    });
    for (const FITCC_ROOM_CHOICE& choice : choices)
        if (construction_take_in(c, u, order, class_from, choice))
            return true;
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

bool FITCC_PLACER::construction_evict(FITCC_CONSTRUCTION& c, int u)
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    if (unit.kind == FITCC_UNIT_CHAIN || construction_classes_of_unit(c, u).empty() || m_work >= c.work_end)
        return false;
    c.evicted_from.clear();
    c.journal.clear();
    c.journaling = true;
    const bool placed = construction_evict_from(c, u, 0);
    c.journaling = false;
    c.journal.clear();
    return placed;
}

bool FITCC_PLACER::construction_evict_from(FITCC_CONSTRUCTION& c, int u, std::size_t depth)
{
    // Each LAB of the unit's candidates once, at its best-ranked one; the classes held there that
    // the unit does not bring, fewest atoms first, none that the chain so far moved out of the
    // LAB or brought to it.
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    const std::vector<int>& brings = construction_classes_of_unit(c, u);
    std::unordered_set<int> tried;
    for (std::size_t v = 0; v < unit.candidates.size(); ++v) {
        if (m_work >= c.work_end)
            return false;
        ++m_work;
        const int lab = lab_number(unit.candidates[v]);
        if (!tried.insert(lab).second)
            continue;
        std::vector<std::pair<int, int>> others;  // (atoms, class)
        for (const auto& [held, atoms] : construction_room(c, lab).held)
            if (!std::binary_search(brings.begin(), brings.end(), held))
                others.emplace_back(atoms, held);
        // By the classes themselves, not the order they were met in.
        std::sort(others.begin(), others.end(), [&](const auto& a, const auto& b) {
            return std::tie(a.first, *c.key_of[static_cast<std::size_t>(a.second)]) <
                   std::tie(b.first, *c.key_of[static_cast<std::size_t>(b.second)]);
        });
        for (const auto& [atoms, of] : others)
            if (c.evicted_from.count({lab, of}) == 0 && construction_evict_class(c, u, lab, v, of, depth))
                return true;
    }
    return false;
}

bool FITCC_PLACER::construction_evict_class(FITCC_CONSTRUCTION& c, int u, int lab, std::size_t rank, int of,
                                            std::size_t depth)
{
    // The units of the pass that bring the class to the LAB.
    std::vector<int> evicted;
    for_each_in_column(m_lab_site[static_cast<std::size_t>(lab)], [&](int index) {
        ++m_work;
        const int holder = m_holder[static_cast<std::size_t>(index)];
        if (holder < 0 || c.sites_of.count(holder) == 0 ||
            std::find(evicted.begin(), evicted.end(), holder) != evicted.end())
            return;
        const std::vector<int>& classes = construction_classes_of_unit(c, holder);
        if (std::binary_search(classes.begin(), classes.end(), of))
            evicted.push_back(holder);
    });
    if (evicted.empty())
        return false;
    // Out of the LAB; the unit in, if the LAB now has its room (what it brings stays there in
    // this repair); then each moved unit anew, or by moving others in turn.
    const std::size_t mark = c.journal.size();
    for (const int e : evicted)
        construction_take(c, e, FITCC_SITES(c.sites_of[e]), -1);
    FITCC_ROOM_CHOICE choice{};
    bool placed =
        construction_weigh(c, u, lab, rank, choice) && construction_take_in(c, u, construction_candidate_order(u), 0, choice);
    // Along this chain neither the class moved out nor what the unit brings leaves the LAB again.
    std::vector<std::pair<int, int>> kept;
    for (const int held : construction_classes_of_unit(c, u))
        kept.emplace_back(lab, held);
    kept.emplace_back(lab, of);
    for (auto at = kept.begin(); at != kept.end();)
        at = c.evicted_from.insert(*at).second ? at + 1 : kept.erase(at);
    for (std::size_t k = 0; placed && k < evicted.size(); ++k)
        placed = m_work < c.work_end &&
                 (construction_place(c, evicted[k]) ||
                  (depth < FITCC_MOST_EVICTION_DEPTH && construction_evict_from(c, evicted[k], depth + 1)));
    for (const auto& pair : kept)
        c.evicted_from.erase(pair);
    if (placed)
        return true;
    // Undone, the latest first.
    c.journaling = false;
    while (c.journal.size() > mark) {
        const auto& [held, sites, sign] = c.journal.back();
        construction_take(c, held, FITCC_SITES(sites), -sign);
        c.journal.pop_back();
    }
    c.journaling = true;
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
    c.work_end = m_work + std::min(FITCC_CONSTRUCTION_MOST_WORK,
                                   FITCC_CONSTRUCTION_WORK + FITCC_CONSTRUCTION_WORK_PER_CANDIDATE * candidates);
    if (m_locations > 0)
        lab_number(0);
    const std::vector<int> order = construction_order(c, part);
    for (const int u : order) {
        if (construction_place(c, u) || construction_repair(c, u) || construction_evict(c, u))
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
