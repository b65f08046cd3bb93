/*
 * Builds small netlists of I/O pads with DQ group assignments, runs the group checks of the
 * placement op on them, and compares the returned verdict with the messages posted. The shared
 * fixture sets the order: pins, assignments and device data come first, then install() builds the
 * groups and the messenger, and only then can a check run. Values held on a pad, such as its I/O
 * standard or delay setting, are written after install and before the check. Table-driven tests
 * make a new fixture for each row, so neither assignments nor messages carry over from one row to
 * the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "dtm_test.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_test_fit.h"
#include "fitcc_msgr.h"

namespace
{
// A fit of I/O pads with DQ_GROUP assignments; the groups are built on install.
class FhulmDqCheckFit
{
public:
    // The assignment state lives outside this object, so it is reset here as well as in the
    // destructor. A test therefore starts without assignments left by an earlier one, and leaves
    // none behind.
    FhulmDqCheckFit()
    {
        acf_test_reset();
        acf_test_set_project_open(true);
    }
    ~FhulmDqCheckFit() { acf_test_reset(); }

    // Call before install(). The output terminal 114 is added here because the DDIO input test
    // later connects it to an input buffer.
    CDB_ATOM_NODE* pin(const std::string& name)
    {
        CDB_ATOM_NODE* pad = m_fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        CDB_TEST_NETLIST_BUILDER::add_oterm(pad, static_cast<DB_OUTPUT_PORT_TYPE>(114));
        return pad;
    }
    // A DQS pin and its DQ pins, one per value.
    int group(const std::string& dqs, const std::vector<int>& values)
    {
        // The DQS pad is created first and its DQ pads directly after it. The I/O standard test
        // depends on this order: it addresses the DQ pins as dqs + 1 and dqs + 2.
        const int id = pin(dqs)->get_id();
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // Tests search message texts for these names; the second pin of group "dqs" is
            // "dqs_dq1".
            const std::string dq = dqs + "_dq" + std::to_string(i);
            pin(dq);
            acf_test_add_assignment_from(949, dqs, dq, std::to_string(values[i]));
        }
        // The DQS atom id is the handle by which the checks are told which group to look at.
        return id;
    }
    void install()
    {
        // The order matters: the groups are built from the assignments present at this moment, so
        // one added later would not be in them, and the messenger needs the environment that the
        // first call returns.
        m_env = m_fit.install();
        m_op.build_dq_groups();
        m_msgr = std::make_unique<FITCC_MSGR>(m_env);
    }

    // Members are destroyed in reverse order, so the messenger goes away before the fit whose
    // environment it was given.
    FHULM_TEST_FIT m_fit;
    FITCC_ENV* m_env = nullptr;
    FHULM_DQ_PLACEMENT_OP m_op;
    std::unique_ptr<FITCC_MSGR> m_msgr;
};

// The top messages' texts and their sub-message counts.
std::vector<std::pair<std::string, std::size_t>> fhulm_dq_check_summary(const FITCC_MSGR& msgr)
{
    // Only top-level messages are counted here. Sub-messages nested deeper have to be read from
    // the message itself.
    std::vector<std::pair<std::string, std::size_t>> summary;
    for (const MSG_POST* message : msgr.get_messages())
        summary.emplace_back(message->get_text(), message->get_sub_msgs().size());
    return summary;
}

// Runs three checks with the same signature through one table by storing a pointer to the member
// function in each row.
TEST(FhulmDqGroupChecks, ValuesWidthsAndCommonValueOfOneGroup)
{
    using CHECK = bool (FHULM_DQ_PLACEMENT_OP::*)(int, FITCC_MSGR*) const;
    struct CASE
    {
        const char* name;
        std::vector<int> values;
        CHECK check;
        bool passes;
        // Number of sub-messages expected under the single top message; it is not looked at when
        // the row passes.
        std::size_t subs;
    };
    // Parentheses are needed here: they give ten elements of value 9, where braces would give the
    // two elements 10 and 9.
    const std::vector<int> nine_x10(10, 9);
    const std::vector<int> nine_x11(11, 9);
    // The failing rows show what gets listed. {4, 4, 9} lists only the two pins with the
    // unsupported value 4, while a group of 11 pins that is too wide lists all 11, and {18, 9, 18}
    // lists all three pins, including those that agree. Ten pins of value 9 are still accepted,
    // and the width check also lets twelve pins of value 4 pass, leaving that value to the
    // supported-values check.
    const CASE cases[] = {
        {"supported", {9, 9}, &FHULM_DQ_PLACEMENT_OP::check_supported_dq_group_values, true, 0},
        {"value 4", {4, 4, 9}, &FHULM_DQ_PLACEMENT_OP::check_supported_dq_group_values, false, 2},
        {"width of value 4", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, &FHULM_DQ_PLACEMENT_OP::check_bus_width, true,
         0},
        {"x9 of 10", nine_x10, &FHULM_DQ_PLACEMENT_OP::check_bus_width, true, 0},
        {"x9 of 11", nine_x11, &FHULM_DQ_PLACEMENT_OP::check_bus_width, false, 11},
        {"common", {18, 18}, &FHULM_DQ_PLACEMENT_OP::check_common_dq_group_value, true, 0},
        {"mixed", {18, 9, 18}, &FHULM_DQ_PLACEMENT_OP::check_common_dq_group_value, false, 3},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqCheckFit fit;
        const int dqs = fit.group("dqs", c.values);
        fit.install();
        EXPECT_EQ((fit.m_op.*c.check)(dqs, fit.m_msgr.get()), c.passes);
        const auto summary = fhulm_dq_check_summary(*fit.m_msgr);
        if (c.passes)
        {
            EXPECT_TRUE(summary.empty());
            continue;
        }
        // Fatal on purpose: the next line indexes the first entry, which must exist.
        ASSERT_EQ(summary.size(), 1u);
        EXPECT_EQ(summary[0].second, c.subs);
    }
}

// Walks the three message levels: the warning for the group, one entry for each bad pin, and below
// it the supported values.
TEST(FhulmDqGroupChecks, UnsupportedValuesListTheSupportedOnes)
{
    FhulmDqCheckFit fit;
    const int dqs = fit.group("dqs", {9, 4});
    fit.install();
    EXPECT_FALSE(fit.m_op.check_supported_dq_group_values(dqs, fit.m_msgr.get()));
    ASSERT_EQ(fit.m_msgr->get_messages().size(), 1u);
    const MSG_POST* top = fit.m_msgr->get_messages()[0];
    // Of the values 9 and 4 only the second is unsupported, so a single pin is listed, and it must
    // be dqs_dq1.
    ASSERT_EQ(top->get_sub_msgs().size(), 1u);
    const MSG_POST* value = top->get_sub_msgs()[0];
    EXPECT_NE(value->get_text().find("dqs_dq1"), std::string::npos) << value->get_text();
    ASSERT_EQ(value->get_sub_msgs().size(), 3u);
    EXPECT_NE(value->get_sub_msgs()[2]->get_text().find("36"), std::string::npos);
    // The warning is tied to the DQS atom alone, not to the DQ pin that has the bad value.
    EXPECT_EQ(fit.m_msgr->get_atom_ids(top), std::vector<int>{dqs});
}

// A DQ pin may use the other class of the same standard for SSTL-2 and 1.8-V HSTL, in the
// directions listed, but not for SSTL-15. An equal class does not help when the standard itself
// differs, as with SSTL-2 and SSTL-18.
TEST(FhulmDqGroupChecks, DqPinsTakeTheDqsStandardOrItsOtherClass)
{
    struct
    {
        const char* dqs;
        const char* dq;
        bool passes;
    } const cases[] = {
        {"SSTL-2 Class I", "SSTL-2 Class II", true},
        {"SSTL-2 Class II", "SSTL-2 Class I", true},
        {"1.8-V HSTL Class II", "1.8-V HSTL Class I", true},
        {"SSTL-15 Class I", "SSTL-15 Class II", false},
        {"SSTL-2 Class I", "SSTL-18 Class I", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.dqs) + " / " + c.dq);
        FhulmDqCheckFit fit;
        const int dqs = fit.group("dqs", {9, 9});
        fit.install();
        // An ASSERT inside the lambda returns from the lambda only. A failed lookup is recorded,
        // but the test body goes on to the following lines.
        auto set_standard = [&](int atom_id, const char* name) {
            ASSERT_TRUE(dstr_exists_dev_io_standard_enum_by_string(name)) << name;
            ASSERT_TRUE(cga_current_interface()->set_enum_data(fit.m_op.get_io_pad(atom_id), CGA_ENUM_IO_STANDARD,
                                                               dstr_get_dev_io_standard_enum_by_string(name)));
        };
        // The first DQ pin gets the standard of the DQS, so the verdict depends on the second DQ
        // pin alone. A check that stopped after the first DQ pin would miss the failing rows.
        set_standard(dqs, c.dqs);
        set_standard(dqs + 1, c.dqs);
        set_standard(dqs + 2, c.dq);
        EXPECT_EQ(fit.m_op.check_common_io_standard(dqs, fit.m_msgr.get()), c.passes);
        const auto summary = fhulm_dq_check_summary(*fit.m_msgr);
        ASSERT_EQ(summary.size(), c.passes ? 0u : 1u);
        if (!c.passes)
        {
            // The DQS pin, then every DQ pin, each with its standard.
            const MSG_POST* top = fit.m_msgr->get_messages()[0];
            ASSERT_EQ(top->get_sub_msgs().size(), 3u);
            // Index 2 is the second DQ pin, the one given the differing standard.
            EXPECT_NE(top->get_sub_msgs()[2]->get_text().find(c.dq), std::string::npos);
        }
    }
}

// The delay table gives 0, 100, 200 and 300 for settings 0 to 3. A request of 190 ps is 10 away
// from setting 2 and 90 from setting 1, so 2 is chosen; 500 ps lies beyond the last entry and is
// reported.
TEST(FhulmDqGroupChecks, DqsDelayTakesTheClosestSettingOrReportsWhyNot)
{
    struct
    {
        const char* delay;  // null: no assignment
        bool user_setting;
        unsigned setting;  // the user's, then the expected one
        bool passes;
        std::vector<std::string> tops;
        // Setting found on the pad after the check. With 190 ps and a user setting of 1 the check
        // fails, yet the pad ends up with 2; when the delay is out of range the earlier setting
        // stays, as the last row shows with 3.
        unsigned chosen;
    } const cases[] = {
        {nullptr, false, 0, true, {}, 0},
        {"150 ps", false, 0, true, {}, 1},  // halfway: the lower setting
        {"190 ps", false, 0, true, {}, 2},
        {"190 ps", true, 2, true, {}, 2},
        {"190 ps", true, 1, false, {"already been assigned"}, 2},
        {"500 ps", false, 0, false, {"out of range"}, 0},
        {"fast", false, 0, false, {"out of range"}, 0},
        {"99999999999 ps", false, 0, false, {"out of range"}, 0},
        {"500 ps", true, 3, false, {"already been assigned", "out of range"}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.delay == nullptr ? "(none)" : c.delay) + (c.user_setting ? " user" : ""));
        FhulmDqCheckFit fit;
        DEV_TEST_DEVICE_BUILDER& device = fit.m_fit.device_builder();
        // These two values bound the settings at 0 and 3, matching the four table entries added
        // below.
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(54), 0);
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(55), 3);
        DTM_TEST_TREE_BUILDER timing;
        for (int setting = 0; setting <= 3; ++setting)
            timing.value(103, {setting, 111}, 100 * setting);
        const int dqs = fit.group("dqs", {9});
        if (c.delay != nullptr)
            acf_test_add_assignment(356, "dqs", c.delay);
        fit.install();
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, timing.take());
        CDB_ATOM_NODE* pad = fit.m_op.get_io_pad(dqs);
        // The flag and the setting are seeded before the check because it both reads them, to
        // detect a conflict with the user's choice, and may overwrite the setting.
        ASSERT_TRUE(cga_current_interface()->set_bool_data(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, c.user_setting));
        ASSERT_TRUE(cga_current_interface()->set_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, c.setting));

        EXPECT_EQ(fit.m_op.check_dqs_delay(dqs, fit.m_msgr.get()), c.passes);
        // No row expects 99, so a read that left the variable untouched would show up as a
        // mismatch.
        unsigned chosen = 99;
        ASSERT_TRUE(cga_current_interface()->get_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &chosen));
        EXPECT_EQ(chosen, c.chosen);
        const std::vector<MSG_POST*>& messages = fit.m_msgr->get_messages();
        // Must hold before the loop, which uses the message index to pick the expected text. It
        // also fixes the order: the conflict comes before the range message.
        ASSERT_EQ(messages.size(), c.tops.size());
        for (std::size_t i = 0; i < messages.size(); ++i)
        {
            EXPECT_NE(messages[i]->get_text().find(c.tops[i]), std::string::npos)
                << messages[i]->get_text();
            EXPECT_EQ(messages[i]->get_sub_msgs().size(), 2u);
        }
    }
}

// A device of x9 groups of the given sizes: group k has its DQS pad at 100 * (k + 1) and its DQ
// pads after it; every pad's gid is its id, and the die knows each gid at (gid, 1, 0).
void fhulm_dq_add_device_groups(DEV_TEST_DEVICE_BUILDER& device, const std::vector<int>& sizes)
{
    // Call before install(). Sizes {8, 9} give pads 100 to 108 and 200 to 209. A size must stay
    // below 100, or the DQ pads of one group would run into the DQS pad of the next.
    device.create_pad_info();
    device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
    auto add_pad = [&](int pad) {
        device.add_pad(pad);
        device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(0), pad);
        device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(0), true);
        device.add_die_site(static_cast<unsigned>(pad), static_cast<DEV_ELEMENT_ENUM>(1), "PIN",
                            {{static_cast<DEV_LOCATION_ENUM>(13), pad},
                             {static_cast<DEV_LOCATION_ENUM>(14), 1},
                             {static_cast<DEV_LOCATION_ENUM>(15), 0}});
    };
    for (std::size_t k = 0; k < sizes.size(); ++k)
    {
        const int dqs_pad = 100 * static_cast<int>(k + 1);
        add_pad(dqs_pad);
        for (int i = 1; i <= sizes[k]; ++i)
        {
            add_pad(dqs_pad + i);
            // Only DQ pads get a package pin. The DQS pad has none and is known to its group
            // through the pad number stored on each DQ pin below.
            const int pin = device.add_pin("PIN_" + std::to_string(dqs_pad + i), {dqs_pad + i});
            device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
            // This link is what makes the pin a member of the group: it holds the number of the
            // DQS pad, for example 200 for pins 201 to 209.
            device.set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(5), dqs_pad);
        }
    }
}

// Design groups need not match device groups in order: sizes 9 and 8 fit a device with 8 and 9,
// although pairing them first to first would fail. Equal counts are not enough either, since three
// groups of 5 do not fit three groups of 4. The failing rows list design plus device groups, such
// as 3 + 2 = 5.
TEST(FhulmDqGroupChecks, DeviceGroupsMustHoldTheDesignGroups)
{
    struct
    {
        const char* name;
        std::vector<int> design;
        std::vector<int> device;
        std::string top;  // empty: the mode passes
        std::size_t subs;
    } const cases[] = {
        {"9 and 8 against 8 and 9", {9, 8}, {8, 9}, "", 0},
        {"3 against 3 too small", {5, 5, 5}, {4, 4, 4}, "Although there are 3 x9 DQ groups", 6},
        {"3 against 2", {2, 2, 2}, {4, 4}, "There are 3 x9 DQ groups in the design, but only 2 x9", 5},
        {"none in the device", {2}, {}, "There are 1 x9 DQ groups in the design, but only 0 x9", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqCheckFit fit;
        // The device has to be complete before install() runs below.
        fhulm_dq_add_device_groups(fit.m_fit.device_builder(), c.device);
        for (std::size_t k = 0; k < c.design.size(); ++k)
            fit.group("dqs" + std::to_string(k), std::vector<int>(static_cast<std::size_t>(c.design[k]), 9));
        fit.install();
        EXPECT_EQ(fit.m_op.check_device_supports_dq_groups(fit.m_msgr.get()), c.top.empty());
        const auto summary = fhulm_dq_check_summary(*fit.m_msgr);
        ASSERT_EQ(summary.size(), c.top.empty() ? 0u : 1u);
        if (c.top.empty())
            continue;
        EXPECT_NE(summary[0].first.find(c.top), std::string::npos) << summary[0].first;
        // Every design group, then every device group, each with its pins.
        EXPECT_EQ(summary[0].second, c.subs);
        // Device groups come last in the list, so the final entry belongs to the last device
        // group, or to the last design group if the device has none. Its entries count the DQ pins
        // without the DQS.
        const MSG_POST* last = fit.m_msgr->get_messages()[0]->get_sub_msgs().back();
        EXPECT_EQ(last->get_sub_msgs().size(),
                  static_cast<std::size_t>(c.device.empty() ? c.design.back() : c.device.back()));
    }
}

// Sharing is reported from the earlier group only. p2 belongs to a and b and is reported for a; p3
// belongs to b and c and is reported for b, so c passes although it shares a pin. p1 appears twice
// in a with different values, which is not sharing between groups.
TEST(FhulmDqGroupChecks, EveryPinOfTwoGroupsIsReportedOnceAtItsFirstGroup)
{
    FhulmDqCheckFit fit;
    // The pins are created singly because group() makes new DQ pins for each DQS and could not let
    // two groups share one.
    const int a = fit.pin("dqs_a")->get_id();
    const int b = fit.pin("dqs_b")->get_id();
    const int c = fit.pin("dqs_c")->get_id();
    fit.pin("p1");
    fit.pin("p2");
    fit.pin("p3");
    acf_test_add_assignment_from(949, "dqs_a", "p1", "9");
    acf_test_add_assignment_from(949, "dqs_a", "p1", "9");  // again: one entry
    acf_test_add_assignment_from(949, "dqs_a", "p1", "18");  // another value, still its one group
    acf_test_add_assignment_from(949, "dqs_a", "p2", "9");
    acf_test_add_assignment_from(949, "dqs_b", "p2", "9");
    acf_test_add_assignment_from(949, "dqs_b", "p3", "9");  // shared by the second and third groups
    acf_test_add_assignment_from(949, "dqs_c", "p3", "9");
    fit.install();

    struct
    {
        int dqs;
        bool passes;
        const char* reported_pin;
    } const cases[] = {{a, false, "p2"}, {b, false, "p3"}, {c, true, nullptr}};
    // The repeated assignment takes no place of its own: p1 with each value, p2.
    EXPECT_EQ(fit.m_op.get_dq_group_map().find(static_cast<std::uint32_t>(a))->size(), 3u);
    for (const auto& expected : cases)
    {
        SCOPED_TRACE(expected.dqs);
        // One fit serves all three checks here, so messages from the previous group must be
        // removed before counting.
        fit.m_msgr->clear();
        EXPECT_EQ(fit.m_op.check_duplicate_dq_group_assignments(expected.dqs, fit.m_msgr.get()), expected.passes);
        const auto summary = fhulm_dq_check_summary(*fit.m_msgr);
        if (expected.reported_pin == nullptr)
        {
            EXPECT_TRUE(summary.empty());
            continue;
        }
        ASSERT_EQ(summary.size(), 1u);
        EXPECT_NE(summary[0].first.find(expected.reported_pin), std::string::npos) << summary[0].first;
        EXPECT_EQ(summary[0].second, 2u);  // one per membership
    }
}

// The text may be a frequency or a period: 200 MHz and 5 ns describe the same clock, and both are
// accepted.
TEST(FhulmDqGroupChecks, DqsFrequencyMustBeAssignedAndReadable)
{
    struct
    {
        const char* text;  // null: no assignment
        bool passes;
    } const cases[] = {{nullptr, false}, {"", false}, {"fast", false}, {"200 MHz", true}, {"5 ns", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text == nullptr ? "(none)" : c.text);
        FhulmDqCheckFit fit;
        const int dqs = fit.group("dqs", {9});
        if (c.text != nullptr)
            acf_test_add_assignment(354, "dqs", c.text);
        fit.install();
        EXPECT_EQ(fit.m_op.check_dqs_frequency_assigned(dqs, fit.m_msgr.get()), c.passes);
        EXPECT_EQ(fit.m_msgr->is_empty(), c.passes);
        // The period getter must agree with the check: it returns the illegal-delay marker exactly
        // in the rows where the check fails.
        EXPECT_EQ(fit.m_op.get_dqs_frequency_period(dqs) != BIG_ILLEGAL_TSM_DELAY, c.passes);
    }
}

// DDIO input registers: each DQ pin's pad feeds an input buffer whose data output feeds a
// positive-edge and (optionally) a negative-edge register.
struct FhulmDdioPinCase
{
    // Clock numbers index the clock list built in the test, so 0 and 1 are the usable values
    // besides -1.
    int pos_clock;  // -1: no positive-edge register
    int neg_clock;  // -1: no negative-edge register
    int pos_fanouts;
    int neg_fanouts;
};

// Pins are compared only when the first pin has both registers: in the second and third rows one
// of them is absent, and both checks pass although clocks and fan-outs differ. Otherwise the two
// edges must also share one clock, so positive on clock 0 and negative on clock 1 fails even if
// every pin does the same. A failing warning lists all registers, 2 pins x 2 edges = 4, not just
// the deviating one.
TEST(FhulmDqGroupChecks, DdioInputRegistersShareClocksAndFanOuts)
{
    struct CASE
    {
        const char* name;
        std::vector<FhulmDdioPinCase> pins;
        bool common_clock;
        bool common_fanout;
        std::size_t listed;  // registers listed under a failing warning
    };
    const CASE cases[] = {
        {"alike", {{0, 0, 4, 4}, {0, 0, 4, 4}}, true, true, 0},
        {"first pin only negative", {{-1, 0, 0, 4}, {0, 1, 4, 3}}, true, true, 0},
        {"reference without negative", {{0, -1, 4, 0}, {1, 0, 2, 3}}, true, true, 0},
        {"edges apart", {{0, 1, 4, 4}, {0, 1, 4, 4}}, false, true, 4},
        {"one pin apart", {{0, 0, 4, 4}, {1, 0, 4, 3}}, false, false, 4},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqCheckFit fit;
        // The environment gets a raw pointer that this test frees at the end of each row.
        fit.m_fit.env_builder().set_cut_atom_io(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14)));
        std::vector<CDB_ATOM_NODE*> clocks = {fit.m_fit.add_comb("clk0"), fit.m_fit.add_comb("clk1")};
        const int dqs = fit.pin("dqs")->get_id();
        for (std::size_t i = 0; i < c.pins.size(); ++i)
        {
            const std::string name = "dq" + std::to_string(i);
            CDB_ATOM_NODE* pad = fit.pin(name);
            acf_test_add_assignment_from(949, "dqs", name, "9");
            CDB_ATOM_NODE* ibuf = fit.m_fit.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, name + "_ibuf");
            FHULM_TEST_FIT::connect(pad, 114, ibuf, 0);
            const FhulmDdioPinCase& pin_case = c.pins[i];
            // Builds the positive-edge register first, then the negative-edge one; both take their
            // data from the same input buffer.
            for (const bool negative : {false, true})
            {
                const int clock = negative ? pin_case.neg_clock : pin_case.pos_clock;
                if (clock < 0)
                    continue;
                CDB_ATOM_NODE* reg = fit.m_fit.add_ff(name + (negative ? "_neg" : "_pos"));
                FHULM_TEST_FIT::connect(ibuf, 114, reg, 20);
                FHULM_TEST_FIT::connect(clocks[clock], 9, reg, 7);
                // Inversion of the clock input is the only thing that sets a negative-edge
                // register apart from a positive-edge one. The terminal is fetched after the
                // connect call that wires it.
                reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7))->set_inverted(negative);
                const int fanouts = negative ? pin_case.neg_fanouts : pin_case.pos_fanouts;
                // One sink cell per fan-out, so the counts in the table become real connections of
                // the register output.
                for (int k = 0; k < fanouts; ++k)
                    FHULM_TEST_FIT::connect(reg, 10, fit.m_fit.add_comb(name + "_sink" + std::to_string(k)), k);
            }
        }
        fit.install();
        // Both checks post to the same messenger without a clear in between. The last row fails
        // both and so leaves two warnings, each listing 4 registers; passing rows leave nothing
        // for the loop below.
        EXPECT_EQ(fit.m_op.check_ddio_input_common_clock(dqs, fit.m_msgr.get()), c.common_clock);
        EXPECT_EQ(fit.m_op.check_ddio_input_fan_out(dqs, fit.m_msgr.get()), c.common_fanout);
        for (const auto& [text, subs] : fhulm_dq_check_summary(*fit.m_msgr))
            EXPECT_EQ(subs, c.listed) << text;
        // Only EXPECT is used in this loop body, so a failed comparison does not return early and
        // skip this delete.
        delete fit.m_env->get_cut_atom_io();
    }
}
// Pins without a register, or with an unconnected clock, do not count against the group. In {-1,
// 0, 1} the first pin has nothing to compare, so the mismatch has to be found between the second
// and third.
TEST(FhulmDqGroupChecks, DdioOutputRegistersShareTheirClock)
{
    // Per DQ pin: the clock of its DDIO output register (-1: no register, -2: a register whose
    // clock input is unconnected).
    struct
    {
        const char* name;
        std::vector<int> clocks;
        bool passes;
    } const cases[] = {
        {"none", {-1, -1}, true},
        {"one clock", {0, -1, 0, -2}, true},
        {"two clocks", {-1, 0, 1}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqCheckFit fit;
        std::vector<CDB_ATOM_NODE*> clocks = {fit.m_fit.add_comb("clk0"), fit.m_fit.add_comb("clk1")};
        const int dqs = fit.pin("dqs")->get_id();
        for (std::size_t i = 0; i < c.clocks.size(); ++i)
        {
            const std::string name = "dq" + std::to_string(i);
            CDB_ATOM_NODE* pad = fit.pin(name);
            acf_test_add_assignment_from(949, "dqs", name, "9");
            // The pad stays in the group through its assignment but has no driver.
            if (c.clocks[i] == -1)
                continue;
            CDB_ATOM_NODE* obuf = fit.m_fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, name + "_obuf");
            // The chain is wired from the pad backwards: the DDIO register drives the output
            // buffer, which drives the pad.
            FHULM_TEST_FIT::connect(obuf, 0, pad, 0);
            CDB_ATOM_NODE* ddio = fit.m_fit.add_atom(CDB_ATOM_HULM_DDIO_OUT_ENUM, name + "_ddio");
            FHULM_TEST_FIT::connect(ddio, 0, obuf, 9);
            // For -2 the clock terminal is still created but left without a driver, which differs
            // from having no register at all.
            if (c.clocks[i] >= 0)
                FHULM_TEST_FIT::connect(clocks[static_cast<std::size_t>(c.clocks[i])], 9, ddio, 581);
            else
                CDB_TEST_NETLIST_BUILDER::add_iterm(ddio, static_cast<DB_INPUT_PORT_TYPE>(581));
        }
        fit.install();
        EXPECT_EQ(fit.m_op.check_ddio_output_common_clock(dqs, fit.m_msgr.get()), c.passes);
        const auto summary = fhulm_dq_check_summary(*fit.m_msgr);
        ASSERT_EQ(summary.size(), c.passes ? 0u : 1u);
        if (!c.passes)
        {
            // Unlike the input register checks, this warning lists no registers beneath it.
            EXPECT_EQ(summary[0].second, 0u);
        }
    }
}
}  // namespace
