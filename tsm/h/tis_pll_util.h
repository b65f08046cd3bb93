// The PLL util: what the family calculators and the suite's fitter ask about one PLL atom of the
// netlist: its block type and operation mode, the clock port it compensates, the delays on its
// input, feedback and external-clock paths, the input compensation delay of each mode, the atoms
// of its feedback pins, the user's board delay, the delay-chain bit setting of an output counter,
// and the delay-chain settings that make its compensation come out right.
//
// Every timing-model lookup goes to the family's PLL information (TIS_PLL_INFO), which the util
// creates and owns; a family without one has none, and operations that need it are then outside
// the contract.  Missing delays count 0 in the delay operations and in the compensation, never
// DTM_ILLEGAL_DELAY.  Project assignments read here (board delays, compensation kind) are user
// input: a value that does not read counts as none.  Broken invariants of the netlist or the
// timing model are fatal internal errors (tag "TIS").
//
// Threads: one thread at a time per netlist and store.
#pragma once

#include <map>
#include <vector>

#include "big_time.h"
#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_pll_util.h"
#include "dat_timing_models.h"
#include "dtm.h"
#include "ombrel_export.h"
#include "tis_pll_info.h"

class TIS_MANAGER_IMPL;

class OMBREL_EXPORT TIS_PLL_UTIL
{
public:
    // A null store takes the store of timing model 0.  Needs a current device.
    TIS_PLL_UTIL(const DTM_NODE* node, TIS_MANAGER_IMPL* manager);
    // The store (and its root) of the model, or of model 0 when both share a speed grade.
    explicit TIS_PLL_UTIL(dat_timing_models model);
    ~TIS_PLL_UTIL();
    TIS_PLL_UTIL(const TIS_PLL_UTIL&) = delete;
    TIS_PLL_UTIL& operator=(const TIS_PLL_UTIL&) = delete;

    DEV_FAMILY_ENUM get_family() const { return m_family; }
    TIS_PLL_INFO* get_pll_info() const { return m_pll_info; }

    // --- Atom queries -----------------------------------------------------------------------
    TIS_PLL_BLOCK_TYPE_ENUM get_pll_block_type(const CDB_ATOM_NODE* atom) const;
    TIS_PLL_MODE_ENUM get_pll_operation_mode(const CDB_ATOM_NODE* atom) const;
    void get_pll_clock_port_and_index(CDB_PLL_CLOCK_TYPE_ENUM clock, DB_OUTPUT_PORT_TYPE* port, short* index) const;
    DTM_NODE_ENUM get_dtm_node_enum_from_tis_pll_block_type_enum(TIS_PLL_BLOCK_TYPE_ENUM block_type) const;
    static bool is_closer_to_corner(int x, int y, int nx, int ny);
    // Engineering delay-chain number of a PLL setting; -1 for a setting without chain.
    static int convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(CGA_INT_DATA_ENUM setting);
    int get_eng_delay_chain_bit_setting_from_port_and_index(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                                            int index) const;
    void get_pll_compensation_clk_type_from_flag(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int index,
                                                 bool* global_a, bool* global_b, bool* global_c) const;
    int get_user_board_delay(CDB_ATOM_NODE* atom) const;
    bool is_pll_fbin_driven_by_ibuf(CDB_ATOM_NODE* atom) const;
    bool get_ext_fb_io_atom_id(CDB_ATOM_NODE* atom, int* fbin_id, int* fbout_id) const;
    bool get_fb_bidir_atom_id(CDB_ATOM_NODE* atom, int* in_id, int* out_id) const;

    // --- Delays -------------------------------------------------------------------------------
    int get_pll_inclk_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool flag) const;
    int get_pll_fbin_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool flag) const;
    int get_pll_extclk_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool estimated) const;
    // Block type and mode 0 are taken from the atom.
    int get_input_compensation_delay(bool flag, CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type,
                                     TIS_PLL_MODE_ENUM mode) const;
    int get_output_compensation_delay(bool flag, CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type,
                                      TIS_PLL_MODE_ENUM mode) const;
    // Scales a delay for on-chip variation through the PLL information; no family implements the
    // scaling, so every path ends in its fatal internal error.
    void scale_p2p_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, TIS_PLL_MODE_ENUM mode, int delay,
                         int& first, int& second, bool flag) const;

    // --- Delay-chain settings -----------------------------------------------------------------
    // Counter-based PLLs: the two compensation chains (146, 147) and the M-counter chains (162,
    // 163).  Block type and mode 0 are taken from the atom.
    void get_pll_delay_chain_settings_vector(std::map<CGA_INT_DATA_ENUM, int>* settings, CDB_ATOM_NODE* pll,
                                             TIS_PLL_BLOCK_TYPE_ENUM block_type, TIS_PLL_MODE_ENUM mode) const;
    // Fractional PLLs: fixed times by family and compensation kind, and the M-counter delay of
    // LVDS compensation.  Block type and mode are not read.
    void get_pll_delay_chain_settings_vector(std::map<CGA_TIME_DATA_ENUM, BIG_TIME>* settings,
                                             CDB_ATOM_NODE* fractional_pll, TIS_PLL_BLOCK_TYPE_ENUM block_type,
                                             TIS_PLL_MODE_ENUM mode) const;

private:
    void init(const DTM_NODE* node, TIS_MANAGER_IMPL* manager);

    CDB_ATOM_NODE* get_clk_input_atom(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port) const;
    CDB_ATOM_OTERM* get_compensated_output_oterm(const CDB_ATOM_NODE* atom) const;
    CDB_ATOM_ITERM* get_compensated_output_iterm_from_oterm(const CDB_ATOM_OTERM* oterm,
                                                            std::vector<CDB_ATOM_ITERM*>* iterms,
                                                            DB_INPUT_PORT_TYPE port) const;
    CDB_ATOM_ITERM* get_extclk_output_iterm(const CDB_ATOM_NODE* atom) const;
    void get_srcsync_data_iterms(const CDB_ATOM_NODE* atom, std::vector<CDB_ATOM_ITERM*>* iterms) const;
    int get_srcsync_input_data_delay(CDB_ATOM_NODE* atom, CDB_ATOM_NODE* source, TIS_PLL_BLOCK_TYPE_ENUM block_type,
                                     bool estimate) const;
    int get_normal_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const;
    int get_zdb_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const;
    int get_extfbk_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const;
    int get_srcsync_input_compensation_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type) const;
    void set_calculated_delay_chains_for_pll(std::map<CGA_INT_DATA_ENUM, int>* settings, CDB_ATOM_NODE* pll) const;
    bool are_lvds_channels_on_pad_side(CDB_ATOM_NODE* fractional_pll, int side_flag) const;

    DEV_FAMILY_ENUM m_family;
    TIS_PLL_INFO* m_pll_info;
};
