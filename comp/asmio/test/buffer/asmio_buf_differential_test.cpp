/*
 * Checks three settings of differential pads: the true differential output, the
 * pseudo-differential output and the SSTL/LVDS input buffer. A table row gives the family, the
 * pad's facts and the I/O standard. The test loads these into the fixture, builds, adds pad and
 * buffer atoms, then constructs the setting and runs it on the pad atom. Results are the writes of
 * that run and, in some tests, the internal errors captured on the way. Pad and standard facts go
 * in before the build, while connections and atom settings need atoms and so come after it.
 */
#include "asmio_buf_test_fixture.h"

#include <gtest/gtest.h>

#include "cdb_re_test.h"
#include "dstr_translator_enums_auto.h"

using namespace asmio_buf_test;

namespace
{

constexpr const char* DIFFERENTIAL_SOURCE = "comp/asmio/buffer/asmio_buf_differential.cpp";

constexpr int DIFFERENTIAL_LVTTL = 4;
constexpr int HSTL_I = 45;
constexpr int DIFFERENTIAL_LVDS = 55;
constexpr int LVDS_1R = 56;
constexpr int DIFF_SSTL_2_I = 79;

// These three numbers select pad facts in pad_bool. They are unrelated to the standard numbers
// above, which go to standard_bool and to the pad atom.
constexpr int PAD_PAIR = 72;
constexpr int PAD_TRUE_DIFF_OUT = 131;
constexpr int PAD_SOC_POSITION = 157;

}  // namespace

// Three kinds of input decide the outcome: the pad's own flags, datum 48 of the standard, and on a
// SoC the position string. Base family 14 writes the datum itself, so a false datum gives a 0,
// whereas family 51 with the same false datum gives no write at all.
TEST(AsmioBufDifferential, TrueDifferentialOutputByFamilyAndPad)
{
    struct CASE
    {
        const char* what;
        int base_family;
        bool pair;
        bool true_buffer;
        bool standard_48;
        const char* soc_position;  // null: no SoC position
        WRITES expected;
    };
    // The SoC rows set the pad flags against the expected result on purpose. "B0" writes a 1
    // although both flags are false, and "A0" writes nothing although both are true, so the
    // position string overrides the flags.
    const CASE cases[] = {
        {"true buffer family", 8, true, true, true, nullptr, {{0, 1}}},
        {"pad without true buffer", 8, true, false, true, nullptr, {}},
        {"standard without datum 48", 51, true, true, false, nullptr, {}},
        {"emulated family writes the datum", 14, true, false, false, nullptr, {{0, 0}}},
        {"not the pair's pad", 14, false, false, true, nullptr, {}},
        {"SoC position B0", 8, false, false, true, "B0", {{0, 1}}},
        {"SoC position A0 has no true buffer", 8, true, true, true, "A0", {}},
        {"SoC position B1 is not the pair's pad", 8, true, true, true, "B1", {}},
        {"unsupported family", 60, true, false, true, nullptr, {{0, 1}}},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(236, 5);
        f.pins(5, 1);
        f.pad_bool(5, 0, PAD_PAIR, c.pair);
        f.pad_bool(5, 0, PAD_TRUE_DIFF_OUT, c.true_buffer);
        f.standard_bool(5, 0, DIFFERENTIAL_LVDS, 48, c.standard_48);
        // A SoC row needs three things together: this flag, the position string and the third
        // argument of the build.
        if (c.soc_position != nullptr)
        {
            f.pad_bool(5, 0, PAD_SOC_POSITION, true);
            f.pad_string(5, 0, 8, c.soc_position);
        }
        f.build(c.base_family, c.base_family, c.soc_position != nullptr);
        CDB_ATOM_NODE* pad = f.pad(5, 0, DIFFERENTIAL_LVDS);
        // The returned buffer is not needed, since the setting runs on the pad atom; the buffer
        // just has to be present in the netlist.
        f.obuf(5, 0);
        ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT setting(&group);
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
    }
}

