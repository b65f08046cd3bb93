// The checks of the user's DQ groups, DM pins, I/O standards and DDIO clocking on QX devices,
// and the check group through which every check of the memory-pin placement reports.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_atom_util.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "fhulm_main_msg.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "msg.h"
#include "pellory_internal_error.h"

namespace
{
// Standards a group member may have; the DQS pad has its own list below. A standard that is
// missing from the list is refused by check_supported_io_standards, and the entries are printed in
// this order as the alternatives for the refused pin.
constexpr int SUPPORTED_MEMBER_STANDARDS[] = {30, 31, 34, 32, 33, 35, 54};
// Holds all the member standards plus each value that fhulm_qx_compatible_dqs_standards returns.
// Keep the three in step: a DQS standard added to the compatibility table alone would pass the
// matching check and still be refused as unsupported.
constexpr int SUPPORTED_DQS_STANDARDS[] = {81, 82, 85, 83, 84, 86, 77, 30, 31, 34, 32, 33, 35, 54};
constexpr int SUPPORTED_DQ_GROUP_VALUES[] = {9, 18};

// The DQS standards a member standard accepts besides its own.
std::span<const int> fhulm_qx_compatible_dqs_standards(int member_standard)
{
    // The arrays are static because the returned span only points at them; a local array would be
    // gone by the time the caller searches it.
    static constexpr int FOR_30_31[] = {81, 82};
    static constexpr int FOR_32_33[] = {83, 84};
    static constexpr int FOR_34[] = {85};
    static constexpr int FOR_35[] = {86};
    static constexpr int FOR_54[] = {77};
    switch (member_standard)
    {
    case 30:
    case 31:
        return FOR_30_31;
    case 34:
        return FOR_34;
    case 32:
    case 33:
        return FOR_32_33;
    case 35:
        return FOR_35;
    case 54:
        return FOR_54;
    default:
        // An unlisted member standard accepts nothing extra, so the matching check passes it only
        // when the DQS pad has the very same standard.
        return {};
    }
}

// The largest number of members of a group of that value; 0: no limit here.
std::size_t fhulm_qx_bus_width_limit(int value)
{
    // The DQS pad is not counted. A value other than 9 and 18 has no limit because
    // check_dq_group_values already reports it.
    return value == 9 ? 10 : value == 18 ? 20 : 0;
}

// Takes the list as an array reference so that its length comes from the type and the tables can
// grow without a count to maintain.
template <std::size_t N>
bool fhulm_qx_listed(const int (&list)[N], int value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

std::string fhulm_qx_pin_name(const CDB_ATOM_NODE* atom)
{
    // The name of the preferred output terminal is used when there is one; an atom without it is
    // reported under its own path.
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath();
}

// Guards the checks that take a raw messenger pointer: they add messages only when something
// fails, so a null would otherwise go unnoticed while the design is legal.
void fhulm_qx_require_msgr(const FITCC_MSGR* msgr)
{
    if (msgr == nullptr)
        FHULM_INTERNAL_ERROR("msgr != NULL");
}

// A message with the atom's location, added to the messenger or to a parent message.
MSG_POST* fhulm_qx_located(FITCC_MSGR* msgr, MSG_POST* message, const CDB_ATOM_NODE* atom)
{
    // The message is returned so that the call can be nested directly in an add_msg.
    msgr->add_atom_location_to_msg(message, atom);
    return message;
}

// The end of a check group: failures (and, with `warning`, warnings) are wrapped under one
// message; what passed is dropped.
bool fhulm_qx_finish_check_group(FITCC_MSGR& msgr, bool ok, bool warning = false)
{
    // Callers choose by two flags: ok with no warning drops the messages, ok with a warning keeps
    // them under a warning wrapper, and not ok puts them under an error wrapper, warnings
    // included. The result is ok alone, so a warning never fails the group.
    if (ok && !warning)
    {
        msgr.clear();
    }
    else
    {
        MSG_POST* wrapper = ok ? static_cast<MSG_POST*>(FHULM_DQ_PLACEMENT_OP_WARNING())
                               : static_cast<MSG_POST*>(FHULM_DQ_PLACEMENT_OP_ERROR());
        if (wrapper != nullptr && !msgr.is_empty())
        {
            // The collected messages are taken out before the wrapper goes in, so that they appear
            // as its children and the messenger holds the wrapper alone.
            std::vector<MSG_POST*> messages;
            msgr.take_all_messages(messages);
            for (MSG_POST* message : messages)
                wrapper->add_msg(message);
            msgr.add_msg(wrapper);
        }
        else
        {
            // With no wrapper or nothing to wrap, nothing is reported, but the caller still gets
            // the failure through the return value. Deleting a null wrapper is harmless.
            delete wrapper;
            msgr.clear();
        }
    }
    if (!msgr.is_empty())
        msgr.post();
    return ok;
}

// A messenger of its own for a check group, with nothing left over from before.
std::unique_ptr<FITCC_MSGR> fhulm_qx_start_check_group()
{
    auto msgr = std::make_unique<FITCC_MSGR>(FITCC_ENV::get_env());
    // Messages found here belong to earlier work. They are posted now because the end of the group
    // would otherwise drop them or wrap them under this group's error.
    if (!msgr->is_empty())
        msgr->post();
    return msgr;
}

// The group's pins: the DQS pad, then its members.
std::vector<CDB_ATOM_NODE*> fhulm_qx_group_pins(CDB_ATOM_NODE* dqs_pad,
                                                const std::vector<std::pair<CDB_ATOM_NODE*, int>>& pairs)
{
    // The DQS pad comes first, so messages that go through all the pins name it before the
    // members.
    std::vector<CDB_ATOM_NODE*> pins{dqs_pad};
    for (const auto& pair : pairs)
        pins.push_back(pair.first);
    return pins;
}
}  // namespace

int FHULM_QX_DQ_PLACEMENT_UTIL::get_io_standard(const CDB_ATOM_NODE* io_pad)
{
    FHULM_ASSERT(io_pad != NULL);
    // A pad without the setting raises an internal error. check_dq_group_assignments looks for
    // that case before it starts the standard checks, so that the user gets the pin's name
    // instead.
    int standard = 0;
    if (!cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_IO_STANDARD, &standard))
        FHULM_INTERNAL_ERROR("cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_IO_STANDARD, &io_standard)");
    return standard;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dm_pins_in_dq_groups(const std::vector<CDB_ATOM_NODE*>& dm_pads,
                                                               const FHULM_QX_DQ_GROUP_MAP& dq_group_map) const
{
    std::unique_ptr<FITCC_MSGR> msgr = fhulm_qx_start_check_group();
    std::vector<const CDB_ATOM_NODE*> members;
    // Only the members are collected, not the map's keys, so a DM pin that is merely the DQS pad
    // of a group still counts as outside. The groups are flattened once, ahead of the loop over
    // the DM pads.
    for (const auto& entry : dq_group_map)
        for (const auto& pair : entry.second)
            members.push_back(pair.first);
    bool ok = true;
    for (const CDB_ATOM_NODE* dm_pad : dm_pads)
    {
        // Atoms are compared by address. Each DM pad that is not found adds its own message, so
        // one run names them all; an empty list of DM pads passes.
        if (std::find(members.begin(), members.end(), dm_pad) != members.end())
            continue;
        msgr->add_msg(FHULM_DM_PIN_NOT_IN_DQ_GROUP_ERROR(fhulm_qx_pin_name(dm_pad)));
        ok = false;
    }
    return fhulm_qx_finish_check_group(*msgr, ok);
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_io_clock_divider_without_dq_group(
    const std::vector<CDB_ATOM_NODE*>& io_clkdivs) const
{
    std::unique_ptr<FITCC_MSGR> msgr = fhulm_qx_start_check_group();
    // One I/O clock divider is enough to fail. The method does not look at the groups itself, so
    // the caller must know that none was assigned before calling it.
    const bool ok = io_clkdivs.empty();
    if (!ok)
        msgr->add_msg(FHULM_MISSING_DQ_GROUP_ASSIGNMENT());
    return fhulm_qx_finish_check_group(*msgr, ok);
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_assignments(const FHULM_QX_DQ_GROUP_MAP& dq_group_map) const
{
    std::unique_ptr<FITCC_MSGR> msgr = fhulm_qx_start_check_group();
    // Without groups there is nothing to check, and that counts as a pass.
    if (dq_group_map.empty())
        return fhulm_qx_finish_check_group(*msgr, true);
    // The standard checks read every group pin's I/O standard; a compile built by hand may
    // lack one, and is refused with the pin named.
    for (const auto& [dqs_pad, pairs] : dq_group_map)
        for (const CDB_ATOM_NODE* pin : fhulm_qx_group_pins(dqs_pad, pairs))
        {
            // This pass must come before the checks below, since get_io_standard raises its own
            // internal error on a missing setting. It stops at the first such pin; no check
            // message has been added yet, so returning without the group's end loses nothing.
            int standard = 0;
            if (cga_current_interface()->get_enum_data(pin, CGA_ENUM_IO_STANDARD, &standard))
                continue;
            const std::string text = "The I/O pad atom of pin " + fhulm_qx_pin_name(pin) +
                                     " has no CGA_ENUM_IO_STANDARD setting, which the DQ placement reads";
            FHULM_INTERNAL_ERROR_NON_FATAL(text.c_str());
            return false;
        }
    FITCC_MSGR* checks = msgr.get();
    // In the lines below each check stands to the left of "&& ok", so it runs even after an
    // earlier one has failed and the user sees all the problems at once. Written as "ok && check",
    // the first failure would hide the later ones.
    bool ok = check_duplicate_dq_group_assignments(dq_group_map, checks);
    ok = check_dq_group_values(dq_group_map, checks) && ok;
    ok = check_common_dq_group_value(dq_group_map, checks) && ok;
    ok = check_dq_group_bus_width(dq_group_map, checks) && ok;
    ok = check_supported_io_standards(dq_group_map, checks) && ok;
    ok = check_matching_io_standards(dq_group_map, checks) && ok;
    // A pin without DDIO registers is only a warning and leaves ok true. This flag carries it to
    // the end of the group, which would otherwise drop the messages as passed.
    bool all_pins_connected = true;
    ok = check_dq_group_ddio_connections(dq_group_map, &all_pins_connected, checks) && ok;
    ok = check_single_io_clock_divider_per_group(dq_group_map, checks) && ok;
    return fhulm_qx_finish_check_group(*msgr, ok, !all_pins_connected);
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_phy_clkbuf_exists(const std::vector<CDB_ATOM_NODE*>& phy_clkbufs) const
{
    std::unique_ptr<FITCC_MSGR> msgr = fhulm_qx_start_check_group();
    // The opposite of the divider check: here an empty list is the failure.
    const bool ok = !phy_clkbufs.empty();
    if (!ok)
        msgr->add_msg(FHULM_EMIF_PIN_EXIST_PHY_CLKBUF_MISSING());
    return fhulm_qx_finish_check_group(*msgr, ok);
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_duplicate_dq_group_assignments(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                                         FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    // (member, DQS pad) of every group member, by member id; a member's DQS pads in the
    // order of the groups and their assignments.
    std::vector<std::pair<CDB_ATOM_NODE*, CDB_ATOM_NODE*>> members;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
        for (const auto& pair : pairs)
            members.emplace_back(pair.first, dqs_pad);
    const FHULM_QX_ATOM_ID_LESS by_id;
    // Sorting brings the entries of one member together, and going by id rather than by address
    // keeps the message order independent of where the atoms lie in memory. The sort must be
    // stable to keep each member's DQS pads in the order in which they were collected.
    std::stable_sort(members.begin(), members.end(),
                     [&by_id](const auto& a, const auto& b) { return by_id(a.first, b.first); });
    bool ok = true;
    for (auto first = members.begin(); first != members.end();)
    {
        CDB_ATOM_NODE* const member = first->first;
        auto last = first;
        // In sorted order an entry that is not greater than the member is equal to it, so last
        // stops at the first entry of the next member. With (A, S1), (A, S2), (B, S1) the first
        // run has two entries and reports A with both pads; the second has one and passes.
        while (last != members.end() && !by_id(member, last->first))
            ++last;
        // Runs count assignments, not distinct groups: a member listed twice under one DQS pad is
        // also reported, with that pad named twice.
        if (last - first >= 2)
        {
            MSG_POST* error = FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_ERROR(fhulm_qx_pin_name(member));
            for (auto at = first; at != last; ++at)
                error->add_msg(
                    FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_INFO(fhulm_qx_pin_name(member), fhulm_qx_pin_name(at->second)));
            msgr->add_msg(error);
            ok = false;
        }
        first = last;
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_values(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                          FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    bool ok = true;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
    {
        std::vector<std::pair<CDB_ATOM_NODE*, int>> unsupported;
        // Each member is judged alone. With values 9, 18 and 36 only the last is collected and the
        // error gives a count of 1; the mix of 9 and 18 is left to check_common_dq_group_value.
        for (const auto& pair : pairs)
            if (!fhulm_qx_listed(SUPPORTED_DQ_GROUP_VALUES, pair.second))
                unsupported.push_back(pair);
        if (unsupported.empty())
            continue;
        ok = false;
        MSG_POST* error = fhulm_qx_located(
            msgr, FHULM_SUPPORTED_DQ_GROUP_ERROR(fhulm_qx_pin_name(dqs_pad), static_cast<int>(unsupported.size())),
            dqs_pad);
        for (const auto& [pin, value] : unsupported)
        {
            MSG_POST* value_error =
                fhulm_qx_located(msgr, FHULM_SUPPORTED_DQ_GROUP_VALUE_ERROR(fhulm_qx_pin_name(pin), value), pin);
            // The values that would be accepted hang under each refused pin, which in turn hangs
            // under the error of its group.
            for (int supported : SUPPORTED_DQ_GROUP_VALUES)
                value_error->add_msg(FHULM_SUPPORTED_DQ_GROUP_VALUE_INFO(supported));
            error->add_msg(value_error);
        }
        msgr->add_msg(error);
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_common_dq_group_value(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                                FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    bool ok = true;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
    {
        // The first member sets the value the others must have, so a group needs at least one
        // member.
        const int first_value = pairs.front().second;
        const bool common = std::all_of(pairs.begin(), pairs.end(),
                                        [first_value](const auto& pair) { return pair.second == first_value; });
        if (common)
            continue;
        ok = false;
        MSG_POST* error =
            fhulm_qx_located(msgr, FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_ERROR(fhulm_qx_pin_name(dqs_pad)), dqs_pad);
        // All members are listed with their values, not just those that differ from the first:
        // with 9, 9 and 18 the code cannot tell which of them is the mistake.
        for (const auto& [pin, value] : pairs)
            error->add_msg(FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_INFO(fhulm_qx_pin_name(pin), value));
        msgr->add_msg(error);
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_bus_width(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                             FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    bool ok = true;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
    {
        // The first member's value stands for the whole group. If the values are mixed, the
        // common-value check reports that separately.
        const int value = pairs.front().second;
        const std::size_t limit = fhulm_qx_bus_width_limit(value);
        // A group exactly at the limit passes: with value 9, ten members are accepted and eleven
        // are refused.
        if (limit == 0 || pairs.size() <= limit)
            continue;
        ok = false;
        MSG_POST* error = fhulm_qx_located(
            msgr, FHULM_DQ_PIN_BUS_WIDTH_ERROR(dqs_pad->get_string_hpath(), value, static_cast<int>(pairs.size())),
            dqs_pad);
        for (const auto& pair : pairs)
            error->add_msg(fhulm_qx_located(msgr, FHULM_DQ_PIN_BUS_WIDTH_INFO(pair.first->get_string_hpath()), pair.first));
        msgr->add_msg(error);
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_supported_io_standards(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                                 FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    // One unsupported pin with the standards it could have.
    const auto unsupported_pin = [msgr](const CDB_ATOM_NODE* pin, int standard, const int* supported,
                                        std::size_t count) {
        MSG_POST* sub = fhulm_qx_located(
            msgr,
            FHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR_SUB(fhulm_qx_pin_name(pin),
                                                                     fhulm_io_standard_text(standard)),
            pin);
        for (std::size_t index = 0; index < count; ++index)
            sub->add_msg(FHULM_DQ_PLACEMENT_SUPPORTED_IO_STANDARD_INFO(fhulm_io_standard_text(supported[index])));
        return sub;
    };
    bool ok = true;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
    {
        const int dqs_standard = FHULM_QX_DQ_PLACEMENT_UTIL::get_io_standard(dqs_pad);
        // The pad and the members are tested against different lists: 81 is accepted here but
        // refused on a member.
        if (!fhulm_qx_listed(SUPPORTED_DQS_STANDARDS, dqs_standard))
        {
            MSG_POST* error = FHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR();
            error->add_msg(unsupported_pin(dqs_pad, dqs_standard, SUPPORTED_DQS_STANDARDS,
                                           std::size(SUPPORTED_DQS_STANDARDS)));
            msgr->add_msg(error);
            ok = false;
        }
        // Created at the first unsupported member, so all such members of a group share one error
        // and a group without any adds none. A bad DQS pad has its own error above, so one group
        // can yield two.
        MSG_POST* error = nullptr;
        for (const auto& pair : pairs)
        {
            const int standard = FHULM_QX_DQ_PLACEMENT_UTIL::get_io_standard(pair.first);
            if (fhulm_qx_listed(SUPPORTED_MEMBER_STANDARDS, standard))
                continue;
            if (error == nullptr)
                error = FHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR();
            error->add_msg(unsupported_pin(pair.first, standard, SUPPORTED_MEMBER_STANDARDS,
                                           std::size(SUPPORTED_MEMBER_STANDARDS)));
        }
        if (error != nullptr)
        {
            msgr->add_msg(error);
            ok = false;
        }
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_matching_io_standards(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                                FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    bool ok = true;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
    {
        const int dqs_standard = FHULM_QX_DQ_PLACEMENT_UTIL::get_io_standard(dqs_pad);
        // A member matches if it has the DQS pad's own standard or if that standard is in its
        // compatible list. With the DQS pad at 83, members at 32 and 83 match, but one at 30 does
        // not, as it accepts only 81, 82 and 30. One mismatch is enough to report the group.
        const bool mismatch = std::any_of(pairs.begin(), pairs.end(), [dqs_standard](const auto& pair) {
            const int standard = FHULM_QX_DQ_PLACEMENT_UTIL::get_io_standard(pair.first);
            const std::span<const int> accepted = fhulm_qx_compatible_dqs_standards(standard);
            return standard != dqs_standard &&
                   std::find(accepted.begin(), accepted.end(), dqs_standard) == accepted.end();
        });
        if (!mismatch)
            continue;
        ok = false;
        MSG_POST* error = FHULM_DQ_PLACEMENT_PIN_IO_STANADRD_ERROR();
        // The whole group is listed with its standards, DQS pad included, because the fault lies
        // in the combination and either side could be changed.
        for (const CDB_ATOM_NODE* pin : fhulm_qx_group_pins(dqs_pad, pairs))
        {
            error->add_msg(fhulm_qx_located(
                msgr,
                FHULM_DQ_PLACEMENT_PIN_IO_STANADRD(fhulm_qx_pin_name(pin),
                                                   fhulm_io_standard_text(FHULM_QX_DQ_PLACEMENT_UTIL::get_io_standard(pin))),
                pin));
        }
        msgr->add_msg(error);
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_ddio_connections(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                                    bool* all_pins_connected, FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    bool ok = true;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
    {
        // 1.-2. The DDIO registers of the group's pins; pins without them are warned about.
        std::vector<std::pair<CDB_ATOM_NODE*, bool>> ddio_atoms;  // (atom, is a DDIO input)
        for (CDB_ATOM_NODE* pin : fhulm_qx_group_pins(dqs_pad, pairs))
        {
            const char* direction = pin->is_bidir() ? "bidir" : pin->is_input() ? "input" : "output";
            bool warned = false;
            // The DQS pad may lack a DDIO input without a warning; an input member may not.
            // Registers found here are marked true, as their clock is looked up on a different
            // port from that of the output registers.
            if (CDB_ATOM_NODE* ddio_in = FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(pin))
            {
                ddio_atoms.emplace_back(ddio_in, true);
            }
            else if (pin->is_input() && pin != dqs_pad)
            {
                *all_pins_connected = false;
                msgr->add_msg(fhulm_qx_located(
                    msgr, FHULM_DQ_PIN_NO_CONNECTED_TO_DDIO(fhulm_qx_pin_name(pin), direction, "DDIO Input node"), pin));
                // Keeps the pin to one warning: a missing input register suppresses the warning
                // for a missing output register, but the output register is still looked up and
                // collected.
                warned = true;
            }
            if (CDB_ATOM_NODE* ddio_out = FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_out_of_pad(pin))
            {
                ddio_atoms.emplace_back(ddio_out, false);
            }
            else if (!warned && pin->is_output())
            {
                *all_pins_connected = false;
                msgr->add_msg(fhulm_qx_located(
                    msgr, FHULM_DQ_PIN_NO_CONNECTED_TO_DDIO(fhulm_qx_pin_name(pin), direction, "DDIO Output node"),
                    pin));
            }
            // The output-enable register is optional: none is needed, but one that exists has to
            // meet the same clock rule as the others.
            if (CDB_ATOM_NODE* ddio_oe = FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_oe_of_pad(pin))
                ddio_atoms.emplace_back(ddio_oe, false);
        }

        // 3.-4. Every DDIO register clocked by the group's one PHY clock buffer.
        const CDB_ATOM_NODE* reference = nullptr;
        bool multiple_buffers = false;
        for (const std::pair<CDB_ATOM_NODE*, bool>& entry : ddio_atoms)
        {
            // Named variables, not a structured binding: the port check below captures the atom.
            CDB_ATOM_NODE* const ddio = entry.first;
            const bool is_input = entry.second;
            static const int input_ports[] = {7};
            // An output or output-enable register is looked up on two clock ports, an input
            // register on one. The ports are judged together, after both have been visited.
            static const int output_ports[] = {581, 3617};
            bool clocked = false;
            bool badly_clocked = false;
            const auto check_port = [&](int port) {
                const CDB_ATOM_ITERM* iterm = ddio->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port), 0);
                const CDB_ATOM_NODE* driver =
                    iterm == nullptr ? nullptr
                                     : CUT_ATOM_UTIL::get_atom_via_iterm_oterm(iterm, static_cast<DB_OUTPUT_PORT_TYPE>(22));
                // An unconnected port is not an error by itself. It leaves clocked unset, so the
                // register is reported only if no other port has a PHY clock buffer.
                if (driver == nullptr)
                    return;
                // A driver of another kind condemns the register even if its other port is fine:
                // port 581 on a PHY clock buffer passes with 3617 unconnected, but fails with 3617
                // driven by some other atom.
                if (!driver->is_phy_clkbuf())
                {
                    badly_clocked = true;
                    return;
                }
                clocked = true;
                // Comparing with the first buffer is enough to find a second one, and it also
                // catches two ports of the same register on different buffers.
                if (reference == nullptr)
                    reference = driver;
                else if (driver != reference)
                    multiple_buffers = true;
            };
            if (is_input)
                for (int port : input_ports)
                    check_port(port);
            else
                for (int port : output_ports)
                    check_port(port);
            if (!clocked || badly_clocked)
            {
                msgr->add_msg(fhulm_qx_located(
                    msgr, FHULM_DQ_DDIO_NOT_CONNECTED_TO_PHY_CLKBUF(fhulm_qx_pin_name(ddio)), ddio));
                ok = false;
            }
            // One differing buffer settles the matter for the group, so its remaining registers
            // are not examined. The test comes after the register's own report, so a bad clock on
            // this register is still named.
            if (multiple_buffers)
                break;
        }
        // Reported once per group against the DQS pad, however many registers are involved. The
        // loop then goes on to the next group.
        if (multiple_buffers)
        {
            msgr->add_msg(fhulm_qx_located(
                msgr, FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_PHY_CLKBUF(fhulm_qx_pin_name(dqs_pad)), dqs_pad));
            ok = false;
        }
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_single_io_clock_divider_per_group(const FHULM_QX_DQ_GROUP_MAP& dq_group_map,
                                                                            FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    bool ok = true;
    for (const auto& [dqs_pad, pairs] : dq_group_map)
    {
        const CDB_ATOM_NODE* reference = nullptr;
        bool marked = false;
        for (const CDB_ATOM_NODE* pin : fhulm_qx_group_pins(dqs_pad, pairs))
        {
            // Only pins that can receive and have a DDIO input register take part; output pins,
            // and input pins already warned about in the DDIO check, say nothing about the
            // divider.
            if (!(pin->is_input() || pin->is_bidir()) || FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(pin) == nullptr)
                continue;
            const CDB_ATOM_NODE* divider = FHULM_QX_DQ_PLACEMENT_UTIL::get_io_clock_divider_of_pad(pin);
            // The first divider found becomes the reference for the group. With dividers A, A and
            // B the third pin marks the group, which then gets a single message on its DQS pad.
            if (reference == nullptr)
                reference = divider;
            else if (divider != reference)
                marked = true;
        }
        if (!marked)
            continue;
        msgr->add_msg(fhulm_qx_located(
            msgr, FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_IO_CLOCK_DIVIDER(fhulm_qx_pin_name(dqs_pad)), dqs_pad));
        ok = false;
    }
    return ok;
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::run_legality_checks() const
{
    std::unique_ptr<FITCC_MSGR> msgr = fhulm_qx_start_check_group();
    // No edge group cells means there is nothing to place, so even a device without memory
    // interface support passes.
    if (m_util->get_edge_groups_cell_vec().empty())
        return true;
    // This check runs even when the others are disabled: m_disable_checks skips only the two
    // below.
    bool ok = check_memory_interface_supported(msgr.get());
    if (!m_disable_checks)
    {
        // Unlike the assignment checks, these stop at the first failure: the groups' locations are
        // examined only once the device is known to support a memory interface and the DQ groups.
        ok = ok && check_device_supports_dq_groups(msgr.get());
        ok = ok && check_dq_group_locations(msgr.get());
    }
    return fhulm_qx_finish_check_group(*msgr, ok);
}

bool FHULM_QX_DQ_PLACEMENT_CHECKER::check_memory_interface_supported(FITCC_MSGR* msgr) const
{
    fhulm_qx_require_msgr(msgr);
    // Passing adds no message; the device's name is looked up only for the error.
    if (FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface())
        return true;
    // The generic part has no entry in the part table: it is named by the current device's string.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(device != NULL);
    const int part = device->get_basic_info()->get_part_enum();
    const char* name = part == DEV_PART_GENERIC ? dstr_get_user_string(device->get_basic_info()->get_device_enum())
                                                : dstr_get_user_string(part);
    // The lookup may yield no string for the part or device, in which case the message is given an
    // empty name instead of a null pointer.
    msgr->add_msg(FHULM_MEMORY_INTERFACE_NOT_SUPPORTED_ON_DEVICE(name == nullptr ? "" : name));
    return false;
}
