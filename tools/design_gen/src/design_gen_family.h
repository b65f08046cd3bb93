// The atom types of a family by kind, the families the generator takes, and the split of a
// size over the kinds.  Internal to the generator.
#pragma once

#include "design_gen.h"

#include <vector>

// The family group of a family whose timing classes exist (0, 1, 2 for A, B, C); -1 otherwise.
int design_gen_group_of(DEV_FAMILY_ENUM family);
// The atom types of `kind` that the family's atoms take (its own prefixes first, then its
// group's base), each a type the group's calculator visits.
std::vector<CDB_ATOM_TYPE> design_gen_types_of(DEV_FAMILY_ENUM family, DESIGN_GEN_KIND kind);
// A type the family's group does not visit, for the bad design; CDB_ATOM_TYPE_MAX when none.
CDB_ATOM_TYPE design_gen_foreign_type(DEV_FAMILY_ENUM family);

// Per mille of the slow model's delays that a model has (design_gen_timing.cpp): its tree's
// delays and the drive strength of its routing switches.
int design_gen_model_scale(dat_timing_models model);

class DTM_NODE;
// The child `id` of a timing-model node, made when missing (design_gen_timing.cpp).
DTM_NODE* design_gen_child_of(DTM_NODE* node, int id);