// Families 8 and 51 write plain 1 or 0 for a capable or incapable standard, while base family 14
// writes the DIRT value stored under the standard's name. User family 61 ignores the pair flag and
// goes by the partner id: its first row writes with the flag false, its second writes nothing with
// the flag true.
TEST(AsmioBufDifferential, PseudoDifferentialOutput)
{
    struct CASE
    {
        const char* what;
        int base_family;
        int user_family;
        int standard;
        bool differential;
        // For a differential standard, this datum is enough by itself; without it, bool 20 of the
        // pad atom has to ask for the pseudo-differential output.
        bool standard_13;
        bool pair;
        // A setting of the pad atom, unlike the neighbouring fields, which describe the device.
        bool bool_20;
        bool partner_id;
        WRITES expected;
    };
    const CASE cases[] = {
        {"capable standard, family 8", 8, 8, LVDS_1R, false, false, true, false, false, {{0, 1}}},
        {"incapable standard, family 51", 51, 51, DIFFERENTIAL_LVDS, false, false, true, false, false, {{0, 0}}},
        {"DIRT value", 14, 14, LVDS_1R, false, false, true, false, false, {{0, 7}}},
        {"not the pair's pad", 14, 14, LVDS_1R, false, false, false, false, false, {}},
        {"differential with datum 13", 14, 14, DIFF_SSTL_2_I, true, true, true, false, false, {{0, 9}}},
        {"differential, not asked for", 14, 14, DIFF_SSTL_2_I, true, false, true, false, false, {}},
        {"differential, asked for", 14, 14, DIFF_SSTL_2_I, true, false, true, true, false, {{0, 9}}},
        {"partner id rule, partner named", 14, 61, LVDS_1R, false, false, false, false, true, {{0, 7}}},
        {"partner id rule, none named", 14, 61, LVDS_1R, false, false, true, false, false, {}},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(253, 5);
        f.pins(5, 2);
        // The two values differ so that the written number tells which entry was looked up: 7 for
        // LVDS_1R and 9 for DIFF_SSTL_2_I. The keys must be the debug strings of the standards, or
        // the lookup would miss them.
        f.dirt_values(group, {{dstr_get_debug_string(std_enum(LVDS_1R)), 7},
                              {dstr_get_debug_string(std_enum(DIFF_SSTL_2_I)), 9}});
        f.pad_bool(5, 0, PAD_PAIR, c.pair);
        f.standard_bool(5, 0, c.standard, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL, c.differential);
        f.standard_bool(5, 0, c.standard, 13, c.standard_13);
        if (c.partner_id)
            f.pad_int(5, 0, 6, f.pad_id(5, 1));
        f.build(c.base_family, c.user_family);
        CDB_ATOM_NODE* pad = f.pad(5, 0, c.standard);
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, 20, c.bool_20);
        f.obuf(5, 0);
        ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT setting(&group);
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
    }
}

// Everything here happens in the constructor, so no atoms are added. Base family 60 posts a report
// and still yields an object, whereas user family 62 on base 14 stops construction.
TEST(AsmioBufDifferential, PseudoDifferentialFamilies)
{
    struct CASE
    {
        int base_family;
        int user_family;
        const char* fatal;
        // Counts the fatal error too, which is why the row for user family 62 has 1 here.
        size_t reports;
    };
    const CASE cases[] = {
        {8, 8, nullptr, 0},   {45, 45, nullptr, 0}, {51, 51, nullptr, 0},
        {14, 53, nullptr, 0}, {55, 55, nullptr, 0}, {60, 60, nullptr, 1},
        {14, 62, "Unsupported Family", 1},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(253, 5);
        f.pins(5, 1);
        f.build(c.base_family, c.user_family);
        // Messages of the build must not be counted as the constructor's.
        msg_test_clear_messages();
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT setting(&group), c.fatal, "ASMIO",
                                           DIFFERENTIAL_SOURCE);
        else
            ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT setting(&group);
        EXPECT_EQ(BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR).size(), c.reports) << c.base_family;
    }
}

