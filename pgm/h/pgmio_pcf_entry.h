// The root object of one constant database: the list of a part's constant sets
// (PGMIO_PCF_FILE_INFO, one per die or image of the part, first set first).  The entry owns
// the list and every set in it.  One thread at a time.
#pragma once

#include "pgmio_pdb_hooks.h"
#include "vessick_export.h"

#include <vector>

class PGMIO_PCF_FILE_INFO;

class VESSICK_EXPORT PGMIO_PCF_ENTRY
{
public:
    PGMIO_PCF_ENTRY() = default;
    // Frees every set and the list.
    ~PGMIO_PCF_ENTRY();
    PGMIO_PCF_ENTRY(const PGMIO_PCF_ENTRY&) = delete;
    PGMIO_PCF_ENTRY& operator=(const PGMIO_PCF_ENTRY&) = delete;

    // The list; an entry without one is a fatal internal error ("No PCF Info Found").
    std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info() const;
    // Takes the list (and its sets); an older list is freed.  Always true.
    bool insert_pcf_file_info(std::vector<PGMIO_PCF_FILE_INFO*>* list);

    std::vector<PGMIO_PCF_FILE_INFO*>* m_file_info = nullptr;

    // Persistence: class record, record lookups, serialiser (the root of a constant database).
    PGMIO_PDB_MEMBERS(PGMIO_PCF_ENTRY);
};
