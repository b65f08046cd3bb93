// The checks of the built model against the device: enough DQS groups of each size, the user's
// locations of DQS, DQ, DM and DQSB pins and of I/O clock dividers, and PHY clock buffers that
// clock a DQS group.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cdb_atom_netlist.h"
#include "fhulm_main_msg.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_msgr.h"
#include "msg.h"
#include "pellory_internal_error.h"

namespace
{
// Takes the name from the atom's preferred output terminal and falls back to the atom's own path
// when it has none, so a message has a name in both cases.
std::string fhulm_qx_loc_pin_name(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath();
}

// Where the director has the atom now.
std::string fhulm_qx_loc_current(const CDB_ATOM_NODE* atom)
{
    const FMAIN_LOCATION_CONSTRAINT* constraint =
        FHULM_QX_DQ_PLACEMENT_UTIL::get_placement_director()->get_location_constraint(atom->get_id());
    // An atom without a constraint goes through a default-constructed one, so the caller still
    // gets text for its message instead of a null dereference.
    return (constraint != nullptr ? *constraint : FMAIN_LOCATION_CONSTRAINT()).get_descriptive_location_string();
}

std::string fhulm_qx_loc_text(const FHULM_QX_IO_BIN* bin) { return bin->get_location().get_descriptive_location_string(); }

// Plain linear search, so callers may pass gids in any order and with duplicates.
bool fhulm_qx_loc_has(const std::vector<int>& gids, int gid)
{
    return std::find(gids.begin(), gids.end(), gid) != gids.end();
}

// True as soon as one gid is in both lists. An empty list on either side gives false, and the
// checks below count on that: a pin with no candidate, or one with nothing legal to match, comes
// out as refused.
bool fhulm_qx_loc_any_in(const std::vector<int>& gids, const std::vector<int>& set)
{
    return std::any_of(gids.begin(), gids.end(), [&set](int gid) { return fhulm_qx_loc_has(set, gid); });
}

// Hands the same message back so that the call can be nested in an initializer or in add_msg.
MSG_POST* fhulm_qx_loc_located(FITCC_MSGR* msgr, MSG_POST* message, const CDB_ATOM_NODE* atom)
{
    msgr->add_atom_location_to_msg(message, atom);
    return message;
}

// Stops with an internal error on a null messenger. Each check calls it first, before any result
// is worked out, so a missing messenger shows up even when there would be nothing to report.
void fhulm_qx_loc_require_msgr(const FITCC_MSGR* msgr)
{
    if (msgr == nullptr)
        FHULM_INTERNAL_ERROR("msgr != NULL");
}
}  // namespace

