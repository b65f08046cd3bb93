// The timing data of the hard-block timing netlists as a caller provides it: which families have
// a timing database, the settings of each netlist type of a family, and the arcs of a netlist
// type at each timing corner (BCM_TIMING_NETLIST reads them).
//
// Threads: the data belongs to the process; add it from one thread before any netlist reads it.
#pragma once

#include "bcm_timing.h"

#include <string>
#include <vector>

// A timing corner.
struct BCM_CORNER
{
    DEV_DEVICE_ENUM device;
    DEV_SPEED_ENUM speed;
    DEV_VOLTAGE_ENUM voltage;
    int temperature;
    DEV_GRADE_REVISION_ENUM grade_revision;
};

// The family has a timing database.
LISSARTE_EXPORT void bcm_add_family(DEV_FAMILY_ENUM family);
// A new world: every family, setting and arc given so far is dropped (netlist managers that
// loaded a family keep what they loaded); give the new world's data after it.
LISSARTE_EXPORT void bcm_clear_installed_data();
// Settings of a netlist type of a family, by id (index into `names`).
LISSARTE_EXPORT void bcm_set_settings(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type,
                                      const std::vector<std::string>& names);
// An arc of a type at a corner; with setting >= 0 it exists only under that setting.
LISSARTE_EXPORT void bcm_add_arc(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type, const BCM_CORNER& corner,
                                 const BCM_TIMING_ARC& arc, int setting = -1);
// The digest of the family's timing data (its settings and every arc at every corner, in the
// order given): kept, and taken anew at the first question after a change; zero for a family
// without data.  The same data gives the same digest in every process.
LISSARTE_EXPORT void bcm_get_data_digest(DEV_FAMILY_ENUM family, std::uint64_t (&digest)[2]);
