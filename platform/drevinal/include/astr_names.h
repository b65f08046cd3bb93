// Names of the configuration interface's setting numbers (koskelm).  A setting with a name of
// its own is named by its enumerator ("CGA_UINT_TCO_DELAY_CHAIN"); every other number below
// its enumeration's _MAX by the enumeration and the number ("CGA_UINT_DATA_ENUM(77)").  The
// user string of a setting is its debug string.  A number outside the range is named "".
// Lookups by name compare without regard to case.  Any thread may call these.
#pragma once

#include "cga_interface.h"

#include <string>

#define DREVINAL_EXPORT __attribute__((visibility("default")))

// Netlist types of hard blocks (bcm_timing.h of lissarte).
enum TINFO_NETLIST_ENUM : int;

// PLL block types of the timing models, 0 .. 7 (tis_pll_info.h of ombrel).
enum TIS_PLL_BLOCK_TYPE_ENUM : int;

// Values of an atom's cycle-delay (phase inversion) mode, 0 .. CDB_ATOM_CYCLE_DELAY_MODE_MAX - 1.
enum CDB_ATOM_CYCLE_DELAY_MODE_ENUM : int
{
    CDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE = 1,
    CDB_ATOM_CYCLE_DELAY_MODE_MAX = 16
};

DREVINAL_EXPORT const char* astr_get_debug_string(CGA_BOOL_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_debug_string(CGA_ENUM_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_debug_string(CGA_INT_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_debug_string(CGA_UINT_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_debug_string(CGA_TIME_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_user_string(CGA_BOOL_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_user_string(CGA_ENUM_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_user_string(CGA_INT_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_user_string(CGA_UINT_DATA_ENUM setting);
DREVINAL_EXPORT const char* astr_get_user_string(CGA_TIME_DATA_ENUM setting);

// The IP name of a hard-block netlist type, 0 .. 343: distinct for every type, its own name
// where it has one ("WOLMERKV_VBCM_LUTRAM_LA_MLAB"), else "TINFO_NETLIST_ENUM(<n>)"; ""
// outside the range.
DREVINAL_EXPORT const char* astr_get_debug_string(TINFO_NETLIST_ENUM netlist_type);
// "CDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE", else "CDB_ATOM_CYCLE_DELAY_MODE_ENUM(<n>)"; ""
// outside the range.
DREVINAL_EXPORT const char* astr_get_debug_string(CDB_ATOM_CYCLE_DELAY_MODE_ENUM mode);
// "TIS_PLL_BLOCK_TYPE_NONE" for 0, else "TIS_PLL_BLOCK_TYPE_ENUM(<n>)"; "" outside 0 .. 7.
DREVINAL_EXPORT const char* astr_get_debug_string(TIS_PLL_BLOCK_TYPE_ENUM block_type);

// Whether a name (null: no) names an unsigned setting, and which; the lookup answers
// CGA_UINT_DATA_MAX for a name that names none.
DREVINAL_EXPORT bool astr_exists_cga_uint_data_enum_by_string(const char* name);
DREVINAL_EXPORT CGA_UINT_DATA_ENUM astr_get_cga_uint_data_enum_by_string(const char* name);

// The debug string of a value of an enumeration setting: the feedback settings of a fractional
// PLL name theirs (setting 192: 0 "M_CNT", 1 "FB_1"; setting 199: 0 "GLB", 1 "ZBD", 2 "LVDS",
// 3 "FBCLK_FPLL"), and a test may give any value a text.  False, with "" in `text`, for a value
// without text.
DREVINAL_EXPORT bool astr_get_enum_data_debug_string(CGA_ENUM_DATA_ENUM setting, int value, std::string& text);

// ---- Test interface (not for library code) ----------------------------------------------------

// Gives a value of a setting its text (replacing a built-in one) until the reset.
DREVINAL_EXPORT void astr_test_set_enum_data_debug_string(CGA_ENUM_DATA_ENUM setting, int value, const std::string& text);
DREVINAL_EXPORT void astr_test_reset_enum_data_debug_strings();
