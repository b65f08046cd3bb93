/*
 * Exercises the per-pin options: bus hold, pull-up, input enable, diode clamp, output enable and
 * output duty cycle. A test fills a compile, builds it for a base family, sets numbered options on
 * atoms and compares what run writes with pin and value pairs. Values come from an atom's own
 * option first and then, for bus hold and pull-up, from a walk over pins that no atom wrote.
 * Config switches and the chip's reserved mode are set before build throughout. For duty cycle,
 * lists of pin names can replace the atom's own rule.
 */
#include "asmio_buf_test_fixture.h"

#include <gtest/gtest.h>

#include "asmcc.h"

using namespace asmio_buf_test;

namespace
{

// Where the fatal checks on bus hold and duty cycle must be raised; the illegal pull-up state is
// expected from BUF_SOURCE instead.
constexpr const char* PIN_OPTIONS_SOURCE = "comp/asmio/buffer/asmio_buf_pin_options.cpp";
constexpr int PIN_OPTIONS_LVTTL = 4;

}  // namespace

TEST(AsmioBufPinOptions, BusHoldOfBuffers)
{
    struct CASE
    {
        const char* what;
        bool ibuf;
        // The two mask flags say which buffers the I/O counts as having, apart from the kind of
        // the atom under test. The last row needs that split: an input buffer atom on an
        // output-only I/O is ignored, although its bus hold is on.
        bool mask_ibuf;
        bool mask_obuf;
        bool bus_hold;
        WRITES expected;
    };
    const CASE cases[] = {
        {"input buffer", true, true, false, true, {{0, 1}}},
        {"output buffer", false, false, true, false, {{0, 0}}},
        {"input buffer of an output-only I/O", true, false, true, true, {}},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(305, 5);
        f.pins(5, 1);
        f.build(14, 14);
        CDB_ATOM_NODE* buffer = f.atom(5, 0, c.ibuf ? CDB_ATOM_KIND_IO_IBUF : CDB_ATOM_KIND_IO_OBUF, 1);
        // Usage 3 marks an input buffer and usage 2 an output buffer. They are set by hand here so
        // that mask and atom kind can disagree.
        if (c.mask_ibuf)
            f.model->m_index_to_atom[5][0].set(static_cast<USAGE>(3));
        if (c.mask_obuf)
            f.model->m_index_to_atom[5][0].set(static_cast<USAGE>(2));
        // An option that is off is still written: the output buffer row expects {0, 0}, not an
        // empty list.
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(buffer, 32, c.bus_hold);
        ASMIO_MIO_USE_BUS_HOLD setting(&group);
        EXPECT_EQ(f.run(setting, {{buffer, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
    }
    BUF_COMPILE f;
    const ASMDB_ARCH_GROUP_BASE group = group_of(305, 5);
    f.pins(5, 1);
    f.build(14, 14);
    CDB_ATOM_NODE* both = f.ibuf(5, 0);
    // One atom now answers as both buffer kinds, and the mask gets the output usage too. Both
    // roles would then set the same pin's bits, which the expected fatal condition forbids.
    CDB_TEST_NETLIST_BUILDER::add_kind(both, CDB_ATOM_KIND_IO_OBUF);
    f.model->m_index_to_atom[5][0].set(static_cast<USAGE>(2));
    ASMIO_MIO_USE_BUS_HOLD setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(setting, {{both, BUF_COMPILE::at(5, 0)}}), "set_bits != true", "ASMIO", PIN_OPTIONS_SOURCE);
}

// Pins: 0 used, 1 unused, 2 reference, 3 unbonded.
TEST(AsmioBufPinOptions, BusHoldAndPullUpOfPinsWithoutAtoms)
{
    struct CASE
    {
        const char* what;
        int block_type;
        // How unused pins are reserved: 3 gives bus hold, 4 a weak pull-up, 0 neither. It reaches
        // just pin 1, the unused one; the reference and unbonded pins do not follow it.
        int reserved_mode;
        // Forcing works the other way round from the reserved mode: it raises the reference and
        // unbonded pins to 1 and leaves unused pin 1 at 0. On clock blocks 60 and 61 neither has
        // an effect.
        bool force_pull_up;
        WRITES bus_hold;
        WRITES pull_up;
    };
    const CASE cases[] = {
        {"tri-stated", 5, 0, false, {}, {{1, 0}, {2, 0}, {3, 0}}},
        {"bus hold", 5, 3, false, {{1, 1}}, {{1, 0}, {2, 0}, {3, 0}}},
        {"weak pull-up", 5, 4, false, {}, {{1, 1}, {2, 0}, {3, 0}}},
        {"forced pull-up", 5, 0, true, {}, {{1, 0}, {2, 1}, {3, 1}}},
        {"bus hold, clock block", 60, 3, false, {}, {{1, 0}, {2, 0}, {3, 0}}},
        {"weak pull-up, clock block", 61, 4, true, {}, {{1, 0}, {2, 0}, {3, 0}}},
    };
    for (const CASE& c : cases)
    {
        // Each row runs twice on a fresh compile, so the writes of one option cannot count as
        // already written pins for the other.
        for (bool pull_up : {false, true})
        {
            BUF_COMPILE f;
            f.c.m_chip.unused_pins_reserved_mode = c.reserved_mode;
            f.pins(c.block_type, 4, {3});
            if (c.force_pull_up)
                cfg_set_on("asm_pe_force_weak_pull_up");
            f.build(14, 14);
            f.pin_state(c.block_type, 2, PIN_MODEL::VREF);
            CDB_ATOM_NODE* pad = f.pad(c.block_type, 0, PIN_OPTIONS_LVTTL);
            CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, 25, true);
            const ASMDB_ARCH_GROUP_BASE group = group_of(pull_up ? 306 : 305, c.block_type);
            // The option is chosen at run time, so it is held through the base class that run
            // accepts. The group number changes with it, 305 for bus hold and 306 for pull-up.
            std::unique_ptr<ASM_ARCH_GROUP> setting;
            if (pull_up)
                setting = std::make_unique<ASMIO_MIO_USE_PULL_UP>(&group);
            else
                setting = std::make_unique<ASMIO_MIO_USE_BUS_HOLD>(&group);
            // Pin 0's pad has its pull-up on, so the pull-up run starts with {0, 1}; a pad gives
            // no bus hold write. The walk's writes follow, so weak pull-up on block 5 expects {0,
            // 1}, {1, 1}, {2, 0}, {3, 0}.
            WRITES expected = pull_up ? WRITES{{0, 1}} : WRITES{};
            const WRITES& walk = pull_up ? c.pull_up : c.bus_hold;
            expected.insert(expected.end(), walk.begin(), walk.end());
            EXPECT_EQ(f.run(*setting, {{pad, BUF_COMPILE::at(c.block_type, 0)}}), expected) << c.what << " " << pull_up;
        }
    }
}

// A family the classes do not serve is reported once and walks no pins.
TEST(AsmioBufPinOptions, UnsupportedFamilyWalksNoPins)
{
    BUF_COMPILE f;
    // Mode 3 makes the empty result telling: on a served family an unused pin of block 5 would get
    // bus hold 1, and the pull-up walk would write at least zeros.
    f.c.m_chip.unused_pins_reserved_mode = 3;
    f.pins(5, 2);
    f.build(60, 60);
    const ASMDB_ARCH_GROUP_BASE bus_hold_group = group_of(305, 5);
    const ASMDB_ARCH_GROUP_BASE pull_up_group = group_of(306, 5);
    ASMIO_MIO_USE_BUS_HOLD bus_hold(&bus_hold_group);
    ASMIO_MIO_USE_PULL_UP pull_up(&pull_up_group);
    EXPECT_EQ(f.run(bus_hold, {}), WRITES{});
    EXPECT_EQ(f.run(pull_up, {}), WRITES{});
    // Two objects were constructed and two runs made, so a total of two means one report per
    // object and none added by the walks.
    EXPECT_EQ(BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR).size(), 2u);
}

// An SoC DDR pin gets no pull-up, even unbonded under a forced pull-up; a pin its atom wrote
// keeps its own.
TEST(AsmioBufPinOptions, SocOverrideOfPullUp)
{
    int device = 0;
    // Stops at the lowest device number whose base device is between 77 and 88; a device of 0
    // means the search is still open.
    for (int d = 1; d < 4000 && device == 0; ++d)
    {
        const int base = asmcc_get_base_device(static_cast<DEV_DEVICE_ENUM>(d));
        if (base >= 77 && base <= 88)
            device = d;
    }
    BUF_COMPILE f;
    f.c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), static_cast<DEV_DEVICE_ENUM>(device),
                                   DEV_PART_GENERIC);
    f.pins(132, 3, {2});
    f.pad_string(132, 0, 5, "P13B1R");
    f.pad_string(132, 2, 5, "P26A0R");
    cfg_set_on("enable_cs_and_cke_overides_for_soc");
    // Without the SoC override this switch would raise unbonded pin 2 to 1. The expected {2, 0}
    // therefore shows that the override wins over forcing, while pin 0 keeps the 1 its atom wrote.
    cfg_set_on("asm_pe_force_weak_pull_up");
    f.build(51, 51, true);
    CDB_ATOM_NODE* pad = f.pad(132, 0, PIN_OPTIONS_LVTTL);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, 25, true);
    const ASMDB_ARCH_GROUP_BASE group = group_of(306, 132);
    ASMIO_MIO_USE_PULL_UP setting(&group);
    EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(132, 0)}}), (WRITES{{0, 1}, {1, 0}, {2, 0}}));
}

