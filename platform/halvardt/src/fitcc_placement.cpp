/*
 * Checks the form of user locations and places a design whole or not at all. The placer groups
 * atoms into units, splits their locations into those that bind and those that only rank, then
 * works in rounds: reset the state, gather candidates, lay out the constrained and promoted units
 * part by part, and put the free units on what is left. A free unit without a place is promoted
 * and the round repeats. The rounds work on per-site arrays, LAB contents and m_placed, and the
 * design is written only after the final check has passed.
 */
#include "fitcc_placement.h"
#include "fitcc_placer.h"

namespace fitcc_placement {

// The base class takes the device by pointer because units can also be built without one, as
// get_binding_user_locations does. m_locations is the length of every per-site array and the bound
// for location indexes.
FITCC_PLACER::FITCC_PLACER(const FITCC_DESIGN& design, const FITCC_DEVICE& device)
    : FITCC_UNITS(design, &device), m_device(device), m_locations(static_cast<int>(device.get_location_count()))
{
}

bool FITCC_PLACER::run()
{
    build_units();
    read_constraints();
    m_holder.assign(static_cast<std::size_t>(m_locations), -1);
    // The sites the other units' exact preferences name: a constrained unit takes them last.
    m_wanted.assign(static_cast<std::size_t>(m_locations), 0);
    for (const FITCC_UNIT& unit : m_units)
        for (const int member : unit.members) {
            const FMAIN_LOCKED_CONSTRAINT* preference = m_preference[static_cast<std::size_t>(member)];
            // A unit with a pivot is skipped here because its own preferences must not make its
            // sites look wanted by others. Partial locations and regions name no single site to
            // mark.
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
    m_class_of.assign(m_units.size(), std::string());
    m_places_of.assign(m_units.size(), std::string());
    m_preferred_of.assign(m_units.size(), 0);
    // A round ends in success, in refusal, or in one more promotion, so the loop is bounded by
    // FITCC_PROMOTION_LIMIT and by the work limit.
    for (int round = 0;; ++round) {
        start_over();
        bool legal = true;
        std::vector<int> constrained;
        std::vector<int> searched;
        for (int u = 0; u < static_cast<int>(m_units.size()); ++u) {
            FITCC_UNIT& unit = m_units[static_cast<std::size_t>(u)];
            unit.candidates.clear();
            m_class_of[static_cast<std::size_t>(u)].clear();
            m_places_of[static_cast<std::size_t>(u)].clear();
            m_preferred_of[static_cast<std::size_t>(u)] = 0;
            if (unit.pivot >= 0) {
                // The candidates of a class are found once, each unit ranking them by its own
                // preferences.
                std::string key = candidate_class(unit);
                // An empty key means the unit's candidates cannot be shared: they are neither
                // looked up nor stored, and find_candidates is told so.
                auto found = key.empty() ? m_candidates_of.end() : m_candidates_of.find(key);
                if (found != m_candidates_of.end()) {
                    // Copying a stored list counts as work too, so the total reflects the size of
                    // the lists even when they are reused.
                    m_work += found->second.ranked.size();
                    unit.candidates = found->second.ranked;
                } else if (!find_candidates(unit, key.empty())) {
                    // The loop goes on after a failure, so the units that follow are still
                    // examined before the run is refused.
                    legal = false;
                    continue;
                } else if (!key.empty()) {
                    FITCC_CLASS_CANDIDATES& of_class = m_candidates_of[key];
                    // Stored before this unit's preferences reorder its list, so the next unit of
                    // the class starts from a neutral order. The sorted copy is what
                    // rank_by_preferences is given.
                    of_class.ranked = unit.candidates;
                    of_class.sorted = unit.candidates;
                    std::sort(of_class.sorted.begin(), of_class.sorted.end());
                    found = m_candidates_of.find(key);
                }
                // m_class_of is set only when the ranking call answers true, while m_places_of
                // gets the key either way. The key is moved last because both tests still need it.
                if (!key.empty() && rank_by_preferences(unit, found->second.sorted))
                    m_class_of[static_cast<std::size_t>(u)] = key;
                m_places_of[static_cast<std::size_t>(u)] = std::move(key);
                constrained.push_back(u);
            } else if (m_promoted[static_cast<std::size_t>(u)] != 0) {
                find_any_candidates(unit);
            } else {
                continue;
            }
            // Holds constrained and promoted units alike; `constrained` leaves out the promoted
            // ones, which have no binding location to blame for an ignored one.
            searched.push_back(u);
        }
        if (!legal)
            return false;
        // What the propagation of the LAB rule proves is refused before any search.
        if (round == 0 && !propagate())
            return false;
        // The quick pass is tried first, and the full search runs only for a part it could not
        // place. One part without a layout refuses the whole design.
        for (const std::vector<int>& part : independent_parts(searched)) {
            if (!construct(part) && !search(part))
                return false;
        }
        // The answer is -2 when the run must stop, a unit's index when that unit found no place,
        // and another negative value when none was left over.
        const int left = place_free_units();
        if (left == -2)
            return false;
        if (left >= 0 && round < FITCC_PROMOTION_LIMIT && m_work <= FITCC_SEARCH_WORK_LIMIT) {
            // start_over does not clear this flag. If unit 7 is left in round 0, round 1 gives it
            // candidates through find_any_candidates and lays it out before the remaining free
            // units.
            m_promoted[static_cast<std::size_t>(left)] = 1;
            continue;
        }
        // Left without a place when the promotions or the work ran out: what was not proved
        // impossible was not found in time, not shown to be impossible.
        if (left >= 0) {
            report_search_abandoned({left});
            return false;
        }
        if (!placement_is_whole())
            return false;
        post_ignored_locations(constrained);
        break;
    }
    // Locations are written only here, after the last return of false. Writing them earlier would
    // also mislead start_over, which takes a free unit whose first cell has a location as already
    // fixed.
    for (const auto& [atom_id, index] : m_placed) {
        int x = 0;
        int y = 0;
        int z = 0;
        m_device.get_location(index, x, y, z);
        m_design.get_cdb_atom_node(atom_id)->set_location(index, m_device.get_sub_location_type(x, y, z));
    }
    return true;
}

// Clears what a round changes, so that nothing of a failed layout leaks into the next. The
// promotions, the stored class candidates and m_work survive: the rounds share one work limit.
void FITCC_PLACER::start_over()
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
    m_shape_open.clear();
    m_done.assign(m_units.size(), 0);
    for (std::size_t u = 0; u < m_units.size(); ++u) {
        const FITCC_UNIT& unit = m_units[u];
        // A unit without a pivot whose first cell already has a location keeps it: the unit is
        // marked done and its sites are held as FIXED. A unit with a pivot is placed anew even if
        // it has one.
        if (unit.pivot >= 0 || m_design.get_cdb_atom_node(unit.cells.front())->get_location_index() < 0)
            continue;
        m_done[u] = 1;
        FITCC_SITES sites;
        for (const int member : unit.members)
            if (const int index = m_design.get_cdb_atom_node(member)->get_location_index(); index >= 0 && index < m_locations) {
                m_holder[static_cast<std::size_t>(index)] = FIXED;
                sites.emplace_back(member, index);
            }
        // The fixed atoms must count in their LABs as well, or the LAB rule would be asked about
        // fewer atoms than the LAB really holds.
        lab_add(sites, FIXED);
    }
}

// Gives each member at most one binding location and one preference, and picks as the unit's pivot
// the member whose binding location is tightest. A unit in which no member binds gets no pivot
// here, and that is how run tells free units from constrained ones.
void FITCC_PLACER::read_constraints()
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
            bool users = constraint->get_source() == user_source();
            // Beside a binding location, the location of another source ranks the places,
            // whichever of the two was added last.
            FMAIN_CONSTRAINT_SOURCE other_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
            // The effective location is already used as the binding one, so it cannot rank places
            // as well; another source's location is looked up instead and, not being the user's,
            // gets the lower weight.
            if (binding != nullptr && effective == binding) {
                effective = other_source_location(*constraint, other_source);
                users = false;
            }
            m_binding[static_cast<std::size_t>(member)] = binding;
            // A location that names nothing, or that covers the whole device, would rank no place
            // above another, so it is not kept as a preference.
            if (effective != nullptr && effective != binding && !names_no_location(*effective) &&
                !holds_the_whole_device(*effective)) {
                m_preference[static_cast<std::size_t>(member)] = effective;
                m_preference_weight[static_cast<std::size_t>(member)] = users ? 2 : 1;
                unit.user_preference = unit.user_preference || users;
                unit.any_preference = true;
            }
            // The strict comparison keeps the first member on a tie. With one member bound to a
            // region of extent 192 and another to an exact location of extent 1, the second
            // becomes the pivot.
            if (binding != nullptr && extent(*binding) < best) {
                best = extent(*binding);
                unit.pivot = member;
            }
        }
    }
}

