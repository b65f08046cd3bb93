/*
 * Supplies the fallback behaviour of the tree node interface: most setters and getters stop with
 * an internal error unless a derived class overrides them, while serialization does nothing and
 * the persistence hooks return plain defaults.
 */
#include "tapi_re_delay_tree_node_sys.h"

#include "msg.h"
#include "ombrel_internal_error.h"

namespace
{
// The defaults belong to the interface: their reports name its header.
[[noreturn]] void not_implemented(const char* text, int line)
{
    // Since this never returns, callers with a result, such as get_dev_elem(), need no return
    // statement.
    MSG_INTERNAL_ERROR::report(text, TIS_MODULE_TAG, "h/tapi_re_delay_tree_node_sys.h", line);
}
}  // namespace

TAPI_RE_DELAY_TREE_NODE::~TAPI_RE_DELAY_TREE_NODE() = default;

void TAPI_RE_DELAY_TREE_NODE::serialize(PDB_SEGMENT&) {}

const PDB_VIRTUAL_THUNK_INFO* TAPI_RE_DELAY_TREE_NODE::pdb_thunk_info() const
{
    return &s_thunk;
}

void* TAPI_RE_DELAY_TREE_NODE::pdb_this_ptr() const
{
    // The method is const but has to hand out a mutable pointer, hence the cast. The address is
    // that of this base part, which under multiple inheritance can differ from the start of the
    // derived object.
    return const_cast<TAPI_RE_DELAY_TREE_NODE*>(this);
}

void TAPI_RE_DELAY_TREE_NODE::set_dev_elem(DEV_ELEMENT_ENUM)
{
    // The number is a literal line of the interface header, here and in the calls below, so it has
    // to be updated by hand when the declarations move.
    not_implemented("set_dev_elem() not implemented for this object type", 41);
}

void TAPI_RE_DELAY_TREE_NODE::set_leim_idx(int)
{
    not_implemented("set_leim_idx() not implemented for this object type", 45);
}

void TAPI_RE_DELAY_TREE_NODE::set_atom(CDB_ATOM_NODE*)
{
    not_implemented("set_atom() not implemented for this object type", 51);
}

void TAPI_RE_DELAY_TREE_NODE::set_src_atom(CDB_ATOM_NODE*)
{
    not_implemented("set_src_atom() not implemented for this object type", 52);
}

void TAPI_RE_DELAY_TREE_NODE::set_oterm_literal_idx(unsigned short)
{
    not_implemented("set_oterm_literal_idx() not implemented for this object type", 53);
}

void TAPI_RE_DELAY_TREE_NODE::set_bf_id(unsigned)
{
    not_implemented("set_bf_id() not implemented for this object type", 54);
}

DEV_ELEMENT_ENUM TAPI_RE_DELAY_TREE_NODE::get_dev_elem() const
{
    not_implemented("get_dev_elem() not implemented for this object type", 57);
}

bool TAPI_RE_DELAY_TREE_NODE::is_local() const
{
    not_implemented("is_local() not implemented for this object type", 64);
}

void TAPI_RE_DELAY_TREE_NODE::set_power_state(DTM_NODE_ENUM)
{
    not_implemented("set_power_state() not implemented for this object type", 66);
}

DTM_NODE_ENUM TAPI_RE_DELAY_TREE_NODE::get_power_state() const
{
    not_implemented("get_power_state() not implemented for this object type", 67);
}
