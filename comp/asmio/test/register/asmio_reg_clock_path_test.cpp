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

namespace
{

// A 2x register of the output (or output-enable) path: a plain FF on that path.
CDB_ATOM_NODE* clock_path_2x_ff(REG_COMPILE& f, bool oe)
{
    CDB_ATOM_NODE* ff = f.atom(CDB_ATOM_KIND_FF, EL_FF, oe ? REG_OE_FF : REG_OUT_FF, oe ? REG_OE_FF : REG_OUT_FF);
    f.c.on_path(ff, oe ? 850 : 851);
    return ff;
}

}  // namespace

// The 2x register's clock (family 51 names the 2x registers): the one 2x line on its clock
// path picks the value; two lines or a clock from none stop the run; all three give 0, as does
// an unconnected clock.
TEST(AsmioRegClockPath, TwoTimesClockLines)
{
    struct CASE
    {
        bool oe;
        std::vector<const char*> lines;  // empty: clock unconnected
        int expected;                    // -1: fatal
    };
    const CASE cases[] = {
        {false, {}, 0},
        {false, {"DQ_2X_CLK"}, 0},
        {false, {"DQS_2X_CLK"}, 1},
        {true, {"CK_2X_CLK"}, 2},
        {true, {"DQS_2X_CLK"}, 1},
        {false, {"DQ_2X_CLK", "DQS_2X_CLK", "CK_2X_CLK"}, 0},
        {false, {"DQ_2X_CLK", "CK_2X_CLK"}, -1},
        {false, {"OTHER_CLK"}, -1},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ff = clock_path_2x_ff(f, c.oe);
        f.build(51, 14);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(ff)), c.oe ? 66 : 65);
        f.io(0, {c.oe ? 66 : 65});
        if (!c.lines.empty())
        {
            std::vector<CDB_RE_NODE*> nodes;
            switch (c.lines.size())
            {
            case 1: nodes = f.route(ff, 7, {591}, 0); break;
            case 2: nodes = f.route(ff, 7, {591, 591}, 0); break;
            default: nodes = f.route(ff, 7, {591, 591, 591}, 0); break;
            }
            for (std::size_t i = 0; i < c.lines.size(); ++i)
                f.rb.set_blc_names(nodes[i], static_cast<DEV_ELEMENT_ENUM>(1), "clk", c.lines[i], 0);
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_OE_2X_CLK setting(&group);
        if (c.expected == -1)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {ff}), "Unexpected clock source for the 2x register", "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {ff}), (REG_WRITES{{0, c.expected}})) << c.oe << " " << c.lines.size();
    }
    REG_COMPILE f;
    CDB_ATOM_NODE* reg = f.ff(REG_OUT_FF);
    f.build(14, 14);
    f.io(0, {4});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_OE_2X_CLK setting(&group);
    EXPECT_EQ(f.run(setting, {reg}), REG_WRITES{});
}

