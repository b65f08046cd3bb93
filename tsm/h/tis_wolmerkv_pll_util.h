// The PLL utils of device-family group C (families 8, 9, 12, 18 and 51).  Registry types in
// tis_wolmerkv_device.h.
//
// TIS_WOLMERKV_PLL_UTIL and TIS_WOLMERKV_FRACTIONAL_PLL_UTIL hold a PLL's compensation model:
// the feedback path, the engineering delay chains and, for the non-fractional PLL, the counter
// cascades of its clock outputs; calc_util writes the compensation into the PLL's node, reading
// the feedback delays from the feedback tree (m_fb_dtm_node).  The LVDS-output and
// output-counter utils add their delay-chain delay to their outputs' arcs.  The six others
// carry no data: all utils of a kind compare equal and compute nothing.
//
// Delays are signed 32-bit picoseconds.  Sums that hold the user's board delay are formed in
// 64 bits and kept inside the delay range.  A missing value of the model is a fatal internal
// error where the compensation cannot do without it (the non-fractional model) and a debug trace
// with a compensation of 0 in the fractional model.
//
// Every util's scripted set-up (push_string_set) accepts and changes nothing.  The utils save
// and read themselves through the timing store's serialisers.
//
//
// Threads: a util belongs to the one thread that builds or reads its store.  The switches
// "TIS_ENABLE_PROPER_FEEDBACK_MINMAX" and "TIS_PARTIAL_DELAY_HACK" are read once per process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dtm.h"
#include "ombrel_export.h"
#include "tis_hulm_util.h"
#include "tis_pll_info.h"
#include "tis_util.h"

// Where a fractional PLL sits: 1 top or bottom of the die, 2 elsewhere (0: not yet known).
enum TIS_WOLMERKV_FRACTIONAL_PLL_LOCATION_TYPE : int
{
    TIS_WOLMERKV_FRACTIONAL_PLL_LOCATION_NONE = 0,
    TIS_WOLMERKV_FRACTIONAL_PLL_TOP_BOTTOM = 1,
    TIS_WOLMERKV_FRACTIONAL_PLL_SIDE = 2
};

// The clock outputs of a group-C PLL.
constexpr int TIS_WOLMERKV_PLL_CLOCK_OUTPUTS = 10;

#define TIS_WOLMERKV_PLL_UTIL_COMMON(NAME)                                                      \
    NAME();                                                                                     \
    ~NAME() override;                                                                           \
    TIS_PDB_PERSISTENT_CLASS(NAME)                                                              \
    void dump_util(std::ostream& out) override;                                                 \
    bool util_equals(const TIS_UTIL* util) const override;                                      \
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                         DTM_NODE* node) override;

// --- Non-fractional PLL ---------------------------------------------------------------------------