// Tries to hand every design group a device group of its own size, and reports once for each size
// that ran short. User locations play no part here. Returns true without posting anything when
// every group was served.
bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_device_supports_dq_groups(FITCC_MSGR* msgr) const
{
    fhulm_qx_loc_require_msgr(msgr);
    std::vector<FHULM_QX_DQS_GROUP_BIN*> pool;
    // A size of 0 asks for groups of every size; the calls further down pass a real size to narrow
    // the result.
    m_util->collect_dqs_group_bins(&pool, 0);
    std::vector<FHULM_QX_DQS_GROUP_CELL*> cells;
    m_util->collect_dqs_group_cells(&cells, 0);
    // Smaller groups choose first, and groups of equal size keep the order in which they were
    // collected, so the greedy result is repeatable.
    std::stable_sort(cells.begin(), cells.end(), [](const FHULM_QX_DQS_GROUP_CELL* a, const FHULM_QX_DQS_GROUP_CELL* b) {
        return a->get_group_value() < b->get_group_value();
    });

    // Greedy: each design group takes the first device group of its size, and every device
    // group that shares a pad with it leaves the pool.
    std::set<int> unmet_values;
    for (const FHULM_QX_DQS_GROUP_CELL* cell : cells)
    {
        // The size must match exactly: a group of value 4 never takes a free device group of size
        // 8.
        const auto taken = std::find_if(pool.begin(), pool.end(), [cell](const FHULM_QX_DQS_GROUP_BIN* bin) {
            return bin->get_group_size() == cell->get_group_value();
        });
        if (taken == pool.end())
        {
            // A set, so a size that fails for several groups is reported once. The pool is left as
            // it is and the remaining groups still get their turn, which lets one run find every
            // size that is short.
            unmet_values.insert(cell->get_group_value());
            continue;
        }
        // The gids are copied out before the erase below, which invalidates the iterator. The DQS
        // pad is included so that the taken group removes itself and cannot be matched a second
        // time.
        std::vector<int> pads{(*taken)->get_dqs_bin()->get_gid()};
        for (const FHULM_QX_IO_BIN* bin : (*taken)->get_dq_bins())
            pads.push_back(bin->get_gid());
        for (const FHULM_QX_IO_BIN* bin : (*taken)->get_dm_bins())
            pads.push_back(bin->get_gid());
        // A remaining group is dropped when its DQS pad is among the pads just used. If the taken
        // group has DQS pad 10 and DQ pads 11 to 14, the groups with DQS pads 10 and 12 leave the
        // pool and the one with DQS pad 20 stays.
        pool.erase(std::remove_if(pool.begin(), pool.end(),
                                  [&pads](const FHULM_QX_DQS_GROUP_BIN* bin) {
                                      return fhulm_qx_loc_has(pads, bin->get_dqs_bin()->get_gid());
                                  }),
                   pool.end());
    }
    if (unmet_values.empty())
        return true;

    // The set is ordered, so the errors come out by rising group size.
    for (int value : unmet_values)
    {
        // Collected afresh rather than read from the pool, so the counts and the device list cover
        // everything the device has of this size, including groups the greedy pass used up.
        std::vector<FHULM_QX_DQS_GROUP_BIN*> bins;
        m_util->collect_dqs_group_bins(&bins, value);
        std::vector<FHULM_QX_DQS_GROUP_CELL*> value_cells;
        m_util->collect_dqs_group_cells(&value_cells, value);
        const int cell_count = static_cast<int>(value_cells.size());
        const int bin_count = static_cast<int>(bins.size());
        // Two ways to run short. With 5 design groups and 4 device groups the count alone is the
        // reason. With 3 design groups and 4 device groups the count would do, but pads used by
        // other groups took too many of them away. The casts give both branches one type.
        MSG_POST* error = cell_count > bin_count
                              ? static_cast<MSG_POST*>(
                                    FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR(cell_count, value, bin_count))
                              : static_cast<MSG_POST*>(FHULM_NOT_ENOUGH_DQ_PINS_IN_DEVICE_FOR_DESIGN_ERROR(cell_count, value));
        for (const FHULM_QX_DQS_GROUP_CELL* cell : value_cells)
        {
            const CDB_ATOM_NODE* dqs_atom = cell->get_dqs_cell()->get_atom();
            MSG_POST* info = FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DESIGN_INFO(cell->get_dq_cells_size(),
                                                                                     fhulm_qx_loc_pin_name(dqs_atom));
            msgr->add_atom_location_to_msg(info, dqs_atom);
            for (const FHULM_QX_IO_CELL* dq_cell : cell->get_dq_cells())
                msgr->add_atom_location_to_msg(info, dq_cell->get_atom());
            for (const FHULM_QX_IO_CELL* dq_cell : cell->get_dq_cells())
                info->add_msg(FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DESIGN_INFO(fhulm_qx_loc_pin_name(dq_cell->get_atom())));
            error->add_msg(info);
        }
        for (const FHULM_QX_DQS_GROUP_BIN* bin : bins)
        {
            MSG_POST* info = FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DEVICE_INFO(bin->get_dq_bins_size(),
                                                                                     fhulm_qx_loc_text(bin->get_dqs_bin()));
            for (const FHULM_QX_IO_BIN* dq_bin : bin->get_dq_bins())
                info->add_msg(FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DEVICE_INFO(fhulm_qx_loc_text(dq_bin)));
            error->add_msg(info);
        }
        msgr->add_msg(error);
    }
    return false;
}

