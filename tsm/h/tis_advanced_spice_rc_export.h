// The RC simulation of routing delay trees, as the interconnect delay engine and the fitter use
// it.  TIS_ADVANCED_SPICE_RC owns one simulation body (the circuit simulator's engine of the
// timing model is loaded with it and its cache written when it goes) and forwards to it:
// annotate_delay_tree writes the delays of every routing element of a tree into the store set
// with set_body_info; annotate_vpr_delay_tree fills the fitter's single-net timing tree after
// set_fdi_body_info has given the body a store and scratch objects of its own.
//
// Threads: annotate_delay_tree may run on several threads at once, each with its own pool,
// waveform free list, circuit and loading information; everything else belongs to one thread
// outside annotation.  Each thread that simulates registers its own simulator state on the
// engine; NLSPC_ENGINE::delete_nlspc_engine(false) releases those of every thread.  Holders of
// different timing models share no engine: each may run on a caller thread of its own, unloads
// and teardown included.
#pragma once

#include <memory>
#include <ostream>

#include "dat_timing_models.h"
#include "ombrel_export.h"

class CDB_CHIP_DB_ENTRY;
class CDB_RE_NODE;
class NLSPC_CIRCUIT;
class NLSPC_WAVE_POINT_LIST;
class TIS_ADVANCED_LOADING_INFO;
class TIS_ADVANCED_PARASITIC_DATA;
class TIS_ADVANCED_SPICE_RC_BODY;
class TIS_FAMILY_INFO_MANAGER;
class TIS_MANAGER_IMPL;
class TIS_RE_DELAY_TREE_NODE;
class TIS_RE_DELAY_TREE_TRANSIENT_NODE;
struct s_tim_delay_tree_node;
enum CDB_RE_TYPE : int;
enum DEV_FAMILY_ENUM : int;
enum DTM_ENUM : int;

class OMBREL_EXPORT TIS_ADVANCED_SPICE_RC
{
public:
    // With `info_manager` null the body makes the family's own for the chip entry; a chip entry
    // routed off the device is refused as TIS_FACTORY::create_family_info_manager refuses it,
    // and get_info_manager() then answers null.  A refused holder stays refused: every later
    // operation below posts one error naming it and does nothing (get_waveform_free_list
    // answers null, get_c2p_p2c_delay -1, the IP-to-IP answer of no delay,
    // get_index_for_gap_delay -1 and get_dtm_enum_for_index DTM_NONE); only destruction and
    // copying remain.  A holder that was not refused stops in the two gap-delay queries with
    // the internal error "This method is only available for Wolmerk".
    TIS_ADVANCED_SPICE_RC(DEV_FAMILY_ENUM family, int thread_count, CDB_CHIP_DB_ENTRY* chip,
                          TIS_ADVANCED_PARASITIC_DATA* parasitic_data, dat_timing_models model, bool postfit,
                          TIS_FAMILY_INFO_MANAGER* info_manager);
    // Copies share the body: the last holder of it to go deletes it, whichever that is.
    TIS_ADVANCED_SPICE_RC(const TIS_ADVANCED_SPICE_RC&) = default;
    TIS_ADVANCED_SPICE_RC& operator=(const TIS_ADVANCED_SPICE_RC&) = default;
    virtual ~TIS_ADVANCED_SPICE_RC();

    // The delays of every routing element of the tree below `node`; the pool (a record made
    // without a node), the free list, the circuit (null: the engine's own for this thread) and
    // the loading information belong to the calling thread.
    virtual void annotate_delay_tree(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool,
                                     NLSPC_WAVE_POINT_LIST* free_list, NLSPC_CIRCUIT* circuit,
                                     TIS_ADVANCED_LOADING_INFO* loading_info);
    virtual void annotate_vpr_delay_tree(s_tim_delay_tree_node* vpr_root);
    virtual void set_load_dumping_info(bool dump, std::ostream* stream);
    virtual void collect_enabled_bits_on_re_tree(const CDB_RE_NODE*) {}
    virtual int get_index_for_gap_delay(CDB_RE_TYPE, unsigned, CDB_RE_TYPE, unsigned);
    virtual DTM_ENUM get_dtm_enum_for_index(int);
    virtual NLSPC_WAVE_POINT_LIST* get_waveform_free_list();
    // Writes the simulator's cache and deletes the engine of the holder's timing model now (the
    // other models' engines stay as they are); the destructor then leaves it.
    virtual void unload_nlspc_engine();

    void set_body_info(TIS_MANAGER_IMPL* manager, float min_routing, float min_clock_routing, float volt_temp,
                       bool store_power);
    // A store, free list, loading information and pool of the body's own, for single nets.
    void set_fdi_body_info();
    void clear_fdi_body_info();
    double get_c2p_p2c_delay(unsigned gid_a, unsigned gid_b);

    TIS_ADVANCED_SPICE_RC_BODY* get_body() const { return m_body.get(); }
    TIS_FAMILY_INFO_MANAGER* get_info_manager() const { return m_info_manager; }

    // True, with one error naming `operation` posted, when the holder was refused at its
    // construction; the caller then does not do the operation.
    bool refuses(const char* operation) const;

private:
    bool m_dump_annotated_trees;
    std::shared_ptr<TIS_ADVANCED_SPICE_RC_BODY> m_body;
    TIS_FAMILY_INFO_MANAGER* m_info_manager;
};
