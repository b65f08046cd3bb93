#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

// The input register's clock line by the routing type of its source.
TEST(AsmioRegClockPath, InputRegisterFastMuxByRoutingType)
{
    struct CASE
    {
        int type;
        int line_index;
        REG_WRITES expected;
    };
    const CASE cases[] = {{220, 3, {{0, 4}}}, {226, 0, {{0, 1}}}, {191, 5, {{0, 0}}}, {810, 2, {{0, 7}}}, {314, 1, {}},
                          {321, 1, {}}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
        f.build(14, 14);
        f.io(0, {5});
        f.route(reg, 7, {c.type}, c.line_index);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_INREG_CLK_FAST_MUX setting(&group);
        EXPECT_EQ(f.run(setting, {reg}), c.expected) << c.type;
    }
    REG_COMPILE f;
    CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
    f.build(14, 14);
    f.io(0, {5});
    f.route(reg, 7, {1999}, 0);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_INREG_CLK_FAST_MUX setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {reg}), "Illegal RE type", "ASMIO");
}

// Once the compile has an I/O clock divider, every atom with a driven clock is checked, even
// one outside the group's block: a clock that does not come from the divider line stops the run.
TEST(AsmioRegClockPath, DividerStepChecksEveryClockedAtom)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* reg = f.ff(REG_OUT_FF);
    f.build(14, 14);
    f.route(reg, 7, {191}, 0);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_INREG_CLK_FAST_MUX setting(&group);
    EXPECT_EQ(f.run(setting, {reg}, -1, -1), REG_WRITES{});
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(setting, {reg}, -1, 0), "Illegal RE type", "ASMIO",
                                   "comp/asmio/register/asmio_reg_clock_path.cpp");
}

// The output register's mux with group index 1: the half-rate low register traces its high
// clock without an output register; with ASMIO_OUT_FF in the mask it writes nothing.
TEST(AsmioRegClockPath, OutputRegisterFastMuxHalfRate)
{
    for (bool out_ff : {false, true})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 439);
        f.build(14, 14);
        const int usage = static_cast<int>(asmio_reg::usage_of(ddio));
        if (out_ff)
            f.io(0, {usage, 4, 28});
        else
            f.io(0, {usage, 8});
        f.route(ddio, 581, {220}, 2);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1, 1);
        ASMIO_MIO_OUTREG_CLK_FAST_MUX setting(&group);
        const REG_WRITES expected = out_ff ? REG_WRITES{} : REG_WRITES{{0, 3}};
        EXPECT_EQ(f.run(setting, {ddio}), expected) << out_ff;
    }
}

TEST(AsmioRegClockPath, OutputRegisterFastMuxFamilies)
{
    REG_COMPILE f;
    f.build(51, 14);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_OUTREG_CLK_FAST_MUX{&group}, "Unsupported Family", "ASMIO");
}

// A driven clock from a PHY clock buffer: output 3 gives 1, output 2 gives 0, output 1 is out
// of the accepted range; a clock from another atom writes nothing.
TEST(AsmioRegClockPath, PhyClockOutputIndexes)
{
    struct CASE
    {
        int literal;
        bool phy_clkbuf;
        int expected;  // -1 nothing, -2 fatal
    };
    const CASE cases[] = {{3, true, 1}, {2, true, 0}, {1, true, -2}, {3, false, -1}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN);
        CDB_ATOM_NODE* source = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        if (c.phy_clkbuf)
            NB::add_kind(source, CDB_ATOM_KIND_PHY_CLKBUF);
        f.build(14, 14);
        f.io(0, {9});
        ASSERT_EQ(asmio_reg::usage_of(ddio), ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_IN);
        NB::connect(NB::add_oterm(source, reg_out(1), c.literal), NB::add_iterm(ddio, reg_in(7)));
        const ASMDB_ARCH_GROUP_BASE group = reg_group(4602);
        ASMIO_MIO_QX_PHY_CLK setting(&group);
        if (c.expected == -2)
        {
            EXPECT_FATAL_INTERNAL_ERROR(
                f.run(setting, {ddio}),
                "min_port_index <= output_port_index && output_port_index <= max_port_index", "ASMIO");
            continue;
        }
        const REG_WRITES expected = c.expected == -1 ? REG_WRITES{} : REG_WRITES{{0, c.expected}};
        EXPECT_EQ(f.run(setting, {ddio}), expected) << c.literal;
    }
}

// Without an I/O clock-divider index the class writes nothing and does not look at its type.
TEST(AsmioRegClockPath, ClockDividerExistsWithoutDivider)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
    f.build(14, 14);
    f.io(0, {5});
    const ASMDB_ARCH_GROUP_BASE wrong = reg_group(1);
    ASMIO_MIO_QX_EXISTS_ATOM setting(&wrong);
    EXPECT_EQ(f.run(setting, {reg}), REG_WRITES{});
    const ASMDB_ARCH_GROUP_BASE cga_group = reg_group(4604);
    ASMIO_MIO_CLK_DIV_CGA_BOOL copy(&cga_group);
    EXPECT_EQ(f.run(copy, {reg}), REG_WRITES{});
}
