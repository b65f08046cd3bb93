// The timing-model trees of a generated design's device.  Internal to the generator.
#pragma once

#include "dat_timing_models.h"
#include "dstr_enums.h"

class DTM_NODE;

// A new tree of the model for the family (the caller owns it); the slower the model, the larger
// every delay.
DTM_NODE* design_gen_timing_tree(DEV_FAMILY_ENUM family, dat_timing_models model);
