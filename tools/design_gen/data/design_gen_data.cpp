// Writes the default timing data of the device database: the timing-model tree of every model
// for each family the generator takes, as the device manager reads them when a caller installs
// none (dmgr_timing_data.h).
//
//   design_gen_data DEVICE_DB      writes DEVICE_DB/timing/<family>_<model> archives
//
// Messages go to stderr; the exit status is 0 when every archive was written.
#include "design_gen.h"
#include "design_gen_timing.h"
#include "dev_part_manager.h"
#include "dmgr_timing_data.h"
#include "dtm.h"

#include <cstdio>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: design_gen_data DEVICE_DB\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::set<int> families;
    bool ok = true;
    for (int part : design_gen_parts())
    {
        const DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get_family_of(DEV_PART_MANAGER::get_device_of(part));
        if (!families.insert(family).second)
            continue;
        for (int model = DAT_TIMING_MODEL_SLOW; model < DAT_TIMING_MODEL_MAX; ++model)
        {
            DTM_NODE* root = design_gen_timing_tree(family, static_cast<dat_timing_models>(model));
            ok = dmgr_write_timing_data(folder, family, static_cast<dat_timing_models>(model), root) && ok;
            delete root;
        }
    }
    return ok ? 0 : 1;
}
