/*
 * Supplies the rules a routing delay calculation needs: the flow steps for each routing element
 * type, the channel or clock network of a delay tree node, the load a child occupies, and the
 * body-bias scaling of rise and fall delays. Position queries go through location, which turns a
 * global id into coordinates using the die info; the channel, RAM and clock network lookups are
 * built on it, and load_gid_data loads the location data when it is not there yet. Lookups mostly
 * report "no answer" as -1 or false, while broken data ends in an internal error. The static
 * methods work from their arguments alone.
 */
#include "tis_gorse_routing_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbs_translator.h"
#include "dev_device.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_loading_info.h"
#include "tis_common.h"
#include "tis_re_delay_tree.h"

namespace
{
// Valid types run from 0 to one below this value, which is also the size of the flow table.
constexpr int RE_TYPE_COUNT = 2689;  // CDB_RE_ILLEGAL_TYPE

// Element kinds of the routing and placement graph.
constexpr int MEGA_RAM = 264;
constexpr int CLKBUF_OUT = 523;
constexpr int HSSI_CMU = 595;
constexpr int GLOBAL_CLOCK = 617;
constexpr int QUADRANT_CLOCK = 618;
constexpr int PERIPHERY_CLOCK = 619;
constexpr int GLOBAL_CLOCK_FEEDBACK = 621;
constexpr int QUADRANT_CLOCK_FEEDBACK = 622;
constexpr int HSSI_RX_PMA = 701;
constexpr int HSSI_LC_TANK = 706;
constexpr int HSSI_10G = 707;

TIS_RC_FLOW_ENUM flow(int value)
{
    return static_cast<TIS_RC_FLOW_ENUM>(value);
}

DEV_ROUTING_SWITCH_ENUM to_switch(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}

DEV_ELEMENT_ENUM element(int value)
{
    return static_cast<DEV_ELEMENT_ENUM>(value);
}

// The body-bias factor as a single-precision value; both "no value" markers are broken model data.
float vbb_factor(const DTM_NODE* root, int kind, const char* illegal_float_text, const char* illegal_delay_text)
{
    if (root == nullptr)
        TIS_INTERNAL_ERROR("m_dtm_root_node != 0");
    // The markers are compared after the cast, when both sides are single precision. Both literals
    // can be held exactly by a float, so the == tests are reliable.
    const float factor =
        static_cast<float>(root->get_node_float(static_cast<DTM_ENUM>(kind), static_cast<DTM_NODE_ENUM>(674)));
    if (factor == -123456792.0f)
        TIS_INTERNAL_ERROR(illegal_float_text);
    if (factor == -2147483648.0f)
        TIS_INTERNAL_ERROR(illegal_delay_text);
    return factor;
}
}  // namespace

// The pointers are stored unchecked. A null root is noticed only when scale_by_vbb needs a factor;
// the others are used directly by the lookups.
TIS_GORSE_ROUTING_RULES::TIS_GORSE_ROUTING_RULES(const DEV_DEVICE* device, const DYGR_PLACE_INFO* place_info,
                                                 const DYGR_ROUTE_INFO* route_info, const DTM_NODE* root,
                                                 int family, bool keeps_vbb_delays)
    : m_device(device),
      m_place_info(place_info),
      m_route_info(route_info),
      m_root(root),
      m_family(family),
      m_keeps_vbb_delays(keeps_vbb_delays)
{
}

// --- Flow table --------------------------------------------------------------------------------

