// The refusals of a placement and the warnings after it (fitcc_placement.h: Refusals).

#include "fitcc_placer.h"

namespace fitcc_placement {

// Posts one error for unit u on whichever path it takes. The choice runs from the most specific
// cause to the least: no pivot, a LAB limit, no competing unit found, one competing unit, several.
// Each branch returns after posting, so a new cause has to be placed by its priority.
void FITCC_PLACER::report_search_failure(int u, const std::vector<int>& constrained)
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    // A negative pivot means there is no binding location to quote, and it could not index
    // m_binding further down.
    if (unit.pivot < 0) {
        post_unit_unplaced(u);
        return;
    }
    // One flag per location index, so testing whether another unit overlaps costs one lookup per
    // site instead of a comparison of candidate lists.
    std::vector<char> wanted(static_cast<std::size_t>(m_locations), 0);
    FITCC_SITES sites;
    // The sites the unit may take at `anchor`: its layout's, or a group's column's sites
    // that one of its registers may take.
    const auto sites_of = [&](const FITCC_UNIT& of, int anchor) -> const FITCC_SITES& {
        // The lambda returns a reference to the one shared buffer, so a result is valid only until
        // the next call. The loops below finish with one anchor's sites before asking for the
        // next.
        sites.clear();
        if (of.kind != FITCC_UNIT_GROUP) {
            lay_out_fixed(of, anchor, sites, nullptr);
            return sites;
        }
        for (const int index : column_of(anchor))
            for (const int reg : of.cells)
                if (legal_at(reg, index) && binding_holds(reg, index)) {
                    // One fitting register is enough to show that the site is reachable, so each
                    // column entry adds at most one site. The same register may appear against
                    // several sites: this is the set of reachable sites, not an assignment.
                    sites.emplace_back(reg, index);
                    break;
                }
        return sites;
    };
    // The flags are the union over all of the unit's candidates, so a flagged site is one the unit
    // could use, not one it needs.
    for (const int anchor : unit.candidates)
        for (const auto& site : sites_of(unit, anchor))
            wanted[static_cast<std::size_t>(site.second)] = 1;
    std::vector<int> takers;
    for (const int other : constrained) {
        if (other == u || m_units[static_cast<std::size_t>(other)].pivot < 0)
            continue;
        const FITCC_UNIT& of = m_units[static_cast<std::size_t>(other)];
        bool takes = false;
        // One overlapping candidate settles the question. If the second of five overlaps, the
        // remaining three are never laid out.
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
        // With sharers {4} and takers {7}, an empty refusal falls through to the messages about
        // taken sites, while a non-empty one is reported here. With no takers, the sharers are
        // reported either way, using the general wording if no limit was named.
        if (!sharers.empty() && (!refusal.empty() || takers.empty())) {
            if (refusal.empty())
                refusal = "the LAB rule refuses them together";
            std::string nodes;
            for (std::size_t t = 0; t < sharers.size(); ++t) {
                const FITCC_UNIT& of = m_units[static_cast<std::size_t>(sharers[t])];
                // The separator depends on position: three units read "A", "B" and "C", two read
                // "A" and "B", and a single one gets no separator.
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
        // Returns an empty string when only the pivot is bound, which the single-taker case below
        // also uses as a test. Otherwise it gives a text such as (with "b" at one place, "c" at
        // another).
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
        // The dedicated message quotes only the taker's pivot, so it fits only if no other member
        // is bound. The pivot must also have one exact location inside this node's own: the
        // overlap may have come from another cell of the taker while its pivot sits elsewhere.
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

// Posts one error for the whole part, because an abandoned search has not shown which unit is at
// fault, or that any is.
void FITCC_PLACER::report_search_abandoned(const std::vector<int>& part) const
{
    std::string nodes;
    for (std::size_t t = 0; t < part.size(); ++t) {
        const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(part[t])];
        // A unit without a pivot is named by its first cell and gets no location, so its cells
        // must not be empty.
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

// Returns, in the order of constrained, the units that can have counted atoms in a LAB that u can
// reach. The refusal text is left non-empty only if the rule rejects the combination tried below.
// The caller must ensure that m_rule is set and that u has candidates.
std::vector<int> FITCC_PLACER::lab_sharers(int u, const std::vector<int>& constrained, std::string& refusal) const
{
    std::vector<std::pair<std::uint64_t, FITCC_LAB_ATOM>> counted;
    std::vector<std::pair<int, int>> columns;
    const auto laid_out = [&](const FITCC_UNIT& of, int anchor) {
        // Unlike the site list in report_search_failure, a group is represented here by its
        // reservation at the anchor, since the rule judges atoms that sit together and not every
        // reachable site.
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
        // The loop below pairs columns[k] with counted[k], so both must describe the same anchor.
        columns.clear();
        counted_atoms(laid_out(unit, anchor), counted, &columns);
        for (std::size_t k = 0; k < counted.size(); ++k)
            labs.emplace(counted[k].first, columns[k]);
    }
    std::vector<int> sharers;
    // Holds the atoms per LAB when u and each sharer stand at their first candidates. This is one
    // sample combination, not a search through all of them.
    std::map<std::uint64_t, std::vector<FITCC_LAB_ATOM>> filled;
    counted_atoms(laid_out(unit, unit.candidates.front()), counted, nullptr);
    for (const auto& [key, atom] : counted)
        filled[key].push_back(atom);
    for (const int other : constrained) {
        const FITCC_UNIT& of = m_units[static_cast<std::size_t>(other)];
        // Besides having no location to quote, a unit without candidates would make the front()
        // call below undefined.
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
        // The list now holds the candidate that matched, which may be a later one, so the first
        // candidate is laid out afresh. Its atoms may fall in a LAB that u cannot reach.
        counted_atoms(laid_out(of, of.candidates.front()), counted, nullptr);
        for (const auto& [key, atom] : counted)
            filled[key].push_back(atom);
    }
    for (const auto& [key, atoms] : filled) {
        const auto lab = labs.find(key);
        // LABs outside u's reach are skipped: they have no recorded place to pass to the rule, and
        // a refusal there would not explain u's failure. The first refusing LAB ends the check,
        // and its text goes back to the caller.
        if (lab != labs.end() && !m_rule->admits(m_device, m_design, lab->second.first, lab->second.second, atoms, &refusal))
            return sharers;
    }
    // The caller reads an empty text as no LAB having refused, so nothing may be left in it here.
    refusal.clear();
    return sharers;
}

// Compares where atoms ended up with locations from other sources, so it needs m_placed to hold
// the finished placement.
void FITCC_PLACER::post_ignored_locations(const std::vector<int>& constrained) const
{
    // Indexes the placement by atom, so that each member's site is found without scanning m_placed
    // again.
    std::map<int, int> site_of;
    for (const auto& [atom_id, index] : m_placed)
        site_of[atom_id] = index;
    for (const int u : constrained) {
        const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
        for (const int member : unit.members) {
            const FMAIN_LOCATION_CONSTRAINT* constraint = m_design.get_atom_location_constraint(member);
            // The location of another source, whichever order it and the user's were added in.
            FMAIN_CONSTRAINT_SOURCE source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
            const FMAIN_LOCKED_CONSTRAINT* other = other_source_location(*constraint, source);
            int x = 0;
            int y = 0;
            int z = 0;
            // The order matters: location_of fills x, y and z before contains uses them. An atom
            // that landed inside the other source's location gets no warning, since that location
            // was met after all.
            if (other == nullptr || !location_of(site_of[member], x, y, z) || other->contains(FMAIN_LOCKED_CONSTRAINT(x, y, z)))
                continue;
            // The warning quotes the pivot and its binding as what decided the place, even when
            // the member concerned is another cell of the unit.
            fitcc_post_location_ignored(m_design, *m_design.get_cdb_atom_node(member), *other, source,
                                        m_design.get_cdb_atom_node(unit.pivot), *m_binding[static_cast<std::size_t>(unit.pivot)],
                                        FMAIN_LOCKED_CONSTRAINT(x, y, z));
        }
    }
}

// Names the first cell rather than the pivot, because units without a pivot are reported through
// here.
void FITCC_PLACER::post_unit_unplaced(int u) const
{
    const FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
    post_placement_error(FITCC_NODE_NOT_PLACED_ID,
                         "Can't place node \"%1!s!\": no placement of the device holds it together with the other "
                         "nodes, the rest of its logic element, carry chain or DDIO register group "
                         "included/EFITCC_NODE_NOT_PLACED",
                         name(unit.cells.front()));
}

}  // namespace fitcc_placement
