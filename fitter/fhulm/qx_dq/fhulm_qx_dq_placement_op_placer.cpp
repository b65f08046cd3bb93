// The placement search of the QX memory pins: every PLL edge group of the design into one edge
// group of the device, greedy, under director snapshots.  The placed references written in a
// trial are journalled, so that returning to a snapshot also returns the model to it.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "fhulm_main_module.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_env.h"
#include "fitcc_placement_director.h"
#include "pellory_internal_error.h"

namespace
{
// Searches a place for each PLL edge group of the design by trying the device's edge groups in
// turn and keeping the first that takes all its parts. Within one trial the clock buffer goes
// first, then the phase detector, the DQS groups, the memory clock pins and the remaining
// dividers. Every placement is both a director constraint and a pair of references between cell
// and bin. Snapshots cover the two together, the references through m_journal, and they nest
// strictly: the newest is restored or popped first. A placed edge group is not reconsidered when a
// later one fails, and that failure ends the search.
constexpr unsigned QX_DQ_PLACEMENT_OP_PLACER_PLACER_SOURCE = 0x20000000;

const char* fhulm_qx_placer_name(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return (oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath()).c_str();
}

// The atom's current director constraint names one exact location.
bool fhulm_qx_placer_exact(const CDB_ATOM_NODE* atom)
{
    const FMAIN_LOCKED_CONSTRAINT* locked = FHULM_QX_DQ_PLACEMENT_UTIL::get_locked_location(atom);
    return locked != nullptr && locked->is_specified_exactly();
}

// An exact user location weighs 1100, a looser user assignment 100 and anything else 0. One exact
// pin thus outweighs ten loose ones, and the least movable items are placed while there is still
// room for them.
int fhulm_qx_placer_user_weight(bool user_assigned, const CDB_ATOM_NODE* atom)
{
    return !user_assigned ? 0 : fhulm_qx_placer_exact(atom) ? 1100 : 100;
}

// Larger weight first; equal weights keep their order.  In place and without a buffer: the
// lists are a group's pins or bins, and most are in order already.
template <typename ITEM>
void fhulm_qx_placer_sort_by_weight(std::vector<std::pair<int, ITEM>>& weighted)
{
    // Insertion sort; the strict comparison is what keeps equal weights in order. Weights 0, 1100,
    // 0, 100 become 1100, 100, 0, 0, with the two zeros in their old sequence.
    for (std::size_t i = 1; i < weighted.size(); ++i)
    {
        const std::pair<int, ITEM> entry = weighted[i];
        std::size_t j = i;
        for (; j > 0 && weighted[j - 1].first < entry.first; --j)
            weighted[j] = weighted[j - 1];
        weighted[j] = entry;
    }
}

// Gives back only the items, for callers that need the sorted order once. place_pins sorts its own
// list in place instead and reuses the storage for each pin.
template <typename ITEM>
std::vector<ITEM> fhulm_qx_placer_by_weight(std::vector<std::pair<int, ITEM>> weighted)
{
    fhulm_qx_placer_sort_by_weight(weighted);
    std::vector<ITEM> items;
    items.reserve(weighted.size());
    for (const auto& entry : weighted)
        items.push_back(entry.second);
    return items;
}

template <typename ITEM>
bool fhulm_qx_placer_contains(const std::vector<ITEM*>& items, const ITEM* item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

FITCC_PLACEMENT_DIRECTOR* fhulm_qx_placer_director()
{
    FITCC_PLACEMENT_DIRECTOR* director = FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director();
    FHULM_ASSERT(director != NULL);
    return director;
}
}  // namespace

// The setting is read once, here; changing it later has no effect on this placer.
FHULM_QX_DQ_PLACER::FHULM_QX_DQ_PLACER(FITCC_ENV* env, FHULM_QX_DQ_PLACEMENT_UTIL* util)
    : m_env(env), m_util(util), m_disable_placement(cfg_is_on("fhulm_qx_disable_dq_group_placement", false))
{
}

// ------------------------------------------------------------------------------ snapshots

int FHULM_QX_DQ_PLACER::save_snapshot()
{
    const int snapshot = fhulm_qx_placer_director()->save_snapshot_onto_stack();
    // The journal length is stored with the director's id and marks which references were written
    // after this point.
    m_snapshots.emplace_back(snapshot, m_journal.size());
    return snapshot;
}

void FHULM_QX_DQ_PLACER::restore_snapshot(int snapshot)
{
    // Only the newest snapshot can be restored, so inner ones must be popped before. The snapshot
    // stays on the stack, which lets a loop restore it after each failed candidate.
    fhulm_qx_placer_director()->restore_snapshot_from_stack(snapshot);
    FHULM_ASSERT(!m_snapshots.empty() && m_snapshots.back().first == snapshot);
    // Undone from the newest entry back, because a reference written twice must end at its oldest
    // value. With 5 entries at the snapshot and 9 now, the last 4 are undone.
    while (m_journal.size() > m_snapshots.back().second)
    {
        m_journal.back()();
        m_journal.pop_back();
    }
}

void FHULM_QX_DQ_PLACER::pop_snapshot(int snapshot)
{
    // Popping undoes nothing. After a failure the caller restores first and pops second.
    fhulm_qx_placer_director()->pop_snapshot_from_stack(snapshot);
    FHULM_ASSERT(!m_snapshots.empty() && m_snapshots.back().first == snapshot);
    m_snapshots.pop_back();
    // While an outer snapshot exists the entries must stay, since restoring it has to undo the
    // inner steps too.
    if (m_snapshots.empty())
        m_journal.clear();  // kept for good
}

// Writes the bin's side of a placement and records how to bring back the former cell. Setting the
// reference directly would leave it standing after a restore. The entry holds a raw pointer, so
// the bin must live until the journal is cleared.
template <typename BIN, typename CELL>
void FHULM_QX_DQ_PLACER::record_placed_cell(BIN* bin, CELL* cell)
{
    CELL* previous = bin->get_placed_cell();
    bin->set_placed_cell(cell);
    m_journal.emplace_back([bin, previous] { bin->set_placed_cell(previous); });
}

// The counterpart for the cell's side. Both have to be called for a new placement, as the search
// tests bins while assert_all_placed tests cells.
template <typename CELL, typename BIN>
void FHULM_QX_DQ_PLACER::record_placed_bin(CELL* cell, BIN* bin)
{
    BIN* previous = cell->get_placed_bin();
    cell->set_placed_bin(bin);
    m_journal.emplace_back([cell, previous] { cell->set_placed_bin(previous); });
}

// --------------------------------------------------------------------------------- search

bool FHULM_QX_DQ_PLACER::run_search(FITCC_MSGR* msgr)
{
    // Nothing to place and placement switched off both count as success, with the director left
    // untouched.
    if (m_util->get_edge_groups_cell_vec().empty() || m_disable_placement)
        return true;
    const auto start = std::chrono::steady_clock::now();
    // This outermost snapshot makes the search all or nothing: a failure also takes back the edge
    // groups that had been placed, so a second run starts from the same state.
    const int snapshot = save_snapshot();
    const bool ok = search_edge_groups(msgr);
    if (!ok)
        restore_snapshot(snapshot);
    pop_snapshot(snapshot);
    const int seconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
    if (ok)
        fhulm_debug_print("DQS placement succeeded (spent %d seconds)", seconds);
    else
        fhulm_debug_print("DQS placement failed! (spent %d seconds)", seconds);
    return ok;
}

bool FHULM_QX_DQ_PLACER::search_edge_groups(FITCC_MSGR* msgr)
{
    // The orders are computed anew for each search, since they depend on the constraints of the
    // moment.
    order_edge_groups_cells();
    for (FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell : m_edge_groups_order)
    {
        FHULM_ASSERT(edge_groups_cell != NULL);
        // The edge groups with the fewest DQS groups and DQ pads first; a taken buffer is skipped.
        std::vector<std::pair<int, FHULM_QX_EDGE_GROUPS_BIN*>> weighted;
        for (FHULM_QX_EDGE_GROUPS_BIN* edge_groups_bin : m_util->get_edge_groups_bin_vec())
        {
            FHULM_ASSERT(edge_groups_bin != NULL);
            // The buffer stands for the whole edge group: once it has a cell, no other design edge
            // group may use any part of that place.
            if (edge_groups_bin->get_phy_clkbuf_bin()->get_placed_cell() != nullptr)
                continue;
            // The key is minus the number of groups and DQ pads, so small edge groups come first
            // and large ones stay free for later. Two groups of 9 pads give -20 and four give -40,
            // so the former is tried first.
            int key = -static_cast<int>(edge_groups_bin->get_dqs_group_bins().size());
            for (const FHULM_QX_DQS_GROUP_BIN* group : edge_groups_bin->get_dqs_group_bins())
                key -= group->get_dq_bins_size();
            weighted.emplace_back(key, edge_groups_bin);
        }
        // One snapshot serves all candidates; each failed trial returns to it.
        const int snapshot = save_snapshot();
        bool placed = false;
        for (FHULM_QX_EDGE_GROUPS_BIN* edge_groups_bin : fhulm_qx_placer_by_weight(std::move(weighted)))
        {
            // The first refusal skips the remaining steps. The buffer has to lead, because the
            // location check of a pin compares its pad with the reach of the placed buffer.
            placed = place_phy_clkbuf(edge_groups_cell, edge_groups_bin, msgr) &&
                     place_phase_detector(edge_groups_cell, edge_groups_bin, msgr) &&
                     place_dqs_groups(edge_groups_cell, edge_groups_bin, msgr) &&
                     place_ck_ckn(edge_groups_cell, edge_groups_bin, msgr) &&
                     place_standalone_io_clkdivs(edge_groups_cell, edge_groups_bin, msgr);
            if (placed)
                break;
            // Also clears what the successful steps of this trial had placed, so the next
            // candidate starts clean.
            restore_snapshot(snapshot);
        }
        pop_snapshot(snapshot);
        // Reached too when every buffer was taken and no candidate was left. run_search then
        // undoes the earlier edge groups.
        if (!placed)
            return false;
    }
    return true;
}

void FHULM_QX_DQ_PLACER::order_edge_groups_cells()
{
    // The maps are keyed by cell pointers, and entries of an earlier search must not survive into
    // this one.
    m_dqs_group_order.clear();
    m_io_clkdiv_order.clear();
    m_dq_order.clear();
    m_dm_order.clear();
    std::vector<std::pair<int, FHULM_QX_EDGE_GROUPS_CELL*>> weighted;
    for (FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell : m_util->get_edge_groups_cell_vec())
    {
        const FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell = edge_groups_cell->get_phy_clkbuf_cell();
        // An edge group's weight is the sum over its buffer, its own dividers and its DQS groups.
        // An exact buffer, one loosely assigned divider and a group of weight 8 make 1100 + 100 +
        // 8 = 1208.
        int weight = fhulm_qx_placer_user_weight(phy_clkbuf_cell->is_user_assigned(), phy_clkbuf_cell->get_atom());
        std::vector<std::pair<int, FHULM_QX_IO_CLKDIV_CELL*>> dividers;
        for (FHULM_QX_IO_CLKDIV_CELL* divider : edge_groups_cell->get_io_clkdiv_cells())
        {
            const CDB_ATOM_NODE* atom = divider->get_atom();
            FHULM_ASSERT(atom != 0);
            dividers.emplace_back(fhulm_qx_placer_user_weight(divider->is_user_assigned(), atom), divider);
            weight += dividers.back().first;
        }
        // The sorted dividers are kept for place_standalone_io_clkdivs, as the groups below are
        // for place_dqs_groups.
        m_io_clkdiv_order[edge_groups_cell] = fhulm_qx_placer_by_weight(std::move(dividers));
        std::vector<std::pair<int, FHULM_QX_DQS_GROUP_CELL*>> groups;
        for (FHULM_QX_DQS_GROUP_CELL* group : edge_groups_cell->get_dqs_group_cells())
        {
            groups.emplace_back(weigh_dqs_group_cell(group), group);
            weight += groups.back().first;
        }
        m_dqs_group_order[edge_groups_cell] = fhulm_qx_placer_by_weight(std::move(groups));
        weighted.emplace_back(weight, edge_groups_cell);
    }
    // The most constrained edge groups choose first; those without user assignments take what is
    // left.
    m_edge_groups_order = fhulm_qx_placer_by_weight(std::move(weighted));
}

// Returns the weight of the group and, on the way, fills m_dq_order and m_dm_order, which
// place_dqs_group needs later. It must therefore run for each group before the trials begin.
int FHULM_QX_DQ_PLACER::weigh_dqs_group_cell(FHULM_QX_DQS_GROUP_CELL* cell)
{
    const auto pin_weight = [](const FHULM_QX_IO_CELL* io_cell) {
        FHULM_ASSERT(io_cell != 0);
        const CDB_ATOM_NODE* io_atom = io_cell->get_atom();
        FHULM_ASSERT(io_atom != 0);
        // A pin that already has a place adds nothing, whatever the user assigned.
        return io_cell->is_placed() ? 0 : fhulm_qx_placer_user_weight(io_cell->is_user_assigned(), io_atom);
    };
    const FHULM_QX_IO_CELL* dqs_cell = cell->get_dqs_cell();
    FHULM_ASSERT(dqs_cell != NULL);
    // The group value is added so that larger groups go first among equals. Value 8 with an exact
    // DQS pin and two loosely assigned DQ pins gives 1100 + 8 + 200 = 1308.
    int weight = fhulm_qx_placer_user_weight(dqs_cell->is_user_assigned(), dqs_cell->get_atom()) + cell->get_group_value();
    for (const FHULM_QX_IO_CLKDIV_CELL* divider : cell->get_io_clkdiv_cells())
    {
        FHULM_ASSERT(divider->get_atom() != 0);
        if (divider->is_user_assigned())
            weight += fhulm_qx_placer_exact(divider->get_atom()) ? 1100 : 100;
    }
    std::vector<std::pair<int, FHULM_QX_IO_CELL*>> dq_cells;
    for (FHULM_QX_IO_CELL* dq_cell : cell->get_dq_cells())
    {
        dq_cells.emplace_back(pin_weight(dq_cell), dq_cell);
        weight += dq_cells.back().first;
    }
    std::vector<std::pair<int, FHULM_QX_IO_CELL*>> dm_cells;
    for (FHULM_QX_IO_CELL* dm_cell : cell->get_dm_cells())
    {
        dm_cells.emplace_back(pin_weight(dm_cell), dm_cell);
        weight += dm_cells.back().first;
    }
    m_dq_order[cell] = fhulm_qx_placer_by_weight(std::move(dq_cells));
    m_dm_order[cell] = fhulm_qx_placer_by_weight(std::move(dm_cells));
    return weight;
}

// ---------------------------------------------------------------------------- trial steps

bool FHULM_QX_DQ_PLACER::constrain(const CDB_ATOM_NODE* atom, const FMAIN_LOCATION_CONSTRAINT& location,
                                   const char* success, const char* failure, const char* add_failure, FITCC_MSGR* msgr)
{
    FITCC_PLACEMENT_DIRECTOR* director = fhulm_qx_placer_director();
    const FMAIN_CONSTRAINT_SOURCE loc_src(QX_DQ_PLACEMENT_OP_PLACER_PLACER_SOURCE);
    FITCC_FAIL_REASON_ENUM fail_reason_enum = FITCC_FAIL_REASON_NONE;
    const std::string where = location.get_descriptive_location_string();
    // The director is asked before anything is added. A refusal is an ordinary outcome of a trial:
    // it changes no reference, goes to the trace and returns false.
    if (!director->may_add_location_constraint(atom->get_id(), &location, &loc_src, &fail_reason_enum, msgr))
    {
        fhulm_debug_print(failure, fhulm_qx_placer_name(atom), where.c_str(), fitcc_get_fail_reason_string(fail_reason_enum));
        return false;
    }
    // Permission was just given, so a refusal at this point is an internal error and not a failed
    // candidate.
    if (!director->add_location_constraint(atom->get_id(), &location, &loc_src, &fail_reason_enum, msgr))
        FHULM_INTERNAL_ERROR(add_failure);
    // The texts are format strings: success takes the name and the location, failure takes the
    // reason as a third argument.
    fhulm_debug_print(success, fhulm_qx_placer_name(atom), where.c_str());
    return true;
}

bool FHULM_QX_DQ_PLACER::place_phy_clkbuf(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin,
                                          FITCC_MSGR* msgr)
{
    FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell = cell->get_phy_clkbuf_cell();
    FHULM_QX_PHY_CLKBUF_BIN* phy_clkbuf_bin = bin->get_phy_clkbuf_bin();
    if (!constrain(phy_clkbuf_cell->get_atom(), phy_clkbuf_bin->get_location(),
                   "SUCCESS:   (PHY CLKBUF) %s placed at location: %s",
                   "FAILURE:   (PHY CLKBUF) %s cannot be placed at location %s   REASON: %s",
                   "m_util->get_placement_director()->add_location_constraint(phy_clkbuf_atom->get_id(), &loc, "
                   "&loc_src, &fail_reason_enum, msgr)",
                   msgr))
        return false;
    // search_edge_groups offers only edge groups with a free buffer, so another cell here means
    // that the model is inconsistent.
    if (phy_clkbuf_bin->get_placed_cell() != nullptr && phy_clkbuf_bin->get_placed_cell() != phy_clkbuf_cell)
        FHULM_INTERNAL_ERROR("m_placed_cell == phy_clkbuf_cell");
    // Recorded only after the director has accepted, so that model and director stay in agreement.
    record_placed_cell(phy_clkbuf_bin, phy_clkbuf_cell);
    record_placed_bin(phy_clkbuf_cell, phy_clkbuf_bin);
    return true;
}

bool FHULM_QX_DQ_PLACER::place_phase_detector(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin,
                                              FITCC_MSGR* msgr)
{
    FHULM_QX_PHASE_DETECTOR_CELL* phase_detector_cell = cell->get_phase_detector_cell();
    // The phase detector is optional in the design, but if there is one the device edge group must
    // offer a place for it.
    if (phase_detector_cell == nullptr)
        return true;
    FHULM_QX_PHASE_DETECTOR_BIN* phase_detector_bin = bin->get_phase_detector_bin();
    if (phase_detector_bin == nullptr)
    {
        fhulm_debug_print("FAILURE:   (PHASE_DETECTOR) %s has no phase detector in PLL Edge Group %d",
                          fhulm_qx_placer_name(phase_detector_cell->get_atom()), bin->get_id());
        return false;
    }
    if (!constrain(phase_detector_cell->get_atom(), phase_detector_bin->get_location(),
                   "SUCCESS:   (PHASE_DETECTOR) %s placed at location: %s",
                   "FAILURE:   (PHASE_DETECTOR) %s cannot be placed at location %s   REASON: %s",
                   "m_util->get_placement_director()->add_location_constraint(phase_detector_atom->get_id(), &loc, "
                   "&loc_src, &fail_reason_enum, msgr)",
                   msgr))
        return false;
    if (phase_detector_bin->get_placed_cell() != nullptr && phase_detector_bin->get_placed_cell() != phase_detector_cell)
        FHULM_INTERNAL_ERROR("m_placed_cell == phase_detector_cell");
    record_placed_cell(phase_detector_bin, phase_detector_cell);
    record_placed_bin(phase_detector_cell, phase_detector_bin);
    return true;
}

bool FHULM_QX_DQ_PLACER::place_dqs_groups(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin,
                                          FITCC_MSGR* msgr)
{
    // Guards the groups as a whole: if one finds no place, those placed before it are taken back
    // as well.
    const int all_groups = save_snapshot();
    for (FHULM_QX_DQS_GROUP_CELL* group : m_dqs_group_order[cell])
    {
        // The tightest fitting DQS groups of the edge group first.
        std::vector<std::pair<int, FHULM_QX_DQS_GROUP_BIN*>> weighted;
        for (FHULM_QX_DQS_GROUP_BIN* group_bin : bin->get_dqs_group_bins())
        {
            fhulm_debug_print("DQS GROUP BIN %d (x%d)", group_bin->get_id(), group_bin->get_group_size());
            // The size must match exactly; a larger group of the device is not used for a smaller
            // one of the design.
            if (group_bin->get_group_size() != group->get_group_value())
            {
                fhulm_debug_print("  Invalid (Group value mismatch Expected:%d Found:%d)", group->get_group_value(),
                                  group_bin->get_group_size());
                continue;
            }
            // This compares the total number of DQ pads, taken or not. The free ones are counted
            // further down.
            if (group_bin->get_dq_bins_size() < group->get_dq_cells_size())
            {
                fhulm_debug_print("  Invalid (DQ bins [%d] < DQ cells [%d])", group_bin->get_dq_bins_size(),
                                  group->get_dq_cells_size());
                continue;
            }
            // Checked here because place_dqs_group uses the DQSB bin without testing it again.
            if (group->get_dqsb_cell() != nullptr && group_bin->get_dqsb_bin() == nullptr)
            {
                fhulm_debug_print("  Invalid (No DQSB bin found)");
                continue;
            }
            const auto free_count = [](const auto& bins) {
                return static_cast<int>(std::count_if(bins.begin(), bins.end(),
                                                      [](const auto* b) { return b->get_placed_cell() == nullptr; }));
            };
            // A divider bin whose pad holds a fixed input is not usable even when empty, in line
            // with place_io_clkdiv_cell.
            const int free_dividers = static_cast<int>(
                std::count_if(group_bin->get_io_clkdiv_bins().begin(), group_bin->get_io_clkdiv_bins().end(),
                              [](const FHULM_QX_IO_CLKDIV_BIN* b) {
                                  return b->get_placed_cell() == nullptr && !b->is_fixed_input_at_pad();
                              }));
            const int dividers = static_cast<int>(group->get_io_clkdiv_cells().size());
            if (free_dividers < dividers)
            {
                fhulm_debug_print("  Invalid (IO CLKDIV bins [%d] < IO CLKDIV cells [%d])", free_dividers, dividers);
                continue;
            }
            const int free_dq = free_count(group_bin->get_dq_bins());
            if (free_dq < group->get_dq_cells_size())
            {
                fhulm_debug_print("  Invalid (DQ bins [%d] < DQ cells [%d])", free_dq, group->get_dq_cells_size());
                continue;
            }
            const int free_dm = free_count(group_bin->get_dm_bins());
            if (free_dm < group->get_dm_cells_size())
            {
                fhulm_debug_print("  Invalid (DM bins [%d] < DQ cells [%d])", free_dm, group->get_dm_cells_size());
                continue;
            }
            // Fewer free pads give a larger key. A candidate with 8 free DQ and 1 free DM pads
            // gets -9 and comes before one with 10 and 1, which gets -11. These counts only rule
            // out hopeless candidates; the director can still refuse the pins.
            weighted.emplace_back(-free_dq - free_dm, group_bin);
        }
        // Separate from all_groups, so that a failed candidate loses only this group's placements
        // and not those of earlier groups.
        const int per_group = save_snapshot();
        bool placed = false;
        for (FHULM_QX_DQS_GROUP_BIN* group_bin : fhulm_qx_placer_by_weight(std::move(weighted)))
        {
            placed = place_dqs_group(group, group_bin, msgr);
            if (placed)
                break;
            restore_snapshot(per_group);
        }
        pop_snapshot(per_group);
        if (!placed)
        {
            // per_group has been popped above, so all_groups is the newest snapshot again and may
            // be restored.
            restore_snapshot(all_groups);
            pop_snapshot(all_groups);
            return false;
        }
    }
    pop_snapshot(all_groups);
    return true;
}

// Places one group in a fixed order: DQS, DQSB, dividers, DM pins and then DQ pins. A failure may
// leave the earlier parts placed, so the caller has to restore its own snapshot.
bool FHULM_QX_DQ_PLACER::place_dqs_group(FHULM_QX_DQS_GROUP_CELL* cell, FHULM_QX_DQS_GROUP_BIN* bin, FITCC_MSGR* msgr)
{
    bool ok = place_io_cell(cell->get_dqs_cell(), bin->get_dqs_bin(), msgr);
    if (ok && cell->get_dqsb_cell() != nullptr)
        ok = place_io_cell(cell->get_dqsb_cell(), bin->get_dqsb_bin(), msgr);
    for (std::size_t index = 0; ok && index < cell->get_io_clkdiv_cells().size(); ++index)
    {
        // The dividers come before the DM and DQ pins, because the location check of a pin looks
        // at the divider already placed at its pad.
        FHULM_QX_IO_CLKDIV_CELL* divider = cell->get_io_clkdiv_cells()[index];
        ok = false;
        for (FHULM_QX_IO_CLKDIV_BIN* divider_bin : bin->get_io_clkdiv_bins())
        {
            // A divider of the DQS group may only go next to the DQS pad, and other dividers only
            // elsewhere. The first bin that accepts is kept, and a refused one leaves nothing to
            // undo.
            if (divider_bin->is_adj_to_dqs() == divider->is_in_dqs_group() &&
                place_io_clkdiv_cell(divider, divider_bin, msgr))
            {
                ok = true;
                break;
            }
        }
    }
    // DM pins choose before DQ pins, since the DQ list may contain pads that can also serve as DM.
    ok = ok && place_pins(m_dm_order[cell], bin->get_dm_bins(), false, msgr);
    ok = ok && place_pins(m_dq_order[cell], bin->get_dq_bins(), true, msgr);
    if (ok)
        fhulm_debug_print("SUCCESS:   (DQS_GROUP_CELL) id=%d placed into (DQS_DQ_BIN) id=%d", cell->get_id(), bin->get_id());
    else
        fhulm_debug_print("FAILURE:   Could not place (DQS_GROUP_CELL) id=%d into (DQS_DQ_BIN) id=%d", cell->get_id(),
                          bin->get_id());
    return ok;
}

bool FHULM_QX_DQ_PLACER::place_pins(const std::vector<FHULM_QX_IO_CELL*>& cells, const std::vector<FHULM_QX_IO_BIN*>& bins,
                                    bool dq, FITCC_MSGR* msgr)
{
    // Either all pins of the list are placed or none is.
    const int snapshot = save_snapshot();
    bool ok = true;
    std::vector<std::pair<int, FHULM_QX_IO_BIN*>> weighted;
    weighted.reserve(bins.size());
    for (FHULM_QX_IO_CELL* cell : cells)
    {
        // Plain pads first, then those that could serve as DQSB (or DM) pads, DQS pads last.
        weighted.clear();
        for (FHULM_QX_IO_BIN* bin : bins)
        {
            // A pad held by another pin is not a candidate.
            if (bin->get_placed_cell() != nullptr && bin->get_placed_cell() != cell)
                continue;
            int key = bin->get_placed_cell() == cell ? -1000 : 0;
            // The deductions add up. For a DQ pin a plain pad has 0, a possible DQSB or DM pad -4,
            // one that is both -8 and a DQS pad at least -36, so special pads are used only when
            // the simpler ones refuse.
            if (fhulm_qx_placer_contains(m_util->get_dqsb_bins(), bin))
                key -= 4;
            if (fhulm_qx_placer_contains(m_util->get_dqs_bins(), bin))
                key -= 36;
            if (dq && bin->is_dm_pad())
                key -= 4;
            weighted.emplace_back(key, bin);
        }
        bool placed = false;
        fhulm_qx_placer_sort_by_weight(weighted);
        // Stops at the first pad accepted. No restore is needed between pads, because
        // place_io_cell changes nothing when it is refused.
        for (const auto& [key, bin] : weighted)
            if ((placed = place_io_cell(cell, bin, msgr)))
                break;
        // One failed pin makes the result false for good, but the others are still tried, which
        // lets a messenger collect their reasons too.
        ok = ok && placed;
    }
    if (!ok)
        restore_snapshot(snapshot);
    pop_snapshot(snapshot);
    return ok;
}

// Tries one pin on one pad. On a refusal it returns before any reference is written, and callers
// rely on that when they move on to the next pad.
bool FHULM_QX_DQ_PLACER::place_io_cell(FHULM_QX_IO_CELL* cell, FHULM_QX_IO_BIN* bin, FITCC_MSGR* msgr)
{
    if (!constrain(cell->get_atom(), bin->get_location(), "SUCCESS:   (DQS_DQ_IO) %s placed at location %s",
                   "FAILURE:   Could not place (DQS_DQ_IO) %s at location %s   REASON: %s", "result", msgr))
        return false;
    if (bin->get_placed_cell() == nullptr)
        record_placed_cell(bin, cell);
    else if (bin->get_placed_cell() != cell)
        fhulm_debug_print("FAILURE:   m_placed_cell == io_cell");
    record_placed_bin(cell, bin);
    return true;
}

bool FHULM_QX_DQ_PLACER::place_io_clkdiv_cell(FHULM_QX_IO_CLKDIV_CELL* cell, FHULM_QX_IO_CLKDIV_BIN* bin,
                                              FITCC_MSGR* msgr)
{
    // An empty bin with a fixed input at its pad is not free. A bin that already holds this very
    // divider is accepted again.
    const bool is_free = bin->get_placed_cell() == nullptr && !bin->is_fixed_input_at_pad();
    if (!is_free && bin->get_placed_cell() != cell)
        return false;
    if (!constrain(cell->get_atom(), bin->get_location(), "SUCCESS:   (IO Clock Divider) %s placed at location: %s",
                   "FAILURE:   (IO Clock Divider) %s cannot be placed at location %s   REASON: %s",
                   "m_util->get_placement_director()->add_location_constraint(io_clkdiv_atom->get_id(), &loc, "
                   "&loc_src, &fail_reason_enum, msgr)",
                   msgr))
        return false;
    // When the divider is already in this bin only the cell's side is written again.
    if (bin->get_placed_cell() == nullptr)
        record_placed_cell(bin, cell);
    record_placed_bin(cell, bin);
    return true;
}

bool FHULM_QX_DQ_PLACER::place_ck_ckn(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin, FITCC_MSGR* msgr)
{
    FHULM_QX_CK_CKN_CELL* ck_ckn_cell = cell->get_ck_ckn_cell();
    if (ck_ckn_cell == nullptr)
        return true;
    // A memory clock pin needs its pad in the edge group.
    FHULM_QX_CK_CKN_BIN* ck_ckn_bin = bin->get_ck_ckn_bin();
    // Each of the two pins is optional in the design. Only a pin that exists needs its pad, so a
    // lone CK pin accepts an edge group without a CKn pad.
    if (ck_ckn_bin == nullptr || (ck_ckn_cell->get_ck_cell() != nullptr && ck_ckn_bin->get_ck_bin() == nullptr) ||
        (ck_ckn_cell->get_ckn_cell() != nullptr && ck_ckn_bin->get_ckn_bin() == nullptr))
    {
        fhulm_debug_print("FAILURE:   (CK/CKn) PLL Edge Group %d has no memory clock pads for the CK/CKn pins",
                          bin->get_id());
        return false;
    }
    // CK and CKn succeed or fail together; if CKn is refused the placed CK pin is taken back.
    const int snapshot = save_snapshot();
    bool ok = true;
    if (ck_ckn_cell->get_ck_cell() != nullptr)
        ok = place_io_cell(ck_ckn_cell->get_ck_cell(), ck_ckn_bin->get_ck_bin(), msgr);
    if (ok && ck_ckn_cell->get_ckn_cell() != nullptr)
        ok = place_io_cell(ck_ckn_cell->get_ckn_cell(), ck_ckn_bin->get_ckn_bin(), msgr);
    if (!ok)
        restore_snapshot(snapshot);
    pop_snapshot(snapshot);
    return ok;
}

bool FHULM_QX_DQ_PLACER::place_standalone_io_clkdivs(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin,
                                                     FITCC_MSGR* msgr)
{
    // Handles the dividers held by the edge group itself, after the DQS groups have placed theirs.
    // Bins filled by then are filtered out below.
    const int all_dividers = save_snapshot();
    for (FHULM_QX_IO_CLKDIV_CELL* divider : m_io_clkdiv_order[cell])
    {
        std::vector<std::pair<int, FHULM_QX_IO_CLKDIV_BIN*>> weighted;
        for (FHULM_QX_IO_CLKDIV_BIN* divider_bin : bin->get_io_clkdiv_bins())
        {
            const bool taken = divider_bin->get_placed_cell() != nullptr || divider_bin->is_fixed_input_at_pad();
            if (taken && divider_bin->get_placed_cell() != divider)
                continue;
            // Free bins all get 0 and so keep the sequence of the device's list.
            weighted.emplace_back(divider_bin->get_placed_cell() == divider ? -1000 : 0, divider_bin);
        }
        const int per_divider = save_snapshot();
        bool placed = false;
        for (FHULM_QX_IO_CLKDIV_BIN* divider_bin : fhulm_qx_placer_by_weight(std::move(weighted)))
        {
            placed = place_io_clkdiv_cell(divider, divider_bin, msgr);
            if (placed)
                break;
            restore_snapshot(per_divider);
        }
        pop_snapshot(per_divider);
        // Also the result when no bin was left to try.
        if (!placed)
        {
            // One divider without a place undoes all dividers of this step; the caller undoes the
            // rest of the trial.
            restore_snapshot(all_dividers);
            pop_snapshot(all_dividers);
            return false;
        }
    }
    pop_snapshot(all_dividers);
    return true;
}

// Confirms after a successful search that no cell was missed; a gap is an internal error and not a
// message to the user. It must not run with placement switched off, when the search reports
// success without placing anything. Empty lists pass.
void FHULM_QX_DQ_PLACER::assert_all_placed(FHULM_QX_DQ_PLACEMENT_UTIL* util)
{
    for (const FHULM_QX_IO_CELL* cell : util->get_io_cells())
        if (!cell->is_placed())
            FHULM_INTERNAL_ERROR("(*io_iter)->is_placed()");
    for (const FHULM_QX_IO_CELL* cell : util->get_ck_io_cells())
        if (!cell->is_placed())
            FHULM_INTERNAL_ERROR("(*io_iter)->is_placed()");
    for (const FHULM_QX_IO_CLKDIV_CELL* cell : util->get_io_clkdiv_cells())
        if (!cell->is_placed())
            FHULM_INTERNAL_ERROR("(*clkdiv_iter)->is_placed()");
    for (const FHULM_QX_PHY_CLKBUF_CELL* cell : util->get_phy_clkbuf_cells())
        if (!cell->is_placed())
            FHULM_INTERNAL_ERROR("(*phy_clkbuf_iter)->is_placed()");
    for (const FHULM_QX_PHASE_DETECTOR_CELL* cell : util->get_phase_detector_cells())
        if (!cell->is_placed())
            FHULM_INTERNAL_ERROR("(*phase_detector_iter)->is_placed()");
}
