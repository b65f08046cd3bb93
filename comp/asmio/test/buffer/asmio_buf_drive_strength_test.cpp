/*
 * Checks the setting that packs pull-up and pull-down strength into one value, and the two
 * settings that write them separately. Writes arise in two steps: the atom phase handles output
 * buffers, and the end of the phase then fills in defaults for pins that have none. DRIVE prepares
 * block 132 and offers run_atoms to see the first step alone, while f.run covers both.
 * Configuration, pad facts and standards are set before build(), and atoms and pin states after
 * it.
 */
#include "asmio_buf_test_fixture.h"

#include <gtest/gtest.h>

using namespace asmio_buf_test;

namespace
{

constexpr const char* DRIVE_STRENGTH_SOURCE = "comp/asmio/buffer/asmio_buf_drive_strength.cpp";
constexpr int DRIVE_STRENGTH_LVTTL = 4;

// An output of block 132 (pin 0) among four pins, for the drive-strength class.
struct DRIVE
{
    // Does not build yet, so that a test can still set configuration values and pad facts in
    // between. Pins listed in `unbonded` count towards `pins`: five pins with {4} unbonded are
    // pins 0 to 4.
    explicit DRIVE(int base_family, int pins = 4, std::initializer_list<int> unbonded = {}) : base_family(base_family)
    {
        f.pins(132, pins, unbonded);
    }
    void build() { f.build(base_family, base_family); }
    // The pad and output buffer of pin `index` with the obuf's strengths.
    CDB_ATOM_NODE* output(int index, int pullup, int pulldown, int oct_type = 0)
    {
        f.pad(132, index, DRIVE_STRENGTH_LVTTL);
        CDB_ATOM_NODE* obuf = f.obuf(132, index);
        // Setting 19 holds the termination type, 245 the pull-up and 246 the pull-down strength.
        // The setting under test reads them from the output buffer, not from the pad.
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, 19, oct_type);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, 245, pullup);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, 246, pulldown);
        return obuf;
    }
    // The writes of the atom phase alone: the compile's facts ask for no end of phase.
    WRITES run_atoms(ASM_MODEL& setting, std::initializer_list<std::pair<CDB_ATOM_NODE*, int>> atoms)
    {
        // With false here, f.run leaves out the end of the phase, whose defaults for the other
        // pins would otherwise mix with the writes of the atoms.
        const ASMCC_NETLIST_FAQ no_end_of_phase(false);
        ASM_MODEL::s_netlist_faq = &no_end_of_phase;
        WRITES all;
        // Runs the atoms one at a time through the same setting object and joins the writes in
        // call order. State that the object keeps therefore carries over from atom to atom, which
        // the report-once test relies on.
        for (const auto& [a, index] : atoms)
        {
            const WRITES w = f.run(setting, {{a, BUF_COMPILE::at(132, index)}});
            all.insert(all.end(), w.begin(), w.end());
        }
        // The pointer refers to a local of this function, so it must be cleared before returning.
        ASM_MODEL::s_netlist_faq = nullptr;
        return all;
    }

    BUF_COMPILE f;
    int base_family;
    // Lives in the fixture so that its address stays valid for the settings built from it.
    ASMDB_ARCH_GROUP_BASE group = group_of(249, 132);
};

}  // namespace