class OMBREL_EXPORT TIS_WOLMERKV_PLL_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_PLL_UTIL_COMMON(TIS_WOLMERKV_PLL_UTIL)
    TIS_WOLMERKV_PLL_UTIL(DTM_NODE* node, short index);

    void calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output) override;

    void set_block_type(TIS_PLL_BLOCK_TYPE_ENUM value) { m_block_type = value; }
    TIS_PLL_BLOCK_TYPE_ENUM get_block_type() const { return m_block_type; }
    void set_operation_mode(TIS_PLL_MODE_ENUM value) { m_operation_mode = value; }
    TIS_PLL_MODE_ENUM get_operation_mode() const { return m_operation_mode; }
    void set_compensation_type(TIS_PLL_COMPENSATION_ENUM value) { m_compensation = value; }
    TIS_PLL_COMPENSATION_ENUM get_compensation_type() const { return m_compensation; }
    void set_output_compensation(int value) { m_output_compensation = value; }
    int get_output_compensation() const { return m_output_compensation; }
    void set_board_delay(int value) { m_board_delay = value; }
    int get_board_delay() const { return m_board_delay; }
    void set_fbin_delay(int value) { m_fbin_delay = value; }
    int get_fbin_delay() const { return m_fbin_delay; }
    void set_extclk_delay(int value) { m_extclk_delay = value; }
    int get_extclk_delay() const { return m_extclk_delay; }
    void set_feedback_source(int value) { m_feedback_source = value; }
    int get_feedback_source() const { return m_feedback_source; }
    // An index outside the vector is the fatal internal error "invalid vector<T> subscript".
    void set_num_extra_casc_counters(int index, short value);
    short get_num_extra_casc_counters(int index) const;
    // An index outside 0 .. 23 is the fatal internal error "PLL engineering delay chain index out
    // of range".
    void set_eng_delay_chain_bit_setting(int index, short value);
    short get_eng_delay_chain_bit_setting(int index) const;
    void set_is_corner_pll(bool value) { m_is_corner_pll = value; }
    bool get_is_corner_pll() const { return m_is_corner_pll; }
    void set_use_vco_post_divider(bool value) { m_use_vco_post_divider = value; }
    bool get_use_vco_post_divider() const { return m_use_vco_post_divider; }
    void set_is_fbin_driven_by_ibuf(bool value) { m_is_fbin_driven_by_ibuf = value; }
    bool get_is_fbin_driven_by_ibuf() const { return m_is_fbin_driven_by_ibuf; }
    void set_fbin_ibuf_atom_id(int value) { m_fbin_ibuf_atom_id = value; }
    int get_fbin_ibuf_atom_id() const { return m_fbin_ibuf_atom_id; }
    void set_fbout_obuf_atom_id(int value) { m_fbout_obuf_atom_id = value; }
    int get_fbout_obuf_atom_id() const { return m_fbout_obuf_atom_id; }
    // The store's nodes; not owned.
    void set_fb_dtm_timing_node(DTM_NODE* node) { m_fb_dtm_node = node; }
    DTM_NODE* get_fb_dtm_timing_node() const { return m_fb_dtm_node; }
    void set_fb_fbin_dtm_timing_node(DTM_NODE* node) { m_fb_fbin_dtm_node = node; }
    DTM_NODE* get_fb_fbin_dtm_timing_node() const { return m_fb_fbin_dtm_node; }
    void set_fb_fbout_dtm_timing_node(DTM_NODE* node) { m_fb_fbout_dtm_node = node; }
    DTM_NODE* get_fb_fbout_dtm_timing_node() const { return m_fb_fbout_dtm_node; }

private:
    void initialize();
    int feedback_delay(const DTM_NODE* feedback) const;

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

// --- Fractional PLL ---------------------------------------------------------------------------------

class OMBREL_EXPORT TIS_WOLMERKV_FRACTIONAL_PLL_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_PLL_UTIL_COMMON(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL)
    TIS_WOLMERKV_FRACTIONAL_PLL_UTIL(DTM_NODE* node, short index);

    // A null feedback tree is the fatal internal error "m_fb_dtm_node".
    void calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output) override;

    void set_fbclk_mux_1(int value) { m_fbclk_mux_1 = value; }
    int get_fbclk_mux_1() const { return m_fbclk_mux_1; }
    void set_fbclk_mux_2(int value) { m_fbclk_mux_2 = value; }
    int get_fbclk_mux_2() const { return m_fbclk_mux_2; }
    // 1 global, 2 regional compensation clock (-1: not yet known).
    void set_compensation_clk_type(int value) { m_compensation_clk_type = value; }
    int get_compensation_clk_type() const { return m_compensation_clk_type; }
    void set_board_delay(int value) { m_board_delay = value; }
    int get_board_delay() const { return m_board_delay; }
    // An index outside 0 .. 23 is the fatal internal error "PLL engineering delay chain index out
    // of range".
    void set_eng_delay_chain_bit_setting(int index, short value);
    short get_eng_delay_chain_bit_setting(int index) const;
    void set_fbin_ibuf_atom_id(int value) { m_fbin_ibuf_atom_id = value; }
    int get_fbin_ibuf_atom_id() const { return m_fbin_ibuf_atom_id; }
    void set_fbout_obuf_atom_id(int value) { m_fbout_obuf_atom_id = value; }
    int get_fbout_obuf_atom_id() const { return m_fbout_obuf_atom_id; }
    void set_fb_dtm_timing_node(DTM_NODE* node) { m_fb_dtm_node = node; }
    DTM_NODE* get_fb_dtm_timing_node() const { return m_fb_dtm_node; }
    void set_fb_fbin_dtm_timing_node(DTM_NODE* node) { m_fb_fbin_dtm_node = node; }
    DTM_NODE* get_fb_fbin_dtm_timing_node() const { return m_fb_fbin_dtm_node; }
    void set_fb_fbout_dtm_timing_node(DTM_NODE* node) { m_fb_fbout_dtm_node = node; }
    DTM_NODE* get_fb_fbout_dtm_timing_node() const { return m_fb_fbout_dtm_node; }
    void set_location_type(TIS_WOLMERKV_FRACTIONAL_PLL_LOCATION_TYPE value) { m_location_type = value; }
    TIS_WOLMERKV_FRACTIONAL_PLL_LOCATION_TYPE get_location_type() const { return m_location_type; }

