// An atom of a delay-tree netlist built for statistical local variation: it links the tree that
// the atom drives (its output tree) to the destinations of other trees that reach the atom, so
// that the delay propagation can walk from register to register through trees and cell arcs.
// The netlist's atom-node map owns these nodes.
#pragma once

#include <ostream>
#include <vector>

#include "ombrel_export.h"

enum CDB_RE_TYPE : int;
enum CDB_ATOM_TYPE : int;
class TIS_MANAGER_IMPL;
class TIS_RE_DELAY_TREE_NODE;

class OMBREL_EXPORT TIS_RE_ATOM_NODE
{
public:
    TIS_RE_ATOM_NODE(TIS_RE_DELAY_TREE_NODE* out_node, bool is_traversal_end, unsigned gid, CDB_RE_TYPE re_type,
                     CDB_ATOM_TYPE atom_type, unsigned atom_id);

    // The tree that the atom drives (not owned); null until tree creation sets it.
    TIS_RE_DELAY_TREE_NODE* get_out_node() const { return m_out_node; }
    void set_out_node(TIS_RE_DELAY_TREE_NODE* out_node) { m_out_node = out_node; }
    // The atom counts as a register, or ends a traversal, for its family.
    bool is_traversal_end() const { return m_is_traversal_end; }
    unsigned get_gid() const { return m_gid; }
    CDB_RE_TYPE get_re_type() const { return static_cast<CDB_RE_TYPE>(m_re_type); }
    CDB_ATOM_TYPE get_atom_type() const { return static_cast<CDB_ATOM_TYPE>(m_atom_type); }
    unsigned get_atom_id() const { return m_atom_id; }

    // The to-destination delays of the output tree, starting at this register atom (fatal
    // "Traversal needs to start from register" for any other).
    void compute_to_destination_delays(std::ostream* trace, bool tracing, TIS_MANAGER_IMPL* manager,
                                       std::vector<TIS_RE_DELAY_TREE_NODE*>* collected, bool shortest_path);

private:
    TIS_RE_DELAY_TREE_NODE* m_out_node;
    bool m_is_traversal_end;
    unsigned m_gid;
    int m_re_type;
    int m_atom_type;
    unsigned m_atom_id;
};