// Estimates how many locations a constraint leaves open; read_constraints uses it only to compare
// constraints. A region spanning X 4 to 6 and Y 2 to 3 gives 3 * 2 * 32 = 192.
long FITCC_PLACER::extent(const FMAIN_LOCKED_CONSTRAINT& locked) const
{
    if (locked.is_specified_exactly())
        return 1;
    if (!locked.is_region())
        return std::max(1, m_device.get_num_sub_locations(locked.get_x(), locked.get_y()));
    FITCC_GRID_SPAN span{};
    // A region that names no location or has no span on the grid counts as the tightest, so its
    // member becomes the pivot ahead of one with a wider constraint.
    if (names_no_location(locked) || !fitcc_grid_span(locked, m_device.get_nx(), m_device.get_ny(), span))
        return 1;
    return static_cast<long>(span.x_max - span.x_min + 1) * (span.y_max - span.y_min + 1) * 32;
}

// Checks the finished round from m_placed alone, rebuilding both directions of the atom-to-site
// map. Two atoms on a site, an illegal site or a broken binding are asserted, since the search
// should have excluded them; a unit left unplaced is an ordinary refusal with a posted error.
bool FITCC_PLACER::placement_is_whole() const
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
        // Fixed units are marked done and are absent from m_placed, so they would look unplaced
        // here. A unit whose anchor has no element on the device may stay unplaced.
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
        // Fills two parallel vectors: columns[k] is the grid position of the LAB that counted[k]
        // belongs to. Grouping by LAB key lets the rule judge each LAB once with its full
        // contents, not atom by atom.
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

}  // namespace fitcc_placement

