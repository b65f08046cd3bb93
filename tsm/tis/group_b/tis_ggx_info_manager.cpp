/*
 * Supplies one group of device families with its answers about routing elements: node
 * enumerations, positions, clock networks, default drivers and IC-table indices. The constructor
 * reads the settings, builds the flow table from them and creates the routing rules object, to
 * which many methods simply forward. The largest logic here picks an IC-table index:
 * get_ic_table_index_between_nodes calls get_ic_index, which fills a TIS_GGX_IC_QUERY, finds the
 * child type's row in GGX_IC_RULES and runs its rule. Along that path -1 means that the pair has
 * no index.
 */
#include "tis_ggx_info_manager.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_loading_info.h"
#include "tis_common.h"
#include "tis_gorse_routing_rules.h"
#include "tis_hulm_info_manager.h"
#include "tis_re_delay_tree.h"

namespace
{
constexpr int MARBECK_FAMILY = 45;

// Cached on the first call, so every manager in the process gets the same value, unlike the member
// settings, which each constructor reads for itself.
bool lump_labclk_delay_to_ff()
{
    static const bool lumped = cfg_is_on_once("tis_lump_labclk_delay_to_ff", false);
    return lumped;
}

// The driver types that find_destination_load reports to the routing rules as LEIM drivers; a type
// missing from this list counts as an ordinary driver.
bool is_leim_driver(int driver)
{
    switch (driver)
    {
    case 5:
    case 46:
    case 47:
    case 48:
    case 59:
    case 60:
    case 67:
    case 266:
        return true;
    default:
        return false;
    }
}

// Gives the index that the caller chose for PLL type 0, 1 or 2, and -1 for any other type. The
// callers here pass 1 for zero and 0 for one, so type 0 gets index 1 and type 1 gets index 0.
int by_pll_type(int type, int zero, int one, int two)
{
    switch (type)
    {
    case 0:
        return zero;
    case 1:
        return one;
    case 2:
        return two;
    default:
        return -1;
    }
}

// The I/O output routing-element types, which a buffer drives.
bool is_io_output_type(int type)
{
    switch (type)
    {
    case 120: case 267: case 270: case 326: case 327: case 334: case 447: case 449: case 466: case 467: case 468:
    case 470: case 492: case 498: case 499: case 508: case 509: case 516: case 518: case 523: case 536: case 549:
    case 550: case 551: case 574: case 575:
        return true;
    default:
        return false;
    }
}
}  // namespace

TIS_GGX_INFO_MANAGER::TIS_GGX_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model,
                                           bool load_routing)
    : TIS_FAMILY_INFO_MANAGER(family, chip, model, load_routing),
      m_output_no_flow_routing_elements(cfg_is_on("tis_output_no_flow_routing_elements", false)),
      m_stringent_block_connectivity_checking(cfg_is_on("tis_stringent_block_connectivity_checking", false)),
      m_enable_40nm_hseg_vseg_minmax(cfg_is_on("tis_enable_40nm_hseg_vseg_minmax", false)),
      m_fix_40nm_pclk_inversion(cfg_is_on("tis_fix_40nm_pclk_inversion", false)),
      m_fix_40nm_corner_qclk(cfg_is_on("tis_fix_40nm_corner_qclk", false)),
      m_fix_40nm_mac_meab_mram_sec_input(cfg_is_on("tis_fix_40nm_mac_meab_mram_sec_input", false))
{
    TIS_GORSE_ROUTING_RULES::load_gid_data(m_die_info);
    // The flow table is built once from these values, so changing one of the members later would
    // not alter it. The corner-clock and connectivity settings are read at each call instead.
    TIS_GORSE_FLOW_SWITCHES switches;
    switches.lump_labclk_delay_to_ff = lump_labclk_delay_to_ff();
    switches.enable_minmax_nlspc = m_enable_40nm_hseg_vseg_minmax;
    switches.fix_pclk_inversion = m_fix_40nm_pclk_inversion;
    switches.fix_mac_sec_input = m_fix_40nm_mac_meab_mram_sec_input;
    m_flow_vector_table = TIS_GORSE_ROUTING_RULES::build_flow_table(TIS_GGX_FLOW_ROWS, TIS_GGX_FLOW_ROWS_COUNT, switches,
                                                                    m_output_no_flow_routing_elements);
    // The methods below use m_rules without a null test, so it has to exist by the end of
    // construction.
    m_rules = std::make_unique<TIS_GORSE_ROUTING_RULES>(m_device, m_place_info, m_route_info, m_dtm_root_node,
                                                        static_cast<int>(m_family), m_redundancy_option_read);
}

