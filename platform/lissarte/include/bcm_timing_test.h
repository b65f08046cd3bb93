// Test interface of the hard-block timing netlists: the timing data per family, netlist type
// and corner.  Not for library code.
#pragma once

#include "bcm_timing.h"

#include <string>
#include <vector>

// A timing corner.
struct BCM_TEST_CORNER
{
    DEV_DEVICE_ENUM device;
    DEV_SPEED_ENUM speed;
    DEV_VOLTAGE_ENUM voltage;
    int temperature;
    DEV_GRADE_REVISION_ENUM grade_revision;
};

// The family has a timing database.
LISSARTE_EXPORT void bcm_test_add_family(DEV_FAMILY_ENUM family);
// Settings of a netlist type of a family, by id (index into `names`).
LISSARTE_EXPORT void bcm_test_set_settings(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type,
                                           const std::vector<std::string>& names);
// An arc of a type at a corner; with setting >= 0 it exists only under that setting.
LISSARTE_EXPORT void bcm_test_add_arc(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type, const BCM_TEST_CORNER& corner,
                                      const BCM_TIMING_ARC& arc, int setting = -1);
LISSARTE_EXPORT void bcm_test_reset();
// The debug records a netlist kept, in the order they came: each the category and the three
// texts of one add_debug_info.
LISSARTE_EXPORT const std::vector<std::vector<std::string>>& bcm_test_get_debug_records(
    const BCM_TIMING_NETLIST& netlist);
