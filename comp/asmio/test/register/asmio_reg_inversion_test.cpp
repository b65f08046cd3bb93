/*
 * Checks the settings that carry the inversion of clock enables, clocks, data and clears into the
 * I/O registers, and the clear selection of the output-enable DDIO. A case drives ports of its
 * atoms inverted or not, runs one setting on the chosen atom and expects 1 for an inverted port, 0
 * for a plain one and no write where the setting does not apply. Competing ports often get
 * opposite polarities, so the value written tells which port was read. The data tests also hang a
 * netlist helper on the static ASM_MODEL::s_netlist_faq, which must be set before the run and
 * cleared while the helper still lives.
 */
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

// The clock enable of the register kind's register, DDIO or phase alignment; family 8 and 51
// take the output register's for an output-enable register that has none.
TEST(AsmioRegInversion, ClockEnable)
{
    struct CASE
    {
        const char* what;
        int family;
        int kind;
        std::initializer_list<int> mask;
        int atom;  // 0 OUT FF, 1 OE DDIO, 2 IR FIFO at its element, 3 IN FF
        REG_WRITES expected;
    };
    // The two OE rows on an output register differ just in the family: 8 writes the register's 1,
    // 14 writes nothing. The last row gives the I/O both an input register and a DDIO input usage
    // and still expects the register's own enable.
    const CASE cases[] = {
        {"output register", 14, REG_OUT_FF, {4}, 0, {{0, 1}}},
        {"OE kind, output register, family 8", 8, REG_OE_FF, {4}, 0, {{0, 1}}},
        {"OE kind, output register, family 14", 14, REG_OE_FF, {4}, 0, {}},
        {"OE DDIO", 14, REG_OE_FF, {7}, 1, {{0, 0}}},
        {"receiver FIFO", 14, REG_IN_FF, {42}, 2, {{0, 1}}},
        {"input register with a DDIO input too", 14, REG_IN_FF, {5, 9}, 3, {{0, 1}}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OUT_FF), f.atom(CDB_ATOM_KIND_DDIO_OE, EL_MP_DDIO_OE),
                                  f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, 2571), f.ff(REG_IN_FF)};
        f.build(c.family, c.family == 14 ? 14 : c.family);
        f.io(0, c.mask);
        f.drive(atoms[0], 8, true);
        // The DDIO is the one atom with an uninverted enable, so the 0 expected for it cannot stem
        // from one of the others.
        f.drive(atoms[1], 8, false);
        // The receiver FIFO has its clock enable on port 6903, not on port 8 as the registers and
        // the DDIO do.
        f.drive(atoms[2], 6903, true);
        REG_COMPILE::tie(atoms[3], 8, true);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_CE_INVERT setting(&group, reg_kind(c.kind));
        EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
    }
    // Outside the group's block nothing is read: an I/O without a mask fails nothing.
    REG_COMPILE f;
    CDB_ATOM_NODE* out_ff = f.ff(REG_OUT_FF);
    f.build(14);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_CE_INVERT setting(&group, reg_kind(REG_OUT_FF));
    EXPECT_EQ(f.run(setting, {out_ff}, -1), REG_WRITES{});
}

