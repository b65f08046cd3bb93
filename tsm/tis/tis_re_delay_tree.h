// The routing-delay tree classes, as far as the library's load and unload and the family
// information managers touch them: the two mutexes that serialise node allocation and netlist
// insertion while trees are built on several threads (created when the library loads,
// destroyed when it unloads), and the node's queries that the managers read.
#pragma once

#include "pdb_fwd.h"
#include "thr.h"

class TIS_RE_DELAY_TREE_NODE
{
public:
    static THR_MUTEX_OBJ m_mutex;

    virtual ~TIS_RE_DELAY_TREE_NODE() = default;
    // Routing-graph global id of the node's element.
    virtual unsigned get_gid() const = 0;
    // True for LAB lines and local lines.
    virtual bool is_local() const = 0;
    // The LEIM index of the node; -1 when it has none.
    virtual int get_leim_idx() const = 0;
};

class TIS_RE_DELAY_TREE_NETLIST
{
public:
    static THR_MUTEX_OBJ m_mutex;

    // Only null pointers to a netlist are stored until the delay trees are built in.
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_RE_DELAY_TREE_NETLIST> s_thunk;
};