// Pull-down takes the low bits and pull-up the bits above, 10 bits each on family 8 and 8 bits
// each on family 51. So 5/1023 on family 8 gives 1023 + 5 * 1024 = 6143, and 17/255 on family 51
// gives 255 + 17 * 256 = 4607.
TEST(AsmioBufDriveStrength, PacksPullUpAndPullDown)
{
    struct CASE
    {
        int base_family;
        int pullup;
        int pulldown;
        WRITES expected;
        const char* report;  // non-fatal
        const char* fatal;
    };
    // The limits are tested from both sides, and the reaction differs: on family 8 a bad pull-up
    // is reported and nothing is written, while a bad pull-down is fatal. On family 51 both are
    // fatal. A strength of 300 fits the 10-bit field but not the 8-bit one.
    const CASE cases[] = {
        {8, 5, 1023, {{0, 1023 | 5 << 10}}, nullptr, nullptr},
        {8, 1023, 5, {{0, 5 | 1023 << 10}}, nullptr, nullptr},
        {8, 300, 0, {{0, 300 << 10}}, nullptr, nullptr},
        {8, 1024, 0, {}, "pullup_strength >= 0 && pullup_strength <= 1023", nullptr},
        {8, -1, 0, {}, "pullup_strength >= 0 && pullup_strength <= 1023", nullptr},
        {8, 0, 1024, {}, nullptr, "pulldown_strength >= 0 && pulldown_strength <= 1023"},
        {8, 0, -1, {}, nullptr, "pulldown_strength >= 0 && pulldown_strength <= 1023"},
        {51, 17, 255, {{0, 255 | 17 << 8}}, nullptr, nullptr},
        {51, 255, 17, {{0, 17 | 255 << 8}}, nullptr, nullptr},
        {51, 300, 0, {}, nullptr, "pullup_strength >= 0 && pullup_strength <= 255"},
        {51, -1, 0, {}, nullptr, "pullup_strength >= 0 && pullup_strength <= 255"},
        {51, 0, 256, {}, nullptr, "pulldown_strength >= 0 && pulldown_strength <= 255"},
    };
    for (const CASE& c : cases)
    {
        DRIVE d(c.base_family);
        d.build();
        CDB_ATOM_NODE* obuf = d.output(0, c.pullup, c.pulldown);
        ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group);
        SCOPED_TRACE(std::to_string(c.base_family) + ": " + std::to_string(c.pullup) + "/" + std::to_string(c.pulldown));
        if (c.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_atoms(setting, {{obuf, 0}}), c.fatal, "ASMIO", DRIVE_STRENGTH_SOURCE);
            continue;
        }
        EXPECT_EQ(d.run_atoms(setting, {{obuf, 0}}), c.expected);
        const auto reports = BUF_COMPILE::captured(MSG_TEST_INTERNAL_ERROR);
        ASSERT_EQ(reports.size(), c.report != nullptr ? 1u : 0u);
        if (c.report != nullptr)
        {
            EXPECT_EQ(reports[0].text, c.report);
            EXPECT_FALSE(reports[0].fatal);
        }
    }
}

// Shows which outputs are left out of the atom phase altogether. A skipped output gets no write,
// not a write of 0.
TEST(AsmioBufDriveStrength, OutputsThatKeepTheirDrive)
{
    struct CASE
    {
        const char* what;
        int oct_type;
        int oe_tie;  // -1: none, 0: GND, 1: VCC
        bool standard_48;
        bool written;
    };
    const CASE cases[] = {
        {"plain output", 0, -1, false, true},
        {"calibrated series termination", 14, -1, false, false},
        {"calibrated parallel termination", 43, -1, false, false},
        {"uncalibrated termination", 19, -1, false, true},
        {"output enable held inactive", 0, 0, false, false},
        {"output enable held active", 0, 1, false, true},
        {"differential-class standard", 0, -1, true, false},
    };
    for (const CASE& c : cases)
    {
        DRIVE d(51);
        d.f.standard_bool(132, 0, DRIVE_STRENGTH_LVTTL, 48, c.standard_48);
        d.build();
        CDB_ATOM_NODE* obuf = d.output(0, 1, 2, c.oct_type);
        // For -1 the terminal is not even created, so the plain rows have no output enable at all,
        // as opposed to one tied to VCC.
        if (c.oe_tie != -1)
            CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(obuf, in(22)), c.oe_tie == 1);
        ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group);
        // Pull-up 1 and pull-down 2 on family 51 pack to 2 + 256 = 258.
        const WRITES expected = c.written ? WRITES{{0, 2 | 1 << 8}} : WRITES{};
        EXPECT_EQ(d.run_atoms(setting, {{obuf, 0}}), expected) << c.what;
    }
}

