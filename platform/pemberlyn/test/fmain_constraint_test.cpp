#include "fmain_constraint.h"

#include <gtest/gtest.h>

namespace {

const FMAIN_CONSTRAINT_SOURCE USER(0x2000);
const FMAIN_CONSTRAINT_SOURCE PLACER(0x20000000);

TEST(FmainLockedConstraint, DescribesAndContainsLocations)
{
    struct CASE
    {
        FMAIN_LOCKED_CONSTRAINT locked;
        const char* text;
        bool exact;
    };
    const CASE cases[] = {
        {FMAIN_LOCKED_CONSTRAINT(3, 7, 2), "X3_Y7_N2", true},
        {FMAIN_LOCKED_CONSTRAINT(3, 7), "X3_Y7", false},
        {FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 5, 6), "X1_Y2_TO_X5_Y6", false},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(c.locked.get_descriptive_string(), c.text);
        EXPECT_EQ(c.locked.is_specified_exactly(), c.exact) << c.text;
    }

    const FMAIN_LOCKED_CONSTRAINT region = FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 5, 6);
    EXPECT_TRUE(region.contains(FMAIN_LOCKED_CONSTRAINT(5, 6, 0)));
    EXPECT_FALSE(region.contains(FMAIN_LOCKED_CONSTRAINT(6, 6, 0)));
    EXPECT_TRUE(FMAIN_LOCKED_CONSTRAINT(3, 7).contains(FMAIN_LOCKED_CONSTRAINT(3, 7, 4)));
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT(3, 7, 1).contains(FMAIN_LOCKED_CONSTRAINT(3, 7, 4)));
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT(3, 7, 1).contains(region));
    // An open region (bounds of -1) takes any location.
    EXPECT_TRUE(FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1).contains(FMAIN_LOCKED_CONSTRAINT(9, 9, 9)));
}

TEST(FmainLocationConstraint, LastLockedConstraintIsEffective)
{
    FMAIN_LOCATION_CONSTRAINT constraint;
    EXPECT_TRUE(constraint.is_floating());
    EXPECT_EQ(constraint.get_descriptive_location_string(), "FLOATING");
    EXPECT_EQ(constraint.get_source().get_kind(), 0u);

    constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 9, 9), USER);
    constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(3, 7, 2), PLACER);
    EXPECT_TRUE(constraint.get_source().is_source(0x20000000));
    EXPECT_EQ(constraint.get_descriptive_location_string(), "X3_Y7_N2");
    ASSERT_NE(constraint.get_locked_constraint(USER), nullptr);
    EXPECT_TRUE(constraint.get_locked_constraint(USER)->is_region());
    EXPECT_EQ(constraint.get_locked_for_set(0x2000 | 0x10), constraint.get_locked_constraint(USER));
    EXPECT_EQ(constraint.get_locked_for_set(0x10), nullptr);

    // Setting a source again replaces its entry and makes it the effective one.
    constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(1, 1, 0), USER);
    EXPECT_TRUE(constraint.get_source().is_source(0x2000));
    constraint.remove_locked_constraint(USER);
    EXPECT_EQ(constraint.get_descriptive_location_string(), "X3_Y7_N2");
    EXPECT_FALSE(constraint.has_locked_constraint(USER));
}

TEST(FmainLocationConstraint, CheckKeepsToTheUserAssignment)
{
    const FMAIN_LOCATION_CONSTRAINT user(FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 4, 4), USER);
    FITCC_FAIL_REASON_ENUM reason = static_cast<FITCC_FAIL_REASON_ENUM>(0);
    EXPECT_TRUE(user.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(4, 4, 1), PLACER), PLACER,
                                      &reason, nullptr));
    EXPECT_EQ(static_cast<int>(reason), 0);
    EXPECT_FALSE(user.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(5, 4, 1), PLACER), PLACER,
                                       &reason, nullptr));
    EXPECT_NE(static_cast<int>(reason), 0);
    EXPECT_FALSE(user.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(5, 4, 1), PLACER), PLACER,
                                       nullptr, nullptr));
    // Without a user assignment every constraint is accepted.
    const FMAIN_LOCATION_CONSTRAINT placed(FMAIN_LOCKED_CONSTRAINT(1, 1, 1), PLACER);
    EXPECT_TRUE(placed.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(8, 8, 8), PLACER), PLACER,
                                        nullptr, nullptr));
}

}  // namespace
