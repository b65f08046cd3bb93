// Base of the family cell-delay calculators.
//
// A calculator is a visitor of the atom netlist: the caller walks its netlist and each visit of
// the family calculator turns one atom into a timing node of the device's timing model, written
// into the timing result store (TIS_MANAGER_IMPL).  The base holds what every family shares:
// the root timing node and the store (neither owned), a private "scrap" tree of working copies
// of the logic-cell timing nodes (owned), the reshaping of the root tree before use (derating
// subtrees merged into the root, MIN subtrees moved), conditional copies of timing nodes, delay
// offsets, clock uncertainties, the placement check and the advanced I/O timing simulation of a
// netlist, and the traps for calls a family does not serve.
//
// Only family calculators are created (the constructor is protected); the family factory makes
// them.  Every failed check is a fatal internal error (tag "TIS"): the inputs are the suite's own
// timing models and netlists.  Soft outcomes are only those documented per operation.
//
// Threads: a calculator belongs to the one thread that walks the netlist.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cdb_port_types.h"
#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "ombrel_export.h"
#include "suite_internal_error.h"
#include "tis_delay_map.h"

class CUT_ATOM_IO;
class TIS_UTIL;
class TIS_MANAGER_IMPL;
enum CDB_RE_TYPE : int;

class OMBREL_EXPORT TIS_ATOM_CALCULATOR : public CDB_ATOM_VISITOR
{
public:
    // Forgets the store and deletes the scrap tree; the root tree and the store stay.
    ~TIS_ATOM_CALCULATOR() override;
    TIS_ATOM_CALCULATOR(const TIS_ATOM_CALCULATOR&) = delete;
    TIS_ATOM_CALCULATOR& operator=(const TIS_ATOM_CALCULATOR&) = delete;

protected:
    // Atoms the family does not know end here.
    void default_visit(CDB_ATOM_NODE*) override { SUITE_INTERNAL_ERROR("TIS", "unknown atom for this family"); }

public:
    virtual TIS_MANAGER_IMPL* get_manager() { return m_manager; }
    virtual void post_all_messages() {}
    virtual int get_hash_conflict_count() { return m_hash_conflict_count; }
    virtual void increment_hash_conflict_counter() { ++m_hash_conflict_count; }
    virtual bool is_design_fully_placed() { return m_is_design_fully_placed; }
    // The atoms visited so far that got no timing node because the family has no timing model
    // for them: atoms whose type it has none for (netlist atoms that reach the family's
    // one-argument default_visit; one error per atom type), and atoms whose I/O standard,
    // current strength, on-chip termination or LUT RAM feed-through mode holds a value outside
    // its setting's values (one error per atom, naming it, the setting and the value), and atoms
    // refused because the calculator's timing-model tree is gone (refuses_visit).  A walk that
    // refused any atom has failed.
    int get_unknown_atom_count() const { return m_unknown_atom_count; }
    // True once the timing-model tree the calculator was made on has been deleted by the device
    // manager (another design installed, the model unloaded): the atom is not visited, nothing of
    // the tree is read, and it counts in get_unknown_atom_count.  The first refused atom posts the
    // store's refusal (337028, naming the store and why).
    bool refuses_visit(CDB_ATOM_NODE* atom) override;
    // True when every atom of the netlist, black boxes' netlists included, is placed.
    virtual bool set_is_design_fully_placed(CDB_ATOM_NETLIST* netlist);
    virtual void add_le_mux_loading(CDB_ATOM_NODE*)
    {
        SUITE_INTERNAL_ERROR("TIS", "Need to be called only for GORSE_LCELL_COMB.");
    }
    virtual void initialize_le_mux_loading_count()
    {
        SUITE_INTERNAL_ERROR("TIS", "Need to be called only for GORSE_LCELL_COMB.");
    }
    virtual bool support_le_mux_dependent_timing_model() { return false; }
    // Simulates the netlist's I/O buffers on the process model of the store's model and corner.
    virtual void conduct_aiot_simulations(CDB_ATOM_NETLIST* netlist);
    // Millivolts of the standard (the I/O process models' value).
    virtual int get_io_voltage(DEV_IO_STANDARD_ENUM standard) const;
    // Appends to `types` the routing-element types met walking back from the term's routing
    // input towards its driver, nearest first.  The walk stops after n types, at an element that
    // an atom output drives directly, and where an element has no single input.  True when n
    // types were collected; n below 1 walks nothing and answers false.
    bool get_driving_re_types_from_iterm(const CDB_ATOM_ITERM* term, int n, std::vector<CDB_RE_TYPE>* types) const;

protected:
    // Adds `adder` to the node's existing arc (input, output).
    virtual void add_offset(int adder, DTM_NODE* node, DB_BURIED_PORT_TYPE input, DB_BURIED_PORT_TYPE output);
    virtual void add_offset(int adder, DTM_NODE* node, DB_BURIED_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output);
    virtual void add_offset(int adder, DTM_NODE* node, DB_INPUT_PORT_TYPE input, DB_BURIED_PORT_TYPE output);
    virtual void add_offset(int adder, DTM_NODE* node, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output);
    // Copies of the conditional nodes of `kind` (3 conditions with single_condition, else 5
    // input/output pairs) from below root to the same condition paths below scrap, each linked
    // to its source.  Every copy must exist.
    virtual void clone_link_add_conditional_timing_node(const DTM_NODE* root, DTM_NODE* scrap, DTM_NODE_ENUM kind,
                                                        bool single_condition, bool clone_flag_a,
                                                        bool clone_flag_b) const;
    virtual void diff_clone_add_node_data(DTM_NODE* root, DTM_NODE* source, DTM_NODE* target, DTM_NODE_ENUM kind,
                                          bool single_condition) const;
    // The node of `kind` under condition `condition_idx` below node; null when absent.
    virtual DTM_NODE* get_conditional_dtm_timing_node(DTM_NODE* node, DTM_NODE_ENUM kind, int condition_idx,
                                                      bool single_condition) const;
    virtual void resync_source_with_root(DTM_NODE* root, DTM_NODE* source, DTM_NODE_ENUM kind,
                                         bool single_condition) const;

