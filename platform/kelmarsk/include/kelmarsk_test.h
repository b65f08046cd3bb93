// Test interface of the compiler database: chip entries with any values, missing database
// entries, a tool without a facade and facade answers no compilation has; the revision is
// cdb_compile_setup.h's, a compilation's facade cmp_facade_setup.h's.  Not for library code.
// Whether the tool is the suite's main program is garrowy's flag (gen_set_is_main_program).
#pragma once

#include "cdb_chip_db_entry.h"
#include "cdb_compile_setup.h"
#include "cmp_facade_setup.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The chip entry's values; the test's setter takes any, also those no compile would have.
using CDB_TEST_CHIP_ENTRY = CDB_CHIP_ENTRY_DATA;

// Opens a revision of that name (cdb_open_revision).
inline void cdb_test_open_revision(const std::string& name) { cdb_open_revision(name); }
// The open revision loses (or regains) its database entries.
KELMARSK_EXPORT void cdb_test_set_db_entries_present(bool present);
// Gives the open revision's database entries a chip entry (replacing any), unchecked.
KELMARSK_EXPORT void cdb_test_set_chip_entry(const CDB_TEST_CHIP_ENTRY& chip);
// No revision (cdb_close_revision).
inline void cdb_test_close_revision() { cdb_close_revision(); }
// The compiler facade: `util` false makes QCU_FACADE_UTIL::get_instance null, `facade` false
// makes get_facade null.
KELMARSK_EXPORT void cdb_test_set_facade(bool util, bool facade, std::uint32_t mode);

// The answers of the compiler facade (cmp_facade_setup.h); the test's setter takes any.
using CDB_TEST_FACADE = CMP_FACADE_ANSWERS;
KELMARSK_EXPORT void cdb_test_set_facade_answers(const CDB_TEST_FACADE& answers);
// The percentages the facade was told, in order.
KELMARSK_EXPORT std::vector<int> cdb_test_get_progress();
// Action-point instances got and not yet given back under the name they were got by.
KELMARSK_EXPORT int cdb_test_outstanding_action_pt_instances();
// No revision, no facade util, nothing outstanding.
KELMARSK_EXPORT void cdb_test_reset();
