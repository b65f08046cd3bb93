// What the two group-B information managers (TIS_GORSE_INFO_MANAGER, TIS_GGX_INFO_MANAGER)
// answer alike: positions on the die, transceiver channel numbers, the clock-network and
// transceiver rules of the IC-table index, the destination-load search, the LEIM port matching,
// the body-bias scaling, the flow table's construction and the small fixed answers.
#pragma once

#include <memory>
#include <vector>

#include "tis_family_info_manager.h"
#include "tis_gorse_info_manager_tables.h"

class DEV_DEVICE;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_INFO;
class TIS_ADVANCED_LOADING_INFO;
class TIS_RE_DELAY_TREE_NODE;

// The switches a flow table depends on.
struct TIS_GORSE_FLOW_SWITCHES
{
    bool lump_labclk_delay_to_ff = false;
    bool enable_minmax_nlspc = false;
    bool fix_pclk_inversion = false;
    bool fix_mac_sec_input = false;
};

// The clock network a clock-buffer input belongs to.
enum TIS_GORSE_CLOCK_NETWORK : int
{
    TIS_GORSE_GLOBAL_CLOCK,
    TIS_GORSE_QUADRANT_CLOCK,
    TIS_GORSE_PERIPHERY_CLOCK,
    TIS_GORSE_OTHER_CLOCK
};

class TIS_GORSE_ROUTING_RULES
{
public:
    TIS_GORSE_ROUTING_RULES(const DEV_DEVICE* device, const DYGR_PLACE_INFO* place_info,
                            const DYGR_ROUTE_INFO* route_info, const DTM_NODE* root, int family,
                            bool keeps_vbb_delays);

    // One list per routing-element type 0 .. 2688; unlisted types get 7, 6, 26 (and a trace
    // naming the type when `trace_defaults` is on).
    static std::unique_ptr<std::vector<TIS_RC_FLOW_ENUM>[]> build_flow_table(const TIS_GORSE_FLOW_ROW* rows,
                                                                             std::size_t count,
                                                                             const TIS_GORSE_FLOW_SWITCHES& switches,
                                                                             bool trace_defaults);
    // The list of a type; a type outside 0 .. 2688 is a fatal internal error.
    static std::vector<TIS_RC_FLOW_ENUM>* flow_vector(std::vector<TIS_RC_FLOW_ENUM>* table, CDB_RE_TYPE re_type);
    // Loads the gid data of the routing graph when it is not loaded.
    static void load_gid_data(DYGR_DIE_INFO* die_info);

    // --- Positions ---------------------------------------------------------------------------
    // Location (x, y, sub-location) of a gid; false when it has none.
    bool location(unsigned gid, int* x, int* y, int* sub_location) const;
    int nx() const;
    int ny() const;
    // (y > 3ny/4 or y < ny/4) and (x > 3nx/4 or x < nx/4).
    bool in_corner_zone(int x, int y) const;
    // 0 lower left, 1 lower right, 2 upper right, 3 upper left (halves of the grid).
    int quadrant(int x, int y) const;
    // The element kind of the placement block at a gid, or of the placement parent of a gid;
    // 0 when there is none.
    int block_element(int gid) const;
    int parent_block_element(unsigned gid) const;
    // Whether a MEGA_RAM block lies at the gid's location.
    bool is_in_mega_ram(unsigned gid) const;

    // --- Transceivers ------------------------------------------------------------------------
    int hssi_channel_num(unsigned gid) const;
    // 2 (c / 6), plus 1 when c mod 6 > 3.
    static int iqtxrx_num(int channel);
    // The channel of the tree's root / 6; -1 without a root.
    int root_channel_group(TIS_RE_DELAY_TREE_NODE* root) const;
    // Between two quads: (iqtxrx of the root's channel) q + the smaller iqtxrx of node and child.
    int inter_quad_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                         int q) const;
    // Clock divider (child) fed by a transmit clock line (node); `by_divider_position` picks the
    // rule of families 7, 45 and 54.
    int clock_divider_index(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                            bool by_divider_position) const;

    // --- Clock networks ----------------------------------------------------------------------
    // The network of a clock-buffer input (child type 429 or 497) and whether it lies in a corner
    // zone (never for 497).
    TIS_GORSE_CLOCK_NETWORK clock_network(TIS_RE_DELAY_TREE_NODE* child, bool* corner) const;
    // The network rule under node types 448, 37 and 493, `pll_type` the node's PLL position.
    static int clock_network_index(int node_type, TIS_GORSE_CLOCK_NETWORK network, bool corner, int pll_type);

    // --- Loads -------------------------------------------------------------------------------
    static bool leim_and_input_port_matching(int leim_index, int sub_location, DEV_ROUTING_SWITCH_ENUM switch_type,
                                             DB_INPUT_PORT_TYPE port);
    int find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                              TIS_ADVANCED_LOADING_INFO* loading_info, bool leim_driver, bool stringent) const;
    static void modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info);
    static std::vector<DEV_ROUTING_SWITCH_ENUM>* switch_types(CDB_RE_TYPE node_type, CDB_RE_TYPE next_type);
    static int num_fake_parasitic_wires(CDB_RE_TYPE re_type);
    static void constant_atom_oterm_delay_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port, int element_index,
                                                DTM_ENUM* e1, DTM_ENUM* e2, DTM_NODE_ENUM* e3);
    static int sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node);

    // --- Body bias ---------------------------------------------------------------------------
    void scale_by_vbb(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent, float& rise, float& fall) const;

private:
    const DEV_DEVICE* m_device;
    const DYGR_PLACE_INFO* m_place_info;
    const DYGR_ROUTE_INFO* m_route_info;
    const DTM_NODE* m_root;
    int m_family;
    bool m_keeps_vbb_delays;
};
