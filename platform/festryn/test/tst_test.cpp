/*
 * Checks the mode flag and the value store, whose state outlasts a single test, so the
 * expectations before the first set need a process in which nothing has set them yet.
 */
#include "tst.h"

#include <gtest/gtest.h>

TEST(Tst, RegressionModeIsOffUntilSet)
{
    EXPECT_FALSE(tst_is_regtest_mode());
    tst_set_regtest_mode(true);
    EXPECT_TRUE(tst_is_regtest_mode());
}

TEST(Tst, ValuesAreKeptBySectionAndKeyExactly)
{
    std::string v = "untouched";
    EXPECT_FALSE(tst_get_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", v));
    EXPECT_EQ(v, "untouched");
    tst_set_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", "ON");
    // The same key in another section must not disturb ON.
    tst_set_value(std::string("Other"), std::string("FHULM_QX_DQ_PLACEMENT_OP"), std::string("OFF"));
    ASSERT_TRUE(tst_get_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", v));
    EXPECT_EQ(v, "ON");
    EXPECT_FALSE(tst_get_value("general section", "FHULM_QX_DQ_PLACEMENT_OP", v));
    EXPECT_FALSE(tst_get_value(nullptr, "FHULM_QX_DQ_PLACEMENT_OP", v));
    // Setting a key again replaces its value.
    tst_set_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", "later");
    ASSERT_TRUE(tst_get_value("General Section", "FHULM_QX_DQ_PLACEMENT_OP", v));
    EXPECT_EQ(v, "later");
}
