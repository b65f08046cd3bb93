// White-box access to DSTR_TRANSLATOR: further translators beside the process-wide one, its
// hash loader and two of its hashes, for code that must set up a state that the shipped tables
// never produce or measure the translator's construction.  Internal to the library; the
// translator's own lookups never go through here.
#pragma once

#include "dstr_translator_auto.h"

#include <memory>
#include <vector>

struct DSTR_TRANSLATOR_INTERNALS
{
    static std::unique_ptr<DSTR_TRANSLATOR> build() { return std::unique_ptr<DSTR_TRANSLATOR>(new DSTR_TRANSLATOR); }
    static void load(GEN_STRING_HASH<int>& hash, const char* const* table, int count)
    {
        DSTR_TRANSLATOR::init_hash_from_table(hash, table, count);
    }
    // The string tables that the four largest hashes are built from (parts, ACE templates,
    // elements, devices; user and debug strings, entry 0 unused), as the build reads them: for a
    // baseline that starts from the same strings.
    struct STRING_TABLE
    {
        const char* const* strings;
        int count;
    };
    static std::vector<STRING_TABLE> largest_string_tables()
    {
        return {{DSTR_TRANSLATOR::m_dev_part_enum_user_string_table, DEV_PART_GENERIC - 1},
                {DSTR_TRANSLATOR::m_dev_part_enum_debug_string_table, DEV_PART_GENERIC - 1},
                {DSTR_TRANSLATOR::m_dev_ace_template_enum_user_string_table, DEV_ACE_TEMPLATE_GENERIC - 1},
                {DSTR_TRANSLATOR::m_dev_ace_template_enum_debug_string_table, DEV_ACE_TEMPLATE_GENERIC - 1},
                {DSTR_TRANSLATOR::m_dev_element_enum_debug_string_table, DEV_ELEMENT_GENERIC - 1},
                {DSTR_TRANSLATOR::m_dev_device_enum_user_string_table, DEV_DEVICE_GENERIC - 1},
                {DSTR_TRANSLATOR::m_dev_device_enum_debug_string_table, DEV_DEVICE_GENERIC - 1}};
    }
    static GEN_STRING_HASH<int>& family_hash() { return DSTR_TRANSLATOR::get_instance()->m_dev_family_enum_by_string; }
    static GEN_STRING_HASH<int>& part_hash() { return DSTR_TRANSLATOR::get_instance()->m_dev_part_enum_by_string; }
};
