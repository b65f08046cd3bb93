// What the atoms of family group A (families 14, 15, 17, 47, 53, 61) need beyond the generic
// design for their group's calculator: the ports an I/O buffer and its pad are joined by and
// the settings the calculator reads from an atom.  Internal to the generator.
#pragma once

#include "design_gen.h"

class DTM_TREE_BUILDER;

namespace design_gen
{
// Whether the family is one of group A.
bool group_a_family(DEV_FAMILY_ENUM family);

// The output an atom of group A drives its net from (DESIGN_GEN_OUTPUT_PORT where the generic
// port is the atom's own).
DB_OUTPUT_PORT_TYPE group_a_output_port(const CDB_ATOM_NODE* atom);

// The input of `sink` that a data net of `driver` enters in place of the generic data port
// `generic`: `generic` itself unless the pair has ports of its own (a pad into its input
// buffer, logic into an output buffer's data input, an output buffer into its pad).
DB_INPUT_PORT_TYPE group_a_input_port(const CDB_ATOM_NODE* driver, const CDB_ATOM_NODE* sink,
                                      DB_INPUT_PORT_TYPE generic);

// Whether the atom may drive logic: pads and output buffers drive only their buffer or pad.
bool group_a_drives_logic(const CDB_ATOM_NODE* atom);

// The settings of a placed atom of group A that the calculator reads (the pad's delay chains).
void group_a_set_atom_data(CDB_ATOM_NODE* atom);
// The values of the group's timing models that its calculator reads beyond the generic block
// delays (the output buffers' delays, output rates and load adjustments), added to `tree`;
// `scale` is the model's per mille of the slow model's delays.
void group_a_fill_timing(DTM_TREE_BUILDER& tree, int scale);
}  // namespace design_gen
