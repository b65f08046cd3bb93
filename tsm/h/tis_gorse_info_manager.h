// Routing physics of device family 55 for the interconnect delay engine: the circuit-simulation
// flows of each routing-element type, which of a driver's loads leads to a tree child, the
// IC-table index between two tree nodes, the switch lists of the composite clock elements, the
// fake parasitic wires, and the body-bias (VBB) scaling of a delay.
//
// Everything comes from tables compiled in, the current device's routing and placement graph and
// the timing model's root node.  The flow table is built in the constructor (one list per
// CDB_RE_TYPE 0 .. 2688) and never changes; "tis_output_no_flow_routing_elements" and
// "tis_stringent_block_connectivity_checking" are read per object, "tis_lump_labclk_delay_to_ff"
// once per process on the first construction and "gorse_enable_proper_labline" once per process
// on the first destination search (function-local statics, safe under concurrent first use).
// Broken invariants of the suite's device data are fatal internal errors.
//
// Threads: construction belongs to one thread; afterwards the engine's workers query one manager
// at once, and nothing a query does changes it.
#pragma once

#include <memory>
#include <vector>

#include "tis_family_info_manager.h"

class TIS_GORSE_ROUTING_RULES;

class OMBREL_EXPORT TIS_GORSE_INFO_MANAGER : public TIS_FAMILY_INFO_MANAGER
{
public:
    // Loads the routing graph's gid data when it is not loaded.
    TIS_GORSE_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model,
                           bool load_routing);
    ~TIS_GORSE_INFO_MANAGER() override;
    TIS_GORSE_INFO_MANAGER(const TIS_GORSE_INFO_MANAGER&) = delete;
    TIS_GORSE_INFO_MANAGER& operator=(const TIS_GORSE_INFO_MANAGER&) = delete;

    // 96 for 1909, 1942, 1998, 2015; 97 for 1910, 1999; any other type is a fatal internal error.
    DTM_NODE_ENUM get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type) override;
    DTM_NODE_ENUM get_power_state_from_gid(unsigned gid) const override;
    // The manager's list of the type (0 .. 2688, else a fatal internal error).
    std::vector<TIS_RC_FLOW_ENUM>* get_flow_vector(CDB_RE_TYPE re_type) override;
    // The index of the load that leads to `child`: count - 1 when none qualifies, -1 without loads.
    int find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                              TIS_ADVANCED_LOADING_INFO* loading_info) override;
    bool are_leim_and_input_port_matching(int leim_index, int sub_location, DEV_ROUTING_SWITCH_ENUM switch_type,
                                          DB_INPUT_PORT_TYPE port) override;
    // root is the tree's root (null in every IC-table step but the min/max one), parent the
    // node's parent, child the node's child; -1 (as an enumeration) for a pair without a rule.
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
    // (last character of the name) - 'A'; 0 for an empty name.
    int get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node) override;
    // Scales both delays by the timing model's low-power factors; nothing for families other
    // than 32 and 33.
    void modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                            float& rise, float& fall) override;
    bool does_it_support_statistical_local_variation() override { return true; }
    DTM_NODE_ENUM get_dtm_node_enum_from_node(TIS_RE_DELAY_TREE_NODE*) override { return DTM_NODE_NONE; }

    // The transceiver channel of a gid, numbered from the bottom of the device up; -1 when no
    // RX PMA element lies at its row.
    int get_hssi_channel_num(unsigned gid);

protected:
    DEV_ROUTING_SWITCH_ENUM get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst, DB_INPUT_PORT_TYPE port) override;

private:
    int get_ic_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child);

    bool m_output_no_flow_routing_elements;
    bool m_stringent_block_connectivity_checking;
    std::unique_ptr<std::vector<TIS_RC_FLOW_ENUM>[]> m_flow_vector_table;
    std::unique_ptr<TIS_GORSE_ROUTING_RULES> m_rules;
};
