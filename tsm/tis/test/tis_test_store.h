// A timing store with something of every kind in it, for the tests and seeds that save and
// read stores back.
#pragma once

#include "tis_manager.h"

class TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET;

// Fills `manager` for `corner`: voltage and temperature, a node with a util, records of every
// kind keyed by gid, the small test die (tis_test_build_die) and parasitic data with one
// special SRAM bit set.  Returns the parasitic data's bit set (owned by the store) for callers
// that want more bits.
TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* tis_test_fill_store(TIS_MANAGER* manager, DEV_TIMING_MODEL_ENUM corner);
