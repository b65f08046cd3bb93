/*
 * Runs the VOD, pre-emphasis and slew rate setting objects over buffer atoms and compares the
 * (index, value) writes in order, or the report made instead. Pad data and the configuration
 * switch are set before build(); the pad atom and the buffer are added after it, since they are
 * recorded in the pin model. The pad atom carries the I/O standard but is not handed to run(): the
 * setting is run over the buffer alone.
 */
#include "asmio_buf_test_fixture.h"

#include <gtest/gtest.h>

using namespace asmio_buf_test;

namespace
{

constexpr const char* VOD_SOURCE = "comp/asmio/buffer/asmio_buf_vod.cpp";
// The same number is used for the standard's description and for the pad atom; if they differed,
// the flags set on the description would belong to another standard.
constexpr int VOD_LVDS = 55;

}  // namespace

// The switch changes a VOD of 1 to 2 on base family 47, keeps 0 at 0, and has no effect on family
// 51. When the standard has item 48, the pad must also have a true differential output buffer;
// without one nothing is written.
TEST(AsmioBufVod, VodOfAnOutput)
{
    struct CASE
    {
        const char* what;
        int base_family;
        bool force_medium;
        int vod;
        bool standard_48;
        bool true_buffer;
        WRITES expected;
    };
    const CASE cases[] = {
        {"copied", 47, false, 1, false, false, {{0, 1}}},
        {"forced medium", 47, true, 1, false, false, {{0, 2}}},
        {"forced medium keeps 0", 47, true, 0, false, false, {{0, 0}}},
        {"no medium on family 51", 51, true, 1, false, false, {{0, 1}}},
        {"true differential output", 51, false, 3, true, true, {{0, 3}}},
        {"no true differential buffer", 51, false, 3, true, false, {}},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(234, 5);
        f.pins(5, 1);
        f.standard_bool(5, 0, VOD_LVDS, 48, c.standard_48);
        f.standard_bool(5, 0, VOD_LVDS, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL);
        f.pad_bool(5, 0, DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER, c.true_buffer);
        // Must come after the BUF_COMPILE is constructed, because its constructor clears the
        // configuration overrides.
        if (c.force_medium)
            cfg_set_on("force_VOD_setting_to_medium");
        f.build(c.base_family, c.base_family);
        f.pad(5, 0, VOD_LVDS);
        CDB_ATOM_NODE* obuf = f.obuf(5, 0);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, 100, c.vod);
        ASMIO_MIO_SET_VOD setting(&group);
        EXPECT_EQ(f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
        const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
        // An empty list of writes doubles as the mark of the failing row: it expects one report
        // that is not fatal, and the other rows expect none.
        ASSERT_EQ(reports.size(), c.expected.empty() ? 1u : 0u) << c.what;
        if (c.expected.empty())
        {
            EXPECT_EQ(reports[0].text, "dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER) && "
                                       "dev_pad->get_bool_data(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER)");
            EXPECT_FALSE(reports[0].fatal);
        }
    }
}

// Item 48 is set but the IS_DIFFERENTIAL item is left out, unlike in the test above. The
// contradiction shows during the run and is fatal.
TEST(AsmioBufVod, DifferentialClassStandardMustBeDifferential)
{
    BUF_COMPILE f;
    const ASMDB_ARCH_GROUP_BASE group = group_of(235, 5);
    f.pins(5, 1);
    f.standard_bool(5, 0, VOD_LVDS, 48);
    f.build(51, 51);
    f.pad(5, 0, VOD_LVDS);
    CDB_ATOM_NODE* obuf = f.obuf(5, 0);
    ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), "is_differential", "ASMIO", VOD_SOURCE);
}

// With the switch, every differential pad of block 5 that no atom set on either side gets the
// medium VOD; user family 61 writes a pair's VOD at its partner.
TEST(AsmioBufVod, ForcedMediumOfPadsWithoutAtoms)
{
    // The base family stays 47 in both rounds, so a difference in the writes comes from the user
    // family.
    for (int user_family : {47, 61})
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(234, 5);
        f.pins(5, 4);
        for (int i = 0; i < 4; ++i)
            f.c.device().add_die_site(BUF_COMPILE::location(5, i), DEV_ELEMENT_IO_PAD, "pad", {});
        // Pads 0 and 1 are a pair; pads 2 and 3 have no partner.
        f.pad_int(5, 0, 6, f.pad_id(5, 1));
        f.pad_int(5, 1, 6, f.pad_id(5, 0));
        f.pad_bool(5, 0, 72, true);
        cfg_set_on("force_VOD_setting_to_medium");
        f.build(47, user_family);
        f.pad(5, 0, VOD_LVDS);
        CDB_ATOM_NODE* obuf = f.obuf(5, 0);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, 100, 3);
        ASMIO_MIO_SET_VOD setting(&group);
        // The output on pad 0 keeps its own VOD of 3 despite the switch, written at index 0 for
        // user family 47 and at partner index 1 for 61. Either way the other half of the pair gets
        // no medium value, because one side already has an atom. Pads 2 and 3 have neither atom
        // nor partner and get 2 each, after the atom's write.
        const WRITES expected = user_family == 61 ? WRITES{{1, 3}, {2, 2}, {3, 2}} : WRITES{{0, 3}, {2, 2}, {3, 2}};
        EXPECT_EQ(f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), expected) << user_family;
    }
}

// An output's slew rate is copied unless it is -1, which writes nothing. An input buffer is
// skipped even when it has a slew rate, except as a calibration input under user family 61.
TEST(AsmioBufVod, SlewRate)
{
    struct CASE
    {
        const char* what;
        int user_family;
        bool obuf;
        int slew_rate;
        bool calibration_input;
        WRITES expected;
    };
    const CASE cases[] = {
        {"output", 14, true, 2, false, {{0, 2}}},
        {"no slew rate", 14, true, -1, false, {}},
        {"input buffer", 14, false, 2, false, {}},
        {"calibration input, family 61", 61, false, 1, true, {{0, 1}}},
        {"calibration input, other user family", 53, false, 1, true, {}},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(229, 5);
        f.pins(5, 1);
        f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, c.calibration_input);
        f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        f.build(14, c.user_family);
        f.pad(5, 0, VOD_LVDS);
        CDB_ATOM_NODE* buffer = c.obuf ? f.obuf(5, 0) : f.ibuf(5, 0);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(buffer, 285, c.slew_rate);
        // Being on an OCT RUP pad is not enough to count as a calibration input; the buffer must
        // also drive a termination port, here 385.
        if (c.calibration_input)
        {
            CDB_ATOM_NODE* termination = f.plain();
            CDB_TEST_NETLIST_BUILDER::add_kind(termination, CDB_ATOM_KIND_TERMINATION);
            CDB_TEST_NETLIST_BUILDER::connect(buffer, out(114), termination, in(385));
        }
        ASMIO_MIO_SET_SLEW_RATE setting(&group);
        EXPECT_EQ(f.run(setting, {{buffer, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
    }
    // Group type 230 on family 51, with an output that was given no slew rate: the run ends
    // fatally, where the -1 row above simply writes nothing. BUF_SOURCE names just the directory,
    // not one source file as VOD_SOURCE does.
    BUF_COMPILE f;
    const ASMDB_ARCH_GROUP_BASE group = group_of(230, 5);
    f.pins(5, 1);
    f.build(51, 51);
    CDB_ATOM_NODE* obuf = f.obuf(5, 0);
    ASMIO_MIO_SET_SLEW_RATE setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), "Illegal SLEW RATE setting",
                                   "ASMIO", BUF_SOURCE);
}
