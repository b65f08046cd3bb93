#include "fsac_ops.h"
#include "marrickel_internal_error.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <unordered_set>

namespace {

constexpr unsigned USER_ASSIGNMENT = FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT;
constexpr auto LCELL_COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);

// Errors of the chain location propagation and the netlist check.
enum FSAC_NETLIST_MSG_ID : unsigned int
{
    FSAC_CARRY_CHAIN_LOCATION_CONFLICT_ID = 299001,
    FSAC_INCONSISTENT_CONNECTION_ID = 299002,
    FSAC_INCONSISTENT_FANOUT_ID = 299003,
};

template <class... ARGS>
void post_error(FSAC_NETLIST_MSG_ID id, const char* text, const ARGS&... args)
{
    MSG_E message;
    message.fill_args(text, args...);
    message.set_id(id);
    message.post();
}

}  // namespace

FSAC_GND_LCELL_MANAGER::FSAC_GND_LCELL_MANAGER(FITCC_ENV* env) : m_env(env) { MARRICKEL_ASSERT(env != nullptr); }

// A ground cell that nothing uses leaves the design with its manager.
FSAC_GND_LCELL_MANAGER::~FSAC_GND_LCELL_MANAGER() { delete_gnd_lcell_if_not_used(); }

void FSAC_GND_LCELL_MANAGER::delete_gnd_lcell_if_not_used()
{
    CDB_ATOM_NODE* cell = get_gnd_lcell(0);
    if (cell == nullptr)
        return;
    const CDB_ATOM_OTERM* out = cell->get_output_term_by_type(LCELL_COMBOUT);
    if (out == nullptr || !out->has_fanout()) {
        m_env->get_design()->delete_atom(cell, true);
        m_gnd_lcell_id = -1;
    }
}

CDB_ATOM_NODE* FSAC_GND_LCELL_MANAGER::get_gnd_lcell(int) const
{
    return m_gnd_lcell_id < 0 ? nullptr : m_env->get_design()->get_cdb_atom_node(m_gnd_lcell_id);
}

void FSAC_GND_LCELL_MANAGER::find_or_create_gnd_lcell()
{
    if (get_gnd_lcell(0) != nullptr)
        return;
    FITCC_DESIGN* design = m_env->get_design();
    FITCC_LCELL_ATOM_UTIL* util = design->get_lcell_atom_util();
    CDB_ATOM_NODE* cell = util == nullptr ? nullptr : util->create_lcell_atom();
    if (cell == nullptr)
        cell = CDB_ATOM_FACTORY::create_node(CDB_ATOM_HULM_LCELL_COMB_ENUM, true);
    MARRICKEL_ASSERT(cell != nullptr);
    design->insert_atom(cell, false);
    cell->create_atom_info();
    cell->set_instance_name(HDB_INSTANCE_NAME("~GND"));
    cell->create_oterm_if_necessary(LCELL_COMBOUT);
    m_gnd_lcell_id = cell->get_id();
}

FSAC_CHAIN_LOC_PROPAGATE_OP::FSAC_CHAIN_LOC_PROPAGATE_OP(FITCC_ENV* env) : m_env(env) { MARRICKEL_ASSERT(env != nullptr); }

FSAC_CHAIN_LOC_PROPAGATE_OP::~FSAC_CHAIN_LOC_PROPAGATE_OP() = default;