std::unique_ptr<std::vector<TIS_RC_FLOW_ENUM>[]> TIS_GORSE_ROUTING_RULES::build_flow_table(
    const TIS_GORSE_FLOW_ROW* rows, std::size_t count, const TIS_GORSE_FLOW_SWITCHES& switches, bool trace_defaults)
{
    // Each type gets its own vector. Row ranges include both ends and must lie within 0 and
    // RE_TYPE_COUNT - 1, as they index the table directly. When several rows name the same type,
    // their flows are appended in row order.
    auto table = std::make_unique<std::vector<TIS_RC_FLOW_ENUM>[]>(RE_TYPE_COUNT);
    std::vector<bool> listed(RE_TYPE_COUNT, false);
    for (std::size_t r = 0; r < count; ++r)
    {
        const TIS_GORSE_FLOW_ROW& row = rows[r];
        for (int type = row.first; type <= row.last; ++type)
        {
            // Set even if every flow of the row is dropped below, so such a type keeps an empty
            // list and does not get the default flows.
            listed[type] = true;
            std::vector<TIS_RC_FLOW_ENUM>& flows = table[type];
            if (row.kind == TIS_GORSE_FLOW_FULL_WHEN_MAC_FIXED && switches.fix_mac_sec_input)
            {
                // The assignment replaces the row's own flows and whatever earlier rows added, and
                // the loop then moves on to the next type.
                flows = {flow(25), flow(1), flow(2), flow(3), flow(8), flow(24)};
                continue;
            }
            // A row has one kind, so at most one of the three rules below applies to it. A row
            // with flows 1, 8, 16 of the drop-16 kind yields 1, 8 when the lump switch is on; of
            // the minmax kind, with its switch on, it yields 1, 9, 16.
            for (int i = 0; i < row.count; ++i)
            {
                int value = row.flows[i];
                if (row.kind == TIS_GORSE_FLOW_DROP_16_WHEN_LUMPED && value == 16 && switches.lump_labclk_delay_to_ff)
                    continue;
                if (row.kind == TIS_GORSE_FLOW_NO_RESET_WHEN_PCLK_FIXED && value == 5 && switches.fix_pclk_inversion)
                    continue;
                if (row.kind == TIS_GORSE_FLOW_MINMAX_NLSPC && value == 8 && switches.enable_minmax_nlspc)
                    value = 9;
                flows.push_back(flow(value));
            }
        }
    }
    for (int type = 0; type < RE_TYPE_COUNT; ++type)
    {
        // Types no row mentions must be filled too, or flow_vector would hand out an empty list
        // for them.
        if (listed[type])
            continue;
        if (trace_defaults)
            tis_debug_printf("Get_flow_vec_table[re_type]tor defaults to set no delay on %s",
                             DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(type)).c_str());
        table[type] = {flow(7), flow(6), flow(26)};
    }
    return table;
}

std::vector<TIS_RC_FLOW_ENUM>* TIS_GORSE_ROUTING_RULES::flow_vector(std::vector<TIS_RC_FLOW_ENUM>* table,
                                                                    CDB_RE_TYPE re_type)
{
    // The count itself is rejected as well, since it is one past the last entry. The returned
    // pointer leads into the caller's table and is valid only as long as that table.
    if (re_type < 0 || re_type >= RE_TYPE_COUNT)
        TIS_INTERNAL_ERROR("there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE");
    return &table[re_type];
}

void TIS_GORSE_ROUTING_RULES::load_gid_data(DYGR_DIE_INFO* die_info)
{
    // Returning early makes repeated calls harmless.
    if (die_info->is_data_loaded(DYGR_DATA_LOCATIONS))
        return;
    tis_debug_printf("TIS_FAMILY_INFO_MANAGER is loading DYGR GID database since it is not loaded.");
    if (!die_info->load_data(DYGR_DATA_LOCATIONS, ""))
        TIS_INTERNAL_ERROR("Unable to load gid data!");
}

// --- Positions ---------------------------------------------------------------------------------

bool TIS_GORSE_ROUTING_RULES::location(unsigned gid, int* x, int* y, int* sub_location) const
{
    DEV_LOCATION found;
    // The mask strips the bits of the gid that are not part of the id. On failure the three
    // outputs are left untouched, so callers set them beforehand.
    if (!m_device->get_die_info()->get_location(gid & DYGR_GID_MASK, found))
        return false;
    *x = found.get_data(DEV_LOCATION_X);
    *y = found.get_data(DEV_LOCATION_Y);
    *sub_location = found.get_data(DEV_LOCATION_INDEX);
    return true;
}

int TIS_GORSE_ROUTING_RULES::nx() const
{
    return m_place_info->get_nx();
}

int TIS_GORSE_ROUTING_RULES::ny() const
{
    return m_place_info->get_ny();
}

