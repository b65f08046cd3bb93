// Test interface of the persistence framework.  Not for library code.
#pragma once

#include "pdb.h"

// While set, every write of a segment file fails as on a full disk
// (pdb_write_ptr throws PDB_DATABASE_EXCEPTION and leaves no file).
PELGRITH_EXPORT void pdb_test_fail_writes(bool fail);

// While set, syncing the folder after a segment file was renamed into place fails (EIO):
// pdb_write_ptr throws PDB_DATABASE_EXCEPTION, with the new file in place.
PELGRITH_EXPORT void pdb_test_fail_folder_sync(bool fail);
