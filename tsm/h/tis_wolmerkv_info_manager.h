// Routing physics of device-family group C (families 8, 9, 12, 18 and 51) for the interconnect
// delay engine: the circuit-simulation flows of each routing-element type, which of a driver's
// loads leads to a tree child, the IC-table index between two tree nodes, the IP-to-IP delays of
// the elements at the boundary of hard IP blocks, the switch lists of the composite clock
// elements, the fake parasitic wires and the clock-region index of each clock line.
//
// The IP-to-IP delays come from the die's micro-tnodes DAG of the I/O process models, read at
// construction when the fifth constructor argument asks for it; without a DAG every IP-to-IP
// query answers -1 four times.  The flow table (one list per CDB_RE_TYPE 0 .. 2688) and the DAG
// are shared by a manager and its copies and freed by the last of them.
//
// Switches: "tis_output_no_flow_routing_elements", "tis_stringent_block_connectivity_checking",
// "tis_enable_local_clock_routing_delay_annotation_from_ibuf",
// "tis_print_blc_node_name_during_re_delay_annotation", "tis_use_pwl_waveform_modeling" (family
// 18) and the two dump switches are read per object; "tis_dump_ip_to_ip_delays" once per process
// on the first IP-to-IP query; the core-to-periphery switches come from tis_get_load_switches().
//
// Threads: construction, copy and destruction belong to one thread.  Afterwards the engine's
// workers query one manager at once: every query reads tables complete after construction (the
// die locations of the gids among them), except the HMC crossing cache, a concurrent table filled
// on first need from the chip entry's routing netlist, so that an answer never depends on the
// order of the queries.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tis_family_info_manager.h"

enum DEV_SPEED_ENUM : int;

class SIN_MICRO_TNODES_DAG;
class SIN_MICRO_TNODES_TREE;
class TIS_GORSE_ROUTING_RULES;
class TIS_WOLMERKV_GID_LOCATIONS;
struct TIS_WOLMERKV_HMC_CROSSINGS;
struct TIS_WOLMERKV_IP_QUERY;
struct TIS_WOLMERKV_IC_QUERY;

