/*
 * Runs the I/O standard and input buffer settings over small in-memory compiles and compares the
 * exact pin and value pairs they write. A test describes pins, pads and config switches, calls
 * build, then places atoms and passes them to run with a setting object made from a group. run
 * covers both the given atoms and the end-of-phase walk over the block's pins, so an expected list
 * also shows which pins must stay untouched. User and internal errors are captured and checked
 * apart from the writes, and fatal ones are matched by text, component and source file.
 */
#include "asmio_buf_test_fixture.h"

#include <gtest/gtest.h>

#include "acf_test.h"
#include "asmcc.h"
#include "dstr_translator_enums_auto.h"

using namespace asmio_buf_test;

namespace
{

// Fatal checks take the path of the source file that must raise the error. The unknown block type
// is expected from this one, the differential pad without an input buffer from BUF_SOURCE.
constexpr const char* IO_STANDARD_SOURCE = "comp/asmio/buffer/asmio_buf_io_standard.cpp";

// Raw numbers that std_enum turns into the enum. V2_5 is needed because SSTL_2_I and its
// differential form are both looked up as 2.5 V on an output-only pin, so those rows expect 41 and
// not 42 or 44.
constexpr int IO_STANDARD_LVTTL = 4;
constexpr int V2_5 = 11;
constexpr int SSTL_2_I = 28;
constexpr int BUS_LVDS = 62;
constexpr int IO_STANDARD_DIFF_SSTL_2_I = 79;

// One I/O of block 5 (or the 32/33 block that the group's block type stands for) with a pad of
// a standard, and the group's DIRT values of the standards the tests use.
struct IOST
{
    explicit IOST(int base_family, int group_block = 5)
        : group(group_of(254, group_block)), base_family(base_family)
    {
        // Block 5 is itself the block whose pins are written. Any other group block gets pads
        // only, and the test adds the pins of the block it maps to, 132 in the Blek test.
        if (group_block == 5)
            f.pins(group_block, 3);
        else
            f.pads(group_block, 3);
        // The five values are arbitrary but distinct, so the number written tells which standard
        // was looked up. HSTL_I is left out on purpose, for the test of a standard the device
        // lacks.
        f.dirt_values(group, {{dstr_get_debug_string(std_enum(IO_STANDARD_LVTTL)), 40},
                              {dstr_get_debug_string(std_enum(V2_5)), 41},
                              {dstr_get_debug_string(std_enum(SSTL_2_I)), 42},
                              {dstr_get_debug_string(std_enum(BUS_LVDS)), 43},
                              {dstr_get_debug_string(std_enum(IO_STANDARD_DIFF_SSTL_2_I)), 44}});
    }
    void build() { f.build(base_family, base_family); }

    BUF_COMPILE f;
    // A member because the setting objects are built from its address; it stays valid for as long
    // as the test's setting does.
    ASMDB_ARCH_GROUP_BASE group;
    int base_family;
};

}  // namespace

