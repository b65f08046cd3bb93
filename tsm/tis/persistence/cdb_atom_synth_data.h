// The synthesis delays of an atom, as the timing store registers them: no saved object of the
// timing service refers to one.
#pragma once

#include "pdb_fwd.h"

struct CDB_ATOM_SYNTH_DATA
{
    int m_fanin_delay = 0;
    int m_fanout_delay = 0;

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<CDB_ATOM_SYNTH_DATA> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};
