/*
 * Checks which package pins are reported as unusable because a property of theirs differs between
 * the devices of a migration path. A test sets pin and pad items for three devices, runs the
 * migration op and compares the posted summaries with an exact list. Calls into the framework's
 * own reports are recorded and compared by name. The items, the messages and the recorded calls
 * are global, so they are cleared around every test.
 */
#include "fhulm_migration_op.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "halvardt_test.h"
#include "fsac_migration.h"
#include "marrickel_test.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace {

// A device of part 2 on a three-part migration path (parts 1, 2, 3: path index 1) with
// `pins` package pins, and the fit's environment.
class MigrationOpFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fmain_test_reset();
        fsac_clear_migration();
        // Starts before a test creates its op, so that everything the op posts is recorded.
        msg_test_start_capture();
    }
    void TearDown() override
    {
        msg_test_stop_capture();
        fsac_clear_migration();
        dmgr_test_reset();
        fmain_test_reset();
    }

    // Without a path the device simply has no migration information; pins, netlist and environment
    // are set up the same way in both cases.
    FITCC_ENV* install(int pins, bool with_path)
    {
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(47), static_cast<DEV_DEVICE_ENUM>(1), 2);
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        for (int pin = 0; pin < pins; ++pin)
            device.add_pin({pin});
        if (with_path) {
            device.create_migration_info();
            for (int part = 1; part <= 3; ++part)
                device.add_migratable_part(part);
        }
        dmgr_test_set_current_device(device.build());
        // Set even when the device has no path, so the test without one shows that the missing
        // device information, not a zero length, suppresses the pin report.
        fsac_set_migration_path_length(3);
        m_env_builder.set_netlist(m_netlist.get_netlist());
        return m_env_builder.install();
    }

    // Sets a pin's item on every device of the path; `changed` flips it on the last one.
    static void migration_item(bool pad, int pin, int item, bool value, bool changed = false)
    {
        // With value true and changed set, the three devices get true, true, false; with value
        // false they get false, false, true. Without changed they all agree.
        for (int index = 0; index < 3; ++index)
            fsac_set_migration_item(pad, index, pin, item, index == 2 && changed ? !value : value);
    }

    // (summary text, pin names) of what was posted, in order.
    static std::vector<std::pair<std::string, std::vector<std::string>>> migration_summaries()
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> summaries;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages()) {
            // A summary opens a new entry and the notes at depth 1 are attached to the latest one.
            // A note with no summary before it is dropped, as there is no entry to add it to.
            if (record.id == 165059 && record.depth == 0)
                summaries.push_back({record.text, {}});
            else if (record.id == 165060 && record.depth == 1 && !summaries.empty())
                summaries.back().second.push_back(record.text);
        }
        return summaries;
    }

    // No test adds atoms, since the reports depend on the device's pins and not on the design.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(47)};
    FITCC_TEST_ENV_BUILDER m_env_builder;
};