TEST(AsmioBufPinOptions, SimpleOptions)
{
    struct CASE
    {
        int device;
        bool reported;
        WRITES input_enable;
    };
    // Option 584 is on in every row, so the device alone decides. 705 writes the enable, 704 and
    // 729 skip it silently, and 730 writes nothing but reports an internal error.
    const CASE cases[] = {{704, false, {}}, {705, false, {{0, 1}}}, {729, false, {}}, {730, true, {}}};
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        f.c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(c.device),
                                       DEV_PART_GENERIC);
        f.pins(5, 1);
        f.build(14, 14);
        CDB_ATOM_NODE* ibuf = f.ibuf(5, 0);
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(ibuf, 584, true);
        const ASMDB_ARCH_GROUP_BASE group = group_of(232, 5);
        ASMIO_MIO_USE_INPUT_ENABLE setting(&group);
        EXPECT_EQ(f.run(setting, {{ibuf, BUF_COMPILE::at(5, 0)}}), c.input_enable) << c.device;
        EXPECT_EQ(BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR).size(), c.reported ? 1u : 0u) << c.device;
    }

    BUF_COMPILE f;
    f.pins(5, 1);
    f.build(14, 14);
    CDB_ATOM_NODE* pad = f.pad(5, 0, PIN_OPTIONS_LVTTL);
    CDB_ATOM_NODE* obuf = f.obuf(5, 0);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, 6, true);
    const ASMDB_ARCH_GROUP_BASE clamp_group = group_of(246, 5);
    const ASMDB_ARCH_GROUP_BASE enable_group = group_of(2556, 5);
    ASMIO_MIO_USE_PCI_DIODE_CLAMP clamp(&clamp_group);
    ASMIO_MIO_OUTPUT_ENABLE enable(&enable_group);
    // Both atoms pass through both settings, yet each setting yields one write for the pin. The
    // atom kind a setting does not handle must be passed over, not written as a second value.
    EXPECT_EQ(f.run(clamp, {{obuf, BUF_COMPILE::at(5, 0)}, {pad, BUF_COMPILE::at(5, 0)}}), (WRITES{{0, 1}}));
    EXPECT_EQ(f.run(enable, {{obuf, BUF_COMPILE::at(5, 0)}, {pad, BUF_COMPILE::at(5, 0)}}), (WRITES{{0, 1}}));
    // This pad was never given option 25, which the pull-up tests above turn on, and the pull-up
    // setting treats that as fatal. The clamp's group serves here because the error concerns the
    // atom's state.
    ASMIO_MIO_USE_PULL_UP pull_up(&clamp_group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(pull_up, {{pad, BUF_COMPILE::at(5, 0)}}), "Illegal weak pullup atom state",
                                   "ASMIO", BUF_SOURCE);
}

