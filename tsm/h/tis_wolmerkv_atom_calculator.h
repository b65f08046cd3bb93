// Cell-delay calculator of device-family group C (families 8, 9, 12, 18 and 51, with the
// wolmerkv, jebrov and zennockv atoms).
//
// The caller walks its atom netlist with the calculator as visitor.  Each atom visit hands the
// atom to the style visit of its block kind, by virtual call, so that a derived calculator that
// replaces a style visit changes every atom type routed to it.  A style visit builds the atom's
// util, looks for an equal util of its type in the store's TIS_WOLMERKV_DEVICE (a linear scan:
// group C keeps no hash), and on a hit binds the atom to that util's timing node and drops the
// new util; on a miss it clones the block's timing node from the root, computes the util's
// delays into the clone (its MIN subtree first, then the whole clone) and registers both with
// the store.  Simple blocks take the generic visit.  An atom type without a visit of its own
// gets a plain util of its own under type 104 (never shared, so never searched for) and a
// debug trace naming its type.
//
// Messages about ignored output-load and input-transition-time assignments are held during the
// walk; post_all_messages posts them as two summaries, and the destructor deletes what was
// never posted.
//
// Threads: one thread per calculator; it changes its store and device, so two calculators must
// not fill one store at the same time.  Broken invariants (missing atom, root, store or device,
// a missing block node, a failed clone) are fatal internal errors: the inputs are the suite's
// own timing models and netlists.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "tis_atom_calculator_export.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_util.h"

class CDB_CHIP_DB_ENTRY;
class CGA_INTERFACE;
class CUT_ATOM_IO;
class MSG_POST;
class TIS_COMMON_UTIL;
class TIS_FAMILY_INFO_MANAGER;
class TIS_PLL_UTIL;
class TIS_UTIL;
class TIS_WOLMERKV_FF_UTIL;
class TIS_WOLMERKV_LCELL_COMB_UTIL;
class TIS_WOLMERKV_LUTRAM_UTIL;
class TIS_WOLMERKV_FRACTIONAL_PLL_UTIL;
class TIS_WOLMERKV_PLL_UTIL;