TEST(AsmioBufIoStandard, SelectIostWritesTheDirtValueOfThePadsStandard)
{
    struct CASE
    {
        const char* what;
        int base_family;
        int standard;
        bool ibuf;
        bool obuf;
        // Goes into the pad's enum setting 17. A 3 is itself written to the pin in place of the
        // standard's value, while 0 leaves the choice to the standard.
        int reserved_type;
        bool blvds_switch;
        WRITES expected;
    };
    const CASE cases[] = {
        {"input pin", 14, IO_STANDARD_LVTTL, true, false, 0, false, {{0, 40}}},
        {"output-only SSTL pin reads its plain standard", 14, SSTL_2_I, false, true, 0, false, {{0, 41}}},
        // The plain standard is single-ended: no wait for an input buffer the pin does not have.
        {"output-only differential SSTL pin reads its plain standard", 47, IO_STANDARD_DIFF_SSTL_2_I, false, true, 0,
         false, {{0, 41}}},
        {"output-only pin without obuf-only rule", 45, IO_STANDARD_LVTTL, false, true, 0, false, {}},
        {"reserved pin", 14, IO_STANDARD_LVTTL, true, false, 3, false, {{0, 3}}},
        {"bus LVDS", 14, BUS_LVDS, true, false, 0, false, {{0, 43}}},
        {"bus LVDS with OCT RD", 14, BUS_LVDS, true, false, 0, true, {{0, 44}}},
        {"neither buffer", 14, IO_STANDARD_LVTTL, false, false, 0, false, {}},
    };
    for (const CASE& c : cases)
    {
        IOST t(c.base_family);
        // Registered for every row, but it bears on the row whose pad has standard 79. There the
        // output-only pin must still get 41 at once, though its own standard is differential.
        t.f.standard_bool(5, 0, IO_STANDARD_DIFF_SSTL_2_I, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL);
        t.f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
        t.f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        // With the switch on, a bus LVDS pad expects 44, the value registered for the differential
        // SSTL standard, in place of its own 43.
        if (c.blvds_switch)
            cfg_set_on("enable_oct_rd_for_blvds");
        t.build();
        CDB_ATOM_NODE* pad = t.f.pad(5, 0, c.standard);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(pad, 17, c.reserved_type);
        // Output-only means an output buffer without an input buffer. With neither, the pin has
        // nothing to configure and gets no write, even though its pad carries a known standard.
        if (c.ibuf)
            t.f.ibuf(5, 0);
        if (c.obuf)
            t.f.obuf(5, 0);
        ASMIO_MIO_SELECT_IOST_DIRT setting(&t.group);
        // Each pair is a pin index and a value. The block has three pins and one atom is run, so a
        // single entry for index 0 also shows that pins 1 and 2 got nothing.
        EXPECT_EQ(t.f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
    }
}

// A standard the group's device information does not hold, or a value that is no standard at
// all, is the design's fault: the user is told which pin and standard, the pad gets nothing,
// no internal error; a reserved pad still gets the reserved value.
TEST(AsmioBufIoStandard, SelectIostOfAStandardTheDeviceLacks)
{
    constexpr int HSTL_I = 45;  // not in the group's device information
    struct CASE
    {
        const char* what;
        int standard;
        int reserved_type;
        WRITES expected;
        // False for the reserved row alone: its value 3 does not depend on the standard, so a
        // standard missing from the device causes neither an error nor a lost write.
        bool user_error;
        bool output_only = false;  // its standard read as the plain one, 1.5 V for HSTL_I
    };
    const CASE cases[] = {
        {"used pin", HSTL_I, 0, {}, true},
        {"reserved pin", HSTL_I, 3, {{0, 3}}, false},
        {"used pin of value 0", 0, 0, {}, true},
        {"used pin of value -1", -1, 0, {}, true},
        {"used pin of value 9999", 9999, 0, {}, true},
        {"output-only pin named with its own standard and the plain one", HSTL_I, 0, {}, true, true},
    };
    for (const CASE& c : cases)
    {
        IOST t(14);
        t.f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
        t.f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        t.build();
        CDB_ATOM_NODE* pad = t.f.pad(5, 0, c.standard);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(pad, 17, c.reserved_type);
        // The buffer decides which standard is looked up: 45 itself with an input buffer, 1.5 V
        // with just an output buffer. The group has a value for neither, so both end in the same
        // error.
        if (c.output_only)
            t.f.obuf(5, 0);
        else
            t.f.ibuf(5, 0);
        ASMIO_MIO_SELECT_IOST_DIRT setting(&t.group);
        EXPECT_EQ(t.f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
        EXPECT_TRUE(BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR).empty()) << c.what;
        const std::vector<MSG_TEST_RECORD> errors = BUF_COMPILE::captured(MSG_TEST_ERROR);
        // ASSERT rather than EXPECT, because the checks below read errors[0] and must not run on
        // an empty vector.
        ASSERT_EQ(errors.size(), c.user_error ? 1u : 0u) << c.what;
        if (c.user_error)
        {
            EXPECT_EQ(errors[0].id, 292004u);
            EXPECT_NE(errors[0].text.find("pin_5_0"), std::string::npos) << errors[0].text;
            // A real standard is named by its user string. The other values have no such name, so
            // the message must carry the number, for example "standard 9999" or "standard -1".
            const std::string named = c.standard == HSTL_I ? dstr_get_user_string(std_enum(HSTL_I))
                                                           : "standard " + std::to_string(c.standard);
            EXPECT_NE(errors[0].text.find(named), std::string::npos) << errors[0].text;
            // An output-only pin's standard is looked for as the plain one: that one is named too;
            // a standard nothing stood in for is not said to be looked for as itself.
            if (c.output_only)
                EXPECT_NE(errors[0].text.find("is looked for as 1.5 V"), std::string::npos) << errors[0].text;
            else
                EXPECT_EQ(errors[0].text.find("looked for"), std::string::npos) << errors[0].text;
        }
    }
}

TEST(AsmioBufIoStandard, SelectIostOfADifferentialPadNeedsItsInputBuffer)
{
    struct CASE
    {
        const char* what;
        int drives;  // 0: nothing, 1: an input buffer, 2: another atom
        bool assignment;
        bool ibuf_used;
        WRITES expected;
        const char* fatal;
        bool user_error;  // the assignment contradicts the design
    };
    const CASE cases[] = {
        {"unconnected pad output", 0, false, false, {}, nullptr, false},
        {"pad feeds its input buffer", 1, false, true, {{0, 44}}, nullptr, false},
        {"input unused as assigned", 1, true, false, {{0, 44}}, nullptr, false},
        {"assignment but input used", 1, true, true, {}, nullptr, true},
        {"pad feeds no input buffer", 2, false, false, {}, "io_ibuf->is_io_ibuf()", false},
    };
    for (const CASE& c : cases)
    {
        IOST t(14);
        t.f.standard_bool(5, 0, IO_STANDARD_DIFF_SSTL_2_I, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL);
        t.f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
        t.f.pad_bool(5, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        t.build();
        CDB_ATOM_NODE* pad = t.f.pad(5, 0, IO_STANDARD_DIFF_SSTL_2_I);
        // The buffer exists in every row, so the rows differ in what the pad's output drives. An
        // open output gives no write and no error; an output that drives some other atom is fatal.
        CDB_ATOM_NODE* ibuf = t.f.ibuf(5, 0);
        if (c.drives == 1)
            CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), ibuf, in(1));
        if (c.drives == 2)
            CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), t.f.plain(), in(1));
        // A load on the buffer's own output is what makes the input count as used, separately from
        // the pad feeding the buffer.
        if (c.ibuf_used)
            CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), t.f.plain(), in(20));
        acf_test_set_project_open(true);
        // Stored under the pad's hierarchy path. With no load on the buffer it agrees with the
        // design and the pad gets 44; with a load it contradicts the design, which gives error
        // 292003 and no write.
        if (c.assignment)
            acf_test_add_assignment(821, pad->get_instance_name().get_hierarchy_path(), "on");
        ASMIO_MIO_SELECT_IOST_DIRT setting(&t.group);
        if (c.fatal != nullptr)
        {
            SCOPED_TRACE(c.what);
            EXPECT_FATAL_INTERNAL_ERROR_IN(t.f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.fatal, "ASMIO", BUF_SOURCE);
        }
        else
            EXPECT_EQ(t.f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
        const std::vector<MSG_TEST_RECORD> errors = BUF_COMPILE::captured(MSG_TEST_ERROR);
        if (c.user_error)
        {
            ASSERT_EQ(errors.size(), 1u) << c.what;
            EXPECT_EQ(errors[0].id, 292003u);
            EXPECT_NE(errors[0].text.find("pin_5_0"), std::string::npos) << errors[0].text;
            EXPECT_EQ(errors[0].name, "EASMIO_INPUT_UNUSED_BUT_DRIVEN");
        }
        else
            EXPECT_TRUE(errors.empty()) << c.what;
        // Project and assignments live outside the fixture, so without the reset one row's
        // assignment could reach the next row.
        acf_test_reset();
    }
}

