// Members of the hard-block physical timing that the store calls; not yet in this library.
#include "tis_physical_timing_api.h"

#include "ombrel_internal_error.h"

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::has_cell_delays(unsigned) const
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_DELAY_CACHE::has_cell_delays");
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::has_re_delays(unsigned) const
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_DELAY_CACHE::has_re_delays");
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::get_re_delay(unsigned, TAPI_TIMING_EDGE_DELAYS*) const
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_DELAY_CACHE::get_re_delay");
}

bool TIS_PHYSICAL_TIMING_DELAY_CACHE::get_cell_arcs(unsigned, std::vector<TAPI_TIMING_EDGE_ARC>&) const
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_DELAY_CACHE::get_cell_arcs");
}

TIS_U2B_PROXY::TIS_U2B_PROXY(CDB_CHIP_DB_ENTRY*, bool)
{
    TIS_INTERNAL_ERROR("not available: TIS_U2B_PROXY::TIS_U2B_PROXY");
}

TIS_PHYSICAL_TIMING_API::TIS_PHYSICAL_TIMING_API(TIS_MANAGER_IMPL*, dat_timing_models, DEV_TIMING_MODEL_ENUM)
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_API::TIS_PHYSICAL_TIMING_API");
}

bool TIS_PHYSICAL_TIMING_API::annotate_bcm_netlist(CDB_CHIP_DB_ENTRY*, bool)
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_API::annotate_bcm_netlist");
}

void TIS_PHYSICAL_TIMING_API::incremental_annotate_timing(TIS_U2B_PROXY*, std::list<CDB_ATOM_NODE*>::const_iterator,
                                                          std::list<CDB_ATOM_NODE*>::const_iterator, int)
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_API::incremental_annotate_timing");
}

bool TIS_PHYSICAL_TIMING_API::get_cell_delay(TAPI_TIMING_EDGE_DELAYS*, CDB_ATOM_NODE*, const DB_PORT_ID&,
                                             const DB_PORT_ID&) const
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_API::get_cell_delay");
}

const TIS_PHYSICAL_TIMING_DELAY_CACHE* TIS_PHYSICAL_TIMING_API::get_delay_cache() const
{
    TIS_INTERNAL_ERROR("not available: TIS_PHYSICAL_TIMING_API::get_delay_cache");
}

void tis_merge_edge_delays_by_output_edge(TAPI_TIMING_EDGE_DELAYS*)
{
    TIS_INTERNAL_ERROR("not available: tis_merge_edge_delays_by_output_edge");
}