// Runs the five location checks and returns true only if all of them pass. The DQS, DQ/DM and DQSB
// checks share one list of design groups; the other two fetch what they need themselves.
bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_locations(FITCC_MSGR* msgr) const
{
    fhulm_qx_loc_require_msgr(msgr);
    std::vector<FHULM_QX_DQS_GROUP_CELL*> cells;
    m_util->collect_dqs_group_cells(&cells, 0);
    bool ok = check_dqs_pin_locations(cells, msgr);
    // The call stands to the left of the && so that it runs even after an earlier failure. Written
    // as "ok && check..." it would be skipped, and the user would see only the first kind of error
    // in a run.
    ok = check_dq_pin_locations(cells, msgr) && ok;
    ok = check_dqsn_pin_locations(cells, msgr) && ok;
    ok = check_io_clock_dividers(msgr) && ok;
    ok = check_phy_clkbufs_have_dq_groups(msgr) && ok;
    return ok;
}

// A DQS pin passes when at least one of its candidate pads is the DQS pad of a device group of the
// cell's size. Otherwise the error lists the DQS pads that would have done.
bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dqs_pin_locations(const std::vector<FHULM_QX_DQS_GROUP_CELL*>& cells,
                                                            FITCC_MSGR* msgr) const
{
    fhulm_qx_loc_require_msgr(msgr);
    bool ok = true;
    for (const FHULM_QX_DQS_GROUP_CELL* cell : cells)
    {
        const CDB_ATOM_NODE* dqs_atom = cell->get_dqs_cell()->get_atom();
        std::vector<int> candidates;
        // A pin that is not the user's and has no candidate is left to the search; one the user
        // put where the device has no location has none either, and no DQS pad holds it.
        if (!m_util->get_location_gids(dqs_atom, candidates) && candidates.empty())
            continue;
        std::vector<FHULM_QX_DQS_GROUP_BIN*> bins;
        m_util->collect_dqs_group_bins(&bins, cell->get_group_value());
        std::vector<int> dqs_gids;
        for (const FHULM_QX_DQS_GROUP_BIN* bin : bins)
            dqs_gids.push_back(bin->get_dqs_bin()->get_gid());
        // One hit is enough: candidates 7 and 8 against DQS pads 8 and 20 pass, and narrowing down
        // to pad 8 is not done here.
        if (fhulm_qx_loc_any_in(candidates, dqs_gids))
            continue;
        ok = false;
        MSG_POST* error = fhulm_qx_loc_located(
            msgr,
            FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR(fhulm_qx_loc_current(dqs_atom), fhulm_qx_loc_pin_name(dqs_atom)),
            dqs_atom);
        bool any = false;
        for (const FHULM_QX_DQS_GROUP_BIN* bin : bins)
        {
            // Only groups with at least as many DQ pads as the design group has DQ pins are
            // offered as alternatives. If none is left, the message says so and gives the number
            // of DQ pins wanted.
            if (bin->get_dq_bins_size() < cell->get_dq_cells_size())
                continue;
            error->add_msg(FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO(fhulm_qx_loc_text(bin->get_dqs_bin())));
            any = true;
        }
        if (!any)
            error->add_msg(FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_NO_INFO(cell->get_dq_cells_size()));
        msgr->add_msg(error);
    }
    return ok;
}

