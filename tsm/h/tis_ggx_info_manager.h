// Routing physics of device families 7, 45 and 54 for the interconnect delay engine.  It answers
// what TIS_GORSE_INFO_MANAGER answers for family 55, with its own flow table, IC-table rules,
// default drivers and side of a tree node; see tis_gorse_info_manager.h for the common parts.
//
// Besides the switches of the family-55 manager it reads, per object, "tis_enable_40nm_hseg_vseg_
// minmax", "tis_fix_40nm_pclk_inversion", "tis_fix_40nm_corner_qclk" and
// "tis_fix_40nm_mac_meab_mram_sec_input" (all off by default), and its own once-per-process
// "tis_lump_labclk_delay_to_ff".
//
// Threads: construction belongs to one thread; afterwards the engine's workers query one manager
// at once, and nothing a query does changes it.
#pragma once

#include <memory>
#include <vector>

#include "tis_family_info_manager.h"

class TIS_GORSE_ROUTING_RULES;

struct TIS_GGX_IC_QUERY;

class OMBREL_EXPORT TIS_GGX_INFO_MANAGER : public TIS_FAMILY_INFO_MANAGER
{
public:
    TIS_GGX_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model, bool load_routing);
    ~TIS_GGX_INFO_MANAGER() override;
    TIS_GGX_INFO_MANAGER(const TIS_GGX_INFO_MANAGER&) = delete;
    TIS_GGX_INFO_MANAGER& operator=(const TIS_GGX_INFO_MANAGER&) = delete;

    // 96 for 1909, 1942, 1946, 1949, 1998, 2015; 97 for 1910, 1947, 1999; others fatal.
    DTM_NODE_ENUM get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type) override;
    DTM_NODE_ENUM get_power_state_from_gid(unsigned gid) const override;
    std::vector<TIS_RC_FLOW_ENUM>* get_flow_vector(CDB_RE_TYPE re_type) override;
    int find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                              TIS_ADVANCED_LOADING_INFO* loading_info) override;
    bool are_leim_and_input_port_matching(int leim_index, int sub_location, DEV_ROUTING_SWITCH_ENUM switch_type,
                                          DB_INPUT_PORT_TYPE port) override;
    DTM_ENUM get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                              TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child) override;
    void load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port, int element_index,
                                                  DTM_ENUM* e1, DTM_ENUM* e2, DTM_NODE_ENUM* e3) override;
    std::vector<DEV_ROUTING_SWITCH_ENUM>* get_switch_type_vector_for_re_type(CDB_RE_TYPE node_type,
                                                                           CDB_RE_TYPE next_type) override;
    int get_num_fake_parasitic_wires(CDB_RE_TYPE re_type) override;
    void optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info) override;
    int get_max_num_equivalent_sclk_loads() override { return 6; }
    int get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node) override;
    int get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node) override;
    void modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                            float& rise, float& fall) override;
    bool does_it_support_statistical_local_variation() override { return true; }
    // 46 in the first or last column, else 47 in the bottom or top row, else 0.
    DTM_NODE_ENUM get_dtm_node_enum_from_node(TIS_RE_DELAY_TREE_NODE* node) override;

    int get_hssi_channel_num(unsigned gid);

protected:
    DEV_ROUTING_SWITCH_ENUM get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst, DB_INPUT_PORT_TYPE port) override;

    // The node's location and the grid; each pointer may be null.
    void get_location(TIS_RE_DELAY_TREE_NODE* node, int* x, int* y, int* nx, int* ny);
    // In the first or last column / in the bottom or top row; each pointer may be null.
    void get_location_side(TIS_RE_DELAY_TREE_NODE* node, bool* left_or_right, bool* bottom_or_top);
    // The clock network feeding a clock-buffer input: type 497 sets only `global`; otherwise one
    // of the four network flags is set and `corner` tells whether the node lies in a corner zone.
    void get_clkbuf_in_state(TIS_RE_DELAY_TREE_NODE* node, bool* global, bool* quadrant, bool* other, bool* corner,
                             bool* periphery);
    // 396 + index for 0 .. 87, 0 otherwise.
    static DTM_ENUM wiv_get_dtm_enum_for_index(int index);

private:
    // The IC-table rules of get_ic_index read the manager's routing rules and PLL kinds.
    friend struct TIS_GGX_IC_QUERY;
    int get_ic_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* node,
                     TIS_RE_DELAY_TREE_NODE* child);
    // Quads counted by the inter-quad and row rules: halved on families 7 and 54.
    int get_num_quads() const;

    bool m_output_no_flow_routing_elements;
    bool m_stringent_block_connectivity_checking;
    bool m_enable_40nm_hseg_vseg_minmax;
    bool m_fix_40nm_pclk_inversion;
    bool m_fix_40nm_corner_qclk;
    bool m_fix_40nm_mac_meab_mram_sec_input;
    std::unique_ptr<std::vector<TIS_RC_FLOW_ENUM>[]> m_flow_vector_table;
    std::unique_ptr<TIS_GORSE_ROUTING_RULES> m_rules;
};
