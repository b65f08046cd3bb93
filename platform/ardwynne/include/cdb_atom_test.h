// Test interface of the atom netlist: distinct atoms for tests that key data by atom.  The
// netlist builder is the installed interface (cdb_atom_netlist_builder.h); tests name it by its
// earlier name too.  Not for library code.
#pragma once

#include "cdb_atom_netlist_builder.h"

using CDB_TEST_NETLIST_BUILDER = CDB_ATOM_NETLIST_BUILDER;

// Atom `index` (0 .. CDB_TEST_DISTINCT_ATOMS - 1) of a netlist that lives as long as the
// process: distinct atoms for tests that key data by atom and need nothing else of them.
constexpr int CDB_TEST_DISTINCT_ATOMS = 8;
ARDWYNNE_EXPORT const CDB_ATOM_NODE* cdb_test_distinct_atom(int index);
