/*
 * Calls the buffer code's free functions directly, without running a setting object over atoms,
 * and checks their return values, output arguments and reports. Most tests are tables of cases.
 * Where a case needs a compile, it gets its own BUF_COMPILE, so pads, DIRT values and atoms do not
 * carry over to the next. The order inside a case matters: pins, pad data and DIRT values go in
 * first, build() then creates the pin model, and atoms or pin states follow because they are
 * written into that model. The functions also read static pointers of ASM_MODEL, which the
 * BUF_COMPILE destructor puts back to null.
 */
#include "asmio_buf_test_fixture.h"

#include <gtest/gtest.h>

#include "asmcc.h"
#include "asmio_end_of_phase.h"

#include <functional>

using namespace asmio_buf_test;

namespace
{

constexpr const char* SHARED = "comp/asmio/buffer/asmio_buf_shared.cpp";

// A device whose base device satisfies `in_set`; DEV_DEVICE_INVALID when the catalogue has none.
int device_with_base(const std::function<bool(int)>& in_set)
{
    // Returns the lowest matching device number, so a set maps to the same device on each run with
    // the same catalogue. Numbers from 4000 up are not tried.
    for (int device = 1; device < 4000; ++device)
    {
        const int base = asmcc_get_base_device(static_cast<DEV_DEVICE_ENUM>(device));
        // The base > 0 test matters for the negated set in the first test: its lambda would accept
        // a base of 0 or below, since such a base lies in none of the three sets.
        if (base > 0 && in_set(base))
            return device;
    }
    return 0;
}

bool set_a(int base) { return base >= 77 && base <= 88; }
// Odd bases alone: 251 and 269 belong, 252 does not. set_c goes on from 271 in the same way, so
// the three sets do not overlap.
bool set_b(int base) { return base >= 251 && base <= 269 && base % 2 == 1; }
bool set_c(int base) { return base >= 271 && base <= 285 && base % 2 == 1; }

}  // namespace

// Each row pairs a device set with a pad name and the SoC flag. The same name can match in one set
// and not in another: P17B1R gives 255 for set_a and set_c but is refused for set_b. The name
// comparison is case sensitive, as the P17B1r row shows, and a matching device and name are still
// refused without the SoC flag.
TEST(AsmioBufShared, SocPadOverrideFollowsTheDeviceSet)
{
    struct CASE
    {
        std::function<bool(int)> set;
        const char* pad_name;
        bool soc;
        bool matches;
        // Expected content of the output argument after the call, also when the answer is false: 7
        // means it was left alone, -1 means it was overwritten although nothing matched.
        int value;
    };
    const CASE cases[] = {
        {set_a, "P17B1R", true, true, 255},      {set_c, "P17B1R", true, true, 255},
        {set_a, "P18B0R", true, true, 255},      {set_c, "P18B0R", true, true, 255},
        {set_a, "P26A1R", true, true, 261120},   {set_b, "P38A0R", true, true, 261120},
        {set_b, "P17B1R", true, false, 7},       {set_a, "P17B1r", true, false, 7},
        {set_a, "P17B1R", false, false, 7},
        {[](int base) { return !set_a(base) && !set_b(base) && !set_c(base); }, "P17B1R", true, false, -1},
    };
    for (const CASE& c : cases)
    {
        const int device = device_with_base(c.set);
        // ASSERT leaves the whole test, so a set without a device in the catalogue also ends the
        // rows after it.
        ASSERT_NE(device, 0) << c.pad_name;
        BUF_COMPILE f;
        f.c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), static_cast<DEV_DEVICE_ENUM>(device),
                                       DEV_PART_GENERIC);
        f.pins(132, 1);
        f.pad_string(132, 0, 5, c.pad_name);
        f.build(51, 51, c.soc);
        // Starts at a value that no matching row expects, so an untouched argument can be told
        // from one that was set to -1.
        int value = 7;
        EXPECT_EQ(asmio_get_soc_pad_override(BUF_COMPILE::location(132, 0), ASM_MODEL::s_ddb_proxy, value), c.matches)
            << c.pad_name << " on device " << device;
        EXPECT_EQ(value, c.value) << c.pad_name;
    }
}

// The device set and SoC flag are those of matching rows, but the location is the largest 32-bit
// value. pins(132, 1) creates just location 132 * 100 + 0 + 1 = 13201, so no pad is found, and
// that must stop the call instead of answering false.
TEST(AsmioBufShared, SocPadOverrideOfAnUnknownLocationIsFatal)
{
    BUF_COMPILE f;
    f.c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(51),
                                   static_cast<DEV_DEVICE_ENUM>(device_with_base(set_a)), DEV_PART_GENERIC);
    f.pins(132, 1);
    f.build(51, 51, true);
    int value = 0;
    EXPECT_FATAL_INTERNAL_ERROR_IN(asmio_get_soc_pad_override(static_cast<std::uint32_t>(-1), ASM_MODEL::s_ddb_proxy, value),
                                   "pad_gid!=DEV_ILLEGAL_GLOBAL_ID", "ASMIO", SHARED);
}

