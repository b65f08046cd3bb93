// The delay trees of all routed nets of an atom netlist, one tree per driving atom, and the
// thread-safe view from which the engine's workers take trees one by one or chunk by chunk.
//
// The netlist is built from the atom netlist and its routing in parallel (a parallel for-each
// over the atoms under a processor claim) and ends with its trees in key order, so it is the
// same for every thread count.  With statistical local variation it also holds one atom node
// per atom (TIS_RE_ATOM_NODE) linking the trees into a timing graph for the delay propagation.
// The engine keeps a netlist in the timing store between runs and compares it with the next
// run's (netlist_differ) so that only changed trees are simulated again.
//
// Threads: the build runs on several threads inside the constructor; afterwards a netlist
// belongs to one thread, except through its thread-safe view, whose operations each take the
// view's mutex once.
#pragma once

#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "ombrel_export.h"
#include "pdb_fwd.h"
#include "qtl_hash_lite.h"

struct THR_MUTEX_IMPL;
typedef THR_MUTEX_IMPL* THR_MUTEX_OBJ;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_RE_NODE;
class MEM_UTILS_CHUNK_ALLOC;
class TIS_FAMILY_INFO_MANAGER;
class TIS_MANAGER_IMPL;
class TIS_RE_ATOM_NODE;
class TIS_RE_DELAY_TREE_NODE;

class OMBREL_EXPORT TIS_RE_DELAY_TREE_NETLIST
{
public:
    // An empty netlist; with owns_trees it destroys the trees it is given.
    explicit TIS_RE_DELAY_TREE_NETLIST(bool owns_trees = false);
    // The trees of every atom of the netlist (fatal "Atom netlist should not be empty" for
    // none).  With an allocator the nodes come from it and the allocator's owner frees them.
    TIS_RE_DELAY_TREE_NETLIST(CDB_ATOM_NETLIST* netlist, TIS_FAMILY_INFO_MANAGER* manager,
                              bool statistical_local_variation, MEM_UTILS_CHUNK_ALLOC* alloc);
    ~TIS_RE_DELAY_TREE_NETLIST();
    TIS_RE_DELAY_TREE_NETLIST(const TIS_RE_DELAY_TREE_NETLIST&) = delete;
    TIS_RE_DELAY_TREE_NETLIST& operator=(const TIS_RE_DELAY_TREE_NETLIST&) = delete;

    void add_tree(TIS_RE_DELAY_TREE_NODE* root) { m_trees.push_back(root); }
    void add_tree_to_front(TIS_RE_DELAY_TREE_NODE* root);
    // Fatal "Index is larger than the number of TIS trees" outside 0 .. get_num_trees() - 1.
    TIS_RE_DELAY_TREE_NODE* get_tree(int index) const;
    int get_num_trees() const { return static_cast<int>(m_trees.size()); }
    bool empty() const { return m_trees.empty(); }
    void sort_trees_by_key();

    // Atom node by the gid of the atom's routing element; null without statistical local
    // variation.
    std::map<unsigned, TIS_RE_ATOM_NODE*>* get_atom_node_map() const { return m_atom_node_map; }
    const std::vector<TIS_RE_ATOM_NODE*>* get_register_atom_nodes() const { return m_register_atom_nodes; }
    bool support_statistical_local_variation() const { return m_support_statistical_local_variation; }
    // The nets that the build refused, each with an error naming it (routing that leaves the
    // current device's routing graph, loops, rejoins itself, goes through an element without
    // exactly one output or ends without the atom input it enters): their trees lack the
    // refused branches, so the netlist is no whole picture of the design's routing and the
    // delay engine computes nothing from it.  0 for a netlist made empty.
    int get_num_refused_nets() const { return m_refused_nets; }

    // Builds the tree of one routing element and appends it (under m_mutex).
    void populate_delay_tree_netlist_and_push_back(CDB_RE_NODE* element, TIS_FAMILY_INFO_MANAGER* manager);

