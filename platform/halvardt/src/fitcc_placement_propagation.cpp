// The propagation of the LAB rule over the units' places before the search (fitcc_placement.h:
// Propagation): each unit alone at its places, the units bound to one LAB together, the rule's
// classes counted against the slots of the LABs their units may go to and the least LABs they
// need, and the candidates a LAB cannot take beside what is forced there dropped, to a fixed
// point.  Each step is exact or a lower bound on what every layout needs: what it refuses no
// layout holds.

#include "fitcc_placer.h"

namespace fitcc_placement {

class FITCC_PLACER::FITCC_PROPAGATION
{
public:
    explicit FITCC_PROPAGATION(FITCC_PLACER& placer) : p(placer) {}
    FITCC_PROPAGATION(const FITCC_PROPAGATION&) = delete;
    FITCC_PROPAGATION& operator=(const FITCC_PROPAGATION&) = delete;

    // The steps to a fixed point: false with the error posted.
    bool run()
    {
        if (p.m_rule == nullptr)
            return true;
        m_alone.assign(p.m_units.size(), nullptr);
        if (!units_alone())
            return false;
        for (;;) {
            if (!units_bound_together() || !classes_within_their_labs())
                return false;
            const std::vector<int> changed = drop_candidates_beside_the_forced();
            if (changed.empty())
                return true;
            for (const int u : changed)
                m_alone[static_cast<std::size_t>(u)] = own_alone(p.m_units[static_cast<std::size_t>(u)]);
        }
    }

private:
    // A unit the propagation looks at: not placed before the placement, and placed by this one
    // (a unit without a binding location whose first atom's type the device has no element
    // for may stay unplaced).
    bool propagated(std::size_t u) const
    {
        const FITCC_UNIT& unit = p.m_units[u];
        if (p.m_done[u] != 0)
            return false;
        return unit.pivot >= 0 || p.m_promoted[u] != 0 || unit.kind == FITCC_UNIT_GROUP ||
               p.anchor_element(unit) != static_cast<DEV_ELEMENT_ENUM>(0);
    }
    bool located(std::size_t u) const { return p.m_units[u].pivot >= 0 || p.m_promoted[u] != 0; }

    const FITCC_ALONE* own_alone(const FITCC_UNIT& unit)
    {
        m_own.push_back(std::make_unique<FITCC_ALONE>(p.alone_at_its_places(unit)));
        return m_own.back().get();
    }

    // ---- each unit alone at its places ---------------------------------------------------
    // A unit no layout of which its LABs admit alone is in no layout of the set; one whose
    // admitted layouts all keep their sites in one LAB puts there, whichever it takes, the
    // atoms every one of them counts.  A unit with a binding location keeps only the places
    // its LABs admit alone (its candidates are found so); one without is refused here when no
    // LAB of the device holds it alone (298008).
    bool units_alone()
    {
        std::unordered_map<std::string, FITCC_ALONE>& by_class = m_by_class;
        for (std::size_t u = 0; u < p.m_units.size(); ++u) {
            const FITCC_UNIT& unit = p.m_units[u];
            if (!propagated(u))
                continue;
            const std::string key = p.alone_class(unit);
            const FITCC_ALONE* alone = nullptr;
            if (key.empty()) {
                alone = own_alone(unit);
            } else {
                auto found = by_class.find(key);
                if (found == by_class.end())
                    found = by_class.emplace(key, p.alone_at_its_places(unit)).first;
                alone = &found->second;
            }
            m_alone[u] = alone;
            if (alone->admitted || unit.pivot >= 0)
                continue;
            const std::string what = unit.kind == FITCC_UNIT_GROUP   ? "DDIO register group " + p.names_of(unit.cells)
                                     : unit.kind == FITCC_UNIT_CHAIN ? "carry chain"
                                     : unit.kind == FITCC_UNIT_PAIR  ? "logic element"
                                                                     : "place";
            post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                 "Can't place node \"%1!s!\": no LAB of the device holds its %2!s! alone (%3!s!)/"
                                 "EFITCC_NODE_NOT_PLACED",
                                 p.name(unit.cells.front()), what,
                                 alone->refusal.empty() ? std::string("no LAB has the sites it needs") : alone->refusal);
            return false;
        }
        return true;
    }