TEST(AsmioBufDriveStrength, ForcedDriveOfNamedPins)
{
    struct CASE
    {
        const char* pins;
        const char* pu;
        const char* pd;
        int value;     // -1: the normal rule (pull-up 1, pull-down 2)
        int messages;  // error messages posted
    };
    // Names may be separated by commas or spaces, and names that match no output, such as pin 7 of
    // this four-pin block, cause no message. A bad strength cancels the forcing and leaves the
    // normal 258. Both values are checked, so "7x" twice posts two messages.
    const CASE cases[] = {
        {"top|x, top|pin_132_0, top|pin_132_7", "255", "0", 255 << 8, 0},
        {"top|pin_132_0", "0", "255", 255, 0},
        {"top|pin_132_1", "255", "0", -1, 0},
        {"top|pin_132_01 xtop|pin_132_0", "255", "0", -1, 0},  // longer names are other pins
        {"top|pin_132_0", "256", "0", -1, 1},
        {"top|pin_132_0", "-1", "0", -1, 1},
        {"top|pin_132_0", "7x", "7x", -1, 2},
        {"top|pin_132_0", "", "0", -1, 1},
        {"", "1", "1", -1, 0},
    };
    for (const CASE& c : cases)
    {
        DRIVE d(51);
        // All four options are set before the build and before the setting is constructed.
        cfg_set_on("asm_force_drive_strength");
        cfg_set_value("asm_force_drive_strength_pins", c.pins);
        cfg_set_value("asm_force_drive_strength_pu_value", c.pu);
        cfg_set_value("asm_force_drive_strength_pd_value", c.pd);
        d.build();
        CDB_ATOM_NODE* obuf = d.output(0, 1, 2);
        ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group);
        const int expected = c.value == -1 ? 2 | 1 << 8 : c.value;
        EXPECT_EQ(d.run_atoms(setting, {{obuf, 0}}), (WRITES{{0, expected}})) << c.pins << " " << c.pu << " " << c.pd;
        const auto errors = BUF_COMPILE::captured(MSG_TEST_ERROR);
        EXPECT_EQ(errors.size(), static_cast<size_t>(c.messages)) << c.pu << " " << c.pd;
        if (!errors.empty())
        {
            // The common prefix fits the options for both the pull-up and the pull-down value, so
            // one check serves whichever of them was bad.
            EXPECT_NE(errors[0].text.find("asm_force_drive_strength_p"), std::string::npos) << errors[0].text;
        }
    }
}

// The forced drive is for base family 51 only: another family hears it once per object and
// its pins keep their normal drive.
TEST(AsmioBufDriveStrength, ForcedDriveOnAnotherFamilyIsReportedOnce)
{
    DRIVE d(8);
    cfg_set_on("asm_force_drive_strength");
    cfg_set_value("asm_force_drive_strength_pins", "top|pin_132_0 top|pin_132_1");
    // 9 is in range for both strengths, so the single error can only concern the family.
    cfg_set_value("asm_force_drive_strength_pu_value", "9");
    cfg_set_value("asm_force_drive_strength_pd_value", "9");
    d.build();
    CDB_ATOM_NODE* first = d.output(0, 1, 2);
    CDB_ATOM_NODE* second = d.output(1, 3, 4);
    ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group);
    // The atom in the middle belongs to no pin and adds no write. The two outputs pack with 10-bit
    // fields to 2 + 1024 = 1026 and 4 + 3 * 1024 = 3076, the same as without forcing.
    EXPECT_EQ(d.run_atoms(setting, {{first, 0}, {d.f.plain(), -1}, {second, 1}}),
              (WRITES{{0, 2 | 1 << 10}, {1, 4 | 3 << 10}}));
    const auto errors = BUF_COMPILE::captured(MSG_TEST_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("asm_force_drive_strength"), std::string::npos);
    EXPECT_EQ(errors[0].name, "EASMIO_FORCED_DRIVE_STRENGTH_NOT_SUPPORTED");
}

TEST(AsmioBufDriveStrength, EndOfPhaseDefaultsOfBaseFamily8)
{
    struct CASE
    {
        const char* what;
        int reserved_mode;  // the chip's: 1 makes unused pins outputs
        bool glitch;        // asmio_reproduce_glitch_before_usermode
        int unused_config;  // the chip's configuration of unused pad 1
        WRITES expected;
    };
    // Pins: 0 used and written, 1 unused, 2 used without a drive written, 3 reference pin,
    // 4 unbonded.
    const CASE cases[] = {
        {"unused pins as inputs", 0, false, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 255}}},
        {"reserved as bus hold", 3, false, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 255}}},
        {"reserved as weak pull-up", 4, false, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 255}}},
        {"unused pins as outputs", 1, false, 0, {{1, 255}, {2, 0}, {3, 0}, {4, 255}}},
        {"unused pad configured", 0, false, 3, {{1, 255}, {2, 0}, {3, 0}, {4, 255}}},
        {"reproducing the glitch", 0, true, 0, {{3, 0}, {4, 255}}},
    };
    // Unbonded pin 4 gets 255 in all rows. Unused pin 1 joins it when unused pins are outputs or
    // its pad is configured, and otherwise gets 0. Reproducing the glitch drops the defaults of
    // pins 1 and 2 but keeps those of pins 3 and 4.
    for (const CASE& c : cases)
    {
        DRIVE d(8, 5, {4});
        d.f.c.m_chip.unused_pins_reserved_mode = c.reserved_mode;
        // Looked up by pad id, not by pin index.
        d.f.c.m_chip.config_at_unused_pad[d.f.pad_id(132, 1)] = c.unused_config;
        if (c.glitch)
            cfg_set_on("asmio_reproduce_glitch_before_usermode");
        d.build();
        CDB_ATOM_NODE* written = d.output(0, 1, 2);
        // A pad without an output buffer: the pin counts as used, but the atom phase writes
        // nothing for it, so its value is left to the end of the phase.
        d.f.pad(132, 2, DRIVE_STRENGTH_LVTTL);
        d.f.pin_state(132, 3, PIN_MODEL::VREF);
        ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group);
        // The write of the atom comes first, and the defaults follow in pin order.
        WRITES expected{{0, 2 | 1 << 10}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(d.f.run(setting, {{written, BUF_COMPILE::at(132, 0)}}), expected) << c.what;
    }
}

