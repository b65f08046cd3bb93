// The timing result store of one timing model and corner.
//
// Contents.  The store keeps the distinct timing nodes of the model (one per distinct atom
// configuration, owned), the director that maps every atom id to its node's index, the family
// device with its utils (owned), the record grids (routing-element delays, input-term delays,
// input transition times, clock uncertainties, power records; see tis_delay_map.h), the
// LUT-input delay table (owned; only the sized constructor makes one), the hard-block physical
// timing interface (owned, made by the first hard-block annotation) and the environment values.
// The root of the model's timing tree is owned too, unless set_dat_run lent it.
//
// Node registry.  add_dtm_node appends a node pointer once (found through a pointer-to-index
// map beside the vector, not by a scan) and maps the atom to its index; re-adding an atom moves
// it to the new index.  Indexes are 32-bit, -1 meaning "none"; a store holds up to 2^31 - 1
// nodes.
//
// Units.  Inside the grids delays are float seconds, -3.0e38 (DTM_ILLEGAL_FLOAT_DELAY) for a
// missing value; the integer forms are picoseconds, DTM_ILLEGAL_DELAY for a missing value.
// Seconds become picoseconds rounded half away from zero; NaN and values outside 32 bits give
// DTM_ILLEGAL_DELAY.
//
// Worst edge.  In the fast model (1) the worse maximum delay is the smaller, in every other
// model the larger; use_min reverses the sense.  Ties and unordered pairs give the first value.
//
// Bad calls (a physical port of 3 or more, an adder of 7 or more, a port above 29319, a LUT row
// outside 0 .. 16, a lookup in a store without LUT table) are fatal internal errors: callers
// pass numbers of their own netlist and model.  Outside input reaches the store only through
// INI switches, which are checked (see get_interconnect_parameter).
//
// Threads.  The store takes no lock and is used by one thread at a time, with one exception:
// the routing-delay engine's workers may overwrite records whose keys were inserted before
// (see tis_delay_map.h).  The FPLL feedback delays are one table for the whole process.
#pragma once

#include <cstdint>
#include <list>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "dat_timing_models.h"
#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "ombrel_export.h"
#include "pdb_fwd.h"
#include "qtl_hash.h"
#include "tapi_timing_edge_arc.h"
#include "tis_delay_map.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CDB_RE_OBJECT;
struct DB_PORT_ID;
struct TAPI_TIMING_EDGE_DELAYS;
class TIS_DEVICE;
class TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS;
class TIS_PHYSICAL_TIMING_API;
class TIS_RE_DELAY_TREE_NETLIST;
class TIS_UTIL;
class TIS_MANAGER;
class TIS_ADVANCED_SPICE_RC_INTERFACE;
class TIS_RE_DELAY_TREE_NETLIST;

// Interconnect RC parameters: resistance, M5 capacitance, M6 capacitance.
enum tis_interconnect_parameters : int
{
    TIS_INTERCONNECT_RESISTANCE = 0,
    TIS_INTERCONNECT_M5_CAPACITANCE = 1,
    TIS_INTERCONNECT_M6_CAPACITANCE = 2
};

// Atom id -> index of the atom's node in the store.  A chained table (61 buckets at first,
// bucket = id modulo bucket count).
class OMBREL_EXPORT TIS_DIRECTOR
{
public:
    TIS_DIRECTOR() = default;
    ~TIS_DIRECTOR() = default;
    TIS_DIRECTOR(const TIS_DIRECTOR&) = default;
    TIS_DIRECTOR& operator=(const TIS_DIRECTOR&) = default;

    // Maps the atom to the index, replacing an earlier index of the atom.
    void insert_pair(unsigned atom_id, int index);
    // The atom's index, -1 when absent.
    int get_tree_index(unsigned atom_id) const;
    // Removes every entry; the buckets stay.
    void clear_director();
    // Grows the table at once to hold atom_count entries without growing again, so that a run
    // that knows how many atoms it maps does not relink them step by step.  Never shrinks.
    void reserve(unsigned atom_count) { atom_hash.reserve(atom_count); }
    unsigned get_num_entries() const { return atom_hash.get_entry_count(); }
    const QTL_HASH<unsigned, int>& get_hash() const { return atom_hash; }

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_DIRECTOR> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}

