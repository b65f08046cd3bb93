// Tables of the family factory and the PLL util.
//
// Maintained by hand: this file is the master copy of these tables.

#include "tis_tables.h"

#include "tis_family_classes.h"

namespace
{
// Holds the constant tables that map atom types to creator functions and PLL properties to
// settings. Each creator makes one util class through tis_create_zeroed and returns it as a
// TIS_UTIL pointer, so creators of different classes share one function type and can sit side by
// side in the factory table. The PLL tables are plain data: hssi_values and m_counter_setting scan
// the transceiver and M-counter tables from the first row, using the row counts defined next to
// them. Row order therefore matters in places, above all for the last M-counter row.
TIS_UTIL* create_TIS_GORSE_DDIO_IN_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_DDIO_IN_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_DDIO_OE_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_DDIO_OE_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_DDIO_OUT_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_DDIO_OUT_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_EC_UTIL()
{
    // The factory table uses this creator for five atom types, from EC to MEGA_RAM, so a change to
    // this class affects all of them.
    return tis_create_zeroed<TIS_GORSE_EC_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_FF_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_FF_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_IO_IBUF_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_IO_IBUF_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_IO_OBUF_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_IO_OBUF_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_LCELL_COMB_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_LCELL_COMB_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_LUTRAM_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_LUTRAM_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_LVDS_RX_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_LVDS_RX_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_LVDS_TX_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_LVDS_TX_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_MAC_MULT_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_MAC_MULT_UTIL>();
}
TIS_UTIL* create_TIS_GORSE_MAC_OUT_UTIL()
{
    return tis_create_zeroed<TIS_GORSE_MAC_OUT_UTIL>();
}
// This group has no creators for LVDS, LUTRAM or DDIO input utils; the factory table holds nullptr
// in those cells.
TIS_UTIL* create_TIS_HULM_DDIO_OE_UTIL()
{
    return tis_create_zeroed<TIS_HULM_DDIO_OE_UTIL>();
}
TIS_UTIL* create_TIS_HULM_DDIO_OUT_UTIL()
{
    return tis_create_zeroed<TIS_HULM_DDIO_OUT_UTIL>();
}
TIS_UTIL* create_TIS_HULM_EC_UTIL()
{
    return tis_create_zeroed<TIS_HULM_EC_UTIL>();
}
TIS_UTIL* create_TIS_HULM_FF_UTIL()
{
    return tis_create_zeroed<TIS_HULM_FF_UTIL>();
}
TIS_UTIL* create_TIS_HULM_IO_IBUF_UTIL()
{
    return tis_create_zeroed<TIS_HULM_IO_IBUF_UTIL>();
}
TIS_UTIL* create_TIS_HULM_IO_OBUF_UTIL()
{
    return tis_create_zeroed<TIS_HULM_IO_OBUF_UTIL>();
}
TIS_UTIL* create_TIS_HULM_LCELL_COMB_UTIL()
{
    return tis_create_zeroed<TIS_HULM_LCELL_COMB_UTIL>();
}
TIS_UTIL* create_TIS_HULM_MAC_MULT_UTIL()
{
    return tis_create_zeroed<TIS_HULM_MAC_MULT_UTIL>();
}
TIS_UTIL* create_TIS_HULM_MAC_OUT_UTIL()
{
    return tis_create_zeroed<TIS_HULM_MAC_OUT_UTIL>();
}
// This group alone has utils for clock phase select, duty cycle adjustment, leveling delay chain
// and output alignment, so those rows have a creator in the third cell only.
TIS_UTIL* create_TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_DDIO_IN_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_DDIO_IN_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_DDIO_OE_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_DDIO_OE_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_DDIO_OUT_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_DDIO_OUT_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_FF_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_FF_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_IO_IBUF_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_IO_IBUF_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_IO_OBUF_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_IO_OBUF_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_LCELL_COMB_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_LCELL_COMB_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_LUTRAM_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_LUTRAM_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_LVDS_RX_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_LVDS_RX_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_LVDS_TX_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_LVDS_TX_UTIL>();
}
// One MAC util stands where the other two groups have separate MULT and OUT utils. It is entered
// under MAC_MULT, and the third cell of MAC_OUT is nullptr.
TIS_UTIL* create_TIS_WOLMERKV_MAC_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_MAC_UTIL>();
}
TIS_UTIL* create_TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL>();
}
// Takes the place in the five memory rows that the EC utils have in the other two groups.
TIS_UTIL* create_TIS_WOLMERKV_RAM_UTIL()
{
    return tis_create_zeroed<TIS_WOLMERKV_RAM_UTIL>();
}
}  // namespace