TIS_GGX_INFO_MANAGER::~TIS_GGX_INFO_MANAGER() = default;

// Sorts the supported RE types into node enumerations 96 and 97. Any other type is a fatal error
// that names the type; that branch has no return and relies on TIS_INTERNAL_ERROR not coming back.
DTM_NODE_ENUM TIS_GGX_INFO_MANAGER::get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type)
{
    switch (static_cast<int>(re_type))
    {
    case 1909:
    case 1942:
    case 1946:
    case 1949:
    case 1998:
    case 2015:
        return static_cast<DTM_NODE_ENUM>(96);
    case 1910:
    case 1947:
    case 1999:
        return static_cast<DTM_NODE_ENUM>(97);
    default:
    {
        const std::string text =
            "The CDB_RE_TYPE, " + DBS_TRANSLATOR::get_debug_string_name(re_type) + ", is not supported.";
        TIS_INTERNAL_ERROR(text.c_str());
    }
    }
}

DTM_NODE_ENUM TIS_GGX_INFO_MANAGER::get_power_state_from_gid(unsigned gid) const
{
    return get_vbb_speed_of_gid(gid);
}

std::vector<TIS_RC_FLOW_ENUM>* TIS_GGX_INFO_MANAGER::get_flow_vector(CDB_RE_TYPE re_type)
{
    return TIS_GORSE_ROUTING_RULES::flow_vector(m_flow_vector_table.get(), re_type);
}

int TIS_GGX_INFO_MANAGER::find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                                TIS_ADVANCED_LOADING_INFO* loading_info)
{
    // Without loading info the driver counts as no LEIM driver; the null test has to come before
    // the driver type is read.
    const bool leim_driver =
        loading_info != nullptr && is_leim_driver(static_cast<int>(loading_info->get_driver_type()));
    return m_rules->find_destination_load(node, child, loading_info, leim_driver,
                                          m_stringent_block_connectivity_checking);
}

bool TIS_GGX_INFO_MANAGER::are_leim_and_input_port_matching(int leim_index, int sub_location,
                                                            DEV_ROUTING_SWITCH_ENUM switch_type,
                                                            DB_INPUT_PORT_TYPE port)
{
    return TIS_GORSE_ROUTING_RULES::leim_and_input_port_matching(leim_index, sub_location, switch_type, port);
}

int TIS_GGX_INFO_MANAGER::get_hssi_channel_num(unsigned gid)
{
    return m_rules->hssi_channel_num(gid);
}

// --- Positions ---------------------------------------------------------------------------------

void TIS_GGX_INFO_MANAGER::get_location(TIS_RE_DELAY_TREE_NODE* node, int* x, int* y, int* nx, int* ny)
{
    // The start value -1 is no real column or row, so a lookup that writes nothing is not mistaken
    // for position 0, which get_location_side would take for an edge.
    int lx = -1, ly = -1, sub_location = 0;
    m_rules->location(node->get_gid(), &lx, &ly, &sub_location);
    // Each output is optional and skipped when null, but the node itself must be valid.
    if (x != nullptr)
        *x = lx;
    if (y != nullptr)
        *y = ly;
    if (nx != nullptr)
        *nx = m_rules->nx();
    if (ny != nullptr)
        *ny = m_rules->ny();
}