private:
    void initialize();
    int feedback_delay() const;

    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    int m_fbclk_mux_1;
    int m_fbclk_mux_2;
    int m_compensation_clk_type;
    int m_board_delay;
    short m_eng_delay_chain_bit_setting[TIS_PLL_ENG_DELAY_CHAIN_MAX];
    int m_fbin_ibuf_atom_id;
    int m_fbout_obuf_atom_id;
    DTM_NODE* m_fb_dtm_node;
    DTM_NODE* m_fb_fbin_dtm_node;
    DTM_NODE* m_fb_fbout_dtm_node;
    TIS_WOLMERKV_FRACTIONAL_PLL_LOCATION_TYPE m_location_type;
};

// --- PLL outputs -------------------------------------------------------------------------------------

// An LVDS output of a PLL: the load-enable and LVDS clock delay-chain settings (50 ps steps) add
// their chain delays to the outputs 4379 and 4359.
class OMBREL_EXPORT TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_PLL_UTIL_COMMON(TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL)
    TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL(DTM_NODE* node, short index);
    void calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output) override;
    void set_loaden_delay(int value) { m_loaden_delay = value; }
    int get_loaden_delay() const { return m_loaden_delay; }
    void set_lvdsclk_delay(int value) { m_lvdsclk_delay = value; }
    int get_lvdsclk_delay() const { return m_lvdsclk_delay; }

private:
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    int m_loaden_delay;
    int m_lvdsclk_delay;
};

// The same for the second family: a PLL in a die corner puts both delays on output 4379, any
// other on output 4359.
class OMBREL_EXPORT TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_PLL_UTIL_COMMON(TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL)
    TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL(DTM_NODE* node, short index);
    void calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output) override;
    void set_loaden_delay(int value) { m_loaden_delay = value; }
    int get_loaden_delay() const { return m_loaden_delay; }
    void set_lvdsclk_delay(int value) { m_lvdsclk_delay = value; }
    int get_lvdsclk_delay() const { return m_lvdsclk_delay; }
    void set_is_corner_pll(bool value) { m_is_corner_pll = value; }
    bool get_is_corner_pll() const { return m_is_corner_pll; }

private:
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    int m_loaden_delay;
    int m_lvdsclk_delay;
    bool m_is_corner_pll;
};

// An output counter: its delay-chain setting (50 ps steps) adds its chain delay to the arcs
// into output 4427.
class OMBREL_EXPORT TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_PLL_UTIL_COMMON(TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL)
    TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL(DTM_NODE* node, short index);
    void calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output) override;
    void set_cnt_delay(int value) { m_cnt_delay = value; }
    int get_cnt_delay() const { return m_cnt_delay; }

private:
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    int m_cnt_delay;
};

// --- PLL blocks without data ------------------------------------------------------------------------

#define TIS_WOLMERKV_PLL_PLAIN_UTIL(NAME)                   \
    class OMBREL_EXPORT NAME : public TIS_UTIL              \
    {                                                       \
    public:                                                 \
        TIS_WOLMERKV_PLL_UTIL_COMMON(NAME)                  \
    };
TIS_WOLMERKV_PLL_PLAIN_UTIL(TIS_WOLMERKV_GENERIC_PLL_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL(TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL(TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL(TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL(TIS_WOLMERKV_PLL_RECONFIG_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL(TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL)
#undef TIS_WOLMERKV_PLL_PLAIN_UTIL
#undef TIS_WOLMERKV_PLL_UTIL_COMMON
