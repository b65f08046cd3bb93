// Test interface of the device manager.  Not for library code.
#pragma once

#include "dmgr_utility.h"

// Deletes every device the manager holds, then makes `device` (a new device, e.g. from
// DEV_TEST_DEVICE_BUILDER::build, or null) the current device; the manager owns it
// from now on and deletes it at the next call of this function, at dmgr_test_reset or
// at unload.
KOLLARDY_EXPORT void dmgr_test_set_current_device(DEV_DEVICE* device);
// No current device, every held device deleted, floorplan loading on.
KOLLARDY_EXPORT void dmgr_test_reset();