class OMBREL_EXPORT TIS_WOLMERKV_ATOM_CALCULATOR : public TIS_ATOM_CALCULATOR
{
public:
    // Builds the PLL util, the I/O util and an information manager of family 51, and reads
    // the clock-inversion and local-routing-jitter switches and ACF variable 222.
    TIS_WOLMERKV_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager, CDB_CHIP_DB_ENTRY* chip_entry,
                                 bool is_post_fit);
    // Deletes the PLL util, the I/O util, the information manager and every message not
    // posted; the nodes and utils of the store stay.
    ~TIS_WOLMERKV_ATOM_CALCULATOR() override;
    TIS_WOLMERKV_ATOM_CALCULATOR(const TIS_WOLMERKV_ATOM_CALCULATOR&) = delete;
    TIS_WOLMERKV_ATOM_CALCULATOR& operator=(const TIS_WOLMERKV_ATOM_CALCULATOR&) = delete;

    // Posts 337001 with the held 337002 messages and 337003 with the held 337004 messages,
    // each when there is any; both lists are empty afterwards.
    void post_all_messages() override;
    void add_le_mux_loading(CDB_ATOM_NODE* atom) override;
    void initialize_le_mux_loading_count() override;
    bool support_le_mux_dependent_timing_model() override { return true; }

    // The first registered util of the type that equals `util`; false when there is none.
    // Plain utils (type 104) never compare equal, so that type is not scanned.
    bool util_exist(TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type, TIS_UTIL** existing) const;
    // Registers the node for the atom and the util, and appends the util to the type's sequence
    // (the device owns it from now on).
    void add_util_and_timing_node(TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type, DTM_NODE* node, CDB_ATOM_NODE* atom);

    // Pad-derived enums; each answers its "no pad" value for an atom without pad.
    // 46 when pad bool data 4 or 3 is set, else 47.
    DTM_NODE_ENUM get_io_mode(const CDB_ATOM_NODE* pad_atom) const;
    // 48 when any of pad bool data 9, 14 and 79 is set, else 0.
    DTM_NODE_ENUM get_io_buffer_mode(const CDB_ATOM_NODE* pad_atom) const;
    // 921 for pad string data 8 "A0" or "A1", 923 for "B0" or "B1", else 0.
    DTM_ENUM get_io_pad_mode(const CDB_ATOM_NODE* pad_atom) const;
    // From the RAM flags of port 0: read-only (1), true dual port (30), simple dual port (3),
    // single port (4), in that order; else the illegal mode.
    TIS_WOLMERKV_RAM_UTIL::TIS_RAM_MODE get_ram_mode(const CDB_ATOM_NODE* ram_atom) const;

    // --- Block RAM, I/O and memory-interface state ---------------------------------------------
    // Physical port, mode (a simple-dual-port RAM whose ports 90 and 102 are absent or tied high
    // reads only from port B), write mode and ECC of a RAM atom.
    void set_ram_state(TIS_WOLMERKV_RAM_UTIL* util, CDB_ATOM_NODE* atom);
    // Whether a read on the port (or port A, port B) flows through from the write; a port whose
    // flags say both "new data" and "old data" is a fatal internal error.
    bool get_ram_same_port_flow_thru(const CDB_ATOM_NODE* atom, int port) const;
    bool get_ram_porta_flow_thru(const CDB_ATOM_NODE* atom) const;
    bool get_ram_portb_flow_thru(const CDB_ATOM_NODE* atom) const;
    // Whether the three routing elements nearest to the clock input are 826, 606 and 448.
    bool is_ram_clock_locally_routed(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* clock) const;
    // Fills the input-buffer util from its pad and the user's transition-time assignments;
    // illegal times leave the default slew rate 1.0 and a held message.
    void set_io_ibuf_state(TIS_WOLMERKV_IO_IBUF_UTIL* util, CDB_ATOM_NODE* buffer);
    void invalid_input_trans_time_message(const TIS_WOLMERKV_IO_IBUF_UTIL* util, const CDB_ATOM_NODE* pad, int time,
                                          const std::string& edge);
    void set_io_obuf_state(TIS_WOLMERKV_IO_OBUF_UTIL* util, CDB_ATOM_NODE* buffer);
    void set_ddio_out_state(TIS_WOLMERKV_DDIO_OUT_UTIL* util, CDB_ATOM_NODE* atom);
    // Whether the clock of a DDIO output, FF, output alignment or DDIO output enable comes from a
    // PHY clock buffer (through a clock phase select and a leveling delay chain).
    bool is_clk_port_driven_by_phy_clkbuf(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                          std::int16_t index) const;
    // Whether the input is driven by a DDIO output in half-rate mode.
    bool is_input_port_driven_by_half_rate_ddio_out(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                                    std::int16_t index) const;
    void set_mac_state(TIS_WOLMERKV_MAC_UTIL* util, CDB_ATOM_NODE* atom);
    void set_serdes_dpa_state(TIS_JEBROV_SERDES_DPA_UTIL* util, CDB_ATOM_NODE* atom);
    void set_dqs_delay_chain_state(TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL* util, CDB_ATOM_NODE* atom);
    void set_output_alignment_state(TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL* util, CDB_ATOM_NODE* atom);

    // --- Atom visits handed to their style visit -------------------------------------------
    void visit_atom_wolmerkv_pll(CDB_ATOM_WOLMERKV_PLL* atom) override;
    void visit_atom_wolmerkv_lcell_comb(CDB_ATOM_WOLMERKV_LCELL_COMB* atom) override;
    void visit_atom_jebrov_lcell_comb(CDB_ATOM_JEBROV_LCELL_COMB* atom) override;
    void visit_atom_wolmerkv_ff(CDB_ATOM_WOLMERKV_FF* atom) override;
    void visit_atom_jebrov_ff(CDB_ATOM_JEBROV_FF* atom) override;
    void visit_atom_wolmerkv_lutram(CDB_ATOM_WOLMERKV_LUTRAM* atom) override;
    void visit_atom_jebrov_lutram(CDB_ATOM_JEBROV_LUTRAM* atom) override;
    void visit_atom_wolmerkv_ram(CDB_ATOM_WOLMERKV_RAM* atom) override;
    void visit_atom_wolmerkv_io_ibuf(CDB_ATOM_WOLMERKV_IO_IBUF* atom) override;
    void visit_atom_jebrov_io_ibuf(CDB_ATOM_JEBROV_IO_IBUF* atom) override;
    void visit_atom_wolmerkv_io_obuf(CDB_ATOM_WOLMERKV_IO_OBUF* atom) override;
    void visit_atom_jebrov_io_obuf(CDB_ATOM_JEBROV_IO_OBUF* atom) override;
    void visit_atom_wolmerkv_io_pad(CDB_ATOM_WOLMERKV_IO_PAD* atom) override;
    void visit_atom_jebrov_io_pad(CDB_ATOM_JEBROV_IO_PAD* atom) override;
    void visit_atom_wolmerkv_ddio_in(CDB_ATOM_WOLMERKV_DDIO_IN* atom) override;
    void visit_atom_jebrov_ddio_in(CDB_ATOM_JEBROV_DDIO_IN* atom) override;
    void visit_atom_wolmerkv_ddio_out(CDB_ATOM_WOLMERKV_DDIO_OUT* atom) override;
    void visit_atom_jebrov_ddio_out(CDB_ATOM_JEBROV_DDIO_OUT* atom) override;
    void visit_atom_wolmerkv_ddio_oe(CDB_ATOM_WOLMERKV_DDIO_OE* atom) override;
    void visit_atom_jebrov_ddio_oe(CDB_ATOM_JEBROV_DDIO_OE* atom) override;
    void visit_atom_wolmerkv_pseudo_diff_out(CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT* atom) override;
    void visit_atom_wolmerkv_mac(CDB_ATOM_WOLMERKV_MAC* atom) override;
    void visit_atom_jebrov_mac(CDB_ATOM_JEBROV_MAC* atom) override;
    void visit_atom_wolmerkv_jtag(CDB_ATOM_WOLMERKV_JTAG* atom) override;
    void visit_atom_jebrov_jtag(CDB_ATOM_JEBROV_JTAG* atom) override;
    void visit_atom_wolmerkv_crcblock(CDB_ATOM_WOLMERKV_CRCBLOCK* atom) override;
    void visit_atom_jebrov_crcblock(CDB_ATOM_JEBROV_CRCBLOCK* atom) override;
    void visit_atom_wolmerkv_rublock(CDB_ATOM_WOLMERKV_RUBLOCK* atom) override;
    void visit_atom_jebrov_rublock(CDB_ATOM_JEBROV_RUBLOCK* atom) override;
    void visit_atom_wolmerkv_tsdblock(CDB_ATOM_WOLMERKV_TSDBLOCK* atom) override;
    void visit_atom_jebrov_tsdblock(CDB_ATOM_JEBROV_TSDBLOCK* atom) override;
    void visit_atom_wolmerkv_bias_block(CDB_ATOM_WOLMERKV_BIAS_BLOCK* atom) override;
    void visit_atom_jebrov_bias_block(CDB_ATOM_JEBROV_BIAS_BLOCK* atom) override;
    void visit_atom_wolmerkv_termination(CDB_ATOM_WOLMERKV_TERMINATION* atom) override;
    void visit_atom_jebrov_termination(CDB_ATOM_JEBROV_TERMINATION* atom) override;
    void visit_atom_zennockv_termination(CDB_ATOM_ZENNOCKV_TERMINATION* atom) override;
    void visit_atom_wolmerkv_termination_logic(CDB_ATOM_WOLMERKV_TERMINATION_LOGIC* atom) override;
    void visit_atom_jebrov_termination_logic(CDB_ATOM_JEBROV_TERMINATION_LOGIC* atom) override;
    void visit_atom_zennockv_termination_logic(CDB_ATOM_ZENNOCKV_TERMINATION_LOGIC* atom) override;
    void visit_atom_wolmerkv_spiblock(CDB_ATOM_WOLMERKV_SPIBLOCK* atom) override;
    void visit_atom_jebrov_spiblock(CDB_ATOM_JEBROV_SPIBLOCK* atom) override;
    void visit_atom_wolmerkv_lvds_rx(CDB_ATOM_WOLMERKV_LVDS_RX* atom) override;
    void visit_atom_wolmerkv_lvds_tx(CDB_ATOM_WOLMERKV_LVDS_TX* atom) override;
    void visit_atom_wolmerkv_clkbuf(CDB_ATOM_WOLMERKV_CLKBUF* atom) override;
    void visit_atom_jebrov_clkbuf(CDB_ATOM_JEBROV_CLKBUF* atom) override;
    void visit_atom_wolmerkv_clkselect(CDB_ATOM_WOLMERKV_CLKSELECT* atom) override;
    void visit_atom_jebrov_clkselect(CDB_ATOM_JEBROV_CLKSELECT* atom) override;
    void visit_atom_wolmerkv_oscillator(CDB_ATOM_WOLMERKV_OSCILLATOR* atom) override;
    void visit_atom_jebrov_oscillator(CDB_ATOM_JEBROV_OSCILLATOR* atom) override;
    void visit_atom_wolmerkv_fractional_pll(CDB_ATOM_WOLMERKV_FRACTIONAL_PLL* atom) override;
    void visit_atom_jebrov_fractional_pll(CDB_ATOM_JEBROV_FRACTIONAL_PLL* atom) override;
    void visit_atom_zennockv_fractional_pll(CDB_ATOM_ZENNOCKV_FRACTIONAL_PLL* atom) override;
    void visit_atom_wolmerkv_pll_dll_output(CDB_ATOM_WOLMERKV_PLL_DLL_OUTPUT* atom) override;
    void visit_atom_jebrov_pll_dll_output(CDB_ATOM_JEBROV_PLL_DLL_OUTPUT* atom) override;
    void visit_atom_zennockv_pll_dll_output(CDB_ATOM_ZENNOCKV_PLL_DLL_OUTPUT* atom) override;
    void visit_atom_wolmerkv_pll_extclk_output(CDB_ATOM_WOLMERKV_PLL_EXTCLK_OUTPUT* atom) override;
    void visit_atom_jebrov_pll_extclk_output(CDB_ATOM_JEBROV_PLL_EXTCLK_OUTPUT* atom) override;
    void visit_atom_zennockv_pll_extclk_output(CDB_ATOM_ZENNOCKV_PLL_EXTCLK_OUTPUT* atom) override;
    void visit_atom_wolmerkv_pll_lvds_output(CDB_ATOM_WOLMERKV_PLL_LVDS_OUTPUT* atom) override;
    void visit_atom_wolmerkv_pll_output_counter(CDB_ATOM_WOLMERKV_PLL_OUTPUT_COUNTER* atom) override;
    void visit_atom_jebrov_pll_output_counter(CDB_ATOM_JEBROV_PLL_OUTPUT_COUNTER* atom) override;
    void visit_atom_zennockv_pll_output_counter(CDB_ATOM_ZENNOCKV_PLL_OUTPUT_COUNTER* atom) override;
    void visit_atom_wolmerkv_pll_refclk_select(CDB_ATOM_WOLMERKV_PLL_REFCLK_SELECT* atom) override;
    void visit_atom_jebrov_pll_refclk_select(CDB_ATOM_JEBROV_PLL_REFCLK_SELECT* atom) override;
    void visit_atom_zennockv_pll_refclk_select(CDB_ATOM_ZENNOCKV_PLL_REFCLK_SELECT* atom) override;
    void visit_atom_wolmerkv_pll_reconfig(CDB_ATOM_WOLMERKV_PLL_RECONFIG* atom) override;
    void visit_atom_jebrov_pll_reconfig(CDB_ATOM_JEBROV_PLL_RECONFIG* atom) override;
    void visit_atom_zennockv_pll_reconfig(CDB_ATOM_ZENNOCKV_PLL_RECONFIG* atom) override;
    void visit_atom_wolmerkv_dqs_delay_chain(CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN* atom) override;
    void visit_atom_jebrov_dqs_delay_chain(CDB_ATOM_JEBROV_DQS_DELAY_CHAIN* atom) override;
    void visit_atom_wolmerkv_dqs_enable_ctrl(CDB_ATOM_WOLMERKV_DQS_ENABLE_CTRL* atom) override;
    void visit_atom_jebrov_dqs_enable_ctrl(CDB_ATOM_JEBROV_DQS_ENABLE_CTRL* atom) override;
    void visit_atom_wolmerkv_hssi_8g_tx_pcs(CDB_ATOM_WOLMERKV_HSSI_8G_TX_PCS* atom) override;
    void visit_atom_jebrov_hssi_8g_tx_pcs(CDB_ATOM_JEBROV_HSSI_8G_TX_PCS* atom) override;
    void visit_atom_wolmerkv_hssi_8g_rx_pcs(CDB_ATOM_WOLMERKV_HSSI_8G_RX_PCS* atom) override;
    void visit_atom_jebrov_hssi_8g_rx_pcs(CDB_ATOM_JEBROV_HSSI_8G_RX_PCS* atom) override;
    void visit_atom_wolmerkv_hssi_10g_tx_pcs(CDB_ATOM_WOLMERKV_HSSI_10G_TX_PCS* atom) override;
    void visit_atom_wolmerkv_hssi_10g_rx_pcs(CDB_ATOM_WOLMERKV_HSSI_10G_RX_PCS* atom) override;
    void visit_atom_wolmerkv_hssi_gen3_pcie_hip(CDB_ATOM_WOLMERKV_HSSI_GEN3_PCIE_HIP* atom) override;
    void visit_atom_jebrov_hd_dovpe2_hip_top(CDB_ATOM_JEBROV_HD_DOVPE2_HIP_TOP* atom) override;
    void visit_atom_wolmerkv_hssi_pma_ser_att(CDB_ATOM_WOLMERKV_HSSI_PMA_SER_ATT* atom) override;
    void visit_atom_wolmerkv_hssi_pma_deser_att(CDB_ATOM_WOLMERKV_HSSI_PMA_DESER_ATT* atom) override;
    void visit_atom_jebrov_pll_lvds_output(CDB_ATOM_JEBROV_PLL_LVDS_OUTPUT* atom) override;
    void visit_atom_zennockv_pll_lvds_output(CDB_ATOM_ZENNOCKV_PLL_LVDS_OUTPUT* atom) override;
    void visit_atom_jebrov_serdes_dpa(CDB_ATOM_JEBROV_SERDES_DPA* atom) override;
    void visit_atom_jebrov_ir_fifo_userdes(CDB_ATOM_JEBROV_IR_FIFO_USERDES* atom) override;
    // --- Atom visits of their own ----------------------------------------------------------
    void visit_atom_wolmerkv_pll_dpa_output(CDB_ATOM_WOLMERKV_PLL_DPA_OUTPUT* atom) override;
    void visit_atom_jebrov_pll_dpa_output(CDB_ATOM_JEBROV_PLL_DPA_OUTPUT* atom) override;
    void visit_atom_zennockv_pll_dpa_output(CDB_ATOM_ZENNOCKV_PLL_DPA_OUTPUT* atom) override;
    void visit_atom_wolmerkv_dll(CDB_ATOM_WOLMERKV_DLL* atom) override;
    void visit_atom_jebrov_dll(CDB_ATOM_JEBROV_DLL* atom) override;
    void visit_atom_wolmerkv_delay_chain(CDB_ATOM_WOLMERKV_DELAY_CHAIN* atom) override;
    void visit_atom_jebrov_delay_chain(CDB_ATOM_JEBROV_DELAY_CHAIN* atom) override;
    void visit_atom_wolmerkv_io_clock_divider(CDB_ATOM_WOLMERKV_IO_CLOCK_DIVIDER* atom) override;
    void visit_atom_wolmerkv_output_alignment(CDB_ATOM_WOLMERKV_OUTPUT_ALIGNMENT* atom) override;
    void visit_atom_wolmerkv_input_phase_alignment(CDB_ATOM_WOLMERKV_INPUT_PHASE_ALIGNMENT* atom) override;
    void visit_atom_wolmerkv_half_rate_input(CDB_ATOM_WOLMERKV_HALF_RATE_INPUT* atom) override;
    void visit_atom_wolmerkv_io_config(CDB_ATOM_WOLMERKV_IO_CONFIG* atom) override;
    void visit_atom_jebrov_io_config(CDB_ATOM_JEBROV_IO_CONFIG* atom) override;
    void visit_atom_wolmerkv_dqs_config(CDB_ATOM_WOLMERKV_DQS_CONFIG* atom) override;
    void visit_atom_jebrov_dqs_config(CDB_ATOM_JEBROV_DQS_CONFIG* atom) override;
    void visit_atom_wolmerkv_dll_offset_ctrl(CDB_ATOM_WOLMERKV_DLL_OFFSET_CTRL* atom) override;
    void visit_atom_wolmerkv_leveling_delay_chain(CDB_ATOM_WOLMERKV_LEVELING_DELAY_CHAIN* atom) override;
    void visit_atom_jebrov_leveling_delay_chain(CDB_ATOM_JEBROV_LEVELING_DELAY_CHAIN* atom) override;
    void visit_atom_wolmerkv_clk_phase_select(CDB_ATOM_WOLMERKV_CLK_PHASE_SELECT* atom) override;
    void visit_atom_jebrov_clk_phase_select(CDB_ATOM_JEBROV_CLK_PHASE_SELECT* atom) override;
    void visit_atom_wolmerkv_duty_cycle_adjustment(CDB_ATOM_WOLMERKV_DUTY_CYCLE_ADJUSTMENT* atom) override;
    void visit_atom_wolmerkv_read_fifo(CDB_ATOM_WOLMERKV_READ_FIFO* atom) override;
    void visit_atom_wolmerkv_read_fifo_read_enable(CDB_ATOM_WOLMERKV_READ_FIFO_READ_ENABLE* atom) override;
    void visit_atom_jebrov_hssi_rx_pld_pcs_interface(CDB_ATOM_JEBROV_HSSI_RX_PLD_PCS_INTERFACE* atom) override;
    void visit_atom_jebrov_hssi_tx_pld_pcs_interface(CDB_ATOM_JEBROV_HSSI_TX_PLD_PCS_INTERFACE* atom) override;
    void visit_atom_wolmerkv_hssi_rx_pld_pcs_interface(CDB_ATOM_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE* atom) override;
    void visit_atom_wolmerkv_hssi_tx_pld_pcs_interface(CDB_ATOM_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE* atom) override;
    void visit_atom_wolmerkv_hssi_rx_pcs_pma_interface(CDB_ATOM_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE* atom) override;
    void visit_atom_wolmerkv_hssi_tx_pcs_pma_interface(CDB_ATOM_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE* atom) override;
    // Every atom without a visit of its own: refused (refuse_unknown_atom), the trace "Warning:
    // TIS Default Visitor is used for unsupported block %s" and a plain util of its own under
    // type 104, without timing node.
    void default_visit(CDB_ATOM_NODE* atom) override;

    // --- Style visits ----------------------------------------------------------------------
    // The netlist visitor's own visit of the same name stays reachable (it still ends in
    // default_visit).
    using TIS_ATOM_CALCULATOR::visit_atom_wolmerkv_generic_pll;
    virtual void visit_atom_wolmerkv_generic_pll(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_lcell_comb(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_ff(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_lutram(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_ram(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pll(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_io_ibuf(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_io_obuf(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_io_pad(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_ddio_in(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_ddio_out(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_ddio_oe(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pseudo_diff_out(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_mac(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_jtag(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_crcblock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_rublock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_tsdblock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_bias_block(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_termination(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_termination_logic(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_spiblock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_lvds_rx(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_lvds_tx(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_clkbuf(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_clkselect(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_oscillator(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_fractional_pll(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pll_dll_output(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pll_extclk_output(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pll_lvds_output(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pll_output_counter(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pll_refclk_select(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_pll_reconfig(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_dqs_delay_chain(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_dqs_enable_ctrl(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_hssi_8g_tx_pcs(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_hssi_8g_rx_pcs(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_hssi_10g_tx_pcs(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_hssi_10g_rx_pcs(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_hssi_gen3_pcie_hip(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_hssi_pma_ser_att(CDB_ATOM_NODE* atom);
    virtual void visit_atom_wolmerkv_style_hssi_pma_deser_att(CDB_ATOM_NODE* atom);
    virtual void visit_atom_jebrov_style_pll_lvds_output(CDB_ATOM_NODE* atom);
    virtual void visit_atom_jebrov_style_serdes_dpa(CDB_ATOM_NODE* atom);
    virtual void visit_atom_jebrov_style_ir_fifo_userdes(CDB_ATOM_NODE* atom);
    // The generic visit: a null util becomes a plain TIS_UTIL, type 105 becomes 104.  A hit
    // shares the equal util's node; a miss clones the root's node of `node_enum` and computes
    // the util into it, or registers the util without node when the root has no such node
    // (enum 0 included).  The calculator owns `util` from the call on.
    virtual void default_visit(CDB_ATOM_NODE* atom, TIS_WOLMERKV_UTIL_TYPE type, DTM_NODE_ENUM node_enum, TIS_UTIL* util);

protected:
    // The words of a block's flow errors: "Can't find the <block> timing node", "Can't clone
    // the <block> timing tree", "<name>->link_clone(temp_node)", "Can't find the <block> MIN
    // timing tree".
    struct BLOCK_TEXTS
    {
        const char* block;
        const char* name;
    };

    // The guard every visit starts with.
    void check_visit_arguments(const CDB_ATOM_NODE* atom) const;
    TIS_WOLMERKV_DEVICE* device() const;
    // Binds the atom to the node of an equal registered util and deletes `util` (also when the
    // look-up stops with an internal error); false, util untouched, when there is none.
    bool reuse_equal_util(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type);
    // The per-atom flow after the util is filled: search; on a miss look up `path` below the
    // root, clone and link it, compute MIN then the whole clone, register.  The calculator owns
    // `util` from the call on.
    void annotate(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type, std::initializer_list<int> path,
                  const BLOCK_TEXTS& texts);
    // The same flow with a template found by the caller (null: the block's missing-node error,
    // raised only on a miss); `graft` adds subtrees to the linked clone before its MIN subtree
    // is looked up.
    void annotate_node(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type, DTM_NODE* temp_node,
                       const BLOCK_TEXTS& texts, const std::function<void(DTM_NODE*)>& graft = {});
    // A block keyed by an I/O side below `block`: the node (block, side), else (block) with the
    // side 0; `set_side` stores the side used before the search.
    void annotate_side_keyed(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type, int block,
                             DTM_NODE_ENUM side, const std::function<void(DTM_NODE_ENUM)>& set_side,
                             const BLOCK_TEXTS& texts);
    // The u, u, -u, -u clock uncertainty (adder type 5) of an input or output term; nothing
    // for a missing term.
    void set_clock_uncertainty(CDB_ATOM_ITERM* iterm, int uncertainty);
    void set_clock_uncertainty(CDB_ATOM_OTERM* oterm, int uncertainty);
    // The clock uncertainty of the I/O visits by the base device, then the family.
    enum IO_UNCERTAINTY_KIND : int
    {
        IO_UNCERTAINTY_IBUF,
        IO_UNCERTAINTY_OBUF,
        IO_UNCERTAINTY_DDIO
    };
    int get_io_clock_uncertainty(IO_UNCERTAINTY_KIND kind, const CDB_ATOM_NODE* atom) const;

    // --- Logic elements ----------------------------------------------------------------------
    // The LAB input types of a logic element.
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

    // Fills a LUT cell's util from its connections and, after the fit, its placement and the
    // mux-loading counts.
    void set_lcell_comb_state(TIS_WOLMERKV_LCELL_COMB_UTIL* util, CDB_ATOM_NODE* atom) const;
    // The chain crossing mode from `source` to `destination` (both LUT cells); 0 when either
    // has no location.  A chain the device cannot build is a fatal internal error.
    DTM_ENUM get_lcell_comb_chain_mode(CDB_ATOM_NODE* source, CDB_ATOM_NODE* destination) const;
    // The chain mode towards the first fan-out of the cell's chain output; 0 before the fit or
    // without one.
    DTM_ENUM get_lcell_comb_output_chain_mode(CDB_ATOM_NODE* atom, bool is_post_fit) const;
    // Fills a register's util: implementation, input mode, clock inversion, speed and the I/O
    // registers' chain settings and flags.
    void set_ff_state(TIS_WOLMERKV_FF_UTIL* util, CDB_ATOM_NODE* atom) const;
    // Whether the first fan-out of the output is an I/O resync register.
    bool is_output_port_driving_resync_ff_only(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                               unsigned short index) const;
    // The LAB input type of a fitter LAB input number 0 .. 79.
    TIS_ALE_LEIM_TYPE translate_fitter_leim_numbering(int leim_number) const;
    // Whether the clock reaches the term through the LAB's local routing (types 601, 606, 448).
    bool is_ff_clock_locally_routed(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* term) const;
    void set_lutram_state(TIS_WOLMERKV_LUTRAM_UTIL* util, CDB_ATOM_NODE* atom);
    // Whether a LUT RAM of families 9 and 51 is used 16 words deep: the instance's option 1041
    // and a 16-deep slice.
    bool is_sixteen_deep_lutram(CDB_ATOM_NODE* atom) const;
    // The global id of BLE 0 of the atom's LAB; 0xFFFFFFFF without a location.
    unsigned get_ble0_global_id(const CDB_ATOM_NODE* atom) const;
    // The clock uncertainty of a register or LUT RAM with a locally routed clock, and of an I/O
    // register.
    void set_ff_clock_uncertainty(CDB_ATOM_NODE* atom, bool phy_clkbuf) const;
    void set_lutram_clock_uncertainty(CDB_ATOM_NODE* atom) const;
    // Whether the current device is of base device 77 (or the netlist of family 18): the parts
    // whose LAB-local clock routing adds jitter.
    bool has_local_routing_jitter(const CDB_ATOM_NODE* atom) const;
    // The PLL states: each fills its util from the atom (the fields of tis_wolmerkv_pll_util.h).
    void set_fractional_pll_state(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_eng_delay_chain(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_state(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_block_type(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_operation_mode(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_output_compensation(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    // A PLL with more than 10 clock outputs is the fatal internal error "PLL has more than 10
    // clock outputs".
    void set_pll_cascade_counters(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_extfbk_param(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    void set_pll_compensation_type_and_is_corner_pll(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const;
    // 2 when the compensating output feeds regional clock buffers and no global one, else 1.
    int get_pll_compensation_clk_type(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                      short index) const;
    // The clock jitter of a non-fractional PLL on each connected reference-clock input.
    void set_pll_jitter_uncertainty(CDB_ATOM_NODE* atom);

    // The flow of a transceiver block: as annotate, with the node enum's block name in the
    // missing-node error and the tree's in the clone and MIN errors.
    void annotate_hssi_block(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type, int node_enum,
                             const char* node_block, const char* tree_block);

    CGA_INTERFACE* m_cga_interface;
    TIS_PLL_UTIL* m_pll_util;
    TIS_COMMON_UTIL* m_common_util;
    TIS_FAMILY_INFO_MANAGER* m_info_manager;
    CUT_ATOM_IO* m_atom_io_util;
    std::vector<MSG_POST*> m_output_pin_load_messages;
    std::vector<MSG_POST*> m_input_transition_time_messages;
    bool m_is_post_fit;
    bool m_acf_variable_222_on;
    bool m_consider_dtm_ff_clock_inversion;
    bool m_annotate_local_routing_jitter;
    CDB_CHIP_DB_ENTRY* m_chip_db_entry;
    // Connected lcell_comb atoms per BLE 0 (by its global id) of a LAB.
    std::unordered_map<unsigned, int> m_le_mux_loading_count;
};
