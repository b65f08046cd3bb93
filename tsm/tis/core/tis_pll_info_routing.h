// The routing delays into and out of a PLL that the PLL information of groups B and C compute
// alike: the model's estimate of an input's routing, the store's worst delay into an input term,
// and a measured output delay through the clock buffer that drives the PLL's output term.
//
// Delays are integer picoseconds; DTM_ILLEGAL_DELAY means "no value".
// Threads: reads only.
#pragma once

#include "cdb_atom_netlist.h"
#include "tis_pll_info.h"

class DTM_NODE;
class TIS_MANAGER_IMPL;

// Estimated delay into a PLL input from the family's model node: the clock input's (7) by block
// type (1: value 215 under 259/397; 2: value 232 under 259 in the outer quarters of the die,
// otherwise 215 under 259/396) and the feedback input's (57, value 242 under 260); 0 when the
// model has no value and for other ports.
int tis_pll_estimated_input_routing_delay(const DTM_NODE* model, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                          TIS_PLL_BLOCK_TYPE_ENUM block_type);

// The store's worst delay into the atom's input term (the primary clock's for port 7);
// DTM_ILLEGAL_DELAY without atom or term.
int tis_pll_measured_input_routing_delay(TIS_MANAGER_IMPL* manager, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port);

// A measured output routing delay `routing` (legal) extended through `buffer`, the clock buffer of
// the family that drives the term: its stored arc 71 -> 22 and the worst delay into its input 71,
// each when present.
int tis_pll_output_routing_through_clock_buffer(TIS_MANAGER_IMPL* manager, int routing, const CDB_ATOM_NODE* buffer);
