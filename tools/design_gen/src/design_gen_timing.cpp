#include "design_gen_timing.h"

#include "dtm_tree_builder.h"

namespace
{
// The supply of the routing fabric (millivolts), read by the RC simulation.
constexpr int VDD_KIND = 623;

// Per mille of the slow model's delays that each model has.
int scale_of(dat_timing_models model)
{
    switch (model)
    {
    case DAT_TIMING_MODEL_SLOW: return 1000;
    case DAT_TIMING_MODEL_FAST: return 620;
    case DAT_TIMING_MODEL_FASTEST_SLOW: return 900;
    default: return 780;
    }
}

int vdd_of(dat_timing_models model)
{
    return model == DAT_TIMING_MODEL_FAST ? 1150 : 1100;
}
}  // namespace

DTM_NODE* design_gen_timing_tree(DEV_FAMILY_ENUM family, dat_timing_models model)
{
    DTM_TREE_BUILDER tree(0);
    tree.value(VDD_KIND, {}, vdd_of(model));
    (void)family;
    (void)scale_of(model);
    return tree.take();
}
