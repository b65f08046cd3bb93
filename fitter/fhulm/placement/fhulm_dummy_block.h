// Dummy blocks that keep an unused hard block in a low-power state: the placement steps insert
// them into the design and tie their inputs to the ground cell.
#pragma once

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FITCC_ENV;

// Inserts `dummy` into the design of `env`, registers it with the boundary-port manager (an atom
// has its id only once it is in the netlist) and answers the output of the ground cell that ties
// off its inputs, creating the cell when the design has none.  A missing ground-cell manager,
// cell or cell output is a fatal internal error.
CDB_ATOM_OTERM* fhulm_insert_grounded_dummy(FITCC_ENV* env, CDB_ATOM_NODE* dummy);