class OMBREL_EXPORT TIS_WOLMERKV_INFO_MANAGER : public TIS_FAMILY_INFO_MANAGER
{
public:
    // `load_ip_to_ip_data`: read the DAG and build the flow table (every caller passes true).
    TIS_WOLMERKV_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model,
                              bool load_routing, bool load_ip_to_ip_data);
    // A copy shares the flow table and the DAG and has its own crossing cache and clock map.
    TIS_WOLMERKV_INFO_MANAGER(const TIS_WOLMERKV_INFO_MANAGER& other);
    TIS_WOLMERKV_INFO_MANAGER& operator=(const TIS_WOLMERKV_INFO_MANAGER& other);
    ~TIS_WOLMERKV_INFO_MANAGER() override;

    // 96 for the LUT outputs, 97 for the other LE outputs; any other type: a non-fatal internal
    // error and 97.
    DTM_NODE_ENUM get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type) override;
    DTM_NODE_ENUM get_power_state_from_gid(unsigned gid) const override;
    // The manager's list of the type (0 .. 2688, else a fatal internal error).  Without a flow
    // table (the fifth constructor argument false) every type is a fatal internal error.
    std::vector<TIS_RC_FLOW_ENUM>* get_flow_vector(CDB_RE_TYPE re_type) override;
    // The index of the load that leads to `child`: count - 1 when none qualifies, -1 without loads.
    int find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                              TIS_ADVANCED_LOADING_INFO* loading_info) override;
    bool are_leim_and_input_port_matching(int leim_index, int sub_location, DEV_ROUTING_SWITCH_ENUM switch_type,
                                          DB_INPUT_PORT_TYPE port) override;
    // root is the tree's root (null in every IC-table step but the min/max one); DTM_ENUM 396 + k
    // for table k (0 .. 91), 0 for no table.
    DTM_ENUM get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                              TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child) override;
    void annotate_ip_to_ip_delays(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                  TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children) override;
    // The rise delay (seconds) of `re_gid` reached from `fanin_gid`; -1 when it has none.
    double get_ip_to_ip_delay(unsigned re_gid, unsigned fanin_gid) override;
    void load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port, int element_index,
                                                  DTM_ENUM* e1, DTM_ENUM* e2, DTM_NODE_ENUM* e3) override;
    std::vector<DEV_ROUTING_SWITCH_ENUM>* get_switch_type_vector_for_re_type(CDB_RE_TYPE node_type,
                                                                           CDB_RE_TYPE next_type) override;
    int get_num_fake_parasitic_wires(CDB_RE_TYPE re_type) override;
    void optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info) override;
    void optionally_modify_driver(CDB_RE_TYPE, TIS_ADVANCED_LOADING_INFO*, CDB_RE_TYPE) override {}
    int get_max_num_equivalent_sclk_loads() override { return 6; }
    int get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node) override;
    // (last character of the name) - 'A'; 0 for an empty name.
    int get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node) override;
    // Group C keeps its delays (the base's family flag is set for every group-C family).
    void modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                            float& rise, float& fall) override;
    bool does_it_support_statistical_local_variation() override { return true; }
    // 46 on the left or right column, 47 on the bottom or top row, else 0.
    DTM_NODE_ENUM get_dtm_node_enum_from_node(TIS_RE_DELAY_TREE_NODE* node) override;

    // --- IP-to-IP delays ----------------------------------------------------------------------
    // "<block name>|<port>" of the element's IP port; false (name untouched) when it has none.
    virtual bool get_ip_name(const DYGR_ROUTE_ELEMENT* re, std::string& name);
    virtual bool get_ip_name(TIS_RE_DELAY_TREE_NODE* node, std::string& name);
    // "<a>|<b>": with elements when either has a name ("NA" for the other), with tree nodes when
    // both have one.
    virtual bool get_ip_to_ip_name(const DYGR_ROUTE_ELEMENT* a, const DYGR_ROUTE_ELEMENT* b, std::string& name);
    virtual bool get_ip_to_ip_name(TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b, std::string& name);
    bool device_is_supported_for_ip_to_ip_delay_calculation(const DEV_DEVICE* device) const;
    bool device_is_supported_for_multi_corner_ip_to_ip_delay_calculation(const DEV_DEVICE* device) const;
    // The four delays (seconds) of `re_gid` reached from `fanin_gid` (-1: no fan-in element);
    // all -1 when the element has no IP-to-IP delay or the manager holds no DAG.
    void get_ip_to_ip_delay(unsigned re_gid, unsigned fanin_gid, double& rise, double& fall, double& min_rise,
                            double& min_fall);
    // Adds the delays of `node` reached from `parent` to the transient nodes of node's children.
    void annotate_ioreg_core_ip_to_ip_delays(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                             TIS_RE_DELAY_TREE_NODE* node,
                                             TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    bool has_micro_tnodes_dag() const { return m_micro_tnodes_dag != nullptr; }

    // The transceiver channel of a gid, numbered from the bottom of the device up; -1 when no
    // RX PMA element lies at its row.
    int get_hssi_channel_num(unsigned gid);

protected:
    DEV_ROUTING_SWITCH_ENUM get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst, DB_INPUT_PORT_TYPE port) override;
    // Fills the clock-region index of every spine clock and global clock line.
    virtual void preprocess_clks();
    // "torvane_clock_ip_names.dump" and "tis_hssi_ip_and_blc_names.csv" in the working folder.
    virtual void dump_torvane_clock_ip_names();
    virtual void dump_ip_and_blc_names_hssi_all();

    // 396 + index for 0 <= index <= 91, else 0.
    static DTM_ENUM wv_get_dtm_enum_for_index(int index);
    // Sets to true the flags of the clock network that a clock-buffer input drives.
    void get_clkbuf_in_state(TIS_RE_DELAY_TREE_NODE* node, bool* global, bool* quadrant, bool* other, bool* corner,
                             bool* periphery);
    void get_location_side(TIS_RE_DELAY_TREE_NODE* node, bool* left_or_right, bool* bottom_or_top);
    // Cuts a trailing "[n]" (into index) and replaces the channel digit of "CH<d>", the triplet
    // digit of "TRIP<d>" or of "_L<d>_" / "_R<d>_" by X.  The caller sets the numbers to -1.
    static void get_simplified_blc_port_name(std::string& port, int& index, int& channel, int& triplet);