// An input buffer on an OCT RUP pad feeding termination blocks and other logic.
TEST(AsmioBufShared, OctCalibrationInputFeedsOnlyTerminations)
{
    struct CASE
    {
        bool oct_pad;
        int termination_port;  // -1: none
        bool feeds_core;
        bool calibration;
        const char* fatal;
    };
    const CASE cases[] = {
        {true, 385, false, true, nullptr},
        {true, 386, false, true, nullptr},
        {true, 5498, false, false, nullptr},  // another copy's port type: driving something else
        {true, -1, true, false, nullptr},
        {false, 385, false, false, nullptr},
        {true, 385, true, false, "!driving_other"},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        f.pins(5, 1);
        f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, c.oct_pad);
        // Has to be given although it is false: an item that was never set is not the same as a
        // false one, as the next test shows for the RUP flag.
        f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        f.build(14, 61);
        CDB_ATOM_NODE* ibuf = f.ibuf(5, 0);
        if (c.termination_port != -1)
        {
            CDB_ATOM_NODE* termination = f.plain();
            CDB_TEST_NETLIST_BUILDER::add_kind(termination, CDB_ATOM_KIND_TERMINATION);
            // Both this and the core connection below leave from output port 114, so a row with
            // both gives one output two destinations.
            CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), termination, in(c.termination_port));
        }
        if (c.feeds_core)
            CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), f.plain(), in(20));
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(is_oct_calibration_ibuf(ibuf, 385, 386), c.fatal, "ASMIO", SHARED);
        else
            EXPECT_EQ(is_oct_calibration_ibuf(ibuf, 385, 386), c.calibration) << c.termination_port;
    }
}

// No pad_bool() call is made, so the RUP item is not valid for the pad. The validity check must
// fire before the flag is read, rather than the pad passing for an ordinary one.
TEST(AsmioBufShared, OctCalibrationNeedsThePadsOctData)
{
    BUF_COMPILE f;
    f.pins(5, 1);
    f.build(14, 61);
    EXPECT_FATAL_INTERNAL_ERROR_IN(is_oct_calibration_ibuf(f.ibuf(5, 0), 385, 386),
                                   "pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRUP_PAD)", "ASMIO", SHARED);
}

TEST(AsmioBufShared, DirtLookupOfAStandard)
{
    const ASMDB_ARCH_GROUP_BASE group = group_of(254, 5, 2);
    BUF_COMPILE f;
    f.pins(5, 1);
    f.dirt_values(group, {{"LVTTL", 11}, {"DIFF_SSTL_2_I", 22}, {"BUS_LVDS", 33}});
    f.build(14, 14);
    EXPECT_EQ(lookup_dirt_io_standard_setting(&group, DEV_IO_STANDARD_LVTTL, false), 11);
    EXPECT_EQ(lookup_dirt_io_standard_setting(&group, DEV_IO_STANDARD_BUS_LVDS, false), 33);
    // With the last argument true, BUS_LVDS takes the value of the DIFF_SSTL_2_I entry, 22,
    // instead of its own 33.
    EXPECT_EQ(lookup_dirt_io_standard_setting(&group, DEV_IO_STANDARD_BUS_LVDS, true), 22);
    // A standard the node lacks is reported and reads 0.
    EXPECT_EQ(lookup_dirt_io_standard_setting(&group, DEV_IO_STANDARD_HSTL_I, false), 0);
    const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
    // Exactly one report, so the three lookups that found their entry reported nothing.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Unsupported i/o standard");
    EXPECT_FALSE(reports[0].fatal);
}

// A node that holds just an unknown name differs from one that lacks the wanted standard: the
// latter reads 0 after a plain report, this one ends fatally.
TEST(AsmioBufShared, DirtLookupOfAnUnknownNameIsFatal)
{
    const ASMDB_ARCH_GROUP_BASE group = group_of(254, 5);
    BUF_COMPILE f;
    f.pins(5, 1);
    f.dirt_values(group, {{"NO_SUCH_STANDARD", 11}});
    f.build(14, 14);
    EXPECT_FATAL_INTERNAL_ERROR_IN(lookup_dirt_io_standard_setting(&group, DEV_IO_STANDARD_LVTTL, false),
                                   "io_standard_dirt != NULL", "ASMIO", SHARED);
    const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
    // The name check reports first and does not stop the lookup, which then goes on to the fatal
    // report.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "::dstr_exists_dev_io_standard_enum_by_string(io_standard_str.c_str())");
}

