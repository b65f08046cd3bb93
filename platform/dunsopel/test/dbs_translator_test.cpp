/*
 * Checks the debug names against literals and the netlist's own string arrays, then the way back
 * from an input port name to its number. Many values sit at the ends of an enumeration, where
 * named, numbered and empty results meet.
 */
#include "dbs_translator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(DbsTranslator, DebugNamesOfEveryEnumeration)
{
    struct ROW
    {
        std::string name;
        const char* expected;
    };
    // DB_MAX_INPUT_PORT_TYPE still has a string, at 14177, and 14178 is the first value past the
    // array, whereas DB_MAX_OUTPUT_PORT_TYPE already names nothing. The timing enumerations have
    // no range check, so -5 and 2147483647 get numbered names.
    const ROW rows[] = {
        {DBS_TRANSLATOR::get_debug_string_name(CDB_ATOM_HULM_FF_ENUM), "CDB_ATOM_HULM_FF"},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_ATOM_TYPE>(4)), "CDB_ATOM_TYPE(4)"},
        {DBS_TRANSLATOR::get_debug_string_name(CDB_ATOM_TYPE_MAX), ""},
        {DBS_TRANSLATOR::get_debug_string_name(CDB_RE_IO_CLKMUX_ENUM), "CDB_RE_IO_CLKMUX"},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(7)), "CDB_RE_TYPE(7)"},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(-1)), ""},
        {DBS_TRANSLATOR::get_debug_string_name(CDB_RE_TYPE_MAX), ""},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_INPUT_PORT_TYPE>(7)), DB_INPUT_PORT_TYPE_STRING[7]},
        {DBS_TRANSLATOR::get_debug_string_name(DB_MAX_INPUT_PORT_TYPE), DB_INPUT_PORT_TYPE_STRING[14177]},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_INPUT_PORT_TYPE>(14178)), ""},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_OUTPUT_PORT_TYPE>(22)), DB_OUTPUT_PORT_TYPE_STRING[22]},
        {DBS_TRANSLATOR::get_debug_string_name(DB_MAX_OUTPUT_PORT_TYPE), ""},
        {DBS_TRANSLATOR::get_debug_string_name(DTM_MT_MIN), "DTM_MT_MIN"},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<DTM_NODE_ENUM>(-5)), "DTM_NODE_ENUM(-5)"},
        {DBS_TRANSLATOR::get_debug_string_name(DTM_CLK_MX), "DTM_CLK_MX"},
        {DBS_TRANSLATOR::get_debug_string_name(static_cast<DTM_ENUM>(2147483647)), "DTM_ENUM(2147483647)"},
    };
    for (const ROW& row : rows)
        EXPECT_EQ(row.name, row.expected);
}

TEST(DbsTranslator, InputPortTypeByName)
{
    // The round trip holds only for the first port of a given name, since the map keeps the lowest
    // number.
    for (int port : {0, 7, 531, 14176, 14177})
        EXPECT_EQ(DBS_TRANSLATOR::get_input_port_type_by_string(DB_INPUT_PORT_TYPE_STRING[port]), port) << port;
    // Matching is exact: the trailing space alone is enough to make "db_clk " unknown.
    for (const char* name : {static_cast<const char*>(nullptr), "", "db_clk ", "DB_OUTPUT_PORT_TYPE(3)", "NOPE"})
        EXPECT_EQ(DBS_TRANSLATOR::get_input_port_type_by_string(name), DB_MAX_INPUT_PORT_TYPE);
}

}  // namespace
