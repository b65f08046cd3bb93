// The settings that the atoms of family group C carry in a compiled netlist and that the group's
// calculators read (RAM modes and feed-through modes, pad delay-chain settings, ...).  Internal
// to the generator.
#pragma once

#include "cdb_atom_netlist.h"
#include "design_gen.h"
#include "dat_timing_models.h"
#include "dstr_enums.h"

class DEV_DEVICE_BUILDER;
class DTM_NODE;
class DTM_TREE_BUILDER;

// The connections that group C's atoms must have in a compiled netlist (a DQS delay chain's
// input from an input buffer, ...), made among the draft's atoms before routing; true with
// nothing to do for a family of another group, false with `error` when a connection fails.
bool design_gen_group_c_connect(DESIGN_GEN_DRAFT& draft, std::string* error);

// Gives every atom of the netlist the group-C settings of its type, once the atoms are placed and
// connected; nothing for a family of another group.  Deterministic: a setting that varies over
// the atoms varies by atom id.
void design_gen_group_c_settings(DEV_FAMILY_ENUM family, CDB_ATOM_NETLIST* netlist);

// Adds to a family's timing-model tree the values that only group C's calculators read, with
// `scale` per mille of the slow model's delays (MIN subtrees take the fast share); nothing for a
// family of another group.
void design_gen_group_c_timing(DEV_FAMILY_ENUM family, DTM_TREE_BUILDER& tree, int scale);

// Adds to the device data being built the items that only group C's calculators read (the DDIO
// input registers' pad chains of the families that have them); nothing for a family of another
// group.
void design_gen_group_c_device(DEV_FAMILY_ENUM family, DEV_DEVICE_BUILDER& builder);

// Gives the installed I/O process model of a timing model and corner what the group's I/O
// buffers simulate to; nothing for a family of another group.
void design_gen_group_c_install(DEV_FAMILY_ENUM family, dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