// Base families 32 and 33 map the group's block type and may check the pad pair and the
// placement.
TEST(AsmioBufIoStandard, SelectIostOfBlekFormBlocks)
{
    struct CASE
    {
        int group_block;
        bool pair_data;
        bool placed;
        WRITES expected;
    };
    const CASE cases[] = {
        {146, false, true, {{0, 40}}}, {146, false, false, {}}, {180, false, true, {}}, {180, true, true, {{0, 40}}},
    };
    for (const CASE& c : cases)
    {
        IOST t(32, c.group_block);
        t.f.pins(132, 1);
        t.f.pad_bool(c.group_block, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
        t.f.pad_bool(c.group_block, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        if (c.pair_data)
        {
            // These two answers let the pad pair of block 180 pass; without them even a placed pad
            // gets nothing. Block 146 is written without them, and its two rows turn on the
            // placement instead.
            t.f.pad_bool(c.group_block, 0, 72, true);
            t.f.standard_bool(c.group_block, 0, IO_STANDARD_LVTTL, 47);
        }
        t.build();
        CDB_ATOM_NODE* pad = t.f.pad(c.group_block, 0, IO_STANDARD_LVTTL);
        t.f.ibuf(c.group_block, 0);
        ASM_TEST_CADDY_SHACK caddy;
        // An unplaced row still installs a caddy, just an empty one, so it tests a pad without a
        // location and not the absence of the placement data.
        if (c.placed)
            caddy.place(c.group_block, 0, pad);
        ASM_MODEL::s_caddy_shack = &caddy;
        ASMIO_MIO_SELECT_IOST_DIRT setting(&t.group);
        // Only the atom's writes: block 132 has no VREF pin.
        EXPECT_EQ(t.f.run(setting, {{pad, BUF_COMPILE::at(c.group_block, 0)}}), c.expected) << c.group_block;
    }
    IOST t(33, 150);
    t.build();
    // Block type 150 has no mapping on this family and the constructor itself fails, so the
    // declaration has to stand inside the macro and run is never reached.
    EXPECT_FATAL_INTERNAL_ERROR_IN(ASMIO_MIO_SELECT_IOST_DIRT setting(&t.group), "Unknown Blek Form Block Type", "ASMIO",
                                   IO_STANDARD_SOURCE);
}

TEST(AsmioBufIoStandard, SelectIostEndOfPhaseWritesOnlyReferencePins)
{
    IOST t(47);
    t.build();
    // The three pins cover three states: pin 0 as built, pin 1 a reference, pin 2 unbonded. With
    // no atoms passed to run, the one expected write, value 1 on pin 1, can come from the walk
    // alone.
    t.f.pin_state(5, 1, PIN_MODEL::VREF);
    t.f.pin_state(5, 2, PIN_MODEL::UNBONDED);
    ASMIO_MIO_SELECT_IOST_DIRT setting(&t.group);
    EXPECT_EQ(setting.query_end_of_phase(), 1);
    EXPECT_EQ(t.f.run(setting, {}), (WRITES{{1, 1}}));
}

// A family the class does not serve is reported and leaves the object without a block type:
// it walks no pins, where block type 0 would end the compile.
TEST(AsmioBufIoStandard, UnsupportedFamilyWalksNoPins)
{
    IOST t(60);
    t.build();
    t.f.pin_state(5, 1, PIN_MODEL::VREF);
    ASMIO_MIO_SELECT_IOST_DIRT setting(&t.group);
    // Captured before run, so the single report is the constructor's. It is not fatal, which is
    // why the object can still be used below; on family 47 the same VREF pin would have been
    // written as {1, 1}.
    const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Unsupported Family");
    EXPECT_FALSE(reports[0].fatal);
    EXPECT_EQ(t.f.run(setting, {}), WRITES{});
}

TEST(AsmioBufIoStandard, InputBufferClassOfThePadsStandard)
{
    struct CASE
    {
        const char* what;
        bool ibuf;
        bool connected;
        int reserved_type;
        bool calibration;
        bool expect_class;
    };
    const CASE cases[] = {
        {"used input", true, true, 0, false, true},
        {"unconnected pad output", true, false, 0, false, false},
        {"no input buffer in the mask", false, true, 0, false, false},
        {"reserved pin", true, true, 3, false, false},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(148, 132);
        f.pins(132, 2);
        f.pad_bool(132, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
        f.pad_bool(132, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        f.build(51, 51);
        CDB_ATOM_NODE* pad = f.pad(132, 0, IO_STANDARD_LVTTL);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(pad, 17, c.reserved_type);
        // Without an input buffer a plain atom takes its place, so the pad's output still has
        // something to drive. This keeps the two conditions apart: a class needs both the buffer
        // in the mask and the connection.
        CDB_ATOM_NODE* ibuf = c.ibuf ? f.ibuf(132, 0) : f.plain();
        if (c.connected)
            CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), ibuf, in(1));
        // The class is asked from the built model instead of being fixed here, so the test follows
        // the model's own mapping. In the other rows 3 is written explicitly; the pin is not
        // skipped.
        const int expected =
            c.expect_class ? static_cast<int>(f.model->get_io_input_buffer_control_setting(std_enum(IO_STANDARD_LVTTL))) : 3;
        ASMIO_MIO_INPUT_BUFFER_IOCSR_STD setting(&group);
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(132, 0)}}), (WRITES{{0, expected}})) << c.what;
    }
}