// Each row holds an atom type number, its name and three creators in the fixed order HULM, GORSE,
// WOLMERKV. The cells all have the same type, so swapping two of them compiles without complaint
// and would create a util of the wrong group. A nullptr means that the group has no util for the
// type, so a cell must be tested before it is called. The rows are not sorted by number (66
// follows 264), which rules out a binary search.
const TIS_FACTORY_UTIL_ROW TIS_FACTORY_UTIL_ROWS[] = {
    {25, "EC", {create_TIS_HULM_EC_UTIL, create_TIS_GORSE_EC_UTIL, create_TIS_WOLMERKV_RAM_UTIL}},
    {260, "EAB", {create_TIS_HULM_EC_UTIL, create_TIS_GORSE_EC_UTIL, create_TIS_WOLMERKV_RAM_UTIL}},
    {262, "SMALL_EAB", {create_TIS_HULM_EC_UTIL, create_TIS_GORSE_EC_UTIL, create_TIS_WOLMERKV_RAM_UTIL}},
    {263, "MEDIUM_EAB", {create_TIS_HULM_EC_UTIL, create_TIS_GORSE_EC_UTIL, create_TIS_WOLMERKV_RAM_UTIL}},
    {264, "MEGA_RAM", {create_TIS_HULM_EC_UTIL, create_TIS_GORSE_EC_UTIL, create_TIS_WOLMERKV_RAM_UTIL}},
    {66, "LVDS_RX", {nullptr, create_TIS_GORSE_LVDS_RX_UTIL, create_TIS_WOLMERKV_LVDS_RX_UTIL}},
    {67, "LVDS_TX", {nullptr, create_TIS_GORSE_LVDS_TX_UTIL, create_TIS_WOLMERKV_LVDS_TX_UTIL}},
    {287, "MAC_MULT", {create_TIS_HULM_MAC_MULT_UTIL, create_TIS_GORSE_MAC_MULT_UTIL, create_TIS_WOLMERKV_MAC_UTIL}},
    {288, "MAC_OUT", {create_TIS_HULM_MAC_OUT_UTIL, create_TIS_GORSE_MAC_OUT_UTIL, nullptr}},
    {516, "LE_COMB", {create_TIS_HULM_LCELL_COMB_UTIL, create_TIS_GORSE_LCELL_COMB_UTIL, create_TIS_WOLMERKV_LCELL_COMB_UTIL}},
    {604, "FF", {create_TIS_HULM_FF_UTIL, create_TIS_GORSE_FF_UTIL, create_TIS_WOLMERKV_FF_UTIL}},
    {607, "IO_INPUT_BUFFER", {create_TIS_HULM_IO_IBUF_UTIL, create_TIS_GORSE_IO_IBUF_UTIL, create_TIS_WOLMERKV_IO_IBUF_UTIL}},
    {608, "IO_OUTPUT_BUFFER", {create_TIS_HULM_IO_OBUF_UTIL, create_TIS_GORSE_IO_OBUF_UTIL, create_TIS_WOLMERKV_IO_OBUF_UTIL}},
    {609, "LUTRAM", {nullptr, create_TIS_GORSE_LUTRAM_UTIL, create_TIS_WOLMERKV_LUTRAM_UTIL}},
    {611, "DDIO_IN", {nullptr, create_TIS_GORSE_DDIO_IN_UTIL, create_TIS_WOLMERKV_DDIO_IN_UTIL}},
    {612, "DDIO_OUT", {create_TIS_HULM_DDIO_OUT_UTIL, create_TIS_GORSE_DDIO_OUT_UTIL, create_TIS_WOLMERKV_DDIO_OUT_UTIL}},
    {613, "DDIO_OE", {create_TIS_HULM_DDIO_OE_UTIL, create_TIS_GORSE_DDIO_OE_UTIL, create_TIS_WOLMERKV_DDIO_OE_UTIL}},
    {752, "LEVELING_DELAY_CHAIN", {nullptr, nullptr, create_TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL}},
    {844, "CLK_PHASE_SELECT", {nullptr, nullptr, create_TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL}},
    {847, "DUTY_CYCLE_ADJUSTMENT", {nullptr, nullptr, create_TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL}},
    {848, "OUTPUT_ALIGNMENT", {nullptr, nullptr, create_TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL}},
};
// The length follows from the initializer, so a new row is counted without further edits. The
// sizeof has to be taken here, where the array is complete; an extern declaration without a size
// would not allow it.
const int TIS_FACTORY_UTIL_ROW_COUNT = static_cast<int>(sizeof(TIS_FACTORY_UTIL_ROWS) / sizeof(TIS_FACTORY_UTIL_ROWS[0]));