TEST(AsmioBufPinOptions, DutyCycleOfAnOutput)
{
    struct CASE
    {
        int base_family;
        int mode;
        int delay;
        WRITES expected;
        const char* fatal;
    };
    // The values follow from mode and delay: mode 1 gives 0, mode 3 the delay in steps, mode 2
    // adds 3 and mode 4 adds 6. A step is 50 on families 8, 54 and 55, so mode 2 with 100 gives 3
    // + 2 = 5. On 51 it is 25, so mode 4 with 75 gives 6 + 3 = 9, while family 8 rejects 75.
    // Family 47 writes nothing.
    const CASE cases[] = {
        {8, 1, 0, {{0, 0}}, nullptr},      {8, 3, 50, {{0, 1}}, nullptr},     {8, 3, 150, {{0, 3}}, nullptr},
        {54, 2, 100, {{0, 5}}, nullptr},   {55, 4, 150, {{0, 9}}, nullptr},   {51, 3, 50, {{0, 2}}, nullptr},
        {51, 4, 75, {{0, 9}}, nullptr},    {47, 3, 50, {}, nullptr},          {8, 3, 75, {}, "Unexpected delay value"},
        {8, 5, 50, {}, "Unexpected Duty Cycle Enum"},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        f.pins(5, 1);
        f.build(c.base_family, c.base_family);
        f.pad(5, 0, PIN_OPTIONS_LVTTL);
        CDB_ATOM_NODE* obuf = f.obuf(5, 0);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, 16, c.mode);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, 301, c.delay);
        const ASMDB_ARCH_GROUP_BASE group = group_of(307, 5);
        ASMIO_MIO_OUTPUT_DUTY_CYCLE setting(&group);
        // The fatal check has no row text of its own, so the trace tells which family, mode and
        // delay failed.
        SCOPED_TRACE(std::to_string(c.base_family) + " mode " + std::to_string(c.mode) + " delay " +
                     std::to_string(c.delay));
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), c.fatal, "ASMIO", PIN_OPTIONS_SOURCE);
        else
            EXPECT_EQ(f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), c.expected);
    }
}

