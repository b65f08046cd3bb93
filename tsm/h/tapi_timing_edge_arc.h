// One logical cell arc of an atom, as the hard-block annotation leaves it in a timing store
// (TIS_MANAGER::get_cell_arcs lists an atom's arcs): the arc's input and output ports, its eight
// edge delays and its unateness.
//
// The edge delays (TAPI_TIMING_EDGE_DELAYS, bcm_timing.h) are single-precision seconds, min then
// max, each rr, rf, fr, ff (the edge at the arc's input, then at its output);
// DTM_ILLEGAL_FLOAT_DELAY (-3.0e38) marks a missing value.
#pragma once

#include <cstdint>

#include "bcm_timing.h"
#include "db_port_id.h"
#include "pdb_fwd.h"

// A default arc has no ports and no delays.
struct TAPI_TIMING_EDGE_ARC
{
    DB_PORT_ID m_source;
    DB_PORT_ID m_destination;
    TAPI_TIMING_EDGE_DELAYS m_delays;
    std::uint8_t m_unateness = 0;  // 0 positive, 1 negative, else none

    // Persistence: the arc's record stays inside the timing service.
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TAPI_TIMING_EDGE_ARC> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};