// Counter -> setting for port 22, port 350, ports 112/113, other ports (0: none).
const TIS_PLL_COUNTER_ROW TIS_PLL_COUNTER_ROWS[] = {
    {10, {164, 174, 175, 0}},
    {11, {165, 176, 177, 0}},
    {12, {166, 166, 166, 166}},
    {13, {167, 178, 0, 0}},
    {14, {168, 179, 0, 0}},
    {15, {169, 0, 180, 0}},
    {16, {170, 0, 181, 0}},
    {17, {171, 171, 171, 171}},
    {18, {172, 172, 172, 172}},
    {19, {173, 173, 173, 173}},
};
// Counts 10 rows. In the table above, counter 13 gives 167 for port 22 and 178 for port 350 but 0
// for ports 112 and 113, while counters 12, 17, 18 and 19 give the same setting for every port.
const int TIS_PLL_COUNTER_ROW_COUNT = static_cast<int>(sizeof(TIS_PLL_COUNTER_ROWS) / sizeof(TIS_PLL_COUNTER_ROWS[0]));

// Each row holds the first and last device, the corner flag, up to eight speeds padded with 0, and
// the values a and b. Every device range lists the same seven speeds for both corner states, split
// over several rows where needed. A speed dropped from one of them makes hssi_values return false,
// which its caller turns into an internal error. The split matters where values differ: for
// devices 499 to 502 away from a corner, b is 10, 11 or 12 depending on the speed.
const TIS_PLL_HSSI_ROW TIS_PLL_HSSI_ROWS[] = {
    {493, 494, true, {12, 16, 21, 26, 52, 53, 54, 0}, 1, 21},
    {493, 494, false, {12, 16, 52, 0, 0, 0, 0, 0}, 1, 9},
    {493, 494, false, {21, 53, 0, 0, 0, 0, 0, 0}, 1, 9},
    {493, 494, false, {26, 54, 0, 0, 0, 0, 0, 0}, 1, 9},
    {495, 498, true, {12, 16, 21, 26, 52, 53, 54, 0}, 2, 9},
    {495, 498, false, {12, 16, 52, 0, 0, 0, 0, 0}, 1, 9},
    {495, 498, false, {21, 53, 0, 0, 0, 0, 0, 0}, 1, 9},
    {495, 498, false, {26, 54, 0, 0, 0, 0, 0, 0}, 1, 9},
    {499, 502, true, {12, 16, 52, 0, 0, 0, 0, 0}, 2, 17},
    {499, 502, true, {21, 26, 53, 54, 0, 0, 0, 0}, 2, 16},
    {499, 502, false, {12, 16, 52, 0, 0, 0, 0, 0}, 1, 10},
    {499, 502, false, {21, 53, 0, 0, 0, 0, 0, 0}, 1, 11},
    {499, 502, false, {26, 54, 0, 0, 0, 0, 0, 0}, 1, 12},
};
// Bounds the scan in hssi_values. A device inside any range above is settled by that table alone,
// so adding it to the device table below would have no effect.
const int TIS_PLL_HSSI_ROW_COUNT = static_cast<int>(sizeof(TIS_PLL_HSSI_ROWS) / sizeof(TIS_PLL_HSSI_ROWS[0]));

