// Test interface of the fitter library.  Not for library code.
#pragma once

#include "fsac_migration.h"
#include "fsac_ram_enable.h"

#include <vector>

// The RAM ports that the next perform_ram_enable_conversion calls convert, in order.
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

// The migration table: the number of devices on the path, then items of pins (`pad` false)
// and of their pads (`pad` true) per path index.  Clearing forgets everything.
MARRICKEL_EXPORT void fsac_test_set_migration_path_length(int devices);
MARRICKEL_EXPORT void fsac_test_set_migration_item(bool pad, int path_index, int pin, int item, bool value);
MARRICKEL_EXPORT void fsac_test_set_migration_pin_name(int pin, const std::string& name);
MARRICKEL_EXPORT void fsac_test_clear_migration();
