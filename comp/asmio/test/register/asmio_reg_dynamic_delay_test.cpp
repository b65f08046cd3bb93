#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

constexpr int DYN_OPA_OE_USAGE = 27;

// An output phase alignment of the output-enable path, with enumerations set.
CDB_ATOM_NODE* dyn_opa_oe(REG_COMPILE& f)
{
    return f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OE);
}

}  // namespace

// The cycle-delay modes: 4 selects dynamically, 0 to 3, 5 and 6 do not, 7 is unknown (reported
// by the cycle-delay classes, fatal in the phase-transfer class).
TEST(AsmioRegDynamicDelay, CycleDelayModes)
{
    for (int mode = 0; mode <= 7; ++mode)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* opa = dyn_opa_oe(f);
        f.build(14, 14);
        f.io(0, {DYN_OPA_OE_USAGE});
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(opa)), DYN_OPA_OE_USAGE);
        NB::set_enum_setting(opa, 96, mode);
        NB::set_enum_setting(opa, 97, mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_DYNAMIC_OE_CYCLE_DELAY_SELECTION oe(&group);
        ASMIO_MIO_DYNAMIC_OUTPUT_CYCLE_DELAY_SELECTION out(&group);
        ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION transfer(&group, reg_kind(REG_OUT_FF));
        const REG_WRITES expected = mode == 7 ? REG_WRITES{} : REG_WRITES{{0, mode == 4 ? 1 : 0}};
        EXPECT_EQ(f.run(oe, {opa}), expected) << mode;
        EXPECT_EQ(f.run(out, {opa}), expected) << mode;
        if (mode == 7)
        {
            EXPECT_EQ(REG_COMPILE::reports(), (std::vector<std::string>{"Unknown delay mode", "Unknown delay mode"}));
            EXPECT_FATAL_INTERNAL_ERROR(f.run(transfer, {opa}), "Unknown delay mode", "ASMIO");
        }
        else
            EXPECT_EQ(f.run(transfer, {opa}), expected) << mode;
    }
}

// The negative-edge register and the edge selection of an output phase alignment.
TEST(AsmioRegDynamicDelay, PhaseAlignmentEdges)
{
    struct CASE
    {
        int mode;
        REG_WRITES neg_edge;
        REG_WRITES edge;
    };
    const CASE cases[] = {{0, {{0, 1}}, {{0, 1}}}, {1, {{0, 0}}, {{0, 4}}}, {2, {}, {{0, 2}}}, {4, {}, {}}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* opa = dyn_opa_oe(f);
        f.build(14, 14);
        f.io(0, {DYN_OPA_OE_USAGE});
        NB::set_enum_setting(opa, 97, c.mode);
        NB::set_enum_setting(opa, 133, c.mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_SELECT_NEG_EDGE_OUT_REG neg_edge(&group);
        ASMIO_MIO_SET_OUTPUT_DUTY_CYCLE_EDGE_SELECTION edge(&group);
        if (c.mode == 2)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(neg_edge, {opa}), "Unknown delay mode", "ASMIO");
        else
            EXPECT_EQ(f.run(neg_edge, {opa}), c.neg_edge) << c.mode;
        if (c.mode == 4)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(edge, {opa}),
                                        "unknown OUTPUT_PHASE_ALIGNMENT duty cycle delay mode enum", "ASMIO");
        else
            EXPECT_EQ(f.run(edge, {opa}), c.edge) << c.mode;
    }
}

// The dynamic cycle delay of a phase alignment by the DQS configuration output that drives it.
TEST(AsmioRegDynamicDelay, DynamicOutputCycleDelaySource)
{
    struct CASE
    {
        int output;
        bool dqs_config;
        int expected;  // -1: fatal
        const char* fatal;
    };
    const CASE cases[] = {{534, true, 0, nullptr},
                          {532, true, 1, nullptr},
                          {4643, true, 1, nullptr},
                          {533, true, -1, "OUTPUT CYCLE DELAY BEING FED BY ILLEGAL DQS CONFIG PORT!"},
                          {534, false, -1, "dqs_source->is_dqs_config()"}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* opa = dyn_opa_oe(f);
        CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        if (c.dqs_config)
            NB::add_kind(config, CDB_ATOM_KIND_DQS_CONFIG);
        f.build(14, 14);
        f.io(0, {DYN_OPA_OE_USAGE, 28});
        CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(c.output));
        NB::set_usage(out, reg_out(c.output));
        NB::connect(out, NB::add_iterm(opa, reg_in(563)));
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_SET_DYNAMIC_OUTPUT_CYCLE_DELAY setting(&group);
        if (c.expected == -1)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {opa}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {opa}), (REG_WRITES{{0, c.expected}})) << c.output;
    }
}
