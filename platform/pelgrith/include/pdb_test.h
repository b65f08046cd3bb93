// Test interface of the persistence framework.  Not for library code.
#pragma once

#include "pdb.h"

// While set, every write of a segment file fails as on a full disk
// (pdb_write_ptr throws PDB_DATABASE_EXCEPTION and leaves no file).
PELGRITH_EXPORT void pdb_test_fail_writes(bool fail);

// While set, every write of a segment file meets an allocation failure once its temporary file
// is made (pdb_write_ptr throws PDB_DATABASE_EXCEPTION and leaves no file).
PELGRITH_EXPORT void pdb_test_fail_write_allocation(bool fail);

// While set, syncing the folder after a segment file was renamed into place fails (EIO):
// pdb_write_ptr throws PDB_DATABASE_EXCEPTION, with the new file in place.
PELGRITH_EXPORT void pdb_test_fail_folder_sync(bool fail);

// While set, called with a segment file's name right after it was read whole (read true;
// before its graph is built) or written and renamed into place (read false; before
// pdb_write_ptr returns): a test puts another process's file there at that moment.  Set it
// while no read or write runs on another thread; an empty function clears it.
PELGRITH_EXPORT void pdb_test_after_file(std::function<void(const std::string& file, bool read)> hook);
