// The built library exports the records of its persistent classes, save the fourteen that stay
// inside it.
#include "test_outside_tool_skip.h"
#include "tis_test_symbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// The classes whose record s_thunk the listing shows, demangled.
std::set<std::string> pdb_exports_record_classes(const std::string& listing)
{
    // A set keeps each name once, however often the listing repeats it, so the size checked later
    // counts distinct classes.
    std::set<std::string> classes;
    for (const std::string& demangled : tis_test_demangled_symbols(listing))
    {
        // The suffix includes the "::", and the strict size test rejects a symbol with no class
        // name before it. "TIS_UTIL::s_thunk" has 17 characters; dropping the 9 of the suffix
        // leaves "TIS_UTIL". A nested class keeps its outer scope, which is why one hidden name
        // below is written qualified.
        const std::string suffix = "::s_thunk";
        if (demangled.size() > suffix.size() && demangled.ends_with(suffix))
            classes.insert(demangled.substr(0, demangled.size() - suffix.size()));
    }
    return classes;
}
}  // namespace

TEST(TisPdbExportsTest, LibraryExportsTheRecordsOfItsPublicClasses)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::NM, "the library's symbols are not listed"))
        return;
    std::string listing;
    // Stops the test here on failure, since an empty listing would let every check for a hidden
    // class pass.
    ASSERT_TRUE(tis_test_defined_symbols(OMBREL_LIBRARY_FILE, listing));
    const std::set<std::string> exported = pdb_exports_record_classes(listing);
    const char* const hidden[] = {"CDB_ATOM_SYNTH_DATA",
                                  "TIS_DELAY_WRAPPER",
                                  "TIS_POWER_INFO_WRAPPER",
                                  "TAPI_RE_DELAY_TREE_NODE",
                                  "TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD",
                                  "TIS_DB_MANAGER_PERSISTENT_INFO",
                                  "TIS_STORE_DESIGN_INFO",
                                  "DB_PORT_ID",
                                  "TAPI_TIMING_EDGE_DELAYS",
                                  "TAPI_TIMING_EDGE_ARC",
                                  "TIS_LOGICAL_ATOM_PORT_KEY",
                                  "TIS_TIMING_CELL_ARCS",
                                  "TIS_PHYSICAL_TIMING_DELAY_CACHE",
                                  "TIS_PHYSICAL_TIMING_API"};
    for (const char* name : hidden)
        EXPECT_EQ(exported.count(name), 0u) << name;
    // A sample that must be present, which also shows that the names are extracted in the spelling
    // these lists use.
    for (const char* name : {"TIS_UTIL", "TIS_RE_DELAY_TREE_NETLIST", "TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET",
                             "TIS_ADVANCED_PARASITIC_DATA", "TIS_WOLMERKV_OSC_UTIL", "TIS_RE_MAP_NODE"})
        EXPECT_EQ(exported.count(name), 1u) << name;
    // Catches a record that neither list names. Exporting or hiding one more class changes this
    // total.
    EXPECT_EQ(exported.size(), 171u);
}