    // The atoms the unit puts in its one LAB whichever place it takes (see FITCC_ALONE), as its
    // own members: units of one class share what their layouts show.
    std::vector<FITCC_LAB_ATOM> forced_atoms(std::size_t u) const
    {
        const FITCC_UNIT& unit = p.m_units[u];
        std::vector<FITCC_LAB_ATOM> atoms;
        for (const FITCC_LAB_ATOM& atom : m_alone[u]->counted) {
            const std::vector<int>& members = p.m_units[static_cast<std::size_t>(p.unit_of(atom.atom_id))].members;
            const auto at = std::find(members.begin(), members.end(), atom.atom_id) - members.begin();
            atoms.push_back({unit.members[static_cast<std::size_t>(at)], atom.z});
        }
        return atoms;
    }

    // ---- the units bound to one LAB, together ---------------------------------------------
    // The units every admitted layout of which keeps its sites in one LAB put their forced atoms
    // there together: a LAB that refuses them holds no layout (298003 naming the LAB's units
    // and the limit when one of them has a binding location, else 298008).  What is forced in
    // each LAB is kept for the candidates of the others (drop_candidates_beside_the_forced).
    bool units_bound_together()
    {
        // The columns whose forced atoms grow (they only grow as candidates go).
        std::unordered_map<std::uint64_t, std::size_t> before;
        for (const auto& [column, forced] : p.m_forced)
            before.emplace(column, forced.size());
        p.m_forced.clear();
        m_grown.clear();
        std::map<std::uint64_t, std::vector<int>> bound;  // by column: its units
        for (std::size_t u = 0; u < p.m_units.size(); ++u)
            if (m_alone[u] != nullptr && m_alone[u]->bound && !m_alone[u]->counted.empty())
                bound[m_alone[u]->column].push_back(static_cast<int>(u));
        for (const auto& [column, units] : bound) {
            std::vector<std::pair<FITCC_LAB_ATOM, int>>& forced = p.m_forced[column];
            for (const int u : units)
                for (const FITCC_LAB_ATOM& atom : forced_atoms(static_cast<std::size_t>(u)))
                    forced.emplace_back(atom, u);
            if (const auto was = before.find(column); was == before.end() || was->second != forced.size())
                m_grown.insert(column);
            if (units.size() < 2)
                continue;
            std::vector<FITCC_LAB_ATOM> atoms;
            for (const auto& entry : forced)
                atoms.push_back(entry.first);
            p.m_work += atoms.size();
            std::string refusal;
            const FITCC_ALONE& any = *m_alone[static_cast<std::size_t>(units.front())];
            if (p.m_rule->admits(p.m_device, p.m_design, any.x, any.y, atoms, &refusal))
                continue;
            post_bound_refused(units, refusal);
            return false;
        }
        return true;
    }