// Devices whose values do not depend on the speed grade.
const TIS_PLL_HSSI_DEVICE_ROW TIS_PLL_HSSI_DEVICE_ROWS[] = {
    {643, true, 1, 17},
    {644, true, 1, 17},
    {645, true, 2, 2},
    {638, false, 1, 16},
    {639, false, 1, 16},
    {646, false, 1, 16},
    {640, false, 1, 12},
    {641, false, 1, 12},
    {642, false, 1, 12},
    {643, false, 1, 12},
    {644, false, 1, 12},
    {645, false, 2, 0},
    {648, false, 1, 8},
};
// Only devices 643 to 645 have rows for both corner states. The others are listed for false alone,
// so device 638 gives 1 and 16 away from a corner but 0 and 0 at one. Should a device and corner
// pair appear twice, the later row would win, since the scan does not stop at a match.
const int TIS_PLL_HSSI_DEVICE_ROW_COUNT = static_cast<int>(sizeof(TIS_PLL_HSSI_DEVICE_ROWS) / sizeof(TIS_PLL_HSSI_DEVICE_ROWS[0]));

// Devices, then per PLL number 1, 2, 3 and other: up to two (speed, setting) pairs and the setting
// of every other speed.  The last row (devices 0 .. 0) holds the values of every other device.
const TIS_PLL_M_COUNTER_ROW TIS_PLL_M_COUNTER_ROWS[] = {
    {688, 693, {{{{26, 16}, {32, 16}}, 15}, {{{26, 16}, {32, 16}}, 15}, {{{26, 16}, {32, 16}}, 15}, {{{26, 16}, {32, 16}}, 15}}},
    {717, 728, {{{{26, 21}, {32, 21}}, 20}, {{{26, 20}, {32, 19}}, 18}, {{{26, 18}, {0, 0}}, 17}, {{{26, 16}, {32, 15}}, 14}}},
    {701, 702, {{{{26, 19}, {0, 0}}, 16}, {{{26, 19}, {0, 0}}, 16}, {{{26, 19}, {0, 0}}, 16}, {{{26, 19}, {0, 0}}, 16}}},
    {729, 729, {{{{26, 19}, {0, 0}}, 16}, {{{26, 19}, {0, 0}}, 16}, {{{26, 19}, {0, 0}}, 16}, {{{26, 19}, {0, 0}}, 16}}},
    {705, 710, {{{{26, 15}, {32, 15}}, 14}, {{{26, 16}, {32, 16}}, 14}, {{{0, 0}, {0, 0}}, 14}, {{{26, 15}, {32, 13}}, 15}}},
    {711, 716, {{{{26, 15}, {32, 14}}, 13}, {{{26, 17}, {0, 0}}, 15}, {{{26, 15}, {32, 14}}, 13}, {{{26, 15}, {32, 14}}, 13}}},
    {0, 0, {{{{0, 0}, {0, 0}}, 14}, {{{0, 0}, {0, 0}}, 14}, {{{0, 0}, {0, 0}}, 14}, {{{0, 0}, {0, 0}}, 14}}},
};
// m_counter_setting finds the default row as this count minus one, so new device ranges have to go
// above the 0 to 0 row. A row added after it would become the default for all unlisted devices. As
// an example, device 701 gets 19 at speed 26 and 16 at any other speed, whatever the PLL number.
const int TIS_PLL_M_COUNTER_ROW_COUNT = static_cast<int>(sizeof(TIS_PLL_M_COUNTER_ROWS) / sizeof(TIS_PLL_M_COUNTER_ROWS[0]));