// Checks that a clock inversion is written when the group's index fits the atom, and that family
// 51 can flip it by the inversion of the clock-out.
TEST(AsmioRegInversion, ClockByIndex)
{
    struct CASE
    {
        const char* what;
        int family;
        int kind;
        int index;
        std::initializer_list<int> mask;
        int atom;  // 0 OUT FF, 1 DDIO OUT, 2 half-rate LO DDIO, 3 half-rate OE DDIO
        bool clkout0_inverted;
        REG_WRITES expected;
    };
    // The output register answers to index 0 but not 1, the half-rate atoms to 1 but not -1. In
    // family 51 an inverted clock-out flips index 0, so the register's 1 becomes 0; index -1 keeps
    // its 1, and family 14 keeps it at index 0 too.
    const CASE cases[] = {
        {"output register, index 0", 14, REG_OUT_FF, 0, {4}, 0, false, {{0, 1}}},
        {"output register, index 1", 14, REG_OUT_FF, 1, {4}, 0, false, {}},
        {"DDIO output clocks on 581", 14, REG_OUT_FF, -1, {8}, 1, false, {{0, 0}}},
        {"half rate, index 1", 14, REG_OUT_FF, 1, {8, 33}, 2, false, {{0, 1}}},
        {"half rate, index -1", 14, REG_OUT_FF, -1, {8, 33}, 2, false, {}},
        {"half-rate OE, index 1", 14, REG_OE_FF, 1, {29}, 3, false, {{0, 1}}},
        {"family 51 flips at index 0", 51, REG_OUT_FF, 0, {4}, 0, true, {{0, 0}}},
        {"family 51 keeps index -1", 51, REG_OUT_FF, -1, {4}, 0, true, {{0, 1}}},
        {"family 51 without inverted clock-out", 51, REG_OUT_FF, 0, {4}, 0, false, {{0, 1}}},
        {"family 14 does not flip", 14, REG_OUT_FF, 0, {4}, 0, true, {{0, 1}}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OUT_FF), f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT),
                                  f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 439),
                                  f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 441)};
        f.build(c.family, c.family == 14 ? 14 : c.family);
        f.io(0, c.mask);
        f.drive(atoms[0], 7, true);
        // The DDIO output gets opposite polarities on ports 7 and 581. Its row expects 0, which
        // proves that 581 is read; with equal polarities the row would pass on either port.
        f.drive(atoms[1], 7, true);
        f.drive(atoms[1], 581, false);
        f.drive(atoms[2], 581, true);
        f.drive(atoms[3], 581, true);
        // Put straight into the model's cache, so the case sets the clock-out inversion itself and
        // needs no output-enable clock in the netlist.
        f.model->m_oe_clock_inversion_cache[0] = c.clkout0_inverted;
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1, c.index);
        ASMIO_MIO_CLK_INVERT setting(&group, reg_kind(c.kind));
        EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
    }
}

// A DDIO input reads its DQS value: with one, the negative clock must be inverted alike.
TEST(AsmioRegInversion, ClockOfDdioInputChecksTheNegativeClock)
{
    // Port 7 is inverted in both rounds. Round 0 leaves port 552 plain, so the two disagree and
    // the assertion fires; round 1 inverts both and writes 1.
    for (int neg_inverted : {0, 1})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio_in = f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN);
        f.build(14);
        f.io(0, {9});
        f.drive(ddio_in, 7, true);
        f.drive(ddio_in, 552, neg_inverted == 1);
        // This is the DQS value the clock inversion asks for. Without it the run stops earlier
        // with the illegal value error, as the second half of the test shows.
        NB::set_bool_setting(ddio_in, 237, true);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_CLK_INVERT setting(&group, reg_kind(REG_IN_FF));
        if (neg_inverted == 1)
            EXPECT_EQ(f.run(setting, {ddio_in}), (REG_WRITES{{0, 1}}));
        else
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {ddio_in}), "neg_invert == use_invert", "ASMIO");
    }
    // Same atom and clock as above, but setting 237 is never made, so the comparison with the
    // negative clock is not what fails here.
    REG_COMPILE f;
    CDB_ATOM_NODE* ddio_in = f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN);
    f.build(14);
    f.io(0, {9});
    f.drive(ddio_in, 7, true);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_CLK_INVERT setting(&group, reg_kind(REG_IN_FF));
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {ddio_in}), "Illegal DQS value", "ASMIO");
}

// Checks which data port feeds each index, since families swap the two ports of a DDIO output.
TEST(AsmioRegInversion, DataPortsByFamilyAndIndex)
{
    struct CASE
    {
        const char* what;
        int family;
        int index;
        std::initializer_list<int> mask;
        int atom;  // 0 DDIO OUT, 1 half-rate LO DDIO, 2 output buffer, 3 output phase alignment
        REG_WRITES expected;
    };
    // Port 550 is driven inverted, 551 not; literal 1 of port 20 inverted.
    const CASE cases[] = {
        {"DDIO, index 0", 14, 0, {8}, 0, {{0, 1}}},
        {"DDIO, index 1", 14, 1, {8}, 0, {{0, 0}}},
        {"DDIO, index 0, not swapped", 8, 0, {8}, 0, {{0, 0}}},
        {"DDIO, index 1, not swapped", 8, 1, {8}, 0, {{0, 1}}},
        {"DDIO, index 2", 14, 2, {8}, 0, {}},
        {"half rate LO, index 0, swapped", 14, 0, {8, 33}, 1, {{0, 1}}},
        {"half rate LO, index 3, not swapped", 51, 3, {8, 33}, 1, {{0, 1}}},
        {"half rate LO, index 1, swapped", 14, 1, {8, 33}, 1, {}},
        {"output buffer, index 0", 14, 0, {2}, 2, {{0, 0}}},
        {"output buffer, index 1", 14, 1, {2}, 2, {}},
        {"phase alignment, index 1", 14, 1, {28}, 3, {{0, 1}}},
        {"phase alignment of a half-rate I/O", 14, 1, {28, 34, 8}, 3, {}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT),
                                  f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 439), f.obuf(),
                                  f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT)};
        f.build(c.family, c.family == 14 ? 14 : c.family);
        f.io(0, c.mask);
        // Both DDIO atoms are driven alike, so a row's 1 means port 550 and its 0 means port 551
        // whichever of them is run.
        for (CDB_ATOM_NODE* a : {atoms[0], atoms[1]})
        {
            f.drive(a, 550, true);
            f.drive(a, 551, false);
        }
        f.drive(atoms[2], 9, false);
        // The literals of port 20 differ in polarity: the 1 expected at index 1 can come from
        // literal 1 only.
        f.drive(atoms[3], 20, false, 0);
        f.drive(atoms[3], 20, true, 1);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1, c.index);
        ASMIO_MIO_DATA_INVERT setting(&group);
        ASMIO_MIO_DATA_INVERT* eop_off = &setting;
        ASMCC_NETLIST_FAQ faq(false);
        // The static pointer refers to a local of this loop round. It has to be reset below before
        // the round ends, or it would outlive the object and carry over into later tests.
        ASM_MODEL::s_netlist_faq = &faq;
        EXPECT_EQ(f.run(*eop_off, {atoms[c.atom]}), c.expected);
        ASM_MODEL::s_netlist_faq = nullptr;
    }
}

