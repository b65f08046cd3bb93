// Test interface of the device manager.  Not for library code.
#pragma once

#include "dmgr_utility.h"

// Deletes every device the manager holds, then makes `device` (a new device, e.g. from
// DEV_TEST_DEVICE_BUILDER::build, or null) the current device; the manager owns it
// from now on and deletes it at the next call of this function, at dmgr_test_reset or
// at unload.
KOLLARDY_EXPORT void dmgr_test_set_current_device(DEV_DEVICE* device);
// Makes `root` (a tree of pewthorn, e.g. from DTM_TEST_TREE_BUILDER::take, or null) the
// tree loaded for the timing model; the manager owns it from now on and deletes it when it is
// replaced or at dmgr_test_reset.
KOLLARDY_EXPORT void dmgr_test_set_dtm_root_node(int timing_model, DTM_NODE* root);
KOLLARDY_EXPORT void dmgr_test_set_speed_enum_for_model(int timing_model, DEV_SPEED_ENUM speed);
// A row of the timing-corner table (a later row with the same conditions replaces it).
KOLLARDY_EXPORT void dmgr_test_add_timing_corner(int part, int timing_model, int core_voltage, int min_temperature,
                                                 int max_temperature, DEV_OPERATING_CONDITIONS_ENUM corner);
// No current device, every held device and tree deleted, no speed grades or corners,
// floorplan loading on.
KOLLARDY_EXPORT void dmgr_test_reset();
