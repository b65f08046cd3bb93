// The routing-delay tree classes, as far as the timing store and the family information
// managers use them: the two mutexes that serialise node allocation and netlist insertion while
// trees are built on several threads (created when the library loads, destroyed when it
// unloads), what a tree node answers to a walk over its tree, and the node's queries that the
// managers read.
#pragma once

#include "cdb_re_netlist.h"
#include "pdb_fwd.h"
#include "thr.h"

// A node of a routing delay tree: the root is the tree's source (the driving atom's output),
// the leaves its destinations; children are linked through get_first_child and
// get_next_sibling.  A node is owned by the node that links to it.
class TIS_RE_DELAY_TREE_NODE
{
public:
    virtual ~TIS_RE_DELAY_TREE_NODE() = default;

    virtual TIS_RE_DELAY_TREE_NODE* get_first_child() = 0;
    virtual TIS_RE_DELAY_TREE_NODE* get_next_sibling() = 0;
    virtual unsigned get_gid() const = 0;
    virtual CDB_RE_TYPE get_re_type() const = 0;
    virtual bool is_src() const = 0;
    virtual bool is_dest() const = 0;
    // The LEIM through which a destination is reached; -1 when none.
    virtual int get_leim_idx() const = 0;
    // The port of the atom input a destination enters, and of the atom output a source leaves;
    // DB_MAX_INPUT_PORT_TYPE / DB_MAX_OUTPUT_PORT_TYPE for a node that is neither.
    virtual DB_INPUT_PORT_TYPE get_iterm_type() const { return DB_MAX_INPUT_PORT_TYPE; }
    virtual DB_OUTPUT_PORT_TYPE get_oterm_type() const { return DB_MAX_OUTPUT_PORT_TYPE; }

    // True for LAB lines and local lines.
    virtual bool is_local() const = 0;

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