// The lists force the duty cycle of the pins they name; a pin named twice keeps its normal
// rule, and an entry that names no pin of the design is said (and changes nothing).
TEST(AsmioBufPinOptions, ForcedDutyCycleLists)
{
    struct CASE
    {
        const char* what;
        // Config keys with their values. Entries are separated by spaces or commas and must match
        // a whole pin name: top|pin_5_01 does not force top|pin_5_0. Unknown entries do not stop a
        // good one beside them from applying.
        std::vector<std::pair<const char*, const char*>> lists;
        int base_family;
        WRITES expected;
        bool conflict;
        std::vector<std::string> unknown;  // entries that name no pin
    };
    const CASE cases[] = {
        {"fall 50", {{"asm_force_out_DC_delay_fall_50_pins", "top|pin_5_0"}}, 8, {{0, 1}}, false, {}},
        {"fall 100", {{"asm_force_out_DC_delay_fall_100_pins", "a top|pin_5_0 b"}}, 8, {{0, 2}}, false, {"a", "b"}},
        {"fall 150", {{"asm_force_out_DC_delay_fall_150_pins", "top|pin_5_0"}}, 8, {{0, 3}}, false, {}},
        {"rise 50", {{"asm_force_out_DC_delay_rise_50_pins", "top|pin_5_0"}}, 8, {{0, 4}}, false, {}},
        {"rise 100", {{"asm_force_out_DC_delay_rise_100_pins", "top|pin_5_0"}}, 8, {{0, 5}}, false, {}},
        {"rise 150 on a family without duty cycle", {{"asm_force_out_DC_delay_rise_150_pins", "top|pin_5_0"}}, 47,
         {{0, 6}}, false, {}},
        {"other pin", {{"asm_force_out_DC_delay_rise_150_pins", "top|pin_5_1"}}, 8, {{0, 7}}, false, {"top|pin_5_1"}},
        {"longer name", {{"asm_force_out_DC_delay_rise_150_pins", "top|pin_5_01,top|pin_5_0x"}}, 8, {{0, 7}}, false,
         {"top|pin_5_01", "top|pin_5_0x"}},
        {"named twice: the normal rule",
         {{"asm_force_out_DC_delay_fall_50_pins", "top|pin_5_0"}, {"asm_force_out_DC_delay_rise_50_pins", "top|pin_5_0"}},
         8, {{0, 7}}, true, {}},
        {"named twice on a family without duty cycle",
         {{"asm_force_out_DC_delay_fall_50_pins", "top|pin_5_0"}, {"asm_force_out_DC_delay_rise_150_pins", "x top|pin_5_0"}},
         47, {}, true, {"x"}},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        f.pins(5, 1);
        // Turns the forced lists on; the keys set below supply their contents.
        cfg_set_on("asm_force_out_DC_delay");
        for (const auto& [key, value] : c.lists)
            cfg_set_value(key, value);
        f.build(c.base_family, c.base_family);
        CDB_ATOM_NODE* pad = f.pad(5, 0, PIN_OPTIONS_LVTTL);
        CDB_ATOM_NODE* obuf = f.obuf(5, 0);
        // Mode 4 with delay 50 gives 7 on family 8, a value no list produces, since the lists give
        // 1 to 6. A 7 therefore proves that the normal rule was used. On family 47 that rule
        // writes nothing, so a double naming leaves the list empty there.
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, 16, 4);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, 301, 50);
        const ASMDB_ARCH_GROUP_BASE group = group_of(307, 5);
        ASMIO_MIO_OUTPUT_DUTY_CYCLE setting(&group);
        EXPECT_EQ(f.run(setting, {{pad, BUF_COMPILE::at(5, 0)}, {obuf, BUF_COMPILE::at(5, 0)}}), c.expected) << c.what;
        std::vector<MSG_TEST_RECORD> conflicts;
        std::vector<std::string> unknown;
        for (const MSG_TEST_RECORD& error : BUF_COMPILE::captured(MSG_TEST_ERROR))
        {
            if (error.name == "EASMIO_CONFLICTING_OUT_DC_DELAY_SETTING")
                conflicts.push_back(error);
            else if (error.name == "EASMIO_UNKNOWN_PIN_IN_FORCED_SETTING")
                for (const std::string& entry : c.unknown)
                    if (error.text.find("entry " + entry + " ") != std::string::npos)
                        unknown.push_back(entry);
        }
        EXPECT_EQ(unknown, c.unknown) << c.what;
        // Counts all errors, so one of some other kind, or an unknown entry the row did not
        // foresee, fails the row even though the loop above skips it.
        EXPECT_EQ(BUF_COMPILE::captured(MSG_TEST_ERROR).size(), conflicts.size() + c.unknown.size()) << c.what;
        ASSERT_EQ(conflicts.size(), c.conflict ? 1u : 0u) << c.what;
        if (c.conflict)
        {
            EXPECT_NE(conflicts[0].text.find("top|pin_5_0"), std::string::npos) << conflicts[0].text;
            // The message has to name the pin and a list that holds it, so the user can find the
            // clash; the fall 50 list is in both conflict rows.
            EXPECT_NE(conflicts[0].text.find("asm_force_out_DC_delay_fall_50_pins"), std::string::npos)
                << conflicts[0].text;
        }
    }
}

