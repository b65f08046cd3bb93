#include "fhulm_ddio_op.h"

#include "pellory_internal_error.h"

FHULM_DDIO_PLACEMENT_OP_FHULM::FHULM_DDIO_PLACEMENT_OP_FHULM(FITCC_ENV* env) : FSAC_DDIO_PLACEMENT_OP_BASE(env) {}

FHULM_DDIO_PLACEMENT_OP_FHULM::~FHULM_DDIO_PLACEMENT_OP_FHULM() = default;

bool FHULM_DDIO_PLACEMENT_OP_FHULM::build_ddio_bin_groups()
{
    FHULM_INTERNAL_ERROR("not available: FHULM_DDIO_PLACEMENT_OP_FHULM::build_ddio_bin_groups");
    return false;
}

bool FHULM_DDIO_PLACEMENT_OP_FHULM::build_ddio_cell_groups()
{
    FHULM_INTERNAL_ERROR("not available: FHULM_DDIO_PLACEMENT_OP_FHULM::build_ddio_cell_groups");
    return false;
}

void FHULM_DDIO_PLACEMENT_OP_FHULM::get_atom_location_constraint(const CDB_ATOM_NODE*, FMAIN_LOCATION_CONSTRAINT&)
{
    FHULM_INTERNAL_ERROR("not available: FHULM_DDIO_PLACEMENT_OP_FHULM::get_atom_location_constraint");
}

bool FHULM_DDIO_PLACEMENT_OP_FHULM::try_place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP*, FSAC_DDIO_CELL_GROUP*,
                                                                      MSG_I*)
{
    FHULM_INTERNAL_ERROR("not available: FHULM_DDIO_PLACEMENT_OP_FHULM::try_place_cell_group_in_bin_group");
    return false;
}
