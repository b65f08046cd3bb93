// Routing physics of a device family for the interconnect delay engine.
//
// TIS_FAMILY_INFO_MANAGER answers, for a routing element named by its routing-graph global id
// (gid, top bit set) and its routing-element type (CDB_RE_TYPE), its wire resistance,
// capacitance and length, the switch between it and each of its fan-outs, driver and load
// positions along the wire, the LEIM loads of a LAB line or local line, the input waveforms
// and edge rates of its circuit simulation, its back-bias (VBB) speed and the timing-model
// nodes and values that belong to it.  The base holds what every family shares; the family
// subclasses override the virtual operations whose answer is their own, and the base stops
// with a fatal internal error when one of those is called on it.
//
// Data comes from the current device (kollardy, tamselt), the routing graph of its die
// (scarlowe), the timing model of the requested dat_timing_models value (pewthorn) and the
// chip entry's power-tile settings (holbeckin); all of it is the suite's own data, checked when
// it was built, so a broken invariant of it is a fatal internal error.  None of the pointers
// held is owned.
//
// Threads: construction belongs to one thread (it may load data sets of the routing graph).
// Afterwards the object keeps no state that a query changes: the engine's workers read one
// manager at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dat_timing_models.h"
#include "dtm.h"
#include "ombrel_export.h"

enum DEV_FAMILY_ENUM : int;
enum DEV_ELEMENT_ENUM : int;
enum DEV_ROUTING_SWITCH_ENUM : int;
enum CDB_RE_TYPE : int;
enum CDB_PWR_TILE_SETTING_ENUM : int;

class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class CDB_PWR_TILE_SETTING_INFO;
class DEV_DEVICE;
class DYGR_DIE_INFO;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_BLOCK_INTERFACE;
class DYGR_ROUTE_BLOCK_INTERFACE_NODE;
class DYGR_ROUTE_ELEMENT;
class DYGR_ROUTE_INFO;
class DYGR_ROUTE_TIMING_INFO;
class NLSPC_WAVE_POINT_LIST;
class TIS_ADVANCED_LOADING_INFO;
class TIS_MANAGER_IMPL;
class TIS_RE_DELAY_TREE_NODE;
class TIS_RE_DELAY_TREE_TRANSIENT_NODE;

// The two transitions of a circuit simulation.
enum TIS_TRANSITION_ENUM : int
{
    TIS_TRANSITION_RISING = 7,
    TIS_TRANSITION_FALLING = 9
};

// Simulation-flow steps of the interconnect delay engine; their values are the engine's.
enum TIS_RC_FLOW_ENUM : int;

// Position class of a PLL on the die: 0 in the top or bottom row (corners excluded), 2 in the
// outer quarters of a side column, 1 in its middle half.
enum TIS_FAM_INFO_PLL_TYPE_ENUM : int
{
};

class OMBREL_EXPORT TIS_FAMILY_INFO_MANAGER
{
public:
    virtual ~TIS_FAMILY_INFO_MANAGER();

    // The timing-model tree the manager read at its making is the device manager's, which
    // deletes it when another design is installed or the model is unloaded.  True then, with
    // the store's refusal posted (337028, naming `store`, the store its holder works for): the
    // holder asks nothing of the manager, whose answers would read the freed tree.
    bool refuses_released_tree(const TIS_MANAGER_IMPL* store) const;

