// The RC simulation of routing delay trees: TIS_ADVANCED_SPICE_RC_BODY annotates one delay tree
// at a time.  For every node it runs the family's flow (the information manager's flow vector of
// the node's routing-element type): build the node's loading, simulate the driver with its wire
// and loads on the circuit simulator, add table delays of the timing model, scale; then it hands
// every child's rise, fall, minimum and maximum delays to the timing store and descends with the
// waveforms the simulation produced.
//
// Working delays are float seconds; the timing model's tables hold integer picoseconds
// (CDB_ILLEGAL_TSM_DELAY for a missing value) and femtofarads.  An unset minimum delay or scale
// factor holds TIS_RC_ILLEGAL_FLOAT; a missing stored delay DTM_ILLEGAL_FLOAT_DELAY.
//
// Threads: one body serves every worker of its engine.  Each worker passes its own pool,
// waveform free list, circuit and loading information; during annotation the body's members
// are only read, except the statistics (counted with one thread only), the prototyping
// warnings and the shared dump streams (both under the body's mutex).  The delay map is written
// without a lock: every key is inserted before the workers start and each routing element
// belongs to one tree.
#pragma once

#include <ostream>
#include <string>

#include "qtl.h"
#include <vector>

#include "dat_timing_models.h"
#include "dtm.h"
#include "tis_advanced_loading_info.h"
#include "tis_family_info_manager.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_re_delay_tree_transient_node.h"

struct THR_MUTEX_IMPL;
typedef THR_MUTEX_IMPL* THR_MUTEX_OBJ;
class CDB_CHIP_DB_ENTRY;
class DYGR_ROUTE_INFO;
class NLSPC_CIRCUIT;
class NLSPC_ENGINE;
class TIS_ADVANCED_PARASITIC_DATA;
class TIS_DELAY_MAP;
class TIS_MANAGER_IMPL;
class TIS_RE_DELAY_TREE_NODE;
class TIS_RC_STAGE_OBSERVER;
struct s_tim_delay_tree_node;
enum DEV_FAMILY_ENUM : int;
enum CDB_RE_TYPE : int;

// The steps of a flow vector.
enum TIS_RC_FLOW_ENUM : int
{
    TIS_RC_FLOW_BUILD_LOADING_INFO = 1,
    TIS_RC_FLOW_MAP_LOAD_POSITIONS = 2,
    TIS_RC_FLOW_UPDATE_PARASITIC_WIRES = 3,
    TIS_RC_FLOW_SETUP_INITIAL_WAVEFORMS = 4,
    TIS_RC_FLOW_RESET_WAVEFORMS = 5,
    TIS_RC_FLOW_NOTHING = 6,
    TIS_RC_FLOW_NO_DELAY = 7,
    TIS_RC_FLOW_SIMULATE = 8,
    TIS_RC_FLOW_SIMULATE_MIN_MAX = 9,
    TIS_RC_FLOW_LEIM_DELAY = 10,
    TIS_RC_FLOW_LEIM_DELAY_MIN_MAX = 11,
    TIS_RC_FLOW_LC_OUT_DELAY = 12,
    TIS_RC_FLOW_FANOUT_DEPENDENT_DELAY = 13,
    TIS_RC_FLOW_IC_TABLE_DELAY = 14,
    TIS_RC_FLOW_IC_TABLE_DELAY_MIN_MAX = 15,
    TIS_RC_FLOW_IC_TABLE_DELAY_HSLP = 16,
    TIS_RC_FLOW_IC_TABLE_DELAY_MIN_MAX_HSLP = 17,
    TIS_RC_FLOW_IC_DELAY = 18,
    TIS_RC_FLOW_IC_DELAY_MIN_MAX = 19,
    TIS_RC_FLOW_RE_INPUT_PORT_DELAY = 20,
    TIS_RC_FLOW_SWITCHES_AS_LOAD = 21,
    TIS_RC_FLOW_SWITCHES_AS_LOAD_MIN_MAX = 22,
    TIS_RC_FLOW_GROUP_EQUIVALENT_LOADS = 23,
    TIS_RC_FLOW_APPLY_DELAY_SCALE = 24,
    TIS_RC_FLOW_CLOCK_RE = 25,
    TIS_RC_FLOW_DEFAULT = 26,
    TIS_RC_FLOW_SCALE_MIN_DELAY = 27,
    TIS_RC_FLOW_IOCLKMUX_FANOUT_DELAY = 28,
    TIS_RC_FLOW_BUILD_WOLMERKV_LOADING_INFO = 29,
    TIS_RC_FLOW_IP_TO_IP_DELAY = 30,
    TIS_RC_FLOW_DSP_TO_DSP_DELAY = 31,
    TIS_RC_FLOW_UNIT_DELAY = 32
};