private:
    struct IP_KEYS;
    // The IC-table rules of ic_index read the manager's locations, names and tables.
    friend struct TIS_WOLMERKV_IC_QUERY;

    void read_micro_tnodes_dag(dat_timing_models model, int timing_model_enum);
    int base_device() const;
    const SIN_MICRO_TNODES_TREE* micro_tree() const;
    // Whether an HMCPHY_RE gid is driven by a MEM_PHY_OUTPUT element in the chip entry's routing
    // netlist; asked once per gid, then cached.
    bool is_hmc_crossing(unsigned gid);
    void remember_hmc_crossing(unsigned gid);
    // The steps of get_ip_to_ip_delay over what it found of the element.
    bool find_ip_element(TIS_WOLMERKV_IP_QUERY& q);
    bool core_to_periphery_delays(TIS_WOLMERKV_IP_QUERY& q);
    bool io_core_to_periphery_delays(TIS_WOLMERKV_IP_QUERY& q);
    bool hmc_core_to_periphery_delays(TIS_WOLMERKV_IP_QUERY& q);
    void dump_c2p(const TIS_WOLMERKV_IP_QUERY& q, const char* path) const;
    bool generic_ip_values(TIS_WOLMERKV_IP_QUERY& q);
    bool t3_delay_chain_values(TIS_WOLMERKV_IP_QUERY& q);
    bool hmc_crossing_values(TIS_WOLMERKV_IP_QUERY& q);
    bool scale_ip_values(TIS_WOLMERKV_IP_QUERY& q);
    int ic_index(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* node,
                 TIS_RE_DELAY_TREE_NODE* child);
    int hssi_blc_index(int node_type, int child_type, TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child);
    int clock_network_index(int node_type, TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child);
    int clock_region_index(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child);
    int clock_divider_index(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child);
    int pll_corner_index(TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* child);
    int root_channel(TIS_RE_DELAY_TREE_NODE* root);
    bool location_of(unsigned gid, int* x, int* y, int* z, int* element_index) const;
    void write_dump(const char* file_name, const std::string& text) const;
    void count_hssi_channels();

    bool m_output_no_flow_routing_elements;
    bool m_stringent_block_connectivity_checking;
    bool m_print_blc_node_name;
    bool m_local_clock_delay_from_ibuf;
    std::shared_ptr<std::vector<TIS_RC_FLOW_ENUM>[]> m_flow_vector_table;
    std::shared_ptr<SIN_MICRO_TNODES_DAG> m_micro_tnodes_dag;
    bool m_detailed_clock_ic_indexes;
    std::unordered_map<unsigned, int> m_clk_re_gid_to_idx;
    bool m_load_ip_to_ip_data;
    std::unique_ptr<TIS_WOLMERKV_HMC_CROSSINGS> m_hmc_crossing_gids;
    DEV_SPEED_ENUM m_speed_grade;
    int m_temperature;
    CDB_CHIP_DB_ENTRY* m_chip_entry;
    std::shared_ptr<TIS_GORSE_ROUTING_RULES> m_rules;
    // The die locations of the gids, gathered at construction (see location_of).
    std::shared_ptr<const TIS_WOLMERKV_GID_LOCATIONS> m_gid_locations;
    // The transceiver channel of each row of the die (-1: none), counted at construction.
    std::vector<int> m_hssi_channel_of_row;
};
