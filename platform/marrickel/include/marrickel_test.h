// Test interface of the fitter library.  Not for library code.
#pragma once

#include "fsac_ram_enable.h"

#include <vector>

// The RAM ports that the next perform_ram_enable_conversion calls convert, in order, in place
// of those whose enables the netlist drives (empty: those).
struct FSAC_TEST_RAM_PORT
{
    enum KIND
    {
        WRITE_ENABLE,  // slot 3
        READ_ENABLE,   // slot 4
        DUAL_ENABLE    // slot 5
    };
    int ram_atom_id;
    int port;
    KIND kind;
};
MARRICKEL_EXPORT void fsac_test_set_ram_enable_ports(const std::vector<FSAC_TEST_RAM_PORT>& ports);
