/*
 * Checks what the settings on the way from register to pin write for an I/O. The tests create the
 * atoms under test before build, then describe the I/O by a mask of usages, put settings on pad or
 * atoms, run one setting and compare the index and value pairs it wrote. An empty expected list
 * means that the atom must write nothing, and a fatal text, where a table has one, means that the
 * run must stop on that assertion. Two tests run without atoms, so their writes come from the
 * model's pin type list alone.
 */
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

constexpr int OUTPUT_PATH_LVTTL = 4;
// PinMode sets flag 48 for this standard only, so a case becomes a differential output just by
// putting this value into setting 15 of the pad.
constexpr int OUTPUT_PATH_DIFF_STD = 40;

}  // namespace

// The pin mode of an output buffer: output enable connected or not, registered or not, open
// drain or not; an input-only I/O is an input.
TEST(AsmioRegOutputPath, PinMode)
{
    // A row with a fatal text leaves its expected writes empty because they are not compared. An
    // empty list beside a null fatal is a real expectation: the run must succeed and write
    // nothing.
    struct CASE
    {
        const char* what;
        std::initializer_list<int> mask;
        bool oe_connected;
        bool open_drain;
        bool diff_output_standard;
        int atom;  // 0 output buffer, 1 input buffer
        REG_WRITES expected;
        const char* fatal;
    };
    // An input writes 0 and a plain output 1, or 3 with open drain. Connecting the output enable
    // gives 2 and 4 instead, and usage 6 in the mask turns those into 5 and 6. In a bidirectional
    // I/O the output buffer writes index 0, so the input buffer has to stay silent there.
    const CASE cases[] = {
        {"output", {1, 2}, false, false, false, 0, {{0, 1}}, nullptr},
        {"open drain", {1, 2}, false, true, false, 0, {{0, 3}}, nullptr},
        {"tri-state", {1, 2}, true, false, false, 0, {{0, 2}}, nullptr},
        {"tri-state open drain", {1, 2}, true, true, false, 0, {{0, 4}}, nullptr},
        {"registered tri-state", {1, 2, 3, 6}, true, false, false, 0, {{0, 5}}, nullptr},
        {"registered tri-state open drain", {1, 2, 3, 6}, true, true, false, 0, {{0, 6}}, nullptr},
        {"registered without output enable", {1, 2, 7}, false, false, false, 0, {}, "!is_reg"},
        {"input", {1, 3}, false, false, false, 1, {{0, 0}}, nullptr},
        {"bidirectional input buffer", {1, 2, 3}, false, false, false, 1, {}, nullptr},
        {"differential output", {1, 2}, false, false, true, 0, {{0, 1}}, nullptr},
        {"differential bidirectional", {1, 2, 3}, false, false, true, 0, {}, "!is_bidir"},
        {"differential open drain", {1, 2}, false, true, true, 0, {}, "!is_open_drain"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* obuf = f.obuf();
        CDB_ATOM_NODE* ibuf = f.ibuf();
        CDB_ATOM_NODE* pad = f.pad();
        const int obuf_pad = f.device_pad(obuf);
        const int standard = c.diff_output_standard ? OUTPUT_PATH_DIFF_STD : OUTPUT_PATH_LVTTL;
        // The flag belongs to the device pad at the output buffer's location, not to the pad atom,
        // which is why obuf_pad is looked up first. It is set in each case, and a case using the
        // other standard is not affected by it.
        f.c.device().set_pad_io_standard_bool(obuf_pad, static_cast<DEV_IO_STANDARD_ENUM>(OUTPUT_PATH_DIFF_STD),
                                              static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(48), true);
        f.build(14, 14);
        f.io(0, c.mask, pad);
        NB::set_enum_setting(pad, 15, standard);
        NB::set_bool_setting(obuf, 24, c.open_drain);
        // Driving port 22 is what makes the output enable count as connected. The row with usage 7
        // leaves it undriven and so reaches the assertion on a registered enable without a signal.
        if (c.oe_connected)
            f.drive(obuf, 22);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_PIN_MODE setting(&group);
        CDB_ATOM_NODE* a = c.atom == 0 ? obuf : ibuf;
        // The static pointer must lead to a live object during the run. As faq ends with this pass
        // of the loop, the pointer is cleared below, or it would dangle once the pass is over.
        const ASMCC_NETLIST_FAQ faq(false);
        ASM_MODEL::s_netlist_faq = &faq;
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {a}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {a}), c.expected);
        ASM_MODEL::s_netlist_faq = nullptr;
    }
}

