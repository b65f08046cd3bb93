// Maintained by hand: the strings of DPOW_LE_BLOCK_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_dpow_le_block_enum_translator_auto.h"

namespace
{
// Must grow with the table. The compiler rejects too many rows but fills missing ones with null,
// and the constructor would then hand a null key to the map.
constexpr int s_count = 262;

// The row number is the value, and related names are not always neighbours: SRC_REG_FEEDBACK1 is
// 19, while SRC_REG_FEEDBACK2 is 254. Code must not compute one value from another by name; a row
// put beside its relatives instead of at the end would renumber the rows behind it.
const char* const s_debug_strings[s_count] = {
    "FAKE_X",
    "FAKE_Y",
    "FAKE_Z",
    "SRC_DATA_A",
    "SRC_DATA_B",
    "SRC_DATA_C",
    "SRC_DATA_D",
    "SRC_DATA_DC0",
    "SRC_DATA_E0",
    "SRC_DATA_F0",
    "SRC_DATA_DC1",
    "SRC_DATA_E1",
    "SRC_DATA_F1",
    "SRC_SUBNADD",
    "SRC_CARRY_IN",
    "SRC_CLA_CARRY_IN0",
    "SRC_CLA_CARRY_IN1",
    "SRC_SHARE_IN",
    "SRC_REG_FEEDBACK0",
    "SRC_REG_FEEDBACK1",
    "SRC_REG_CASC_IN",
    "SRC_ALOAD",
    "SRC_SYNCLR",
    "SRC_ADATA_SDATA0",
    "SRC_ADATA_SDATA1",
    "SRC_CLK0",
    "SRC_CLK1",
    "SRC_CLR0",
    "SRC_CLR1",
    "SRC_SS_NSYNCLR",
    "SRC_SS_SYNCLR",
    "SRC_SS_NCSIM",
    "SRC_SS_SLDORCLR",
    "SRC_SS_CLK0",
    "SRC_SS_CLK1",
    "SRC_SS_CLK2",
    "SRC_SS_CLR0",
    "SRC_SS_CLR1",
    "SRC_SS_CE0",
    "SRC_SS_CE1",
    "SRC_SS_CE2",
    "SRC_SS_SYNCLR0",
    "SRC_LAB_CRAM",
    "SRC_LE_CRAM",
    "SRC_WADDR0",
    "SRC_WADDR1",
    "SRC_WADDR2",
    "SRC_WADDR3",
    "SRC_WADDR4",
    "SRC_WADDR5",
    "SRC_BE0",
    "SRC_BE1",
    "SRC_SEL_SIGNAL",
    "CRAM",
    "LEIM",
    "LEIM_A",
    "LEIM_B",
    "LEIM_C",
    "LEIM_D",
    "LEIM_DC0",
    "LEIM_DC1",
    "LEIM_E0",
    "LEIM_E1",
    "LEIM_F0",
    "LEIM_F1",
    "LAB_LINE",
    "LOCAL_LINE",
    "AND2",
    "AND3",
    "OR2",
    "INV",
    "BUF",
    "XOR",
    "REG_CLK_PORT",
    "REG_CLR_PORT",
    "REG_REGOUT_PORT",
    "WADDR0_LINE",
    "WADDR1_LINE",
    "WADDR2_LINE",
    "WADDR3_LINE",
    "WADDR4_LINE",
    "WADDR5_LINE",
    "CLK_PULSE_GEN",
    "BE_LINE",
    "LUTRAM_WRITE",
    "LE_LUT_STG12",
    "LE_LUT_STG3",
    "LE_LUT_STG4_LEIMF",
    "LE_LUT_STG4",
    "LE_LUT_STG5",
    "LE_LUT_STG6",
    "LE_COUT_MUX",
    "LE_ADD_A",
    "LE_ADD_B",
    "LE_ADD_NATSC",
    "LE_ADD_SUM",
    "LE_ADD_COUT0",
    "LE_ADD_COUT1",
    "LE_ADD",
    "LE_LUTC_SEL",
    "LE_LUTD0_SEL",
    "LE_LUTD1_SEL",
    "LE_LUTE0_SEL",
    "LE_LUTE1_SEL",
    "LE_SLDCLRPK",
    "LE_ALTREGIN_SEL",
    "LE_REG_MUX",
    "LE_CLK_MUX",
    "LE_CLR_MUX",
    "LE_REG",
    "LE_LUTTOREG",
    "LE_OUTPUT_MUX",
    "LE_OUTPUT_MUX_LOCAL",
    "SS_CLK_LOGIC",
    "SS_CLR_LOGIC",
    "WKN_ALM_RIL_CLR",
    "WKN_ALM_RIL_CLK_ENCODER",
    "WKN_ALM_RIL_CLK",
    "WKN_SS_CLK_MUX",
    "WKN_SS_CE_MUX",
    "WKN_SS_CLK_PI",
    "WKN_SS_CLK_LOGIC",
    "WKN_SS_CLR_MUX",
    "WKN_SS_CLR_LOGIC",
    "WKN_SS_SYNCLR_MUX",
    "WKN_SS_SYNCLR_LOGIC",
    "WKN_SS_SLDORCLR_LOGIC",
    "WKN_ALM_RIL_REGIN",
    "WKN_ALM_6LUT_STG2",
    "WKN_ALM_RIL_SUMLUT",
    "WKN_ALM_RIL_EF",
    "WKN_ALM_AIL",
    "WKN_ALM_6LUT_STG3",
    "WKN_ALM_RIL_SYNC",
    "WKN_ALM_6LUT_STG4",
    "WKN_ALM_6LUT_STG5",
    "WKN_ALM_OUTPUT_MUX",
    "WKN_ALM_6LUT_STG6",
    "WKN_ALM_ADDER0",
    "WKN_ALM_INPUT_MUX_ENCODER",
    "WKN_ALM_INPUT_MUX",
    "WKN_ALM_REG",
    "WKN_ALM_REG_TRANS",
    "WKN_ALM_ADDER1",
    "WKN_ALM_6LUT_STG1",
    "HOLLERD_LE_SUBADD_MUX",
    "HOLLERD_LE_LUT_STG1",
    "HOLLERD_LE_LUT_STG2",
    "HOLLERD_LE_LUT_STG3",
    "HOLLERD_LE_LUT_STG4",
    "HOLLERD_LE_CIN_MUX",
    "HOLLERD_LE_NCSIM_MUX",
    "HOLLERD_LE_ZZMD_NOR",
    "HOLLERD_LE_SLDORCASC_NAND",
    "HOLLERD_LE_NCSIM_INVERT",
    "HOLLERD_LE_LUTC_MUX",
    "HOLLERD_LE_ZZZD_INVERT",
    "HOLLERD_LE_ZZYD_INVERT",
    "HOLLERD_LE_COUT_MUX",
    "HOLLERD_LE_LUT_INVERT",
    "HOLLERD_LE_REG_INVERT",
    "HOLLERD_LE_ALD_MUX",
    "HOLLERD_LE_REG",
    "HOLLERD_LE_OUTPUT_MUX",
    "HOLLERD_LE_OUTPUT_MUX_LOCAL",
    "HOLLERD_SS_CLK_LOGIC",
    "HOLLERD_SS_CLR_LOGIC",
    "HOLLERD_LE_REG_MUX",
    "HOLLERD_LE_CLK_MUX",
    "HOLLERD_LE_CLR_MUX",
    "ZENNOCKII_LE_LUT_STG1",
    "ZENNOCKII_LE_LUT_STG2",
    "ZENNOCKII_LE_LUT_STG3",
    "ZENNOCKII_LE_LUT_STG4",
    "ZENNOCKII_LE_COUT_MUX",
    "ZENNOCKII_LE_LUTC_SEL",
    "ZENNOCKII_LE_SLDCLRPK",
    "ZENNOCKII_LE_ALTREGIN_SEL",
    "ZENNOCKII_LE_ALTNREGIN",
    "ZENNOCKII_LE_REGIN_SEL",
    "ZENNOCKII_LE_REG_MUX",
    "ZENNOCKII_LE_CLK_MUX",
    "ZENNOCKII_LE_CLR_MUX",
    "ZENNOCKII_LE_REG",
    "ZENNOCKII_LE_OUTPUT_MUX",
    "ZENNOCKII_LE_OUTPUT_MUX_LOCAL",
    "ZENNOCKII_SS_CLK_LOGIC",
    "ZENNOCKII_SS_CLR_LOGIC",
    "JEBROV_SRC_CC_SW3C",
    "JEBROV_SRC_CC_SW7C",
    "JEBROV_SRC_CLK0REGSCAN",
    "JEBROV_SRC_LABCLKA",
    "JEBROV_SRC_LABCLKB",
    "JEBROV_SRC_LABCLKC",
    "JEBROV_SRC_LABCLKD",
    "JEBROV_SRC_LABRCASCIN",
    "JEBROV_SRC_LABRCASCINB",
    "JEBROV_SRC_LABRCASCOUT",
    "JEBROV_SRC_LSATSCIN",
    "JEBROV_SRC_NATSC_SW3C",
    "JEBROV_SRC_NATSC_SW7C",
    "JEBROV_SRC_NLSCCIN",
    "JEBROV_SRC_NP_BOT",
    "JEBROV_SRC_NP_TOP",
    "JEBROV_SRC_RCASCIN",
    "JEBROV_SRC_REGSCANIN_TRACK0",
    "JEBROV_SRC_TVERIFY",
    "JEBROV_SRC_FRZLOGIC",
    "JEBROV_SRC_FRZREG",
    "JEBROV_SRC_LAB_RGSCNPRTN",
    "JEBROV_SRC_LSIMA",
    "JEBROV_SRC_LSIMB",
    "JEBROV_SRC_LSIMC",
    "JEBROV_SRC_LSIMD",
    "JEBROV_SRC_NFRZDRV",
    "JEBROV_SRC_REGSCAN",
    "JEBROV_LA_LCB_LEIM_0",
    "JEBROV_LA_LCB_LEIM_1",
    "JEBROV_LA_LCB_LEIM_2",
    "JEBROV_LA_LCB_LEIM_3",
    "JEBROV_LA_LCB_LEIM_4",
    "JEBROV_LA_LCB_LEIM_5",
    "JEBROV_LA_LCB_LEIM_6",
    "JEBROV_LA_LCB_LEIM_7",
    "JEBROV_LA_LCB_LEIM_8",
    "JEBROV_LA_LCB_LEIM_9",
    "JEBROV_LA_LE_DFF_REG_0",
    "JEBROV_LA_LCB_TDFDFT_0",
    "JEBROV_FFNC_0",
    "JEBROV_LA_LCB_CTRL_SIGBUF__MOD_0",
    "JEBROV_LA_LCB_CTRL_SIGBUF__MOD_1",
    "JEBROV_LA_LCB_CTRL_SIGBUF__MOD_2",
    "JEBROV_LA_LCB_CTRL_SIGBUF__MOD_3",
    "JEBROV_LA_LCB_CLKGEN_0",
    "JEBROV_LA_LCB_CLKGEN_1",
    "JEBROV_LA_LCB_CLKEN_MUX_0",
    "JEBROV_LA_L_LCB_ADDER_0",
    "JEBROV_LA_L_LCB_ADDER_1",
    "JEBROV_LA_L_LCB_ADDER_2",
    "JEBROV_LA_L_LCB_ADDER_3",
    "JEBROV_LA_LCB_CLR_0",
    "JEBROV_LA_LCB_SYNCLR_0",
    "JEBROV_LA_LCB_SLDORCLR_0",
    "JEBROV_LA_LCB_SLDORCLR_1",
    "JEBROV_LA_LCB_CLRCTRL__MOD_0",
    "JEBROV_LA_LE_OUT_MUX_0",
    "JEBROV_LA_LE_OUTPUT__MOD_0",
    "JEBROV_LA_LE_DFF_0",
    "JEBROV_LA_LE_REGISTER__MOD_0",
    "JEBROV_LA_LE_REGISTER__MOD_1",
    "JEBROV_LA_LE_REGISTER__MOD_2",
    "JEBROV_LA_LE_REGISTER__MOD_3",
    "JEBROV_LA_LE_REGISTER__MOD_4",
    "JEBROV_LA_LE_REGISTER__MOD_5",
    "SRC_REG_FEEDBACK2",
    "SRC_REG_FEEDBACK3",
    "SRC_REG_FEEDBACK0_EXISTS",
    "SRC_REG_FEEDBACK1_EXISTS",
    "SRC_REG_FEEDBACK2_EXISTS",
    "SRC_REG_FEEDBACK3_EXISTS",
    "MUX",
    "LUTRAM_DECODER",
};

// The message names the enumeration but not the offending number; the file and line passed along
// with it point to the check that failed.
const char s_illegal_value[] = "The calling function has passed an illegal DPOW_LE_BLOCK_ENUM.";

// One object per translator source: it creates the mutex when the library is loaded and destroys
// it at unload. It does not build the translator, which waits for the first get_instance() call.
DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR> s_access;
}  // namespace