private:
    QTL_HASH<unsigned, int> atom_hash;
};

class OMBREL_EXPORT TIS_MANAGER_IMPL
{
public:
    // A store sized for node_count nodes (fatal "size >= 0" below 0), with a LUT-input table.
    explicit TIS_MANAGER_IMPL(short node_count);
    // An empty store without LUT-input table, as a store read back starts.
    TIS_MANAGER_IMPL();
    ~TIS_MANAGER_IMPL();
    // The store owns nodes, device, tables and interface; a copy would free them twice.
    TIS_MANAGER_IMPL(const TIS_MANAGER_IMPL&) = delete;
    TIS_MANAGER_IMPL& operator=(const TIS_MANAGER_IMPL&) = delete;

    // --- Timing-node registry -------------------------------------------------------------
    // Takes ownership of the node (null is registered like any other pointer).
    void add_dtm_node(DTM_NODE* node, unsigned atom_id, TIS_UTIL* util);
    DTM_NODE* get_dtm_node(unsigned atom_id) const;
    // Sizes the director for a run that maps atom_count atoms (TIS_DIRECTOR::reserve).
    void reserve_atoms(unsigned atom_count) { m_tis_director.reserve(atom_count); }
    int get_tree_index_from_tis_director(unsigned atom_id) const;
    unsigned get_dtm_nodes_size() const { return static_cast<unsigned>(m_dtm_nodes.size()); }
    DTM_NODE* get_dtm_node_by_enum(DTM_NODE_ENUM e1, DTM_NODE_ENUM e2 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM e3 = DTM_NODE_NONE, DTM_NODE_ENUM e4 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM e5 = DTM_NODE_NONE, DTM_NODE_ENUM e6 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM e7 = DTM_NODE_NONE, DTM_NODE_ENUM e8 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM e9 = DTM_NODE_NONE, DTM_NODE_ENUM e10 = DTM_NODE_NONE) const;
    void clear_dtm_nodes();
    int dump_dtm_nodes(std::ostream& out, short indent) const;
    const TIS_DIRECTOR& get_tis_director() const { return m_tis_director; }

    // --- Device and environment -----------------------------------------------------------
    void set_device(TIS_DEVICE* device);
    TIS_DEVICE* get_device() const { return m_device; }
    void dump_device(std::ostream& out) const;
    void set_voltage(int voltage) { m_voltage = voltage; }
    int get_voltage() const { return m_voltage; }
    void set_temperature(int temperature) { m_temperature = temperature; }
    int get_temperature() const { return m_temperature; }
    double get_voltage_derating_factor() const { return 1.0; }
    double get_temperature_derating_factor() const { return 1.0; }
    int get_global_scaler() const { return 1000; }
    int get_global_divider() const { return 1000; }
    // A model outside -1 (none) to 3 is the internal error "Unknown DAT_TIMING_MODEL".
    void set_timing_model(dat_timing_models model);
    dat_timing_models get_timing_model() const { return m_timing_model; }
    // A corner that is no corner of the timing models (and not 0, none) is refused with an error
    // that names it, and the store keeps its corner: a store never holds a corner that its file
    // could not keep.
    void set_timing_corner(DEV_TIMING_MODEL_ENUM corner);
    DEV_TIMING_MODEL_ENUM get_timing_corner() const { return m_timing_corner; }
    bool get_adjust_tbff() const { return m_adjust_tbff; }
    // The root becomes the caller's: the store will not delete it (nor the one it replaces).
    void set_dat_run(DTM_NODE* root);
    bool is_dat_run() const { return m_is_dat_run; }
    // Whether the lent root was a tree of the device manager that it has deleted since (a new
    // design installed, the model unloaded): the store's root and timing nodes are then gone.
    // Every read of that tree asks tis_refuses_released_tree first: get_dtm_node_by_enum then
    // answers null, dump_dtm_nodes writes nothing (0), get_interconnect_parameter answers
    // DTM_ILLEGAL_FLOAT, each with the error 337028.
    bool is_lent_root_released() const;
    // The store takes ownership of the root (the one it replaces is not deleted).
    void set_dtm_persistent_root_node(DTM_NODE* root) { m_dtm_persistent_root_node = root; }
    DTM_NODE* get_dtm_persistent_root_node() const { return m_dtm_persistent_root_node; }
    void set_delay_map_populated(bool populated) { m_is_delay_map_populated = populated; }
    bool is_delay_map_populated() const { return m_is_delay_map_populated; }
    bool is_advanced_io_timing_data_loaded() const { return m_is_advanced_io_timing_data_loaded; }
    void set_is_advanced_io_timing_data_loaded(bool loaded) { m_is_advanced_io_timing_data_loaded = loaded; }
    void load_advanced_io_timing_data();
    void unload_advanced_io_timing_data();

