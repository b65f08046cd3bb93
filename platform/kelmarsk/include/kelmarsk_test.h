// Test interface of the compiler database: the revision (or none), its chip entry, and the
// compiler facade.  Not for library code.  Whether the tool is the suite's main program is
// garrowy's flag (gen_set_is_main_program).
#pragma once

#include "cdb_chip_db_entry.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CDB_TEST_CHIP_ENTRY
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
    int unused_pins_reserved_mode = 0;
    int user_family = 0;
    int base_family = 0;
    std::map<int, int> voltage_at_pin;          // pin id -> DEV_VOLTAGE_ENUM
    std::map<int, int> config_at_unused_pad;    // pad id -> DEV_UNUSED_PAD_CONFIG_ENUM
    std::string chip_name;
    bool crc_error = false;
};

// Opens a revision of that name, with database entries and no chip entry.
KELMARSK_EXPORT void cdb_test_open_revision(const std::string& name);
// The open revision loses (or regains) its database entries.
KELMARSK_EXPORT void cdb_test_set_db_entries_present(bool present);
// Gives the open revision's database entries a chip entry (replacing any).
KELMARSK_EXPORT void cdb_test_set_chip_entry(const CDB_TEST_CHIP_ENTRY& chip);
// No revision: no name manager, no action-point instance.
KELMARSK_EXPORT void cdb_test_close_revision();
// The compiler facade: `util` false makes QCU_FACADE_UTIL::get_instance null, `facade` false
// makes get_facade null.
KELMARSK_EXPORT void cdb_test_set_facade(bool util, bool facade, std::uint32_t mode);

// The answers of the compiler facade (see CMP_FACADE).
struct CDB_TEST_FACADE
{
    int family = 0;
    int part = 0;
    bool io_only = false;
    bool post_fit_setup = false;
    std::string base_name;
    bool has_name_space = false;
    std::string name_space_root;
    int name_space_source_id = 0;
};
KELMARSK_EXPORT void cdb_test_set_facade_answers(const CDB_TEST_FACADE& answers);
// The percentages the facade was told, in order.
KELMARSK_EXPORT std::vector<int> cdb_test_get_progress();
// Action-point instances got and not yet given back under the name they were got by.
KELMARSK_EXPORT int cdb_test_outstanding_action_pt_instances();
// No revision, no facade util, nothing outstanding.
KELMARSK_EXPORT void cdb_test_reset();
