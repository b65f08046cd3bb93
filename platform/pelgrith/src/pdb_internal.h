// Shared inside the persistence framework.
#pragma once

#include <string>

#include "pdb.h"

// The registered record of class `name` with class id `id`, or null.  When
// there is none, *name_known tells whether the name is registered with another id.
const PDB_THUNK_INFO* pdb_find_record(const char* name, unsigned int id, bool* name_known);

// The segment of the read or write running on this thread, if any; it takes
// pdb_internal_error.
class PDB_IO_SEGMENT;
PDB_IO_SEGMENT* pdb_active_segment();
void pdb_set_active_segment(PDB_IO_SEGMENT* seg);

// Test interface state: writes fail while set.
bool pdb_writes_fail();
