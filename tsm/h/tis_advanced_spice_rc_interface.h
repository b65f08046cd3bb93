// The interconnect delay engine's front: TIS_ADVANCED_SPICE_RC_INTERFACE computes the routing
// delays of a placed and routed design for one timing model.  It owns the RC simulation holder,
// prepares the timing store (every key a simulation writes is inserted first), annotates the
// delay trees on the calling thread or on worker threads, and then turns the per-routing-element
// delays (adder 0 of the store's routing-element map) into delays at atom inputs, with the
// pad-to-core delay-chain adders of input buffers (adder 2), the clock min/max equalisation and
// the statistical local variation.  An incremental flow simulates only what a routing change
// touched.  The family factory makes the base class or one of the three family forms, which
// differ only in the pad-to-core rule.
//
// Threads: every entry point runs on the caller's thread; only the annotation starts workers,
// and it joins them before it returns.  The stored results do not depend on the thread count,
// the hand-out mode or the number of passes.  Fronts of different timing models, each with its
// own store, information manager and trees, may run on different caller threads at once
// (unload_nlspc_engine unloads the simulator of its own model only); two fronts of one model
// share its simulator and run one at a time.
#pragma once

#include <ostream>
#include <set>
#include <vector>

#include "dat_timing_models.h"
#include "ombrel_export.h"

struct THR_MUTEX_IMPL;
typedef THR_MUTEX_IMPL* THR_MUTEX_OBJ;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CDB_RE_NODE;
class CDB_RE_OBJECT;
class CMP_FACADE;
class DYGR_DIE_INFO;
class NLSPC_CIRCUIT;
class NLSPC_WAVE_POINT_LIST;
class TIS_ADVANCED_LOADING_INFO;
class TIS_ADVANCED_PARASITIC_DATA;
class TIS_ADVANCED_PARASITIC_INFO;
class TIS_ADVANCED_SPICE_RC;
class TIS_DELAY_MAP;
class TIS_FAMILY_INFO_MANAGER;
class TIS_MANAGER;
class TIS_MANAGER_IMPL;
class TIS_RE_DELAY_TREE_NETLIST;
class TIS_RE_DELAY_TREE_NODE;
class TIS_RE_DELAY_TREE_TRANSIENT_NODE;
enum CDB_RE_TYPE : int;
enum DEV_FAMILY_ENUM : int;

// The records shared by the workers of one threaded pass (see the threads' source).
struct TIS_RE_PDAT_THREAD_DATA;
struct TIS_RE_PDAT_SET_THREAD_DATA;

class OMBREL_EXPORT TIS_ADVANCED_SPICE_RC_INTERFACE
{
public:
    // The factory and the family forms make it; `info_manager` null lets the holder make the
    // family's own.  With `manager` null the interface makes a store of its own and deletes it.
    TIS_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip,
                                    TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model,
                                    TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade,
                                    bool collect_parasitics, bool skip_parasitics,
                                    TIS_FAMILY_INFO_MANAGER* info_manager = nullptr);
    virtual ~TIS_ADVANCED_SPICE_RC_INTERFACE();
    TIS_ADVANCED_SPICE_RC_INTERFACE(const TIS_ADVANCED_SPICE_RC_INTERFACE&) = delete;
    TIS_ADVANCED_SPICE_RC_INTERFACE& operator=(const TIS_ADVANCED_SPICE_RC_INTERFACE&) = delete;

    // --- Entry points ------------------------------------------------------------------------
    // Each answers false, and computes and stores nothing, for trees whose build refused a net
    // (TIS_RE_DELAY_TREE_NETLIST::get_num_refused_nets; the build posted the error naming it),
    // and, with one error, when the interface made its own RC simulation and that was refused
    // (its chip entry's routing leaves the device; the factory hands out no such interface),
    // and, with the error 337028, when the timing-model tree lent to its store was deleted since;
    // true when the delays were computed.
    // The full flow: parasitic bits, annotation, pad-to-core adders, statistical local variation
    // (when the trees were built with it), clock equalisation, sums over the atom netlist.
    bool start_compute_delay_on_netlist(TIS_RE_DELAY_TREE_NETLIST* trees, CDB_ATOM_NETLIST* netlist, bool serial);
    // Annotation and the tree walk's sums only.
    bool start_compute_delay_on_netlist(TIS_RE_DELAY_TREE_NETLIST* trees, bool serial);
    // Annotation and the sums from the given atom outputs only.
    bool start_compute_delay_on_netlist(TIS_RE_DELAY_TREE_NETLIST* trees, std::vector<CDB_ATOM_OTERM*>& oterms,
                                        bool serial);
    // The full flow over trees built (and destroyed) here from the atom netlist.
    bool start_compute_delay_on_cdb_netlist(CDB_ATOM_NETLIST* netlist, bool variation, bool serial);
    // The incremental flow against the store's trees of the last run; a full annotation when the
    // store lacks what the comparison needs.  Refused trees leave the store's delays as they were.
    // No run puts its trees in the store: the caller does, after each run (full or incremental).
    // Trees kept in the store that are not those of the store's last run are refused (false,
    // error 337027), the store's delays left as they were.
    bool start_compute_delay_on_netlist_incrementally(TIS_RE_DELAY_TREE_NETLIST* current_netlist,
                                                      CDB_ATOM_NETLIST* netlist, bool serial);
    // Over the store's trees, or trees built here and then kept in the store.
    bool run_statistical_local_variation(CDB_ATOM_NETLIST* netlist);

    void propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(CDB_ATOM_NETLIST* netlist);
    void propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(std::vector<CDB_ATOM_OTERM*>& oterms);
    void update_iterm_delay_for_pad_to_core_delay_chain_by_cdb_netlist(CDB_ATOM_NETLIST* netlist);
    void collect_parasitic_information(TIS_RE_DELAY_TREE_NETLIST* trees);
    void clear_tis_manager_delays();
    void set_store_power_info(bool store) { m_store_power_info = store; }
    TIS_ADVANCED_PARASITIC_DATA* get_parasitic_data() const { return m_advanced_parasitic_data; }
    void set_load_dumping_info(bool dump, std::ostream* stream);
    void unload_nlspc_engine();
    double get_c2p_p2c_delay(unsigned gid_a, unsigned gid_b);
    void dump_mcf_missing_edge(TIS_RE_DELAY_TREE_NETLIST* trees);

    // --- Worker entries ----------------------------------------------------------------------
    void parallel_annotate_re_netlist(void* record);
    void parallel_annotate_re_set(void* record);

    // --- Observers ---------------------------------------------------------------------------
    int get_max_num_threads() const { return m_max_num_threads; }
    int get_parallel_mode() const { return m_parallel_mode; }
    int get_num_pdat_iterations() const { return m_num_pdat_iterations; }
    TIS_MANAGER* get_tis_manager() const { return m_tis_manager; }
    TIS_ADVANCED_SPICE_RC* get_spice_rc() const { return m_spice_rc; }

