// Cell-delay calculator of device-family group B (families 7, 45, 54 and 55, with the gorse,
// ggx, marbeck and bfx atoms and the hulm oscillator).
//
// The caller walks its atom netlist with the calculator as visitor.  Each atom visit forwards to
// a style visit of its block kind, by virtual call, so that a derived calculator that replaces a
// style visit changes every atom type routed to it.  A style visit builds the atom's util, looks
// for an equal util of its type in the store's TIS_GORSE_DEVICE (a linear search: group B keeps
// no hash), and on a hit binds the atom to that util's timing node and drops the new util; on a
// miss it clones the block's timing node from the root, computes the util's delays into the
// clone (its MIN subtree first, then the whole clone) and registers both with the store.  Blocks
// whose node needs no computation take the default visit: a copy of the root's node, nothing
// computed.  Every atom type without a visit of its own gets a plain util of its own under type
// 52 (never shared) and a debug trace naming its type.
//
// Messages about ignored output-load and input-transition-time assignments are collected during
// the walk; post_all_messages posts them as two summaries, and the destructor deletes what was
// never posted.
//
// Threads: one thread per calculator; it changes its store and device, so two calculators must
// not work on one store at the same time.  Broken invariants (missing atom, root, store or
// device, a missing block node, a failed clone) are fatal internal errors: the inputs are the
// suite's own timing models and netlists.
#pragma once

#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "tis_atom_calculator_export.h"
#include "tis_gorse_device.h"
#include "tis_gorse_ec_util.h"

class CDB_CHIP_DB_ENTRY;
enum TIS_PLL_COMPENSATION_ENUM : int;
class CGA_INTERFACE;
class CUT_ATOM_IO;
class MSG_POST;
class TIS_FAMILY_INFO_MANAGER;
class TIS_GGX_HSSI_TX_PMA_UTIL;
class TIS_GORSE_FF_UTIL;
class TIS_GORSE_LCELL_COMB_UTIL;
class TIS_GORSE_LUTRAM_UTIL;
class TIS_GORSE_MAC_MULT_UTIL;
class TIS_GORSE_MAC_OUT_UTIL;
class TIS_GORSE_PLL_UTIL;
class TIS_PLL_UTIL;
class TIS_UTIL;
class TIS_GORSE_IO_IBUF_UTIL;
class TIS_GORSE_IO_OBUF_UTIL;
class TIS_GORSE_DDIO_OUT_UTIL;
class TIS_GORSE_DQS_DELAY_CHAIN_UTIL;
class TIS_GORSE_DQS_ENABLE_UTIL;
class TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL;