std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>>
FSAC_CHAIN_LOC_PROPAGATE_OP::lay_out_chain(const std::vector<CDB_ATOM_NODE*>& chain, std::size_t from,
                                           const FMAIN_LOCKED_CONSTRAINT& at) const
{
    const FITCC_DEVICE* device = m_env->get_device();
    std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> positions(chain.size());
    positions[from] = at;
    // A location the device lacks lays nothing out (the fit refuses it).
    if (device->get_location_index(at.get_x(), at.get_y(), at.get_sub_location()) < 0)
        return positions;
    // The sub-location of the element in column (x, column_y) after `after` (forward) or before
    // `before` (backward); -1 when there is none.
    const auto next_in = [device](DEV_ELEMENT_ENUM element, int x, int column_y, int after) {
        const int count = device->get_num_sub_locations(x, column_y);
        for (int candidate = after + 1; candidate < count; ++candidate)
            if (device->get_sub_location_type(x, column_y, candidate) == element)
                return candidate;
        return -1;
    };
    const auto previous_in = [device](DEV_ELEMENT_ENUM element, int x, int column_y, int before) {
        for (int candidate = std::min(before, device->get_num_sub_locations(x, column_y)) - 1; candidate >= 0; --candidate)
            if (device->get_sub_location_type(x, column_y, candidate) == element)
                return candidate;
        return -1;
    };
    const int x = at.get_x();
    // On down the chain: the next sub-location of the LAB, then the first of the LAB below.
    for (std::size_t i = from + 1, y = at.get_y(), z = at.get_sub_location(); i < chain.size(); ++i) {
        const DEV_ELEMENT_ENUM element = device->get_element_enum(chain[i]->get_atom_type());
        if (element == static_cast<DEV_ELEMENT_ENUM>(0))
            break;
        int next = next_in(element, x, static_cast<int>(y), static_cast<int>(z));
        if (next < 0 && y > 0) {
            next = next_in(element, x, static_cast<int>(y) - 1, -1);
            y -= next >= 0 ? 1 : 0;
        }
        if (next < 0)
            break;
        z = static_cast<std::size_t>(next);
        positions[i] = FMAIN_LOCKED_CONSTRAINT(x, static_cast<int>(y), next);
    }
    // Back up the chain: the sub-location before in the LAB, then the last of the LAB above.
    for (std::size_t i = from, y = at.get_y(), z = at.get_sub_location(); i-- > 0;) {
        const DEV_ELEMENT_ENUM element = device->get_element_enum(chain[i]->get_atom_type());
        if (element == static_cast<DEV_ELEMENT_ENUM>(0))
            break;
        int previous = previous_in(element, x, static_cast<int>(y), static_cast<int>(z));
        if (previous < 0) {
            previous = previous_in(element, x, static_cast<int>(y) + 1, INT_MAX);
            y += previous >= 0 ? 1 : 0;
        }
        if (previous < 0)
            break;
        z = static_cast<std::size_t>(previous);
        positions[i] = FMAIN_LOCKED_CONSTRAINT(x, static_cast<int>(y), previous);
    }
    return positions;
}

bool FSAC_CHAIN_LOC_PROPAGATE_OP::find_layout(const std::vector<CDB_ATOM_NODE*>& chain, std::size_t anchor_index,
                                              const std::vector<const FMAIN_LOCKED_CONSTRAINT*>& assigned,
                                              std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>>& positions) const
{
    const FITCC_DEVICE* device = m_env->get_device();
    const DEV_ELEMENT_ENUM element = device->get_element_enum(chain[anchor_index]->get_atom_type());
    if (element == static_cast<DEV_ELEMENT_ENUM>(0))
        return false;
    // No column holds a chain longer than its sites of the element: then no layout fits whole.
    std::map<int, std::size_t> column_sites;
    std::size_t most = 0;
    int x = 0;
    int y = 0;
    int z = 0;
    for (std::size_t index = 0; index < device->get_location_count(); ++index)
        if (device->get_location(static_cast<int>(index), x, y, z) && device->get_sub_location_type(x, y, z) == element)
            most = std::max(most, ++column_sites[x]);
    if (chain.size() > most)
        return false;
    // Each site of the anchor's location in turn puts the anchor there; the first layout that
    // fits whole and holds every user location wins, else the one that holds the longest run of
    // them from the chain's first (so that the ones it does not hold are the ones named).
    std::size_t best_held = 0;
    bool best_whole = false;
    for (std::size_t index = 0; index < device->get_location_count(); ++index) {
        if (!device->get_location(static_cast<int>(index), x, y, z) || device->get_sub_location_type(x, y, z) != element)
            continue;
        const FMAIN_LOCKED_CONSTRAINT at(x, y, z);
        if (!assigned[anchor_index]->contains(at))
            continue;
        std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> layout = lay_out_chain(chain, anchor_index, at);
        const bool whole = std::all_of(layout.begin(), layout.end(), [](const auto& p) { return p.has_value(); });
        std::size_t held = 0;
        bool all = true;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            if (assigned[i] == nullptr)
                continue;
            if (!layout[i].has_value() || !assigned[i]->contains(*layout[i])) {
                all = false;
                break;
            }
            ++held;
        }
        if (all && whole) {
            positions = std::move(layout);
            return true;
        }
        if (held > best_held || (held == best_held && whole && !best_whole)) {
            best_held = held;
            best_whole = whole;
            positions = std::move(layout);
        }
    }
    return false;
}

