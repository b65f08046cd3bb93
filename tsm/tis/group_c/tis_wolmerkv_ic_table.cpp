// IC-table index of TIS_WOLMERKV_INFO_MANAGER between a routing element and one of its loads:
// rules by the two routing-element types, their positions on the die, the clock network a clock
// buffer drives, PLL positions, transceiver channels and, for the transceiver blocks of families
// 8, 12 and 18, the simplified names of the block ports that the two elements connect.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>

#include "dbs_translator.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dev_part_manager.h"
#include "dstr_translator_enums_auto.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_gorse_routing_rules.h"
#include "tis_re_delay_tree.h"
#include "tis_wolmerkv_gid_locations.h"
#include "tis_wolmerkv_info_manager.h"

namespace
{
// Element types held as plain ints, so they compare directly with what parent_block_element
// returns and are cast to DEV_ELEMENT_ENUM where the place and route databases are asked.
constexpr int HSSI_QUAD = 403;
constexpr int HSSI_RX_PMA = 701;
constexpr int HSSI_LC_TANK = 706;
constexpr int HSSI_10G = 707;
constexpr int CLKBUFBLOCK_OUTPUT = 877;

// One row of a port table. Both names are in the form get_simplified_blc_port_name leaves behind,
// with the channel, triplet and side digits replaced by X and no bus suffix. A raw name such as
// one with CH1 in it would not match.
struct WV_PORT_PAIR
{
    const char* node_port;
    const char* child_port;
    // Index for the pair before a caller adds any offset; hssi_blc_index adds 3 to those from the
    // A and B tables for its upper channels.
    int index;
};

const WV_PORT_PAIR WV_PAIRS_A_8[] = {
    {"CHX_PLD_8G_RX_CLK_OUT", "PCS_TRIPX_CHX_PLD_8G_RX_CLK_OUT", 1},
    {"CHX_PLD_8G_TX_CLK_OUT", "PCS_TRIPX_CHX_PLD_8G_TX_CLK_OUT", 2},
    {"CHX_PLD_RX_DATA", "PCS_TRIPX_CHX_PLD_RX_DATA", 3},
};
const WV_PORT_PAIR WV_PAIRS_A_18[] = {
    {"CHX_PLD_8G_RX_CLK_OUT", "SMRT_PACK_XX_CHX_PLD_8G_RX_CLK_OUT", 1},
    {"CHX_PLD_8G_TX_CLK_OUT", "SMRT_PACK_XX_CHX_PLD_8G_TX_CLK_OUT", 2},
    {"CHX_PLD_RX_DATA", "SMRT_PACK_XX_CHX_PLD_RX_DATA", 3},
};
const WV_PORT_PAIR WV_PAIRS_B_8[] = {
    {"PCS_TRIPX_CHX_PLD_8G_PLD_RX_CLK", "CHX_PLD_8G_PLD_RX_CLK", 1},
    {"PCS_TRIPX_CHX_PLD_8G_PLD_TX_CLK", "CHX_PLD_8G_PLD_TX_CLK", 2},
    {"PCS_TRIPX_CHX_PLD_TX_DATA", "CHX_PLD_TX_DATA", 3},
};
const WV_PORT_PAIR WV_PAIRS_B_18[] = {
    {"SMRT_PACK_XX_CHX_PLD_8G_PLD_RX_CLK", "CHX_PLD_8G_PLD_RX_CLK", 1},
    {"SMRT_PACK_XX_CHX_PLD_8G_PLD_TX_CLK", "CHX_PLD_8G_PLD_TX_CLK", 2},
    {"SMRT_PACK_XX_CHX_PLD_TX_DATA", "CHX_PLD_TX_DATA", 3},
};
const WV_PORT_PAIR WV_PAIRS_C[] = {
    {"CHX_XCVRIF_RX_CLKOUT_TO_PLD", "XCVR3IF_XX_CHX_XCVRIF_RX_CLKOUT_TO_PLD", 1},
    {"CHX_XCVRIF_TX_CLKOUT_TO_PLD", "XCVR3IF_XX_CHX_XCVRIF_TX_CLKOUT_TO_PLD", 2},
    {"CHX_XCVRIF_TO_PLD", "XCVR3IF_XX_CHX_XCVRIF_TO_PLD", 3},
};
const WV_PORT_PAIR WV_PAIRS_D[] = {
    {"CHX_PMAIF_CLKOUT_TO_XCVRIF", "CHX_XCVRIF_CLKIN_FROM_PMAIF", 1},
    {"CHX_PMAIF_DATAOUT_TO_XCVRIF", "CHX_XCVRIF_DATAIN_FROM_PMAIF", 2},
};
// The clock mux on the node side decides the index, so CHX_PCLK0 and CHX_PCLK1 give the same value
// for the same mux. No row yields 3 or 4.
const WV_PORT_PAIR WV_PAIRS_E[] = {
    {"CHX_PCLK_RX_CLK_MUX_RE", "CHX_PCLK0", 1},
    {"CHX_PCLK_TX_CLK_MUX_RE", "CHX_PCLK0", 2},
    {"CHX_PCLK_RX_CLK_MUX_RE", "CHX_PCLK1", 1},
    {"CHX_PCLK_TX_CLK_MUX_RE", "CHX_PCLK1", 2},
    {"CHX_IQTXRXCLK_RX_CLK_MUX_RE", "IQTXRXCLK_RE", 5},
    {"CHX_IQTXRXCLK_TX_CLK_MUX_RE", "IQTXRXCLK_RE", 6},
    {"IQTXRXCLK_T_IN", "IQTXRXCLK_RE", 7},
    {"IQTXRXCLK_B_IN", "IQTXRXCLK_RE", 8},
};

// Takes the table by array reference, so N follows the number of rows and the loop cannot run past
// them when a row is added.
template <std::size_t N>
int wv_port_pair_index(const WV_PORT_PAIR (&pairs)[N], const std::string& node_port, const std::string& child_port)
{
    for (const WV_PORT_PAIR& pair : pairs)
        if (node_port == pair.node_port && child_port == pair.child_port)
            return pair.index;
    // An empty port name ends here too, since no table row has an empty name.
    return -1;
}

// The leading decimal digits of `text` from `at`; -1 when there are none.  Long runs saturate.
int wv_leading_number(const std::string& text, std::size_t at)
{
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return -1;
    long long value = 0;
    // The value is at most INT_MAX before each step, so value * 10 + 9 still fits in a long long
    // and the cap is applied before anything can overflow.
    for (std::size_t i = at; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    return static_cast<int>(value);
}

// Numbers two lines per six channels: channels 0 to 3 give 0, 4 and 5 give 1, 6 to 9 give 2, 10
// and 11 give 3. A missing channel (-1) gives 0, because both the division and the remainder test
// truncate toward zero.
int wv_iqtxrx_num(int channel)
{
    return 2 * (channel / 6) + (channel % 6 > 3 ? 1 : 0);
}

bool wv_is_one_of(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}
}  // namespace

// Maps indexes 0 to 91 onto the consecutive enum values 396 to 487, so index 5 becomes 401. An
// index outside that range, including the -1 that the rules return for no match, becomes 0.
DTM_ENUM TIS_WOLMERKV_INFO_MANAGER::wv_get_dtm_enum_for_index(int index)
{
    return static_cast<DTM_ENUM>(index >= 0 && index <= 91 ? 396 + index : 0);
}

// Looks in the gathered locations first and asks the die database when they are absent or do not
// hold the gid. The bits outside DYGR_GID_MASK are dropped for both lookups. Several callers
// ignore the result and rely on the values they set beforehand, so the die branch writes the
// outputs only after it has succeeded.
bool TIS_WOLMERKV_INFO_MANAGER::location_of(unsigned gid, int* x, int* y, int* z, int* element_index) const
{
    if (m_gid_locations != nullptr && m_gid_locations->find(gid & DYGR_GID_MASK, x, y, z, element_index))
        return true;
    DEV_LOCATION found;
    if (!m_device->get_die_info()->get_location(gid & DYGR_GID_MASK, found))
        return false;
    *x = found.get_data(DEV_LOCATION_X);
    *y = found.get_data(DEV_LOCATION_Y);
    *z = found.get_data(DEV_LOCATION_Z);
    *element_index = found.get_data(DEV_LOCATION_INDEX);
    return true;
}

void TIS_WOLMERKV_INFO_MANAGER::count_hssi_channels()
{
    // The RX PMA elements in index order, counted from 0; one whose parent block is a 10G PCS is
    // passed over uncounted.  The first counted element of a row gives the row its channel.
    m_hssi_channel_of_row.assign(static_cast<std::size_t>(std::max(m_place_info->get_ny(), 0)), -1);
    const auto rx_pma = static_cast<DEV_ELEMENT_ENUM>(HSSI_RX_PMA);
    const int count = m_place_info->get_num_element(rx_pma);
    int channel = 0;
    for (int i = 0; i < count; ++i)
    {
        const int gid = m_place_info->get_element_global_id(rx_pma, i);
        if (gid < 0 || m_rules->parent_block_element(static_cast<unsigned>(gid)) == HSSI_10G)
            continue;
        // The row starts at -1 so that an element without a location claims no row. It still uses
        // up a channel number below.
        int x = 0, y = -1, z = 0, element_index = 0;
        location_of(static_cast<unsigned>(gid), &x, &y, &z, &element_index);
        // Later elements of a row leave its channel alone but still advance the count: elements in
        // rows 10, 10 and 12 give row 10 channel 0 and row 12 channel 2.
        if (y >= 0 && y < static_cast<int>(m_hssi_channel_of_row.size()) && m_hssi_channel_of_row[y] == -1)
            m_hssi_channel_of_row[y] = channel;
        ++channel;
    }
}

// Goes by the row alone, so an element of another type or column gets the channel of the RX PMA in
// its row. It reads the table that count_hssi_channels fills; before that the table has no
// channels to offer and the answer is -1, as it is for a gid without a location or a row without
// an RX PMA.
int TIS_WOLMERKV_INFO_MANAGER::get_hssi_channel_num(unsigned gid)
{
    if (m_device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    if (m_device->get_basic_info() == nullptr)
        TIS_INTERNAL_ERROR("dev_basic_info != NULL");
    int x = 0, y = -1, z = 0, element_index = 0;
    if (!location_of(gid, &x, &y, &z, &element_index) || y < 0 ||
        y >= static_cast<int>(m_hssi_channel_of_row.size()))
        return -1;
    return m_hssi_channel_of_row[static_cast<std::size_t>(y)];
}

// Tests for the outermost columns and rows. Either output may be null when the caller does not
// need it, and an element in a die corner sets both to true.
void TIS_WOLMERKV_INFO_MANAGER::get_location_side(TIS_RE_DELAY_TREE_NODE* node, bool* left_or_right,
                                                  bool* bottom_or_top)
{
    int x = -1, y = -1, z = 0, element_index = 0;
    location_of(node->get_gid(), &x, &y, &z, &element_index);
    const int nx = m_place_info->get_nx();
    const int ny = m_place_info->get_ny();
    if (left_or_right != nullptr)
        *left_or_right = x == 0 || x == nx - 1;
    if (bottom_or_top != nullptr)
        *bottom_or_top = y == 0 || y == ny - 1;
}

// Classifies a clock buffer input by what the buffer drives: it finds the buffer's output near the
// input and looks at the type of that output's first fanout. The flags are only ever set to true,
// apart from corner, so the caller must clear them first. For type 610 the method returns at once
// with global set and corner left as it was.
void TIS_WOLMERKV_INFO_MANAGER::get_clkbuf_in_state(TIS_RE_DELAY_TREE_NODE* node, bool* global, bool* quadrant,
                                                    bool* other, bool* corner, bool* periphery)
{
    if (node->get_re_type() == 610)
    {
        *global = true;
        return;
    }
    int x = 0, y = 0, z = 0, element_index = 0;
    location_of(node->get_gid(), &x, &y, &z, &element_index);
    int output = -1;
    // Probes up to 50 places at the same x and y: z + 0 to z + 4, and indexes 0 to 9 at each. A
    // negative id means nothing is there, and the first hit ends both loops, so the lowest z
    // offset wins.
    for (int offset = 0; offset <= 4 && output < 0; ++offset)
        for (int i = 0; i <= 9 && output < 0; ++i)
            output = m_route_info->get_global_id(static_cast<DEV_ELEMENT_ENUM>(CLKBUFBLOCK_OUTPUT), x, y, z + offset, i);
    if (output < 0)
    {
        tis_debug_printf("CLKBUFBLOCK_INPUT x = %d", x);
        tis_debug_printf("CLKBUFBLOCK_INPUT y = %d", y);
        tis_debug_printf("CLKBUFBLOCK_INPUT z = %d", z);
        tis_debug_printf("CLKBUFBLOCK_INPUT i = %d", element_index);
        TIS_INTERNAL_ERROR("Can't find clkbufblock_out from clkbufblock_in");
    }
    const DYGR_ROUTE_ELEMENT* element = m_route_info->get_route_element(static_cast<unsigned>(output));
    if (element == nullptr || element->get_num_fanouts() == 0)
        TIS_INTERNAL_ERROR("fanout_vec.size() != 0");
    const DYGR_ROUTE_ELEMENT* first = m_route_info->get_route_element(element->get_fanout_gid(0));
    // A first fanout that cannot be looked up counts as type 0 and so falls into the default case,
    // which sets other. One case runs, so at most one of the four network flags is set.
    switch (first != nullptr ? static_cast<int>(first->get_element_type()) : 0)
    {
    case 617:
    case 621:
    case 1034:
        *global = true;
        break;
    case 618:
    case 622:
    case 1033:
        *quadrant = true;
        break;
    case 619:
    case 1025:
    case 1026:
        *periphery = true;
        break;
    default:
        *other = true;
        break;
    }
    *corner = m_rules->in_corner_zone(x, y);
}

// Rewrites the port name in place to the generic form the port tables use and hands back the
// digits it removed. "PCS_TRIP0_CH1_PLD_TX_DATA[12]" becomes "PCS_TRIPX_CHX_PLD_TX_DATA" with
// index 12, channel 1 and triplet 0. Values for parts that are not found keep what the caller
// passed in.
void TIS_WOLMERKV_INFO_MANAGER::get_simplified_blc_port_name(std::string& port, int& index, int& channel,
                                                             int& triplet)
{
    if (port.empty())
        return;
    const std::size_t open = port.rfind('[');
    const std::size_t close = port.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open + 1)
    {
        // Brackets that hold something other than a leading number give index 0, and the suffix is
        // still removed.
        const int number = wv_leading_number(port, open + 1);
        index = number < 0 ? 0 : number;
        port.erase(open);
    }
    auto digit_after = [&port](std::size_t at) {
        return at < port.size() && port[at] >= '0' && port[at] <= '9' ? port[at] - '0' : -1;
    };
    // The name is rewritten only while the value is still -1. A caller that passes a known channel
    // or triplet keeps that part of the name unsimplified, and the port tables would then not
    // match it.
    if (channel == -1)
    {
        // Steps over a "CH" that no digit follows and takes the first that has one. One digit is
        // consumed, and three characters replace three, so the rest of the name keeps its place.
        for (std::size_t at = port.find("CH"); at != std::string::npos; at = port.find("CH", at + 1))
        {
            const int d = digit_after(at + 2);
            if (d >= 0)
            {
                channel = d;
                port.replace(at, 3, "CHX");
                break;
            }
        }
    }
    if (triplet == -1)
    {
        for (std::size_t at = port.find("TRIP"); at != std::string::npos; at = port.find("TRIP", at + 1))
        {
            const int d = digit_after(at + 4);
            if (d >= 0)
            {
                triplet = d;
                port.replace(at, 5, "TRIPX");
                break;
            }
        }
    }
    // The side form below is a fallback: a triplet already known, from TRIP or from the caller,
    // leaves any _L or _R part untouched.
    if (triplet != -1)
        return;
    for (const char* side : {"_L", "_R"})
    {
        for (std::size_t at = port.find(side); at != std::string::npos; at = port.find(side, at + 1))
        {
            const int d = digit_after(at + 2);
            // The underscore after the digit is required, so the four characters replaced are
            // exactly a side and its number. "SMRT_PACK_L2_CHX_PLD_TX_DATA" becomes
            // "SMRT_PACK_XX_CHX_PLD_TX_DATA" with triplet 2; which side it was is not kept.
            if (d >= 0 && at + 3 < port.size() && port[at + 3] == '_')
            {
                triplet = d;
                port.replace(at, 4, "_XX_");
                return;
            }
        }
    }
}

// Tries the rules by element type and position first, then falls back to port names for
// transceiver blocks, and turns the resulting index into the enum. The root and parent may be null
// unless the rule chosen needs them; those rules check for themselves.
DTM_ENUM TIS_WOLMERKV_INFO_MANAGER::get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* root,
                                                                     TIS_RE_DELAY_TREE_NODE* parent,
                                                                     TIS_RE_DELAY_TREE_NODE* node,
                                                                     TIS_RE_DELAY_TREE_NODE* child)
{
    if (m_device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    if (m_device->get_basic_info() == nullptr)
        TIS_INTERNAL_ERROR("dev_basic_info != NULL");
    if (node == nullptr)
        TIS_INTERNAL_ERROR("node != NULL");
    if (child == nullptr)
        TIS_INTERNAL_ERROR("child != NULL");
    int index = ic_index(root, parent, node, child);
    const int family = static_cast<int>(m_family);
    const int t = node->get_re_type();
    const int c = child->get_re_type();
    // Limits the fallback to the type pairs that hssi_blc_index can know. That method raises an
    // internal error for family 18 on a base device it does not list, so unrelated pairs must not
    // reach it.
    if (index == -1 && (family == 8 || family == 12 || family == 18) &&
        (t == 718 || c == 718 || (t == 701 && c == 700) || (t == 709 && c == 709)))
        index = hssi_blc_index(t, c, node, child);
    return wv_get_dtm_enum_for_index(index);
}

int TIS_WOLMERKV_INFO_MANAGER::root_channel(TIS_RE_DELAY_TREE_NODE* root)
{
    if (root == nullptr)
        TIS_INTERNAL_ERROR("root != NULL");
    return get_hssi_channel_num(root->get_gid());
}

// What the IC-table rules of one pair of routing elements read: the manager, the four nodes, the
// node's and child's RE types, the family and the die's size.  Each rule is one child type's.
struct TIS_WOLMERKV_IC_QUERY
{
    // ic_index fills this struct by position, so the order of the fields from here to ny has to
    // match its initializer list.
    TIS_WOLMERKV_INFO_MANAGER& m;
    TIS_RE_DELAY_TREE_NODE* root;
    // Read by the 437 case of pll_clock alone, through pll_corner_index, which raises an error
    // when it is null.
    TIS_RE_DELAY_TREE_NODE* parent;
    TIS_RE_DELAY_TREE_NODE* node;
    TIS_RE_DELAY_TREE_NODE* child;
    int t;
    int c;
    int family;
    int nx;
    int ny;

    // The middle band runs from one quarter to three quarters, both ends included, in integer
    // arithmetic: with nx = 10 it is columns 2 to 7, with nx = 100 columns 25 to 75.
    bool middle_x(int x) const { return nx / 4 <= x && x <= (3 * nx) / 4; }
    bool middle_y(int y) const { return ny / 4 <= y && y <= (3 * ny) / 4; }
    void where(TIS_RE_DELAY_TREE_NODE* n, int* x, int* y) const
    {
        int z = 0, element_index = 0;
        *x = -1;
        *y = -1;
        m.location_of(n->get_gid(), x, y, &z, &element_index);
    }
    // An element without a location gives -1, which the rules pass on as no index.
    int element_index_of(TIS_RE_DELAY_TREE_NODE* n) const
    {
        int x = 0, y = 0, z = 0, element_index = -1;
        m.location_of(n->get_gid(), &x, &y, &z, &element_index);
        return element_index;
    }
    // Gives 1 for the left or right edge and 0 for the bottom or top edge. A die corner lies on
    // both kinds of edge and the interior on neither, so both give -1.
    int side_rule() const
    {
        bool left_or_right = false, bottom_or_top = false;
        m.get_location_side(node, &left_or_right, &bottom_or_top);
        if (left_or_right && !bottom_or_top)
            return 1;
        if (bottom_or_top && !left_or_right)
            return 0;
        return -1;
    }
    // Unlike side_rule this has an answer everywhere: 1 on the bottom or top row outside the
    // corners, otherwise 0.
    int edge_row_rule() const
    {
        bool left_or_right = false, bottom_or_top = false;
        m.get_location_side(node, &left_or_right, &bottom_or_top);
        return bottom_or_top && !left_or_right ? 1 : 0;
    }
    // Gives 0 unless the node is outside the middle band in both directions, then 1 for the left
    // half and 2 for the right. On a 100 by 100 die (10, 90) gives 1, (90, 10) gives 2 and (50,
    // 10) gives 0; low and high corners are not told apart.
    int corner_rule() const
    {
        int x = 0, y = 0;
        where(node, &x, &y);
        if (!middle_x(x) && !middle_y(y))
            return x < nx / 2 ? 1 : 2;
        return 0;
    }
    // Splits the die into two rows of three zones: middle, left and right are 0, 1 and 2 in the
    // lower half and 3, 4 and 5 in the upper. On a 100 by 100 die (80, 60) gives 3 + 2 = 5, while
    // y = 50 still belongs to the lower half.
    int six_zone_rule() const
    {
        int x = 0, y = 0;
        where(node, &x, &y);
        const int upper = y > ny / 2 ? 3 : 0;
        if (middle_x(x))
            return upper;
        return upper + (x < nx / 2 ? 1 : 2);
    }
    // Goes by the child's position, not the node's. The numbers run from low x and high y: 0
    // there, 1 at high x and high y, 2 at high x and low y, 3 at low x and low y.
    int quadrant_rule() const
    {
        int x = 0, y = 0;
        where(child, &x, &y);
        if (x < nx / 2)
            return y < ny / 2 ? 3 : 0;
        return y < ny / 2 ? 2 : 1;
    }
    // The PLL kind of get_pll_type_enum, from the gathered locations where they hold the gid.
    int pll_type(TIS_RE_DELAY_TREE_NODE* n) const
    {
        const unsigned gid = n->get_gid();
        int x = 0, y = 0, z = 0, element_index = 0;
        // A gid that carries bits outside the mask, or that was not gathered, is left to
        // get_pll_type_enum.
        if ((gid & DYGR_GID_MASK) != gid || m.m_gid_locations == nullptr ||
            !m.m_gid_locations->find(gid, &x, &y, &z, &element_index))
            return static_cast<int>(m.get_pll_type_enum(gid));
        // Kind 0 is the bottom or top row without its corners. Elsewhere the row decides: 2 in the
        // outer quarters and 1 between them, so with ny = 100 and x = 0, rows 80 and 0 give 2 and
        // row 50 gives 1.
        if ((y == 0 || y == ny - 1) && x != 0 && x != nx - 1)
            return 0;
        return y > 3 * ny / 4 || y < ny / 4 ? 2 : 1;
    }
    // Reads the number from the root's name when the name starts with the pattern, so
    // "CLKCTRL_G12" gives 12 for "CLKCTRL_G". A missing name, another prefix or no digit after the
    // prefix falls back to the child's element index.
    int clock_control_rule(const char* pattern) const
    {
        if (root == nullptr)
            TIS_INTERNAL_ERROR("root != NULL");
        const char* name = m.m_die_info->get_name(root->get_gid(), 1);
        const std::string text = name != nullptr ? name : "";
        const std::size_t length = std::char_traits<char>::length(pattern);
        if (text.compare(0, length, pattern) == 0)
        {
            const int number = wv_leading_number(text, length);
            if (number >= 0)
                return number;
        }
        return element_index_of(child);
    }
    // Truncating division: a root without a channel (-1) is in group 0.
    int channel_group_of_root() const { return m.root_channel(root) / 6; }
    int quads() const
    {
        // Families 9 and 51 use half of the element count. The result sets the stride of the
        // indexes in hssi_clock_line and hssi_channel_row, so a change here moves those indexes.
        const int count = m.m_place_info->get_num_element(static_cast<DEV_ELEMENT_ENUM>(HSSI_QUAD));
        return family == 9 || family == 51 ? count / 2 : count;
    }

    // Periphery clock inputs (193 to 208) under 232, and 231 under 1953: by the node's side.
    int side_clock() const { return t == 232 ? side_rule() : -1; }
    int side_clock_1953() const { return t == 1953 ? side_rule() : -1; }
    // A PLL's clock (259, 639): by the PLL's kind, corner or zone.
    int pll_clock() const
    {
        // The same PLL kind gets a different index under each node type. Kind 2, for example,
        // gives no index under 37, 2 under 215 and 591, and 0 under 436.
        switch (t)
        {
        case 37:
        {
            const int p = pll_type(child);
            return p == 1 ? 0 : p == 0 ? 1 : -1;
        }
        case 215:
        case 591:
        {
            const int p = pll_type(child);
            return p == 0 ? 1 : p == 1 ? 0 : p == 2 ? 2 : -1;
        }
        case 436:
        {
            const int p = pll_type(child);
            return p == 1 || p == 2 ? 0 : p == 0 ? 1 : -1;
        }
        case 437:
            return m.pll_corner_index(parent, child);
        case 821:
            // Both zone rules look at the node's position here, whereas the kinds above come from
            // the child.
            return family == 8 || family == 12 || family == 18 ? six_zone_rule() : corner_rule();
        default:
            return -1;
        }
    }
    int pll_feedback() const
    {
        if (t != 493)
            return -1;
        // Kinds 1 and 2 share index 0, as they do under type 436 in pll_clock.
        const int p = pll_type(child);
        return p == 1 || p == 2 ? 0 : p == 0 ? 1 : -1;
    }
    // LAB clocks (282, 283) under 37: corner or not.
    int lab_clock() const
    {
        if (t != 37)
            return -1;
        int x = 0, y = 0;
        where(node, &x, &y);
        return !middle_x(x) && !middle_y(y) ? 0 : 1;
    }
    int edge_row_449() const { return t == 215 || t == 512 ? edge_row_rule() : -1; }
    int clock_control_g() const { return wv_is_one_of(t, {609, 639, 799}) ? clock_control_rule("CLKCTRL_G") : -1; }
    int clock_control_r() const { return wv_is_one_of(t, {609, 639, 799}) ? clock_control_rule("CLKCTRL_R") : -1; }
    int clock_control_index() const { return wv_is_one_of(t, {609, 639, 799}) ? element_index_of(child) : -1; }
    // A quadrant clock (488): by quadrant, or by the clock regions of the detailed indexes.
    int quadrant_clock() const
    {
        if (t == 486)
        {
            if (!m.m_detailed_clock_ic_indexes)
                return quadrant_rule();
            const auto from = m.m_clk_re_gid_to_idx.find(node->get_gid() & DYGR_GID_MASK);
            if (from == m.m_clk_re_gid_to_idx.end())
                TIS_INTERNAL_ERROR("iter != m_clk_re_gid_to_idx.end()");
            const auto to = m.m_clk_re_gid_to_idx.find(child->get_gid() & DYGR_GID_MASK);
            if (to == m.m_clk_re_gid_to_idx.end())
                TIS_INTERNAL_ERROR("iter != m_clk_re_gid_to_idx.end()");
            // Packs the two region numbers into one index, 16 apart for the source region: from 2
            // to 5 gives 37. The pair 5 and 11 gives 91, the last index that
            // wv_get_dtm_enum_for_index maps to an enum of its own.
            return 16 * from->second + to->second;
        }
        return t == 495 ? quadrant_rule() : -1;
    }
    // Transceiver clock lines (552 to 558): by channel and channel group.
    int hssi_clock_line() const
    {
        if (t == 552)
        {
            if (root == nullptr)
                TIS_INTERNAL_ERROR("root != NULL");
            const int a = wv_iqtxrx_num(m.get_hssi_channel_num(node->get_gid()));
            const int b = wv_iqtxrx_num(m.get_hssi_channel_num(child->get_gid()));
            if (std::abs(a - b) != 1)
                TIS_INTERNAL_ERROR("std::abs(src_iqtxrx_num-dst_iqtxrx_num) == 1");
            // With Q quads there are 2Q line numbers and so 2Q - 1 steps between neighbours. Each
            // step is named by its lower end, and each line number of the root gets its own block
            // of steps. For Q = 2, a step from 1 to 2 with the root on channel 7 (line number 2)
            // gives 1 + 2 * 3 = 7. The check above makes sure the two ends are neighbours.
            return std::min(a, b) + wv_iqtxrx_num(m.root_channel(root)) * (2 * quads() - 1);
        }
        return (t >= 560 && t <= 565) || t == 576 ? channel_group_of_root() : -1;
    }
    int hssi_channel_group() const { return t == 552 || t == 390 ? channel_group_of_root() : -1; }
    int hssi_channel_row() const
    {
        if (t == 552)
            return channel_group_of_root();
        if (t == 390)
        {
            // The child's row picks one of three blocks of quads() indexes: the middle rows add
            // nothing, the top quarter adds one block, the bottom quarter two. With 3 quads and a
            // root on channel 8 (group 1), the index is 1, 4 or 7.
            int index = channel_group_of_root();
            int x = 0, y = 0;
            where(child, &x, &y);
            if (y >= (3 * ny) / 4)
                index += quads();
            if (y <= ny / 4)
                index += 2 * quads();
            return index;
        }
        return -1;
    }
    int clock_divider_output() const
    {
        if (t == 1922 || (t >= 1927 && t <= 1930))
            return child->get_oterm_type() == 22 || child->get_oterm_type() == 398 ? 0 : -1;
        return -1;
    }
    // Global and regional clock networks (608, 610, 799).
    int clock_network() const
    {
        // The node type selects the method: the first group goes by the network the child buffer
        // drives together with the PLL kind, the second by where child and node lie on the die.
        if (wv_is_one_of(t, {37, 448, 493, 606, 639}))
            return m.clock_network_index(t, node, child);
        if (wv_is_one_of(t, {215, 216, 591}))
            return m.clock_region_index(node, child);
        if (c == 608 && t == 799)
        {
            if (root == nullptr)
                TIS_INTERNAL_ERROR("root != NULL");
            // Under 799 it is the root that decides: roots of these two types get no index, others
            // get 0.
            return root->get_re_type() == 1944 || root->get_re_type() == 2116 ? -1 : 0;
        }
        return -1;
    }
    int corner_737() const { return t == 821 ? corner_rule() : -1; }
    int six_zone() const { return t == 821 && (family == 8 || family == 12 || family == 18) ? six_zone_rule() : -1; }
    int clock_divider() const
    {
        // The input terminal type filters the child before clock_divider_index is called, because
        // that method raises an error for a child without a channel.
        return t == 1922 && (child->get_iterm_type() == 481 || child->get_iterm_type() == 788)
                   ? m.clock_divider_index(node, child)
                   : -1;
    }
    // RAM clocks and clock enables (1937, 1938, 1948, 2008, 2009) by the input port.
    int ram_clock() const
    {
        if (t != 225)
            return -1;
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
    // RAM control inputs (1941, 1986, 2014) by the input port, offset in a mega RAM.
    int ram_control() const
    {
        if (t != 225)
            return -1;
        const int port = child->get_iterm_type();
        int index = -1;
        // Three groups of input ports give 0, 1 and 2, and the same groups inside a mega RAM give
        // 3, 4 and 5: port 39 gives 1 outside and 4 inside.
        if (port == 35 || port == 36)
            index = 0;
        else if (port == 39 || port == 40)
            index = 1;
        else if (port >= 41 && port <= 44)
            index = 2;
        return m.m_rules->is_in_mega_ram(child->get_gid() & DYGR_GID_MASK) ? index + 3 : index;
    }
    int edge_row_1969() const { return t == 547 ? edge_row_rule() : -1; }
};

namespace
{

// The rule of each child RE type, by type.
struct WV_IC_RULE
{
    int child_type;
    // Pointer to the query method that serves this child type. Each method tests the node type
    // itself and returns -1 for one it does not cover, so a row here does not promise an index.
    int (TIS_WOLMERKV_IC_QUERY::*rule)() const;
};

using IC = TIS_WOLMERKV_IC_QUERY;
// Searched by bisection in ic_index, so a new type has to go in at its sorted place. Several types
// may share one method, but a type can have just one row.
constexpr WV_IC_RULE WV_IC_RULES[] = {
    {193, &IC::side_clock},           {194, &IC::side_clock},          {195, &IC::side_clock},
    {199, &IC::side_clock},           {200, &IC::side_clock},          {203, &IC::side_clock},
    {207, &IC::side_clock},           {208, &IC::side_clock},          {231, &IC::side_clock_1953},
    {259, &IC::pll_clock},            {260, &IC::pll_feedback},        {282, &IC::lab_clock},
    {283, &IC::lab_clock},            {449, &IC::edge_row_449},        {486, &IC::clock_control_g},
    {487, &IC::clock_control_r},      {488, &IC::quadrant_clock},      {494, &IC::clock_control_index},
    {495, &IC::clock_control_index},  {552, &IC::hssi_clock_line},     {556, &IC::hssi_channel_group},
    {557, &IC::hssi_channel_row},     {558, &IC::hssi_channel_group},  {566, &IC::clock_divider_output},
    {608, &IC::clock_network},        {610, &IC::clock_network},       {639, &IC::pll_clock},
    {737, &IC::corner_737},           {799, &IC::clock_network},       {808, &IC::six_zone},
    {831, &IC::six_zone},             {1930, &IC::clock_divider},      {1937, &IC::ram_clock},
    {1938, &IC::ram_clock},           {1941, &IC::ram_control},        {1948, &IC::ram_clock},
    {1969, &IC::edge_row_1969},       {1986, &IC::ram_control},        {2008, &IC::ram_clock},
    {2009, &IC::ram_clock},           {2014, &IC::ram_control},
};

// Runs at compile time. The >= also rejects two equal neighbours, so a duplicated type fails the
// build just as a misplaced one does.
constexpr bool wv_ic_rules_ascend()
{
    for (std::size_t i = 1; i < std::size(WV_IC_RULES); ++i)
        if (WV_IC_RULES[i - 1].child_type >= WV_IC_RULES[i].child_type)
            return false;
    return true;
}
static_assert(wv_ic_rules_ascend(), "the IC-table rules are looked up by child type: one row per type, ascending");

}  // namespace

int TIS_WOLMERKV_INFO_MANAGER::ic_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                        TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child)
{
    // The rule of the child's RE type; a type without one has no IC-table index.
    const TIS_WOLMERKV_IC_QUERY query{*this,
                                      root,
                                      parent,
                                      node,
                                      child,
                                      node->get_re_type(),
                                      child->get_re_type(),
                                      static_cast<int>(m_family),
                                      m_place_info->get_nx(),
                                      m_place_info->get_ny()};
    const WV_IC_RULE* end = std::end(WV_IC_RULES);
    // Finds the first row whose type is not below the child's. For a type without a row that is
    // simply the next one up, 608 for type 600, which is why the type is compared again before the
    // rule is called.
    const WV_IC_RULE* row = std::lower_bound(std::begin(WV_IC_RULES), end, query.c,
                                             [](const WV_IC_RULE& r, int type) { return r.child_type < type; });
    if (row == end || row->child_type != query.c)
        return -1;
    return (query.*(row->rule))();
}

// Combines the corner of the child PLL (0 to 3) with the side its parent lies on (0 to 3) as
// corner + 10 * side: corner 2 with side 3 gives 32. Either one being undetermined gives -1 after
// a debug message.
int TIS_WOLMERKV_INFO_MANAGER::pll_corner_index(TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* child)
{
    if (parent == nullptr)
        TIS_INTERNAL_ERROR("parent != NULL");
    const int nx = m_place_info->get_nx();
    const int ny = m_place_info->get_ny();
    int x = 0, y = 0, z = 0, element_index = 0;
    location_of(child->get_gid(), &x, &y, &z, &element_index);
    int corner = -1;
    if (x < nx / 4 && y < ny / 4)
        corner = 0;
    else if (x > (3 * nx) / 4 && y < ny / 4)
        corner = 1;
    else if (x > (3 * nx) / 4 && y > (3 * ny) / 4)
        corner = 2;
    else if (x < nx / 4 && y > (3 * ny) / 4)
        corner = 3;
    if (corner == -1)
        tis_debug_printf("Cannot figure out which corner this PLL is at: x=%d, y=%d, max_x=%d, max_y=%d", x, y, nx, ny);
    // Reuses x and y for the parent, so the corner has to be settled and reported before this
    // point.
    location_of(parent->get_gid(), &x, &y, &z, &element_index);
    int side = -1;
    // The order of the tests settles parents near a die corner: low x wins first, then low y, then
    // high x. On a 100 by 100 die (10, 10) counts as side 0 and (90, 10) as side 1.
    if (x < nx / 4)
        side = 0;
    else if (y < ny / 4)
        side = 1;
    else if (x > (3 * nx) / 4)
        side = 2;
    else if (y > (3 * ny) / 4)
        side = 3;
    if (side == -1)
    {
        tis_debug_printf("Cannot figure out which side this CLKPIN is at: x=%d, y=%d, max_x=%d, max_y=%d", x, y, nx,
                         ny);
        return -1;
    }
    return corner == -1 ? -1 : corner + 10 * side;
}

// Index for a clock buffer input by the network its buffer drives. Detailed indexes under 639 use
// positions alone; types 448 and 606 use the network alone; the remaining node types combine the
// network with the kind of the PLL that the node is.
int TIS_WOLMERKV_INFO_MANAGER::clock_network_index(int node_type, TIS_RE_DELAY_TREE_NODE* node,
                                                   TIS_RE_DELAY_TREE_NODE* child)
{
    // All five must start false, since get_clkbuf_in_state does not clear them.
    bool global = false, quadrant = false, other = false, corner = false, periphery = false;
    get_clkbuf_in_state(child, &global, &quadrant, &other, &corner, &periphery);
    if (m_detailed_clock_ic_indexes && node_type == 639)
    {
        int cx = 0, cy = 0, nxl = 0, nyl = 0, z = 0, element_index = 0;
        location_of(child->get_gid(), &cx, &cy, &z, &element_index);
        location_of(node->get_gid(), &nxl, &nyl, &z, &element_index);
        const int nx = m_place_info->get_nx();
        const int ny = m_place_info->get_ny();
        const bool child_middle_x = nx / 4 <= cx && cx <= (3 * nx) / 4;
        const bool child_middle_y = ny / 4 <= cy && cy <= (3 * ny) / 4;
        const bool node_middle_x = nx / 4 <= nxl && nxl <= (3 * nx) / 4;
        const bool node_corner = m_rules->in_corner_zone(nxl, nyl);
        // The child's column is tested before its row, so a child in the middle of both directions
        // is treated as middle x. What is left after both tests is a child in a corner region,
        // which gets 0 wherever the node is.
        if (child_middle_x)
            return node_corner ? 1 : node_middle_x ? 8 : 4;
        if (child_middle_y)
            return node_corner ? 2 : 3;
        return 0;
    }
    if (node_type == 448 || node_type == 606)
    {
        if (global)
            return 0;
        if (quadrant)
            return 1;
        if (periphery)
            return 2;
        return -1;
    }
    if (global)
    {
        const int p = static_cast<int>(get_pll_type_enum(node->get_gid()));
        // Here corner describes the child buffer, not the PLL. It separates kind 2 into 2 and 5,
        // and since a child of type 610 leaves corner false, that child gets 5 for kind 2.
        return p == 0 ? 0 : p == 1 ? 2 : p == 2 ? (corner ? 2 : 5) : -1;
    }
    if (quadrant)
    {
        const int p = static_cast<int>(get_pll_type_enum(node->get_gid()));
        return p == 0 ? 1 : p == 1 ? 3 : p == 2 ? 5 : -1;
    }
    if (periphery)
        return -1;
    return other ? 4 : -1;
}

// Index by the die regions of the child buffer and the node, for buffers that drive a global or
// quadrant network; other buffers have none.
int TIS_WOLMERKV_INFO_MANAGER::clock_region_index(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child)
{
    bool global = false, quadrant = false, other = false, corner = false, periphery = false;
    get_clkbuf_in_state(child, &global, &quadrant, &other, &corner, &periphery);
    if (!global && !quadrant)
        return -1;
    const int nx = m_place_info->get_nx();
    const int ny = m_place_info->get_ny();
    int x = 0, y = 0, xn = 0, yn = 0, z = 0, element_index = 0;
    location_of(child->get_gid(), &x, &y, &z, &element_index);
    location_of(node->get_gid(), &xn, &yn, &z, &element_index);
    if (m_detailed_clock_ic_indexes)
    {
        // The detailed numbers run round the die from the corner at low x and high y: 0 to 3 down
        // the low x side, 4 and 5 along low y, 6 to 9 up the high x side, 10 and 11 back along
        // high y. The node's position picks between the two numbers in the middle of a side. A
        // child in the centre is numbered with the low y side.
        if (x < nx / 4)
            return y > (3 * ny) / 4 ? 0 : y < ny / 4 ? 3 : yn > (3 * ny) / 4 ? 1 : 2;
        if (x > (3 * nx) / 4)
            return y > (3 * ny) / 4 ? 9 : y < ny / 4 ? 6 : yn > (3 * ny) / 4 ? 8 : 7;
        if (y > (3 * ny) / 4)
            return xn < nx / 2 ? 11 : 10;
        return xn >= nx / 2 ? 5 : 4;
    }
    // Without detailed indexes each side has an even index for a global buffer and the next odd
    // one for a quadrant buffer. The x tests come first, so corner buffers go with the left or
    // right side, and a buffer in the centre has no index.
    if (x < nx / 4)
        return global ? 0 : 1;
    if (x > (3 * nx) / 4)
        return global ? 8 : 9;
    if (y < ny / 4)
        return global ? 4 : 5;
    if (y > (3 * ny) / 4)
        return global ? 12 : 13;
    return -1;
}

// Derives the index from how many channels lie between the child and the clock divider that feeds
// it. For a node in an LC tank the distance is the index itself; otherwise an offset is added that
// depends on the divider's place in its group of six and on the direction.
int TIS_WOLMERKV_INFO_MANAGER::clock_divider_index(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child)
{
    const int tx = get_hssi_channel_num(child->get_gid());
    if (tx == -1)
        TIS_INTERNAL_ERROR("tx_pma_channel != -1");
    const int group = tx / 6;
    if (m_rules->parent_block_element(node->get_gid()) == HSSI_LC_TANK)
    {
        int x = 0, y = 0, z = 0, element_index = 0;
        location_of(node->get_gid(), &x, &y, &z, &element_index);
        const int tanks = m_place_info->get_num_element(static_cast<DEV_ELEMENT_ENUM>(HSSI_LC_TANK));
        // Goes through the first half of the tanks by index and matches the node's tank by row, so
        // k serves as the tank's group number. Tanks without an id or a location are passed over.
        for (int k = 0; k < tanks / 2; ++k)
        {
            const int tank = m_place_info->get_element_global_id(static_cast<DEV_ELEMENT_ENUM>(HSSI_LC_TANK), k);
            int tx_ = 0, ty = -1, tz = 0, ti = 0;
            if (tank < 0 || !location_of(static_cast<unsigned>(tank), &tx_, &ty, &tz, &ti) || ty != y)
                continue;
            // The distance is measured from the group boundary the clock crosses first. With k =
            // 0, a child on channel 13 is in group 2, beyond the tank, so it counts from channel 6
            // and gives 7; a child on channel 3 counts from channel 5 and gives 2.
            const int divider = group > k ? 6 * (k + 1) : 6 * k + 5;
            return std::abs(tx - divider);
        }
        // When no tank shares the node's row this is reported, and the channel of the node's own
        // row is tried instead.
        TIS_INTERNAL_ERROR_NON_FATAL("clock_divider_channel != -1");
    }
    const int divider = get_hssi_channel_num(node->get_gid());
    if (divider == -1)
        TIS_INTERNAL_ERROR("clock_divider_channel != -1");
    if (tx == divider)
        return -1;
    const int distance = std::abs(tx - divider);
    // Only places 3 and 2 in a group of six have indexes, with the offsets for the two directions
    // swapped. Divider 9 gives 20 for channel 12 and 39 for channel 7; divider 8 gives 41 for
    // channel 12 and 18 for channel 7.
    if (divider % 6 == 3)
        return distance + (tx >= divider ? 17 : 37);
    if (divider % 6 == 2)
        return distance + (tx >= divider ? 37 : 17);
    return -1;
}

// Reads the block port name of both elements, strips the channel and triplet digits, and uses the
// names and digits to pick an index for the type pair. The family and base device decide which
// channels count as upper and so use the second set of indexes.
int TIS_WOLMERKV_INFO_MANAGER::hssi_blc_index(int node_type, int child_type, TIS_RE_DELAY_TREE_NODE* node,
                                              TIS_RE_DELAY_TREE_NODE* child)
{
    if (m_device->get_die_info() == nullptr)
        TIS_INTERNAL_ERROR("die_info != NULL");
    if (m_die_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_die_info != NULL");
    if (m_route_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_route_info != NULL");
    const int base = base_device();
    // Gives an empty name when the element or its block identifiers cannot be found. An empty name
    // yields no digits and matches no port table row.
    auto port_of = [this](TIS_RE_DELAY_TREE_NODE* n) {
        std::string port;
        const DYGR_ROUTE_ELEMENT* element = m_route_info->get_route_element(n->get_gid());
        if (element == nullptr)
            return port;
        DEV_ELEMENT_ENUM block = static_cast<DEV_ELEMENT_ENUM>(0);
        std::string block_name;
        if (!m_route_info->get_blc_identifiers(element->get_element_type(), element->get_element_index(), &block,
                                               &block_name, &port))
            port.clear();
        return port;
    };
    std::string node_port = port_of(node);
    std::string child_port = port_of(child);
    // Printed before the names are simplified, so the debug line shows the ports with their real
    // channel and triplet numbers.
    if (m_print_blc_node_name)
        tis_debug_printf("###BLC_NODE,SRC,%s,%s,DST,%s,%s,",
                         DBS_TRANSLATOR::get_debug_string_name(node->get_re_type()).c_str(), node_port.c_str(),
                         DBS_TRANSLATOR::get_debug_string_name(child->get_re_type()).c_str(), child_port.c_str());
    // The -1 values are needed as input, because get_simplified_blc_port_name replaces a digit
    // only while its value is still -1. Names starting with d belong to the node, those with l to
    // the child.
    int di = -1, dc = -1, dt = -1, li = -1, lc = -1, lt = -1;
    get_simplified_blc_port_name(node_port, di, dc, dt);
    get_simplified_blc_port_name(child_port, li, lc, lt);
    // One end with both a triplet and a channel is enough, since the other end may be a plain
    // clock element whose name carries neither.
    const bool paired = (dt != -1 && dc != -1) || (lt != -1 && lc != -1);
    const int family = static_cast<int>(m_family);
    auto channel_1_or_2 = [](int channel) { return channel == 1 || channel == 2; };
    // Stays false for family 12, which has no branch below.
    bool upper = false;
    if (family == 8)
    {
        upper = (dt == 0 && channel_1_or_2(dc)) || (lt == 0 && channel_1_or_2(lc));
    }
    else if (family == 18)
    {
        // On these base devices the channel alone decides. On the next group the triplet must also
        // be 0 or 2, so channel 1 of triplet 1 is upper here and not there.
        if (base == 216 || base == 222 || base == 271)
            upper = channel_1_or_2(dc) || channel_1_or_2(lc);
        else if (base == 213 || base == 233 || base == 241 || base == 251)
            upper = ((dt == 0 || dt == 2) && channel_1_or_2(dc)) || ((lt == 0 || lt == 2) && channel_1_or_2(lc));
        else
        {
            const auto device = static_cast<DEV_DEVICE_ENUM>(base);
            char text[160];
            std::snprintf(text, sizeof(text), "ZENNOCKV HSSI BLC Based Timing Model: %s is not supported base device",
                          dstr_is_valid_dev_device_enum(device) ? dstr_get_debug_string(device) : "");
            TIS_INTERNAL_ERROR_NON_FATAL(text);
            TIS_INTERNAL_ERROR("family == DEV_FAMILY_CORVASH");
        }
    }
    // Shifts to the second set of indexes: the clock pairs go from 1 to 2, the A and B table
    // indexes from 1, 2, 3 to 4, 5, 6.
    const int up = upper ? 1 : 0;
    if ((node_type == 448 || node_type == 606) && child_type == 718)
        return paired ? 1 + up : -1;
    if (node_type == 718 && (child_type == 47 || child_type == 608))
        return paired ? 1 + up : -1;
    if (node_type == 692 && child_type == 718)
    {
        // Family 12 has no table for this pair, so it gets no index.
        const int index = family == 8    ? wv_port_pair_index(WV_PAIRS_A_8, node_port, child_port)
                          : family == 18 ? wv_port_pair_index(WV_PAIRS_A_18, node_port, child_port)
                                         : -1;
        // The test for -1 has to come before the shift, or an unmatched pair in an upper channel
        // would turn into index 2.
        return index == -1 ? -1 : index + 3 * up;
    }
    if (node_type == 718 && child_type == 692)
    {
        const int index = family == 8    ? wv_port_pair_index(WV_PAIRS_B_8, node_port, child_port)
                          : family == 18 ? wv_port_pair_index(WV_PAIRS_B_18, node_port, child_port)
                                         : -1;
        return index == -1 ? -1 : index + 3 * up;
    }
    if (node_type == 700 && child_type == 718)
        return wv_port_pair_index(WV_PAIRS_C, node_port, child_port);
    if (node_type == 701 && child_type == 700)
        return wv_port_pair_index(WV_PAIRS_D, node_port, child_port);
    if (node_type == 709 && child_type == 709)
        return wv_port_pair_index(WV_PAIRS_E, node_port, child_port);
    // Either clock on the node side may meet either one on the child side; all four combinations
    // share index 1.
    if (node_type == 709 && child_type == 718)
        return (node_port == "CHX_PCLK0" || node_port == "CHX_PCLK1") &&
                       (child_port == "PCLK0_TRIPX_CHX" || child_port == "PCLK1_TRIPX_CHX")
                   ? 1
                   : -1;
    return -1;
}