void TIS_GGX_INFO_MANAGER::get_location_side(TIS_RE_DELAY_TREE_NODE* node, bool* left_or_right, bool* bottom_or_top)
{
    int x = 0, y = 0, nx = 0, ny = 0;
    get_location(node, &x, &y, &nx, &ny);
    // Positions count from 0, so the edges are 0 and nx - 1 or ny - 1. With nx = 60 and ny = 50, a
    // node at (59, 20) is in a side column only, while one at (0, 0) sets both flags.
    if (left_or_right != nullptr)
        *left_or_right = x == 0 || x == nx - 1;
    if (bottom_or_top != nullptr)
        *bottom_or_top = y == 0 || y == ny - 1;
}

DTM_NODE_ENUM TIS_GGX_INFO_MANAGER::get_dtm_node_enum_from_node(TIS_RE_DELAY_TREE_NODE* node)
{
    bool left_or_right = false;
    bool bottom_or_top = false;
    get_location_side(node, &left_or_right, &bottom_or_top);
    // The side column is tested first, so a corner node gives 46 and not 47. A node away from the
    // edges gives DTM_NODE_NONE.
    if (left_or_right)
        return static_cast<DTM_NODE_ENUM>(46);
    if (bottom_or_top)
        return static_cast<DTM_NODE_ENUM>(47);
    return DTM_NODE_NONE;
}

// Raises one of global, quadrant, other and periphery and clears none of them, so the caller must
// pass flags that start out false. The corner flag is left to the clock_network call and stays
// untouched for type 497.
void TIS_GGX_INFO_MANAGER::get_clkbuf_in_state(TIS_RE_DELAY_TREE_NODE* node, bool* global, bool* quadrant,
                                               bool* other, bool* corner, bool* periphery)
{
    if (node->get_re_type() == 497)
    {
        *global = true;
        return;
    }
    switch (m_rules->clock_network(node, corner))
    {
    case TIS_GORSE_GLOBAL_CLOCK:
        *global = true;
        break;
    case TIS_GORSE_QUADRANT_CLOCK:
        *quadrant = true;
        break;
    case TIS_GORSE_PERIPHERY_CLOCK:
        *periphery = true;
        break;
    default:
        *other = true;
        break;
    }
}

DTM_ENUM TIS_GGX_INFO_MANAGER::wiv_get_dtm_enum_for_index(int index)
{
    // Indices 0 to 87 map to the enumerations 396 to 483, so 12 gives 408. Anything outside,
    // including the -1 that stands for no index, gives 0.
    if (index < 0 || index > 87)
        return static_cast<DTM_ENUM>(0);
    return static_cast<DTM_ENUM>(396 + index);
}

int TIS_GGX_INFO_MANAGER::get_num_quads() const
{
    // Family 45 takes the element count as it is; the others halve it with integer division, so 8
    // elements make 4 quads.
    const int quads = m_place_info->get_num_element(static_cast<DEV_ELEMENT_ENUM>(403));
    return m_family == MARBECK_FAMILY ? quads : quads / 2;
}

// --- IC-table index ----------------------------------------------------------------------------

// What the IC-table rules of one pair of routing elements read: the manager, the four nodes, the
// node's and child's RE types, the die's size, and the location the rules ask the routing rules
// for.  Each rule is one child type's.
struct TIS_GGX_IC_QUERY
{
    // get_ic_index fills these members by position, so their order must match the initialiser
    // there; x, y and sub_location are left to their defaults.
    TIS_GGX_INFO_MANAGER& m;
    // Only node and child are known to be non-null. A rule that reads root or parent must allow
    // for null, as pll_clock does for parent.
    TIS_RE_DELAY_TREE_NODE* root;
    TIS_RE_DELAY_TREE_NODE* parent;
    TIS_RE_DELAY_TREE_NODE* node;
    TIS_RE_DELAY_TREE_NODE* child;
    int t;
    int u;
    int nx;
    int ny;
    // Scratch space for the location calls. A rule that looks up two nodes, such as pll_clock,
    // overwrites the first position with the second.
    int x = 0, y = 0, sub_location = 0;

