/*
 * Checks the initial state, then switching on and back off again.
 */
#include "tb2.h"

#include <gtest/gtest.h>

TEST(Tb2, OffUntilTheHostTurnsItOn)
{
    EXPECT_FALSE(tb2_is_enabled());
    tb2_set_enabled(true);
    EXPECT_TRUE(tb2_is_enabled());
    tb2_set_enabled(false);
    EXPECT_FALSE(tb2_is_enabled());
}