// Constant initialisation sets this to null before any constructor runs, so the mutex stored later
// by s_access is kept.
THR_MUTEX_IMPL* DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::m_mutex = nullptr;
// Written only while the mutex is held. Reading it without the mutex is allowed only after m_ready
// has been seen set, which is how get_instance() does it.
DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR* DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::m_instance = nullptr;
// Set by a call that finds the object already built, not by the call that builds it, so at least
// two calls take the mutex.
DSTR_QTL_READY_FLAG DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::m_ready;

// Only debug strings are entered, as this enumeration has no table of user strings;
// LUTRAM_DECODER, the last row, gets 261. The constructor runs inside get_instance() with the
// mutex held and m_instance still null, so nothing called from here may go back to get_instance()
// or to the functions at the end that use it.
DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR()
{
    for (int i = 0; i < s_count; ++i)
    {
        // The assignment goes through the slot returned for the key, so if a text were listed
        // twice, the later and higher row number would replace the earlier one.
        m_hash.find_or_insert(s_debug_strings[i]) = i;
    }
}

DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::~DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

// Tells a known text from an unknown one without producing a value; null gives false before the
// map is asked.
bool DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

// Takes no lock: the map is filled in the constructor and the lookups only read it. FAKE_X gives
// 0, MUX gives 260, and a text that is not listed gives -1.
int DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    // With 262 rows the limit is 261. The unsigned comparison turns away 262 and also -1, the
    // result of a failed lookup, which would otherwise index in front of the table.
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    // The report does not return, which is why no return statement follows and a caller never
    // receives a substitute string.
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// Null for any value, legal or not. Unlike get_debug_string() there is no range check, so a bad
// value passes here without an error.
const char* DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_user_string(int /*value*/) const
{
    return nullptr;
}

