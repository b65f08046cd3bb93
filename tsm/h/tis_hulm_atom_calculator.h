// Cell-delay calculator of device-family group A (families 14, 15, 17, 47, 53 and 61, with the
// Larkspur transceiver and Quillstoke low-cost atoms).
//
// The caller walks its atom netlist with the calculator as visitor.  Each visit builds the
// atom's util from its configuration and looks for an equal util in the store's TIS_HULM_DEVICE:
// a hit binds the atom to that util's timing node and drops the new util; a miss clones the
// block's timing node from the root, computes the util's delays into the clone (its MIN subtree
// first, then the whole clone) and registers both with the store.  Logic cells are searched by
// key and computed into the scrap tree's working copies first, so that only a new configuration
// costs a clone.  Every atom the calculator has no visit for gets a plain util under type 41
// and no timing node.
//
// Messages about ignored output-load and input-transition-time assignments are collected during
// the walk; post_all_messages posts them as two summaries.
//
// Threads: one thread per calculator; it changes its store and device, so two calculators must
// not work on one store at the same time.  Broken invariants (missing atom, root or store, a
// missing block node, a failed clone) are fatal internal errors: the inputs are the suite's
// own timing models and netlists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tis_atom_calculator_export.h"
#include "tis_hulm_device.h"

class CGA_INTERFACE;
class CUT_ATOM_IO;
class MSG_POST;
class TIS_PLL_UTIL;
class TIS_UTIL;
class TIS_HULM_LCELL_COMB_UTIL;
class TIS_HULM_FF_UTIL;
class TIS_HULM_CLK_BUF_UTIL;
class TIS_HULM_IO_IBUF_UTIL;
class TIS_HULM_IO_OBUF_UTIL;
class TIS_HULM_PLL_UTIL;

