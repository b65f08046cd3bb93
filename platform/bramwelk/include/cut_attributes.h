// Numbered attributes of atoms that the netlist utilities read (CDB_ATOM_NODE::get_attribute;
// the compilation sets them, in tests CDB_ATOM_NETLIST_BUILDER::set_attribute).  Each utility
// states the answer it gives for an attribute an atom does not have.
#pragma once

#include "cdb_port_types.h"

enum CUT_ATOM_ATTRIBUTE : int
{
    // PLLs.
    CUT_ATTR_PLL_TYPE = 1,
    CUT_ATTR_PLL_PRIMARY_CLOCK = 2,
    CUT_ATTR_PLL_USED_AS_HSSI_PLL = 3,
    CUT_ATTR_PLL_SKIP_LVDS_COMPENSATION_CHECK = 4,
    CUT_ATTR_PLL_COMPENSATE_CLOCK = 5,
    CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE = 6,
    CUT_ATTR_PLL_NUM_OF_CLK = 7,
    CUT_ATTR_PLL_NUM_OF_INCLK = 8,
    CUT_ATTR_PLL_NOMINAL_VCO_PERIOD = 9,  // picoseconds
    CUT_ATTR_PLL_VCO_POST_SCALE = 10,
    CUT_ATTR_PLL_VCO_POST_SCALE_SUPPORTED = 11,
    CUT_ATTR_PLL_CLOCKED_BY_CLOCK_NETWORK = 12,
    CUT_ATTR_FFPLL_M_DIVIDER = 13,
    CUT_ATTR_FFPLL_OUTPUT_FREQUENCY_KHZ = 14,
    CUT_ATTR_FFPLL_INTEGER_MODE = 15,
    // Multipliers and their output stages.
    CUT_ATTR_MAC_BASE_WIDTH = 20,
    CUT_ATTR_MAC_OUT_ROUNDING = 21,
    CUT_ATTR_MAC_OUT_SATURATION = 22,
    // Transceiver pins.
    CUT_ATTR_HSSI_DIFFERENTIAL_PIN = 30,
    // RAM blocks.
    CUT_ATTR_RAM_MODE = 40,
    CUT_ATTR_RAM_TARGET_BLOCK_TYPE = 41,
    CUT_ATTR_RAM_PHYSICAL_PORT = 42,
    CUT_ATTR_RAM_MIXED_PORT_FEED_THROUGH_MODE = 43,
    CUT_ATTR_RAM_ECC_PIPELINE_STAGE_ENABLED = 44,
    // Ranges, see the key functions below.
    CUT_ATTR_PLL_COUNTER_USE_CASC_IN_BASE = 2000,
    CUT_ATTR_PLL_COUNTER_TOTAL_COUNT_BASE = 3000,
    CUT_ATTR_MAC_INPUT_REGISTERED_BASE = 10000,
    CUT_ATTR_RAM_FLAG_BASE = 30000,
    CUT_ATTR_PLL_CLK_COUNTER_BASE = 100000,
    CUT_ATTR_UNATENESS_BASE = 1 << 30
};

// Counter types of a PLL's counters (10 .. 19 the output counters, 20 the M counter, ...).
constexpr int CUT_PLL_COUNTER_TYPE_MAX = 100;
// Ports 0 .. CUT_RAM_PORT_MAX - 1 of a RAM, flags 0 .. CUT_RAM_FLAG_MAX - 1.
constexpr int CUT_RAM_PORT_MAX = 64;
constexpr int CUT_RAM_FLAG_MAX = 128;
// Output literals 0 .. CUT_PLL_CLK_LITERAL_MAX - 1 of a PLL's clock outputs.
constexpr int CUT_PLL_CLK_LITERAL_MAX = 16;

// The unateness forms of cut_get_unateness.
enum CUT_UNATENESS_FORM : int
{
    CUT_UNATENESS_INPUT_OUTPUT = 0,
    CUT_UNATENESS_INPUT_BURIED = 1,
    CUT_UNATENESS_BURIED_OUTPUT = 2,
    CUT_UNATENESS_BURIED_BURIED = 3
};

// Keys of the ranges; -1 for an argument outside its range (no atom has that key).
constexpr int cut_pll_counter_use_casc_in_key(int counter)
{
    return counter >= 0 && counter < CUT_PLL_COUNTER_TYPE_MAX ? CUT_ATTR_PLL_COUNTER_USE_CASC_IN_BASE + counter : -1;
}
constexpr int cut_pll_counter_total_count_key(int counter)
{
    return counter >= 0 && counter < CUT_PLL_COUNTER_TYPE_MAX ? CUT_ATTR_PLL_COUNTER_TOTAL_COUNT_BASE + counter : -1;
}
constexpr int cut_pll_clk_counter_key(int port, int literal)
{
    return port >= 0 && port < DB_OUTPUT_PORT_TYPE_COUNT && literal >= 0 && literal < CUT_PLL_CLK_LITERAL_MAX
               ? CUT_ATTR_PLL_CLK_COUNTER_BASE + port * CUT_PLL_CLK_LITERAL_MAX + literal
               : -1;
}
constexpr int cut_mac_input_registered_key(int port)
{
    return port >= 0 && port < DB_INPUT_PORT_TYPE_COUNT ? CUT_ATTR_MAC_INPUT_REGISTERED_BASE + port : -1;
}
constexpr int cut_ram_flag_key(int port, int flag)
{
    return port >= 0 && port < CUT_RAM_PORT_MAX && flag >= 0 && flag < CUT_RAM_FLAG_MAX
               ? CUT_ATTR_RAM_FLAG_BASE + port * CUT_RAM_FLAG_MAX + flag
               : -1;
}
// Both ports below 16384 (every input, output and buried port type is).
constexpr int cut_unateness_key(CUT_UNATENESS_FORM form, int from, int to)
{
    return form >= 0 && form <= 3 && from >= 0 && from < (1 << 14) && to >= 0 && to < (1 << 14)
               ? CUT_ATTR_UNATENESS_BASE + (static_cast<int>(form) << 28) + (from << 14) + to
               : -1;
}