bool TIS_GORSE_ROUTING_RULES::in_corner_zone(int x, int y) const
{
    // Both coordinates must lie in an outer quarter, so the middle of an edge does not count. With
    // nx = 100 and ny = 80, x must be below 25 or above 75 and y below 20 or above 60: (80, 10) is
    // inside, while (75, 10) and (50, 10) are not.
    return (y > (3 * ny()) / 4 || y < ny() / 4) && (x > (3 * nx()) / 4 || x < nx() / 4);
}

int TIS_GORSE_ROUTING_RULES::quadrant(int x, int y) const
{
    // Numbers run 0 lower left, 1 lower right, 2 upper right, 3 upper left. The middle line
    // belongs to the right or upper half: with nx = 101 the half is 50, and x = 50 is already
    // right.
    const bool right = x >= nx() / 2;
    const bool upper = y >= ny() / 2;
    if (!upper)
        return right ? 1 : 0;
    return right ? 2 : 3;
}

int TIS_GORSE_ROUTING_RULES::block_element(int gid) const
{
    // A negative gid or an unknown block gives 0, which equals none of the element kinds above, so
    // callers can compare without a separate check.
    const DYGR_SUBBLOCK_INFO* block = gid >= 0 ? m_place_info->get_subblock_info(static_cast<unsigned>(gid)) : nullptr;
    return block != nullptr ? static_cast<int>(block->get_element_type()) : 0;
}

int TIS_GORSE_ROUTING_RULES::parent_block_element(unsigned gid) const
{
    return block_element(m_place_info->get_parent_global_id(gid & DYGR_GID_MASK));
}

bool TIS_GORSE_ROUTING_RULES::is_in_mega_ram(unsigned gid) const
{
    int x = 0, y = 0, sub_location = 0;
    if (!location(gid, &x, &y, &sub_location))
        return false;
    // Only x and y count; any mega RAM block at that coordinate is enough, whatever its sub
    // location.
    return m_place_info->get_blocks_at_coordinate(element(MEGA_RAM), x, y).first >= 0;
}

// --- Transceivers ------------------------------------------------------------------------------

int TIS_GORSE_ROUTING_RULES::hssi_channel_num(unsigned gid) const
{
    // Finds the channel by walking the receiver PMAs in index order while counting channels, and
    // stops at the one in the same row as gid. The channel number is therefore not the PMA index:
    // CMU places add to it and skipped PMAs do not. The result is -1 when gid has no location or
    // no row matches.
    int x = 0, y = 0, sub_location = 0;
    if (!location(gid, &x, &y, &sub_location))
        return -1;
    auto row_of = [this](int element_gid) {
        int ex = 0, ey = 0, es = 0;
        return element_gid >= 0 && location(static_cast<unsigned>(element_gid), &ex, &ey, &es) ? ey : -1;
    };
    const int rx_pma_count = m_place_info->get_num_element(element(HSSI_RX_PMA));
    int channel = 0;
    for (int i = 0; i < rx_pma_count; ++i)
    {
        // On family 45 each group of six channels has its CMU in the third and fourth place.
        if (m_family == 45 && channel % 6 == 2)
        {
            const int cmu_y = row_of(m_place_info->get_element_global_id(element(HSSI_CMU), channel / 6));
            if (cmu_y >= 0 && cmu_y == y)
                return channel;
            // The two places are counted even when no CMU was found, so that the PMAs after them
            // keep their numbers.
            ++channel;
            if (cmu_y >= 0 && std::abs(cmu_y + 3 - y) <= 1)
                return channel;
            ++channel;
        }
        const int rx_pma = m_place_info->get_element_global_id(element(HSSI_RX_PMA), i);
        // A PMA inside a 10G block takes no channel number, so the counter stays where it is.
        if (parent_block_element(static_cast<unsigned>(rx_pma)) == HSSI_10G)
            continue;
        if (row_of(rx_pma) == y)
            return channel;
        ++channel;
    }
    return -1;
}

int TIS_GORSE_ROUTING_RULES::iqtxrx_num(int channel)
{
    // Each group of six gives two numbers: channels 0 to 3 give 0, 4 and 5 give 1, 6 to 9 give 2,
    // 10 and 11 give 3.
    return 2 * (channel / 6) + (channel % 6 > 3 ? 1 : 0);
}

