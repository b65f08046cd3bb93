// Maintained by hand: the strings of DEV_HLE_PORT_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_dev_hle_port_enum_translator_auto.h"

namespace
{
// Translates DEV_HLE_PORT_ENUM through one table in which a string's position is its value, so
// MUX_IN0 is 0 and ND1_OUT is 28. The constructor turns the table into a hash for the way from
// text to value, while the way back indexes the table directly. The free functions at the end
// fetch the single instance and forward to it. This enumeration has no user strings.
constexpr int s_count = 29;

// The order must follow the enumeration. A surplus string fails to compile, but a missing one
// leaves a null entry at the end that the constructor would use as a key.
const char* const s_debug_strings[s_count] = {
    "MUX_IN0",
    "MUX_IN1",
    "MUX_CTL",
    "INV0_IN_NAND0_IN1",
    "NAND0_IN0",
    "NAND1_IN0",
    "NAND1_IN1",
    "MUX_OUT",
    "INV0_OUT_NAND0_OUT",
    "INV1_OUT",
    "NAND1_OUT",
    "IV0_0",
    "IV0_OUT",
    "IV1_0",
    "IV1_OUT",
    "MX0_1",
    "MX0_OUT",
    "MX0_SEL",
    "MX0_0",
    "MX1_0",
    "MX1_1",
    "MX1_OUT",
    "MX1_SEL",
    "ND0_0",
    "ND0_1",
    "ND0_OUT",
    "ND1_0",
    "ND1_1",
    "ND1_OUT",
};

const char s_illegal_value[] = "The calling function has passed an illegal DEV_HLE_PORT_ENUM.";

DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR> s_access;
}  // namespace

// The null pointers are set by constant initialisation, before any constructor of a static object
// runs, so an early get_instance does not meet an indeterminate pointer.
THR_MUTEX_IMPL* DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::m_mutex = nullptr;
DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR* DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::m_ready;

DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR()
{
    for (int i = 0; i < s_count; ++i)
    {
        m_hash.find_or_insert(s_debug_strings[i]) = i;
    }
}

DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::~DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

bool DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

int DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    // The hash answers with a pointer to the stored number, which keeps a miss (null) apart from
    // the valid value 0.
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    // One unsigned comparison covers both ends: -1 becomes a huge number and fails just as 29
    // does.
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    // No return statement follows, so the function relies on this report not coming back.
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// Null for any number, without the range check that get_debug_string makes.
const char* DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_user_string(int /*value*/) const
{
    return nullptr;
}

DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR* DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR>::get_instance();
}

const QTL_ENUM_TRANSLATOR* qtl_get_translator(DEV_HLE_PORT_ENUM)
{
    return DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_dev_hle_port_enum_by_string(const char* text)
{
    DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR* translator = DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

DEV_HLE_PORT_ENUM dstr_get_dev_hle_port_enum_by_string(const char* text)
{
    DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR* translator = DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_instance();
    return static_cast<DEV_HLE_PORT_ENUM>(translator->DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_value_by_string(text));
}

const char* dstr_get_debug_string(DEV_HLE_PORT_ENUM value)
{
    DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR* translator = DSTR_DEV_HLE_PORT_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

const char* dstr_get_user_string(DEV_HLE_PORT_ENUM)
{
    return nullptr;
}