    // The serial build: trees in depth-first post-order from a source atom.
    void traverse_netlist_in_topological_order(CDB_ATOM_NODE* source, TIS_FAMILY_INFO_MANAGER* manager);
    bool is_visited(CDB_ATOM_NODE* atom) const;
    // False when the atom was visited already.
    bool set_as_visited(CDB_ATOM_NODE* atom);
    // Atoms whose trees the serial build makes as soon as it reaches them (types 40, 41, 83).
    bool is_itt_starting_point(CDB_ATOM_NODE* atom) const;

    // --- Delay propagation -----------------------------------------------------------------
    void compute_to_destination_delays(std::ostream* trace, bool tracing, TIS_MANAGER_IMPL* manager,
                                       std::vector<TIS_RE_DELAY_TREE_NODE*>* collected, bool shortest_path);
    void recover_original_re_delay(std::ostream* trace, bool tracing, TIS_MANAGER_IMPL* manager);

    // --- Difference ------------------------------------------------------------------------
    // Called on the stored netlist with the new one: `first` receives the trees here without
    // an equal tree of the same key there, `second` those of `other` without one here.  Both
    // netlists end sorted by key; no tree is changed.
    void netlist_differ(TIS_RE_DELAY_TREE_NETLIST* other, std::set<TIS_RE_DELAY_TREE_NODE*>* first,
                        std::set<TIS_RE_DELAY_TREE_NODE*>* second);
    // The same by quadratic search, into vectors (either may be null); the order is kept.
    void netlist_differ_old(TIS_RE_DELAY_TREE_NETLIST* other, std::vector<TIS_RE_DELAY_TREE_NODE*>* first,
                            std::vector<TIS_RE_DELAY_TREE_NODE*>* second);

    // --- Persistence -----------------------------------------------------------------------
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    static PDB_CLASS_THUNK<TIS_RE_DELAY_TREE_NETLIST> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

    static THR_MUTEX_OBJ m_mutex;

private:
    void open_differ_dump();
    // Writes the difference dump whole (what the comparisons so far have found).
    void save_differ_dump();
    void create_and_add_tree(CDB_ATOM_NODE* atom, TIS_FAMILY_INFO_MANAGER* manager);

    std::vector<TIS_RE_DELAY_TREE_NODE*> m_trees;
    MEM_UTILS_CHUNK_ALLOC* m_chunk_alloc;
    bool m_dump_difference;
    std::ostringstream m_differ_dump;  // the text of "tis_netlist_differ.dump"
    bool m_trees_owned_by_this;
    std::vector<TIS_RE_ATOM_NODE*>* m_register_atom_nodes;
    std::map<unsigned, TIS_RE_ATOM_NODE*>* m_atom_node_map;
    bool m_support_statistical_local_variation;
    QTL_HASH_LITE<unsigned, char> m_visited_atoms;
    int m_refused_nets;
};

// A mutex-guarded cursor over the trees of a netlist (not owned), for the engine's workers.
class OMBREL_EXPORT TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST
{
public:
    // Fatal "tis_re_netlist != 0" for a null netlist.
    explicit TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST(TIS_RE_DELAY_TREE_NETLIST* tis_re_netlist);
    ~TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST();
    TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST(const TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST&) = delete;
    TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST& operator=(const TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST&) = delete;

    // The next tree, null once every tree is handed out.
    TIS_RE_DELAY_TREE_NODE* get_node_and_incr();
    // The start of the next chunk of `chunk` trees; the total once every tree is handed out.
    int get_chunk_start_index(int chunk);
    void incr_progress();
    int get_progress();
    int get_index();
    int get_total() const { return m_total; }
    TIS_RE_DELAY_TREE_NODE* get_tree(int index) const;

private:
    THR_MUTEX_OBJ m_mutex;
    TIS_RE_DELAY_TREE_NETLIST* m_netlist;
    int m_index;
    int m_progress;
    int m_total;
};