protected:
    // Slot 1: the pad-to-core delay-chain adders of one input buffer (the base rule).
    virtual void update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io);

    // Frees what the interface holds (its destructor, and a construction that a fatal internal
    // error stops, so nothing made before the error stays behind).
    void release();

    // --- Annotation ----------------------------------------------------------------------------
    void load_parallel_options();
    void annotate_delay_tree_netlist(TIS_RE_DELAY_TREE_NETLIST* trees, bool serial);
    void serial_annotate_delay_tree_netlist(TIS_RE_DELAY_TREE_NETLIST* trees);
    void serial_annotate_re_netlist(TIS_RE_DELAY_TREE_NETLIST* trees);
    void annotate_delay_tree(TIS_RE_DELAY_TREE_NODE* tree, TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool,
                             NLSPC_WAVE_POINT_LIST* free_list, NLSPC_CIRCUIT* circuit,
                             TIS_ADVANCED_LOADING_INFO* loading_info);
    void set_spice_rc_body_info();
    void resize_delay_tree_info(TIS_RE_DELAY_TREE_NETLIST* trees);
    void init_delay_tree_netlist_timing_and_power_info(TIS_RE_DELAY_TREE_NETLIST* trees);
    void init_delay_tree_timing_and_power_info(TIS_RE_DELAY_TREE_NODE* tree);
    void report_gid_with_x_y_loc(unsigned gid);
    float model_based_max(float a, float b) const;
    // Whether the simulator may run several circuits at once.
    void set_concurrent_simulations(bool allowed);

    // --- Threads -------------------------------------------------------------------------------
    bool parallel_annotate_delay_tree_netlist(TIS_RE_DELAY_TREE_NETLIST* trees);
    bool parallel_annotate_delay_tree_set(std::set<TIS_RE_DELAY_TREE_NODE*>* set);
    void parallel_annotate_re_netlist_by_factoring(TIS_RE_PDAT_THREAD_DATA* data);
    void parallel_annotate_re_netlist_by_self_scheduling(TIS_RE_PDAT_THREAD_DATA* data);
    void parallel_annotate_re_set_by_self_scheduling(TIS_RE_PDAT_SET_THREAD_DATA* data);
    void report_progress(int index, int total);

    // --- Sums and clock equalisation -------------------------------------------------------
    void propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(CDB_RE_NODE* node, float rise, float fall,
                                                                    float min_rise, float min_fall);
    void propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(CDB_RE_OBJECT* source_re_oterm, float rise,
                                                                    float fall, float min_rise, float min_fall);
    void propagate_and_sum_re_delays_to_tis_manager(TIS_RE_DELAY_TREE_NETLIST* netlist);
    void propagate_and_sum_re_delays_to_tis_manager(TIS_RE_DELAY_TREE_NODE* node, float rise, float fall,
                                                    float min_rise, float min_fall);
    void equalize_minmax_clock_delays_in_tis_manager(CDB_ATOM_NETLIST* netlist);
    void equalize_minmax_clock_delays_in_tis_manager(CDB_RE_NODE* node, bool in_clock);
    bool equalize_minmax_clock_delays_in_tis_manager(CDB_RE_TYPE type);

    // --- Pad-to-core adders --------------------------------------------------------------------
    // The key of the first routing element after the buffer on the way to `fanout`; with
    // `stop_at_t2` the walk also stops at the T2 delay-chain element.  False when the fan-out has
    // no routing.
    bool find_pad_to_core_target_key(CDB_ATOM_ITERM* fanout, bool stop_at_t2, unsigned* gid, unsigned* port,
                                     unsigned short* physical_port, unsigned short* literal);
    void store_pad_to_core_adder(CDB_ATOM_ITERM* fanout, bool stop_at_t2, const int sums[4]);

    // --- Statistical local variation -----------------------------------------------------------
    void run_statistical_local_variation(TIS_RE_DELAY_TREE_NETLIST* netlist, bool recover);

    // --- Incremental flow ----------------------------------------------------------------------
    bool check_incremental_flow(bool need_parasitic_data);
    void init_delay_tree_set_timing_and_power_info(std::set<TIS_RE_DELAY_TREE_NODE*>* set);
    void remove_delay_tree_set_timing_and_power_info(std::set<TIS_RE_DELAY_TREE_NODE*>* set);
    void remove_delay_tree_timing_and_power_info(TIS_RE_DELAY_TREE_NODE* tree);
    void annotate_delay_tree_set(std::set<TIS_RE_DELAY_TREE_NODE*>* set);
    void serial_annotate_delay_tree_set(std::set<TIS_RE_DELAY_TREE_NODE*>* set);
    void update_cram_bits(std::set<TIS_RE_DELAY_TREE_NODE*>* set, int mode);

    // True for trees whose build refused a net (fatal "TIS RE Netlist cannot be NULL" for none),
    // and for a store whose lent timing-model tree was deleted (with its error).
    bool refuses_trees(const TIS_RE_DELAY_TREE_NETLIST* trees) const;
    TIS_MANAGER_IMPL* store() const;

    dat_timing_models m_timing_model;
    TIS_ADVANCED_SPICE_RC* m_spice_rc;
    TIS_MANAGER* m_tis_manager;
    bool m_owns_tis_manager;
    TIS_ADVANCED_PARASITIC_INFO* m_parasitic_info;
    TIS_ADVANCED_PARASITIC_DATA* m_advanced_parasitic_data;
    bool m_owns_parasitic_data;
    bool m_store_power_info;
    DYGR_DIE_INFO* m_die_info;
    bool m_loaded_die_part_8;
    bool m_loaded_die_part_2;
    bool m_loaded_die_part_4;
    bool m_show_progress;
    CMP_FACADE* m_facade;
    int m_max_num_threads;
    TIS_FAMILY_INFO_MANAGER* m_family_info_manager;
    int m_parallel_mode;
    int m_num_pdat_iterations;
    THR_MUTEX_OBJ m_mutex;
    bool m_dump_mcf_missing_node;
    bool m_parasitic_family_trait;
};

// Group B (families 7, 54, 55): delay chains through the T2 element and register-path delays.
class OMBREL_EXPORT TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE : public TIS_ADVANCED_SPICE_RC_INTERFACE
{
public:
    TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip,
                                          TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model,
                                          TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade,
                                          bool collect_parasitics, bool skip_parasitics);

protected:
    void update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io) override;
};

// Family 45: the delay chain alone, degrading to zero delays on a bad setting.
class OMBREL_EXPORT TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE : public TIS_ADVANCED_SPICE_RC_INTERFACE
{
public:
    TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip,
                                            TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model,
                                            TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade,
                                            bool collect_parasitics, bool skip_parasitics);

protected:
    void update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io) override;
};

// Group C (families 8, 9, 12, 18, 51): raw setting values and the T2 stop.
class OMBREL_EXPORT TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE : public TIS_ADVANCED_SPICE_RC_INTERFACE
{
public:
    TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip,
                                             TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model,
                                             TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade,
                                             bool collect_parasitics, bool skip_parasitics,
                                             TIS_FAMILY_INFO_MANAGER* info_manager);

protected:
    void update_iterm_delay_for_pad_to_core_delay_chain(CDB_ATOM_NODE* io) override;
};