// Turns each user-located DQ or DM pin into the list of DQS pads whose groups hold it, then asks
// two things of each design group: does every pin reach a DQS pad that is allowed, and do the pins
// have one DQS pad in common. Pins without a user location are not examined.
bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_pin_locations(const std::vector<FHULM_QX_DQS_GROUP_CELL*>& cells,
                                                           FITCC_MSGR* msgr) const
{
    fhulm_qx_loc_require_msgr(msgr);
    // (size, DQ or DM pad gid, order) -> the DQS gid of a device group holding the pad; sorted,
    // so that the groups of one pad follow each other in the order they were met.
    struct PAD_ENTRY
    {
        int size;
        int gid;
        // The table's length at insertion, hence unique. It makes the order of equal pads definite
        // although std::sort is not stable, and it lets a probe with order -1 sort ahead of all
        // real entries of a pad.
        int order;
        // Payload only; it is not part of the sort key.
        int dqs_gid;
    };
    const auto entry_less = [](const PAD_ENTRY& a, const PAD_ENTRY& b) {
        return std::tie(a.size, a.gid, a.order) < std::tie(b.size, b.gid, b.order);
    };
    std::vector<PAD_ENTRY> pad_table;
    std::vector<FHULM_QX_DQS_GROUP_BIN*> all_bins;
    m_util->collect_dqs_group_bins(&all_bins, 0);
    for (const FHULM_QX_DQS_GROUP_BIN* bin : all_bins)
    {
        // DQ and DM pads go into the same table under the same key, so a lookup by size and gid
        // does not tell one kind from the other. A pad that belongs to several groups gets one
        // entry for each.
        for (const auto* io_bins : {&bin->get_dq_bins(), &bin->get_dm_bins()})
            for (const FHULM_QX_IO_BIN* io_bin : *io_bins)
                pad_table.push_back({bin->get_group_size(), io_bin->get_gid(), static_cast<int>(pad_table.size()),
                                     bin->get_dqs_bin()->get_gid()});
    }
    std::sort(pad_table.begin(), pad_table.end(), entry_less);

    bool ok = true;
    for (const FHULM_QX_DQS_GROUP_CELL* cell : cells)
    {
        const int value = cell->get_group_value();
        const CDB_ATOM_NODE* dqs_atom = cell->get_dqs_cell()->get_atom();
        std::vector<FHULM_QX_DQS_GROUP_BIN*> value_bins;
        m_util->collect_dqs_group_bins(&value_bins, value);
        std::vector<int> allowed;
        // A DQS pin the user put where the device has no location is refused on its own; its
        // DQ and DM pins are held to the groups of every DQS location of the device.
        if (!m_util->get_location_gids(dqs_atom, allowed) || allowed.empty())
            for (const FHULM_QX_DQS_GROUP_BIN* bin : value_bins)
                allowed.push_back(bin->get_dqs_bin()->get_gid());

        // The DQS pads each user-located DQ or DM pin allows.
        FHULM_QX_ATOM_MAP<std::pair<std::vector<int>, bool>> lists;
        // Files one pin under its atom with the DQS pads it can work with, gathered over all its
        // candidate pads. A pin the user did not locate is not filed, so it cannot cause an error
        // below.
        const auto add_list = [&](CDB_ATOM_NODE* atom, bool is_dm) {
            // A user's location where the device has none gives no candidate: no pad allows it.
            std::vector<int> candidates;
            if (!m_util->get_location_gids(atom, candidates))
                return;
            std::vector<int> list;
            for (int gid : candidates)
            {
                // For size 8 and pad 30, the probe (8, 30, -1) lands on the first entry of that
                // pad. With entries (8, 30, 5) to DQS 12, (8, 30, 9) to DQS 16 and (8, 31, 6), the
                // loop collects 12 and 16 and stops at pad 31.
                const auto first = std::lower_bound(pad_table.begin(), pad_table.end(), PAD_ENTRY{value, gid, -1, 0},
                                                    entry_less);
                for (auto entry = first; entry != pad_table.end() && entry->size == value && entry->gid == gid; ++entry)
                    list.push_back(entry->dqs_gid);
            }
            if (list.empty())
                list.push_back(-1);
            lists[atom] = {list, is_dm};
        };
        for (const FHULM_QX_IO_CELL* dq_cell : cell->get_dq_cells())
            add_list(dq_cell->get_atom(), false);
        for (const FHULM_QX_IO_CELL* dm_cell : cell->get_dm_cells())
            add_list(dm_cell->get_atom(), true);
        // No DQ or DM pin of this group has a user location. The test also protects the begin()
        // dereference that follows.
        if (lists.empty())
            continue;

        // Starts from the first pin's list, which its own turn in the loop leaves unchanged. Pins
        // with the lists {12, 16}, {16, 20} and {12, 20} narrow it to {12, 16}, then {16}, then
        // nothing: a conflict, although any two of them could share a group.
        std::vector<int> common = lists.begin()->second.first;
        bool conflict = false;
        std::vector<std::pair<const CDB_ATOM_NODE*, bool>> offending;
        for (const auto& [atom, list] : lists)
        {
            // A pin that reaches no allowed DQS pad is an error by itself. It is kept out of the
            // narrowing step, since its list says nothing about where the group could go.
            if (!fhulm_qx_loc_any_in(list.first, allowed))
            {
                offending.emplace_back(atom, list.second);
                ok = false;
                continue;
            }
            // The outcome of the narrowing is settled, but the loop goes on because later pins may
            // still be offending by themselves.
            if (conflict)
                continue;
            std::vector<int> narrowed;
            for (int gid : list.first)
                if (fhulm_qx_loc_has(common, gid))
                    narrowed.push_back(gid);
            if (narrowed.empty())
            {
                conflict = true;
                ok = false;
            }
            else
            {
                common = narrowed;
            }
        }

        // Offending pins take precedence. The conflict error is posted only when each pin is
        // possible taken alone and just the combination fails, so a single bad pin does not also
        // produce a misleading group error.
        if (!offending.empty())
        {
            for (const auto& [atom, is_dm] : offending)
            {
                MSG_POST* error = fhulm_qx_loc_located(
                    msgr, FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR(fhulm_qx_loc_current(atom), fhulm_qx_loc_pin_name(atom)),
                    atom);
                bool any = false;
                for (int gid : allowed)
                {
                    // The allowed list may be the user's own candidates for the DQS pin, so a gid
                    // in it need not be a DQS pad, or an I/O bin at all. Such entries yield no
                    // suggestion.
                    const FHULM_QX_IO_BIN* io_bin = m_util->find_io_bin(gid);
                    if (io_bin == nullptr || !m_util->is_dqs_bin(io_bin))
                        continue;
                    const auto group = std::find_if(value_bins.begin(), value_bins.end(),
                                                    [io_bin](const FHULM_QX_DQS_GROUP_BIN* bin) {
                                                        return bin->get_dqs_bin() == io_bin;
                                                    });
                    // The pad is a DQS pad, but of no group of this size.
                    if (group == value_bins.end())
                        continue;
                    // Suggestions are of the pin's own kind: DM pads for a DM pin, DQ pads for a
                    // DQ pin. The count needed below is chosen the same way, and a group with too
                    // few pads of that kind is passed over.
                    const std::vector<FHULM_QX_IO_BIN*>& pads = is_dm ? (*group)->get_dm_bins() : (*group)->get_dq_bins();
                    const int needed = is_dm ? cell->get_dm_cells_size() : cell->get_dq_cells_size();
                    if (static_cast<int>(pads.size()) < needed)
                        continue;
                    for (const FHULM_QX_IO_BIN* pad : pads)
                    {
                        error->add_msg(FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_INFO(fhulm_qx_loc_text(pad)));
                        any = true;
                    }
                }
                if (!any)
                    error->add_msg(FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_NO_INFO(is_dm ? cell->get_dm_cells_size()
                                                                                      : cell->get_dq_cells_size()));
                msgr->add_msg(error);
            }
        }
        else if (conflict)
        {
            // The error is tied to the DQS pin and lists all DQ and DM pins with their present
            // locations, since no single pin is to blame.
            MSG_POST* error =
                fhulm_qx_loc_located(msgr, FHULM_DQ_PIN_DQ_GROUP_CONFLICT_ERROR(fhulm_qx_loc_pin_name(dqs_atom)), dqs_atom);
            for (const FHULM_QX_IO_CELL* dq_cell : cell->get_dq_cells())
                error->add_msg(FHULM_DQ_PIN_DQ_GROUP_CONFLICT_INFO(fhulm_qx_loc_pin_name(dq_cell->get_atom()),
                                                                   fhulm_qx_loc_current(dq_cell->get_atom())));
            for (const FHULM_QX_IO_CELL* dm_cell : cell->get_dm_cells())
                error->add_msg(FHULM_DQ_PIN_DQ_GROUP_CONFLICT_INFO(fhulm_qx_loc_pin_name(dm_cell->get_atom()),
                                                                   fhulm_qx_loc_current(dm_cell->get_atom())));
            msgr->add_msg(error);
        }
    }
    return ok;
}