TEST(AsmioBufDriveStrength, EndOfPhaseOfBaseFamily51AndSocOverride)
{
    int device = 0;
    // Takes the first device whose base device is an odd number from 271 to 285, so the test does
    // not depend on one particular device number. The loop ends at the first hit.
    for (int d = 1; d < 4000 && device == 0; ++d)
    {
        const int base = asmcc_get_base_device(static_cast<DEV_DEVICE_ENUM>(d));
        if (base >= 271 && base <= 285 && base % 2 == 1)
            device = d;
    }
    DRIVE d(51, 3, {2});
    d.f.c.device().create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), static_cast<DEV_DEVICE_ENUM>(device),
                                     DEV_PART_GENERIC);
    d.f.pad_string(132, 0, 5, "P30A0R");
    // Both pads carry a position string, but pin 0 also has an output, whose own drive of 258
    // stays in force. Unbonded pin 2 shows the value taken from the string.
    d.f.pad_string(132, 2, 5, "P17B1R");
    cfg_set_on("enable_cs_and_cke_overides_for_soc");
    // Calls the fixture directly, because DRIVE::build has no way to ask for a SoC.
    d.f.build(51, 51, true);
    CDB_ATOM_NODE* obuf = d.output(0, 1, 2);
    ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group);
    // Pin 0 keeps its atom's drive; unused pin 1 gets nothing; unbonded pin 2 the SoC value.
    EXPECT_EQ(d.f.run(setting, {{obuf, BUF_COMPILE::at(132, 0)}}), (WRITES{{0, 2 | 1 << 8}, {2, 255}}));
}

TEST(AsmioBufDriveStrength, OtherFamiliesAndWalkChecks)
{
    {
        DRIVE d(14);
        d.build();
        EXPECT_FATAL_INTERNAL_ERROR_IN(ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group), "Unsupported Family", "ASMIO",
                                       DRIVE_STRENGTH_SOURCE);
    }
    {
        DRIVE d(8);
        d.build();
        ASMIO_MIO_SET_DRIVE_STRENGTH setting(&d.group);
        // Cleared after construction, so that the check reached is the one at the end of the
        // phase. The error is expected from BUF_SOURCE, not from the drive-strength source.
        ASM_MODEL::s_dirt = nullptr;
        ASMDB_SETTING_STREAMS streams;
        EXPECT_FATAL_INTERNAL_ERROR_IN(setting.process_end_of_phase(streams), "dirt != NULL", "ASMIO", BUF_SOURCE);
    }
    {
        // A group of another block type writes nothing at the end of the phase.
        DRIVE d(8);
        d.build();
        const ASMDB_ARCH_GROUP_BASE group = group_of(249, 5);
        ASMIO_MIO_SET_DRIVE_STRENGTH setting(&group);
        // No atoms are passed, so a write could come only from the end of the phase.
        EXPECT_EQ(d.f.run(setting, {}), WRITES{});
    }
}

