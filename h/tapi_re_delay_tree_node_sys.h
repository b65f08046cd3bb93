// The interface of a node of a routing delay tree, as the timing service's callers see it: the
// child list, the node's routing element (gid, routing-element type) and the atom terms that a
// source or destination stands for.  The timing service's node class (TIS_RE_DELAY_TREE_NODE,
// tsm/h/tis_re_delay_tree.h) implements it; operations that a kind of node does not carry end in
// a fatal internal error of the timing service ("... not implemented for this object type").
//
// Nodes are persistent objects (virtual, rooted here); this root persists nothing of its own.
#pragma once

#include "dtm.h"
#include "ombrel_export.h"
#include "pdb.h"

enum CDB_RE_TYPE : int;
enum DB_INPUT_PORT_TYPE : int;
enum DB_OUTPUT_PORT_TYPE : int;
enum DEV_ELEMENT_ENUM : int;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class TIS_RE_DELAY_TREE_NODE;

class OMBREL_EXPORT TAPI_RE_DELAY_TREE_NODE : public PDB_VIRTUAL_OBJECT
{
public:
    ~TAPI_RE_DELAY_TREE_NODE() override;
    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;

    virtual void add_child(TAPI_RE_DELAY_TREE_NODE* child) = 0;
    virtual bool has_children() const = 0;
    virtual int get_num_children() const = 0;
    virtual TAPI_RE_DELAY_TREE_NODE* get_first_child() = 0;
    virtual const TAPI_RE_DELAY_TREE_NODE* get_first_child() const = 0;
    virtual TAPI_RE_DELAY_TREE_NODE* get_next_sibling() = 0;
    virtual const TAPI_RE_DELAY_TREE_NODE* get_next_sibling() const = 0;

    virtual void set_gid(unsigned gid) = 0;
    virtual void set_re_type(CDB_RE_TYPE type) = 0;
    virtual void set_dev_elem(DEV_ELEMENT_ENUM element);
    virtual void set_iterm_type(DB_INPUT_PORT_TYPE type) = 0;
    virtual void set_oterm_type(DB_OUTPUT_PORT_TYPE type) = 0;
    virtual void set_sub_loc(int sub_loc) = 0;
    virtual void set_leim_idx(int leim_idx);
    virtual void set_iterm_literal_idx(unsigned short literal_idx) = 0;
    virtual void set_as_src() = 0;
    virtual void set_as_dest() = 0;
    virtual void set_iterm(CDB_ATOM_ITERM* iterm) = 0;
    virtual void set_oterm(CDB_ATOM_OTERM* oterm) = 0;
    virtual void set_atom(CDB_ATOM_NODE* atom);
    virtual void set_src_atom(CDB_ATOM_NODE* atom);
    virtual void set_oterm_literal_idx(unsigned short literal_idx);
    virtual void set_bf_id(unsigned bf_id);

    virtual unsigned get_gid() const = 0;
    virtual DEV_ELEMENT_ENUM get_dev_elem() const;
    virtual DB_INPUT_PORT_TYPE get_iterm_type() const = 0;
    virtual DB_OUTPUT_PORT_TYPE get_oterm_type() const = 0;
    virtual unsigned short get_iterm_literal_idx() const = 0;
    virtual unsigned short get_physical_port() const = 0;
    virtual bool is_src() const = 0;
    virtual bool is_dest() const = 0;
    virtual bool is_local() const;
    virtual bool is_tree_valid() = 0;
    virtual void set_power_state(DTM_NODE_ENUM state);
    virtual DTM_NODE_ENUM get_power_state() const;

    // Down-casts; null when the node is not of that kind.
    virtual TIS_RE_DELAY_TREE_NODE* cast_to_tis_re_delay_tree_node() { return nullptr; }
    virtual TAPI_RE_DELAY_TREE_NODE* cast_to_bf_tapi_re_delay_tree_node() { return nullptr; }

    OMBREL_HIDDEN static PDB_ABSTRACT_CLASS_THUNK<TAPI_RE_DELAY_TREE_NODE> s_thunk;

protected:
    TAPI_RE_DELAY_TREE_NODE() = default;
    TAPI_RE_DELAY_TREE_NODE(const TAPI_RE_DELAY_TREE_NODE&) = default;
    TAPI_RE_DELAY_TREE_NODE& operator=(const TAPI_RE_DELAY_TREE_NODE&) = default;
};
