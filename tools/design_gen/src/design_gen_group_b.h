// The timing data that the calculators of family group B read beyond the blocks every group
// shares (design_gen_timing.cpp): the LUT RAM's write side and read arcs, ...  Internal to the
// generator.
#pragma once

#include "cdb_atom_netlist.h"
#include "dat_timing_models.h"
#include "design_gen.h"
#include "dtm_tree_builder.h"

#include <string>

// Adds group B's data to the tree of one model; `scale` is the model's per mille of the slow
// model's delays.
void design_gen_group_b_timing(DTM_TREE_BUILDER& tree, int scale);

// Gives a newly placed atom of a group-B family the settings its timing visit reads (a DSP output
// stage its mode, a PLL its kind and clocks); answers the output port its net leaves (a clock
// buffer's clock output), DESIGN_GEN_OUTPUT_PORT for most.
DB_OUTPUT_PORT_TYPE design_gen_group_b_settle(CDB_ATOM_NODE* atom);

// The I/O simulation results of a model and corner that a group-B family's buffers need: input
// buffers their rise and fall delays, output buffers their rise and fall times.
void design_gen_group_b_install(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);

// The connections the group's strobe logic must have, made on the draft before routing: every
// DQS delay chain takes its strobe from an input buffer, every DQS enable from a DQS delay
// chain.  False, with `error`, when a connection cannot be made.
bool design_gen_group_b_wire(DESIGN_GEN_DRAFT& draft, std::string* error);