// Where the table items find their values in the timing-model tree (picoseconds, read from the
// root with these qualifiers; a path that names child nodes walks them):
// - cell delay of (type, child type, IC index): kind `IC index`, qualifiers ([power,] [170,]
//   transition, type, child type);
// - routing-element delay of a type: kind TIS_RC_DTM_RE_TYPE_DELAY, ([170,] transition, type);
// - input-port delay: kind TIS_RC_DTM_INPUT_PORT_DELAY, (type, input port type);
// - I/O clock-multiplexer fan-out: kinds 669 and 139, (8, key[, 170][, transition]);
// - fan-out dependent delays: kind 669, (3); tables 139 and 990 at the fan-out count's data
//   enumeration, (3).
inline constexpr DTM_ENUM TIS_RC_DTM_RE_TYPE_DELAY = static_cast<DTM_ENUM>(991);
inline constexpr DTM_ENUM TIS_RC_DTM_INPUT_PORT_DELAY = static_cast<DTM_ENUM>(992);

// Seconds to picoseconds in single precision: DTM_ILLEGAL_FLOAT_DELAY, NaN and values beyond
// 32 bits give CDB_ILLEGAL_TSM_DELAY.
int tis_rc_seconds_to_ps(float seconds);

// The observer registered with tis_register_rc_stage_observer, or null.
TIS_RC_STAGE_OBSERVER* tis_rc_stage_observer();

// Switches shared by every body, read once per process.
bool tis_rc_build_using_partial_paths();  // "tis_fdi_build_using_partial_paths", on
bool tis_rc_dump_loading();               // "tis_fdi_dump_loading", off

struct TIS_RC_FLOW_STEP;

class TIS_ADVANCED_SPICE_RC_BODY
{
public:
    TIS_ADVANCED_SPICE_RC_BODY(DEV_FAMILY_ENUM family, TIS_ADVANCED_PARASITIC_DATA* parasitic_data, int thread_count,
                               CDB_CHIP_DB_ENTRY* chip, dat_timing_models model, bool postfit,
                               TIS_FAMILY_INFO_MANAGER* info_manager);
    virtual ~TIS_ADVANCED_SPICE_RC_BODY();
    TIS_ADVANCED_SPICE_RC_BODY(const TIS_ADVANCED_SPICE_RC_BODY&) = delete;
    TIS_ADVANCED_SPICE_RC_BODY& operator=(const TIS_ADVANCED_SPICE_RC_BODY&) = delete;

    virtual DTM_ENUM get_ic_table_index(TIS_RE_DELAY_TREE_NODE*) { return DTM_NONE; }
    virtual TIS_RE_DELAY_TREE_NODE* convert_vpr_delay_tree_to_re_delay_tree(s_tim_delay_tree_node* vpr_node);
    virtual void annotate_delays_to_vpr_delay_tree(TIS_RE_DELAY_TREE_NODE* node, s_tim_delay_tree_node* vpr_node,
                                                   bool is_root, float max_rise, float max_fall, float min_rise,
                                                   float min_fall, TIS_DELAY_MAP* map);

    // --- Annotation ---------------------------------------------------------------------------
    void annotate_delay_tree(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                             TIS_RE_DELAY_TREE_TRANSIENT_NODE*& own, TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool,
                             NLSPC_WAVE_POINT_LIST* free_list, NLSPC_CIRCUIT* circuit,
                             TIS_ADVANCED_LOADING_INFO* loading_info, TIS_RE_DELAY_TREE_NODE* root, TIS_DELAY_MAP* map);
    void propagate_re_delays_to_tis_manager(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* record,
                                            TIS_DELAY_MAP* map);
    void report_gid_with_x_y_loc(unsigned gid);
    void annotate_vpr_delay_tree(s_tim_delay_tree_node* vpr_root);
    void dump_vpr_delay_tree_to_file(s_tim_delay_tree_node* vpr_root, const char* file_name);
    void dump_vpr_subtree_to_file(std::ostream& file, int depth, s_tim_delay_tree_node* vpr_node);