// The half-rate register's clocks: both from one PHY clock buffer or phase select give 1, from
// another atom 0, unconnected 0; a high clock without a low one, or from two atoms, stops.
TEST(AsmioRegClockPath, HalfRatePhyClockSelect)
{
    enum SOURCE
    {
        NONE,
        PHY_CLKBUF,
        PHASE_SELECT,
        PLAIN,
        HIGH_ONLY,
        TWO_ATOMS,
    };
    struct CASE
    {
        int phys;  // of the DDIO: 439 low, 440 high, 441 output enable
        int reg_kind;
        SOURCE source;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {439, REG_OUT_FF, PHY_CLKBUF, {{0, 1}}, nullptr},
        {440, REG_OUT_FF, PHASE_SELECT, {{0, 1}}, nullptr},
        {441, REG_OE_FF, PHY_CLKBUF, {{0, 1}}, nullptr},
        {439, REG_OUT_FF, PLAIN, {{0, 0}}, nullptr},
        {439, REG_OUT_FF, NONE, {{0, 0}}, nullptr},
        {441, REG_OUT_FF, PHY_CLKBUF, {}, nullptr},
        {439, REG_OE_FF, PHY_CLKBUF, {}, nullptr},
        {439, REG_OUT_FF, HIGH_ONLY, {}, "cdb_is_connected(iterm_lo) && !iterm_lo->is_vcc_or_gnd()"},
        {440, REG_OUT_FF, TWO_ATOMS, {}, "source_atom_hi == source_atom_lo"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, c.phys);
        f.build(14, 14);
        const int usage = static_cast<int>(asmio_reg::usage_of(ddio));
        ASSERT_EQ(usage, c.phys == 439 ? 33 : c.phys == 440 ? 34 : 29);
        f.io(0, {usage, 8});
        CDB_ATOM_NODE* source = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        if (c.source == PHY_CLKBUF)
            NB::add_kind(source, CDB_ATOM_KIND_PHY_CLKBUF);
        else if (c.source == PHASE_SELECT)
            NB::add_kind(source, CDB_ATOM_KIND_CLK_PHASE_SELECT);
        if (c.source != NONE)
        {
            NB::connect(NB::add_oterm(source, reg_out(1)), NB::add_iterm(ddio, reg_in(581)));
            if (c.source == TWO_ATOMS)
                f.drive(ddio, 582);
            else if (c.source != HIGH_ONLY)
                NB::connect(NB::add_oterm(source, reg_out(2)), NB::add_iterm(ddio, reg_in(582)));
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT setting(&group, reg_kind(c.reg_kind));
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {ddio}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {ddio}), c.expected) << c.phys << " " << c.source;
    }
}

namespace
{

enum CLOCK_PATH_ENA_ATOM
{
    ENA_OPA_OE,
    ENA_OPA_OUT,
    ENA_OUT_FF,
    ENA_OE_FF,
    ENA_IN_FF,
    ENA_HR_LO,
    ENA_HR_OE,
};

// Which of the enable-bit settings write 1 for an atom of `kind` at I/O 0, the mask holding the
// atom's usage kind (or only an output buffer): clock selection mux enable, OPA clock selection
// mux (output register kind, then output-enable kind), OPA OE clock selection, OE register
// clock inversion enable, input path selection.
std::vector<bool> clock_path_enable_bits(CLOCK_PATH_ENA_ATOM kind, bool usage_in_mask)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* a = nullptr;
    switch (kind)
    {
    case ENA_OPA_OE: a = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OE); break;
    case ENA_OPA_OUT: a = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT); break;
    case ENA_OUT_FF: a = f.ff(REG_OUT_FF); break;
    case ENA_OE_FF: a = f.ff(REG_OE_FF); break;
    case ENA_IN_FF: a = f.ff(REG_IN_FF); break;
    case ENA_HR_LO: a = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 439); break;
    case ENA_HR_OE: a = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 441); break;
    }
    f.build(14, 14);
    const int usage = static_cast<int>(asmio_reg::usage_of(a));
    EXPECT_NE(usage, 95) << kind;
    f.io(0, {usage_in_mask ? usage : 2});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_DQS_CLK_SELECTION_MUX_ENA mux_ena(&group);
    ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX opa_mux_out(&group, reg_kind(REG_OUT_FF));
    ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX opa_mux_oe(&group, reg_kind(REG_OE_FF));
    ASMIO_MIO_OPA_OE_CLK_SELECTION opa_oe(&group);
    ASMIO_MIO_OEREG_CLK_INVERT_ENA invert_ena(&group);
    ASMIO_MIO_IN_PATH_SELECT in_path(&group);
    std::vector<bool> bits;
    for (ASM_MODEL* setting : std::initializer_list<ASM_MODEL*>{&mux_ena, &opa_mux_out, &opa_mux_oe, &opa_oe,
                                                                &invert_ena, &in_path})
    {
        const REG_WRITES writes = f.run(*setting, {a});
        EXPECT_TRUE(writes.empty() || writes == (REG_WRITES{{0, 1}})) << kind;
        bits.push_back(!writes.empty());
    }
    return bits;
}

}  // namespace