int TIS_GORSE_ROUTING_RULES::root_channel_group(TIS_RE_DELAY_TREE_NODE* root) const
{
    if (root == nullptr)
        return -1;
    const int channel = hssi_channel_num(root->get_gid());
    // The sign must be tested before dividing, because -1 / 6 is 0 in C++ and an unknown channel
    // would pass for group 0.
    return channel < 0 ? -1 : channel / 6;
}

int TIS_GORSE_ROUTING_RULES::inter_quad_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* node,
                                              TIS_RE_DELAY_TREE_NODE* child, int q) const
{
    if (root == nullptr)
        return -1;
    const int source = iqtxrx_num(hssi_channel_num(node->get_gid()));
    const int destination = iqtxrx_num(hssi_channel_num(child->get_gid()));
    // The two numbers must be neighbours. Then the smaller one alone identifies the crossing, and
    // both directions get the same index.
    if (std::abs(source - destination) != 1)
        TIS_INTERNAL_ERROR("std::abs(src_iqtxrx_num-dst_iqtxrx_num) == 1");
    // With q = 5, root channel 7 (number 2), node channel 4 (number 1) and child channel 6 (number
    // 2), the index is 2 * 5 + 1 = 11.
    return iqtxrx_num(hssi_channel_num(root->get_gid())) * q + std::min(source, destination);
}

int TIS_GORSE_ROUTING_RULES::clock_divider_index(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                                 bool by_divider_position) const
{
    const int p = hssi_channel_num(child->get_gid());
    if (p == -1)
        TIS_INTERNAL_ERROR("tx_pma_channel != -1");
    const int group = p / 6;
    // A divider inside an LC tank block has no channel of its own, so the tank in the same row as
    // the node is searched for instead.
    if (parent_block_element(node->get_gid()) == HSSI_LC_TANK)
    {
        int x = 0, y = 0, sub_location = 0;
        location(node->get_gid(), &x, &y, &sub_location);
        const int tanks = m_place_info->get_num_element(element(HSSI_LC_TANK));
        // Only the first half of the tank indices is searched.
        for (int i = 0; i < tanks / 2; ++i)
        {
            const int tank = m_place_info->get_element_global_id(element(HSSI_LC_TANK), i);
            int tx = 0, ty = 0, ts = 0;
            if (tank < 0 || !location(static_cast<unsigned>(tank), &tx, &ty, &ts) || ty != y)
                continue;
            // Tank i is treated as lying between groups i and i + 1, and the distance is taken
            // from the channel next to it on the child's side. For i = 1, p = 14 is in group 2, so
            // c = 12 and the result is 2; p = 8 is in group 1, so c = 11 and the result is 3.
            const int c = group > i ? 6 * (i + 1) : 6 * i + 5;
            return std::abs(p - c);
        }
        TIS_INTERNAL_ERROR("clock_divider_channel != -1");
    }
    const int c = hssi_channel_num(node->get_gid());
    if (c == -1)
        TIS_INTERNAL_ERROR("clock_divider_channel != -1");
    // The same channel needs no index. Beyond this point the distance is at least 1.
    if (p == c)
        return -1;
    const int distance = std::abs(p - c);
    // The offset depends on which side of the divider the child lies. For c = 9, p = 7 gives 2 +
    // 37 = 39 and p = 11 gives 2 + 17 = 19. For a divider at the third place of its group the two
    // offsets are swapped, and a divider at any other place has no index.
    if (by_divider_position)
    {
        if (c % 6 == 3)
            return distance + (p < c ? 37 : 17);
        if (c % 6 == 2)
            return distance + (p < c ? 17 : 37);
        return -1;
    }
    // Here the child's place decides. For p = 9, c = 7 gives 2 + 18 = 20 and c = 11 gives 2 + 38 =
    // 40.
    if (p % 6 == 3)
        return distance + (p < c ? 38 : 18);
    if (p == 2)
        return distance + (c > p ? 18 : 38);
    return -1;
}

