// The routing-delay tree classes, as far as the library's load and unload touch them: the two
// mutexes that serialise node allocation and netlist insertion while trees are built on
// several threads.  Created when the library loads, destroyed when it unloads.
#pragma once

#include "pdb_fwd.h"
#include "thr.h"

class TIS_RE_DELAY_TREE_NODE
{
public:
    static THR_MUTEX_OBJ m_mutex;
};

class TIS_RE_DELAY_TREE_NETLIST
{
public:
    static THR_MUTEX_OBJ m_mutex;

    // Only null pointers to a netlist are stored until the delay trees are built in.
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_RE_DELAY_TREE_NETLIST> s_thunk;
};
