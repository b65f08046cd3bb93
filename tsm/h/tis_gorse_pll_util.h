// The PLL util of device-family group B: one configuration of a PLL (block type, operation mode,
// compensated clock network, feedback path, counter cascades and engineering delay chains).
//
// calc_util writes the PLL compensation (value 533: the feedback delay of the operation mode
// plus the engineering delay-chain adjustment and the VCO post-divider adder), the input-to-
// compensated arc (7 -> 194), and for each of the ten output counters the arcs 7 -> 22 and
// 194 -> 22 tagged by the counter, with its cascade and chain delays.  The feedback delays are
// read from the feedback node (m_fb_dtm_node): the calculator computes the MIN subtree against
// the whole clone and the clone against its MIN subtree.  A missing feedback or engineering
// delay is a fatal internal error: the timing model is the suite's own.
//
// The util saves and reads itself through the timing store's serialisers.
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <vector>

#include "ombrel_export.h"
#include "tis_hulm_util.h"
#include "tis_pll_info.h"
#include "tis_util.h"

class OMBREL_EXPORT TIS_GORSE_PLL_UTIL : public TIS_UTIL
{
public:
    static constexpr int NUM_OUTPUT_COUNTERS = 10;

    TIS_GORSE_PLL_UTIL();
    TIS_GORSE_PLL_UTIL(DTM_NODE* node, short index);
    ~TIS_GORSE_PLL_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_PLL_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // The configuration members equal (not the output compensation, the feedback source or
    // the nodes); a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;

    TIS_PLL_BLOCK_TYPE_ENUM get_block_type() const { return m_block_type; }
    void set_block_type(TIS_PLL_BLOCK_TYPE_ENUM block_type) { m_block_type = block_type; }
    TIS_PLL_MODE_ENUM get_operation_mode() const { return m_operation_mode; }
    void set_operation_mode(TIS_PLL_MODE_ENUM mode) { m_operation_mode = mode; }
    TIS_PLL_COMPENSATION_ENUM get_compensation_type() const { return m_compensation; }
    void set_compensation_type(TIS_PLL_COMPENSATION_ENUM compensation) { m_compensation = compensation; }
    int get_output_compensation() const { return m_output_compensation; }
    void set_output_compensation(int compensation) { m_output_compensation = compensation; }
    int get_board_delay() const { return m_board_delay; }
    void set_board_delay(int delay) { m_board_delay = delay; }
    int get_fbin_delay() const { return m_fbin_delay; }
    void set_fbin_delay(int delay) { m_fbin_delay = delay; }
    int get_extclk_delay() const { return m_extclk_delay; }
    void set_extclk_delay(int delay) { m_extclk_delay = delay; }
    int get_feedback_source() const { return m_feedback_source; }
    void set_feedback_source(int source) { m_feedback_source = source; }
    bool get_is_corner_pll() const { return m_is_corner_pll; }
    void set_is_corner_pll(bool corner) { m_is_corner_pll = corner; }
    bool get_use_vco_post_divider() const { return m_use_vco_post_divider; }
    void set_use_vco_post_divider(bool use) { m_use_vco_post_divider = use; }
    bool get_is_fbin_driven_by_ibuf() const { return m_is_fbin_driven_by_ibuf; }
    void set_is_fbin_driven_by_ibuf(bool driven) { m_is_fbin_driven_by_ibuf = driven; }
    int get_fbin_ibuf_atom_id() const { return m_fbin_ibuf_atom_id; }
    void set_fbin_ibuf_atom_id(int id) { m_fbin_ibuf_atom_id = id; }
    int get_fbout_obuf_atom_id() const { return m_fbout_obuf_atom_id; }
    void set_fbout_obuf_atom_id(int id) { m_fbout_obuf_atom_id = id; }
    DTM_NODE* get_fb_dtm_timing_node() const { return m_fb_dtm_node; }
    void set_fb_dtm_timing_node(DTM_NODE* node) { m_fb_dtm_node = node; }
    DTM_NODE* get_fb_fbin_dtm_timing_node() const { return m_fb_fbin_dtm_node; }
    void set_fb_fbin_dtm_timing_node(DTM_NODE* node) { m_fb_fbin_dtm_node = node; }
    DTM_NODE* get_fb_fbout_dtm_timing_node() const { return m_fb_fbout_dtm_node; }
    void set_fb_fbout_dtm_timing_node(DTM_NODE* node) { m_fb_fbout_dtm_node = node; }

    // Entry i of the cascade counts; an index outside 0 .. 9 is the fatal internal error
    // "invalid vector<T> subscript".
    short get_num_extra_casc_counters(int i) const;
    void set_num_extra_casc_counters(int i, short count);
    // Index 0 .. 23; another index is the fatal internal error "PLL engineering delay chain
    // index out of range".
    short get_eng_delay_chain_bit_setting(int i) const;
    void set_eng_delay_chain_bit_setting(int i, short setting);

private:
    void initialize();
    // The delay of the feedback path of the operation mode (a term of the compensation).
    int get_feedback_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out) const;
    // The arc `from` -> 114 of a feedback buffer's node, or of its MIN subtree when the
    // feedback node is a MIN subtree.
    int get_feedback_buffer_delay(const DTM_NODE* buffer, int from, DTM_NODE_ENUM in, DTM_NODE_ENUM out) const;
    // The engineering delay-chain adjustment E.
    int get_eng_delay_chain_adjustment(DTM_NODE_ENUM in, DTM_NODE_ENUM out) const;

    TIS_PLL_BLOCK_TYPE_ENUM m_block_type;
    TIS_PLL_MODE_ENUM m_operation_mode;
    TIS_PLL_COMPENSATION_ENUM m_compensation;
    int m_output_compensation;
    int m_board_delay;
    int m_fbin_delay;
    int m_extclk_delay;
    int m_feedback_source;
    std::vector<short> m_num_extra_casc_counters;
    short m_eng_delay_chain_bit_setting[TIS_PLL_ENG_DELAY_CHAIN_MAX];
    bool m_is_corner_pll;
    bool m_use_vco_post_divider;
    bool m_is_fbin_driven_by_ibuf;
    int m_fbin_ibuf_atom_id;
    int m_fbout_obuf_atom_id;
    DTM_NODE* m_fb_dtm_node;
    DTM_NODE* m_fb_fbin_dtm_node;
    DTM_NODE* m_fb_fbout_dtm_node;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
};