// For three calls in a row from one thread, the first locks and builds the object, the second
// locks and sets m_ready, and the third returns it without locking.
DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR* DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR>::get_instance();
}

// The parameter has no name because only its type counts: it picks this overload among the
// translators, so any value of the enumeration will do.
const QTL_ENUM_TRANSLATOR* qtl_get_translator(DPOW_LE_BLOCK_ENUM)
{
    return DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_dpow_le_block_enum_by_string(const char* text)
{
    DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR* translator = DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

// Unknown or null text comes back as -1 cast to the enumeration. Callers should compare with that
// or ask dstr_exists_dpow_le_block_enum_by_string() first, since passing it on to
// dstr_get_debug_string() ends in the fatal report.
DPOW_LE_BLOCK_ENUM dstr_get_dpow_le_block_enum_by_string(const char* text)
{
    DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR* translator = DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_instance();
    return static_cast<DPOW_LE_BLOCK_ENUM>(translator->DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_value_by_string(text));
}

// The enumeration converts to int without a cast, so a value outside 0 to 261 arrives unchanged
// and is caught by the method's check.
const char* dstr_get_debug_string(DPOW_LE_BLOCK_ENUM value)
{
    DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR* translator = DSTR_DPOW_LE_BLOCK_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

// Answers directly, with the same null as the method, and so neither builds the translator nor
// takes the mutex. If user strings are ever added, this function and the method must change
// together.
const char* dstr_get_user_string(DPOW_LE_BLOCK_ENUM)
{
    return nullptr;
}