// --- Clock networks ----------------------------------------------------------------------------

TIS_GORSE_CLOCK_NETWORK TIS_GORSE_ROUTING_RULES::clock_network(TIS_RE_DELAY_TREE_NODE* child, bool* corner) const
{
    *corner = false;
    // This type is global wherever it lies, and corner stays false for it because the position is
    // never looked up.
    if (child->get_re_type() == 497)
        return TIS_GORSE_GLOBAL_CLOCK;
    int x = 0, y = 0, sub_location = 0;
    if (!location(child->get_gid(), &x, &y, &sub_location))
        return TIS_GORSE_OTHER_CLOCK;
    *corner = in_corner_zone(x, y);
    // The network is found through the clock buffer output at the same coordinate, at sub location
    // 0. Without a buffer or listed ids the answer is TIS_GORSE_OTHER_CLOCK, though corner has
    // already been set from the position.
    const int buffer = m_place_info->get_global_id(element(CLKBUF_OUT), x, y, 0);
    const std::vector<unsigned>* listed =
        buffer >= 0 ? m_place_info->get_clock_buffer_global_ids(static_cast<unsigned>(buffer)) : nullptr;
    if (listed == nullptr || listed->empty())
        return TIS_GORSE_OTHER_CLOCK;
    // The first listed id alone decides. Feedback elements count as part of the network they feed
    // back.
    switch (static_cast<int>(m_device->get_die_info()->get_element_enum(listed->front())))
    {
    case GLOBAL_CLOCK:
    case GLOBAL_CLOCK_FEEDBACK:
        return TIS_GORSE_GLOBAL_CLOCK;
    case QUADRANT_CLOCK:
    case QUADRANT_CLOCK_FEEDBACK:
        return TIS_GORSE_QUADRANT_CLOCK;
    case PERIPHERY_CLOCK:
        return TIS_GORSE_PERIPHERY_CLOCK;
    default:
        return TIS_GORSE_OTHER_CLOCK;
    }
}

int TIS_GORSE_ROUTING_RULES::clock_network_index(int node_type, TIS_GORSE_CLOCK_NETWORK network, bool corner,
                                                 int pll_type)
{
    // For this type the network alone fixes the index. For the others the PLL type counts too, and
    // -1 means the combination has no index.
    if (node_type == 448)
    {
        switch (network)
        {
        case TIS_GORSE_GLOBAL_CLOCK:
            return 0;
        case TIS_GORSE_QUADRANT_CLOCK:
            return 1;
        case TIS_GORSE_PERIPHERY_CLOCK:
            return 2;
        default:
            return -1;
        }
    }
    switch (network)
    {
    case TIS_GORSE_GLOBAL_CLOCK:
        if (pll_type == 0)
            return 0;
        if (pll_type == 1)
            return 2;
        // Only here does the corner flag matter: a PLL of type 2 on the global network shares
        // index 2 with type 1 in a corner and uses 5 elsewhere.
        if (pll_type == 2)
            return corner ? 2 : 5;
        return -1;
    case TIS_GORSE_QUADRANT_CLOCK:
        if (pll_type == 0)
            return 1;
        if (pll_type == 1)
            return 3;
        if (pll_type == 2)
            return 5;
        return -1;
    case TIS_GORSE_PERIPHERY_CLOCK:
        return -1;
    // Any other network gives 4 whatever the PLL type, unlike the branch above, where it gives -1.
    default:
        return 4;
    }
}

// --- Loads -------------------------------------------------------------------------------------

bool TIS_GORSE_ROUTING_RULES::leim_and_input_port_matching(int leim_index, int sub_location,
                                                           DEV_ROUTING_SWITCH_ENUM switch_type,
                                                           DB_INPUT_PORT_TYPE port)
{
    // Four sub locations share one index, so sub locations 4 to 7 belong to index 1.
    if (leim_index != sub_location / 4)
        return false;
    // Each switch type accepts its own set of ports, and an unlisted switch matches nothing. Ports
    // 0, 20 and 32 are common to 88 through 91, while 17 is accepted only by 90 and 91.
    switch (static_cast<int>(switch_type))
    {
    case 74:
        return port == 12;
    case 77:
        return port == 13;
    case 86:
    case 87:
        return port == 14 || port == 15;
    case 88:
    case 89:
        return port == 0 || port == 15 || port == 16 || port == 18 || port == 20 || port == 32;
    case 90:
    case 91:
        return port == 0 || port == 17 || port == 20 || port == 32;
    default:
        return false;
    }
}