    // --- Simulator ----------------------------------------------------------------------------
    void alloc_and_load_nlspc(bool postfit, dat_timing_models model);
    void free_nlspc(bool all);
    void write_nlspc_cache_data_to_disk();
    // After this the body's teardown leaves the simulator alone (its engine is gone).
    void mark_nlspc_unloaded() { m_nlspc_unloaded = true; }
    NLSPC_ENGINE* get_engine() const;

    // --- Set-up -------------------------------------------------------------------------------
    void retrieve_min_scaling_factor();
    // The caller's store; the body does not delete it.
    void set_tis_manager(TIS_MANAGER_IMPL* manager);
    // A store of the body's own (single-net use), deleted by clear_tis_manager or the body.
    void adopt_tis_manager(TIS_MANAGER_IMPL* manager);
    TIS_MANAGER_IMPL* get_tis_manager() const { return m_tis_manager; }
    void clear_tis_manager();
    void set_scaling_factor_for_min_routing(float f) { m_min_routing_scale = f; }
    void set_scaling_factor_for_min_clock_routing(float f) { m_min_clock_routing_scale = f; }
    void set_volt_temp_scale_factor(float f) { m_volt_temp_scale = f; }
    float get_scaling_factor_for_min_routing() const { return m_min_routing_scale; }
    float get_scaling_factor_for_min_clock_routing() const { return m_min_clock_routing_scale; }
    float get_volt_temp_scale_factor() const { return m_volt_temp_scale; }
    void set_store_power_info(bool store) { m_store_power = store; }
    void set_waveform_free_list(NLSPC_WAVE_POINT_LIST* list) { m_waveform_free_list = list; }
    NLSPC_WAVE_POINT_LIST* get_waveform_free_list() const { return m_waveform_free_list; }
    void set_loding_info(TIS_ADVANCED_LOADING_INFO* info) { m_loading_info = info; }
    TIS_ADVANCED_LOADING_INFO* get_loading_info() const { return m_loading_info; }
    void set_transient_node_container(TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool) { m_transient_node_container = pool; }
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* get_transient_node_container() const { return m_transient_node_container; }
    void set_load_dumping_info(bool dump, std::ostream* stream);
    TIS_ADVANCED_PARASITIC_DATA* get_advanced_parasitic_data() const { return m_parasitic_data; }
    TIS_FAMILY_INFO_MANAGER* get_info_manager() const { return m_info_manager; }
    void set_is_clock_re(TIS_RE_DELAY_TREE_TRANSIENT_NODE* record) { record->m_is_clock = true; }
    int get_thread_count() const { return m_thread_count; }