class OMBREL_EXPORT TIS_HULM_ATOM_CALCULATOR : public TIS_ATOM_CALCULATOR
{
public:
    // A null root is a fatal internal error.  Builds the PLL utils (a second one on timing model
    // 2 when that model's store is in memory), reshapes the root tree, builds the scrap tree and
    // fills the store's LUT-input table from the root's logic-cell node.
    TIS_HULM_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager, bool check_chain_column);
    // Deletes the PLL utils, the I/O util and every message not posted.
    ~TIS_HULM_ATOM_CALCULATOR() override;

    // Posts 337001 with the collected 337002 messages, and 337003 with the collected 337004
    // and 337005 messages, each when there is any; both lists are empty afterwards.
    void post_all_messages() override;

    // The equal util of the type (first in the sequence); false when there is none.
    bool util_exist(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, TIS_UTIL** found);
    // Logic cells: the first equal util filed under the util's key.  A key range without an
    // equal util counts one hash conflict.
    bool hash_util_exist(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, TIS_UTIL** found);
    // Registers the node for the atom and the util, and appends the util to the type's sequence
    // (the device owns it from now on).
    void add_util_and_timing_node(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, DTM_NODE* node, CDB_ATOM_NODE* atom);
    void add_hash_util_and_timing_node(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, DTM_NODE* node, CDB_ATOM_NODE* atom);

    // --- Visits -----------------------------------------------------------------------------
    void visit_atom_hulm_lcell_comb(CDB_ATOM_HULM_LCELL_COMB* atom) override;
    void visit_atom_hulm_ff(CDB_ATOM_HULM_FF* atom) override;
    void visit_atom_marbeck_jtag(CDB_ATOM_MARBECK_JTAG* atom) override;
    void visit_atom_larkspur_controller(CDB_ATOM_LARKSPUR_CONTROLLER* atom) override;
    void visit_atom_larkspur_crcblock(CDB_ATOM_LARKSPUR_CRCBLOCK* atom) override;
    void visit_atom_larkspur_hssi_calibration_block(CDB_ATOM_LARKSPUR_HSSI_CALIBRATION_BLOCK* atom) override;
    void visit_atom_larkspur_hssi_cmu(CDB_ATOM_LARKSPUR_HSSI_CMU* atom) override;
    void visit_atom_larkspur_hssi_rx_pcs(CDB_ATOM_LARKSPUR_HSSI_RX_PCS* atom) override;
    void visit_atom_larkspur_hssi_rx_pma(CDB_ATOM_LARKSPUR_HSSI_RX_PMA* atom) override;
    void visit_atom_larkspur_hssi_tx_pcs(CDB_ATOM_LARKSPUR_HSSI_TX_PCS* atom) override;
    void visit_atom_larkspur_hssi_tx_pma(CDB_ATOM_LARKSPUR_HSSI_TX_PMA* atom) override;
    void visit_atom_larkspur_jtag(CDB_ATOM_LARKSPUR_JTAG* atom) override;
    void visit_atom_larkspur_oscillator(CDB_ATOM_LARKSPUR_OSCILLATOR* atom) override;
    void visit_atom_larkspur_pll(CDB_ATOM_LARKSPUR_PLL* atom) override;
    void visit_atom_larkspur_rublock(CDB_ATOM_LARKSPUR_RUBLOCK* atom) override;
    void visit_atom_ggx_hssi_pcie_hip(CDB_ATOM_GGX_HSSI_PCIE_HIP* atom) override;
    void visit_atom_sollan_crcblock(CDB_ATOM_SOLLAN_CRCBLOCK* atom) override;
    void visit_atom_sollan_oscillator(CDB_ATOM_SOLLAN_OSCILLATOR* atom) override;
    void visit_atom_hulm_clkbuf(CDB_ATOM_HULM_CLKBUF* atom) override;
    void visit_atom_hulm_mac_mult(CDB_ATOM_HULM_MAC_MULT* atom) override;
    void visit_atom_hulm_mac_out(CDB_ATOM_HULM_MAC_OUT* atom) override;
    void visit_atom_hulm_ec(CDB_ATOM_HULM_EC* atom) override;
    void visit_atom_hulm_io_ibuf(CDB_ATOM_HULM_IO_IBUF* atom) override;
    void visit_atom_hulm_io_obuf(CDB_ATOM_HULM_IO_OBUF* atom) override;
    void visit_atom_hulm_io_pad(CDB_ATOM_HULM_IO_PAD* atom) override;
    void visit_atom_hulm_termination(CDB_ATOM_HULM_TERMINATION* atom) override;
    void visit_atom_hulm_pll(CDB_ATOM_HULM_PLL* atom) override;
    void visit_atom_hulm_ddio_out(CDB_ATOM_HULM_DDIO_OUT* atom) override;
    void visit_atom_hulm_ddio_oe(CDB_ATOM_HULM_DDIO_OE* atom) override;
    void visit_atom_hulm_jtag(CDB_ATOM_HULM_JTAG* atom) override;
    void visit_atom_hulm_crcblock(CDB_ATOM_HULM_CRCBLOCK* atom) override;
    void visit_atom_hulm_rublock(CDB_ATOM_HULM_RUBLOCK* atom) override;
    void visit_atom_hulm_oscillator(CDB_ATOM_HULM_OSCILLATOR* atom) override;
    void visit_atom_hulm_apfcontroller(CDB_ATOM_HULM_APFCONTROLLER* atom) override;
    void visit_atom_quillstoke_io_ibuf(CDB_ATOM_QUILLSTOKE_IO_IBUF* atom) override;
    void visit_atom_quillstoke_ddio_in(CDB_ATOM_QUILLSTOKE_DDIO_IN* atom) override;
    void visit_atom_quillstoke_ddio_oe(CDB_ATOM_QUILLSTOKE_DDIO_OE* atom) override;
    void visit_atom_quillstoke_ddio_out(CDB_ATOM_QUILLSTOKE_DDIO_OUT* atom) override;
    void visit_atom_quillstoke_io_clock_divider(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER* atom) override;
    void visit_atom_quillstoke_phy_clkbuf(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF* atom) override;
    void visit_atom_quillstoke_jtag(CDB_ATOM_QUILLSTOKE_JTAG* atom) override;
    void visit_atom_quillstoke_crcblock(CDB_ATOM_QUILLSTOKE_CRCBLOCK* atom) override;
    void visit_atom_quillstoke_rublock(CDB_ATOM_QUILLSTOKE_RUBLOCK* atom) override;
    void visit_atom_quillstoke_oscillator(CDB_ATOM_QUILLSTOKE_OSCILLATOR* atom) override;
    void visit_atom_quillstoke_unvm(CDB_ATOM_QUILLSTOKE_UNVM* atom) override;
    void visit_atom_quillstoke_adcblock(CDB_ATOM_QUILLSTOKE_ADCBLOCK* atom) override;
    void visit_atom_quillstoke_phase_detector(CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR* atom) override;

    virtual void visit_atom_hulm_style_jtag(CDB_ATOM_NODE* atom);
    virtual void visit_atom_hulm_style_oscillator(CDB_ATOM_NODE* atom);
    virtual void visit_atom_hulm_style_crcblock(CDB_ATOM_NODE* atom);
    virtual void visit_atom_hulm_style_controller(CDB_ATOM_NODE* atom);
    virtual void visit_atom_hulm_style_rublock(CDB_ATOM_NODE* atom);

    // Every atom without a visit of its own: refused (refuse_unknown_atom), then the
    // unsupported-block visit.
    void default_visit(CDB_ATOM_NODE* atom) override;
    // The trace "Warning: TIS Default Visitor is used for unsupported block %s" and a plain util
    // under type 41, without a timing node.
    void unsupported_block_visit(CDB_ATOM_NODE* atom);
    // A null util becomes a plain TIS_UTIL, type 42 becomes 41.  A hit shares the equal util's
    // node; a miss registers the util with a copy of the root's node of `node_enum` (none
    // when the root has no such node), nothing computed.
    virtual void default_visit(CDB_ATOM_NODE* atom, TIS_HULM_UTIL_TYPE type, DTM_NODE_ENUM node_enum, TIS_UTIL* util);