    // --- The design the answers are of ----------------------------------------------------
    // Not saved in the store's file (its record beside it keeps it).  Every computation of the
    // store's answers (a calculator made on it, a run of the RC engine that writes it, hard-block
    // annotation, full or incremental) takes the digest of what it reads then: the open design,
    // device and switches with the store's model and corner and the content of the timing data,
    // die, simulation results, arcs and assignments it reads (tis_pair_digest of
    // tis_open_design_digest; zero when no design is open) and counts one more computation; a store
    // read back takes the design its record names.  A store that no computation or read gave a
    // design has none (zero), and its answers vouch for no design.
    void note_computed();
    // The delay trees the last routing-delay run of the RC engine computed from (null: trees it
    // made for itself and dropped).  Not saved.  An incremental run compares the trees the
    // store keeps with the new ones, so it needs the kept trees to be those of the last run.
    void note_routing_trees(const TIS_RE_DELAY_TREE_NETLIST* trees)
    {
        m_routing_trees = trees;
        m_routing_trees_noted = true;
    }
    // Whether `trees` may be taken as those of the last run: they are, or no run was noted.
    bool are_routing_trees_of_last_run(const TIS_RE_DELAY_TREE_NETLIST* trees) const
    {
        return !m_routing_trees_noted || m_routing_trees == trees;
    }
    void set_computed_for(const std::uint64_t (&design)[2])
    {
        m_computed_for[0] = design[0];
        m_computed_for[1] = design[1];
    }
    const std::uint64_t (&get_computed_for() const)[2] { return m_computed_for; }
    // The operating conditions (voltage, temperature) the answers were computed at: the store's
    // at its last computation, or those its record names for a store read back.  A store whose
    // conditions were changed since is not saved as valid.
    void set_computed_conditions(int voltage, int temperature)
    {
        m_computed_voltage = voltage;
        m_computed_temperature = temperature;
    }
    int get_computed_voltage() const { return m_computed_voltage; }
    int get_computed_temperature() const { return m_computed_temperature; }
    std::uint64_t get_computation_count() const { return m_computation_count; }

    // --- Hard-block physical timing -------------------------------------------------------
    bool annotate_bcm_netlist(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit);
    bool incremental_annotate_timing(CDB_CHIP_DB_ENTRY* chip_entry, const std::list<CDB_ATOM_NODE*>& atoms,
                                     bool post_fit);
    bool is_bcm_flow_supported(CDB_ATOM_NODE* atom) const;
    bool is_re_bcm_flow_supported(unsigned gid) const;
    bool get_cell_delay(TAPI_TIMING_EDGE_DELAYS* delays, CDB_ATOM_NODE* atom, const DB_PORT_ID& from,
                        const DB_PORT_ID& to) const;
    bool get_re_delay(unsigned gid, TAPI_TIMING_EDGE_DELAYS* delays) const;
    bool get_cell_arcs(unsigned atom_id, std::vector<TAPI_TIMING_EDGE_ARC>& arcs) const;

