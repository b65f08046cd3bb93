/*
 * Checks the migration queries against a table of pin and pad items set up for a path of three
 * devices. The setters fill shared state outside the op, so they come before the queries, and
 * fsac_clear_migration() empties that state again at the end. The reporting calls are checked by
 * the names they leave in the call log.
 */
#include "halvardt_test.h"
#include "fsac_migration.h"
#include "marrickel_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

namespace {

TEST(FsacMigrationOp, ComparesItemsAlongThePath)
{
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(47));
    FITCC_TEST_ENV_BUILDER builder;
    builder.set_netlist(netlist.get_netlist());
    FSAC_MIGRATION_OP op(builder.install());

    fsac_set_migration_path_length(3);
    for (int index = 0; index < 3; ++index) {
        fsac_set_migration_item(false, index, 5, 0, true);         // a regular pin everywhere
        fsac_set_migration_item(true, index, 5, 24, index != 2);  // DQS but on the last device
    }
    fsac_set_migration_item(true, 1, 6, 36, true);                 // DQ only on the middle device
    fsac_set_migration_pin_name(5, "AB12");

    // `pad` picks the pad query or the pin query, and `same` is the answer expected from it.
    struct CASE
    {
        bool pad;
        int pin, index, item;
        bool same;
    };
    // Pad 5 has item 24 on devices 0 and 1 but not on 2, so the answer is "not the same" whether
    // asked from index 0 or from index 2.
    const CASE cases[] = {
        {false, 5, 0, 0, true}, {true, 5, 0, 24, false}, {true, 5, 2, 24, false}, {true, 6, 0, 36, false},
        {true, 7, 1, 36, true},  // absent everywhere: the same
        {true, 7, 3, 36, false},  // outside the path
    };
    for (const CASE& c : cases) {
        const bool same = c.pad ? op.check_if_pin_pad_bool_enum_same_after_merge(c.pin, c.index, c.item, false)
                                : op.check_if_pin_bool_enum_same_after_merge(c.pin, c.index, c.item, false);
        EXPECT_EQ(same, c.same) << c.pin << " " << c.index << " " << c.item;
    }
    EXPECT_TRUE(op.find_pin_pad_bool_enum(5, 1, 24, false));
    EXPECT_FALSE(op.find_pin_pad_bool_enum(5, 2, 24, false));
    // An index before the path finds nothing and raises no error.
    EXPECT_FALSE(op.find_pin_pad_bool_enum(5, -1, 24, false));
    EXPECT_EQ(op.find_pin_user_name(5), "AB12");
    // A pin without a stored name gets one made from its number.
    EXPECT_EQ(op.find_pin_user_name(6), "PIN_6");

    op.report_migration_not_selected();
    op.post_ops(true);
    EXPECT_EQ(fmain_test_get_call_names(),
              (std::vector<std::string>{"FSAC_MIGRATION_OP::report_migration_not_selected", "FSAC_MIGRATION_OP::post_ops"}));
    fsac_clear_migration();
    // The first case's query, true before, now answers false, as it does for an index outside the
    // path.
    EXPECT_FALSE(op.check_if_pin_bool_enum_same_after_merge(5, 0, 0, false));
    fmain_test_reset();
}

}  // namespace