TEST(AsmioBufDifferential, SstlLvdsStandardRule)
{
    struct CASE
    {
        int base_family;
        int standard;
        WRITES expected;
        const char* report;
        bool fatal;
    };
    // 45 occurs in two roles, as a base family and as the value of HSTL_I. The same standard can
    // differ by family: HSTL_I writes a 1 on family 45 and nothing on 54. The unknown standard 2
    // is merely reported on 54 but is fatal on 45.
    const CASE cases[] = {
        {54, HSTL_I, {}, nullptr, false},
        {45, HSTL_I, {{0, 1}}, nullptr, false},
        {54, DIFFERENTIAL_LVDS, {{0, 1}}, nullptr, false},
        {45, DIFFERENTIAL_LVTTL, {}, nullptr, false},
        {54, 2, {}, "Unknown I/O Standard", false},
        {45, 2, {}, "Unknown I/O Standard", true},
        {60, DIFFERENTIAL_LVDS, {}, "Unsupported Family", false},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(147, 5);
        f.pins(5, 1);
        f.build(c.base_family, c.base_family);
        CDB_ATOM_NODE* pad = f.pad(5, 0, c.standard);
        ASMIO_MIO_SSTL_LVDS_BUFFER_USED setting(&group);
        // The fatal row yields no writes to compare, and its message is already checked by the
        // macro.
        if (c.fatal)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.report, "ASMIO", DIFFERENTIAL_SOURCE);
            continue;
        }
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.base_family << " " << c.standard;
        const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
        ASSERT_EQ(reports.size(), c.report != nullptr ? 1u : 0u) << c.base_family << " " << c.standard;
        if (c.report != nullptr)
        {
            EXPECT_EQ(reports[0].text, c.report);
        }
    }
}

// Base families 32 and 33 also need the placement and, for a differential standard, the pad's
// input buffer.
TEST(AsmioBufDifferential, SstlLvdsStandardRuleChecksPlacementAndInput)
{
    struct CASE
    {
        const char* what;
        bool placed;
        bool ibuf;
        bool differential;
        bool connected;
        WRITES expected;
    };
    // All rows use base family 33 and change one condition after the other. The connection between
    // pad and input buffer counts only for a differential standard: the first row writes its 1
    // with the buffer unconnected.
    const CASE cases[] = {
        {"placed input", true, true, false, false, {{0, 1}}},
        {"not placed", false, true, false, false, {}},
        {"no input", true, false, false, false, {}},
        {"differential, input unconnected", true, true, true, false, {}},
        {"differential, input connected", true, true, true, true, {{0, 1}}},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(147, 5);
        f.pins(5, 1);
        f.standard_bool(5, 0, DIFFERENTIAL_LVDS, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL, c.differential);
        f.build(33, 33);
        CDB_ATOM_NODE* pad = f.pad(5, 0, DIFFERENTIAL_LVDS);
        // Without an input buffer the row gets an ordinary atom instead, which keeps the pointer
        // valid; no such row asks for a connection.
        CDB_ATOM_NODE* ibuf = c.ibuf ? f.ibuf(5, 0) : f.plain();
        if (c.connected)
            CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), ibuf, in(1));
        // The shack exists even for the row that is not placed, where it simply stays empty. The
        // static pointer below refers to this local, so it has to be set in each pass, before the
        // setting runs.
        ASM_TEST_CADDY_SHACK caddy;
        if (c.placed)
            caddy.place(5, 0, pad);
        ASM_MODEL::s_caddy_shack = &caddy;
        ASMIO_MIO_SSTL_LVDS_BUFFER_USED setting(&group);
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
    }
}

