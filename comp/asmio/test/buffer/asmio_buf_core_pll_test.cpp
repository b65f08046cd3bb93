/*
 * Runs five classes that write a PLL-select setting for an output whose data may come from a clock
 * buffer, and compares their writes, as (index, value) pairs, with tables. PLL_OUT holds the
 * common netlist: its constructor describes the device, build() compiles it and adds the atoms,
 * and the output buffer it returns goes into f.run together with the setting under test. Device
 * facts have to be in place before build(), and the tests construct the setting after it. Where a
 * case expects an internal error, the captured messages are checked as well.
 */
#include "asmio_buf_test_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace asmio_buf_test;

namespace
{

constexpr const char* CORE_PLL_SOURCE = "comp/asmio/buffer/asmio_buf_core_pll.cpp";
constexpr int LVTTL = 4;
constexpr int LVDS = 55;
// The clock mode for which the cases expect a 1 to be written. The tests use 12 as a mode that
// differs from it.
constexpr int EXTCLK = 49;
constexpr unsigned CLOCK_LOCATION = 7000;

// The non-fatal cases compare the whole message for equality, so a change of one character in the
// reported text fails them.
const char* const CLOCK_OUT_TEXT =
    "You can't use differential IO on PLL clock out pin that is not connected directly to an external clock "
    "buffer connected to the counter 0 output of a PLL.";

// An output of block 5 driven by a clock buffer (in `clock_mode`, at Z = `z`), directly or
// through a pseudo-differential output; the pad is a PLL clock-out pin with a differential
// standard when asked.
struct PLL_OUT
{
    // `differential_clock_out` sets two facts together, the pad's bool 10 and the differential
    // flag of LVDS at this pin, so no case here has one without the other. The default z = 1 is
    // odd, which suits group index 0 in BfxZParity.
    PLL_OUT(int clock_mode, bool through_pseudo_diff, bool differential_clock_out, int z = 1)
        : clock_mode(clock_mode), through_pseudo_diff(through_pseudo_diff)
    {
        // Pin 0 carries the output. Pin 1 gets no atom and is there as the partner pad for
        // BfxZParity.
        f.pins(5, 2);
        f.c.device().add_die_site(CLOCK_LOCATION, DEV_ELEMENT_IO_PAD, "clock", {{DEV_LOCATION_Z, z}});
        // The mode belongs to the die location, not to an atom: the clock buffer takes it on when
        // build() places it at CLOCK_LOCATION.
        f.c.device().set_die_int(CLOCK_LOCATION, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, clock_mode);
        f.pad_bool(5, 0, 10, differential_clock_out);
        f.standard_bool(5, 0, LVDS, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL, differential_clock_out);
    }
    // Extra pad facts must be set before this call, because f.build comes first and the atoms are
    // then added to its result. It returns the output buffer, since that is the atom the settings
    // are run on.
    CDB_ATOM_NODE* build(int base_family, int user_family)
    {
        f.build(base_family, user_family);
        f.pad(5, 0, LVDS);
        CDB_ATOM_NODE* obuf = f.obuf(5, 0);
        CDB_ATOM_NODE* clock = f.plain(277);
        CDB_TEST_NETLIST_BUILDER::add_kind(clock, CDB_ATOM_KIND_CLKBUF);
        CDB_TEST_NETLIST_BUILDER::set_location(clock, CLOCK_LOCATION, DEV_ELEMENT_IO_PAD);
        // Either way the output buffer receives its data at input 9. With the pseudo-differential
        // atom in between, the clock enters that atom at input 10, so a setting has to look one
        // atom further up to find the clock buffer.
        if (through_pseudo_diff)
        {
            CDB_ATOM_NODE* pseudo = f.plain(283);
            CDB_TEST_NETLIST_BUILDER::add_kind(pseudo, CDB_ATOM_KIND_PSEUDO_DIFF_OUT);
            CDB_TEST_NETLIST_BUILDER::connect(clock, out(3), pseudo, in(10));
            CDB_TEST_NETLIST_BUILDER::connect(pseudo, out(3), obuf, in(9));
        }
        else
            CDB_TEST_NETLIST_BUILDER::connect(clock, out(3), obuf, in(9));
        return obuf;
    }

