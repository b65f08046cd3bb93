// The timing-model trees the design generator gives a device: one tree per family and timing
// model, with the block nodes the family group's cell-delay calculators read (logic cells with
// their LUT rows, registers, RAM, MAC, I/O buffers and registers, DDIO, clock buffers and
// selects, PLLs, transceivers, hard blocks), each with its condition and MIN subtrees, and at the
// root the interconnect RC records of the die's wires (spacing multiple, and resistance and the
// two layers' capacitance by spacing) that a store's get_interconnect_parameter reads.  The same
// family and model give the same tree; the slower the model, the larger every delay.
// DESIGN_GEN_DESIGN::install installs these trees; the build also writes them as the default
// timing data of the device database (dmgr_timing_data.h).
#pragma once

#include "dat_timing_models.h"
#include "dstr_enums.h"

#define DESIGN_GEN_EXPORT __attribute__((visibility("default")))

class DTM_NODE;

// A new tree (the caller owns it).
DESIGN_GEN_EXPORT DTM_NODE* design_gen_timing_tree(DEV_FAMILY_ENUM family, dat_timing_models model);