bool FSAC_CHAIN_LOC_PROPAGATE_OP::work()
{
    FMAIN_CALL_RECORDER::record_void("FSAC_CHAIN_LOC_PROPAGATE_OP", "work", "");
    FITCC_DESIGN* design = m_env->get_design();
    const FMAIN_CONSTRAINT_SOURCE user(USER_ASSIGNMENT);
    const int max_id = design->get_max_atom_id(false);
    const int atom_count = design->get_netlist()->get_num_atoms();
    bool ok = true;
    for (int id = 0; id <= max_id; ++id) {
        CDB_ATOM_NODE* start = design->get_cdb_atom_node(id);
        if (start == nullptr || !is_chain_start(start))
            continue;
        std::vector<CDB_ATOM_NODE*> chain;
        for (CDB_ATOM_NODE* atom = start; atom != nullptr && static_cast<int>(chain.size()) < atom_count;
             atom = get_next_chain_atom(atom)) {
            if (std::find(chain.begin(), chain.end(), atom) != chain.end())
                break;
            chain.push_back(atom);
        }

        // The user's locations along the chain that bind it (fitcc_placement.h): those assigned
        // through the design; the builder's locations, preferences, lay the chain out only when
        // none binds it, and are never refused.  The first exact one, when there is one, lays
        // the chain out, else the first one gives the chain its LAB.
        std::vector<const FMAIN_LOCKED_CONSTRAINT*> assigned(chain.size(), nullptr);
        bool binds = false;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            assigned[i] = design->get_atom_location_constraint(chain[i]->get_id())->get_locked_constraint(user);
            binds = binds || (assigned[i] != nullptr && design->user_location_binds(chain[i]->get_id()));
        }
        std::size_t anchor_index = chain.size();
        for (std::size_t i = 0; i < chain.size(); ++i) {
            if (binds && assigned[i] != nullptr && !design->user_location_binds(chain[i]->get_id()))
                assigned[i] = nullptr;
            if (assigned[i] != nullptr &&
                (anchor_index == chain.size() ||
                 (assigned[i]->is_specified_exactly() && !assigned[anchor_index]->is_specified_exactly())))
                anchor_index = i;
        }
        if (anchor_index == chain.size())
            continue;
        // Copies: adding locations below may move the design's constraints.
        const FMAIN_LOCKED_CONSTRAINT anchor = *assigned[anchor_index];
        const CDB_ATOM_NODE* anchor_atom = chain[anchor_index];
        std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> positions(chain.size());
        if (anchor.is_specified_exactly()) {
            positions = lay_out_chain(chain, anchor_index, anchor);
            // A location of the device from which the chain cannot start on it: no layout holds
            // it.  (A location the device lacks is refused by the fit.)
            const FITCC_DEVICE* device = m_env->get_device();
            if (!positions.front().has_value() &&
                device->get_location_index(anchor.get_x(), anchor.get_y(), anchor.get_sub_location()) >= 0 &&
                device->get_element_enum(chain.front()->get_atom_type()) != static_cast<DEV_ELEMENT_ENUM>(0)) {
                if (!binds)
                    continue;
                post_error(FSAC_CARRY_CHAIN_LOCATION_CONFLICT_ID,
                           "Carry chain atom %1!s! has a location assignment, %2!s!, that leaves no location on the "
                           "device for atom %3!s!, which starts its chain/EFSAC_CARRY_CHAIN_LOCATION_CONFLICT",
                           design->get_atom_name(anchor_atom), anchor.get_descriptive_string(),
                           design->get_atom_name(chain.front()));
                ok = false;
                continue;
            }
        } else {
            // Without an exact location the user's locations must be held by one layout; which
            // of those the chain takes is the placement's choice, where it knows what is free.
            find_layout(chain, anchor_index, assigned, positions);
        }

        // Another user location of the chain must hold the position the layout gives its atom;
        // past the layout's end (or without one), it must name the anchor's LAB.
        bool conflict = false;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const FMAIN_LOCKED_CONSTRAINT* locked = assigned[i];
            if (locked == nullptr || i == anchor_index)
                continue;
            const bool holds = positions[i].has_value()
                                   ? locked->contains(*positions[i])
                                   : locked->get_x() == anchor.get_x() && locked->get_y() == anchor.get_y() &&
                                         locked->is_region() == anchor.is_region();
            if (holds)
                continue;
            conflict = true;
            if (!binds)
                break;
            if (anchor.is_specified_exactly() && locked->is_specified_exactly())
                post_error(FSAC_CARRY_CHAIN_LOCATION_CONFLICT_ID,
                           "Carry chain atom %1!s! has a location assignment, %2!s!, that differs from the rest "
                           "of its chain (%3!s! of atom %4!s!)/EFSAC_CARRY_CHAIN_LOCATION_CONFLICT",
                           design->get_atom_name(chain[i]), locked->get_descriptive_string(),
                           anchor.get_descriptive_string(), design->get_atom_name(anchor_atom));
            else
                post_error(FSAC_CARRY_CHAIN_LOCATION_CONFLICT_ID,
                           "Carry chain atom %1!s! has a location assignment, %2!s!, that no layout of its chain "
                           "holds together with location %3!s! of atom %4!s!/EFSAC_CARRY_CHAIN_LOCATION_CONFLICT",
                           design->get_atom_name(chain[i]), locked->get_descriptive_string(),
                           anchor.get_descriptive_string(), design->get_atom_name(anchor_atom));
        }
        if (conflict) {
            ok = ok && !binds;
            continue;
        }
        if (!anchor.is_specified_exactly())
            continue;
        const FMAIN_LOCKED_CONSTRAINT lab(anchor.get_x(), anchor.get_y());
        for (std::size_t i = 0; i < chain.size(); ++i) {
            if (assigned[i] != nullptr)
                continue;
            const FMAIN_LOCATION_CONSTRAINT constraint(positions[i].value_or(lab), user);
            design->note_user_location_carried_from(chain[i]->get_id(), anchor_atom->get_id());
            design->add_atom_location_constraint(chain[i]->get_id(), &constraint, &user);
        }
    }
    return ok;
}

