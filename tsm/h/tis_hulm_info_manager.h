// Family information manager of device-family group A (families 14, 15, 17, 47, 53 and 61): the
// circuit-simulation flows of each routing-element type, the switch lists of a few element
// types, how a routing-tree node finds its destination among a LAB line's loads, the IC-table
// index between tree nodes, the constant atom output-delay enumerations and the group's
// answers to the base's family slots.
//
// The flow table is built in the constructor (one list per CDB_RE_TYPE 0 .. 2688) and never
// changes afterwards; the switches "tis_output_no_flow_routing_elements",
// "tis_stringent_block_connectivity_checking" and "tis_hulm_add_meab_delay" are read once per
// object, "hulm_enable_proper_labline" once per process.  Missing device data and calls the
// engine must not make are fatal internal errors.
//
// Threads: construction belongs to one thread; afterwards the interconnect delay engine's
// workers query one manager at once, and nothing a query does changes it.
#pragma once

#include <memory>
#include <vector>

#include "tis_family_info_manager.h"

class OMBREL_EXPORT TIS_HULM_INFO_MANAGER : public TIS_FAMILY_INFO_MANAGER
{
public:
    // Loads the routing graph's gid data when it is not loaded ("Unable to load gid data!"
    // when that fails); the current device and its basic information are required.
    TIS_HULM_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model, bool load_routing);
    ~TIS_HULM_INFO_MANAGER() override;
    TIS_HULM_INFO_MANAGER(const TIS_HULM_INFO_MANAGER&) = delete;
    TIS_HULM_INFO_MANAGER& operator=(const TIS_HULM_INFO_MANAGER&) = delete;

    // 1770 -> 96, 1771 -> 97; any other type is a fatal internal error.
    DTM_NODE_ENUM get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type) override;
    DTM_NODE_ENUM get_power_state_from_gid(unsigned gid) const override;
    // The manager's list of the type (0 .. 2688); the caller does not change it.
    std::vector<TIS_RC_FLOW_ENUM>* get_flow_vector(CDB_RE_TYPE re_type) override;
    // The index of the load that leads to `child`; -1 for an empty loading.
    int find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                              TIS_ADVANCED_LOADING_INFO* loading_info) override;
    bool are_leim_and_input_port_matching(int load_leim, int child_leim, DEV_ROUTING_SWITCH_ENUM switch_type,
                                          DB_INPUT_PORT_TYPE port) override;
    // a is the tree's root (null in every step but one), b the parent of c (null when c is the
    // root), c the node and d its child.
    DTM_ENUM get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b,
                                              TIS_RE_DELAY_TREE_NODE* c, TIS_RE_DELAY_TREE_NODE* d) override;
    void load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port, int element_index,
                                                  DTM_ENUM* e1, DTM_ENUM* e2, DTM_NODE_ENUM* e3) override;
    std::vector<DEV_ROUTING_SWITCH_ENUM>* get_switch_type_vector_for_re_type(CDB_RE_TYPE node_type,
                                                                           CDB_RE_TYPE parent_type) override;
    int get_num_fake_parasitic_wires(CDB_RE_TYPE re_type) override;
    void optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info) override;
    void optionally_modify_driver(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info,
                                  CDB_RE_TYPE parent_type) override;
    int get_max_num_equivalent_sclk_loads() override { return 1; }
    // The leading decimal digits of the LEIM's name (as atoi reads them, clamped to int), or
    // its sub-location when the name is empty.
    int get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node) override;
    // The same reading, for the managers of other groups that share it.
    static int read_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node);
    // (last character of the name) - 'A'; 0 for an empty name.
    int get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node) override;
    void modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_NODE*, float&, float&) override {}
    // False on family 61.
    bool does_it_support_statistical_local_variation() override;

    // By the name's last character: A 74, B 77, C 80, D 83; 80 for anything else, an empty
    // name and null.
    static DEV_ROUTING_SWITCH_ENUM get_lab_driver_enum(const char* name);

protected:
    DEV_ROUTING_SWITCH_ENUM get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst, DB_INPUT_PORT_TYPE port) override;

private:
    // The location of a gid in the die (x, y, index at its place, z); false when it has none.
    bool get_gid_location(unsigned gid, int* x, int* y, int* index, int* z) const;
    int get_ic_index(TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b, TIS_RE_DELAY_TREE_NODE* c,
                     TIS_RE_DELAY_TREE_NODE* d);
    int get_dqs_pad_index(TIS_RE_DELAY_TREE_NODE* c) const;
    int get_pllbuf_index(TIS_RE_DELAY_TREE_NODE* b, TIS_RE_DELAY_TREE_NODE* d);
    int get_gid_datum(TIS_RE_DELAY_TREE_NODE* a) const;

    bool m_output_no_flow_routing_elements;
    bool m_stringent_block_connectivity_checking;
    bool m_add_meab_delay;
    std::unique_ptr<std::vector<TIS_RC_FLOW_ENUM>[]> m_flow_vector_table;
};