// Pins without atoms: the unbonded and unused pin modes, or input under the forced weak
// pull-up; reference pins are inputs; a walk covers the gaps of the list.
TEST(AsmioRegOutputPath, PinModeOfPinsWithoutAtoms)
{
    struct CASE
    {
        int reserved_mode;
        bool pull_up;
        REG_WRITES expected;
    };
    // Index 1 is missing from the pin list yet is written: 1 normally, 0 under the forced pull-up.
    // Index 4 is unused and follows reserved_mode, 0 or 1, until the pull-up forces it to 0. The
    // reference pin 2 stays 0 throughout, and the used pins 0 and 3 get no write because their
    // values would come from atoms.
    const CASE cases[] = {
        {0, false, {{1, 1}, {2, 0}, {4, 0}}},
        {1, false, {{1, 1}, {2, 0}, {4, 1}}},
        {1, true, {{1, 0}, {2, 0}, {4, 0}}},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        f.c.m_chip.unused_pins_reserved_mode = c.reserved_mode;
        if (c.pull_up)
            cfg_set_on("asm_pe_force_weak_pull_up");
        f.build(14, 14);
        f.model->m_pin_type_list[REG_BLOCK] = {{0, PIN_MODEL::USED}, {2, PIN_MODEL::VREF}, {3, PIN_MODEL::USED},
                                               {4, PIN_MODEL::UNUSED}};
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_PIN_MODE setting(&group);
        // No atom is passed, so a write for a used pin could only be a mistake of the walk over
        // the list, and the comparison would show it.
        EXPECT_EQ(f.run(setting, {}), c.expected) << c.reserved_mode << c.pull_up;
    }
}

// Pins that are not used get a 1, the reference pin included. Index 0 is not in the list and is
// written all the same, while the used index 1 is left out.
TEST(AsmioRegOutputPath, ScanChainBypassOfPinsWithoutAtoms)
{
    REG_COMPILE f;
    f.build(32, 32);
    // The list is stored under block type 61 although the group below has block type 183. The
    // setting therefore has to look its pins up under 61; under its own type it would find none of
    // these entries.
    f.model->m_pin_type_list[61] = {{1, PIN_MODEL::USED}, {2, PIN_MODEL::VREF}, {3, PIN_MODEL::UNUSED}};
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1, 0, 183);
    ASMIO_MIO_BF_SCAN_CHAIN_BYPASS setting(&group);
    EXPECT_EQ(f.run(setting, {}), (REG_WRITES{{0, 1}, {2, 1}, {3, 1}}));
}

// The register's path to the pin: the TCO delay of the pad selects the bypass by family.
TEST(AsmioRegOutputPath, RegisterFeedsPinOut)
{
    struct CASE
    {
        int family;
        unsigned tco;
        REG_WRITES expected;
    };
    // The same delay means different things by family: with tco 1, family 45 still writes 2 while
    // 14 and 47 write 3. Family 45 reaches 3 with tco 2, and family 47 falls back to 2 with tco 0,
    // so both sides of the switch are covered for these two.
    const CASE cases[] = {{45, 1, {{0, 2}}}, {14, 1, {{0, 3}}}, {47, 1, {{0, 3}}}, {47, 0, {{0, 2}}}, {45, 2, {{0, 3}}}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* out_ff = f.ff(REG_OUT_FF);
        CDB_ATOM_NODE* pad = f.pad();
        f.build(c.family, c.family);
        f.io(0, {4, 2}, pad);
        NB::set_uint_setting(pad, 14, c.tco);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_REG_FEEDS_PIN_OUT setting(&group);
        EXPECT_EQ(f.run(setting, {out_ff}), c.expected) << c.family << " " << c.tco;
    }
    // Usage 27 alone names neither the output register (4) nor the output buffer (2). The setting
    // has no case for the register atom then and must stop rather than write a default.
    REG_COMPILE f;
    CDB_ATOM_NODE* ff = f.ff(REG_OUT_FF);
    f.build(14, 14);
    f.io(0, {27});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_REG_FEEDS_PIN_OUT setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {ff}), "Unknown I/O mask state", "ASMIO");
}