// Base family 8 follows rule A and 51 follows rule C. There are three outcomes to keep apart: a
// pad without an input buffer writes 0, an excluded standard or a blocking partner writes nothing,
// and the remaining inputs write the value that the model gives for their standard.
TEST(AsmioBufDifferential, LvdsRulesOfBaseFamilies8And51)
{
    struct CASE
    {
        const char* what;
        int base_family;
        int standard;
        bool ibuf;
        bool partner_blocks;  // the partner pad's input buffer uses its complementary input
        // False does not mean that a 0 is written. With an input buffer it means no write; without
        // one, this field is not looked at.
        bool expect_value;
    };
    const CASE cases[] = {
        {"no input buffer", 8, DIFFERENTIAL_LVDS, false, false, false},
        {"excluded standard, rule C", 51, DIFFERENTIAL_LVTTL, true, false, false},
        {"excluded standard, rule A", 8, 16, true, false, false},
        {"rule A input", 8, DIFFERENTIAL_LVDS, true, false, true},
        {"rule A partner uses its complementary input", 8, DIFFERENTIAL_LVDS, true, true, false},
        {"rule C input", 51, DIFFERENTIAL_LVDS, true, false, true},
        {"rule C partner uses its complementary input", 51, DIFFERENTIAL_LVDS, true, true, false},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(147, 132);
        f.pins(132, 2);
        // Datum 47 is set for pin 1, the partner, and not for the pin under test.
        f.standard_bool(132, 1, DIFFERENTIAL_LVDS, 47);
        f.build(c.base_family, c.base_family);
        // Pin 0 sits in I/O module 0 (block 269) at position 2 (rule A) or 1 (rule C); the die
        // names pin 1 as the module's other GPIO.
        f.model->m_conversion_map_cache[132][270].emplace(0, c.base_family == 51 ? 1 : 2);
        f.model->m_conversion_map_cache[132][269].emplace(0, 0);
        // The entry has to agree with the position given to pin 0 above: position 1 goes with
        // entry 3 for rule C, and position 2 with entry 1 for rule A. Changing one without the
        // other would leave the rule without its partner pad.
        ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "io_4iomodule_to_gpio", c.base_family == 51 ? 3 : 1, 1);
        CDB_ATOM_NODE* pad = f.pad(132, 0, c.standard);
        if (c.ibuf)
        {
            CDB_ATOM_NODE* ibuf = f.ibuf(132, 0);
            // The buffer must be in real use, fed by the pad and driving some other atom.
            CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), ibuf, in(1));
            CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), f.plain(), in(20));
        }
        // The partner is an LVDS input in all rows, including those where pin 0 has an excluded
        // standard, so the partner's standard cannot be the reason for a missing write.
        CDB_ATOM_NODE* partner = f.pad(132, 1, DIFFERENTIAL_LVDS);
        CDB_ATOM_NODE* partner_ibuf = f.ibuf(132, 1);
        CDB_TEST_NETLIST_BUILDER::connect(partner, out(116), partner_ibuf, in(1));
        // Input 11 is the complementary input; a driver there is the whole difference between the
        // blocking rows and the writing ones.
        if (c.partner_blocks)
            CDB_TEST_NETLIST_BUILDER::connect(f.plain(), out(3), partner_ibuf, in(11));
        // The model is asked for the expected value, so the test pins down that the setting passes
        // on the model's answer, whichever it is.
        const int value = f.model->get_LVDS_SSTL_input_option_setting(std_enum(c.standard), block(132)) ? 1 : 0;
        const WRITES expected = !c.ibuf ? WRITES{{0, 0}} : c.expect_value ? WRITES{{0, value}} : WRITES{};
        ASMIO_MIO_SSTL_LVDS_BUFFER_USED setting(&group);
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(132, 0)}}), expected) << c.what;
    }
}