protected:
    // The mask of the combinational output, read through the calculator's configuration
    // interface; 0 for an output without fan-out unless setting 96 keeps it.
    unsigned long long get_lutmask(CDB_ATOM_HULM_LCELL_COMB* atom) const;
    // 46 when the pad's boolean data 4 or 3 is valid and true, else 47 (also without a pad).
    int get_io_mode(const CDB_ATOM_NODE* pad) const;
    int get_io_side_mode(const CDB_ATOM_NODE* pad) const { return get_io_mode(pad); }
    // Family 61: whether the placed atom lies in the row or column of I/Os across from the flash
    // region of its base device.
    bool is_io_across_from_flash_region(const CDB_ATOM_NODE* atom) const;
    // 8 becomes 403 and 172 becomes 404 across the flash region; other enums are fatal.
    DTM_NODE_ENUM get_io_enum_to_use_considering_flash(const CDB_ATOM_NODE* atom, DTM_NODE_ENUM node_enum) const;

private:
    struct BLOCK_TEXTS
    {
        const char* block;  // <BLOCK> of "Can't find the <BLOCK> timing node" ...
        const char* name;   // <name> of "<name>->link_clone(temp_node)"
        // Texts of their own for a failed clone and a failed link (the I/O blocks); null: the
        // ones made of <BLOCK> and <name>.
        const char* clone_failed = nullptr;
        const char* link_failed = nullptr;
    };

    void check_visit_arguments(const CDB_ATOM_NODE* atom) const;
    TIS_HULM_DEVICE* device() const;
    // The common steps: search, on a miss clone the node, compute MIN then the whole clone,
    // register.  `node` is the block node under the root (null: the "Can't find" error).
    void annotate(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, DTM_NODE* node,
                  const BLOCK_TEXTS& texts, bool search = true);
    void post_process_dtm_root_tree();
    // The clock uncertainty of the root tree under `prefix` (a value kind and its qualifiers),
    // written on the output with delay adder 3.
    void set_clock_uncertainty(CDB_ATOM_OTERM* oterm, std::initializer_list<int> prefix);

    void set_lcell_comb_state(TIS_HULM_LCELL_COMB_UTIL* util, CDB_ATOM_HULM_LCELL_COMB* atom);
    // A copy of the working copy `working` of the root node `root_node`, its conditional nodes
    // taken from the root and the working copy's computed values laid over them.
    DTM_NODE* clone_lcell_comb_subtree(DTM_NODE* working, DTM_NODE* root_node);
    void set_ff_state(TIS_HULM_FF_UTIL* util, CDB_ATOM_HULM_FF* atom);
    void set_clkbuf_state(TIS_HULM_CLK_BUF_UTIL* util, const CDB_ATOM_NODE* atom);
    void set_io_ibuf_state(TIS_HULM_IO_IBUF_UTIL* util, CDB_ATOM_NODE* atom);
    void invalid_input_trans_time_message(const TIS_HULM_IO_IBUF_UTIL* util, const CDB_ATOM_NODE* pad, int time,
                                          const char* edge);
    void visit_io_ibuf(CDB_ATOM_NODE* atom);
    void set_io_obuf_state(TIS_HULM_IO_OBUF_UTIL* util, CDB_ATOM_NODE* atom);
    template <class UTIL>
    void visit_ddio(CDB_ATOM_NODE* atom, TIS_HULM_UTIL_TYPE type, int register_node, bool flash_rule,
                    const char* block, const char* no_pad_trace);
    void set_pll_operation_mode(TIS_HULM_PLL_UTIL* util, const CDB_ATOM_NODE* atom);
    void set_pll_eng_delay_chain(TIS_HULM_PLL_UTIL* util, CDB_ATOM_NODE* atom);
    void set_larkspur_pll_state(TIS_HULM_PLL_UTIL* util, CDB_ATOM_NODE* atom);
    void annotate_atom_hulm_style_pll(TIS_HULM_PLL_UTIL* util, CDB_ATOM_NODE* atom);
    // Every connected input clock gets the jitter of the PLL's VCO as clock uncertainty.
    void set_pll_input_clock_jitter(CDB_ATOM_NODE* atom);

    CGA_INTERFACE* m_cga_interface;
    TIS_PLL_UTIL* m_pll_util;
    TIS_PLL_UTIL* m_model2_pll_util;
    CUT_ATOM_IO* m_io_util;
    std::vector<MSG_POST*> m_output_pin_load_msgs;
    std::vector<MSG_POST*> m_input_transition_time_msgs;
    bool m_check_chain_column;
    // The logic cell's kind nodes in the root and in the working copy, with their stamps
    // (DTM_NODE::get_version) right after they were last brought in line: a pair whose nodes and
    // stamps are unchanged is still in line. One entry per tree (node, MIN subtree), kind and
    // transition pair.
    struct LCELL_RESYNC_MARK
    {
        const DTM_NODE* m_root = nullptr;
        std::uint64_t m_root_version = 0;
        const DTM_NODE* m_source = nullptr;
        std::uint64_t m_source_version = 0;
    };
    std::vector<LCELL_RESYNC_MARK> m_lcell_resync_marks;
};