int TIS_GORSE_ROUTING_RULES::find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                                   TIS_ADVANCED_LOADING_INFO* loading_info, bool leim_driver,
                                                   bool stringent) const
{
    if (loading_info == nullptr)
        TIS_INTERNAL_ERROR("node_loading_info != 0");
    if (node == nullptr)
        TIS_INTERNAL_ERROR("node != 0");
    if (child == nullptr)
        TIS_INTERNAL_ERROR("child != 0");
    const int sub_location = child->get_sub_loc();
    const DB_INPUT_PORT_TYPE port = child->get_iterm_type();
    const int count = loading_info->get_load_vector_size();
    // The last load is the fallback when nothing matches, so a returned index does not prove a
    // match. An empty list gives -1.
    const int last = count - 1;
    // Without a leim driver the child's port and position do not matter: the first valid load that
    // is still switched off is taken.
    if (!leim_driver)
    {
        for (int i = 0; i < count; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            if (load->m_is_valid && load->m_switch_mode == TIS_SWITCH_OFF)
                return i;
        }
        return last;
    }

    int match = -1;
    // A child with a sub location is looked up among the primary loads by index and port. A child
    // without one is looked up among the secondary loads by the element index of its route
    // element. In both searches the first match wins.
    if (sub_location != -1)
    {
        for (int i = 0; i < count && match < 0; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            if (!load->m_is_secondary &&
                leim_and_input_port_matching(load->m_leim_sub_loc, sub_location, load->m_switch_type, port))
                match = i;
        }
    }
    else
    {
        const DYGR_ROUTE_ELEMENT* route_element = m_route_info->get_route_element(child->get_gid());
        if (route_element == nullptr)
            TIS_INTERNAL_ERROR("route_element != 0");
        const int element_index = route_element->get_element_index();
        for (int i = 0; i < count && match < 0; ++i)
        {
            const TIS_LOAD* load = loading_info->get_load(i);
            if (load->m_is_secondary && load->m_leim_sub_loc == element_index)
            {
                // The matching load must still be off; one that is already on is an error and not
                // a reason to search further.
                if (load->m_switch_mode != TIS_SWITCH_OFF)
                    TIS_INTERNAL_ERROR("load_ptr->m_switch_mode == TIS_SWITCH_OFF");
                match = i;
            }
        }
    }
    if (match < 0)
        return last;
    // This only traces a warning, and the returned index is the same with or without stringent.
    if (stringent && match == last)
    {
        const std::string text = "Warning: bad connection faning out of node gid=" + std::to_string(node->get_gid()) +
                                 " (source_type: " + DBS_TRANSLATOR::get_debug_string_name(node->get_re_type()) +
                                 "; dest_port: " + DBS_TRANSLATOR::get_debug_string_name(port) +
                                 "; dest_block: " + DBS_TRANSLATOR::get_debug_string_name(child->get_re_type()) +
                                 ").";
        tis_debug_printf("%s", text.c_str());
    }
    return match;
}

void TIS_GORSE_ROUTING_RULES::modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info)
{
    // The loads are changed in place and only for this type. A second call changes nothing, since
    // no load of switch type 287 is left.
    if (re_type != 489)
        return;
    for (int i = 0; i < loading_info->get_load_vector_size(); ++i)
    {
        TIS_LOAD* load = loading_info->get_load(i);
        if (load->m_switch_type == 287)
            load->m_switch_type = to_switch(361);
    }
}