TEST(AsmioBufShared, PseudoDifferentialStandards)
{
    for (int standard : {4, 5, 6, 7, 11, 12, 13, 14, 16, 17, 19, 20, 28, 35, 38, 41, 45, 46, 49, 50, 52, 53, 54, 55, 58, 95})
        EXPECT_EQ(is_pseudo_diff_capable_standard(std_enum(standard)), 0) << standard;
    for (int standard : {56, 57, 59, 60, 62, 63, 70, 73, 75, 76, 77, 79, 86, 89, 92, 96, 97})
        EXPECT_EQ(is_pseudo_diff_capable_standard(std_enum(standard)), 1) << standard;
    // These numbers lie in gaps of the two lists above, such as 36 between 35 and 38, or just past
    // their end, 98 after 97. An unlisted standard must not fall back to either answer.
    for (int standard : {0, 36, 74, 87, 98})
        EXPECT_FATAL_INTERNAL_ERROR_IN(is_pseudo_diff_capable_standard(std_enum(standard)), "Unknown I/O Standard",
                                       "ASMIO", SHARED);
}

TEST(AsmioBufShared, ForcedValuesAndNames)
{
    // Here -1 stands for a refused text. The whole text must be digits with a value from 0 to 255:
    // leading zeros pass, so "007" gives 7, but a sign, a leading blank, a trailing letter or an
    // empty text is refused.
    const std::pair<const char*, int> values[] = {{"0", 0}, {"255", 255}, {"007", 7}, {"256", -1}, {"-1", -1},
                                                  {"7x", -1}, {"", -1},    {" 7", -1}, {"1000", -1}};
    for (const auto& [text, expected] : values)
    {
        // Starting at -1 lets one comparison cover both outcomes: a refused text must leave -1
        // here.
        int strength = -1;
        EXPECT_EQ(asmio_buf_read_forced_strength(text, strength), expected != -1) << '"' << text << '"';
        EXPECT_EQ(strength, expected) << '"' << text << '"';
    }
    const struct
    {
        const char* list;
        const char* pin;
        bool named;
    } lists[] = {
        {"a|b, pin_5_0 ,c", "pin_5_0", true},
        {"top|pin_10", "top|pin_10", true},
        {"top|pin_10", "top|pin_1", false},  // part of another entry's name
        {"top|pin_10", "pin_10", false},
        {"xpin_5_01", "pin_5_0", false},
        {"top|pin_10;top|pin_1", "top|pin_1", true},
        {"top|pin_10\ttop|pin_1\n", "top|pin_1", true},
        {",,top|pin_1,,", "top|pin_1", true},
        {"pin_5_1", "pin_5_0", false},
        {"pin_5_0", "", false},
        {"", "", false},
        {" , ", "", false},
    };
    for (const auto& row : lists)
        EXPECT_EQ(asmio_buf_list_names_pin(row.list, row.pin), row.named) << '"' << row.list << "\" / " << row.pin;
}

// The walk covers every index up to the last listed one; a missing index is unbonded.
TEST(AsmioBufShared, PinWalkCoversGapsAsUnbonded)
{
    BUF_COMPILE f;
    f.pins(5, 2);
    f.build(14, 14);
    // build() leaves indexes 0 and 1 listed; adding 4 makes it the last listed one and opens the
    // gap at 2 and 3.
    f.pin_state(5, 4, PIN_MODEL::VREF);
    std::vector<std::pair<std::uint32_t, int>> seen;
    asmio_walk_pin_types(block(5), [&](std::uint32_t index, PIN_MODEL::IO_PIN_TYPE type) {
        seen.emplace_back(index, type);
        return true;
    });
    const std::vector<std::pair<std::uint32_t, int>> expected{
        {0, PIN_MODEL::UNUSED}, {1, PIN_MODEL::UNUSED}, {2, PIN_MODEL::UNBONDED}, {3, PIN_MODEL::UNBONDED},
        {4, PIN_MODEL::VREF}};
    EXPECT_EQ(seen, expected);
    // Block type 0 has no pins.
    asmio_walk_pin_types(BLOCK_NO_TYPE, [&](std::uint32_t, PIN_MODEL::IO_PIN_TYPE) {
        ADD_FAILURE() << "block type 0 walked";
        return true;
    });
}

// Without a netlist FAQ the answer is 1, the same as with one built from true; just the one built
// from false turns it to 0. The pointer is set to locals of this test, and the BUF_COMPILE
// destructor clears it for the tests that follow.
TEST(AsmioBufShared, EndOfPhaseAnswer)
{
    BUF_COMPILE f;
    f.pins(5, 1);
    f.build(14, 14);
    EXPECT_EQ(asmio_query_end_of_phase(), 1);
    const ASMCC_NETLIST_FAQ wanted(true);
    const ASMCC_NETLIST_FAQ unwanted(false);
    ASM_MODEL::s_netlist_faq = &wanted;
    EXPECT_EQ(asmio_query_end_of_phase(), 1);
    ASM_MODEL::s_netlist_faq = &unwanted;
    EXPECT_EQ(asmio_query_end_of_phase(), 0);
}
