// DDIO register placement of the family: each DDIO register group goes into the LAB next to
// its I/O pin.  The framework's base owns the bins, bin groups, cells and cell groups and
// drives the placement; this class says which LABs and pads become bins, which atoms form
// input cell groups and how one cell group is tried in one bin group.
#pragma once

#include "fsac_ddio.h"

class FITCC_ENV;

class FHULM_DDIO_PLACEMENT_OP_FHULM : public FSAC_DDIO_PLACEMENT_OP_BASE
{
public:
    explicit FHULM_DDIO_PLACEMENT_OP_FHULM(FITCC_ENV* env);
    ~FHULM_DDIO_PLACEMENT_OP_FHULM() override;

    bool build_ddio_bin_groups() override;
    bool build_ddio_cell_groups() override;
    void get_atom_location_constraint(const CDB_ATOM_NODE* atom, FMAIN_LOCATION_CONSTRAINT& out) override;
    bool try_place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP* bin_group, FSAC_DDIO_CELL_GROUP* cell_group,
                                           MSG_I* msg) override;
};
