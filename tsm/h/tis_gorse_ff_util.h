// The register (ff) util of device-family group B: LE and LUT registers and the I/O registers.
//
// One util records one register configuration: how the data reaches it (m_input_mode), where it
// is implemented (m_phys_impl), the tile speed, the LUT register's swapped LAB inputs, the I/O
// side and the I/O registers' delay-chain settings (the base's map), the half-rate DDIO input
// and the resync-only output.  calc_util rewrites the data-input arc by its source, the packed
// register's SDATA arc, the swapped inputs, the I/O registers' chain delays and output tag,
// the hold-time guard band (switch "tdb_enable_minmax_clock_delays", on) and, with the switch
// "tis_lump_labclk_delay_to_ff" (off), the LAB-clock delay lumped onto the clock arcs.
//
// push_string_set takes the analyser's words ("SPEED", "PHYS_IMPL", the input-mode words,
// "DONE" and the base's "DELAYCHAIN..."); it marks the util as set up by the analyser, which
// keeps the guard band off for every later computation.  A word it cannot serve, or a node the
// model lacks, is refused with report status 3 and a message, the util unchanged.
//
// The utils save and read themselves through the timing store's serialisers.
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

enum TIS_GORSE_FF_INPUT_MODE : int
{
    TIS_GORSE_FF_INPUT_NONE = 0,
    TIS_GORSE_FF_INPUT_COMBOUT = 1,
    TIS_GORSE_FF_INPUT_SUMOUT = 2,
    TIS_GORSE_FF_INPUT_REG_CASC_NO_LCB = 3,
    TIS_GORSE_FF_INPUT_REG_CASC_THRU_LCB = 4,
    TIS_GORSE_FF_INPUT_LUTREG = 5,
    TIS_GORSE_FF_INPUT_PACKED_E0 = 6,
    TIS_GORSE_FF_INPUT_PACKED_E1 = 7,
    TIS_GORSE_FF_INPUT_PACKED_F0 = 8,
    TIS_GORSE_FF_INPUT_PACKED_F1 = 9
};

enum TIS_GORSE_FF_PHYS_IMPL : int
{
    TIS_GORSE_FF_PHYS_NONE = 0,
    TIS_GORSE_FF_PHYS_LE_FF = 1,
    TIS_GORSE_FF_PHYS_LUT_FF = 2,
    TIS_GORSE_FF_PHYS_IO_IN = 3,
    TIS_GORSE_FF_PHYS_IO_OUT = 4,
    TIS_GORSE_FF_PHYS_IO_OE = 5,
    TIS_GORSE_FF_PHYS_IO_RESYNC = 6
};

class OMBREL_EXPORT TIS_GORSE_FF_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_FF_UTIL();
    TIS_GORSE_FF_UTIL(DTM_NODE* node, short index);
    ~TIS_GORSE_FF_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_FF_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // The persisted members and the delay-chain settings equal; a null util is a fatal
    // internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // The packed register's SDATA arc (tags 1010 .. 1013 for input modes 6 .. 9) made untagged.
    virtual void modify_sdata_delay();

    TIS_GORSE_FF_INPUT_MODE get_input_mode() const { return m_input_mode; }
    void set_input_mode(TIS_GORSE_FF_INPUT_MODE mode) { m_input_mode = mode; }
    TIS_GORSE_FF_PHYS_IMPL get_phys_impl() const { return m_phys_impl; }
    void set_phys_impl(TIS_GORSE_FF_PHYS_IMPL impl) { m_phys_impl = impl; }
    DTM_NODE_ENUM get_speed() const { return m_speed; }
    void set_speed(DTM_NODE_ENUM speed) { m_speed = speed; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    bool get_swap_lutreg_inputs() const { return m_swap_lutreg_inputs; }
    void set_swap_lutreg_inputs(bool swap) { m_swap_lutreg_inputs = swap; }
    bool get_is_datain_driven_by_half_rate_ddio_out() const { return m_is_datain_driven_by_half_rate_ddio_out; }
    void set_is_datain_driven_by_half_rate_ddio_out(bool value) { m_is_datain_driven_by_half_rate_ddio_out = value; }
    bool get_is_regout_driving_resync_ff_only() const { return m_is_regout_driving_resync_ff_only; }
    void set_is_regout_driving_resync_ff_only(bool value) { m_is_regout_driving_resync_ff_only = value; }
    // The calculator's root, read by the LAB-clock lumping (not saved).
    void set_dtm_root_node(DTM_NODE* root) { m_dtm_root_node = root; }
    DTM_NODE* get_dtm_root_node() const { return m_dtm_root_node; }
    bool get_tcl_flow() const { return m_tcl_flow; }

private:
    void adjust_le_ff();
    void swap_lutreg_inputs();
    void adjust_io_input_ff();
    void adjust_io_output_ff();
    void apply_hold_guard_band();
    // Whether the node holds every arc that a computation of this configuration must find.
    bool has_arcs_to_compute() const;
    // The node's block for a speed and implementation under the root; null when the model has
    // none.
    DTM_NODE* block_node(DTM_NODE* root, DTM_NODE_ENUM speed, TIS_GORSE_FF_PHYS_IMPL impl, DTM_NODE_ENUM side) const;

    DTM_NODE* m_dtm_root_node;
    TIS_GORSE_FF_INPUT_MODE m_input_mode;
    TIS_GORSE_FF_PHYS_IMPL m_phys_impl;
    DTM_NODE_ENUM m_speed;
    bool m_swap_lutreg_inputs;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    DTM_NODE_ENUM m_dtm_io_type;
    bool m_is_datain_driven_by_half_rate_ddio_out;
    bool m_tcl_flow;
    bool m_is_regout_driving_resync_ff_only;
};
