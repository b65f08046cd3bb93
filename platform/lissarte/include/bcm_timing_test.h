// Test interface of the hard-block timing netlists: the reset and the debug records of a
// netlist.  The timing data is the installed interface (bcm_timing_data.h); tests name its calls
// by their earlier names too.  Not for library code.
#pragma once

#include "bcm_timing_data.h"

#include <string>
#include <vector>

using BCM_TEST_CORNER = BCM_CORNER;

inline void bcm_test_add_family(DEV_FAMILY_ENUM family)
{
    bcm_add_family(family);
}
inline void bcm_test_set_settings(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type,
                                  const std::vector<std::string>& names)
{
    bcm_set_settings(family, type, names);
}
inline void bcm_test_add_arc(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type, const BCM_CORNER& corner,
                             const BCM_TIMING_ARC& arc, int setting = -1)
{
    bcm_add_arc(family, type, corner, arc, setting);
}
LISSARTE_EXPORT void bcm_test_reset();
// The debug records a netlist kept, in the order they came: each the category and the three
// texts of one add_debug_info.
LISSARTE_EXPORT const std::vector<std::vector<std::string>>& bcm_test_get_debug_records(
    const BCM_TIMING_NETLIST& netlist);
