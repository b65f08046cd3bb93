// The face of one timing model's result store.
//
// Ownership.  A manager owns its store (TIS_MANAGER_IMPL), the routing delay-tree netlist and
// the advanced parasitic data; the two last are attached by their producers during a run and
// are null until then.  Destruction frees the netlist, then the parasitic data (its bit set
// first), then the store's advanced I/O timing data and the store.  Setting a netlist or
// parasitic data does not free the one it replaces; the free_ operations do.
//
// A manager is not copyable: it owns what it points to.  The routing-delay engine reads the
// three members directly.
//
// Persistence.  A manager is the root of a timing-store file: the store, the netlist and the
// parasitic data are stored in this order.  The default constructor is the one the reader runs
// on zero-filled memory; it sets the three pointers null and nothing else.
//
// Threads: one thread at a time per manager.
#pragma once

#include <list>
#include <ostream>
#include <vector>

#include "dat_timing_models.h"
#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "ombrel_export.h"
#include "pdb_fwd.h"
#include "tis_delay_map.h"
#include "tis_manager_impl.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CDB_RE_OBJECT;
class MEM_SEGMENT;
class TIS_ADVANCED_PARASITIC_DATA;
class TIS_ADVANCED_SPICE_RC_INTERFACE;
class TIS_DEVICE;
class TIS_RE_DELAY_TREE_NETLIST;
struct DB_PORT_ID;
struct TAPI_TIMING_EDGE_DELAYS;
enum CDB_PWR_TILE_SETTING_ENUM : int;
enum CDB_UNATENESS_ENUM : int;

// Pulse-width settings of the time-borrowing flip-flops; -1 is no setting.
enum TDC_PULSE_WIDTH_ENUM : int
{
    TDC_PULSE_WIDTH_INVALID = -1
};

class OMBREL_EXPORT TIS_MANAGER
{
public:
    // A store sized for node_count nodes (fatal "size >= 0" below 0).  The segment is not used.
    TIS_MANAGER(short node_count, MEM_SEGMENT* segment);
    // A store without LUT-input table.
    explicit TIS_MANAGER(MEM_SEGMENT* segment);
    // Nulls the three pointers; the reader of a store file fills them.
    TIS_MANAGER();
    ~TIS_MANAGER();
    TIS_MANAGER(const TIS_MANAGER&) = delete;
    TIS_MANAGER& operator=(const TIS_MANAGER&) = delete;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void* pdb_this_ptr() const { return const_cast<TIS_MANAGER*>(this); }
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_MANAGER> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;
    // The end of a read: the store frees its listed timing nodes itself (none of them lives
    // for the links to it any more); false, which refuses the file, when deleting the store
    // would free a node twice (check_read_node_ownership).
    bool pdb_owned(bool held) noexcept;
    // The end of a read: a listed timing node is the store's already; a timing node that the
    // store file holds only through its utils' pointers (no node list, no tree, no link holds
    // it) is taken by the store, which frees it with itself, after its listed nodes.  Any
    // other object that nothing owns (a store of another manager, named by a util) refuses
    // the file.
    bool pdb_adopt(void* object, const PDB_THUNK_INFO* record) noexcept;

    TIS_MANAGER_IMPL* get_tis_manager_impl() const { return m_tis_manager_impl; }
    void set_tis_re_delay_tree_netlist(TIS_RE_DELAY_TREE_NETLIST* netlist) { m_tis_re_netlist = netlist; }
    TIS_RE_DELAY_TREE_NETLIST* get_tis_re_delay_tree_netlist() const { return m_tis_re_netlist; }
    void free_tis_re_delay_tree_netlist();
    void set_tis_advanced_parasitic_data(TIS_ADVANCED_PARASITIC_DATA* data) { m_parasitic_data = data; }
    TIS_ADVANCED_PARASITIC_DATA* get_tis_advanced_parasitic_data() const { return m_parasitic_data; }
    void free_tis_advanced_parasitic_data();