TEST(AsmioBufDriveStrength, PullStrengths)
{
    struct CASE
    {
        int base_family;
        bool pull_up;
        int strength;
        bool standard_48;
        int oct_type;
        WRITES atom_writes;
        const char* fatal;
    };
    // Termination type 17 suppresses the write and 16 does not. A strength of 0 is fatal for an
    // ordinary standard but is written as it stands when datum 48 is set, so the positive-strength
    // check does not apply there.
    const CASE cases[] = {
        {14, true, 7, false, 0, {{0, 7}}, nullptr},
        {14, false, 9, false, 0, {{0, 9}}, nullptr},
        {14, true, 7, false, 17, {}, nullptr},
        {14, true, 7, false, 16, {{0, 7}}, nullptr},
        {14, true, 0, true, 0, {{0, 0}}, nullptr},
        {14, true, 0, false, 0, {}, "pullup_strength > 0"},
        {14, false, -3, false, 0, {}, "pulldown_strength > 0"},
    };
    for (const CASE& c : cases)
    {
        BUF_COMPILE f;
        const ASMDB_ARCH_GROUP_BASE group = group_of(c.pull_up ? 248 : 247, 5);
        // With a single pin, which the run covers with its output buffer, no defaults of other
        // pins appear among the expected writes.
        f.pins(5, 1);
        f.standard_bool(5, 0, DRIVE_STRENGTH_LVTTL, 48, c.standard_48);
        f.build(c.base_family, c.base_family);
        f.pad(5, 0, DRIVE_STRENGTH_LVTTL);
        CDB_ATOM_NODE* obuf = f.obuf(5, 0);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, 19, c.oct_type);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, c.pull_up ? 245 : 246, c.strength);
        std::unique_ptr<ASM_ARCH_GROUP> setting;
        if (c.pull_up)
            setting = std::make_unique<ASMIO_MIO_SET_PULLUP_STRENGTH>(&group);
        else
            setting = std::make_unique<ASMIO_MIO_SET_PULLDOWN_STRENGTH>(&group);
        SCOPED_TRACE(std::to_string(c.strength));
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(*setting, {{obuf, BUF_COMPILE::at(5, 0)}}), c.fatal, "ASMIO", DRIVE_STRENGTH_SOURCE);
        else
            EXPECT_EQ(f.run(*setting, {{obuf, BUF_COMPILE::at(5, 0)}}), c.atom_writes);
    }
}

// Without atoms, all writes come from the end of the phase. In reserved mode 0 only the unbonded
// pin gets a default; the row with mode 1 includes the unused and the reference pin too. Where the
// default is not 0 it is a run of one bits, such as 511 for nine bits, and on families 14 and 47
// the pull-down is one bit wider than the pull-up.
TEST(AsmioBufDriveStrength, PullStrengthDefaultsOfPinsWithoutAtoms)
{
    struct CASE
    {
        int base_family;
        int reserved_mode;
        WRITES pull_down;
        WRITES pull_up;
    };
    // Pins: 0 unused, 1 reference, 2 unbonded.
    const CASE cases[] = {
        {14, 0, {{2, 511}}, {{2, 255}}},
        {47, 1, {{0, 511}, {1, 511}, {2, 511}}, {{0, 255}, {1, 255}, {2, 255}}},
        {45, 0, {{2, 255}}, {{2, 255}}},
        {55, 0, {{2, 127}}, {{2, 127}}},
        {60, 0, {{2, 0}}, {{2, 0}}},
    };
    for (const CASE& c : cases)
    {
        for (bool pull_up : {false, true})
        {
            BUF_COMPILE f;
            f.c.m_chip.unused_pins_reserved_mode = c.reserved_mode;
            f.pins(5, 3, {2});
            f.build(c.base_family, c.base_family);
            // Pin states are set on the finished build, unlike the unbonded list, which is part of
            // the pin description.
            f.pin_state(5, 1, PIN_MODEL::VREF);
            const ASMDB_ARCH_GROUP_BASE group = group_of(pull_up ? 248 : 247, 5);
            std::unique_ptr<ASM_ARCH_GROUP> setting;
            if (pull_up)
                setting = std::make_unique<ASMIO_MIO_SET_PULLUP_STRENGTH>(&group);
            else
                setting = std::make_unique<ASMIO_MIO_SET_PULLDOWN_STRENGTH>(&group);
            EXPECT_EQ(f.run(*setting, {}), pull_up ? c.pull_up : c.pull_down) << c.base_family << " " << pull_up;
        }
    }
    BUF_COMPILE f;
    f.pads(149, 1);
    f.build(32, 32);
    // The pads are on block 149 but the group names block 150, and the constructor refuses that
    // before anything is run.
    const ASMDB_ARCH_GROUP_BASE wrong_block = group_of(247, 150);
    EXPECT_FATAL_INTERNAL_ERROR_IN(ASMIO_MIO_SET_PULLDOWN_STRENGTH setting(&wrong_block),
                                   "Unknown Blek Form Block Type", "ASMIO", DRIVE_STRENGTH_SOURCE);
}