    // --- Family slots ----------------------------------------------------------------------
    virtual DTM_NODE_ENUM get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE re_type);
    virtual DTM_NODE_ENUM get_power_state_from_gid(unsigned gid) const;
    // The family's flow list of a type, owned by the manager.
    virtual std::vector<TIS_RC_FLOW_ENUM>* get_flow_vector(CDB_RE_TYPE re_type);
    virtual int find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                                      TIS_ADVANCED_LOADING_INFO* loading_info);
    virtual bool are_leim_and_input_port_matching(int leim_index, int sub_location, DEV_ROUTING_SWITCH_ENUM switch_type,
                                                  DB_INPUT_PORT_TYPE port);
    virtual DTM_ENUM get_ic_table_index_between_nodes(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                                      TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child);
    virtual void annotate_ip_to_ip_delays(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                          TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    virtual double get_ip_to_ip_delay(unsigned gid_a, unsigned gid_b);
    virtual void load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE src, DB_OUTPUT_PORT_TYPE port, int element_index,
                                                          DTM_ENUM* e1, DTM_ENUM* e2, DTM_NODE_ENUM* e3);
    // A new list that the caller deletes.
    virtual std::vector<DEV_ROUTING_SWITCH_ENUM>* get_switch_type_vector_for_re_type(CDB_RE_TYPE node_type,
                                                                                   CDB_RE_TYPE parent_type);
    virtual int get_num_fake_parasitic_wires(CDB_RE_TYPE re_type);
    virtual void optionally_modify_loads(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info);
    virtual void optionally_modify_driver(CDB_RE_TYPE re_type, TIS_ADVANCED_LOADING_INFO* loading_info,
                                          CDB_RE_TYPE parent_type);
    virtual int get_max_num_equivalent_sclk_loads();
    virtual int get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node);
    virtual int get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* leim_node);
    virtual void modify_delay_based_on_vbb_settings(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                                    float& rise, float& fall);
    // Picoseconds, as the timing model holds them.
    virtual int get_fanout_independent_edge_rate(unsigned gid, TIS_TRANSITION_ENUM transition, CDB_RE_TYPE dst);
    virtual int get_fanout_dependent_edge_rate(unsigned gid, int fanout, TIS_TRANSITION_ENUM transition,
                                               CDB_RE_TYPE dst);
    // Point `index` (0 .. 9) of the driver's PWL waveform: picoseconds and millivolts; false when
    // the model lacks either value.  A negative fan-out reads the fan-out-independent table.
    virtual bool get_waveform_point(int index, unsigned gid, int fanout, TIS_TRANSITION_ENUM transition,
                                    CDB_RE_TYPE dst, int& time_ps, int& voltage_mv);
    virtual bool is_it_considered_as_register_by_statistical_local_variation(CDB_RE_TYPE re_type);
    virtual bool is_it_traversal_termination_node(CDB_RE_TYPE re_type);
    virtual bool does_it_support_statistical_local_variation();
    virtual DTM_NODE_ENUM get_dtm_node_enum_from_node(TIS_RE_DELAY_TREE_NODE* node);

    // --- Wires, switches and fan-outs ------------------------------------------------------
    // Per micron; the resistance scaled to the junction temperature (degrees Celsius).
    void get_wire_R_and_C(unsigned gid, CDB_RE_TYPE re_type, double* r, double* c, int temperature,
                          DEV_ROUTING_SWITCH_ENUM driver);
    // (1 + a d + b d^2) / (1 + 60 a + 3600 b), d = temperature - 25, a and b the switch's
    // resistance coefficients; 1 for switches 0 and 1.
    double get_wire_resistance_scale_factor(DEV_ROUTING_SWITCH_ENUM driver, int temperature);
    void get_default_wire_R_and_C(CDB_RE_TYPE re_type, double& r, double& c) { get_default_wire_R_and_C(re_type, &r, &c); }
    unsigned get_wire_length(unsigned gid, CDB_RE_TYPE re_type);
    unsigned get_driver_position(unsigned gid, int fanout);
    int get_switch_index_for_connection(unsigned gid, int fanout);
    DEV_ROUTING_SWITCH_ENUM get_switch_type(unsigned gid, CDB_RE_TYPE src, int fanout, CDB_RE_TYPE dst,
                                            DB_INPUT_PORT_TYPE port);
    DEV_ROUTING_SWITCH_ENUM get_fanout_switch_type(unsigned gid, int fanout, CDB_RE_TYPE dst);
    // The switch's name ("none" for 0 and 1); the low-power name when `vbb` is 162.
    static std::string get_switch_string(DEV_ROUTING_SWITCH_ENUM switch_type, DTM_NODE_ENUM vbb);
    int get_num_fanout(unsigned gid);
    unsigned get_fanout_gid(unsigned gid, int fanout);
    bool is_fanout_purely_redundant(unsigned gid, int fanout);
    int get_loading_position(unsigned gid, int fanout);
    void get_sram_bit_indices(unsigned gid, int fanout, int* bit1, int* bit2);

    // --- Elements and block interfaces ------------------------------------------------------
    DEV_ELEMENT_ENUM get_re_element_enum(unsigned gid);
    void get_re_location_info(unsigned gid, int& x, int& y, int& sub_location, int& element_index, int& datum);
    CDB_RE_TYPE get_re_type_for_gid(unsigned gid);
    bool get_block_interace_node_info(unsigned gid, int& x, int& y, int& element_index, int& sub_location, int& datum,
                                      const DYGR_ROUTE_BLOCK_INTERFACE_NODE** lab_node,
                                      const DYGR_ROUTE_BLOCK_INTERFACE** leim_interface,
                                      std::string& lab_interface_name, std::string& leim_interface_name);
    // Adds one load per LEIM that the LAB line or local line of `node` drives, then sorts them.
    void load_local_loads(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* loading_info);

    double get_route_soft_voltage_goal() const { return 0.1; }
    int get_wire_granularity() const { return 20; }
    int get_max_length_of_wire_segment() const { return 200; }
    int get_family_enum() const { return static_cast<int>(m_family); }

    // --- Waveforms, back-bias, timing-model values ----------------------------------------
    double get_route_vcc() const { return m_vdd; }
    double get_vthresh_at_load() const { return m_vthresh; }
    // Whether the family's LE buffers and local lines are driven by PWL waveforms.
    bool get_use_pwl_waveform_modeling() const { return m_use_pwl_waveform_modeling; }
    // The list's points go back to `pool`; then a three-point ramp of `ramp_ps`.  A transition
    // other than rising or falling leaves the list empty and is a fatal internal error.
    void setup_initial_waveform(NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* pool,
                                TIS_TRANSITION_ENUM transition, CDB_RE_TYPE re_type, int ramp_ps);
    // Exactly ten (picoseconds, millivolts) pairs.
    void setup_initial_waveform_pwl(NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* pool,
                                    const std::vector<std::pair<int, int>>& points);
    // 161 or 162, 0 when there is no back-bias variant.
    DTM_NODE_ENUM get_vbb_speed_of_atom(CDB_ATOM_NODE* atom) const;
    DTM_NODE_ENUM get_vbb_speed_of_gid(unsigned gid) const;
    DTM_NODE_ENUM get_vbb_speed_of_implicit_leim(int leim_index, unsigned gid) const;
    DTM_NODE_ENUM get_vbb_speed_of_implicit_leim(TIS_RE_DELAY_TREE_NODE* node, unsigned gid) const;
    DTM_NODE_ENUM get_vbb_speed_at_location(int x, int y) const;
    // The value of `node` at (e2, e1, e3, a, b); 0 for a missing value.
    int get_dtm_constant_atom_oterm_delay(CDB_RE_TYPE re_type, CDB_RE_TYPE driven, DB_OUTPUT_PORT_TYPE port,
                                          unsigned gid, const DTM_NODE* node, DTM_NODE_ENUM a, DTM_NODE_ENUM b);

