// The hard-block physical timing interface as the store calls it: the interface, its delay
// cache and the per-run netlist view.  Only the members the store calls are here; until the
// hard-block timing is built into this library, each reports "not available: <member>" as a
// fatal internal error.
#pragma once

#include <list>
#include <vector>

#include "dat_timing_models.h"
#include "dstr_enums_fwd.h"
#include "pdb_fwd.h"

class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class TIS_MANAGER_IMPL;
struct DB_PORT_ID;
struct TAPI_TIMING_EDGE_ARC;
struct TAPI_TIMING_EDGE_DELAYS;

class TIS_PHYSICAL_TIMING_DELAY_CACHE
{
public:
    bool has_cell_delays(unsigned atom_id) const;
    bool has_re_delays(unsigned gid) const;
    bool get_re_delay(unsigned gid, TAPI_TIMING_EDGE_DELAYS* delays) const;
    bool get_cell_arcs(unsigned atom_id, std::vector<TAPI_TIMING_EDGE_ARC>& arcs) const;
};

class TIS_U2B_PROXY
{
public:
    TIS_U2B_PROXY(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit);
    ~TIS_U2B_PROXY() = default;
};

class TIS_PHYSICAL_TIMING_API
{
public:
    // What a store file's reader constructs (only null pointers to the interface are stored
    // until the hard-block timing is built in).
    TIS_PHYSICAL_TIMING_API() = default;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_PHYSICAL_TIMING_API> s_thunk;
    TIS_PHYSICAL_TIMING_API(TIS_MANAGER_IMPL* manager, dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
    ~TIS_PHYSICAL_TIMING_API() = default;

    bool annotate_bcm_netlist(CDB_CHIP_DB_ENTRY* chip_entry, bool post_fit);
    void incremental_annotate_timing(TIS_U2B_PROXY* proxy, std::list<CDB_ATOM_NODE*>::const_iterator begin,
                                     std::list<CDB_ATOM_NODE*>::const_iterator end, int mode);
    bool get_cell_delay(TAPI_TIMING_EDGE_DELAYS* delays, CDB_ATOM_NODE* atom, const DB_PORT_ID& from,
                        const DB_PORT_ID& to) const;
    const TIS_PHYSICAL_TIMING_DELAY_CACHE* get_delay_cache() const;
};

// Fills illegal edge values from the value with the same output edge.
void tis_merge_edge_delays_by_output_edge(TAPI_TIMING_EDGE_DELAYS* delays);