std::vector<DEV_ROUTING_SWITCH_ENUM>* TIS_GORSE_ROUTING_RULES::switch_types(CDB_RE_TYPE node_type,
                                                                           CDB_RE_TYPE next_type)
{
    // The caller owns the returned vector and must delete it. It is never null; a type with no
    // known switches gives an empty vector.
    auto* switches = new std::vector<DEV_ROUTING_SWITCH_ENUM>();
    switch (static_cast<int>(node_type))
    {
    case 220:
        *switches = {to_switch(306), to_switch(309)};
        break;
    case 226:
        *switches = {to_switch(201), to_switch(204)};
        break;
    // The only case where the next type matters. Any other next type leaves the list empty,
    // without the warning.
    case 488:
        if (next_type == 489)
            *switches = {to_switch(361), to_switch(362), to_switch(363), to_switch(287)};
        break;
    default:
        tis_debug_printf("Warning - no list of switch types for this RE.");
        break;
    }
    return switches;
}

int TIS_GORSE_ROUTING_RULES::num_fake_parasitic_wires(CDB_RE_TYPE re_type)
{
    switch (static_cast<int>(re_type))
    {
    case 12:
    case 191:
    case 203:
        return 2;
    case 46:
    case 194:
        return 1;
    case 200:
    case 209:
        return 4;
    default:
        return 0;
    }
}

void TIS_GORSE_ROUTING_RULES::constant_atom_oterm_delay_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port,
                                                              int element_index, DTM_ENUM* e1, DTM_ENUM* e2,
                                                              DTM_NODE_ENUM* e3)
{
    // Outputs are written only when a case applies, so the caller must preset them. For source 46
    // the parity of the element index picks the value: element 5 gives 538 and element 4 gives
    // 537.
    if (src == 12)
        *e1 = static_cast<DTM_ENUM>(539);
    else if (src == 46)
        *e1 = static_cast<DTM_ENUM>(element_index % 2 == 1 ? 538 : 537);
    if (port == 9 || port == 10 || port == 8)
    {
        *e2 = static_cast<DTM_ENUM>(port == 9 ? 535 : port == 10 ? 536 : 534);
        *e3 = static_cast<DTM_NODE_ENUM>(3);
    }
}

// The index comes from the last letter of the name, which is expected to be a capital: a name
// ending in A gives 0, one in C gives 2. An empty name gives 0 as well.
int TIS_GORSE_ROUTING_RULES::sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    const char* name = leim_node->get_name();
    const std::size_t length = std::strlen(name);
    if (length == 0)
        return 0;
    return name[length - 1] - 'A';
}

// --- Body bias ---------------------------------------------------------------------------------

void TIS_GORSE_ROUTING_RULES::scale_by_vbb(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent, float& rise,
                                           float& fall) const
{
    // Returns before the power states are read, so with this flag set neither they nor the model
    // root are needed.
    if (m_keeps_vbb_delays)
        return;
    const DTM_NODE_ENUM node_state = node->get_power_state();
    if (node_state == DTM_NODE_NONE)
        TIS_INTERNAL_ERROR("power_state_of_node != DTM_NODE_NONE");
    // This state scales by its own factor whatever drives it, so the parent is not examined and
    // may be null. With a factor of 1.25, rise 200 and fall 180 become 250 and 225.
    if (node_state == 162)
    {
        const float factor = vbb_factor(m_root, 822, "scaling_factor_for_low_power_routing != DTM_ILLEGAL_FLOAT",
                                        "scaling_factor_for_low_power_routing != DTM_ILLEGAL_DELAY");
        rise *= factor;
        fall *= factor;
        return;
    }
    if (parent == nullptr)
        return;
    const DTM_NODE_ENUM parent_state = parent->get_power_state();
    if (parent_state == DTM_NODE_NONE)
        TIS_INTERNAL_ERROR("power_state_of_parent != DTM_NODE_NONE");
    // A node in state 161 is scaled only when its parent is in state 162. Every other combination
    // that gets here leaves both delays as they are.
    if (node_state == 161 && parent_state == 162)
    {
        const float factor =
            vbb_factor(m_root, 823,
                       "scaling_factor_for_high_power_routing_driven_by_low_power_resource != DTM_ILLEGAL_FLOAT",
                       "scaling_factor_for_high_power_routing_driven_by_low_power_resource != DTM_ILLEGAL_DELAY");
        rise *= factor;
        fall *= factor;
    }
}