// Holds a user-located DQSB pin to the pad paired with its DQS pin. With no user location for the
// DQS pin, the DQSB pad of any device group will do.
bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dqsn_pin_locations(const std::vector<FHULM_QX_DQS_GROUP_CELL*>& cells,
                                                             FITCC_MSGR* msgr) const
{
    fhulm_qx_loc_require_msgr(msgr);
    // From DQS pad to paired DQSB pad, over groups of all sizes. A DQS pad that serves several
    // groups has one entry, and the last group collected sets it. Groups without a DQSB pad add
    // nothing.
    std::map<int, int> dqsb_of_dqs;
    std::vector<FHULM_QX_DQS_GROUP_BIN*> all_bins;
    m_util->collect_dqs_group_bins(&all_bins, 0);
    for (const FHULM_QX_DQS_GROUP_BIN* bin : all_bins)
        if (bin->get_dqsb_bin() != nullptr)
            dqsb_of_dqs[bin->get_dqs_bin()->get_gid()] = bin->get_dqsb_bin()->get_gid();

    bool ok = true;
    for (const FHULM_QX_DQS_GROUP_CELL* cell : cells)
    {
        if (cell->get_dqsb_cell() == nullptr)
            continue;
        std::vector<int> allowed;
        std::vector<int> dqs_candidates;
        // If the user put DQS on pad 40 and its partner is 41, only 41 is allowed. When none of
        // the user's DQS pads has a partner the list stays empty, and any user location of the
        // DQSB pin is then refused.
        if (m_util->get_location_gids(cell->get_dqs_cell()->get_atom(), dqs_candidates))
        {
            for (int gid : dqs_candidates)
            {
                const auto pair = dqsb_of_dqs.find(gid);
                if (pair != dqsb_of_dqs.end())
                    allowed.push_back(pair->second);
            }
        }
        else
        {
            for (const auto& pair : dqsb_of_dqs)
                allowed.push_back(pair.second);
        }
        const CDB_ATOM_NODE* dqsb_atom = cell->get_dqsb_cell()->get_atom();
        std::vector<int> candidates;
        // A DQSB pin the user did not locate is left alone. The call must come first, as it fills
        // the candidates that the second test reads.
        if (!m_util->get_location_gids(dqsb_atom, candidates) || fhulm_qx_loc_any_in(candidates, allowed))
            continue;
        ok = false;
        MSG_POST* error = fhulm_qx_loc_located(
            msgr,
            FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_ERROR(fhulm_qx_loc_current(dqsb_atom), fhulm_qx_loc_pin_name(dqsb_atom)),
            dqsb_atom);
        for (int gid : allowed)
        {
            const FHULM_QX_IO_BIN* dqsb_bin = m_util->find_io_bin(gid);
            // The gid was read from an I/O bin when the map was built, so looking it up again has
            // to succeed.
            FHULM_ASSERT(dqsb_bin != NULL);
            error->add_msg(FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_INFO(fhulm_qx_loc_text(dqsb_bin)));
        }
        if (allowed.empty())
            error->add_msg(FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_NO_INFO());
        msgr->add_msg(error);
    }
    return ok;
}

