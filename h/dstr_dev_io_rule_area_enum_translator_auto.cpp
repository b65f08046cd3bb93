// Maintained by hand: the strings of DEV_IO_RULE_AREA_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_dev_io_rule_area_enum_translator_auto.h"

namespace
{
// Translates DEV_IO_RULE_AREA_ENUM between numbers and two sets of strings, a debug name and a
// wording for users. Both tables are indexed by the value, and the constructor enters both into
// one hash, so either spelling leads to the same number. The way back picks the table by method: 2
// gives "MEMORY" or "Memory Interfaces". The free functions reach all this through the single
// instance.
constexpr int s_count = 6;

const char* const s_debug_strings[s_count] = {
    "IO",
    "LVDS",
    "MEMORY",
    "OCT",
    "GXB",
    "FAKE",
};

// Must stay parallel to the debug table. FAKE, value 5, has no wording for users and holds null.
const char* const s_user_strings[s_count] = {
    "I/O",
    "Differential Signaling",
    "Memory Interfaces",
    "On Chip Termination",
    "Transceiver Block",
    nullptr,
};

const char s_illegal_value[] = "The calling function has passed an illegal DEV_IO_RULE_AREA_ENUM.";

DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR> s_access;
}  // namespace

THR_MUTEX_IMPL* DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::m_mutex = nullptr;
DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR* DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::m_ready;

DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR()
{
    for (int i = 0; i < s_count; ++i)
    {
        m_hash.find_or_insert(s_debug_strings[i]) = i;
    }
    // Runs after the debug names, and an assignment replaces what is stored. If a user string ever
    // equalled the debug name of another value, the later entry would win; at present no two
    // clash.
    for (int i = 0; i < s_count; ++i)
    {
        // Keeps the null of FAKE from being used as a key.
        if (s_user_strings[i] != nullptr)
        {
            m_hash.find_or_insert(s_user_strings[i]) = i;
        }
    }
}

DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::~DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

bool DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

int DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    // A null text is answered like an unknown one, with -1, and never reaches the hash.
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// Null has a meaning here: the value is legal but has no user string, as with 5. An illegal value
// such as 6 or -1 goes to the report instead.
const char* DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_user_string(int value) const
{
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_user_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR* DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR>::get_instance();
}

const QTL_ENUM_TRANSLATOR* qtl_get_translator(DEV_IO_RULE_AREA_ENUM)
{
    return DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_dev_io_rule_area_enum_by_string(const char* text)
{
    DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR* translator = DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

DEV_IO_RULE_AREA_ENUM dstr_get_dev_io_rule_area_enum_by_string(const char* text)
{
    DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR* translator = DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_instance();
    // Naming the class in the call bypasses virtual dispatch. A miss comes back as -1 cast to the
    // enumeration, so test for it before asking for a string.
    return static_cast<DEV_IO_RULE_AREA_ENUM>(translator->DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_value_by_string(text));
}

const char* dstr_get_debug_string(DEV_IO_RULE_AREA_ENUM value)
{
    DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR* translator = DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

const char* dstr_get_user_string(DEV_IO_RULE_AREA_ENUM value)
{
    DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR* translator = DSTR_DEV_IO_RULE_AREA_ENUM_TRANSLATOR::get_instance();
    return translator->get_user_string(value);
}