    void post_bound_refused(const std::vector<int>& units, const std::string& refusal) const
    {
        // Named: the last unit with a binding location (else the last unit), and the others.
        std::size_t named = units.size() - 1;
        for (std::size_t k = units.size(); k-- > 0;)
            if (p.m_units[static_cast<std::size_t>(units[k])].pivot >= 0) {
                named = k;
                break;
            }
        const FITCC_UNIT& unit = p.m_units[static_cast<std::size_t>(units[named])];
        std::string nodes;
        std::size_t listed = 0;
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (k == named)
                continue;
            const FITCC_UNIT& of = p.m_units[static_cast<std::size_t>(units[k])];
            ++listed;
            nodes += std::string(listed == 1 ? "" : listed + 1 == units.size() ? " and " : ", ") + "\"" +
                     p.name(of.pivot >= 0 ? of.pivot : of.cells.front()) + "\"";
            if (of.pivot >= 0)
                nodes += " at " + p.m_binding[static_cast<std::size_t>(of.pivot)]->get_descriptive_string();
        }
        if (unit.pivot >= 0) {
            post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                                 "Can't place node \"%1!s!\" at location %2!s!: no placement keeps the limits of its "
                                 "LAB together with %3!s! %4!s! (%5!s!)/EFITCC_LOCATION_ASSIGNED_TWICE",
                                 p.name(unit.pivot), p.m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string(),
                                 units.size() == 2 ? "node" : "nodes", nodes, refusal);
        } else {
            post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                 "Can't place node \"%1!s!\": no placement keeps the limits of the only LAB that can "
                                 "hold it together with %2!s! %3!s! (%4!s!)/EFITCC_NODE_NOT_PLACED",
                                 p.name(unit.cells.front()), units.size() == 2 ? "node" : "nodes", nodes, refusal);
        }
    }

    // ---- the classes against the LABs' slots ----------------------------------------------
    // A limit of the rule allows a LAB at most limit_capacity distinct classes.  The units are
    // counted by the distinct sets of LABs they may go to (their candidates' columns; a unit
    // without a binding location, every LAB whose sites can take its first atom), with the
    // classes and atoms each set's units bring.  For each such set S and each limit, the units
    // whose LABs all lie in S (the sets within S) hold no layout when:
    //   - they bring more classes than the LABs of S allow together (each class takes a slot
    //     of a LAB holding one of its atoms);
    //   - the classes of units of one LAB take their slots there, and the others cannot be
    //     matched to distinct slots left in LABs their units may go to (a class held already by
    //     a LAB one of its units may go to needs none): a bipartite matching, exact for what it
    //     counts;
    //   - they need more LABs than S has: the atoms over the most sites of one LAB that can take
    //     them, and fitcc_least_labs over the atoms of each class.
    // Each is a lower bound on every layout, so a refusal is a proof (298003 naming a unit of S,
    // its binding location, the limit and the counts; 298008 for a unit without a binding
    // location).  The sets are counted, not the units: a set's classes and atoms once, the sets
    // within S found through their first LAB.
    struct FITCC_LAB_SET
    {
        std::vector<int> labs;                       // LAB numbers (m_lab_keys), sorted
        std::vector<int> units;                      // in unit order
        std::map<std::pair<int, int>, long> classes;  // (limit, class) -> atoms bringing only that class of the limit
        long counted = 0;                            // atoms bringing a class
        std::set<int> kinds;                         // by m_kinds: the (type, mode) of each counted atom
    };

    int lab_number(std::uint64_t key)
    {
        const auto [at, added] = m_lab_number.emplace(key, static_cast<int>(m_lab_keys.size()));
        if (added)
            m_lab_keys.push_back(key);
        return at->second;
    }
    int class_number(const std::string& key)
    {
        return m_class_number.emplace(key, static_cast<int>(m_class_number.size())).first->second;
    }
    int kind_number(int atom_id)
    {
        const CDB_ATOM_NODE* atom = p.m_design.get_cdb_atom_node(atom_id);
        const std::pair<int, int> kind(static_cast<int>(atom->get_atom_type()), atom->is_modal() ? static_cast<int>(atom->get_mode()) : -1);
        const auto [at, added] = m_kind_number.emplace(kind, static_cast<int>(m_kinds.size()));
        if (added)
            m_kinds.push_back(atom_id);
        return at->second;
    }

    // The set of the LABs (column keys) a unit may go to, -1 for a unit the class bound does not
    // count (a chain, or a unit left without candidates, which the search names).  Units of one
    // candidate class, and units without a binding location of one kind, go to the same LABs:
    // their set is found once.
    int set_of(std::size_t u)
    {
        const FITCC_UNIT& unit = p.m_units[u];
        if (unit.kind == FITCC_UNIT_CHAIN || (located(u) && unit.candidates.empty()))
            return -1;
        std::string key;
        if (!located(u))
            key = "free:" + std::to_string(static_cast<int>(unit.kind)) + ":" +
                  std::to_string(static_cast<int>(p.anchor_element(unit))) + ":" +
                  std::to_string(static_cast<int>(p.m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type()));
        else if (!p.m_places_of[u].empty())
            key = "class:" + p.m_places_of[u];  // the same candidates, whatever their order
        if (!key.empty())
            if (const auto found = m_set_of_key.find(key); found != m_set_of_key.end())
                return found->second;
        int x = 0;
        int y = 0;
        int z = 0;
        std::vector<std::uint64_t> keys;
        if (located(u)) {
            for (const int anchor : unit.candidates)
                if (p.location_of(anchor, x, y, z))
                    keys.push_back(column_key(x, y));
            p.m_work += unit.candidates.size();
        } else {
            const CDB_ATOM_TYPE type = p.m_design.get_cdb_atom_node(unit.cells.front())->get_atom_type();
            const DEV_ELEMENT_ENUM element = p.anchor_element(unit);
            for (int index = 0; index < p.m_locations; ++index)
                if (p.location_of(index, x, y, z) && p.anchor_can_take(unit, type, element, x, y, z) &&
                    (keys.empty() || keys.back() != column_key(x, y)))
                    keys.push_back(column_key(x, y));
            p.m_work += static_cast<std::size_t>(p.m_locations);
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<int> labs;
        labs.reserve(keys.size());
        for (const std::uint64_t key : keys)
            labs.push_back(lab_number(key));
        std::sort(labs.begin(), labs.end());
        p.m_work += labs.size();
        const auto [at, added] = m_set_of_labs.emplace(std::move(labs), static_cast<int>(m_sets.size()));
        if (added) {
            m_sets.emplace_back();
            m_sets.back().labs = at->first;
        }
        if (!key.empty())
            m_set_of_key.emplace(key, at->second);
        return at->second;
    }

    // The counted units by the distinct sets of LABs they may go to, the sets in the order of
    // their first unit.
    void gather_lab_sets()
    {
        m_sets.clear();
        m_set_of_key.clear();
        m_set_of_labs.clear();
        std::vector<std::pair<int, std::string>> brought;
        std::vector<std::tuple<int, int, int>> of_limit;   // of an atom: (limit, its classes, the last)
        std::vector<std::tuple<int, std::size_t, std::size_t>> of_member;  // (member, its entries of `brought`)
        for (std::size_t u = 0; u < p.m_units.size(); ++u) {
            if (!propagated(u))
                continue;
            const FITCC_UNIT& unit = p.m_units[u];
            // What the unit's atoms bring (an atom of no class counts in nothing).
            brought.clear();
            of_member.clear();
            for (const int member : unit.members) {
                const std::size_t before = brought.size();
                if (member >= 0)
                    p.m_rule->classes(p.m_design, member, brought);
                if (brought.size() > before)
                    of_member.emplace_back(member, before, brought.size());
            }
            const int s = of_member.empty() ? -1 : set_of(u);
            if (s < 0)
                continue;
            FITCC_LAB_SET& set = m_sets[static_cast<std::size_t>(s)];
            set.units.push_back(static_cast<int>(u));
            for (const auto& [member, from, to] : of_member) {
                ++set.counted;
                set.kinds.insert(kind_number(member));
                of_limit.clear();
                for (std::size_t k = from; k < to; ++k) {
                    const int limit = brought[k].first;
                    const int c = class_number(brought[k].second);
                    set.classes.emplace(std::make_pair(limit, c), 0);
                    const auto at = std::find_if(of_limit.begin(), of_limit.end(),
                                                 [&](const auto& entry) { return std::get<0>(entry) == limit; });
                    if (at == of_limit.end()) {
                        of_limit.emplace_back(limit, 1, c);
                    } else {
                        ++std::get<1>(*at);
                        std::get<2>(*at) = c;
                    }
                }
                for (const auto& [limit, count, last] : of_limit)
                    if (count == 1)
                        ++set.classes[{limit, last}];
            }
        }
        m_by_first_lab.clear();
        m_anywhere.clear();
        for (std::size_t s = 0; s < m_sets.size(); ++s) {
            if (m_sets[s].labs.empty())
                m_anywhere.push_back(s);
            else
                m_by_first_lab[m_sets[s].labs.front()].push_back(s);
        }
    }

    // The sets whose LABs all lie in those of set `s`.
    std::vector<std::size_t> sets_within(std::size_t s)
    {
        const std::vector<int>& labs = m_sets[s].labs;
        ++m_mark_round;
        if (m_mark.size() < m_lab_keys.size())
            m_mark.resize(m_lab_keys.size(), 0);
        for (const int lab : labs)
            m_mark[static_cast<std::size_t>(lab)] = m_mark_round;
        std::vector<std::size_t> within = m_anywhere;
        for (const int lab : labs) {
            const auto found = m_by_first_lab.find(lab);
            if (found == m_by_first_lab.end())
                continue;
            for (const std::size_t t : found->second) {
                const std::vector<int>& of = m_sets[t].labs;
                p.m_work += 1;
                if (of.size() > labs.size())
                    continue;
                bool inside = true;
                for (std::size_t k = 0; inside && k < of.size(); ++k) {
                    ++p.m_work;
                    inside = m_mark[static_cast<std::size_t>(of[k])] == m_mark_round;
                }
                if (inside)
                    within.push_back(t);
            }
        }
        std::sort(within.begin(), within.end());
        return within;
    }

    int capacity_of(int lab, int limit)
    {
        const auto [at, added] = m_capacity.emplace(std::make_pair(lab, limit), 0);
        if (added) {
            const std::uint64_t key = m_lab_keys[static_cast<std::size_t>(lab)];
            at->second = p.m_rule->limit_capacity(p.m_device, static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu), limit);
        }
        return at->second;
    }

    bool classes_within_their_labs()
    {
        gather_lab_sets();
        for (std::size_t s = 0; s < m_sets.size(); ++s) {
            const std::vector<std::size_t> within = sets_within(s);
            std::set<int> limits;
            for (const std::size_t t : within)
                for (const auto& entry : m_sets[t].classes)
                    limits.insert(entry.first.first);
            for (const int limit : limits)
                if (!limit_fits(s, within, limit))
                    return false;
        }
        return true;
    }

    // The class bound of one limit over the LABs of set `s` (see FITCC_LAB_SET); false with the
    // error posted.
    bool limit_fits(std::size_t s, const std::vector<std::size_t>& within, int limit)
    {
        const std::vector<int>& labs = m_sets[s].labs;
        long capacity = 0;
        int most_in_one = 0;
        std::vector<int> most_of(labs.size(), 0);
        for (std::size_t l = 0; l < labs.size(); ++l) {
            const int most = capacity_of(labs[l], limit);
            if (most < 0)
                return true;  // a place of no LAB of the rule bounds nothing
            most_of[l] = most;
            most_in_one = std::max(most_in_one, most);
            capacity += most;
        }
        std::map<int, long> sizes;  // by class: the atoms bringing only it of the limit
        for (const std::size_t t : within)
            for (const auto& [limit_class, atoms] : m_sets[t].classes)
                if (limit_class.first == limit)
                    sizes[limit_class.second] += atoms;
        p.m_work += sizes.size();
        const auto classes = static_cast<long>(sizes.size());
        if (classes > capacity) {
            post_classes_short(s, within, limit, sizes.size(), capacity, "");
            return false;
        }
        if (const long room = matching_may_fail(s, within, limit, most_of, classes) ? room_for_classes(s, within, limit, most_of) : -1;
            room >= 0) {
            post_classes_short(s, within, limit, sizes.size(), capacity,
                               ", and with those its nodes fix to one LAB each they have room for only " +
                                   std::to_string(room) + " of the others");
            return false;
        }
        // Each counted atom a LAB of its own is the most any split needs.
        long counted = 0;
        for (const std::size_t t : within)
            counted += m_sets[t].counted;
        if (counted <= static_cast<long>(labs.size()))
            return true;
        long by_sites = 0;
        long per_lab = 0;
        const long needed = labs_needed(s, within, sizes, most_in_one, by_sites, per_lab);
        if (needed <= static_cast<long>(labs.size()))
            return true;
        // The cause named: the sites alone when they already need more LABs than there are.
        const std::string cause =
            by_sites > static_cast<long>(labs.size())
                ? "the " + std::to_string(counted) + " atoms their LABs' limits count (at most " + std::to_string(per_lab) +
                      " in a LAB)"
                : "the " + p.m_rule->limit_name(limit) + " signals they bring (at most " + std::to_string(most_in_one) +
                      " in a LAB)";
        post_labs_short(s, within, cause, needed);
        return false;
    }

    // Whether the matching of room_for_classes may leave a class without a slot: not when no set
    // within `s` has one LAB, every LAB of `s` allows a class, and each class's units may go to
    // at least as many LABs as there are classes (a class then finds a LAB not yet taken by the
    // others, whatever they took).
    bool matching_may_fail(std::size_t s, const std::vector<std::size_t>& within, int limit, const std::vector<int>& most_of,
                           long classes) const
    {
        static_cast<void>(s);
        if (std::any_of(most_of.begin(), most_of.end(), [](int most) { return most < 1; }))
            return true;
        std::map<int, std::size_t> widest;  // by class: the most LABs of a set bringing it
        for (const std::size_t t : within) {
            const std::size_t labs = m_sets[t].labs.size();
            for (const auto& entry : m_sets[t].classes) {
                if (entry.first.first != limit)
                    continue;
                if (labs <= 1)
                    return true;
                std::size_t& most = widest[entry.first.second];
                most = std::max(most, labs);
            }
        }
        return std::any_of(widest.begin(), widest.end(), [&](const auto& entry) { return static_cast<long>(entry.second) < classes; });
    }

    // The residual of the class bound over the LABs of set `s`: a class that a set of one LAB
    // brings takes a slot of that LAB; each other class, unless a LAB one of its sets may go to
    // holds it already, needs a slot of its own left in a LAB its sets may go to: a matching of
    // those classes to the slots left (augmenting paths, exact).  -1 when every class finds one,
    // else how many found one.
    long room_for_classes(std::size_t s, const std::vector<std::size_t>& within, int limit, const std::vector<int>& most_of)
    {
        const std::vector<int>& labs = m_sets[s].labs;
        const auto lab_index = [&](int lab) {
            return static_cast<std::size_t>(std::lower_bound(labs.begin(), labs.end(), lab) - labs.begin());
        };
        std::vector<std::set<int>> fixed(labs.size());
        for (const std::size_t t : within)
            if (m_sets[t].labs.size() == 1)
                for (const auto& entry : m_sets[t].classes)
                    if (entry.first.first == limit)
                        fixed[lab_index(m_sets[t].labs.front())].insert(entry.first.second);
        std::vector<long> left(labs.size(), 0);
        long slots = 0;
        for (std::size_t l = 0; l < labs.size(); ++l) {
            left[l] = static_cast<long>(most_of[l]) - static_cast<long>(fixed[l].size());
            if (left[l] < 0)
                return 0;
            slots += left[l];
        }
        // The LABs each class's sets may go to; a class held by one of them already needs none.
        std::map<int, std::set<std::size_t>> may;
        for (const std::size_t t : within) {
            if (m_sets[t].labs.size() <= 1)
                continue;
            for (const auto& entry : m_sets[t].classes) {
                if (entry.first.first != limit)
                    continue;
                std::set<std::size_t>& where = may[entry.first.second];
                for (const int lab : m_sets[t].labs)
                    where.insert(lab_index(lab));
                p.m_work += m_sets[t].labs.size();
            }
        }
        std::vector<std::vector<std::size_t>> needs;
        for (const auto& [c, where] : may) {
            bool held = false;
            for (const std::size_t l : where)
                held = held || fixed[l].count(c) != 0;
            if (!held)
                needs.emplace_back(where.begin(), where.end());
        }
        if (static_cast<long>(needs.size()) > slots)
            return slots;
        return matched_to_slots(needs, left);
    }

    // Augmenting paths of the classes `needs` (each the LABs it may take a slot of) over LABs
    // of `left[l]` slots: -1 when every class is matched, else how many are.
    long matched_to_slots(const std::vector<std::vector<std::size_t>>& needs, const std::vector<long>& left)
    {
        std::vector<std::vector<std::size_t>> holder(left.size());  // classes matched to the LAB
        std::vector<std::size_t> seen(left.size(), SIZE_MAX);
        const std::function<bool(std::size_t, std::size_t)> augment = [&](std::size_t c, std::size_t round) {
            for (const std::size_t l : needs[c]) {
                if (seen[l] == round)
                    continue;
                seen[l] = round;
                ++p.m_work;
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

    // A lower bound on the LABs of set `s` that the sets `within` need for the classes of a limit
    // (`sizes`: by class, its atoms; at most `classes_per_lab` classes in one LAB): their counted
    // atoms over the most sites of one LAB that can take one of them (into `by_sites`, with those
    // sites into `per_lab`), and fitcc_least_labs.
    long labs_needed(std::size_t s, const std::vector<std::size_t>& within, const std::map<int, long>& sizes, int classes_per_lab,
                     long& by_sites, long& per_lab)
    {
        long counted = 0;
        std::set<int> kinds;
        for (const std::size_t t : within) {
            counted += m_sets[t].counted;
            kinds.insert(m_sets[t].kinds.begin(), m_sets[t].kinds.end());
        }
        per_lab = most_sites_of(s, std::vector<int>(kinds.begin(), kinds.end()));
        by_sites = 0;
        if (per_lab == 0)
            return 0;
        std::vector<long> of_class;
        of_class.reserve(sizes.size());
        for (const auto& entry : sizes)
            of_class.push_back(entry.second);
        by_sites = (counted + per_lab - 1) / per_lab;
        const auto labs = static_cast<long>(m_sets[s].labs.size());
        // A split of the classes already within the LABs there are: the least is no more.
        if (std::max(by_sites, fitcc_labs_of_a_split(of_class, classes_per_lab, per_lab)) <= labs)
            return by_sites;
        return std::max(by_sites, fitcc_least_labs(of_class, classes_per_lab, per_lab, p.m_work));
    }

    // The most sites one LAB of set `s` has that can take an atom of one of `kinds`.
    long most_sites_of(std::size_t s, const std::vector<int>& kinds)
    {
        const auto [kinds_at, kinds_added] = m_kinds_set_number.emplace(kinds, static_cast<int>(m_kinds_set_number.size()));
        static_cast<void>(kinds_added);
        long most = 0;
        for (const int lab : m_sets[s].labs) {
            const auto [at, added] = m_sites_of.emplace(std::make_pair(lab, kinds_at->second), 0L);
            if (added) {
                const std::uint64_t key = m_lab_keys[static_cast<std::size_t>(lab)];
                const int anchor = p.column_anchor(static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu));
                long sites = 0;
                if (anchor >= 0)
                    p.for_each_in_column(anchor, [&](int index) {
                        ++p.m_work;
                        sites += std::any_of(kinds.begin(), kinds.end(),
                                             [&](int kind) { return p.legal_at(m_kinds[static_cast<std::size_t>(kind)], index); })
                                     ? 1
                                     : 0;
                    });
                at->second = sites;
            }
            most = std::max(most, at->second);
        }
        return most;
    }

    // The units of the sets `within`, by the number of their LABs, then in unit order.
    std::vector<int> units_within(const std::vector<std::size_t>& within) const
    {
        std::vector<std::pair<std::size_t, int>> units;
        for (const std::size_t t : within)
            for (const int u : m_sets[t].units)
                units.emplace_back(m_sets[t].labs.size(), u);
        std::sort(units.begin(), units.end());
        std::vector<int> ordered;
        for (const auto& entry : units)
            ordered.push_back(entry.second);
        return ordered;
    }

    // ", <the first three other units>" of `within` beside `of`, "" when none.
    std::string others_named(int of, const std::vector<int>& within) const
    {
        std::string others;
        std::size_t listed = 0;
        for (const int u : within) {
            if (u == of)
                continue;
            if (++listed > 3) {
                others += " and " + std::to_string(within.size() - 4) + " more";
                break;
            }
            const FITCC_UNIT& other = p.m_units[static_cast<std::size_t>(u)];
            others += std::string(listed == 1 ? "" : ", ") + "\"" + p.name(other.pivot >= 0 ? other.pivot : other.cells.front()) + "\"";
        }
        return others.empty() ? others : ", " + others;
    }

    // `cause`: what they need the LABs for ("the clk signals they bring (at most 2 in a LAB)").
    void post_labs_short(std::size_t s, const std::vector<std::size_t>& within, const std::string& cause, long needed) const
    {
        const int of = m_sets[s].units.front();
        const FITCC_UNIT& unit = p.m_units[static_cast<std::size_t>(of)];
        const std::vector<int> units = units_within(within);
        const std::string others = others_named(of, units);
        const std::string labs = std::to_string(m_sets[s].labs.size());
        if (unit.pivot < 0) {
            post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                 "Can't place node \"%1!s!\": the %2!s! nodes that can go only to the %3!s! LABs that can "
                                 "take it (it%4!s!) need at least %5!s! LABs for %6!s!, but there are "
                                 "%3!s!/EFITCC_NODE_NOT_PLACED",
                                 p.name(unit.cells.front()), std::to_string(units.size()), labs, others, std::to_string(needed),
                                 cause);
            return;
        }
        post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                             "Can't place node \"%1!s!\" at location %2!s!: the %3!s! nodes bound to its %4!s! LABs "
                             "(it%5!s!) need at least %6!s! LABs for %7!s!, but there are "
                             "%4!s!/EFITCC_LOCATION_ASSIGNED_TWICE",
                             p.name(unit.pivot), p.m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string(),
                             std::to_string(units.size()), labs, others, std::to_string(needed), cause);
    }

    void post_classes_short(std::size_t s, const std::vector<std::size_t>& within, int limit, std::size_t classes, long capacity,
                            const std::string& shortfall) const
    {
        const int of = m_sets[s].units.front();
        const FITCC_UNIT& unit = p.m_units[static_cast<std::size_t>(of)];
        const std::vector<int> units = units_within(within);
        const std::string others = others_named(of, units);
        if (unit.pivot < 0) {
            post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                                 "Can't place node \"%1!s!\": the %2!s! nodes that can go only to the %3!s! LABs "
                                 "that can take it (it%4!s!) bring %5!s! %6!s! signals, but those LABs allow "
                                 "only %7!s!%8!s!/EFITCC_NODE_NOT_PLACED",
                                 p.name(unit.cells.front()), std::to_string(units.size()), std::to_string(m_sets[s].labs.size()),
                                 others, std::to_string(classes), p.m_rule->limit_name(limit), std::to_string(capacity), shortfall);
            return;
        }
        post_placement_error(FITCC_LOCATION_ASSIGNED_TWICE_ID,
                             "Can't place node \"%1!s!\" at location %2!s!: the %3!s! nodes bound to its %4!s! "
                             "LABs (it%5!s!) bring %6!s! %7!s! signals, but those LABs allow only %8!s!%9!s!/"
                             "EFITCC_LOCATION_ASSIGNED_TWICE",
                             p.name(unit.pivot), p.m_binding[static_cast<std::size_t>(unit.pivot)]->get_descriptive_string(),
                             std::to_string(units.size()), std::to_string(m_sets[s].labs.size()), others, std::to_string(classes),
                             p.m_rule->limit_name(limit), std::to_string(capacity), shortfall);
    }

    // ---- the candidates beside what is forced -----------------------------------------------
    // A candidate of a unit (other than a chain) whose layout puts counted atoms in a LAB where other units are
    // bound (each puts its forced atoms there whichever place it takes) is in no layout when
    // the LAB refuses them together with what it holds already: it is dropped.  A unit left
    // with none keeps its candidates, so that the search names it with the units that take
    // its places.  The units whose candidates changed (a unit may now be bound, or its LABs
    // fewer), so that the steps before run again.
    std::vector<int> drop_candidates_beside_the_forced()
    {
        std::vector<int> changed;
        if (p.m_forced.empty())
            return changed;
        FITCC_SITES sites;
        // Units of one candidate class keep the same candidates.
        std::unordered_map<std::string, std::vector<int>> kept_by_class;
        for (std::size_t u = 0; u < p.m_units.size(); ++u) {
            FITCC_UNIT& unit = p.m_units[u];
            // A chain's candidates are many and its layouts long: the search asks each of them
            // the same when it tries it.
            if (!propagated(u) || !located(u) || unit.candidates.empty() || unit.kind == FITCC_UNIT_CHAIN)
                continue;
            // A unit bound to a LAB puts there, at each of its places, the atoms it is forced to at
            // other sites of the LAB: the LAB's units together were asked that, so it is left to
            // the search (which asks each place it tries the same).
            if (m_alone[u] != nullptr && m_alone[u]->bound)
                continue;
            const std::string& of_class = p.m_class_of[u];
            if (!of_class.empty())
                if (const auto found = kept_by_class.find(of_class); found != kept_by_class.end()) {
                    p.m_work += found->second.size();
                    if (found->second.size() < unit.candidates.size()) {
                        unit.candidates = found->second;
                        changed.push_back(static_cast<int>(u));
                    }
                    continue;
                }
            std::vector<int> kept;
            for (const int anchor : unit.candidates) {
                ++p.m_work;
                // A unit other than a chain keeps its sites in the column of its anchor: only a
                // column whose forced atoms grew since it was last asked can refuse it now.
                int x = 0;
                int y = 0;
                int z = 0;
                if (p.location_of(anchor, x, y, z) && m_grown.count(column_key(x, y)) == 0) {
                    kept.push_back(anchor);
                    continue;
                }
                if (unit.kind == FITCC_UNIT_GROUP)
                    sites = p.group_reservation(unit, anchor);
                else
                    p.lay_out_fixed(unit, anchor, sites, nullptr);
                if (p.lab_admits(sites, nullptr, nullptr, static_cast<int>(u)))
                    kept.push_back(anchor);
            }
            // A unit left with none keeps its candidates, for the search to name.
            if (kept.empty())
                kept = unit.candidates;
            if (!of_class.empty())
                kept_by_class.emplace(of_class, kept);
            if (kept.size() == unit.candidates.size())
                continue;
            unit.candidates = std::move(kept);
            changed.push_back(static_cast<int>(u));
        }
        return changed;
    }

    FITCC_PLACER& p;
    std::vector<const FITCC_ALONE*> m_alone;  // by unit: what its layouts alone show; null: not propagated
    std::vector<std::unique_ptr<FITCC_ALONE>> m_own;
    std::unordered_map<std::string, FITCC_ALONE> m_by_class;  // what the units of a class show alone
    std::unordered_set<std::uint64_t> m_grown;  // the columns whose forced atoms grew in the last round
    // The class bound's sets and the numbers it counts by.
    std::vector<FITCC_LAB_SET> m_sets;
    std::unordered_map<std::uint64_t, int> m_lab_number;
    std::vector<std::uint64_t> m_lab_keys;
    std::unordered_map<std::string, int> m_class_number;
    std::map<std::pair<int, int>, int> m_kind_number;
    std::vector<int> m_kinds;  // by kind: an atom of it
    std::map<std::vector<int>, int> m_kinds_set_number;
    std::map<std::pair<int, int>, long> m_sites_of;   // (LAB, kinds set) -> sites
    std::map<std::pair<int, int>, int> m_capacity;    // (LAB, limit) -> limit_capacity
    std::map<std::vector<int>, int> m_set_of_labs;          // by its LABs: a set
    std::unordered_map<std::string, int> m_set_of_key;       // by candidate class or kind of free unit: its set
    std::unordered_map<int, std::vector<std::size_t>> m_by_first_lab;
    std::vector<std::size_t> m_anywhere;
    std::vector<std::size_t> m_mark;
    std::size_t m_mark_round = 0;
};

bool FITCC_PLACER::propagate()
{
    m_forced.clear();
    return FITCC_PROPAGATION(*this).run();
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

}  // namespace fitcc_placement