// Checks first the user-located dividers that belong to a DQS group, then, unless orphans are
// allowed, reports the dividers that hang on an edge groups cell directly.
bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_io_clock_dividers(FITCC_MSGR* msgr) const
{
    fhulm_qx_loc_require_msgr(msgr);
    // The device's dividers split by whether they are adjacent to DQS. These lists serve when the
    // DQS pin has no user location and so does not narrow the choice.
    std::vector<int> adjacent;
    std::vector<int> not_adjacent;
    for (const FHULM_QX_IO_CLKDIV_BIN* bin : m_util->get_all_io_clkdiv_bins())
        (bin->is_adj_to_dqs() ? adjacent : not_adjacent).push_back(bin->get_gid());

    bool ok = true;
    std::vector<FHULM_QX_DQS_GROUP_CELL*> cells;
    m_util->collect_dqs_group_cells(&cells, 0);
    for (const FHULM_QX_DQS_GROUP_CELL* cell : cells)
    {
        for (const FHULM_QX_IO_CLKDIV_CELL* divider : cell->get_io_clkdiv_cells())
        {
            std::vector<int> possible;
            // Called for the candidates only. Whether the check applies is decided by
            // is_user_assigned(), not by the return value.
            m_util->get_location_gids(divider->get_atom(), possible);
            if (!divider->is_user_assigned())
                continue;
            std::vector<int> legal;
            std::vector<int> dqs_candidates;
            // With a user-located DQS pin, only dividers of device groups of this size that sit on
            // one of the DQS candidates can be legal.
            if (m_util->get_location_gids(cell->get_dqs_cell()->get_atom(), dqs_candidates))
            {
                std::vector<FHULM_QX_DQS_GROUP_BIN*> bins;
                m_util->collect_dqs_group_bins(&bins, cell->get_group_value());
                for (const FHULM_QX_DQS_GROUP_BIN* bin : bins)
                {
                    if (!fhulm_qx_loc_has(dqs_candidates, bin->get_dqs_bin()->get_gid()))
                        continue;
                    // Adjacency must agree with the divider's role: one inside the DQS group needs
                    // an adjacent location, and one outside it needs a location that is not
                    // adjacent.
                    for (const FHULM_QX_IO_CLKDIV_BIN* clkdiv_bin : bin->get_io_clkdiv_bins())
                        if (clkdiv_bin->is_adj_to_dqs() == divider->is_in_dqs_group())
                            legal.push_back(clkdiv_bin->get_gid());
                }
            }
            else
            {
                legal = divider->is_in_dqs_group() ? adjacent : not_adjacent;
            }
            if (fhulm_qx_loc_any_in(possible, legal))
                continue;
            ok = false;
            MSG_POST* error = fhulm_qx_loc_located(
                msgr,
                FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_ERROR(fhulm_qx_loc_current(divider->get_atom()),
                                                                  fhulm_qx_loc_pin_name(divider->get_atom())),
                divider->get_atom());
            // The gids in this list all came from I/O clock divider bins, which is why the lookup
            // result is used without a null test.
            for (int gid : legal)
                error->add_msg(FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_INFO(
                    m_util->get_io_clkdiv_bin(gid)->get_location().get_descriptive_location_string()));
            if (legal.empty())
                error->add_msg(FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_NO_INFO());
            msgr->add_msg(error);
        }
    }

    if (!m_allow_orphan_io_clock_divider)
    {
        for (const FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell : m_util->get_edge_groups_cell_vec())
        {
            // These dividers are errors with or without a user location, because what is missing
            // is the DQ group and no other placement would supply it.
            for (const FHULM_QX_IO_CLKDIV_CELL* divider : edge_groups_cell->get_io_clkdiv_cells())
            {
                msgr->add_msg(fhulm_qx_loc_located(
                    msgr, FHULM_IO_CLKDIV_WITHOUT_DQ_GROUP_ERROR(fhulm_qx_loc_pin_name(divider->get_atom())),
                    divider->get_atom()));
                ok = false;
            }
        }
    }
    return ok;
}

// Reports each edge groups cell whose PHY clock buffer has no DQS group under it. When standalone
// buffers are allowed, it passes without looking at the model.
bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_phy_clkbufs_have_dq_groups(FITCC_MSGR* msgr) const
{
    fhulm_qx_loc_require_msgr(msgr);
    if (m_allow_standalone_phy_clkbuf)
        return true;
    bool ok = true;
    for (const FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell : m_util->get_edge_groups_cell_vec())
    {
        if (!edge_groups_cell->get_dqs_group_cells().empty())
            continue;
        // Relies on every edge groups cell having a PHY clock buffer cell; there is no null test
        // here.
        const CDB_ATOM_NODE* atom = edge_groups_cell->get_phy_clkbuf_cell()->get_atom();
        msgr->add_msg(fhulm_qx_loc_located(msgr, FHULM_PHY_CLKBUF_WITHOUT_DQ_GROUP_ERROR(fhulm_qx_loc_pin_name(atom)), atom));
        ok = false;
    }
    return ok;
}