    // 1 in a side column outside the end rows, 0 in an end row outside the side columns.
    int side_rule()
    {
        if (!m.m_rules->location(node->get_gid(), &x, &y, &sub_location))
            return -1;
        const bool column = x == 0 || x == nx - 1;
        const bool row = y == 0 || y == ny - 1;
        if (column && !row)
            return 1;
        if (row && !column)
            return 0;
        // Reached both in a corner, where column and row are true, and inside the edges, where
        // both are false: neither place has a single side.
        return -1;
    }
    int end_row_rule()
    {
        // An unknown location gives 0 here, the same as a node outside the end rows, while
        // side_rule gives -1. This rule therefore has an index for every node.
        if (!m.m_rules->location(node->get_gid(), &x, &y, &sub_location))
            return 0;
        // Corners do not count as end row: with nx = 60 and ny = 50, (30, 49) gives 1 but (59, 49)
        // gives 0.
        return (y == 0 || y == ny - 1) && x != 0 && x != nx - 1 ? 1 : 0;
    }

    // Periphery clock inputs under 232: by the node's side.
    int side_clock()
    {
        return t == 232 ? side_rule() : -1;
    }

    // 231 under 2031: by the node's side.
    int side_clock_2031()
    {
        return t == 2031 ? side_rule() : -1;
    }

    // A PLL's clock: by the PLL's kind, or by its corner and the clock pin's side.
    int pll_clock()
    {
        // PLL type 2 is what sets the first three node types apart: it gives 2 under 215, 0 under
        // 436 and no index under 37.
        if (t == 215)
            return by_pll_type(m.get_pll_type_enum(child->get_gid()), 1, 0, 2);
        if (t == 436)
            return by_pll_type(m.get_pll_type_enum(child->get_gid()), 1, 0, 0);
        if (t == 37)
            return by_pll_type(m.get_pll_type_enum(child->get_gid()), 1, 0, -1);
        if (t == 437)
        {
            int corner = -1;
            if (m.m_rules->location(child->get_gid(), &x, &y, &sub_location))
            {
                // A corner needs both coordinates in their outer quarter. With nx = 60 and ny =
                // 48, a PLL at (5, 45) has 5 < 15 and 45 > 36, which makes it corner 3. All
                // comparisons are strict, so x = 15 or y = 36 belongs to no corner.
                if (x < nx / 4 && y < ny / 4)
                    corner = 0;
                else if (x > (3 * nx) / 4 && y < ny / 4)
                    corner = 1;
                else if (x > (3 * nx) / 4 && y > (3 * ny) / 4)
                    corner = 2;
                else if (x < nx / 4 && y > (3 * ny) / 4)
                    corner = 3;
            }
            // The message does not end the rule; the side is still worked out, so one call can
            // report both problems before it returns -1.
            if (corner < 0)
                tis_debug_printf("Cannot figure out which corner this PLL is at: x=%d, y=%d, max_x=%d, max_y=%d", x, y,
                                 nx, ny);
            int side = -1;
            // Cleared so that the message about the side does not show the PLL's position when
            // there is no parent to locate.
            x = 0;
            y = 0;
            if (parent != nullptr && m.m_rules->location(parent->get_gid(), &x, &y, &sub_location))
            {
                // One coordinate in an outer quarter is enough for a side, and the first match
                // wins. High x with low y is therefore side 1 and not 2, because the low y test
                // comes before the high x test.
                if (x < nx / 4)
                    side = 0;
                else if (y < ny / 4)
                    side = 1;
                else if (x > (3 * nx) / 4)
                    side = 2;
                else if (y > (3 * ny) / 4)
                    side = 3;
            }
            if (side < 0)
                tis_debug_printf("Cannot figure out which side this CLKPIN is at: x=%d, y=%d, max_x=%d, max_y=%d", x,
                                 y, nx, ny);
            // The side goes into the tens and the corner into the units, so corner 2 with side 3
            // gives 32. If either is unknown, there is no index.
            return corner < 0 || side < 0 ? -1 : corner + 10 * side;
        }
        return -1;
    }