    // --- Interconnect RC parameters -------------------------------------------------------
    float get_interconnect_parameter(tis_interconnect_parameters kind) const;

    // --- LUT-input delays -----------------------------------------------------------------
    void populate_lut_input_to_combout_index_delays(DTM_NODE* lcell_comb_node);
    int get_lut_input_to_combout_index_delay(DB_INPUT_PORT_TYPE port, int index, DTM_NODE_ENUM min_max,
                                             DTM_NODE_ENUM input_condition, DTM_NODE_ENUM output_condition) const;

    // --- Unit conversions and the worst edge ----------------------------------------------
    static int convert_float_delay_to_cdb_tsm_delay(float delay);
    static float convert_cdb_tsm_delay_to_float_delay(int delay);
    int model_based_max(int a, int b, bool use_min) const;
    float model_based_max(float a, float b, bool use_min) const;

    // --- Routing-element delays -----------------------------------------------------------
    bool set_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                   unsigned short literal_idx, tis_delay_adder_types adder, float rise, float fall,
                                   float min_rise, float min_fall);
    bool set_re_delay_value_and_modification_factor_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                           unsigned short physical_port, unsigned short literal_idx,
                                                           tis_delay_adder_types adder, float rise, float fall,
                                                           float min_rise, float min_fall, float factor);
    void get_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                   unsigned short literal_idx, tis_delay_adder_types adder, float* rise, float* fall,
                                   float* min_rise, float* min_fall) const;
    void get_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                   unsigned short literal_idx, tis_delay_adder_types adder, int* rise, int* fall,
                                   int* min_rise, int* min_fall) const;
    void get_re_delay_value_and_modification_factor_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                           unsigned short physical_port, unsigned short literal_idx,
                                                           tis_delay_adder_types adder, float* rise, float* fall,
                                                           float* min_rise, float* min_fall, float* factor) const;
    bool set_re_delay_value_by_re_id(unsigned re_id, float rise, float fall, float min_rise, float min_fall);
    void get_re_delay_value_by_re_id(unsigned re_id, float* rise, float* fall, float* min_rise,
                                     float* min_fall) const;
    void resize_delay_tree_hashes(unsigned short physical_port, tis_delay_adder_types adder, unsigned n);
    void resize_power_info_hashes(unsigned short physical_port, unsigned n);
    // Records of a routing element of the routing netlist.  The float form falls back to the
    // routing model's element (switch "tapi_use_bfx_routing_model").
    void get_re_delay_value(const CDB_RE_OBJECT* re, tis_delay_adder_types adder, int* rise, int* fall,
                            int* min_rise, int* min_fall) const;
    void get_re_delay_value(const CDB_RE_OBJECT* re, tis_delay_adder_types adder, float* rise, float* fall,
                            float* min_rise, float* min_fall) const;
    // Sums of the adders whose four values are all present; true when rise is the worst edge
    // of the term's record (or when no term is given).
    bool get_total_delay_for_re(const CDB_RE_OBJECT* re, float* rise, float* fall, float* min_rise, float* min_fall,
                                const CDB_ATOM_ITERM* iterm, bool use_min) const;
    bool get_total_delay_for_re(const CDB_RE_OBJECT* re, int* rise, int* fall, int* min_rise, int* min_fall,
                                const CDB_ATOM_ITERM* iterm, bool use_min) const;
    int get_worst_delay_for_re(const CDB_RE_OBJECT* re, const CDB_ATOM_ITERM* iterm) const;
    int get_num_of_re_delays() const { return static_cast<int>(m_re_delays.get_num_of_nodes()); }

    // --- Input-term delays ----------------------------------------------------------------
    bool set_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, float rise, float fall,
                                float min_rise, float min_fall);
    bool set_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int rise, int fall,
                                int min_rise, int min_fall);
    // Four zeros when absent; true when rise is the worst edge.
    bool get_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, float* rise, float* fall,
                                float* min_rise, float* min_fall, bool* found, bool use_min) const;
    bool get_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int* rise, int* fall,
                                int* min_rise, int* min_fall, bool* found, bool use_min) const;
    int get_worst_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                     unsigned short literal_idx, tis_delay_adder_types adder) const;
    int get_worst_iterm_delay(const CDB_ATOM_ITERM* iterm) const;
    bool set_fpll_fb_ic_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                     unsigned short literal_idx, tis_delay_adder_types adder, float rise, float fall,
                                     float min_rise, float min_fall);
    bool get_fpll_fb_ic_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                     unsigned short literal_idx, tis_delay_adder_types adder, float* rise,
                                     float* fall, float* min_rise, float* min_fall, bool* found, bool use_min) const;

    // --- Input transition times -----------------------------------------------------------
    bool set_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                          unsigned short literal_idx, float rise, float fall, float min_rise,
                                          float min_fall);
    bool set_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                          unsigned short literal_idx, int rise, int fall, int min_rise,
                                          int min_fall);
    bool get_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                          unsigned short literal_idx, float* rise, float* fall, float* min_rise,
                                          float* min_fall) const;
    bool get_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                          unsigned short literal_idx, int* rise, int* fall, int* min_rise,
                                          int* min_fall) const;

    // --- Clock uncertainties (output ports are stored as port + 14178) --------------------
    static unsigned transform_port_key(DB_OUTPUT_PORT_TYPE port)
    {
        return static_cast<unsigned>(port) + TIS_OUTPUT_PORT_KEY_OFFSET;
    }
    bool set_uncertainty_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int rise, int fall,
                                int min_rise, int min_fall);
    bool set_uncertainty_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int rise, int fall,
                                int min_rise, int min_fall);
    bool get_uncertainty_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int* rise, int* fall,
                                int* min_rise, int* min_fall) const;
    bool get_uncertainty_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, int* rise, int* fall,
                                int* min_rise, int* min_fall) const;
    bool get_uncertainty_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, float* rise, float* fall,
                                float* min_rise, float* min_fall) const;
    bool get_uncertainty_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                unsigned short literal_idx, tis_delay_adder_types adder, float* rise, float* fall,
                                float* min_rise, float* min_fall) const;

    // --- Power records --------------------------------------------------------------------
    bool set_power_info_by_gid(unsigned gid, unsigned port, unsigned short physical_port, unsigned short literal_idx,
                               double rise_slope, double fall_slope, double output_cap);
    // All three DTM_ILLEGAL_FLOAT (-123456789.9) when absent.
    void get_power_info_by_gid(unsigned gid, unsigned port, unsigned short physical_port, unsigned short literal_idx,
                               double* rise_slope, double* fall_slope, double* output_cap) const;
    bool set_output_cap_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                               unsigned short literal_idx, float cap);
    bool get_output_cap_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                               unsigned short literal_idx, float* cap) const;

    // --- Clears and dumps -----------------------------------------------------------------
    void clear_iterm_delays() { m_iterm_delays.clear(); }
    void clear_input_transition_times() { m_input_transition_times.clear(); }
    void clear_oterm_output_caps() { m_power_info.clear(); }
    void clear_re_delays();
    void dump_clock_uncertainties(std::ostream& out) const { m_clock_uncertainties.dump_nodes_sorted(out); }
    void dump_iterm_delays(std::ostream& out) const { m_iterm_delays.dump_nodes_sorted(out); }
    void dump_re_delays(std::ostream& out) const { m_re_delays.dump_nodes_sorted(out); }
    void dump_input_transition_times(std::ostream& out) const { m_input_transition_times.dump_nodes_sorted(out); }
    void dump_power_info(std::ostream& out) const { m_power_info.dump_nodes(out); }

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_MANAGER_IMPL> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

