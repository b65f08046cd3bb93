// Debug dumps of TIS_WOLMERKV_INFO_MANAGER: for selected pairs of connected routing-element
// types, the names under which the IP-to-IP delay data and the transceiver IC-table rule know
// each connection.  Each file is written whole into the working folder.
#include <string>
#include <utility>

#include "dev_device.h"
#include "dstr_translator_enums_auto.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "suite_file_replace.h"
#include "tis_common.h"
#include "tis_wolmerkv_info_manager.h"

namespace
{
using WV_DUMP_PAIR = std::pair<int, int>;

// Each entry is {from type, to type}, and direction matters: {888, 1033} and {1033, 888} are
// separate entries. The order of the entries is the order of the groups in the dump, and a
// repeated entry would write its connections twice.
const WV_DUMP_PAIR WV_CLOCK_PAIRS[] = {
    {860, 1033}, {860, 876}, {860, 888}, {888, 1033}, {540, 1033}, {874, 1033}, {1033, 47},
    {1033, 46},  {527, 888}, {877, 1025}, {877, 1026}, {1033, 888}, {874, 888}, {960, 1033},
};

// An entry such as {947, 947} selects connections between two elements of the same type.
const WV_DUMP_PAIR WV_HSSI_PAIRS[] = {
    {946, 942},  {942, 947},  {947, 947},   {947, 960},   {960, 876},  {947, 1096}, {1096, 1096},
    {1096, 1094}, {1094, 1094}, {1094, 960}, {960, 46},    {540, 960},  {960, 1094}, {1094, 1096},
    {1096, 947}, {947, 942},  {942, 952},   {959, 937},   {937, 938},  {938, 960},  {964, 937},
    {960, 938},  {938, 937},  {937, 963},   {874, 960},
};

// Gives an empty string, not null, for a number outside the enum, because the caller appends the
// result to a std::string and appending a null pointer is undefined.
const char* wv_element_name(int type)
{
    const auto element = static_cast<DEV_ELEMENT_ENUM>(type);
    return dstr_is_valid_dev_element_enum(element) ? dstr_get_debug_string(element) : "";
}

// Every connection of the pairs in order: pair, from-element (gid order), fan-out order.
template <typename RECORD>
void wv_for_each_connection(const DYGR_ROUTE_INFO* route_info, const WV_DUMP_PAIR* pairs, std::size_t count,
                            RECORD record)
{
    // The position in this vector is passed on as the from-element's gid, and the clock dump looks
    // up names with it, so the loop must run over the unfiltered vector. The whole vector is
    // scanned once per pair, which keeps the output grouped by pair.
    const std::vector<DYGR_ROUTE_ELEMENT>& elements = route_info->get_route_elements();
    for (std::size_t p = 0; p < count; ++p)
    {
        for (std::size_t g = 0; g < elements.size(); ++g)
        {
            const DYGR_ROUTE_ELEMENT& from = elements[g];
            if (from.get_element_type() != pairs[p].first)
                continue;
            for (int i = 0; i < from.get_num_fanouts(); ++i)
            {
                // A fan-out gid may have no element behind it; such fan-outs are skipped before
                // the type is read.
                const unsigned h = from.get_fanout_gid(i);
                const DYGR_ROUTE_ELEMENT* to = route_info->get_route_element(h);
                if (to != nullptr && to->get_element_type() == pairs[p].second)
                    record(static_cast<unsigned>(g), from, h, *to);
            }
        }
    }
}
}  // namespace

// The steps short-circuit, so commit is reached after a successful open and write. A failure is
// reported by a debug message and goes no further; the callers get no result.
void TIS_WOLMERKV_INFO_MANAGER::write_dump(const char* file_name, const std::string& text) const
{
    SUITE_FILE_REPLACE file(file_name);
    if (file.open() && file.write(text.data(), text.size()) && file.commit())
        return;
    tis_debug_printf("Cannot write %s: %s", file_name, file.failure_text().c_str());
}

