/*
 * Checks lookups against known rows, then walks the table by index to test rules that each row
 * must keep, so a new row is covered without editing the second test.
 */
#include "gfpdb.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(StanwixelGfpdb, LookupsByName)
{
    GFPDB_QSPI_MGR mgr;
    EXPECT_TRUE(mgr.device_exist_in_db("mt25qu01g", true));
    EXPECT_FALSE(mgr.device_exist_in_db("mt25qu01g", false));
    // One letter short of a stored name: a prefix must not match.
    EXPECT_FALSE(mgr.device_exist_in_db("MT25QU01", true));
    EXPECT_FALSE(mgr.device_exist_in_db("", true));
    EXPECT_TRUE(mgr.device_is_legacy("N25Q128", true));
    EXPECT_FALSE(mgr.device_is_legacy("MT25QU512", true));
    EXPECT_FALSE(mgr.device_is_legacy("NOSUCHFLASH", true));
    EXPECT_EQ(mgr.get_flash("NOSUCHFLASH", true), nullptr);

    const GFPDB_QSPI_FLASH* f = mgr.get_flash("MT25QU02G", false);
    ASSERT_NE(f, nullptr);
    // 2048 megabits / 8 = 256 MiB.
    EXPECT_EQ(f->get_density_in_bytes(), 256ull * 1024 * 1024);
    EXPECT_EQ(f->get_total_die(), 4u);
    EXPECT_EQ(f->get_dummy_clock_cycle(), 8u);
    EXPECT_EQ(f->get_dummy_clock_cycle_x4(), 10u);
}

TEST(StanwixelGfpdb, TemplatesEndInAGenericFlow)
{
    // Following templates through the database always ends (no cycles) in a name that is
    // not a database flash; the dummy clocks fit the 4-bit fields they are written to.
    GFPDB_QSPI_MGR mgr;
    std::set<std::string> names;
    for (unsigned i = 0; i < mgr.get_n_flashes(); ++i) {
        const GFPDB_QSPI_FLASH* f = mgr.get_flash(i);
        // insert() reports false for a repeated name, whose later row a lookup by name would never
        // reach.
        EXPECT_TRUE(names.insert(f->get_name()).second) << f->get_name();
        EXPECT_LT(f->get_dummy_clock_cycle(), 16u);
        EXPECT_LT(f->get_dummy_clock_cycle_x4(), 16u);
        EXPECT_GT(f->get_total_die(), 0u);
        std::string t = f->get_prog_flow_template();
        int steps = 0;
        // MT25QU02G goes to MT25QU01G, then MT25QU512, then "Micron", which is no flash: three
        // steps. The limit of 16 stops a cycle from looping forever and makes the check after the
        // loop fail.
        while (mgr.device_exist_in_db(t, false) && steps < 16) {
            t = mgr.get_flash(t, false)->get_prog_flow_template();
            ++steps;
        }
        EXPECT_LT(steps, 16) << f->get_name();
        EXPECT_TRUE(t == "Micron" || t == "Generic") << f->get_name();
    }
    // One past the last index gives null.
    EXPECT_EQ(mgr.get_flash(mgr.get_n_flashes()), nullptr);
    EXPECT_EQ(mgr.get_flash("MT25QL02G", false)->get_prog_flow_template(), "MT25QL01G");
}

}  // namespace
