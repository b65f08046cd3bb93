// Reading an atom's numbered attribute with the answer for an atom that does not have it (a
// null atom, or a key of -1 from the key functions of cut_attributes.h, has none).
#pragma once

#include "cdb_atom_netlist.h"

inline int cut_attribute(const CDB_ATOM_NODE* atom, int key, int fallback)
{
    int value = fallback;
    if (atom != nullptr && key >= 0)
        atom->get_attribute(key, &value);
    return value;
}

inline bool cut_attribute_flag(const CDB_ATOM_NODE* atom, int key) { return cut_attribute(atom, key, 0) != 0; }