// The enable bits by the atom's usage kind; some read the mask as well.
TEST(AsmioRegClockPath, EnableBitsByUsage)
{
    struct CASE
    {
        CLOCK_PATH_ENA_ATOM kind;
        bool usage_in_mask;
        std::vector<bool> expected;
    };
    const CASE cases[] = {
        {ENA_OPA_OE, true, {true, false, false, true, false, false}},
        {ENA_OPA_OE, false, {true, false, false, false, false, false}},
        {ENA_OPA_OUT, true, {false, true, false, false, false, false}},
        {ENA_OPA_OUT, false, {false, false, false, false, false, false}},
        {ENA_OUT_FF, false, {false, false, false, false, true, false}},
        {ENA_OE_FF, true, {false, false, false, false, true, false}},
        {ENA_IN_FF, false, {false, false, false, false, false, true}},
        {ENA_HR_LO, true, {false, false, false, false, true, false}},
        {ENA_HR_OE, false, {false, false, false, false, true, false}},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(clock_path_enable_bits(c.kind, c.usage_in_mask), c.expected) << c.kind << " " << c.usage_in_mask;
}

// The DDIO's boolean 586 copied for group type 4599; the divider copies of 588, 589 and 242
// written at the pad's I/O index once a divider index exists, when the pad lies in the block.
TEST(AsmioRegClockPath, ConfigurationBitCopies)
{
    for (int value : {0, 1, -1})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT);
        CDB_ATOM_NODE* reg = f.ff(REG_OUT_FF);
        f.build(14, 14);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(ddio)), 8);
        f.io(0, {8, 4});
        if (value != -1)
            NB::set_bool_setting(ddio, 586, value != 0);
        NB::set_bool_setting(reg, 586, true);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(4599);
        ASMIO_MIO_CGA_BOOL copy(&group);
        EXPECT_EQ(f.run(copy, {reg}), REG_WRITES{});
        if (value == -1)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(copy, {ddio}), "Illegal atom state", "ASMIO");
        else
            EXPECT_EQ(f.run(copy, {ddio}), (REG_WRITES{{0, value}})) << value;
        const ASMDB_ARCH_GROUP_BASE wrong = reg_group(4598);
        ASMIO_MIO_CGA_BOOL wrong_copy(&wrong);
        EXPECT_FATAL_INTERNAL_ERROR(f.run(wrong_copy, {ddio}), "unknown arch_type for ASMIO_MIO_CGA_BOOL archgroup",
                                    "ASMIO");
    }
    struct CASE
    {
        int type;
        int item;  // the value set true; the others false
        int block_type;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {4604, 588, REG_BLOCK, {{2, 1}}, nullptr},
        {4605, 589, REG_BLOCK, {{2, 1}}, nullptr},
        {4606, 242, REG_BLOCK, {{2, 1}}, nullptr},
        {4604, 589, REG_BLOCK, {{2, 0}}, nullptr},
        {4606, 588, REG_BLOCK + 1, {}, nullptr},
        {4605, -1, REG_BLOCK, {}, "Illegal atom state"},
        {4607, 588, REG_BLOCK, {}, "unknown arch_type for ASMIO_MIO_CGA_BOOL archgroup"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* pad = f.pad();
        f.c.gid_map(c.block_type, {900001u, 900002u, static_cast<std::uint32_t>(pad->get_location_index())});
        f.build(14, 14);
        if (c.item != -1)
            for (int item : {588, 589, 242})
                NB::set_bool_setting(pad, item, item == c.item);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
        ASMIO_MIO_CLK_DIV_CGA_BOOL copy(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(copy, {pad}, -1, 0), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(copy, {pad}, -1, 0), c.expected) << c.type << " " << c.item;
    }
}