    BUF_COMPILE f;
    int clock_mode;
    bool through_pseudo_diff;
};

using FACTORY = std::function<std::unique_ptr<ASM_ARCH_GROUP>(const ASMDB_ARCH_GROUP_BASE*)>;

// Puts the class under test behind one signature, so that a table row can hold it. The tests
// declare the group before the setting, so the group outlives the setting that was given its
// address.
template <class CLASS>
FACTORY make()
{
    return [](const ASMDB_ARCH_GROUP_BASE* group) { return std::make_unique<CLASS>(group); };
}

}  // namespace

TEST(AsmioBufCorePll, ExternalClockThroughAPseudoDifferentialOutput)
{
    struct CASE
    {
        const char* name;
        FACTORY create;
        int base_family;
        int user_family;
    };
    const CASE cases[] = {
        {"core", make<ASMIO_MIO_CORE_PLL_SELECT>(), 14, 14},
        {"marbeck", make<ASMIO_MIO_MARBECK_CORE_PLL_SELECT>(), 45, 45},
        {"gorse", make<ASMIO_MIO_GORSE_CORE_PLL_SELECT>(), 54, 54},
        {"set", make<ASMIO_MIO_SET_CORE_PLL_SELECT>(), 51, 51},
        {"set, family 61", make<ASMIO_MIO_SET_CORE_PLL_SELECT>(), 14, 61},
    };
    for (const CASE& c : cases)
        for (bool pseudo : {false, true})
        {
            // The last argument keeps the pad from being a differential clock-out, so the write of
            // 1 can come only from the clock mode.
            PLL_OUT p(EXTCLK, pseudo, false);
            CDB_ATOM_NODE* obuf = p.build(c.base_family, c.user_family);
            const ASMDB_ARCH_GROUP_BASE group = group_of(233, 5);
            auto setting = c.create(&group);
            EXPECT_EQ(p.f.run(*setting, {{obuf, BUF_COMPILE::at(5, 0)}}), (WRITES{{0, 1}})) << c.name << " " << pseudo;
            EXPECT_TRUE(BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR).empty()) << c.name;
        }
}

// The clock buffer runs in mode 12 here, so no class may write a 1. What is left depends on class
// and family: a report without a write, a fatal stop, a written 0, or nothing at all.
TEST(AsmioBufCorePll, DifferentialClockOutWithoutExternalClock)
{
    struct CASE
    {
        const char* name;
        FACTORY create;
        int base_family;
        int user_family;
        bool differential;
        WRITES expected;
        bool reported;
        bool fatal;
    };
    // The three "set" rows differ only in their families: 51 stops, user family 61 writes 0 at
    // index 0 without a message, and user family 14 on the same base 14 stays silent.
    const CASE cases[] = {
        {"core reports", make<ASMIO_MIO_CORE_PLL_SELECT>(), 14, 14, true, {}, true, false},
        {"core, single-ended", make<ASMIO_MIO_CORE_PLL_SELECT>(), 14, 14, false, {}, false, false},
        {"marbeck reports", make<ASMIO_MIO_MARBECK_CORE_PLL_SELECT>(), 45, 45, true, {}, true, false},
        {"set stops", make<ASMIO_MIO_SET_CORE_PLL_SELECT>(), 51, 51, true, {}, true, true},
        {"set, family 61 writes 0", make<ASMIO_MIO_SET_CORE_PLL_SELECT>(), 14, 61, true, {{0, 0}}, false, false},
        {"set, other family 14 writes nothing", make<ASMIO_MIO_SET_CORE_PLL_SELECT>(), 14, 14, true, {}, false, false},
        {"gorse writes nothing", make<ASMIO_MIO_GORSE_CORE_PLL_SELECT>(), 54, 54, true, {}, false, false},
    };
    for (const CASE& c : cases)
    {
        PLL_OUT p(12, true, c.differential);
        CDB_ATOM_NODE* obuf = p.build(c.base_family, c.user_family);
        const ASMDB_ARCH_GROUP_BASE group = group_of(149, 5);
        auto setting = c.create(&group);
        SCOPED_TRACE(c.name);
        // A fatal error ends the run before it can return writes, so these rows skip the
        // comparisons below.
        if (c.fatal)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(p.f.run(*setting, {{obuf, BUF_COMPILE::at(5, 0)}}), CLOCK_OUT_TEXT, "ASMIO",
                                           CORE_PLL_SOURCE);
            continue;
        }
        EXPECT_EQ(p.f.run(*setting, {{obuf, BUF_COMPILE::at(5, 0)}}), c.expected);
        const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
        // This must be an ASSERT, because reports[0] is read next and would be out of range if the
        // list were empty.
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
        if (c.reported)
        {
            EXPECT_EQ(reports[0].text, CLOCK_OUT_TEXT);
            EXPECT_FALSE(reports[0].fatal);
        }
    }
}

