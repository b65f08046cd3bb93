// Maintained by hand: the strings of DEV_UFM_PARTITION_TYPE_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_dev_ufm_partition_type_enum_translator_auto.h"

namespace
{
// Ties the table sizes to the range checks: with 6 rows the accepted values are 0 to 5.
constexpr int s_count = 6;

// Values follow from position alone, from SDM_DUAL_IMG at 0 to ACTIVE_SERIAL at 5, so the order
// must match the enumeration.
const char* const s_debug_strings[s_count] = {
    "SDM_DUAL_IMG",
    "SDM_UNCOMPRESS",
    "SDM_ERAM_UNCOMPRESS",
    "SDM_ERAM_COMPRESS",
    "SDM_COMPRESS",
    "ACTIVE_SERIAL",
};

// Lower-case forms of the debug strings in the same order. Row i of both tables must mean the same
// value, because the constructor stores i for both.
const char* const s_user_strings[s_count] = {
    "sdm_dual_img",
    "sdm_uncompress",
    "sdm_eram_uncompress",
    "sdm_eram_compress",
    "sdm_compress",
    "active_serial",
};

const char s_illegal_value[] = "The calling function has passed an illegal DEV_UFM_PARTITION_TYPE_ENUM.";

// Its constructor creates the mutex that get_instance() locks until the ready flag is set; without
// this object m_mutex would stay null.
DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR> s_access;
}  // namespace

THR_MUTEX_IMPL* DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::m_mutex = nullptr;
DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR* DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::m_ready;

// The map takes either spelling: SDM_COMPRESS and sdm_compress both lead to 4.
DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR()
{
    for (int i = 0; i < s_count; ++i)
    {
        m_hash.find_or_insert(s_debug_strings[i]) = i;
    }
    for (int i = 0; i < s_count; ++i)
    {
        // All six rows have a text at present; the test matters once a value is given a null user
        // string.
        if (s_user_strings[i] != nullptr)
        {
            m_hash.find_or_insert(s_user_strings[i]) = i;
        }
    }
}

DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::~DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

// Null counts as unknown and is not passed to the map. When this returns true,
// get_value_by_string() gives a value from 0 to 5 for the same text.
bool DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

// The map yields a pointer to the stored value, so a miss stays distinct from a stored 0; only a
// miss or null text becomes -1.
int DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    // A negative value wraps to a large unsigned one, so this single comparison stops both -1 and
    // 6 before the table is indexed.
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

const char* DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_user_string(int value) const
{
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_user_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// The object is shared by all callers and remains owned by the class, so the returned pointer must
// not be deleted.
DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR* DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR>::get_instance();
}

const QTL_ENUM_TRANSLATOR* qtl_get_translator(DEV_UFM_PARTITION_TYPE_ENUM)
{
    return DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_dev_ufm_partition_type_enum_by_string(const char* text)
{
    DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR* translator = DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

DEV_UFM_PARTITION_TYPE_ENUM dstr_get_dev_ufm_partition_type_enum_by_string(const char* text)
{
    DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR* translator = DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_instance();
    // Naming the class in the call selects this version of the method without virtual dispatch. A
    // failed lookup comes back as the enumeration value -1, which the string getters treat as
    // illegal.
    return static_cast<DEV_UFM_PARTITION_TYPE_ENUM>(translator->DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_value_by_string(text));
}

const char* dstr_get_debug_string(DEV_UFM_PARTITION_TYPE_ENUM value)
{
    DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR* translator = DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

const char* dstr_get_user_string(DEV_UFM_PARTITION_TYPE_ENUM value)
{
    DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR* translator = DSTR_DEV_UFM_PARTITION_TYPE_ENUM_TRANSLATOR::get_instance();
    return translator->get_user_string(value);
}