    // Neither argument is checked here.
    TIS_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager);
    // Posts the error that the atom's type has no timing model in the family (once per type)
    // and counts the atom (get_unknown_atom_count).
    void refuse_unknown_atom(const CDB_ATOM_NODE* atom);
    // A configuration setting of `atom` that the store keeps, as it enters: `value` when `known`;
    // otherwise the atom is refused (an error names it, the setting and the value, and it counts
    // in get_unknown_atom_count), the answer is 0 (not set), and the visit, told by
    // take_refused_setting, stores nothing of it.  So the store never holds a value that its
    // reader would refuse.
    int accept_setting(const CDB_ATOM_NODE* atom, const char* setting, int value, bool known);
    // The pad's I/O standard and current strength and the output buffer's on-chip termination,
    // through accept_setting: 0 or a value that the device string translator knows.
    DEV_IO_STANDARD_ENUM get_accepted_io_standard(const CDB_ATOM_NODE* pad);
    DEV_CURRENT_STRENGTH_ENUM get_accepted_current_strength(const CDB_ATOM_NODE* pad, const CUT_ATOM_IO* io_util);
    DEV_OCT_IMPEDANCE_MATCHING_ENUM get_accepted_oct(const CDB_ATOM_NODE* buffer);
    // True once after accept_setting refused a value of the atom being visited, and then `util`
    // (the visit's, when it owns one by a plain pointer) is deleted: the visit ends.
    bool take_refused_setting(TIS_UTIL* util);

    // Builds the scrap tree; a logic cell without MIN subtree leaves none (no error).
    void construct_dtm_scrap_tree();
    // Merges the derating subtrees (264, then 265) into the root.
    void vt_derating_of_dtm_root_tree();
    // Clones `from`'s child of `kind` (linked to it) below `to`; false when `from` has none.
    bool clone_link_add_atom_node(DTM_NODE* from, DTM_NODE* to, DTM_NODE_ENUM kind) const;
    void move_min_iostd_subtrees_to_pad_root();
    void move_min_iostd_subtrees_to_pad_root(DTM_NODE_ENUM mode);
    void move_min_mac_out_subtrees_to_mac_root();
    void move_min_subtree_to_root(DTM_NODE* root, DTM_NODE* secondary, DTM_NODE* secondary_min);
    void set_uncertainty_by_oterm(CDB_ATOM_OTERM* oterm, tis_delay_adder_types adder, int rise, int fall,
                                  int min_rise, int min_fall);
    void set_uncertainty_by_iterm(CDB_ATOM_ITERM* iterm, tis_delay_adder_types adder, int rise, int fall,
                                  int min_rise, int min_fall);

    DTM_NODE* m_dtm_root_node;
    TIS_MANAGER_IMPL* m_manager;
    DTM_NODE* m_dtm_scrap_root_node;
    bool m_is_design_fully_placed;
    int m_hash_conflict_count;
    int m_unknown_atom_count;
    // The number the device manager gave the root's tree when the calculator was made; 0 for a
    // root the store owns.
    std::uint64_t m_dtm_root_serial;
    bool m_refused_released_tree = false;
    std::set<int> m_refused_atom_types;
    bool m_setting_refused = false;
};
