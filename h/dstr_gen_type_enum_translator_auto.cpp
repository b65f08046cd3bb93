// Maintained by hand: the strings of GEN_TYPE_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_gen_type_enum_translator_auto.h"

namespace
{
constexpr int s_count = 19;

// Position gives the value, from BOOL at 0 to STRING_HASH at 18. The numbers in s_extra_names
// refer to these positions and must be adjusted by hand when rows move.
const char* const s_debug_strings[s_count] = {
    "BOOL",
    "CHAR",
    "BYTE",
    "SHORT",
    "WORD",
    "INT",
    "UINT",
    "ENUM_GENERAL",
    "ENUM_IFACE",
    "ENUM_DATA",
    "DOUBLE",
    "QWORD",
    "STL_STRING",
    "PTR_CHAR",
    "VEC_INT",
    "VEC_STRING",
    "VEC_DOUBLE",
    "2D_INT",
    "STRING_HASH",
};

// Type names as they are written in source text, row for row with the debug strings: row 13 pairs
// PTR_CHAR with char*. ENUM_IFACE and ENUM_DATA, rows 8 and 9, have none and are found by debug
// string only.
const char* const s_user_strings[s_count] = {
    "bool",
    "char",
    "BYTE",
    "short",
    "WORD",
    "int",
    "UINT",
    "enum",
    nullptr,
    nullptr,
    "double",
    "QWORD",
    "STL_STRING",
    "char*",
    "STL_VECTOR(int)",
    "STL_VECTOR(STL_STRING)",
    "STL_VECTOR(double)",
    "STL_VECTOR(STL_VECTOR(int))",
    "QTL_HASH(STL_STRING(STL_STRING))",
};

// An additional spelling accepted on input, with the value it stands for.
struct EXTRA_NAME
{
    const char* m_text;
    int m_value;
};

// These work in one direction only: string is read as 12, but 12 is written as STL_STRING, so a
// text does not always survive the round trip.
const EXTRA_NAME s_extra_names[] = {
    {"byte", 2},
    {"word", 4},
    {"unsigned int", 6},
    {"ENUM", 7},
    {"STRING", 12},
    {"string", 12},
};

const char s_illegal_value[] = "The calling function has passed an illegal GEN_TYPE_ENUM.";

DSTR_QTL_TRANSLATOR_ACCESS<DSTR_GEN_TYPE_ENUM_TRANSLATOR> s_access;
}  // namespace

THR_MUTEX_IMPL* DSTR_GEN_TYPE_ENUM_TRANSLATOR::m_mutex = nullptr;
DSTR_GEN_TYPE_ENUM_TRANSLATOR* DSTR_GEN_TYPE_ENUM_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG DSTR_GEN_TYPE_ENUM_TRANSLATOR::m_ready;

// Three passes fill one map. BYTE, WORD, UINT, QWORD and STL_STRING occur in both tables at the
// same row, so the second pass rewrites the same number.
DSTR_GEN_TYPE_ENUM_TRANSLATOR::DSTR_GEN_TYPE_ENUM_TRANSLATOR()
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
    // Comes last and needs no count, since the loop takes its length from the array; a new
    // spelling is just another row.
    for (const EXTRA_NAME& extra : s_extra_names)
    {
        m_hash.insert(extra.m_text, extra.m_value);
    }
}

DSTR_GEN_TYPE_ENUM_TRANSLATOR::~DSTR_GEN_TYPE_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

bool DSTR_GEN_TYPE_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

int DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// Returns null for 8 and 9 without an error, while 19 or -1 ends in the fatal report.
const char* DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_user_string(int value) const
{
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_user_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

DSTR_GEN_TYPE_ENUM_TRANSLATOR* DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_GEN_TYPE_ENUM_TRANSLATOR>::get_instance();
}

const QTL_ENUM_TRANSLATOR* qtl_get_translator(GEN_TYPE_ENUM)
{
    return DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_gen_type_enum_by_string(const char* text)
{
    DSTR_GEN_TYPE_ENUM_TRANSLATOR* translator = DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

// Accepts debug, user and extra spellings alike: ENUM_GENERAL, enum and ENUM all give 7. Null or
// unknown text gives -1.
GEN_TYPE_ENUM dstr_get_gen_type_enum_by_string(const char* text)
{
    DSTR_GEN_TYPE_ENUM_TRANSLATOR* translator = DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_instance();
    return static_cast<GEN_TYPE_ENUM>(translator->DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_value_by_string(text));
}

const char* dstr_get_debug_string(GEN_TYPE_ENUM value)
{
    DSTR_GEN_TYPE_ENUM_TRANSLATOR* translator = DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

// The pointer refers to a string literal, so it stays valid and must not be freed; it can be null,
// as for ENUM_DATA.
const char* dstr_get_user_string(GEN_TYPE_ENUM value)
{
    DSTR_GEN_TYPE_ENUM_TRANSLATOR* translator = DSTR_GEN_TYPE_ENUM_TRANSLATOR::get_instance();
    return translator->get_user_string(value);
}
