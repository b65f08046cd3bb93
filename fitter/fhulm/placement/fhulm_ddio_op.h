// DDIO register placement of the family: each DDIO register group goes into the LAB next to
// its I/O pin.  The framework's base owns the bins, bin groups, cells and cell groups and
// drives the placement; this class says which LABs and pads become bins, which atoms form
// input cell groups and how one cell group is tried in one bin group.
//
// Global ids are the location indexes of the fit's device (those the base turns back into
// locations).  A position is a LAB when its sub-location 0 holds a logic cell; the LAB's id
// is that of its sub-location 0, and a position without one has no (an illegal) LAB id.
#pragma once

#include "fsac_ddio.h"

#include <vector>

class CDB_ATOM_NODE;
class FITCC_ENV;
class FITCC_PLACEMENT_DIRECTOR;

class FHULM_DDIO_PLACEMENT_OP_FHULM : public FSAC_DDIO_PLACEMENT_OP_BASE
{
public:
    explicit FHULM_DDIO_PLACEMENT_OP_FHULM(FITCC_ENV* env);
    ~FHULM_DDIO_PLACEMENT_OP_FHULM() override;

    // The two rings of LAB positions inside the I/O ring become bin groups: the LAB's logic
    // cells and the pads and input buffers of its four neighbours.
    bool build_ddio_bin_groups() override;
    // One input cell group per input buffer whose data output feeds registers the user marked
    // as DDIO input registers: the registers (each followed by its latch registers), the
    // buffer and its pad.
    bool build_ddio_cell_groups() override;
    void get_atom_location_constraint(const CDB_ATOM_NODE* atom, FMAIN_LOCATION_CONSTRAINT& out) override;
    // True when every cell of the group got a bin of the bin group; otherwise the director,
    // the bins and the clock-region checker are as they were before the attempt.
    bool try_place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP* bin_group, FSAC_DDIO_CELL_GROUP* cell_group,
                                           MSG_I* msg) override;

private:
    int get_lab_gid(int x, int y) const;
    void add_io_bins_of_neighbour(FSAC_DDIO_BIN_GROUP* group, int x, int y);
    void warn_obsolete_ddio_flags(int max_atom_id) const;
    // The registers of the buffer's fan-out that form its cell group (empty: no group).
    bool collect_ddio_input_registers(const CDB_ATOM_NODE* buffer, std::vector<CDB_ATOM_NODE*>& atoms) const;

    FITCC_PLACEMENT_DIRECTOR* m_placement_director;
};
