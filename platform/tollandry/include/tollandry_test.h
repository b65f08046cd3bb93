// Test interface of the assembler database: building device information trees and the die's
// named index tables.  Not for library code.
#pragma once

#include "asmdb.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class TOLLANDRY_EXPORT ASMDB_TEST_BUILDER
{
public:
    // A child node with that index and those entries, appended to `parent`'s children.
    static ASMDB_DIRT* add_child(ASMDB_DIRT* parent, int index, std::initializer_list<std::uint32_t> entries = {});
    static void add_empty_child(ASMDB_DIRT* parent);
    static void add_entry(ASMDB_DIRT* node, std::uint32_t location_id);
    static void set_string_value(ASMDB_DIRT* node, const std::string& value);
    static void set_int_value(ASMDB_DIRT* node, int value);
    // The root's index cache of a kind, made when missing.
    static ASMDB_DIRT* index_cache(ASMDB_DIRT* root, int kind);
    // Entry `index` of the die's table `name` (replacing an earlier one).
    static void set_die_table_entry(ASMDB_DIE* die, const std::string& name, long index, long value);
};
