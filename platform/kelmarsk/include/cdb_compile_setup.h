// The compile as the compilation that runs a tool sets it up: the open revision and its chip
// entry (part, families, unused-pin reservation, voltages at pins, configurations of unused
// pads, the netlists of the compile).  A caller that plays the suite's compiler (an end-to-end
// run, a benchmark) calls these before the libraries run; the tests do the same through
// kelmarsk_test.h, which also sets values no compile would have.
//
// One revision at a time, for the whole process; one thread.  The chip entry keeps copies of
// the values and the pointers it is given: the netlists stay the caller's and must outlive
// the revision's use of them.
#pragma once

#include "cdb_chip_db_entry.h"

#include <map>
#include <string>

struct CDB_CHIP_ENTRY_DATA
{
    int part = 0;  // DEV_PART_INVALID
    int nominal_core_voltage = 0;
    int min_junction_temperature = 0;
    int max_junction_temperature = 0;
    CDB_ATOM_NETLIST* atom_netlist = nullptr;
    CDB_RE_NETLIST* re_netlist = nullptr;
    CDB_PWR_TILE_SETTING_INFO* pwr_tile_setting_info = nullptr;
    U2B_CONFIG_DB* u2b_config_db = nullptr;
    U2B_BCM_NETLIST* bcm_netlist = nullptr;
    int unused_pins_reserved_mode = 0;          // CDB_CHIP_DB_ENTRY::RESERVED_MODE
    int user_family = 0;                        // DEV_FAMILY_ENUM
    int base_family = 0;                        // DEV_FAMILY_ENUM
    std::map<int, int> voltage_at_pin;          // pin id -> DEV_VOLTAGE_ENUM
    std::map<int, int> config_at_unused_pad;    // pad id -> DEV_UNUSED_PAD_CONFIG_ENUM
    std::string chip_name;
    bool crc_error = false;
};

// Opens a revision of that name, with database entries and no chip entry (any open revision is
// closed first).  False, nothing changed, for an empty name.
KELMARSK_EXPORT bool cdb_open_revision(const std::string& name);
// Gives the open revision its chip entry (replacing any).  False, nothing changed, with the
// reason in `error` when given: no revision is open, the part is negative, a family is outside
// the device database's families (0 .. 62), or the unused-pin reservation is not one of
// CDB_CHIP_DB_ENTRY::RESERVED_MODE (0 .. 5).
KELMARSK_EXPORT bool cdb_set_chip_entry(const CDB_CHIP_ENTRY_DATA& chip, std::string* error = nullptr);
// No revision: no name manager, no chip entry.
KELMARSK_EXPORT void cdb_close_revision();
