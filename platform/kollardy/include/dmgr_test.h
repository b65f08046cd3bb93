// Test interface of the device manager: the current device and loaded trees set directly, load
// counts and the reset.  The timing data is the installed interface (dmgr_timing_data.h); tests
// name its calls by their earlier names too.  Not for library code.
#pragma once

#include "dmgr_timing_data.h"

// Deletes every device the manager holds, then makes `device` (a new device, e.g. from
// DEV_TEST_DEVICE_BUILDER::build, or null) the current device; the manager owns it
// from now on and deletes it at the next call of this function, at dmgr_test_reset or
// at unload.
KOLLARDY_EXPORT void dmgr_test_set_current_device(DEV_DEVICE* device);
// Makes `root` (a tree of pewthorn, e.g. from DTM_TEST_TREE_BUILDER::take, or null) the
// tree loaded for the timing model; the manager owns it from now on and deletes it when it is
// replaced or at dmgr_test_reset.
KOLLARDY_EXPORT void dmgr_test_set_dtm_root_node(dat_timing_models timing_model, DTM_NODE* root);
// How many trees load_timing_info_for_model loaded for the model since dmgr_test_reset.
KOLLARDY_EXPORT int dmgr_test_get_load_count(dat_timing_models timing_model);
// No current device, every held device and tree deleted, no timing data, load counts 0,
// floorplan loading on.
KOLLARDY_EXPORT void dmgr_test_reset();

inline void dmgr_test_install_timing_info(dat_timing_models timing_model, DTM_NODE* root)
{
    dmgr_install_timing_info(timing_model, root);
}
inline void dmgr_test_set_speed_enum_for_model(dat_timing_models timing_model, DEV_SPEED_ENUM speed)
{
    dmgr_set_speed_enum_for_model(timing_model, speed);
}
inline void dmgr_test_set_grade_revision_enum_for_model(dat_timing_models timing_model,
                                                        DEV_GRADE_REVISION_ENUM grade_revision)
{
    dmgr_set_grade_revision_enum_for_model(timing_model, grade_revision);
}
inline void dmgr_test_set_loaded_timing_model_enum(dat_timing_models timing_model, DEV_TIMING_MODEL_ENUM timing_corner)
{
    dmgr_set_loaded_timing_model_enum(timing_model, timing_corner);
}
inline void dmgr_test_add_timing_corner(int part, dat_timing_models timing_model, int core_voltage, int min_temperature,
                                        int max_temperature, DEV_TIMING_MODEL_ENUM timing_corner)
{
    dmgr_add_timing_corner(part, timing_model, core_voltage, min_temperature, max_temperature, timing_corner);
}
