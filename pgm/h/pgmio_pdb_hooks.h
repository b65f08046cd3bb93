// The persistence members that every persistent class of the programming library declares:
// its class record s_thunk, the two record lookups, the object's address, and the
// serialiser, one routine that writes the object's persisted members when the segment
// writes and reads them back when it reads.  The definitions are in vessick__pdb.cpp.
#pragma once

#include "pdb_fwd.h"

// Members of a plain persistent class T (no virtual functions).
#define PGMIO_PDB_MEMBERS(T)                                              \
    static PDB_CLASS_THUNK<T> s_thunk;                                    \
    void serialize(PDB_SEGMENT& seg);                                     \
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const;                 \
    void* pdb_this_ptr() const;                                           \
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;             \
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg)

// The same members kept internal to the library.
#define PGMIO_PDB_HIDDEN __attribute__((visibility("hidden")))
#define PGMIO_PDB_INTERNAL_MEMBERS(T)                                                  \
    PGMIO_PDB_HIDDEN static PDB_CLASS_THUNK<T> s_thunk;                                \
    PGMIO_PDB_HIDDEN void serialize(PDB_SEGMENT& seg);                                 \
    PGMIO_PDB_HIDDEN const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const;             \
    PGMIO_PDB_HIDDEN void* pdb_this_ptr() const;                                       \
    PGMIO_PDB_HIDDEN const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;         \
    PGMIO_PDB_HIDDEN void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg)