class OMBREL_EXPORT TIS_GORSE_ATOM_CALCULATOR : public TIS_ATOM_CALCULATOR
{
public:
    // Builds the PLL utils (a second one on timing model 2 when the store holds that model),
    // the I/O util and an information manager of family 55.
    TIS_GORSE_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager, CDB_CHIP_DB_ENTRY* chip_entry,
                              bool use_placement);
    // Deletes the PLL utils, the I/O util, the information manager and every message not
    // posted; the nodes and utils of the store stay.
    ~TIS_GORSE_ATOM_CALCULATOR() override;
    TIS_GORSE_ATOM_CALCULATOR(const TIS_GORSE_ATOM_CALCULATOR&) = delete;
    TIS_GORSE_ATOM_CALCULATOR& operator=(const TIS_GORSE_ATOM_CALCULATOR&) = delete;

    // Posts 337001 with the collected 337002 messages, and 337003 with the collected 337004
    // and 337005 messages, each when there is any; both lists are empty afterwards.
    void post_all_messages() override;
    void add_le_mux_loading(CDB_ATOM_NODE* atom) override;
    void initialize_le_mux_loading_count() override;
    bool support_le_mux_dependent_timing_model() override { return true; }

    // The first registered util of the type that equals `util`; false when there is none.
    bool util_exist(TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type, TIS_UTIL** existing) const;
    // Registers the node for the atom and the util, and appends the util to the type's sequence
    // (the device owns it from now on).
    void add_util_and_timing_node(TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type, DTM_NODE* node, CDB_ATOM_NODE* atom);

    // Whether the atom's input term (port, index) is driven by a DDIO output register in
    // half-rate mode.  A null atom is a fatal internal error.
    bool is_input_port_driven_by_half_rate_ddio_out(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                                    unsigned short index) const;
    // Whether the atom's output term (port, index) is connected and its first fan-out is a
    // register placed as a resynchronisation register (physical implementation 556).  A null
    // atom is a fatal internal error.
    bool is_output_port_driving_resync_ff_only(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                               unsigned short index) const;

    // --- Logic elements ---------------------------------------------------------------------
    // The lcell_comb's configuration: the single questions below, its LAB element, speed and
    // BLE, its mux loading and the LUT-AB slowdown option; the util's manager becomes the store.
    void set_lcell_comb_state(TIS_GORSE_LCELL_COMB_UTIL* util, CDB_ATOM_NODE* atom) const;
    bool is_lcell_comb_fractured(CDB_ATOM_NODE* atom) const;
    bool is_lcell_comb_extended_lut(CDB_ATOM_NODE* atom) const;
    bool is_lcell_comb_datad_reg_feedback(CDB_ATOM_NODE* atom) const;
    bool is_lcell_comb_datae_reg_feedback(CDB_ATOM_NODE* atom) const;
    bool is_lcell_comb_datad_lut_cascade(CDB_ATOM_NODE* atom) const;
    // The count of loaded lcell_combs in the atom's group of four sub-locations; 2 without
    // placement or without a count.
    int get_mux_loading(CDB_ATOM_NODE* atom) const;
    // The gid of sub-location s / 4 * 4 of the atom's LAB, the key of the mux-loading count;
    // 0xFFFFFFFF for an atom without a location.
    unsigned get_ble0_global_id(CDB_ATOM_NODE* atom) const;
    // With placement the element (606 for a memory LAB, else 605), the VBB speed (161 when the
    // manager has none) and the BLE ((z / 2) mod 2); without placement 605, the speed and 0.
    void get_lab_physical_location_information(CDB_ATOM_NODE* atom, DEV_ELEMENT_ENUM& element, DTM_NODE_ENUM& speed,
                                               int& ble_index) const;
    DTM_NODE_ENUM get_lab_atom_speed(CDB_ATOM_NODE* atom) const;
    // The project's LUT-AB slowdown option: the chip's derived option, else the default text
    // of the option ("on" in any case turns it on).
    bool get_lutab_slowdown() const;

    // The LAB-input types of the fitter's LAB input numbers.
    enum TIS_ALE_LEIM_TYPE : int
    {
        TIS_ALE_LEIM_NONE = 0,
        TIS_ALE_LEIM_A = 1,
        TIS_ALE_LEIM_B = 2,
        TIS_ALE_LEIM_C = 3,
        TIS_ALE_LEIM_DC1 = 4,
        TIS_ALE_LEIM_E0 = 5,
        TIS_ALE_LEIM_E1 = 6,
        TIS_ALE_LEIM_F0 = 7,
        TIS_ALE_LEIM_F1 = 8
    };
    static constexpr int NUM_LAB_LEIMS = 86;

    // The register's implementation (from its placement: physical implementations 392 LAB,
    // 394 LUT, 396 .. 399 I/O, 556 resync), side, input mode, speed, swapped inputs, chain
    // settings, half-rate input and resync output.  Any other placement is a fatal internal
    // error, and so is a cascade from another LAB.
    void set_ff_state(TIS_GORSE_FF_UTIL* util, CDB_ATOM_NODE* atom) const;
    // The LUT RAM's speed, BLE, depth, feed-through mode and slowdown option.
    void set_lutram_state(TIS_GORSE_LUTRAM_UTIL* util, CDB_ATOM_NODE* atom);
    // The type of a LAB input number 0 .. 79 (by the number modulo 8); a number outside
    // 0 .. 85, or in the secondary region 80 .. 85, is a fatal internal error.
    TIS_ALE_LEIM_TYPE translate_fitter_leim_numbering(int leim_number) const;

    // --- DSP blocks -------------------------------------------------------------------------
    // The multiplier's mode (base width 0 -> 72, 1 -> 177, else 71), sub-location and loopback
    // B input (its driver used as output 487).
    void set_mac_mult_state(TIS_GORSE_MAC_MULT_UTIL* util, CDB_ATOM_NODE* atom);
    // The output stage's mode from the first of its mode bits that is set (none: a fatal
    // internal error), and whether it rounds or saturates.
    void set_mac_out_state(TIS_GORSE_MAC_OUT_UTIL* util, CDB_ATOM_NODE* atom);
    // Whether a data input of either multiplier that feeds the output stage is unregistered;
    // a missing multiplier is a fatal internal error.
    bool is_mac_mult_input_register_skipped(CDB_ATOM_NODE* mac_out) const;

    // --- Embedded RAMs ----------------------------------------------------------------------
    // The RAM block's configuration: block type, port, width, mode (a true dual port RAM
    // without its port-B write inputs is read-only on port B outside family 55), write mode,
    // ECC, CRC, byte enables, compatibility option and duty-cycle dependence.
    void set_ec_state(TIS_GORSE_EC_UTIL* util, CDB_ATOM_NODE* atom) const;
    TIS_GORSE_EC_UTIL::TIS_EC_BLOCK_TYPE get_ec_block_type(CDB_ATOM_NODE* atom) const;
    TIS_GORSE_EC_UTIL::TIS_EC_PHYSICAL_PORT get_ec_physical_port(CDB_ATOM_NODE* atom) const;
    // The width of port A, or of port B when port A has none; 0 without either.
    int get_ec_physical_width(CDB_ATOM_NODE* atom) const;
    TIS_GORSE_EC_UTIL::TIS_EC_RAM_MODE get_ram_mode(CDB_ATOM_NODE* atom) const;
    TIS_GORSE_EC_UTIL::TIS_EC_RAM_WRITE_MODE get_ram_write_mode(CDB_ATOM_NODE* atom) const;
    bool get_ec_byte_enable_used(CDB_ATOM_NODE* atom) const;
    // The project's compatibility option: the chip's derived option, else the default text of
    // the option ("on" in any case turns it on).  No option manager is a fatal internal error.
    bool get_compatibility_on() const;
    // The atom's clock duty-cycle dependence setting: 0 no, 1 or 2 yes; another value is a
    // fatal internal error.
    bool get_duty_cycle_dependent(CDB_ATOM_NODE* atom) const;
    // Read-during-write flow-through of one port, and of ports A and B by the RAM's mode.
    // Contradicting flags of a port are fatal internal errors.
    bool get_ec_same_port_flow_thru(CDB_ATOM_NODE* atom, CDB_RAM_PORT_ENUM port) const;
    bool get_ec_porta_flow_thru(CDB_ATOM_NODE* atom) const;
    bool get_ec_portb_flow_thru(CDB_ATOM_NODE* atom) const;

    // --- PLLs -------------------------------------------------------------------------------
    // The PLL's configuration: block type, operation mode, compensation and corner placement,
    // cascade counts, the external-feedback path (warning 337000 when the user's board delay
    // exceeds the model's limit; the user's value is kept), engineering delay chains and the
    // zero-delay buffer's feedback buffers.  set_ggx_pll_state is the same fill with the
    // external-feedback buffers taken on every device.
    void set_pll_state(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom);
    void set_ggx_pll_state(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom);
    void set_pll_operation_mode(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_compensation_type_and_is_corner_pll(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    // 2 (local) when the compensated output drives local clock buffers only, else 1 (global).
    TIS_PLL_COMPENSATION_ENUM get_pll_compensation_clk_type(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom,
                                                            DB_OUTPUT_PORT_TYPE port, int index) const;
    // More than ten output clocks is the fatal internal error "invalid vector<T> subscript".
    void set_pll_cascade_counters(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_extfbk_param(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom);
    void set_ggx_pll_extfbk_param(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom);
    void set_pll_eng_delay_chain(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_output_compensation(TIS_GORSE_PLL_UTIL* util) const;
    // Dedup, or clone, compute and register the PLL's node; then the input-clock uncertainty.
    void annotate_atom_gorse_style_pll(CDB_ATOM_NODE* atom, TIS_GORSE_PLL_UTIL* util);

    // --- Atom visits ------------------------------------------------------------------------
    void visit_atom_gorse_jtag(CDB_ATOM_GORSE_JTAG* atom) override;
    void visit_atom_ggx_jtag(CDB_ATOM_GGX_JTAG* atom) override;
    void visit_atom_marbeck_jtag(CDB_ATOM_MARBECK_JTAG* atom) override;
    void visit_atom_bfx_jtag(CDB_ATOM_BFX_JTAG* atom) override;
    void visit_atom_gorse_crcblock(CDB_ATOM_GORSE_CRCBLOCK* atom) override;
    void visit_atom_ggx_crcblock(CDB_ATOM_GGX_CRCBLOCK* atom) override;
    void visit_atom_gorse_rublock(CDB_ATOM_GORSE_RUBLOCK* atom) override;
    void visit_atom_ggx_rublock(CDB_ATOM_GGX_RUBLOCK* atom) override;
    void visit_atom_gorse_tsdblock(CDB_ATOM_GORSE_TSDBLOCK* atom) override;
    void visit_atom_ggx_tsdblock(CDB_ATOM_GGX_TSDBLOCK* atom) override;
    void visit_atom_bfx_tsdblock(CDB_ATOM_BFX_TSDBLOCK* atom) override;
    void visit_atom_gorse_termination(CDB_ATOM_GORSE_TERMINATION* atom) override;
    void visit_atom_ggx_termination(CDB_ATOM_GGX_TERMINATION* atom) override;
    void visit_atom_marbeck_termination(CDB_ATOM_MARBECK_TERMINATION* atom) override;
    void visit_atom_bfx_termination(CDB_ATOM_BFX_TERMINATION* atom) override;
    void visit_atom_gorse_termination_logic(CDB_ATOM_GORSE_TERMINATION_LOGIC* atom) override;
    void visit_atom_ggx_termination_logic(CDB_ATOM_GGX_TERMINATION_LOGIC* atom) override;
    void visit_atom_marbeck_termination_logic(CDB_ATOM_MARBECK_TERMINATION_LOGIC* atom) override;
    void visit_atom_bfx_termination_logic(CDB_ATOM_BFX_TERMINATION_LOGIC* atom) override;
    void visit_atom_gorse_spiblock(CDB_ATOM_GORSE_SPIBLOCK* atom) override;
    void visit_atom_ggx_spiblock(CDB_ATOM_GGX_SPIBLOCK* atom) override;
    void visit_atom_bfx_spiblock(CDB_ATOM_BFX_SPIBLOCK* atom) override;
    void visit_atom_gorse_bias_block(CDB_ATOM_GORSE_BIAS_BLOCK* atom) override;
    void visit_atom_marbeck_controller(CDB_ATOM_MARBECK_CONTROLLER* atom) override;
    void visit_atom_hulm_oscillator(CDB_ATOM_HULM_OSCILLATOR* atom) override;
    void visit_atom_bfx_clkbuf(CDB_ATOM_BFX_CLKBUF* atom) override;
    void visit_atom_bfx_clkselect(CDB_ATOM_BFX_CLKSELECT* atom) override;
    void visit_atom_gorse_clkbuf(CDB_ATOM_GORSE_CLKBUF* atom) override;
    void visit_atom_ggx_clkbuf(CDB_ATOM_GGX_CLKBUF* atom) override;
    void visit_atom_gorse_clkselect(CDB_ATOM_GORSE_CLKSELECT* atom) override;
    void visit_atom_ggx_clkselect(CDB_ATOM_GGX_CLKSELECT* atom) override;
    void visit_atom_gorse_lcell_comb(CDB_ATOM_GORSE_LCELL_COMB* atom) override;
    void visit_atom_bfx_lcell_comb(CDB_ATOM_BFX_LCELL_COMB* atom) override;
    void visit_atom_ggx_lcell_comb(CDB_ATOM_GGX_LCELL_COMB* atom) override;
    void visit_atom_gorse_ff(CDB_ATOM_GORSE_FF* atom) override;
    void visit_atom_ggx_ff(CDB_ATOM_GGX_FF* atom) override;
    void visit_atom_marbeck_ff(CDB_ATOM_MARBECK_FF* atom) override;
    void visit_atom_bfx_ff(CDB_ATOM_BFX_FF* atom) override;
    void visit_atom_gorse_lutram(CDB_ATOM_GORSE_LUTRAM* atom) override;
    void visit_atom_ggx_lutram(CDB_ATOM_GGX_LUTRAM* atom) override;
    void visit_atom_bfx_lutram(CDB_ATOM_BFX_LUTRAM* atom) override;
    void visit_atom_gorse_ec(CDB_ATOM_GORSE_EC* atom) override;
    void visit_atom_ggx_ec(CDB_ATOM_GGX_EC* atom) override;
    void visit_atom_bfx_ec(CDB_ATOM_BFX_EC* atom) override;
    void visit_atom_gorse_mac_mult(CDB_ATOM_GORSE_MAC_MULT* atom) override;
    void visit_atom_ggx_mac_mult(CDB_ATOM_GGX_MAC_MULT* atom) override;
    void visit_atom_bfx_mac_mult(CDB_ATOM_BFX_MAC_MULT* atom) override;
    void visit_atom_gorse_mac_out(CDB_ATOM_GORSE_MAC_OUT* atom) override;
    void visit_atom_ggx_mac_out(CDB_ATOM_GGX_MAC_OUT* atom) override;
    void visit_atom_bfx_mac_out(CDB_ATOM_BFX_MAC_OUT* atom) override;
    void visit_atom_gorse_pll(CDB_ATOM_GORSE_PLL* atom) override;
    void visit_atom_bfx_pll(CDB_ATOM_BFX_PLL* atom) override;
    void visit_atom_ggx_pll(CDB_ATOM_GGX_PLL* atom) override;
    void visit_atom_gorse_io_ibuf(CDB_ATOM_GORSE_IO_IBUF* atom) override;
    void visit_atom_bfx_io_ibuf(CDB_ATOM_BFX_IO_IBUF* atom) override;
    void visit_atom_ggx_io_ibuf(CDB_ATOM_GGX_IO_IBUF* atom) override;
    void visit_atom_marbeck_io_ibuf(CDB_ATOM_MARBECK_IO_IBUF* atom) override;
    void visit_atom_gorse_io_obuf(CDB_ATOM_GORSE_IO_OBUF* atom) override;
    void visit_atom_bfx_io_obuf(CDB_ATOM_BFX_IO_OBUF* atom) override;
    void visit_atom_ggx_io_obuf(CDB_ATOM_GGX_IO_OBUF* atom) override;
    void visit_atom_marbeck_io_obuf(CDB_ATOM_MARBECK_IO_OBUF* atom) override;
    void visit_atom_gorse_io_pad(CDB_ATOM_GORSE_IO_PAD* atom) override;
    void visit_atom_ggx_io_pad(CDB_ATOM_GGX_IO_PAD* atom) override;
    void visit_atom_marbeck_io_pad(CDB_ATOM_MARBECK_IO_PAD* atom) override;
    void visit_atom_bfx_io_pad(CDB_ATOM_BFX_IO_PAD* atom) override;
    void visit_atom_gorse_pseudo_diff_out(CDB_ATOM_GORSE_PSEUDO_DIFF_OUT* atom) override;
    void visit_atom_ggx_pseudo_diff_out(CDB_ATOM_GGX_PSEUDO_DIFF_OUT* atom) override;
    void visit_atom_bfx_pseudo_diff_out(CDB_ATOM_BFX_PSEUDO_DIFF_OUT* atom) override;
    void visit_atom_gorse_lvds_rx(CDB_ATOM_GORSE_LVDS_RX* atom) override;
    void visit_atom_ggx_lvds_rx(CDB_ATOM_GGX_LVDS_RX* atom) override;
    void visit_atom_bfx_lvds_rx(CDB_ATOM_BFX_LVDS_RX* atom) override;
    void visit_atom_gorse_lvds_tx(CDB_ATOM_GORSE_LVDS_TX* atom) override;
    void visit_atom_ggx_lvds_tx(CDB_ATOM_GGX_LVDS_TX* atom) override;
    void visit_atom_bfx_lvds_tx(CDB_ATOM_BFX_LVDS_TX* atom) override;
    void visit_atom_gorse_ddio_in(CDB_ATOM_GORSE_DDIO_IN* atom) override;
    void visit_atom_ggx_ddio_in(CDB_ATOM_GGX_DDIO_IN* atom) override;
    void visit_atom_bfx_ddio_in(CDB_ATOM_BFX_DDIO_IN* atom) override;
    void visit_atom_marbeck_ddio_in(CDB_ATOM_MARBECK_DDIO_IN* atom) override;
    void visit_atom_gorse_ddio_out(CDB_ATOM_GORSE_DDIO_OUT* atom) override;
    void visit_atom_ggx_ddio_out(CDB_ATOM_GGX_DDIO_OUT* atom) override;
    void visit_atom_marbeck_ddio_out(CDB_ATOM_MARBECK_DDIO_OUT* atom) override;
    void visit_atom_bfx_ddio_out(CDB_ATOM_BFX_DDIO_OUT* atom) override;
    void visit_atom_gorse_ddio_oe(CDB_ATOM_GORSE_DDIO_OE* atom) override;
    void visit_atom_ggx_ddio_oe(CDB_ATOM_GGX_DDIO_OE* atom) override;
    void visit_atom_marbeck_ddio_oe(CDB_ATOM_MARBECK_DDIO_OE* atom) override;
    void visit_atom_bfx_ddio_oe(CDB_ATOM_BFX_DDIO_OE* atom) override;
    void visit_atom_gorse_dqs_delay_chain(CDB_ATOM_GORSE_DQS_DELAY_CHAIN* atom) override;
    void visit_atom_marbeck_dqs_delay_chain(CDB_ATOM_MARBECK_DQS_DELAY_CHAIN* atom) override;
    void visit_atom_gorse_dqs_enable_ctrl(CDB_ATOM_GORSE_DQS_ENABLE_CTRL* atom) override;
    void visit_atom_marbeck_dqs_enable_ctrl(CDB_ATOM_MARBECK_DQS_ENABLE_CTRL* atom) override;
    void visit_atom_gorse_dll(CDB_ATOM_GORSE_DLL* atom) override;
    void visit_atom_gorse_dll_offset_ctrl(CDB_ATOM_GORSE_DLL_OFFSET_CTRL* atom) override;
    void visit_atom_gorse_dqs_enable(CDB_ATOM_GORSE_DQS_ENABLE* atom) override;
    void visit_atom_gorse_delay_chain(CDB_ATOM_GORSE_DELAY_CHAIN* atom) override;
    void visit_atom_gorse_io_clock_divider(CDB_ATOM_GORSE_IO_CLOCK_DIVIDER* atom) override;
    void visit_atom_gorse_output_phase_alignment(CDB_ATOM_GORSE_OUTPUT_PHASE_ALIGNMENT* atom) override;
    void visit_atom_gorse_input_phase_alignment(CDB_ATOM_GORSE_INPUT_PHASE_ALIGNMENT* atom) override;
    void visit_atom_gorse_half_rate_input(CDB_ATOM_GORSE_HALF_RATE_INPUT* atom) override;
    void visit_atom_gorse_io_config(CDB_ATOM_GORSE_IO_CONFIG* atom) override;
    void visit_atom_gorse_dqs_config(CDB_ATOM_GORSE_DQS_CONFIG* atom) override;
    void visit_atom_ggx_hssi_tx_pcs(CDB_ATOM_GGX_HSSI_TX_PCS* atom) override;
    void visit_atom_ggx_hssi_rx_pcs(CDB_ATOM_GGX_HSSI_RX_PCS* atom) override;
    void visit_atom_ggx_hssi_cmu(CDB_ATOM_GGX_HSSI_CMU* atom) override;
    void visit_atom_ggx_hssi_pcie_hip(CDB_ATOM_GGX_HSSI_PCIE_HIP* atom) override;
    void visit_atom_ggx_hssi_tx_pma(CDB_ATOM_GGX_HSSI_TX_PMA* atom) override;
    void visit_atom_ggx_hssi_rx_pma(CDB_ATOM_GGX_HSSI_RX_PMA* atom) override;
    void visit_atom_ggx_hssi_pll(CDB_ATOM_GGX_HSSI_PLL* atom) override;
    void visit_atom_ggx_hssi_calibration_block(CDB_ATOM_GGX_HSSI_CALIBRATION_BLOCK* atom) override;
    void visit_atom_ggx_hssi_refclk_divider(CDB_ATOM_GGX_HSSI_REFCLK_DIVIDER* atom) override;
    void visit_atom_ggx_hssi_clock_divider(CDB_ATOM_GGX_HSSI_CLOCK_DIVIDER* atom) override;

    // Every atom without a visit of its own: the trace "Warning: TIS Default Visitor is used for
    // unsupported block %s" and a plain util of its own under type 52.
    // An atom of a type that the family has no visit for: refused (refuse_unknown_atom), then
    // the unsupported-block visit.
    void default_visit(CDB_ATOM_NODE* atom) override;
    // The trace "Warning: TIS Default Visitor is used for unsupported block %s" and a plain util
    // under type 52, without a timing node.
    void unsupported_block_visit(CDB_ATOM_NODE* atom);

    // --- Style visits -----------------------------------------------------------------------
    virtual void visit_atom_ggx_style_clkbuf(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_clkselect(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_lcell_comb(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_lcell_comb(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_ff(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_lutram(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_ec(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_pll(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_io_ibuf(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_io_obuf(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_io_pad(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_ddio_in(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_ddio_out(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_ddio_oe(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_pseudo_diff_out(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_mac_mult(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_mac_out(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_jtag(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_crcblock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_rublock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_tsdblock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_termination(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_termination_logic(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_spiblock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_lvds_rx(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_lvds_tx(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_dqs_delay_chain(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_dqs_enable_ctrl(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_clkbuf(CDB_ATOM_NODE* atom);
    virtual void visit_atom_gorse_style_clkselect(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_tx_pcs(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_rx_pcs(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_cmu(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_pcie_hip(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_tx_pma(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_rx_pma(CDB_ATOM_NODE* atom);
    // These three transceiver blocks are handled as unsupported ones (the fallback visit).
    virtual void visit_atom_ggx_style_hssi_calibration_block(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_refclk_divider(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_clock_divider(CDB_ATOM_NODE* atom);
    virtual void visit_atom_ggx_style_hssi_pll(CDB_ATOM_NODE* atom);
    // The default visit: a null util becomes a plain TIS_UTIL, type 53 becomes 52.  A hit shares
    // the equal util's node; a miss registers the util with a copy of the root's node of
    // `node_enum` (none when the root has no such node), nothing computed.
    virtual void default_visit(CDB_ATOM_NODE* atom, TIS_GORSE_UTIL_TYPE type, DTM_NODE_ENUM node_enum, TIS_UTIL* util);

protected:
    // 46 when the pad's boolean data 3 or 4 is set, else 47 (also without a pad).
    DTM_NODE_ENUM get_io_mode(const CDB_ATOM_NODE* io_atom) const;
    // 48 (clock-buffer kind) when the pad's boolean data 9, 14 or 79 is set, else 0 (also
    // without a pad).
    DTM_NODE_ENUM get_io_buffer_mode(const CDB_ATOM_NODE* pad) const;
    // 921 for pads of group "A0" or "A1", 923 for "B0" or "B1", else 0 (also without a pad).
    DTM_ENUM get_io_pad_mode(const CDB_ATOM_NODE* pad) const;
    // Whether the pad's boolean data 24, 14 or 79 is set.
    bool is_dqs_pad(const CDB_ATOM_NODE* pad) const;

    // The states of the I/O utils, filled from the atom, its pad and the device (a missing device
    // is a fatal internal error).  The buffers' states come from their pad; the ggx forms add the
    // DQS pad kind (and for outputs the pad group).  A buffer without a pad is a fatal internal
    // error; the input buffer's transition-time messages are gathered for post_all_messages.
    void set_io_ibuf_state(TIS_GORSE_IO_IBUF_UTIL* util, CDB_ATOM_NODE* buffer);
    void set_ggx_io_ibuf_state(TIS_GORSE_IO_IBUF_UTIL* util, CDB_ATOM_NODE* buffer);
    void invalid_input_trans_time_message(const TIS_GORSE_IO_IBUF_UTIL* util, const CDB_ATOM_NODE* pad, int time,
                                          const char* edge);
    void set_io_obuf_state(TIS_GORSE_IO_OBUF_UTIL* util, CDB_ATOM_NODE* buffer);
    void set_ggx_io_obuf_state(TIS_GORSE_IO_OBUF_UTIL* util, CDB_ATOM_NODE* buffer);
    void set_ddio_out_state(TIS_GORSE_DDIO_OUT_UTIL* util, CDB_ATOM_NODE* atom);
    void set_dqs_delay_chain_state(TIS_GORSE_DQS_DELAY_CHAIN_UTIL* util, CDB_ATOM_NODE* atom);
    void set_dqs_enable_state(TIS_GORSE_DQS_ENABLE_UTIL* util, CDB_ATOM_GORSE_DQS_ENABLE* atom);
    void set_output_phase_alignment_state(TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL* util,
                                          CDB_ATOM_GORSE_OUTPUT_PHASE_ALIGNMENT* atom);

    CGA_INTERFACE* m_cga_interface;
    TIS_PLL_UTIL* m_pll_util;
    TIS_PLL_UTIL* m_fastest_slow_pll_util;
    TIS_FAMILY_INFO_MANAGER* m_info_manager;
    CUT_ATOM_IO* m_io_util;
    std::vector<MSG_POST*> m_output_pin_load_messages;
    std::vector<MSG_POST*> m_input_transition_time_messages;
    bool m_use_placement;
    CDB_CHIP_DB_ENTRY* m_chip_db_entry;
    std::unordered_map<unsigned, unsigned> m_le_mux_loading_counts;

private:
    struct BLOCK_TEXTS
    {
        const char* block;  // <BLOCK> of "Can't find the <BLOCK> timing node" ...
        const char* name;   // <name> of "<name>->link_clone(temp_node)"
    };

    void check_visit_arguments(const CDB_ATOM_NODE* atom) const;
    // A project option of the chip: its derived option, else the option's default text ("on"
    // in any case turns it on).  No option manager is a fatal internal error.
    bool is_project_option_on(int option) const;
    TIS_GORSE_DEVICE* device() const;
    // Binds the atom to the node of an equal registered util and deletes `util` (also when the
    // look-up stops with an internal error); false, util untouched, when there is none.
    bool reuse_equal_util(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type);
    // As reuse_equal_util, without deleting `util`: its caller holds it.
    bool share_equal_util(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type);
    // The full visit after the state fill: search, on a miss clone `node`, compute MIN then
    // the whole clone, register.
    void annotate(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type, DTM_NODE* node,
                  const BLOCK_TEXTS& texts);
    // A control block of the full visit at node `kind` below the root.
    void visit_control_block(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type, int kind,
                             const BLOCK_TEXTS& texts);
    // The clock uncertainties below the clock-buffer node, stored for the atom's output 22.
    void set_clock_buffer_uncertainties(CDB_ATOM_NODE* atom);

    // PLLs: the state fill of both vocabularies, the external-feedback buffers with or without
    // the device test, and the input-clock uncertainty J.
    void fill_pll_state(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom, bool ggx);
    void set_extfbk_param(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom, bool device_test);
    void set_pll_input_clock_uncertainty(CDB_ATOM_NODE* atom);

    // --- I/O blocks (tis_gorse_io_visits.cpp) -------------------------------------------------
    void annotate_atom_gorse_style_io_ibuf(CDB_ATOM_NODE* buffer, TIS_GORSE_IO_IBUF_UTIL* util);
    void annotate_atom_gorse_style_io_obuf(CDB_ATOM_NODE* buffer, TIS_GORSE_IO_OBUF_UTIL* util);
    // The buffer's node below `block`: a linked clone of it, or on clock-capable pins a clone of
    // the clock-pad buffer (8, 48) with the buffer's `grafts` children; null on a dedup hit.
    DTM_NODE* clone_io_buffer_node(DTM_NODE* block, bool clock_pad, std::initializer_list<int> grafts, bool required,
                                   const char* kind);
    // The clock uncertainties under (965, 8, kind, 216) for the output term.
    void set_io_buffer_uncertainties(CDB_ATOM_OTERM* oterm, int kind);
    // The full visit of an I/O block after its state: dedup, then clone `node`, link it, graft
    // (may be empty) into the clone, compute MIN then the whole clone, register.
    void annotate_io_block(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type, DTM_NODE* node,
                           const BLOCK_TEXTS& texts, const std::function<void(DTM_NODE*)>& graft);
    // A block that picks its node by side: (block, side), else (block) and side 0.  `set_side`
    // records the side in the util before the dedup.
    void visit_side_block(CDB_ATOM_NODE* atom, TIS_UTIL* util, const std::function<void(DTM_NODE_ENUM)>& set_side,
                          DTM_NODE_ENUM side, TIS_GORSE_UTIL_TYPE type, int block, const BLOCK_TEXTS& texts);

    // Transceivers: the transmit PMA's delay link (CGA bool 309; false when unreadable).
    void set_tx_pma_state(TIS_GGX_HSSI_TX_PMA_UTIL* util, CDB_ATOM_NODE* atom) const;
    bool is_tx_pma_delay_link_enabled(CDB_ATOM_NODE* atom) const;

    // DSP blocks: the block node assembled from the model's mode, port-to-port and register
    // pieces, computed and registered.  `min` false builds the maximum tree into `block_copy`.
    void assemble_mac_tree(DTM_NODE* block_copy, int block, DTM_NODE_ENUM mode, const DTM_NODE* mode_node, bool min,
                           bool multiplier) const;
};