// The output buffer of a registered output must take its data uninverted.
TEST(AsmioRegInversion, DataOfRegisteredOutputChecksTheBuffer)
{
    // The buffer's state decides how the check ends: an unconnected buffer is reported but the
    // register's value is still written, a plain one passes without a report, and an inverted one
    // is fatal.
    for (int state : {0, 1, 2})  // unconnected, driven, driven inverted
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* out_ff = f.ff(REG_OUT_FF);
        CDB_ATOM_NODE* obuf = f.obuf();
        f.build(14);
        // The I/O needs both usages, since the setting looks up the buffer while handling the
        // register.
        f.io(0, {4, 2});
        f.drive(out_ff, 20, true);
        if (state != 0)
            f.drive(obuf, 9, state == 2);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1, 0);
        ASMIO_MIO_DATA_INVERT setting(&group);
        ASMCC_NETLIST_FAQ faq(false);
        ASM_MODEL::s_netlist_faq = &faq;
        if (state == 2)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {out_ff, obuf}), "!(obuf_iterm->is_inverted())", "ASMIO");
        else
        {
            // Both atoms are run but one write is expected: the register's inverted port 20 gives
            // the 1, and the buffer adds nothing of its own.
            EXPECT_EQ(f.run(setting, {out_ff, obuf}), (REG_WRITES{{0, 1}}));
            EXPECT_EQ(REG_COMPILE::reports(),
                      state == 0 ? std::vector<std::string>{"OBUF MUST BE CONNECTED!!!"} : std::vector<std::string>{});
        }
        // Reached after the fatal case as well, because the macro catches the error and the test
        // goes on.
        ASM_MODEL::s_netlist_faq = nullptr;
    }
}

// Pins without atoms: unbonded ones take the default, unused ones by the unused pin mode.
TEST(AsmioRegInversion, DataOfPinsWithoutAtoms)
{
    for (int reserved : {0, 1})  // tri-stated input, output driving ground
    {
        REG_COMPILE f;
        f.c.m_chip.unused_pins_reserved_mode = reserved;
        f.build(14);
        // Indexes 1 and 2 are left out of the list and count as unbonded, so they get the default
        // 1. Index 3 is unused and takes 0 or 1 from the reserved mode. The used pin 0 and the
        // VREF pin 4 get no write.
        f.model->m_pin_type_list[REG_BLOCK] = {{0, PIN_MODEL::USED}, {3, PIN_MODEL::UNUSED}, {4, PIN_MODEL::VREF}};
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_DATA_INVERT setting(&group);
        EXPECT_EQ(f.run(setting, {}), (REG_WRITES{{1, 1}, {2, 1}, {3, reserved}})) << reserved;
    }
}

