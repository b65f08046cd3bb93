/*
 * Checks how placement locks are described, nested and ranked. The first test works on single
 * FMAIN_LOCKED_CONSTRAINT values: their text, their exactness and which locations they contain.
 * The next two fill an FMAIN_LOCATION_CONSTRAINT with one lock per source and follow which lock is
 * effective as sources are set again, removed, copied, moved and merged. The last test passes a
 * proposed constraint to one that holds a user lock and reads back the verdict and the failure
 * reason.
 */
#include "fmain_constraint.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Source kinds are single bits, so several can be OR-ed into the mask that get_locked_for_set
// takes.
const FMAIN_CONSTRAINT_SOURCE USER(0x2000);
const FMAIN_CONSTRAINT_SOURCE PLACER(0x20000000);

TEST(FmainLockedConstraint, DescribesAndContainsLocations)
{
    struct CASE
    {
        FMAIN_LOCKED_CONSTRAINT locked;
        const char* text;
        // True only for the case that gives all three coordinates; a missing N or a region leaves
        // a choice open.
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
    // Upper bounds are inclusive: (5, 6) is the far corner and is taken, while x = 6 is one past
    // it.
    EXPECT_TRUE(region.contains(FMAIN_LOCKED_CONSTRAINT(5, 6, 0)));
    EXPECT_FALSE(region.contains(FMAIN_LOCKED_CONSTRAINT(6, 6, 0)));
    // A lock without an N takes any N at its X and Y, but N1 does not take N4.
    EXPECT_TRUE(FMAIN_LOCKED_CONSTRAINT(3, 7).contains(FMAIN_LOCKED_CONSTRAINT(3, 7, 4)));
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT(3, 7, 1).contains(FMAIN_LOCKED_CONSTRAINT(3, 7, 4)));
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT(3, 7, 1).contains(region));
    // An open region (bounds of -1) takes any location.
    EXPECT_TRUE(FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1).contains(FMAIN_LOCKED_CONSTRAINT(9, 9, 9)));
    // Other negative bounds hold: such a region takes no location of a grid.
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT::make_region(3, 3, -5, -5).contains(FMAIN_LOCKED_CONSTRAINT(4, 4, 0)));
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT(-3, -4, 0).contains(FMAIN_LOCKED_CONSTRAINT(9, 9, 0)));
    // Read as plain numbers, -2 to 5 would enclose (1, 1), yet the region must still reject it.
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT::make_region(-2, -2, 5, 5).contains(FMAIN_LOCKED_CONSTRAINT(1, 1, 4)));
    // Only a region with all four bounds at -1 is open here; the single -5 is enough to make this
    // one reject the location.
    EXPECT_FALSE(FMAIN_LOCKED_CONSTRAINT::make_region(-1, -5, -1, -1).contains(FMAIN_LOCKED_CONSTRAINT(1, 1, 4)));
}

TEST(FmainLocationConstraint, LastLockedConstraintIsEffective)
{
    FMAIN_LOCATION_CONSTRAINT constraint;
    EXPECT_TRUE(constraint.is_floating());
    EXPECT_EQ(constraint.get_descriptive_location_string(), "FLOATING");
    // With no entry there is no effective source, which reads as kind 0.
    EXPECT_EQ(constraint.get_source().get_kind(), 0u);

    constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 9, 9), USER);
    // The second source becomes effective, but the USER region stays stored beside it and can
    // still be looked up.
    constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(3, 7, 2), PLACER);
    EXPECT_TRUE(constraint.get_source().is_source(0x20000000));
    EXPECT_EQ(constraint.get_descriptive_location_string(), "X3_Y7_N2");
    // A fatal assertion, because the next line dereferences the pointer.
    ASSERT_NE(constraint.get_locked_constraint(USER), nullptr);
    EXPECT_TRUE(constraint.get_locked_constraint(USER)->is_region());
    // The mask also names 0x10, which holds no entry, so the lookup must find the USER one;
    // comparing pointers shows that it is the same stored entry.
    EXPECT_EQ(constraint.get_locked_for_set(0x2000 | 0x10), constraint.get_locked_constraint(USER));
    EXPECT_EQ(constraint.get_locked_for_set(0x10), nullptr);

    // Setting a source again replaces its entry and makes it the effective one.
    constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(1, 1, 0), USER);
    EXPECT_TRUE(constraint.get_source().is_source(0x2000));
    // Removing the effective entry falls back to the one set before it, here the PLACER lock.
    constraint.remove_locked_constraint(USER);
    EXPECT_EQ(constraint.get_descriptive_location_string(), "X3_Y7_N2");
    EXPECT_FALSE(constraint.has_locked_constraint(USER));
}