// Each pointer is tested before the first use that depends on it: m_device comes before the call
// to its get_die_info, and the lambda later uses m_die_info without another test.
void TIS_WOLMERKV_INFO_MANAGER::dump_torvane_clock_ip_names()
{
    if (m_device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    if (m_device->get_die_info() == nullptr)
        TIS_INTERNAL_ERROR("die_info != NULL");
    if (m_die_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_die_info != NULL");
    if (m_route_info == nullptr)
        TIS_INTERNAL_ERROR("route_info != NULL");
    std::string text;
    wv_for_each_connection(
        m_route_info, WV_CLOCK_PAIRS, std::size(WV_CLOCK_PAIRS),
        [&](unsigned g, const DYGR_ROUTE_ELEMENT& from, unsigned h, const DYGR_ROUTE_ELEMENT& to) {
            std::string name;
            // A connection without an IP-to-IP name gives no output at all, unlike the HSSI dump,
            // which writes a row for each connection found.
            if (!get_ip_to_ip_name(&from, &to, name))
                return;
            std::string ip;
            // The destination's IP name is preferred; the source's is the fallback, and its result
            // is not tested, so the second line of the entry may be empty.
            if (!get_ip_name(&to, ip))
                get_ip_name(&from, ip);
            // An entry takes two lines: "# name from->to", then the IP name. With name N, source A
            // and an unnamed destination the first line reads "# N A->".
            const char* from_name = m_die_info->get_name(g, 1);
            const char* to_name = m_die_info->get_name(h, 1);
            text += "# " + name + " " + (from_name != nullptr ? from_name : "") + "->" +
                    (to_name != nullptr ? to_name : "") + "\n" + ip + "\n";
        });
    write_dump("torvane_clock_ip_names.dump", text);
}

void TIS_WOLMERKV_INFO_MANAGER::dump_ip_and_blc_names_hssi_all()
{
    if (m_device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    if (m_device->get_die_info() == nullptr)
        TIS_INTERNAL_ERROR("die_info != NULL");
    if (m_die_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_die_info != NULL");
    if (m_place_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_place_info != NULL");
    if (m_route_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_route_info != NULL");
    // The port name and block label of one end; empty fields where the names cannot be formed.
    auto end_names = [this](const DYGR_ROUTE_ELEMENT& element, std::string& port, std::string& label) {
        DEV_ELEMENT_ENUM block = static_cast<DEV_ELEMENT_ENUM>(0);
        std::string block_name;
        if (!m_route_info->get_blc_identifiers(element.get_element_type(), element.get_element_index(), &block,
                                               &block_name, &port))
        {
            // Clears whatever the failed lookup left in port, so that the row shows an empty
            // field.
            port.clear();
            return;
        }
        // For this block type the port is kept and the label stays empty.
        if (block == 2716)
            return;
        // The gid is compared with -1 before the cast, which would otherwise turn it into a huge
        // unsigned id.
        const int gid = m_place_info->get_global_id(block, element.get_x(), element.get_y(), element.get_sub_location());
        const char* name = gid != -1 ? m_die_info->get_name(static_cast<unsigned>(gid), 1) : nullptr;
        if (name != nullptr)
            label = name;
    };
    std::string text;
    wv_for_each_connection(m_route_info, WV_HSSI_PAIRS, std::size(WV_HSSI_PAIRS),
                           [&](unsigned, const DYGR_ROUTE_ELEMENT& from, unsigned, const DYGR_ROUTE_ELEMENT& to) {
                               // The strings are declared anew for each connection because
                               // end_names leaves label untouched on its early returns; reused
                               // strings would carry over the previous row's label.
                               std::string from_port, from_label, to_port, to_label;
                               end_names(from, from_port, from_label);
                               end_names(to, to_port, to_label);
                               text += std::string("###BLC_NODE,SRC,") + wv_element_name(from.get_element_type()) +
                                       "," + from_port + "," + from_label + ",DST," +
                                       wv_element_name(to.get_element_type()) + "," + to_port + "," + to_label +
                                       ",\n";
                           });
    write_dump("tis_hssi_ip_and_blc_names.csv", text);
}