    // --- Loads and parasitic wires ------------------------------------------------------------
    void build_loading_info(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                            TIS_RE_DELAY_TREE_TRANSIENT_NODE* own, TIS_ADVANCED_LOADING_INFO* info);
    void build_wolmerkv_loading_info(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                     TIS_RE_DELAY_TREE_TRANSIENT_NODE* own, TIS_ADVANCED_LOADING_INFO* info);
    void load_basic_loading_info(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                 TIS_RE_DELAY_TREE_TRANSIENT_NODE* own, TIS_ADVANCED_LOADING_INFO* info);
    void add_loads_to_loading_info(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info);
    void add_loads_to_local_loading_info(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info);
    void map_load_positions_onto_re_children(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info,
                                             TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void back_annotate_re_children_with_loads(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info,
                                              TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    int find_destination_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* child,
                              TIS_ADVANCED_LOADING_INFO* info);
    void group_equivalent_loads(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info, int max_group);
    void update_parasitic_wires(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info);
    TIS_SWITCH_MODE_ENUM get_switch_mode_based_on_cram_bits(int s1, int s2, bool bit1, bool bit2);
    bool is_re_type_one_stage(TIS_LOAD* load) const { return load->m_switch_mode == TIS_SWITCH_OFF; }

    // --- Simulation steps ---------------------------------------------------------------------
    void setup_initial_waveforms_on_children(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                             NLSPC_WAVE_POINT_LIST* free_list);
    void reset_waveforms(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                         NLSPC_WAVE_POINT_LIST* free_list, CDB_RE_TYPE type);
    void set_pwl_waveform(TIS_RE_DELAY_TREE_NODE* node, NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* free_list,
                          TIS_TRANSITION_ENUM transition, CDB_RE_TYPE type, int fanout_index);
    void set_fanout_dependent_waveform(TIS_RE_DELAY_TREE_NODE* node, int count, NLSPC_WAVE_POINT_LIST* list,
                                       NLSPC_WAVE_POINT_LIST* free_list, TIS_TRANSITION_ENUM transition,
                                       CDB_RE_TYPE type);
    void set_nlspc_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own, NLSPC_CIRCUIT* circuit,
                         TIS_RE_DELAY_TREE_TRANSIENT_NODE** children, NLSPC_WAVE_POINT_LIST* free_list,
                         TIS_ADVANCED_LOADING_INFO* info, bool with_min);
    void add_basic_info_and_loads_to_nlspc_circuit(TIS_RE_DELAY_TREE_NODE* node, TIS_ADVANCED_LOADING_INFO* info,
                                                   NLSPC_CIRCUIT* circuit);
    void add_measuring_points_to_nlspc_circuit(TIS_RE_DELAY_TREE_NODE* node,
                                               TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                               TIS_TRANSITION_ENUM transition, NLSPC_CIRCUIT* circuit,
                                               TIS_ADVANCED_LOADING_INFO* info);
    double simulate_nlspc_circuit_and_record_delays(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                                                    TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                                    TIS_TRANSITION_ENUM transition, NLSPC_CIRCUIT* circuit,
                                                    NLSPC_WAVE_POINT_LIST* input, NLSPC_WAVE_POINT_LIST* free_list,
                                                    TIS_ADVANCED_LOADING_INFO* info, double& result_value,
                                                    bool with_min);
    void setup_and_run_nlspc_simulation(NLSPC_CIRCUIT* circuit, NLSPC_ENGINE* engine, int load_index,
                                        NLSPC_WAVE_POINT_LIST* input, NLSPC_WAVE_POINT_LIST* output,
                                        NLSPC_WAVE_POINT_LIST* free_list, double& time, double& sum,
                                        double& min_sum, bool with_min);
    bool simulate_list_of_switches_as_load(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* own,
                                           TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                           TIS_RE_DELAY_TREE_NODE* parent, NLSPC_CIRCUIT* circuit,
                                           NLSPC_WAVE_POINT_LIST** new_fall, NLSPC_WAVE_POINT_LIST** new_rise,
                                           NLSPC_WAVE_POINT_LIST* free_list, TIS_ADVANCED_LOADING_INFO* info,
                                           bool with_min);
    void load_simple_loading_info_for_switch(TIS_ADVANCED_LOADING_INFO* info, TIS_RE_DELAY_TREE_NODE* node,
                                             DEV_ROUTING_SWITCH_ENUM driver, DEV_ROUTING_SWITCH_ENUM load);
    void add_leim_delay(TIS_RE_DELAY_TREE_NODE* node, NLSPC_CIRCUIT* circuit,
                        TIS_RE_DELAY_TREE_TRANSIENT_NODE** children, NLSPC_WAVE_POINT_LIST* free_list,
                        TIS_ADVANCED_LOADING_INFO* info, bool with_min);

