// Maintained by hand: the strings of DEV_RESOURCE_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_dev_resource_enum_translator_auto.h"

namespace
{
// Length of both tables and limit of both range checks. A new enumerator needs a larger count and
// a row in each table: a surplus row does not compile, but a forgotten one silently leaves a null
// pointer at the end.
constexpr int s_count = 40;

// The row number is the enumeration value, so LE is 0, PLL is 8 and M20K is 36. Inserting a row in
// the middle shifts the values of the rows after it.
const char* const s_debug_strings[s_count] = {
    "LE",
    "LE_COMB",
    "ALM",
    "MCELL",
    "PIN",
    "MEMORY_BITS",
    "MAC",
    "MAC_MULT",
    "PLL",
    "FRACTIONAL_PLL",
    "IOPLL",
    "DLL",
    "UNVM",
    "HLE",
    "LVDS_TX",
    "LVDS_RX",
    "IO_SERDES_DPA",
    "HSSI_TX",
    "HSSI_RX",
    "GLOBAL_CLOCK",
    "IO",
    "GPIO",
    "CORE_VOLTAGE",
    "HSSI_PCIE_HIP",
    "HSSI_PMA_CHANNEL",
    "HSSI_CHANNEL",
    "HSSI_PCS_CHANNEL",
    "HSSI_TX_PMA",
    "HSSI_RX_PMA",
    "HSSI_TX_PCS",
    "HSSI_RX_PCS",
    "MEM_PHY",
    "CPU_CORE",
    "ADCBLOCK",
    "TSD",
    "UFM_MEMORY_BITS",
    "M20K",
    "FAKE1",
    "FAKE2",
    "FAKE3",
};

// Runs parallel to s_debug_strings: row 6 pairs MAC with DSP Blocks. The null rows 37 to 39 keep
// the places of FAKE1 to FAKE3, which have no user text.
const char* const s_user_strings[s_count] = {
    "LEs",
    "ALUTs",
    "ALMs",
    "Macrocells",
    "Pins",
    "Memory Bits",
    "DSP Blocks",
    "Embedded multiplier 9-bit elements",
    "PLLs",
    "Fractional PLLs",
    "I/O PLLs",
    "DLLs",
    "UFM blocks",
    "BFCells",
    "SERDES Transmitters",
    "SERDES Receivers",
    "SERDES DPA Blocks",
    "GXB Transmitter Channels",
    "GXB Receiver Channels",
    "Global Clocks",
    "Total I/Os",
    "GPIOs",
    "Core Voltage",
    "PCIe Hard IP Blocks",
    "GXB Channel PMA",
    "HSSI Channels",
    "GXB Channel PCS",
    "GXB Transmitter Channel PMA",
    "GXB Receiver Channel PMA",
    "GXB Transmitter Channel PCS",
    "GXB Receiver Channel PCS",
    "Memory Controllers",
    "HPS CPU Cores",
    "ADCs",
    "TSDs",
    "Maximum User Flash Memory Bits",
    "M20K",
    nullptr,
    nullptr,
    nullptr,
};

const char s_illegal_value[] = "The calling function has passed an illegal DEV_RESOURCE_ENUM.";

DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_RESOURCE_ENUM_TRANSLATOR> s_access;
}  // namespace

// The null pointers and the constexpr flag are set by constant initialisation, before the
// constructor of s_access stores the mutex, so these definitions cannot overwrite it although they
// stand below s_access.
THR_MUTEX_IMPL* DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::m_mutex = nullptr;
DSTR_DEV_RESOURCE_ENUM_TRANSLATOR* DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::m_ready;

// Enters both spellings into one map, so LE and LEs both give 0. M20K is row 36 in both tables and
// is written twice with the same value, which leaves 76 keys from 40 debug and 37 user texts.
DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::DSTR_DEV_RESOURCE_ENUM_TRANSLATOR()
{
    for (int i = 0; i < s_count; ++i)
    {
        m_hash.find_or_insert(s_debug_strings[i]) = i;
    }
    for (int i = 0; i < s_count; ++i)
    {
        if (s_user_strings[i] != nullptr)
        {
            m_hash.find_or_insert(s_user_strings[i]) = i;
        }
    }
}

DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::~DSTR_DEV_RESOURCE_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

bool DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

// Gives -1 for null or unknown text. Since 0 is a valid value (LE), callers must compare with -1
// and not test for zero.
int DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    // The cast folds both bounds into one test: -1 becomes a huge unsigned number and fails just
    // as 40 does, while 39 passes.
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// Null is a regular result here: 37 to 39 pass the range check and have no user text, so callers
// must test the pointer before using it.
const char* DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_user_string(int value) const
{
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_user_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

DSTR_DEV_RESOURCE_ENUM_TRANSLATOR* DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_RESOURCE_ENUM_TRANSLATOR>::get_instance();
}

const QTL_ENUM_TRANSLATOR* qtl_get_translator(DEV_RESOURCE_ENUM)
{
    return DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_dev_resource_enum_by_string(const char* text)
{
    DSTR_DEV_RESOURCE_ENUM_TRANSLATOR* translator = DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

DEV_RESOURCE_ENUM dstr_get_dev_resource_enum_by_string(const char* text)
{
    DSTR_DEV_RESOURCE_ENUM_TRANSLATOR* translator = DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_instance();
    return static_cast<DEV_RESOURCE_ENUM>(translator->DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_value_by_string(text));
}

const char* dstr_get_debug_string(DEV_RESOURCE_ENUM value)
{
    DSTR_DEV_RESOURCE_ENUM_TRANSLATOR* translator = DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

const char* dstr_get_user_string(DEV_RESOURCE_ENUM value)
{
    DSTR_DEV_RESOURCE_ENUM_TRANSLATOR* translator = DSTR_DEV_RESOURCE_ENUM_TRANSLATOR::get_instance();
    return translator->get_user_string(value);
}