TEST_F(MigrationOpFixture, ListsChangingPinsByKindInTableOrder)
{
    FHULM_MIGRATION_OP op(install(9, true));
    // Each of the nine pins plays one scenario. All start as unchanged in the regular item, so
    // whatever is reported comes from the lines that follow.
    for (int pin = 0; pin < 9; ++pin) {
        migration_item(false, pin, 0, true);
        fsac_set_migration_pin_name(pin, "P" + std::to_string(pin));
    }
    migration_item(false, 0, 0, true, true);   // regular only, whatever its pads do
    migration_item(true, 0, 24, true, true);
    // One pin may appear under several kinds: P1 is expected in both the DQS and the DQ summary.
    migration_item(true, 1, 24, true, true);   // loses DQS and DQ
    migration_item(true, 1, 36, true, true);
    migration_item(true, 2, 40, true, true);   // RDN
    migration_item(true, 3, 72, true);         // differential: receiver changes
    migration_item(true, 3, 69, true, true);
    // Same change as on pin 3 but without item 72, so P4 must be missing from the whole expected
    // list.
    migration_item(true, 4, 69, true, true);   // not differential: receiver not checked
    migration_item(true, 5, 72, true);         // high speed receiver
    migration_item(true, 5, 69, true);
    migration_item(true, 5, 78, true, true);
    migration_item(true, 6, 72, true);         // high speed transmitter
    migration_item(true, 6, 70, true);
    migration_item(true, 6, 78, true, true);
    // Set up like pin 5 with item 13 changing as well; P7 is then listed under PLL feedback and
    // not as a high speed receiver.
    migration_item(true, 7, 72, true);         // high speed, but already a PLL feedback pin
    migration_item(true, 7, 69, true);
    migration_item(true, 7, 78, true, true);
    migration_item(true, 7, 13, true, true);
    migration_item(true, 8, 14, true, true);   // external clock output

    op.pre_ops();

    using SUMMARY = std::pair<std::string, std::vector<std::string>>;
    // The order is that of the kinds, not of the pins: P3 comes before P1, and P2 is last.
    const std::vector<SUMMARY> expected = {
        {"Selected device migration path cannot use 1 pins as regular I/Os", {"Pin P0"}},
        {"Selected device migration path cannot use 1 pins as differential receiver I/Os", {"Pin P3"}},
        {"Selected device migration path cannot use 1 pins as DQS I/Os", {"Pin P1"}},
        {"Selected device migration path cannot use 1 pins as DQ I/Os", {"Pin P1"}},
        {"Selected device migration path cannot use 1 pins as high speed differential receiver I/Os", {"Pin P5"}},
        {"Selected device migration path cannot use 1 pins as high speed differential transmitter I/Os",
         {"Pin P6"}},
        {"Selected device migration path cannot use 1 pins as PLL Feedback I/Os", {"Pin P7"}},
        {"Selected device migration path cannot use 1 pins as PLL External Output Clock I/Os", {"Pin P8"}},
        {"Selected device migration path cannot use 1 pins as RDN I/Os", {"Pin P2"}},
    };
    EXPECT_EQ(migration_summaries(), expected);
    // The framework reports must be called exactly once and in this order; the failure report is
    // absent because it belongs to post_ops().
    EXPECT_EQ(fmain_test_get_call_names(),
              (std::vector<std::string>{"FSAC_MIGRATION_OP::report_migration_not_selected",
                                        "FSAC_MIGRATION_OP::report_possible_migration_different_speed_grade",
                                        "FSAC_MIGRATION_OP::give_warning_on_pkg_dimension_mismatch"}));
}

TEST_F(MigrationOpFixture, CountsEveryPinOfAKind)
{
    FHULM_MIGRATION_OP op(install(3, true));
    // Here the item is false on the first two devices and true on the last, so gaining a property
    // counts as a change just as losing it does.
    for (int pin = 0; pin < 3; ++pin)
        migration_item(true, pin, 27, false, true);
    op.check_migration_pins();
    const auto summaries = migration_summaries();
    // Must hold before the first entry is read below.
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].first, "Selected device migration path cannot use 3 pins as nDQS I/Os");
    // No names were set in this test, so the pins appear under their default names.
    EXPECT_EQ(summaries[0].second, (std::vector<std::string>{"Pin PIN_0", "Pin PIN_1", "Pin PIN_2"}));
}

TEST_F(MigrationOpFixture, NoPathPostsOnlyTheFrameworkReports)
{
    FHULM_MIGRATION_OP op(install(2, false));
    // The pin really does differ between devices, so an empty result can only come from the
    // missing path.
    migration_item(false, 0, 0, true, true);
    op.pre_ops();
    EXPECT_TRUE(migration_summaries().empty());
    EXPECT_EQ(fmain_test_get_call_names().size(), 3u);

    // Forgets the three calls made by pre_ops(), so that the checks below see those of post_ops()
    // alone.
    fmain_test_reset();
    // With false nothing is called; the next call shows that true triggers the failure report.
    op.post_ops(false);
    EXPECT_TRUE(fmain_test_get_call_names().empty());
    op.post_ops(true);
    EXPECT_EQ(fmain_test_get_call_names(),
              (std::vector<std::string>{"FSAC_MIGRATION_OP::report_possible_migration_failure"}));
}

}  // namespace