    // --- Forwarded to the store -----------------------------------------------------------
    void add_dtm_node(DTM_NODE* node, unsigned atom_id, TIS_UTIL* util) { impl()->add_dtm_node(node, atom_id, util); }
    unsigned get_dtm_nodes_size() const { return impl()->get_dtm_nodes_size(); }
    void clear_dtm_nodes() { impl()->clear_dtm_nodes(); }
    TIS_DEVICE* get_device() const { return impl()->get_device(); }
    void set_device(TIS_DEVICE* device) { impl()->set_device(device); }
    void set_voltage(int voltage) { impl()->set_voltage(voltage); }
    int get_voltage() const { return impl()->get_voltage(); }
    double get_voltage_derating_factor() const { return impl()->get_voltage_derating_factor(); }
    double get_temperature_derating_factor() const { return impl()->get_temperature_derating_factor(); }
    int get_global_scaler() const { return impl()->get_global_scaler(); }
    int get_global_divider() const { return impl()->get_global_divider(); }
    void set_timing_model(dat_timing_models model) { impl()->set_timing_model(model); }
    dat_timing_models get_timing_model() const { return impl()->get_timing_model(); }
    void set_timing_corner(DEV_TIMING_MODEL_ENUM corner) { impl()->set_timing_corner(corner); }
    DEV_TIMING_MODEL_ENUM get_timing_corner() const { return impl()->get_timing_corner(); }
    void set_dat_run(DTM_NODE* root) { impl()->set_dat_run(root); }
    void set_delay_map_populated(bool populated) { impl()->set_delay_map_populated(populated); }
    bool is_delay_map_populated() const { return impl()->is_delay_map_populated(); }
    bool is_advanced_io_timing_data_loaded() const { return impl()->is_advanced_io_timing_data_loaded(); }
    void set_is_advanced_io_timing_data_loaded(bool loaded) { impl()->set_is_advanced_io_timing_data_loaded(loaded); }
    void load_advanced_io_timing_data() { impl()->load_advanced_io_timing_data(); }
    void unload_advanced_io_timing_data() { impl()->unload_advanced_io_timing_data(); }
    bool annotate_bcm_netlist(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit)
    {
        return impl()->annotate_bcm_netlist(chip_entry, post_fit);
    }
    bool incremental_annotate_timing(CDB_CHIP_DB_ENTRY* chip_entry, const std::list<CDB_ATOM_NODE*>& atoms,
                                     bool post_fit)
    {
        return impl()->incremental_annotate_timing(chip_entry, atoms, post_fit);
    }
    bool get_cell_arcs(unsigned atom_id, std::vector<TAPI_TIMING_EDGE_ARC>& arcs) const
    {
        return impl()->get_cell_arcs(atom_id, arcs);
    }
    int get_num_of_re_delays() const { return impl()->get_num_of_re_delays(); }
    void clear_re_delays() { impl()->clear_re_delays(); }
    void clear_iterm_delays() { impl()->clear_iterm_delays(); }
    void clear_oterm_output_caps() { impl()->clear_oterm_output_caps(); }
    bool get_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int* rise, int* fall,
                                int* min_rise, int* min_fall, bool* found, bool use_min) const
    {
        return impl()->get_iterm_delay_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall, min_rise,
                                              min_fall, found, use_min);
    }
    bool get_fpll_fb_ic_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                     unsigned short literal_idx, tis_delay_adder_types adder, float* rise,
                                     float* fall, float* min_rise, float* min_fall, bool* found, bool use_min) const
    {
        return impl()->get_fpll_fb_ic_delay_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall,
                                                   min_rise, min_fall, found, use_min);
    }
    bool set_fpll_fb_ic_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                     unsigned short literal_idx, tis_delay_adder_types adder, float rise, float fall,
                                     float min_rise, float min_fall)
    {
        return impl()->set_fpll_fb_ic_delay_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall,
                                                   min_rise, min_fall);
    }
    int get_worst_iterm_delay(const CDB_ATOM_ITERM* iterm) const { return impl()->get_worst_iterm_delay(iterm); }
    int get_worst_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                     unsigned short literal_idx, tis_delay_adder_types adder) const
    {
        return impl()->get_worst_iterm_delay_by_gid(gid, port, physical_port, literal_idx, adder);
    }
    bool set_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int rise, int fall,
                                int min_rise, int min_fall)
    {
        return impl()->set_iterm_delay_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall, min_rise,
                                              min_fall);
    }
    void get_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                   unsigned short literal_idx, tis_delay_adder_types adder, float* rise, float* fall,
                                   float* min_rise, float* min_fall) const
    {
        impl()->get_re_delay_value_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall, min_rise,
                                          min_fall);
    }
    void get_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                   unsigned short literal_idx, tis_delay_adder_types adder, int* rise, int* fall,
                                   int* min_rise, int* min_fall) const
    {
        impl()->get_re_delay_value_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall, min_rise,
                                          min_fall);
    }
    void get_re_delay_value_by_re_id(unsigned re_id, float* rise, float* fall, float* min_rise,
                                     float* min_fall) const
    {
        impl()->get_re_delay_value_by_re_id(re_id, rise, fall, min_rise, min_fall);
    }
    void resize_delay_tree_hashes(unsigned short physical_port, tis_delay_adder_types adder, unsigned n)
    {
        impl()->resize_delay_tree_hashes(physical_port, adder, n);
    }
    void resize_power_info_hashes(unsigned short physical_port, unsigned n)
    {
        impl()->resize_power_info_hashes(physical_port, n);
    }
    bool get_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                          unsigned short literal_idx, float* rise, float* fall, float* min_rise,
                                          float* min_fall) const
    {
        return impl()->get_input_transition_time_by_gid(gid, port, physical_port, literal_idx, rise, fall, min_rise,
                                                        min_fall);
    }
    void populate_lut_input_to_combout_index_delays(DTM_NODE* lcell_comb_node)
    {
        impl()->populate_lut_input_to_combout_index_delays(lcell_comb_node);
    }
    int get_lut_input_to_combout_index_delay(DB_INPUT_PORT_TYPE port, int index, DTM_NODE_ENUM min_max,
                                             DTM_NODE_ENUM input_condition, DTM_NODE_ENUM output_condition) const
    {
        return impl()->get_lut_input_to_combout_index_delay(port, index, min_max, input_condition, output_condition);
    }
    static int convert_float_delay_to_cdb_tsm_delay(float delay)
    {
        return TIS_MANAGER_IMPL::convert_float_delay_to_cdb_tsm_delay(delay);
    }
    static float convert_cdb_tsm_delay_to_float_delay(int delay)
    {
        return TIS_MANAGER_IMPL::convert_cdb_tsm_delay_to_float_delay(delay);
    }
    float get_interconnect_parameter(tis_interconnect_parameters kind) const
    {
        return impl()->get_interconnect_parameter(kind);
    }

    // --- Performed on the store's members -------------------------------------------------
    // Null when the atom has no node.
    DTM_NODE* get_dtm_node(unsigned atom_id) const;
    void set_temperature(int temperature) { impl()->m_temperature = temperature; }
    int get_temperature() const { return impl()->m_temperature; }
    bool set_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, float rise, float fall,
                                float min_rise, float min_fall)
    {
        return impl()->set_iterm_delay_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall, min_rise,
                                              min_fall);
    }
    bool set_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                   unsigned short literal_idx, tis_delay_adder_types adder, float rise, float fall,
                                   float min_rise, float min_fall)
    {
        return impl()->set_re_delay_value_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall, min_rise,
                                                 min_fall);
    }
    bool set_re_delay_value_by_re_id(unsigned re_id, float rise, float fall, float min_rise, float min_fall)
    {
        return impl()->set_re_delay_value_by_re_id(re_id, rise, fall, min_rise, min_fall);
    }
    bool set_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                          unsigned short literal_idx, float rise, float fall, float min_rise,
                                          float min_fall)
    {
        return impl()->set_input_transition_time_by_gid(gid, port, physical_port, literal_idx, rise, fall, min_rise,
                                                        min_fall);
    }
    bool set_power_info_by_gid(unsigned gid, unsigned port, unsigned short physical_port, unsigned short literal_idx,
                               double rise_slope, double fall_slope, double output_cap)
    {
        return impl()->set_power_info_by_gid(gid, port, physical_port, literal_idx, rise_slope, fall_slope,
                                             output_cap);
    }
    bool get_output_cap_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                               unsigned short literal_idx, float* cap) const
    {
        return impl()->get_output_cap_by_gid(gid, port, physical_port, literal_idx, cap);
    }
    bool set_output_cap_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                               unsigned short literal_idx, float cap)
    {
        return impl()->set_output_cap_by_gid(gid, port, physical_port, literal_idx, cap);
    }
    void get_re_delay_value(const CDB_RE_OBJECT* re, tis_delay_adder_types adder, int* rise, int* fall,
                            int* min_rise, int* min_fall) const
    {
        impl()->get_re_delay_value(re, adder, rise, fall, min_rise, min_fall);
    }
    void get_re_delay_value(const CDB_RE_OBJECT* re, tis_delay_adder_types adder, float* rise, float* fall,
                            float* min_rise, float* min_fall) const
    {
        impl()->get_re_delay_value(re, adder, rise, fall, min_rise, min_fall);
    }
    bool get_total_delay_for_re(const CDB_RE_OBJECT* re, float* rise, float* fall, float* min_rise, float* min_fall,
                                const CDB_ATOM_ITERM* iterm, bool use_min) const
    {
        return impl()->get_total_delay_for_re(re, rise, fall, min_rise, min_fall, iterm, use_min);
    }
    bool get_total_delay_for_re(const CDB_RE_OBJECT* re, int* rise, int* fall, int* min_rise, int* min_fall,
                                const CDB_ATOM_ITERM* iterm, bool use_min) const
    {
        return impl()->get_total_delay_for_re(re, rise, fall, min_rise, min_fall, iterm, use_min);
    }
    int get_worst_delay_for_re(const CDB_RE_OBJECT* re, const CDB_ATOM_ITERM* iterm) const
    {
        return impl()->get_worst_delay_for_re(re, iterm);
    }
    bool is_bcm_flow_supported(CDB_ATOM_NODE* atom) const { return impl()->is_bcm_flow_supported(atom); }
    bool get_cell_delay(TAPI_TIMING_EDGE_DELAYS* delays, CDB_ATOM_NODE* atom, const DB_PORT_ID& from,
                        const DB_PORT_ID& to) const
    {
        return impl()->get_cell_delay(delays, atom, from, to);
    }

    // The unateness that the netlist utilities give for the arc.
    CDB_UNATENESS_ENUM get_unateness(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to) const;
    CDB_UNATENESS_ENUM get_unateness(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to) const;
    CDB_UNATENESS_ENUM get_unateness(CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to) const;
    CDB_UNATENESS_ENUM get_unateness(CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from, DB_BURIED_PORT_TYPE to) const;

    // For the writer and the reader of a store file: whether deleting the store frees each of
    // its timing-model nodes once.  Listed nodes are freed in list order, then the model root:
    // no listed node may hang below an earlier listed one, and the root may neither be listed
    // nor hang below a listed node.  When not, the store lets go of its listed nodes unfreed,
    // so that it can then be deleted safely (a read that finds this refuses the file).
    bool check_read_node_ownership();

    // Nodes, utils, the five record sections and, with a netlist, one line per atom.
    void dump_manager(std::ostream& out, CDB_ATOM_NETLIST* netlist, short indent) const;

    // Routing hops counted back from the input term for the analyser's common-clock-path
    // computation.  The walk never takes more steps than there are distinct routing elements
    // on it, so a routing cycle ends it.  The bool is not used.
    int get_num_intermediate_re_hops(CDB_ATOM_OTERM* oterm, CDB_ATOM_ITERM* iterm, bool unused) const;

    // Picoseconds from the timing model; a bad setting or a missing value is a fatal internal
    // error (the settings come from the compiler's own netlist and the installed model).  A store
    // whose lent timing-model tree was deleted answers DTM_ILLEGAL_DELAY with the error 337028.
    int get_tbff_pulse_width(TDC_PULSE_WIDTH_ENUM pulse_width_setting, CDB_PWR_TILE_SETTING_ENUM tile_setting) const;
    int get_tbff_max_borrowing_window(TDC_PULSE_WIDTH_ENUM pulse_width_setting,
                                      CDB_PWR_TILE_SETTING_ENUM tile_setting) const;

private:
    // The routing-delay engine reads the store, the netlist and the parasitic data directly.
    friend class TIS_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_ADVANCED_SPICE_RC_BODY;
    friend class TIS_RE_DELAY_TREE_NETLIST;

    TIS_MANAGER_IMPL* impl() const { return m_tis_manager_impl; }
    DTM_NODE* get_tbff_node(TDC_PULSE_WIDTH_ENUM pulse_width_setting, CDB_PWR_TILE_SETTING_ENUM tile_setting) const;
    int count_re_hops_back(const CDB_ATOM_ITERM* iterm) const;

    TIS_MANAGER_IMPL* m_tis_manager_impl;
    TIS_RE_DELAY_TREE_NETLIST* m_tis_re_netlist;
    TIS_ADVANCED_PARASITIC_DATA* m_parasitic_data;
};
