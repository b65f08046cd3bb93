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

#include <unordered_map>
#include <utility>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FITCC_ENV;
class FITCC_PLACEMENT_DIRECTOR;

// The clock of the registers of one output cell group: their shared clock source and whether
// their clock inputs are inverted; (null, false) when they do not share one.
struct FHULM_DDIO_PLAIN_CLOCK_SIGNAL
{
    const CDB_ATOM_OTERM* clock_oterm = nullptr;
    bool is_inverted = false;

    bool operator==(const FHULM_DDIO_PLAIN_CLOCK_SIGNAL& other) const
    {
        return clock_oterm == other.clock_oterm && is_inverted == other.is_inverted;
    }
};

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

    // After placement: the output groups' multiplexer selects that the clock buffer's input
    // drives are driven by the buffer instead; then the debug report when the base asks for it.
    bool finish_ddio_placement();

private:
    using CELL_GROUP_CLOCK_PAIR = std::pair<std::vector<const FSAC_DDIO_CELL_GROUP*>, FHULM_DDIO_PLAIN_CLOCK_SIGNAL>;

    void update_ddio_clock_sources();
    // The multiplexer LUT's select input (the one data input that is driven, not constant and
    // not fed by the group's registers), its source and, when a wire LUT lies between, the wire
    // LUT (the source is then that of the wire LUT's input).
    void find_comb_select_source(const FSAC_DDIO_CELL_GROUP* cell_group, CDB_ATOM_ITERM** comb_select_iterm,
                                 const CDB_ATOM_OTERM** select_source, const CDB_ATOM_NODE** wire_lut) const;
    FHULM_DDIO_PLAIN_CLOCK_SIGNAL get_plain_clock_signal(const FSAC_DDIO_CELL_GROUP* cell_group) const;
    bool report_ddio_placement();
    static bool does_ddio_cell_group_exist_in_ddio_cell_group_plain_clock_signal_pair(
        const CELL_GROUP_CLOCK_PAIR& pair, const FSAC_DDIO_CELL_GROUP* cell_group);

    // Every site of each LAB in the rings beside the I/O ring is a logic cell or a DDIO register
    // site; false, with a non-fatal internal error naming the first other site, when not.
    bool check_lab_sites_beside_io_ring() const;
    int get_lab_gid(int x, int y) const;
    void add_io_bins_of_neighbour(FSAC_DDIO_BIN_GROUP* group, int x, int y);
    void warn_obsolete_ddio_flags(int max_atom_id) const;
    // The registers of the buffer's fan-out that form its cell group (empty: no group).
    bool collect_ddio_input_registers(const CDB_ATOM_NODE* buffer, std::vector<CDB_ATOM_NODE*>& atoms) const;

    FITCC_PLACEMENT_DIRECTOR* m_placement_director;
    // Output groups by the LAB id of their bin group, one list per plain clock signal; filled
    // and emptied by the debug report.
    std::unordered_map<unsigned, std::vector<CELL_GROUP_CLOCK_PAIR>> m_bin_group_clock_map;
};