TEST(AsmioBufCorePll, ConstantDataInputIsNoClock)
{
    for (const FACTORY& create : {make<ASMIO_MIO_CORE_PLL_SELECT>(), make<ASMIO_MIO_MARBECK_CORE_PLL_SELECT>(),
                                  make<ASMIO_MIO_GORSE_CORE_PLL_SELECT>(), make<ASMIO_MIO_SET_CORE_PLL_SELECT>(),
                                  make<ASMIO_MIO_BFX_CORE_PLL_SELECT>()})
    {
        BUF_COMPILE f;
        f.pins(5, 1);
        f.build(51, 54);
        f.pad(5, 0, LVTTL);
        CDB_ATOM_NODE* obuf = f.obuf(5, 0);
        // Input 9 is where PLL_OUT connects its clock, so the setting finds a terminal there but
        // no driving clock buffer. The terminal has to be added before it can be tied.
        CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(obuf, in(9)), true);
        const ASMDB_ARCH_GROUP_BASE group = group_of(233, 5);
        auto setting = create(&group);
        EXPECT_EQ(f.run(*setting, {{obuf, BUF_COMPILE::at(5, 0)}}), WRITES{});
    }
}

// The base family stays 14 in all rows, so the user family alone decides whether the constructor
// complains. The first three classes appear with one accepted and one refused family; the SET and
// BFX classes accept even 99.
TEST(AsmioBufCorePll, UnexpectedUserFamilies)
{
    struct CASE
    {
        FACTORY create;
        int user_family;
        bool reported;
    };
    const CASE cases[] = {
        {make<ASMIO_MIO_CORE_PLL_SELECT>(), 53, false}, {make<ASMIO_MIO_CORE_PLL_SELECT>(), 45, true},
        {make<ASMIO_MIO_MARBECK_CORE_PLL_SELECT>(), 45, false}, {make<ASMIO_MIO_MARBECK_CORE_PLL_SELECT>(), 14, true},
        {make<ASMIO_MIO_GORSE_CORE_PLL_SELECT>(), 18, false}, {make<ASMIO_MIO_GORSE_CORE_PLL_SELECT>(), 17, true},
        {make<ASMIO_MIO_SET_CORE_PLL_SELECT>(), 99, false}, {make<ASMIO_MIO_BFX_CORE_PLL_SELECT>(), 99, false},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        f.pins(5, 1);
        f.build(14, c.user_family);
        // Drops whatever the build posted, so that the count below covers the constructor alone.
        msg_test_clear_messages();
        const ASMDB_ARCH_GROUP_BASE group = group_of(149, 5);
        // The setting is thrown away at once, because the family check happens while it is
        // constructed.
        c.create(&group);
        const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.user_family;
        if (c.reported)
        {
            EXPECT_EQ(reports[0].text, "Unexpected Family for IO archgroup");
        }
    }
}

// Group index 0 takes clock buffers at odd Z, group index 1 at even Z; a pad that is not the
// pair's own writes at its partner.
TEST(AsmioBufCorePll, BfxZParity)
{
    struct CASE
    {
        int group_index;
        int z;
        bool pair_pad;
        WRITES expected;
    };
    // For example, {0, 3, false} pairs index 0 with an odd Z, so a 1 is due, and because the pad
    // is not the pair's own it lands at index 1, the partner pin. The last row shows that Z = 0
    // counts as even.
    const CASE cases[] = {
        {0, 1, true, {{0, 1}}}, {0, 2, true, {}},        {1, 2, true, {{0, 1}}},
        {1, 3, true, {}},       {0, 3, false, {{1, 1}}}, {1, 0, true, {{0, 1}}},
    };
    for (const CASE& c : cases)
    {
        PLL_OUT p(EXTCLK, false, false, c.z);
        p.f.pad_bool(5, 0, 72, c.pair_pad);
        // Names pin 1 as the partner of pin 0; this is where the index of the redirected write
        // comes from. Both pad facts have to precede p.build.
        p.f.pad_int(5, 0, 6, p.f.pad_id(5, 1));
        CDB_ATOM_NODE* obuf = p.build(8, 8);
        const ASMDB_ARCH_GROUP_BASE group = group_of(2469, 5, c.group_index);
        ASMIO_MIO_BFX_CORE_PLL_SELECT setting(&group);
        EXPECT_EQ(p.f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), c.expected) << c.group_index << " z " << c.z;
    }
}
