// Netlist utilities of logic cells: what a cell's LUT computes over its connected data
// inputs, and the folding of inverted inputs into its masks.  Cells of other classes than
// CDB_ATOM_HULM_LCELL_COMB, and a null atom, are neither inverters nor wires.
#pragma once

#include "cdb_atom_netlist.h"

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class BRAMWELK_EXPORT CUT_LCELL_UTIL
{
public:
    // A cell with exactly one LUT data input driven by an output (not tied), whose sum mask is
    // the inverse (atom_is_inverter_lut) or the copy (atom_is_wire_lut) of that input.
    static bool atom_is_inverter_lut(const CDB_ATOM_NODE* atom);
    static bool atom_is_wire_lut(const CDB_ATOM_NODE* atom);
    // CDB_ATOM_HULM_LCELL_COMB::process_inverted_lut_inputs of the cell; false for any other
    // atom.
    static bool process_inverted_lut_inputs(CDB_ATOM_NODE* atom);
};