// The later generation: a T4 delay on a pin that is not the negative one takes the slow path
// for every atom but the buffer of an unregistered output.
TEST(AsmioRegOutputPath, GorseRegisterFeedsPinOut)
{
    struct CASE
    {
        const char* what;
        std::initializer_list<int> mask;
        int atom;  // 0 OUT FF, 1 output buffer, 2 DDIO OUT
        unsigned t4;
        bool neg_pin;
        REG_WRITES expected;
    };
    // With mask 4 and 2 the register writes 2, a delay of 3 turns that into 3, and the negative
    // pin brings it back to 2. The buffer gives 3 too when a register is in the path, but 0
    // without one, whatever the delay. The DDIO output writes 3 even with a delay of 0.
    const CASE cases[] = {
        {"register, no delay", {4, 2}, 0, 0, false, {{0, 2}}},
        {"register, delay", {4, 2}, 0, 3, false, {{0, 3}}},
        {"register, delay on the negative pin", {4, 2}, 0, 3, true, {{0, 2}}},
        {"buffer of a registered output, delay", {4, 2}, 1, 3, false, {{0, 3}}},
        {"buffer of an unregistered output, delay", {2}, 1, 3, false, {{0, 0}}},
        {"DDIO", {8, 2}, 2, 0, false, {{0, 3}}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        // The order must match the atom numbers used in the table, because the case indexes this
        // array directly.
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OUT_FF), f.obuf(), f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT)};
        CDB_ATOM_NODE* pad = f.pad();
        f.build(54, 54);
        f.io(0, c.mask, pad);
        NB::set_uint_setting(pad, 148, c.t4);
        // Setting 20 is present in each case, so its value has to decide and not its mere
        // presence: with delay 3, false gives 3 and true gives 2.
        NB::set_bool_setting(pad, 20, c.neg_pin);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE setting(&group);
        EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
    }
}

// The atom that drives the buffer writes the selection: 1 for the register, 2 for the DDIO output.
// The buffer writes 0 only if nothing in the mask stands before it; behind a register it stays
// silent, so that index 0 gets its value from one atom.
TEST(AsmioRegOutputPath, WhatDrivesTheOutputBuffer)
{
    struct CASE
    {
        const char* what;
        std::initializer_list<int> mask;
        int atom;  // 0 OUT FF, 1 DDIO OUT, 2 pseudo-differential output, 3 output buffer
        bool from_lvds;
        REG_WRITES expected;
    };
    const CASE cases[] = {
        {"register", {4, 2}, 0, false, {{0, 1}}},
        {"DDIO", {8, 2}, 1, false, {{0, 2}}},
        {"pseudo-differential from an LVDS transmitter", {39, 2}, 2, true, {{0, 5}}},
        {"pseudo-differential", {39, 2}, 2, false, {{0, 0}}},
        {"buffer", {2}, 3, false, {{0, 0}}},
        {"buffer of a registered output", {4, 2}, 3, false, {}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OUT_FF), f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT),
                                  f.atom(CDB_ATOM_KIND_PSEUDO_DIFF_OUT, EL_PSEUDO_DIFF_OUT), f.obuf()};
        f.build(14, 14);
        f.io(0, c.mask);
        // The source feeds port 10 of the pseudo-differential output in each case. Only its kind
        // differs: with the LVDS transmitter kind added the result is 5, without it 0, which shows
        // that the setting looks back at the driver.
        CDB_ATOM_NODE* source = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        if (c.from_lvds)
            NB::add_kind(source, CDB_ATOM_KIND_LVDS_TX);
        NB::connect(source, reg_out(1), atoms[2], reg_in(10));
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT setting(&group);
        EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
    }
}

// Rule a (family 8) delays a registered output enable with the DDIO output, rule b with the
// pad's T4 chain.
TEST(AsmioRegOutputPath, WhatDrivesTheOutputEnable)
{
    struct CASE
    {
        const char* what;
        int family;
        std::initializer_list<int> mask;
        int atom;  // 0 OE FF, 1 OE DDIO, 2 output buffer
        unsigned t4;
        REG_WRITES expected;
        const char* fatal;
    };
    // Under rule a the value 6 depends on usage 8 in the mask, and a T4 of 5 alone leaves it at 2.
    // Under rule b it is the other way round: T4 5 gives 6, while usage 8 with T4 0 gives 2. Rule
    // a also refuses an output register (4) next to the DDIO output.
    const CASE cases[] = {
        {"register, rule a", 8, {6, 2}, 0, 5, {{0, 2}}, nullptr},
        {"register with DDIO output, rule a", 8, {6, 8, 2}, 0, 0, {{0, 6}}, nullptr},
        {"register, rule b, T4", 14, {6, 2}, 0, 5, {{0, 6}}, nullptr},
        {"register, rule b", 14, {6, 8, 2}, 0, 0, {{0, 2}}, nullptr},
        {"DDIO, rule b", 14, {7, 2}, 1, 0, {{0, 2}}, nullptr},
        {"buffer of an unregistered output", 14, {2}, 2, 0, {{0, 0}}, nullptr},
        {"register with DDIO output and output register", 8, {6, 8, 4, 2}, 0, 0, {},
         "!(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF))"},
        {"OE DDIO atom of a registered output enable", 14, {6, 2}, 1, 0, {}, nullptr},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OE_FF), f.atom(CDB_ATOM_KIND_DDIO_OE, EL_MP_DDIO_OE), f.obuf()};
        CDB_ATOM_NODE* pad = f.pad();
        f.build(c.family, c.family);
        f.io(0, c.mask, pad);
        NB::set_uint_setting(pad, 148, c.t4);
        // Both enable atoms need their input driven, the register on port 20 and the DDIO on port
        // 22. The check after the loop shows that the register's run stops if its port is left
        // open.
        f.drive(atoms[0], 20);
        f.drive(atoms[1], 22);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_REG_OEREG_SELECT_OUTPUT setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {atoms[c.atom]}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
    }
    // A registered enable under rule b as in the table, but with port 20 of the register never
    // driven. This must end in the assertion and not in a value.
    REG_COMPILE f;
    CDB_ATOM_NODE* oe_ff = f.ff(REG_OE_FF);
    CDB_ATOM_NODE* pad = f.pad();
    f.build(14, 14);
    f.io(0, {6, 2}, pad);
    NB::set_uint_setting(pad, 148, 0);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_REG_OEREG_SELECT_OUTPUT setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {oe_ff}), "cdb_is_connected(atom_iterm)", "ASMIO");
}

