// Dummy blocks that keep an unused hard block in a low-power state: the placement steps insert
// them into the design and tie their inputs to the ground cell.
#pragma once

#include "cdb_atom_netlist.h"

class FITCC_ENV;

// A new atom of `type` for a dummy block, not yet in the design: its instance name is `leaf` in
// the compilation's name space (flagged synthesized and auto-inserted), its hierarchy that of the
// netlist's first atom, its chip the fit's.  A missing chip, netlist, facade, name space or first
// atom is a fatal internal error.
CDB_ATOM_NODE* fhulm_create_dummy_atom(FITCC_ENV* env, CDB_ATOM_TYPE type, const char* leaf);

// Inserts `dummy` into the design of `env`, registers it with the boundary-port manager (an atom
// has its id only once it is in the netlist) and answers the output of the ground cell that ties
// off its inputs, creating the cell when the design has none.  A missing ground-cell manager,
// cell or cell output is a fatal internal error.
CDB_ATOM_OTERM* fhulm_insert_grounded_dummy(FITCC_ENV* env, CDB_ATOM_NODE* dummy);