private:
    // The routing-delay engine and the facade read the root and the record grids directly:
    // the engine front and its family forms, the RC body, the delay trees and their netlist.
    friend class TIS_MANAGER;
    friend class TIS_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE;
    friend class TIS_ADVANCED_SPICE_RC_BODY;
    friend class TIS_RE_DELAY_TREE_NODE;
    friend class TIS_RE_DELAY_TREE_NETLIST;

    bool is_bcm_flow_enabled(bool post_fit) const;
    float get_rc_value_based_on_spacing(DTM_ENUM data_enum, float spacing_multiple_vs_minimum) const;
    float get_parameter_based_on_interconnect_enum(tis_interconnect_parameters kind, float resistance,
                                                   float m5_capacitance, float m6_capacitance) const;
    // Whether the worst of (a, b) is a.
    bool first_is_worst(float a, float b, bool use_min) const;
    void delete_root_unless_lent();
    // Re-derives the pointer-to-index map from the node vector (after a store is read back).
    void rebuild_dtm_node_index();
    // Takes a node of a store read back that nothing else holds (a listed node is the store's
    // already); false when it cannot.
    bool adopt_read_node(DTM_NODE* node) noexcept;

    bool m_is_dat_run;
    DTM_NODE* m_dtm_persistent_root_node;
    // The device manager's serial of the lent root when it was lent (0: not the manager's tree).
    std::uint64_t m_lent_root_serial = 0;
    int m_voltage;
    int m_temperature;
    std::vector<DTM_NODE*> m_dtm_nodes;
    TIS_DIRECTOR m_tis_director;
    TIS_DEVICE* m_device;
    TIS_DELAY_MAP m_clock_uncertainties;
    TIS_DELAY_MAP m_iterm_delays;
    TIS_DELAY_MAP m_input_transition_times;
    TIS_DELAY_MAP m_re_delays;
    TIS_KEY_TO_POWER_INFO_MAP m_power_info;
    dat_timing_models m_timing_model;
    DEV_TIMING_MODEL_ENUM m_timing_corner;
    TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS* m_lut_input_to_combout_index_delays;
    bool m_is_delay_map_populated;
    bool m_is_advanced_io_timing_data_loaded;
    bool m_adjust_tbff;
    TIS_PHYSICAL_TIMING_API* m_physical_api;
    // Not persisted: see note_computed.
    std::uint64_t m_computed_for[2] = {0, 0};
    int m_computed_voltage = 0;
    int m_computed_temperature = 0;
    std::uint64_t m_computation_count = 0;
    // Not persisted: see note_routing_trees.
    const TIS_RE_DELAY_TREE_NETLIST* m_routing_trees = nullptr;
    bool m_routing_trees_noted = false;
    // Not persisted: node pointer -> index in m_dtm_nodes, kept for the first index of a pointer.
    // Every registration looks its node up here, so the table is open-addressed: a power of two
    // of slots, at most half full, probed linearly; a free slot holds index -1.
    class NODE_INDEX
    {
    public:
        // The node's index, -1 when absent.
        int find(const DTM_NODE* node) const;
        // Maps the node to the index unless it is there already.
        void insert(const DTM_NODE* node, int index);
        void reserve(std::size_t count);
        void clear();

    private:
        struct SLOT
        {
            const DTM_NODE* m_node;
            int m_index;
        };
        static std::size_t home_slot(const DTM_NODE* node, std::size_t mask);
        void grow(std::size_t slot_count);

        std::vector<SLOT> m_slots;
        std::size_t m_count = 0;
    };
    NODE_INDEX m_dtm_node_index;
    // Not persisted: the timing nodes of a store read back that only its utils reach (no node
    // list, tree or link holds them); freed with the store, after its listed nodes (a listed
    // node may hang below one of them and leaves its tree first).
    std::vector<DTM_NODE*> m_read_nodes;

    static TIS_DELAY_MAP s_fpll_fb_ic_delays;
};