    // 260 under 493: by the PLL's kind.
    int pll_feedback()
    {
        return t == 493 ? by_pll_type(m.get_pll_type_enum(child->get_gid()), 1, 0, 0) : -1;
    }

    // LAB clocks under 37: in a corner zone or not.
    int lab_clock()
    {
        if (t != 37)
            return -1;
        // A node without a location counts as outside the corner zone and gives 1. The order of
        // the tests matters, since in_corner_zone needs the x and y that the location call fills
        // in.
        return m.m_rules->location(node->get_gid(), &x, &y, &sub_location) && m.m_rules->in_corner_zone(x, y) ? 0 : 1;
    }

    // Clock-buffer inputs: by the clock network they list.
    int clock_buffer()
    {
        if (t != 215 && t != 216 && t != 448 && t != 37 && t != 493)
            return -1;
        bool global = false, quadrant = false, other = false, corner = false, periphery = false;
        // The flags start out false because get_clkbuf_in_state only ever raises them.
        m.get_clkbuf_in_state(child, &global, &quadrant, &other, &corner, &periphery);
        if (t == 215 || t == 216)
        {
            // Under 215 and 216 just the global and quadrant networks have an index; periphery and
            // other clocks stop here.
            if (!global && !quadrant)
                return -1;
            if (!m.m_rules->location(child->get_gid(), &x, &y, &sub_location))
                return -1;
            const int offset = global ? 0 : 1;
            // Each outer quarter has its own base: 0 for low x, 8 for high x, 4 for low y and 12
            // for high y, plus 1 for a quadrant clock. Both x tests come before the y tests, so a
            // quadrant clock at high x and low y gives 8 + 1 = 9. A child in the middle of the die
            // has no index.
            if (x < nx / 4)
                return 0 + offset;
            if (x > (3 * nx) / 4)
                return 8 + offset;
            if (y < ny / 4)
                return 4 + offset;
            if (y > (3 * ny) / 4)
                return 12 + offset;
            return -1;
        }
        // Folds the flags back into one network value. The flag for other needs no test, as it is
        // what remains when the first three are false.
        const TIS_GORSE_CLOCK_NETWORK network = global     ? TIS_GORSE_GLOBAL_CLOCK
                                                : quadrant ? TIS_GORSE_QUADRANT_CLOCK
                                                : periphery ? TIS_GORSE_PERIPHERY_CLOCK
                                                            : TIS_GORSE_OTHER_CLOCK;
        // The PLL type matters only to global and quadrant clocks, and not under 448; in the
        // remaining cases -1 is passed in its place. It is read from the node that drives the
        // buffer, whereas pll_clock reads it from the child.
        const bool by_pll = t != 448 && (global || quadrant);
        return TIS_GORSE_ROUTING_RULES::clock_network_index(t, network, corner,
                                                            by_pll ? m.get_pll_type_enum(node->get_gid()) : -1);
    }

    // 449 under 215 or 512: in an end row or not.
    int end_row_449()
    {
        return t == 215 || t == 512 ? end_row_rule() : -1;
    }

    // 2029 under 547: in an end row or not.
    int end_row_2029()
    {
        return t == 547 ? end_row_rule() : -1;
    }

    // Clock-control inputs under 431: by the child's sub-location.
    int clock_control()
    {
        if (t != 431)
            return -1;
        // The sub-location is used directly as the index; a child that cannot be located gives -1.
        return m.m_rules->location(child->get_gid(), &x, &y, &sub_location) ? sub_location : -1;
    }