TEST(FmainLocationConstraint, ManySourcesKeepTheirOrderThroughRemovalsAndCopies)
{
    // Source kinds[i] is locked at (i, i, 0), so the x read back later tells which source an entry
    // came from.
    const unsigned kinds[] = {0x1, 0x2, 0x4, 0x8, 0x10};
    FMAIN_LOCATION_CONSTRAINT constraint;
    for (int i = 0; i < 5; ++i)
        constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(i, i, 0), FMAIN_CONSTRAINT_SOURCE(kinds[i]));
    const FMAIN_LOCATION_CONSTRAINT all = constraint;
    EXPECT_EQ(all, constraint);
    // Runs once with five entries and once with a single one. The loop variable is a value, not a
    // reference, because the body moves from it.
    for (FMAIN_LOCATION_CONSTRAINT from : {all, FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(1, 1), USER)}) {
        const FMAIN_LOCATION_CONSTRAINT copy = from;
        const FMAIN_LOCATION_CONSTRAINT moved = std::move(from);
        EXPECT_EQ(moved, copy);
        EXPECT_TRUE(from.is_floating());  // NOLINT(bugprone-use-after-move): left empty, not garbage
    }
    EXPECT_EQ(constraint.get_descriptive_location_string(), "X4_Y4_N0");
    // The mask picks the sources at x = 0 and x = 2, and the one set later wins.
    EXPECT_EQ(constraint.get_locked_for_set(0x1 | 0x4)->get_x(), 2);

    // Drop down to one entry, then back up: each remaining source keeps its own location and
    // the newest remaining one stays effective.
    const struct
    {
        unsigned removed;
        const char* effective;
    } steps[] = {{0x10, "X3_Y3_N0"}, {0x1, "X3_Y3_N0"}, {0x8, "X2_Y2_N0"}, {0x4, "X1_Y1_N0"}};
    // Mirrors the sources that should remain, as a mask: 0x1f, then 0x0f, 0x0e, 0x06 and 0x02
    // after the four steps.
    unsigned held = 0x1f;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.effective);
        constraint.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(step.removed));
        held &= ~step.removed;
        EXPECT_EQ(constraint.get_descriptive_location_string(), step.effective);
        for (int i = 0; i < 5; ++i) {
            const FMAIN_LOCKED_CONSTRAINT* locked = constraint.get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(kinds[i]));
            // Presence is checked for each source after each step, so an entry lost or left behind
            // shows even when it is not the effective one.
            ASSERT_EQ(locked != nullptr, (held & kinds[i]) != 0) << i;
            if (locked != nullptr) {
                EXPECT_EQ(locked->get_x(), i);
            }
        }
    }
    // Grows again from the single entry left (0x2), then shrinks back to it.
    constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(7, 7, 0), FMAIN_CONSTRAINT_SOURCE(0x1));
    EXPECT_EQ(constraint.get_descriptive_location_string(), "X7_Y7_N0");
    constraint.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x1));
    EXPECT_NE(constraint, all);
    FMAIN_LOCATION_CONSTRAINT rebuilt;
    // Merging into an empty constraint must carry over the order as well as the entries.
    rebuilt.merge(all);
    EXPECT_EQ(rebuilt, all);
    // Reaches the lone 0x2 entry by another order of removals; equality must depend on what is
    // held, not on the path there.
    for (const unsigned kind : {0x1u, 0x4u, 0x8u, 0x10u})
        rebuilt.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(kind));
    EXPECT_EQ(rebuilt, constraint);
    rebuilt.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x2));
    EXPECT_TRUE(rebuilt.is_floating());
    EXPECT_EQ(rebuilt, FMAIN_LOCATION_CONSTRAINT());
}

TEST(FmainLocationConstraint, CheckKeepsToTheUserAssignment)
{
    const FMAIN_LOCATION_CONSTRAINT user(FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 4, 4), USER);
    // Preset to 0 so that the accepted check can be seen to leave it alone and the refused one to
    // change it.
    FITCC_FAIL_REASON_ENUM reason = static_cast<FITCC_FAIL_REASON_ENUM>(0);
    EXPECT_TRUE(user.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(4, 4, 1), PLACER), PLACER,
                                      &reason, nullptr));
    EXPECT_EQ(static_cast<int>(reason), 0);
    // x = 5 lies just outside the user region, which ends at 4.
    EXPECT_FALSE(user.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(5, 4, 1), PLACER), PLACER,
                                       &reason, nullptr));
    EXPECT_NE(static_cast<int>(reason), 0);
    // The reason pointer may be null; the verdict is the same.
    EXPECT_FALSE(user.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(5, 4, 1), PLACER), PLACER,
                                       nullptr, nullptr));
    // Without a user assignment every constraint is accepted.
    const FMAIN_LOCATION_CONSTRAINT placed(FMAIN_LOCKED_CONSTRAINT(1, 1, 1), PLACER);
    EXPECT_TRUE(placed.check_constraint(FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(8, 8, 8), PLACER), PLACER,
                                        nullptr, nullptr));
}

}  // namespace