// With the SoC switch, pins without a written value get the SoC DDR default; written pins
// keep theirs.
TEST(AsmioBufIoStandard, InputBufferSocOverrideOfUnwrittenPins)
{
    BUF_COMPILE f;
    const ASMDB_ARCH_GROUP_BASE group = group_of(148, 132);
    int device = 0;
    // Takes the lowest device number whose base device lies in 77 to 88. Zero means nothing found
    // yet and also keeps the loop going, so the search ends at the first match.
    for (int d = 1; d < 4000 && device == 0; ++d)
    {
        const int base = asmcc_get_base_device(static_cast<DEV_DEVICE_ENUM>(d));
        if (base >= 77 && base <= 88)
            device = d;
    }
    f.c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), static_cast<DEV_DEVICE_ENUM>(device),
                                   DEV_PART_GENERIC);
    f.pins(132, 3, {2});
    for (int i = 0; i < 3; ++i)
        f.pad_string(132, i, 5, "P17B1R");
    f.pad_bool(132, 0, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
    f.pad_bool(132, 0, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
    cfg_set_on("enable_cs_and_cke_overides_for_soc");
    f.build(51, 51, true);
    CDB_ATOM_NODE* pad = f.pad(132, 0, IO_STANDARD_LVTTL);
    ASMIO_MIO_INPUT_BUFFER_IOCSR_STD setting(&group);
    // Pin 0 written by its atom (3: no input buffer); pins 1 (unused) and 2 (unbonded) overridden.
    EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(132, 0)}}), (WRITES{{0, 3}, {1, 3}, {2, 3}}));
    // All three pins end with the value 3, so the writes alone cannot tell an override from the
    // atom's own write. Two traces for three pins show that pin 0 was left to its atom.
    size_t traces = 0;
    for (const MSG_TEST_RECORD& r : BUF_COMPILE::captured(MSG_TEST_DEBUG))
        traces += r.text.find("SoC DDR Overide for pin") != std::string::npos;
    EXPECT_EQ(traces, 2u);
}