// A pad without a name is named by no list: every list would otherwise hold it.
TEST(AsmioBufPinOptions, ForcedDutyCycleOfAPadWithoutName)
{
    BUF_COMPILE f;
    f.pins(5, 1);
    cfg_set_on("asm_force_out_DC_delay");
    cfg_set_value("asm_force_out_DC_delay_fall_50_pins", "");
    cfg_set_value("asm_force_out_DC_delay_rise_50_pins", "x");
    f.build(8, 8);
    // The plain atom goes straight into the pad map after build, in place of the named pad that
    // the other tests create.
    f.model->m_index_to_pad[5][0] = f.plain();
    CDB_ATOM_NODE* obuf = f.obuf(5, 0);
    // Mode 1 with delay 0 gives 0, which no list can produce. If the nameless pad were taken as
    // part of the entry "x", the rise 50 list would force 4 instead.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, 16, 1);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, 301, 0);
    const ASMDB_ARCH_GROUP_BASE group = group_of(307, 5);
    ASMIO_MIO_OUTPUT_DUTY_CYCLE setting(&group);
    EXPECT_EQ(f.run(setting, {{obuf, BUF_COMPILE::at(5, 0)}}), (WRITES{{0, 0}}));
    // Only the entry "x", which names no pin, is said.
    const auto errors = BUF_COMPILE::captured(MSG_TEST_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].name, "EASMIO_UNKNOWN_PIN_IN_FORCED_SETTING");
    EXPECT_NE(errors[0].text.find("asm_force_out_DC_delay_rise_50_pins"), std::string::npos) << errors[0].text;
}