    // A quadrant clock: by the child's quadrant.
    int quadrant_clock()
    {
        if (t != 486 && t != 495)
            return -1;
        return m.m_rules->location(child->get_gid(), &x, &y, &sub_location) ? m.m_rules->quadrant(x, y) : -1;
    }

    // Transceiver clock lines: by channel group or between quads.
    int hssi_clock_line()
    {
        // Types 560 to 565 and 576 depend on the root alone, while 552 also needs the node and the
        // child. The last argument there grows with the die: with 4 quads it is 2 * 4 - 1 = 7.
        if ((t >= 560 && t <= 565) || t == 576)
            return m.m_rules->root_channel_group(root);
        if (t == 552)
            return m.m_rules->inter_quad_index(root, node, child, 2 * m.get_num_quads() - 1);
        return -1;
    }

    // 556 and 558: by the root's channel group.
    int hssi_channel_group()
    {
        return t == 552 || t == 390 ? m.m_rules->root_channel_group(root) : -1;
    }

    // 557: by the root's channel group and the child's row.
    int hssi_channel_row()
    {
        if (t == 552)
            return m.m_rules->root_channel_group(root);
        if (t != 390)
            return -1;
        int index = m.m_rules->root_channel_group(root);
        // Two cases leave early with different meanings: a negative group index is returned as no
        // index, while a child without a location keeps its plain group index, with no shift for
        // the row.
        if (index < 0 || !m.m_rules->location(child->get_gid(), &x, &y, &sub_location))
            return index;
        // High rows shift the group by one set of quads, low rows by two and middle rows by none.
        // With 4 quads, ny = 48 and group 2, y = 40 gives 2 + 4 = 6, y = 5 gives 2 + 8 = 10 and y
        // = 20 stays 2. The limits are inclusive, so y = 36 and y = 12 are shifted too.
        if (y >= (3 * ny) / 4)
            index += m.get_num_quads();
        if (y <= ny / 4)
            index += 2 * m.get_num_quads();
        return index;
    }

    // 566: the divider's clock outputs.
    int clock_divider_output()
    {
        // Output terminals 22 and 398 share the single index 0; any other terminal has none.
        if (t == 1922 || (t >= 1927 && t <= 1930))
            return child->get_oterm_type() == 22 || child->get_oterm_type() == 398 ? 0 : -1;
        return -1;
    }

    // 1930 under 1922: by the clock divider.
    int clock_divider()
    {
        if (t == 1922 && (child->get_iterm_type() == 481 || child->get_iterm_type() == 788))
            return m.m_rules->clock_divider_index(node, child, true);
        return -1;
    }

    // RAM clocks and clock enables: by the input port.
    int ram_clock()
    {
        if (t != 225)
            return -1;
        // The indices do not follow the port order: port 7 comes first with 0, then port 6 with 1
        // and port 8 with 2.
        switch (static_cast<int>(child->get_iterm_type()))
        {
        case 6:
            return 1;
        case 7:
            return 0;
        case 8:
            return 2;
        default:
            return -1;
        }
    }

    // RAM control inputs: by the input port, offset in a mega RAM.
    int ram_control()
    {
        if (t != 225)
            return -1;
        const int port = child->get_iterm_type();
        // Stays -1 for ports outside the three groups, such as 37 and 38, which lie between the
        // first two.
        int index = -1;
        if (port == 35 || port == 36)
            index = 0;
        else if (port == 39 || port == 40)
            index = 1;
        else if (port >= 41 && port <= 44)
            index = 2;
        // A MEGA_RAM block's inputs follow the three of the other blocks; no index stays none.
        if (index >= 0 && m.m_rules->is_in_mega_ram(child->get_gid()))
            index += 3;
        // The result is 0 to 2, or 3 to 5 in a mega RAM: port 40 gives 1 in an ordinary block and
        // 1 + 3 = 4 in a mega RAM.
        return index;
    }
};