FSAC_NETLIST_CHECK_OP::FSAC_NETLIST_CHECK_OP(FITCC_ENV* env) : m_env(env) { MARRICKEL_ASSERT(env != nullptr); }

bool FSAC_NETLIST_CHECK_OP::netlist_is_ok()
{
    FMAIN_CALL_RECORDER::record_void("FSAC_NETLIST_CHECK_OP", "netlist_is_ok", "");
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    const FITCC_DESIGN* design = m_env->get_design();
    auto in_netlist = [&](const CDB_ATOM_NODE* atom) {
        return atom != nullptr && atom->get_netlist() == netlist && netlist->get_atom_node(atom->get_id()) == atom;
    };
    // The inputs that the fan-out lists of the netlist's outputs name with their own source:
    // one pass, however wide a net fans out.
    std::unordered_set<const CDB_ATOM_ITERM*> listed_inputs;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it)
        for (const auto& oterm : (*it)->get_oterms())
            for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
                if (fanout != nullptr && fanout->get_source() == oterm.get())
                    listed_inputs.insert(fanout);
    bool ok = true;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
        const CDB_ATOM_NODE* atom = *it;
        for (const auto& iterm : atom->get_iterms()) {
            const CDB_ATOM_OTERM* source = iterm->get_source();
            if (source == nullptr)
                continue;
            const bool listed = listed_inputs.count(iterm.get()) != 0;
            if (!listed || !in_netlist(source->get_my_node()) || iterm->is_vcc_or_gnd()) {
                post_error(FSAC_INCONSISTENT_CONNECTION_ID,
                           "Input %1!d! of atom %2!s! has an inconsistent connection/EFSAC_INCONSISTENT_CONNECTION",
                           static_cast<int>(iterm->get_port_type()), design->get_atom_name(atom));
                ok = false;
            }
        }
        for (const auto& oterm : atom->get_oterms()) {
            for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts()) {
                if (fanout == nullptr || fanout->get_source() != oterm.get() || !in_netlist(fanout->get_my_node())) {
                    post_error(FSAC_INCONSISTENT_FANOUT_ID,
                               "Output %1!d! of atom %2!s! has an inconsistent fan-out/EFSAC_INCONSISTENT_FANOUT",
                               static_cast<int>(oterm->get_port_type()), design->get_atom_name(atom));
                    ok = false;
                }
            }
        }
    }
    return ok;
}