// Checks how the clear selection depends on the family for the DDIO and on the operation mode for
// the phase alignment.
TEST(AsmioRegInversion, ClearOfTheOutputEnableDdio)
{
    struct CASE
    {
        const char* what;
        int family;
        // Second argument of build. It equals the family except in one row, which pairs family 14
        // with 61.
        int user;
        std::initializer_list<int> mask;
        int atom;  // 0 OE DDIO, 1 OE phase alignment
        int opa_mode;
        REG_WRITES expected;
        const char* fatal;
    };
    // The phase alignment maps mode 3 to 1 and mode 2 to 0, and mode 1 is fatal. Family 51
    // deviates twice: its DDIO gives 0 although setting 587 is on, and its phase alignment writes
    // nothing even in mode 3. The last row shows that an I/O may not have the OE DDIO and the OE
    // register together.
    const CASE cases[] = {
        {"OE DDIO", 14, 14, {7}, 0, 0, {{0, 1}}, nullptr},
        {"OE DDIO, family 51", 51, 51, {7}, 0, 0, {{0, 0}}, nullptr},
        {"OE DDIO mode, on", 14, 61, {7}, 0, 0, {{0, 1}}, nullptr},
        {"phase alignment mode 3", 45, 45, {27}, 1, 3, {{0, 1}}, nullptr},
        {"phase alignment mode 2", 45, 45, {27}, 1, 2, {{0, 0}}, nullptr},
        {"phase alignment, family 51", 51, 51, {27}, 1, 3, {}, nullptr},
        {"phase alignment mode 1", 45, 45, {27}, 1, 1, {}, "Illegal operation mode for output phase alignment"},
        {"OE DDIO and OE register", 45, 45, {7, 6}, 0, 0, {}, "!(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OE_FF))"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.atom(CDB_ATOM_KIND_DDIO_OE, EL_MP_DDIO_OE),
                                  f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OE)};
        f.build(c.family, c.user);
        f.io(0, c.mask);
        NB::set_bool_setting(atoms[0], 587, true);
        NB::set_enum_setting(atoms[1], 94, c.opa_mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_CLR_SELECT_DDIO_OE setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {atoms[c.atom]}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
    }
}

// Rule a (family 8) and rule b of the clear and synchronous-clear inversions.
TEST(AsmioRegInversion, ClearRulesByFamily)
{
    struct CASE
    {
        const char* what;
        // Chooses the setting under test: the synchronous clear inversion if true, the plain clear
        // inversion if false.
        bool sync;
        int family;
        int atom;  // 0 OUT FF, 1 output phase alignment, 3 DDIO input
        std::initializer_list<int> mask;
        REG_WRITES expected;
    };
    // Port 6 is inverted, port 1 not; 73 and 74 inverted; 30 inverted, 33 not.
    const CASE cases[] = {
        {"register takes port 6", false, 8, 0, {4}, {{0, 1}}},
        {"phase alignment, rule a", false, 8, 1, {27}, {}},
        {"phase alignment, rule b", false, 45, 1, {27}, {{0, 1}}},
        {"register takes port 30", true, 8, 0, {4}, {{0, 1}}},
        {"DDIO input, rule a", true, 8, 3, {9}, {{0, 1}}},
        {"DDIO input, rule b", true, 45, 3, {9}, {{0, 1}}},
        {"phase alignment, synchronous clear of rule b", true, 45, 1, {27}, {{0, 1}}},
        {"phase alignment, synchronous clear of rule a", true, 8, 1, {27}, {}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        // Index 2 holds null to keep the DDIO input at index 3, so no row may name atom 2.
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OUT_FF), f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OE),
                                  nullptr, f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN)};
        f.build(c.family, c.family);
        f.io(0, c.mask);
        f.drive(atoms[0], 6, true);
        // Port 1 is driven plain against the inverted port 6, so the 1 expected for the clear
        // shows that port 6 was taken.
        f.drive(atoms[0], 1, false);
        f.drive(atoms[0], 30, true);
        for (CDB_ATOM_NODE* a : {atoms[1], atoms[3]})
        {
            // Ports 73 and 74 are both inverted and settings 90 and 92 both made, so the same
            // atoms serve the clear and the synchronous clear rows.
            f.drive(a, 73, true);
            f.drive(a, 74, true);
            NB::set_enum_setting(a, 90, 1);
            NB::set_enum_setting(a, 92, 1);
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        // The two settings are different classes, so the pointer to their common base lets one
        // call to f.run serve both.
        std::unique_ptr<ASM_ARCH_GROUP> setting;
        if (c.sync)
            setting = std::make_unique<ASMIO_MIO_SCLR_INVERT>(&group);
        else
            setting = std::make_unique<ASMIO_MIO_CLR_INVERT>(&group);
        EXPECT_EQ(f.run(*setting, {atoms[c.atom]}), c.expected);
    }
}