protected:
    TIS_FAMILY_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model,
                            bool load_routing);
    TIS_FAMILY_INFO_MANAGER(const TIS_FAMILY_INFO_MANAGER&) = default;
    TIS_FAMILY_INFO_MANAGER& operator=(const TIS_FAMILY_INFO_MANAGER&) = default;

    virtual DEV_ROUTING_SWITCH_ENUM get_default_driver_type(CDB_RE_TYPE src, CDB_RE_TYPE dst, DB_INPUT_PORT_TYPE port);
    virtual DTM_NODE* get_dtm_node_for_re_type(CDB_RE_TYPE src, CDB_RE_TYPE dst, TIS_TRANSITION_ENUM transition,
                                               DTM_NODE_ENUM vbb);
    virtual DTM_ENUM get_dtm_enum_for_route_element(const DYGR_ROUTE_ELEMENT* route_element, CDB_RE_TYPE src);

    void get_default_wire_R_and_C(CDB_RE_TYPE re_type, double* r, double* c);
    // The text behind its first three characters; "" for a shorter text.
    const char* get_leim_description_string(const char* text);
    DTM_NODE_ENUM convert_tile_setting_to_dtm_node_enum(CDB_PWR_TILE_SETTING_ENUM setting) const;
    TIS_FAM_INFO_PLL_TYPE_ENUM get_pll_type_enum(unsigned gid);
    int get_pll_index(unsigned gid);

    bool m_use_pwl_waveform_modeling;
    DEV_FAMILY_ENUM m_family;
    bool m_account_for_redundancy;
    DEV_DEVICE* m_device;
    DYGR_DIE_INFO* m_die_info;
    DYGR_ROUTE_INFO* m_route_info;
    DYGR_ROUTE_TIMING_INFO* m_route_timing_info;
    DYGR_PLACE_INFO* m_place_info;
    CDB_PWR_TILE_SETTING_ENUM m_default_tile_setting;
    DTM_NODE* m_dtm_root_node;
    // The number the device manager gave that tree when the manager was made.
    std::uint64_t m_dtm_root_serial;
    bool m_redundancy_option_read;
    double m_vthresh;
    double m_vdd;
    CDB_PWR_TILE_SETTING_INFO* m_pwr_tile_setting_info;

private:
    void read_vdd_and_vthresh();
    // The back-bias speed of tile `tile` under the chip entry's settings.
    DTM_NODE_ENUM get_vbb_speed_of_tile(int tile) const;
    // The routing element of an accepted gid; fatal when the graph has none.
    const DYGR_ROUTE_ELEMENT* route_element(unsigned gid) const;
};