using namespace fitcc_placement;

// Goes through every atom instead of stopping at the first bad location, so one run reports them
// all.
bool fitcc_user_locations_have_their_form(const FITCC_DESIGN& design, const FITCC_DEVICE& device)
{
    std::unique_ptr<FITCC_GRID_AREAS> areas;
    // Whether a partial location or a region holds a location of the device.
    const auto holds_a_device_location = [&](const FMAIN_LOCKED_CONSTRAINT& locked) {
        // Built at the first partial location or region and reused for the rest; a design with
        // only exact locations does not pay for it.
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
            // Only a well-formed exact location of a pin is passed over; a malformed one falls
            // through to the refusal at the end of the loop.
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
        // An exact location that gets this far is one names_no_location caught, so it is refused
        // without asking the grid.
        if (!locked->is_specified_exactly() && holds_a_device_location(*locked))
            continue;
        post_location_missing(design, *atom, *locked);
        all = false;
    }
    return all;
}

// The placer lives for this one call, so no state carries over to the next design.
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
    // The device is used only when this design is the one the environment holds; otherwise the
    // units are built with a null device. has_env is asked first because get_env is called only
    // when an environment exists.
    const FITCC_DEVICE* device = FITCC_ENV::has_env() && FITCC_ENV::get_env()->get_design() == this ? FITCC_ENV::get_env()->get_device() : nullptr;
    fitcc_placement::FITCC_UNITS units(*this, device);
    units.build_units();
    return units.binding_user_locations();
}