TEST(AsmioRegOutputPath, PowerUpLevel)
{
    struct CASE
    {
        const char* what;
        int kind;
        std::initializer_list<int> mask;
        int atom;  // 0 OUT FF, 1 receiver FIFO, 2 half-rate LO DDIO
        int fifo_mode;
        REG_WRITES expected;
        bool reported;
    };
    // The power-up flag is set on the three atoms in each row, so a 1 comes from it, while FIFO
    // mode 3 writes 0 in spite of it. Mode 1 writes nothing quietly, and mode 7 writes nothing but
    // leaves a report without stopping the run. An output register is passed over when the setting
    // was made for the input kind.
    const CASE cases[] = {
        {"output register", REG_OUT_FF, {4}, 0, 0, {{0, 1}}, false},
        {"output register, input kind", REG_IN_FF, {4}, 0, 0, {}, false},
        {"FIFO mode 3 writes 0", REG_IN_FF, {42}, 1, 3, {{0, 0}}, false},
        {"FIFO mode 1", REG_IN_FF, {42}, 1, 1, {}, false},
        {"FIFO mode 7", REG_IN_FF, {42}, 1, 7, {}, true},
        {"half rate", REG_OUT_FF, {33, 8}, 2, 0, {{0, 1}}, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OUT_FF), f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, 2571),
                                  f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 439)};
        f.build(14, 14);
        f.io(0, c.mask);
        for (CDB_ATOM_NODE* a : atoms)
            NB::set_powers_up(a, true);
        f.drive(atoms[1], 5931);
        NB::set_enum_setting(atoms[1], 5051, c.fifo_mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_POWERS_UP_HIGH setting(&group, reg_kind(c.kind));
        EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
        // Reports are compared in the quiet rows as well, so an unexpected message fails a case
        // even if its writes are right.
        EXPECT_EQ(REG_COMPILE::reports(),
                  c.reported ? std::vector<std::string>{"Unhandled fifo mode"} : std::vector<std::string>{});
    }
}

// Two I/Os share one compile here: the phase alignment belongs to index 0 and the half-rate input
// to index 1, each with its own mask.
TEST(AsmioRegOutputPath, DdioSelectAndDataOutBypass)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* opa = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT);
    CDB_ATOM_NODE* half_rate_input = f.atom(CDB_ATOM_KIND_HALF_RATE_INPUT, 642);
    f.build(14, 14);
    f.io(0, {28});
    f.io(1, {30});
    NB::set_enum_setting(opa, 94, 1);
    NB::set_bool_setting(half_rate_input, 252, true);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_DDIO_SELECT_REG ddio_select(&group);
    EXPECT_EQ(f.run(ddio_select, {opa}), (REG_WRITES{{0, 1}}));
    // Only the mode changes, so the stop that follows can be put down to mode 2 alone; mode 1
    // wrote a 1 just before.
    NB::set_enum_setting(opa, 94, 2);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(ddio_select, {opa}), "Illegal operation mode for output phase alignment", "ASMIO");
    ASMIO_MIO_CFF_SCAN_CHAIN_SELECTION bypass(&group);
    // The last argument of run places the atom at index 1, where the mask with usage 30 was set.
    // The same index comes back in the expected write.
    EXPECT_EQ(f.run(bypass, {half_rate_input}, 1), (REG_WRITES{{1, 1}}));
}