// The netlist matches the "rule A input" case above, but the conversion maps are left unfilled.
// Rule A then finds no module for the pad and stops instead of skipping the write.
TEST(AsmioBufDifferential, LvdsRuleAOfAPadOutsideEveryIoModule)
{
    BUF_COMPILE f;
    const ASMDB_ARCH_GROUP_BASE group = group_of(147, 132);
    f.pins(132, 1);
    f.build(8, 8);
    CDB_ATOM_NODE* pad = f.pad(132, 0, DIFFERENTIAL_LVDS);
    CDB_ATOM_NODE* ibuf = f.ibuf(132, 0);
    CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), ibuf, in(1));
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), f.plain(), in(20));
    ASMIO_MIO_SSTL_LVDS_BUFFER_USED setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(setting, {{pad, BUF_COMPILE::at(132, 0)}}), "Unsupported IO BCM ", "ASMIO",
                                   DIFFERENTIAL_SOURCE);
}

// A differential output that nobody asked for takes the pseudo-differential output when its
// data comes from a clock network (routing element 2006 or 2035); family 45 looks one atom
// further up and refuses source mode 49.
TEST(AsmioBufDifferential, PseudoDifferentialOutputFedFromAClockNetwork)
{
    // The DIRT value of the standard is 9, so {{0, 9}} means that the pseudo-differential output
    // was taken.
    struct CASE
    {
        const char* what;
        int base_family;
        int element_type;
        // Stored at the location of the deepest atom. The rows with base family 14 leave it at 0,
        // as they test the routing element alone.
        int source_mode;
        WRITES expected;
    };
    const CASE cases[] = {
        {"clock network", 14, 2006, 0, {{0, 9}}},
        {"other routing", 14, 12, 0, {}},
        {"clock network, family 45", 45, 2035, 12, {{0, 9}}},
        {"clock network in source mode 49", 45, 2035, 49, {}},
    };
    constexpr unsigned DEEP_LOCATION = 7100;
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(253, 5);
        f.pins(5, 1);
        f.dirt_values(group, {{dstr_get_debug_string(std_enum(DIFF_SSTL_2_I)), 9}});
        f.pad_bool(5, 0, PAD_PAIR, true);
        f.standard_bool(5, 0, DIFF_SSTL_2_I, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL);
        f.c.device().add_die_site(DEEP_LOCATION, DEV_ELEMENT_IO_PAD, "deep", {});
        f.c.device().set_die_int(DEEP_LOCATION, static_cast<DEV_DIE_INFO_INT_DATA_ENUM>(1), c.source_mode);
        f.build(c.base_family, c.base_family);
        CDB_ATOM_NODE* pad = f.pad(5, 0, DIFF_SSTL_2_I);
        // Switches off the explicit request, so that a 9 can come only from the clock network.
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, 20, false);
        f.obuf(5, 0);
        // deeper -> source -> (port 9) driver -> pad
        CDB_ATOM_NODE* driver = f.plain();
        CDB_ATOM_NODE* source = f.plain();
        CDB_ATOM_NODE* deeper = f.plain();
        // The deepest atom gets the location that carries the source mode; without it, the last
        // two rows could not differ.
        CDB_TEST_NETLIST_BUILDER::set_location(deeper, DEEP_LOCATION, DEV_ELEMENT_IO_PAD);
        CDB_TEST_NETLIST_BUILDER::connect(driver, out(3), pad, in(1));
        CDB_TEST_NETLIST_BUILDER::connect(source, out(3), driver, in(9));
        CDB_TEST_NETLIST_BUILDER::connect(deeper, out(3), source, in(20));
        CDB_TEST_RE_NETLIST_BUILDER routing;
        // The routing element belongs to the atom that the family inspects: the driver's source
        // for family 14, and the atom above that source for family 45. On the wrong atom, the
        // clock network would go unnoticed.
        routing.add_node(1, static_cast<CDB_RE_TYPE>(c.element_type), c.base_family == 45 ? deeper : source);
        ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT setting(&group);
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
    }
}
