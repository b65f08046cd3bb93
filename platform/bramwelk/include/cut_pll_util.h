// Netlist utilities of PLL atoms: their type, clocks, counters and VCO, read from the atom's
// attributes (cut_attributes.h), and the placement of fractional PLLs on the die.
//
// A null atom answers as an atom without attributes.  One thread at a time per netlist for
// set_int_data; the rest only reads.
#pragma once

#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_attributes.h"

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class DEV_DIE_INFO;

// The clock a PLL compensates: 0 .. 9 its output clocks, 10 .. 12 its input clocks, 13 .. 16
// its external clocks, above 16 none.
enum CDB_PLL_CLOCK_TYPE_ENUM : int
{
    CDB_PLL_CLOCK_NONE = 17
};

// The global network that drives an input or that an output clock drives.
enum CDB_ATOM_ITERM_GLOBAL_TYPE_ENUM : int
{
    CDB_ATOM_ITERM_GLOBAL_TYPE_NONE = 0
};

// The internal parameters of a PLL: which counter drives each clock output, the counters'
// cascades and counts, the VCO post scale.
class BRAMWELK_EXPORT CDB_ATOM_PLL_INTERNAL_PARAMETERS
{
public:
    explicit CDB_ATOM_PLL_INTERNAL_PARAMETERS(const CDB_ATOM_NODE* atom) : m_atom(atom) {}
    // The counter type that drives the output (port, literal); -1 when none does.
    int get_clk_counter(int port, int literal) const;
    // Whether the counter takes its input from the counter before it; false when unknown.
    bool get_counter_use_casc_in(int counter) const;
    // The VCO post scale; 1 when unknown.
    int get_vco_post_scale() const;

private:
    friend class CUT_PLL_UTIL;
    const CDB_ATOM_NODE* m_atom;
};

class BRAMWELK_EXPORT CUT_PLL_UTIL
{
public:
    // Defaults for an atom without the attribute: type -1, primary clock 0, not a transceiver
    // PLL, check not skipped, compensate clock CDB_PLL_CLOCK_NONE, global type none, 0 clocks.
    static int get_pll_type(const CDB_ATOM_NODE* atom);
    static int get_primary_clock(const CDB_ATOM_NODE* atom);
    static bool is_used_as_hssi_pll(const CDB_ATOM_NODE* atom);
    static bool skip_set_pll_compensation_mode_to_lvds_check(const CDB_ATOM_NODE* atom);
    static CDB_PLL_CLOCK_TYPE_ENUM get_compensate_clock(const CDB_ATOM_NODE* atom);
    static CDB_ATOM_ITERM_GLOBAL_TYPE_ENUM get_compensated_clkout_global_type(const CDB_ATOM_NODE* atom);
    static int get_num_of_clk(const CDB_ATOM_NODE* atom);
    static int get_num_of_inclk(const CDB_ATOM_NODE* atom);

    static CDB_ATOM_PLL_INTERNAL_PARAMETERS get_real_internal_parameters(const CDB_ATOM_NODE* atom);
    // The total count (high plus low) of a counter; 1 when unknown.
    static int get_counter_total_count(const CDB_ATOM_PLL_INTERNAL_PARAMETERS& parameters, int counter);
    // The nominal VCO period in picoseconds; `default_period` when unknown.
    static int get_nominal_vco_period(const CDB_ATOM_NODE* atom, int default_period);
    static bool is_vco_post_scale_supported(const CDB_ATOM_NODE* atom);

    // Writes an integer setting of the PLL through the configuration interface; false for a
    // null atom or a setting outside its enumeration.
    static bool set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int value);
};

// Where fractional PLLs sit: from the die's items of their location (DEV_DIE_INFO_INT_SIDE,
// DEV_DIE_INFO_INT_FRACTIONAL_PLL_INDEX).  A null die or a location without the item answers
// false or -1.
class BRAMWELK_EXPORT CUT_FFPLL_LOC_INFO
{
public:
    static bool is_top_bottom_pll(const DEV_DIE_INFO* die, int location_index);
    // True when the PLL sits on the left or right side; `left` and `right` (either may be
    // null) tell which.
    static bool is_left_right_pll(const DEV_DIE_INFO* die, int location_index, bool* left, bool* right);
    static int get_fractional_pll_index(const DEV_DIE_INFO* die, int location_index);
    // Whether the PLL's reference clock comes over the clock network (attribute
    // CUT_ATTR_PLL_CLOCKED_BY_CLOCK_NETWORK; false without it).
    static bool is_clocked_by_clock_network(const CDB_ATOM_NODE* atom);
};