    // --- Table delays and scaling -------------------------------------------------------------
    void set_no_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void set_unit_delay_for_prototyping(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_lc_out_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_ioclkmux_fanout_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void set_fanout_dependent_delay_and_waveform(TIS_RE_DELAY_TREE_NODE* node,
                                                 TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                                 NLSPC_WAVE_POINT_LIST* free_list);
    void set_fanout_dependent_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot,
                                    const DTM_NODE* root, int count, int reference, DTM_ENUM table);
    void add_ic_table_rise_fall_delay(TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* node,
                                      TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_ic_table_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                              TIS_RE_DELAY_TREE_NODE* node,
                                              TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_ic_table_rise_fall_high_speed_low_power_delay(TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* node,
                                                           TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_ic_table_rise_fall_min_max_high_speed_low_power_delay(TIS_RE_DELAY_TREE_NODE* parent,
                                                                   TIS_RE_DELAY_TREE_NODE* node,
                                                                   TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_ip_to_ip_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                              TIS_RE_DELAY_TREE_NODE* node,
                                              TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_ic_rise_fall_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_ic_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_re_input_port_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void add_dsp_to_dsp_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void apply_delay_scale(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                           TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    void scale_min_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children);
    int model_based_max(int a, int b) const;
    int get_cell_re_delay(CDB_RE_TYPE type, CDB_RE_TYPE child_type, unsigned gid, const DTM_NODE* root,
                          DTM_ENUM ic_index, DTM_NODE_ENUM transition, DTM_NODE_ENUM sub_tree, DTM_NODE_ENUM power);
    int get_constant_atom_oterm_delay(CDB_RE_TYPE type, CDB_RE_TYPE child_type, DB_OUTPUT_PORT_TYPE oterm,
                                      unsigned gid, const DTM_NODE* root, DTM_NODE_ENUM first, DTM_NODE_ENUM second);

    // --- Statistics (counted with one thread only) ----------------------------------------------
    enum STAT_ENUM : int
    {
        STAT_H4_DRIVERS,
        STAT_V4_DRIVERS,
        STAT_OFF_LOADS,
        STAT_PARA_LL,
        STAT_PARA_RE,
        STAT_ON_LL,
        STAT_ON_RE,
        STAT_PARA_MISC,
        STAT_ROUTED_ON_LL,
        STAT_ROUTED_ON_RE,
        STAT_LAB_LINES,
        STAT_RES,
        STAT_COUNT
    };
    int get_statistic(STAT_ENUM which) const { return m_stats[which]; }
    // Whether the family describes the loads of local lines through block interfaces.
    bool has_local_loads_trait() const { return m_local_loads_trait; }

private:
    // The flow items of annotate_delay_tree run the body's steps on one node.
    friend struct TIS_RC_FLOW_STEP;
    void run_flow_items(TIS_RC_FLOW_STEP& step, const std::vector<TIS_RC_FLOW_ENUM>& flow, int num_children);
    void annotate_children(TIS_RC_FLOW_STEP& step);

    void count(STAT_ENUM which, int n = 1)
    {
        if (m_thread_count == 1)
            m_stats[which] += n;
    }
    // The circuit in use: the given one, else the engine's own for the calling thread.
    NLSPC_CIRCUIT* circuit_in_use(NLSPC_CIRCUIT* circuit) const;
    const DTM_NODE* dtm_root() const;
    // One waveform: PWL for RE types 12 and 46 when the family models them so, else a ramp.
    void make_waveform(TIS_RE_DELAY_TREE_NODE* node, NLSPC_WAVE_POINT_LIST* list, NLSPC_WAVE_POINT_LIST* free_list,
                       TIS_TRANSITION_ENUM transition, CDB_RE_TYPE type, int edge_rate_ps, int fanout_index);
    void run_simulation(NLSPC_CIRCUIT* circuit, NLSPC_WAVE_POINT_LIST* input, NLSPC_WAVE_POINT_LIST* free_list);
    // Hands the stage just simulated on `circuit` from `input` to the observer: point i's delay
    // is booked to the routing elements `elements[i]`, on their rise delay with `rise`, else on
    // their fall delay.
    void observe_stage(TIS_RC_STAGE_OBSERVER* observer, const NLSPC_CIRCUIT* circuit,
                       const NLSPC_WAVE_POINT_LIST* input, bool rise,
                       const std::vector<std::vector<unsigned>>& elements) const;
    void dump_loading(TIS_ADVANCED_LOADING_INFO* info, double delay_1, double delay_2);
    void write_slope_line(NLSPC_CIRCUIT* circuit, TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot);
    void print_statistics();

    bool m_owns_info_manager;
    TIS_FAMILY_INFO_MANAGER* m_info_manager;
    [[maybe_unused]] DEV_FAMILY_ENUM m_family;  // kept from the constructor; no step reads it
    dat_timing_models m_timing_model;
    bool m_verbose;
    bool m_dump_annotated_vpr_trees;
    bool m_loaded_timing_model;
    bool m_report_location;
    int m_report_x;
    int m_report_y;
    bool m_load_dump;
    std::ostream* m_load_dump_stream;
    TIS_ADVANCED_PARASITIC_DATA* m_parasitic_data;
    int m_stats[STAT_COUNT];
    int m_thread_count;
    THR_MUTEX_OBJ m_mutex;
    DYGR_ROUTE_INFO* m_route_info;
    bool m_stringent_connectivity_checking;
    bool m_statistical_parasitic_modeling;
    bool m_default_flow_warning;
    TIS_MANAGER_IMPL* m_tis_manager;
    bool m_owns_tis_manager;
    float m_min_routing_scale;
    float m_min_clock_routing_scale;
    float m_volt_temp_scale;
    bool m_store_power;
    NLSPC_WAVE_POINT_LIST* m_waveform_free_list;
    TIS_ADVANCED_LOADING_INFO* m_loading_info;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* m_transient_node_container;
    bool m_local_loads_trait;
    bool m_dump_slope;
    QTL_ZOFSTREAM m_slope_file;  // "nlspc_dump_slope.txt", added to while the switch is on
    bool m_nlspc_unloaded;
    std::vector<bool> m_prototyping_warned;
};