namespace
{

// The rule of each child RE type, by type.
struct GGX_IC_RULE
{
    int child_type;
    // A pointer to a member function, so a row can name any query method that takes no arguments
    // and returns an int.
    int (TIS_GGX_IC_QUERY::*rule)();
};

// A new child type needs one row, placed in ascending order. Several types can share a rule, and
// having a row does not promise an index, since the rule also looks at the node's type and may
// still return -1.
constexpr GGX_IC_RULE GGX_IC_RULES[] = {
    {194, &TIS_GGX_IC_QUERY::side_clock},
    {199, &TIS_GGX_IC_QUERY::side_clock},
    {203, &TIS_GGX_IC_QUERY::side_clock},
    {207, &TIS_GGX_IC_QUERY::side_clock},
    {231, &TIS_GGX_IC_QUERY::side_clock_2031},
    {259, &TIS_GGX_IC_QUERY::pll_clock},
    {260, &TIS_GGX_IC_QUERY::pll_feedback},
    {282, &TIS_GGX_IC_QUERY::lab_clock},
    {283, &TIS_GGX_IC_QUERY::lab_clock},
    {429, &TIS_GGX_IC_QUERY::clock_buffer},
    {449, &TIS_GGX_IC_QUERY::end_row_449},
    {486, &TIS_GGX_IC_QUERY::clock_control},
    {487, &TIS_GGX_IC_QUERY::clock_control},
    {488, &TIS_GGX_IC_QUERY::quadrant_clock},
    {494, &TIS_GGX_IC_QUERY::clock_control},
    {495, &TIS_GGX_IC_QUERY::clock_control},
    {497, &TIS_GGX_IC_QUERY::clock_buffer},
    {552, &TIS_GGX_IC_QUERY::hssi_clock_line},
    {556, &TIS_GGX_IC_QUERY::hssi_channel_group},
    {557, &TIS_GGX_IC_QUERY::hssi_channel_row},
    {558, &TIS_GGX_IC_QUERY::hssi_channel_group},
    {566, &TIS_GGX_IC_QUERY::clock_divider_output},
    {1930, &TIS_GGX_IC_QUERY::clock_divider},
    {1937, &TIS_GGX_IC_QUERY::ram_clock},
    {1938, &TIS_GGX_IC_QUERY::ram_clock},
    {1941, &TIS_GGX_IC_QUERY::ram_control},
    {1948, &TIS_GGX_IC_QUERY::ram_clock},
    {1986, &TIS_GGX_IC_QUERY::ram_control},
    {2008, &TIS_GGX_IC_QUERY::ram_clock},
    {2009, &TIS_GGX_IC_QUERY::ram_clock},
    {2014, &TIS_GGX_IC_QUERY::ram_control},
    {2029, &TIS_GGX_IC_QUERY::end_row_2029},
};

// Compares neighbouring rows at compile time. The >= rejects duplicates as well as misplaced rows:
// the binary search in get_ic_index would never reach the second of two equal types, and could
// miss types in an unsorted table.
constexpr bool ggx_ic_rules_ascend()
{
    for (std::size_t i = 1; i < std::size(GGX_IC_RULES); ++i)
        if (GGX_IC_RULES[i - 1].child_type >= GGX_IC_RULES[i].child_type)
            return false;
    return true;
}
static_assert(ggx_ic_rules_ascend(), "the IC-table rules are looked up by child type: one row per type, ascending");

}  // namespace

int TIS_GGX_INFO_MANAGER::get_ic_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                       TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child)
{
    // The rule of the child's RE type; a type without one has no IC-table index.
    if (node == nullptr || child == nullptr)
        return -1;
    // Lives for this one lookup, so positions left by a rule are not carried over to the next pair
    // of nodes.
    TIS_GGX_IC_QUERY query{*this, root, parent, node, child, node->get_re_type(), child->get_re_type(),
                           m_rules->nx(), m_rules->ny()};
    const GGX_IC_RULE* end = std::end(GGX_IC_RULES);
    // Finds the first row whose type is not below the child's. That row may belong to a larger
    // type, hence the equality test after it: child type 430 stops at the row for 449 and so gives
    // -1. Testing for the end first keeps the row past the table from being read.
    const GGX_IC_RULE* row = std::lower_bound(std::begin(GGX_IC_RULES), end, query.u,
                                              [](const GGX_IC_RULE& r, int type) { return r.child_type < type; });
    if (row == end || row->child_type != query.u)
        return -1;
    return (query.*(row->rule))();
}

DTM_ENUM TIS_GGX_INFO_MANAGER::get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* root,
                                                                TIS_RE_DELAY_TREE_NODE* parent,
                                                                TIS_RE_DELAY_TREE_NODE* node,
                                                                TIS_RE_DELAY_TREE_NODE* child)
{
    const int index = get_ic_index(root, parent, node, child);
    // The setting only chooses how the index is turned into an enumeration; the index itself is
    // the same. With the setting on, index 9 gives 396 + 9 = 405, and -1 gives 0.
    return m_fix_40nm_corner_qclk ? wiv_get_dtm_enum_for_index(index) : DTM_NODE::get_dtm_enum_for_index(index);
}

// --- Shared answers ----------------------------------------------------------------------------

void TIS_GGX_INFO_MANAGER::load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port,
                                                                    int element_index, DTM_ENUM* e1, DTM_ENUM* e2,
                                                                    DTM_NODE_ENUM* e3)
{
    TIS_GORSE_ROUTING_RULES::constant_atom_oterm_delay_enums(src, port, element_index, e1, e2, e3);
}

std::vector<DEV_ROUTING_SWITCH_ENUM>* TIS_GGX_INFO_MANAGER::get_switch_type_vector_for_re_type(CDB_RE_TYPE node_type,
                                                                                             CDB_RE_TYPE next_type)
{
    return TIS_GORSE_ROUTING_RULES::switch_types(node_type, next_type);
}

int TIS_GGX_INFO_MANAGER::get_num_fake_parasitic_wires(CDB_RE_TYPE re_type)
{
    return TIS_GORSE_ROUTING_RULES::num_fake_parasitic_wires(re_type);
}

void TIS_GGX_INFO_MANAGER::optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info)
{
    TIS_GORSE_ROUTING_RULES::modify_loads(re_type, loading_info);
}

int TIS_GGX_INFO_MANAGER::get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    // Uses the reader of TIS_HULM_INFO_MANAGER, so a change to that function also changes the
    // answer given here.
    return TIS_HULM_INFO_MANAGER::read_leim_sub_loc(leim_node);
}

int TIS_GGX_INFO_MANAGER::get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node)
{
    return TIS_GORSE_ROUTING_RULES::sec_leim_index(leim_node);
}

void TIS_GGX_INFO_MANAGER::modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE* node,
                                                              TIS_RE_DELAY_TREE_NODE* parent, float& rise, float& fall)
{
    // rise and fall are the caller's own floats, taken by reference, and are the only way a result
    // can get back, as the method returns nothing.
    m_rules->scale_by_vbb(node, parent, rise, fall);
}

DEV_ROUTING_SWITCH_ENUM TIS_GGX_INFO_MANAGER::get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst,
                                                                      DB_INPUT_PORT_TYPE port)
{
    // Sources handled here are decided by type alone, without regard to dst or port: 120 gives
    // 124, 427 gives 24, and 1916 and 2006 give 0. Every other source goes to the base class,
    // which gets all three arguments.
    if (is_io_output_type(src))
        return static_cast<DEV_ROUTING_SWITCH_ENUM>(124);
    if (src == 427)
        return static_cast<DEV_ROUTING_SWITCH_ENUM>(24);
    if (src == 1916 || src == 2006)
        return static_cast<DEV_ROUTING_SWITCH_ENUM>(0);
    return TIS_FAMILY_INFO_MANAGER::get_default_driver_type(src, dst, port);
}
