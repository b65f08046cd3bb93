/*
 * Checks the settings that choose between static and dynamic delays, together with the bounds of
 * the local clock delays. Phase alignments are driven by enumeration values or by a DQS
 * configuration atom, and delay chains by outputs of an I/O configuration atom. For the delay
 * chains, a case table is passed to one checking function, which builds the compile, wires the
 * control ports, runs the setting and compares the writes or the fatal text. Tests of the other
 * settings repeat that sequence with their own tables.
 */
#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

// The usage that asmio_reg::usage_of gives for the atom made by dyn_opa_oe; CycleDelayModes
// asserts this before running any setting.
constexpr int DYN_OPA_OE_USAGE = 27;

// An output phase alignment of the output-enable path, with enumerations set.
CDB_ATOM_NODE* dyn_opa_oe(REG_COMPILE& f)
{
    // The callers put the mode values 96, 97 and 133 on the atom after the compile has been built.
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
        // Both items receive the same mode, so one expected result serves all three settings
        // whichever item each of them reads.
        NB::set_enum_setting(opa, 96, mode);
        NB::set_enum_setting(opa, 97, mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_DYNAMIC_OE_CYCLE_DELAY_SELECTION oe(&group);
        ASMIO_MIO_DYNAMIC_OUTPUT_CYCLE_DELAY_SELECTION out(&group);
        ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION transfer(&group, reg_kind(REG_OUT_FF));
        // Mode 4 gives a write of 1 and mode 3 a write of 0. Mode 7 gives no write at all, which
        // differs from writing 0.
        const REG_WRITES expected = mode == 7 ? REG_WRITES{} : REG_WRITES{{0, mode == 4 ? 1 : 0}};
        EXPECT_EQ(f.run(oe, {opa}), expected) << mode;
        EXPECT_EQ(f.run(out, {opa}), expected) << mode;
        if (mode == 7)
        {
            // Exactly two messages are expected, one from each of the two runs above.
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
    // An empty list has two meanings here. For mode 2 `neg_edge` is unused because that run must
    // stop, and so is `edge` for mode 4. For mode 4 `neg_edge` is compared, and the run must
    // finish without a write.
    const CASE cases[] = {{0, {{0, 1}}, {{0, 1}}}, {1, {{0, 0}}, {{0, 4}}}, {2, {}, {{0, 2}}}, {4, {}, {}}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* opa = dyn_opa_oe(f);
        f.build(14, 14);
        f.io(0, {DYN_OPA_OE_USAGE});
        // One mode goes into both items, so a single row describes both settings, though they
        // accept different modes: 2 is refused by the first and 4 by the second.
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
    // The last row uses output 534, which is valid in the first row, so its stop comes only from
    // the driving atom not being a DQS configuration.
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
        // The atom type is the same in all cases; the added kind alone makes it a DQS
        // configuration.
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

namespace
{

constexpr int DYN_CTRL_NONE = -1;     // value absent / nothing driven
constexpr int DYN_CTRL_NO_WRITE = -2;  // expected: nothing written

// A delay chain's dynamic control: the chain's phys and usage, its value 440, the output types
// of the I/O configuration atom driving port 271 (one per literal) and port 929, and the
// configuration atom's enhanced mode.
struct DYN_CTRL_CASE
{
    int type;
    int phys;
    int usage;
    // DYN_CTRL_NONE leaves value 440 absent, 0 stores false and any other number stores true.
    int fine;
    // The length matters as much as the content: literals beyond the end of the vector are not
    // wired, so three entries leave literal 3 open.
    std::vector<int> control_types;
    int second_type;
    int enhanced;
    int expected;  // DYN_CTRL_NO_WRITE: nothing; ignored when `fatal` is set
    const char* fatal;
};

// `literal` numbers the input on the receiving port, while `next_literal` numbers the outputs of
// the configuration atom and is advanced for the caller. Sharing one counter across ports gives
// each output its own literal. In the duty-cycle test port 930 is fed by output literal 0, and
// literals 0 to 3 of port 931 by output literals 1 to 4.
void dyn_ctrl_drive(CDB_ATOM_NODE* config, CDB_ATOM_NODE* to, int port, int literal, int type, int& next_literal)
{
    CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(type), next_literal++);
    NB::set_usage(out, reg_out(type));
    NB::connect(out, NB::add_iterm(to, reg_in(port), literal));
}

// Runs one case from an empty compile to the comparison. `kind` is open so that an atom with a
// delay chain's element and phys value can be passed in without being a delay chain.
void dyn_ctrl_check(const DYN_CTRL_CASE& c, CDB_ATOM_KIND kind = CDB_ATOM_KIND_DELAY_CHAIN)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* chain = f.atom(kind, EL_DELAY_CHAIN, c.phys);
    CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
    NB::add_kind(config, CDB_ATOM_KIND_IO_CONFIG);
    f.build(14, 14);
    // Only the usage from the case is recorded, whatever the chain's phys value is, so that a case
    // can combine a chain with an I/O that does not list it.
    f.io(0, {c.usage});
    if (c.fine != DYN_CTRL_NONE)
        NB::set_bool_setting(chain, 440, c.fine != 0);
    if (c.enhanced != DYN_CTRL_NONE)
        NB::set_bool_setting(config, CGA_BOOL_ENHANCED_MODE, c.enhanced != 0);
    int next_literal = 0;
    for (std::size_t literal = 0; literal < c.control_types.size(); ++literal)
        dyn_ctrl_drive(config, chain, 271, static_cast<int>(literal), c.control_types[literal], next_literal);
    if (c.second_type != DYN_CTRL_NONE)
        dyn_ctrl_drive(config, chain, 929, 0, c.second_type, next_literal);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
    ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL setting(&group);
    // The fatal text is looked at first, so the 0 in `expected` of such rows is only a filler.
    if (c.fatal != nullptr)
        EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {chain}), c.fatal, "ASMIO");
    else if (c.expected == DYN_CTRL_NO_WRITE)
        EXPECT_EQ(f.run(setting, {chain}), REG_WRITES{}) << c.type << " " << c.phys;
    else
        EXPECT_EQ(f.run(setting, {chain}), (REG_WRITES{{0, c.expected}})) << c.type << " " << c.phys;
}

constexpr int DYN_T1 = 448;
constexpr int DYN_T9_OUT = 452;
constexpr int DYN_T9_OE = 453;
constexpr int DYN_T10_OUT = 456;
constexpr int DYN_T10_OE = 457;
// The usages that belong to the phys values above, in the same order, so DYN_T1 goes with
// DYN_USE_T1. Crossing them, as in DYN_T1 with DYN_USE_T9_OUT, makes a chain whose own usage is
// not recorded.
constexpr int DYN_USE_T1 = 46;
constexpr int DYN_USE_T9_OUT = 47;
constexpr int DYN_USE_T9_OE = 48;
constexpr int DYN_USE_T10_OUT = 49;
constexpr int DYN_USE_T10_OE = 50;

}  // namespace

// Types 202, 214 and 218: all literals of port 271 from the configuration output of the type;
// the T10 output chain takes its source's type, and needs enhanced mode only from type 929.
TEST(AsmioRegDynamicDelay, DelayChainControlFromPort271)
{
    const int N = DYN_CTRL_NONE;
    const int NO = DYN_CTRL_NO_WRITE;
    // Types 202 and 218 need four literals, and 214 needs three. The chain is looked at before the
    // usages: a T9 chain under 202 writes nothing, while a T1 chain without its usage is fatal.
    // For the T10 output chain {528, 528, 528} is accepted and {528, 528, 529} is not, so the
    // literals must agree with each other. An empty list leaves no source and stops the run.
    const DYN_CTRL_CASE cases[] = {
        {202, DYN_T1, DYN_USE_T1, N, {528, 528, 528, 528}, N, N, 1, nullptr},
        {202, DYN_T1, DYN_USE_T1, N, {528, 528, 528, 529}, N, N, 0, "port_type == dynamic_ctrl_type"},
        {202, DYN_T1, DYN_USE_T1, N, {528, 528, 528}, N, N, 0, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {202, DYN_T1, DYN_USE_T9_OUT, N, {528, 528, 528, 528}, N, N, 0,
         "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T1_DELAY)"},
        {202, DYN_T9_OUT, DYN_USE_T1, N, {528, 528, 528, 528}, N, N, NO, nullptr},
        {218, DYN_T9_OE, DYN_USE_T9_OE, N, {529, 529, 529, 529}, N, N, 1, nullptr},
        {218, DYN_T9_OUT, DYN_USE_T9_OUT, N, {529, 529, 529, 529}, N, N, 1, nullptr},
        {218, DYN_T9_OUT, DYN_USE_T1, N, {529, 529, 529, 529}, N, N, 0,
         "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T9_DELAY_OUT) || "
         "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T9_DELAY_OE)"},
        {218, DYN_T1, DYN_USE_T1, N, {529, 529, 529, 529}, N, N, NO, nullptr},
        {214, DYN_T10_OE, DYN_USE_T10_OE, N, {530, 530, 530}, N, N, 1, nullptr},
        {214, DYN_T10_OE, DYN_USE_T10_OUT, N, {530, 530, 530}, N, N, 0,
         "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T10_DELAY_OE)"},
        {214, DYN_T10_OUT, DYN_USE_T10_OUT, N, {929, 929, 929}, N, 1, 1, nullptr},
        {214, DYN_T10_OUT, DYN_USE_T10_OUT, N, {929, 929, 929}, N, 0, 0, "enhanced_mode"},
        {214, DYN_T10_OUT, DYN_USE_T10_OUT, N, {929, 929, 929}, N, N, 0, "Illegal IO_CONFIG atom found"},
        {214, DYN_T10_OUT, DYN_USE_T10_OUT, N, {528, 528, 528}, N, N, 1, nullptr},
        {214, DYN_T10_OUT, DYN_USE_T10_OUT, N, {528, 528, 529}, N, N, 0, "port_type == dynamic_ctrl_type"},
        {214, DYN_T10_OUT, DYN_USE_T10_OUT, N, {}, N, N, 0, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {214, DYN_T10_OUT, DYN_USE_T10_OE, N, {528, 528, 528}, N, N, 0,
         "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T10_DELAY_OUT)"},
        {214, DYN_T9_OUT, DYN_USE_T9_OUT, N, {530, 530, 530}, N, N, NO, nullptr},
    };
    for (const DYN_CTRL_CASE& c : cases)
        dyn_ctrl_check(c);
}

// Types 203, 217, 210 and 213: value 440 is written; when true, port 929 must come from the
// type's configuration output in enhanced mode.  On a T10 output chain the source of port 929
// picks 210 (927) or 213 (925).
TEST(AsmioRegDynamicDelay, DelayChainControlFromPort929)
{
    const int N = DYN_CTRL_NONE;
    const int NO = DYN_CTRL_NO_WRITE;
    // With value 440 false nothing has to be wired and 0 is written, except on a T10 output chain:
    // there, neither 210 nor 213 writes, as no source tells which of them applies. With the value
    // true, source 927 makes 210 write 1 and leaves 213 silent, and 925 does the reverse. A T10
    // output-enable chain belongs to 213 only.
    const DYN_CTRL_CASE cases[] = {
        {203, DYN_T1, DYN_USE_T1, 1, {}, 926, 1, 1, nullptr},
        {203, DYN_T1, DYN_USE_T1, 0, {}, N, N, 0, nullptr},
        {203, DYN_T1, DYN_USE_T1, N, {}, 926, 1, 0, "Illegal DELAY_CHAIN atom found"},
        {203, DYN_T1, DYN_USE_T1, 1, {}, 924, 1, 0, "port_type == dynamic_ctrl_type"},
        {203, DYN_T1, DYN_USE_T1, 1, {}, 926, 0, 0, "enhanced_mode"},
        {203, DYN_T9_OUT, DYN_USE_T9_OUT, 1, {}, 926, 1, NO, nullptr},
        {217, DYN_T9_OUT, DYN_USE_T9_OUT, 1, {}, 924, 1, 1, nullptr},
        {217, DYN_T9_OE, DYN_USE_T9_OE, 0, {}, N, N, 0, nullptr},
        {217, DYN_T1, DYN_USE_T1, 1, {}, 924, 1, NO, nullptr},
        {213, DYN_T10_OE, DYN_USE_T10_OE, 1, {}, 925, 1, 1, nullptr},
        {213, DYN_T10_OE, DYN_USE_T10_OE, 0, {}, N, N, 0, nullptr},
        {213, DYN_T10_OE, DYN_USE_T10_OE, 1, {}, 925, N, 0, "Illegal IO_CONFIG atom found"},
        {210, DYN_T10_OE, DYN_USE_T10_OE, 1, {}, 927, 1, NO, nullptr},
        {213, DYN_T10_OUT, DYN_USE_T10_OUT, 0, {}, N, N, NO, nullptr},
        {210, DYN_T10_OUT, DYN_USE_T10_OUT, 0, {}, N, N, NO, nullptr},
        {210, DYN_T10_OUT, DYN_USE_T10_OUT, 1, {}, 927, 1, 1, nullptr},
        {213, DYN_T10_OUT, DYN_USE_T10_OUT, 1, {}, 927, 1, NO, nullptr},
        {213, DYN_T10_OUT, DYN_USE_T10_OUT, 1, {}, 925, 1, 1, nullptr},
        {210, DYN_T10_OUT, DYN_USE_T10_OUT, 1, {}, 925, 1, NO, nullptr},
        {210, DYN_T10_OUT, DYN_USE_T10_OUT, 1, {}, 926, 1, 0, "unknown control source for T10 output delay chain"},
        {210, DYN_T10_OUT, DYN_USE_T10_OUT, 1, {}, N, 1, 0, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {210, DYN_T10_OUT, DYN_USE_T10_OUT, N, {}, 927, 1, 0, "Illegal DELAY_CHAIN atom found"},
    };
    for (const DYN_CTRL_CASE& c : cases)
        dyn_ctrl_check(c);
}

// An atom that is not a delay chain stops the run once the type applies; an unknown type is
// reported and writes nothing.
TEST(AsmioRegDynamicDelay, DelayChainControlAtomAndType)
{
    const int N = DYN_CTRL_NONE;
    dyn_ctrl_check({202, DYN_T1, DYN_USE_T1, N, {528, 528, 528, 528}, N, N, 0, "atom->is_delay_chain()"},
                   CDB_ATOM_KIND_DUTY_CYCLE_ADJUSTMENT);
    // The chain is fully wired on port 271 and has value 440, so the empty result comes from the
    // unknown type 205.
    dyn_ctrl_check({205, DYN_T1, DYN_USE_T1, 1, {528, 528, 528, 528}, N, 1, DYN_CTRL_NO_WRITE, nullptr});
    // The compile was local to dyn_ctrl_check and is already gone, so the reports are read through
    // the static function.
    EXPECT_EQ(REG_COMPILE::reports(),
              (std::vector<std::string>{"unknown arch_type for MIO_DELAY_CHAIN_DYNAMIC_CONTROL archgroup"}));
}

// Type 224 on an output phase alignment: mode 0 writes 0; modes 1 and 2 need the duty-cycle
// mode and the four settings from a configuration block in enhanced mode.
TEST(AsmioRegDynamicDelay, DutyCycleDynamicControl)
{
    struct CASE
    {
        int element;
        int mode;             // -1: absent
        int settings_type_3;  // output type driving port 931 literal 3
        int enhanced;         // -1: absent
        REG_WRITES expected;
        const char* fatal;
    };
    // Mode 0 is accepted with enhanced mode off, whereas mode 2 then stops. The DDIO input element
    // is passed over without a write, although its mode and wiring would be valid for the output
    // elements.
    const CASE cases[] = {
        {EL_MP_DDIO_OUT, 0, 930, 0, {{0, 0}}, nullptr},
        {EL_MP_DDIO_OE, 1, 930, 1, {{0, 1}}, nullptr},
        {EL_MP_DDIO_OUT, 2, 930, 1, {{0, 1}}, nullptr},
        {EL_MP_DDIO_OUT, 2, 930, 0, {}, "enhanced_mode"},
        {EL_MP_DDIO_OUT, 2, 930, -1, {}, "Illegal IO_CONFIG atom found"},
        {EL_MP_DDIO_OUT, 1, 928, 1, {}, "port_type == DB_DUTY_CYCLE_DELAY_SETTINGS"},
        {EL_MP_DDIO_OUT, 3, 930, 1, {}, "unknown duty cycle delay mode enum"},
        {EL_MP_DDIO_OUT, -1, 930, 1, {}, "Illegal OUTPUT_PHASE_ALIGNMENT atom found"},
        {EL_MP_DDIO_IN, 1, 930, 1, {}, nullptr},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* opa = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, c.element);
        CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(config, CDB_ATOM_KIND_IO_CONFIG);
        f.build(14, 14);
        f.io(0, {28});
        if (c.mode != -1)
            NB::set_enum_setting(opa, 133, c.mode);
        if (c.enhanced != -1)
            NB::set_bool_setting(config, CGA_BOOL_ENHANCED_MODE, c.enhanced != 0);
        int next_literal = 0;
        dyn_ctrl_drive(config, opa, 930, 0, 928, next_literal);
        // Literals 0 to 2 come from output type 930 and only literal 3 varies, so the case with
        // 928 shows that the last setting is checked too. 930 is an output type here and an input
        // port in the call above.
        for (int literal = 0; literal < 4; ++literal)
            dyn_ctrl_drive(config, opa, 931, literal, literal == 3 ? c.settings_type_3 : 930, next_literal);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(224);
        ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {opa}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {opa}), c.expected) << c.element << " " << c.mode;
    }
}

// The pad's (N)DQS local clock delay, below the device's number of settings.
TEST(AsmioRegDynamicDelay, LocalClockDelayBounds)
{
    struct CASE
    {
        bool negative;
        int settings;  // -1: the device has no number
        int value;     // -1: the pad has none
        REG_WRITES expected;
        const char* fatal;
    };
    // The bound is exclusive: with 4 settings 3 is written and 4 stops the run. With 0 settings
    // even 0 is out of range. That is a different stop from a device without any number, where the
    // validity check itself fails.
    const CASE cases[] = {
        {false, 4, 3, {{0, 3}}, nullptr},
        {false, 4, 0, {{0, 0}}, nullptr},
        {false, 4, 4, {}, "dqs_delay_chain < MAX_DQS_LOCAL_CLOCK_DELAY_CHAIN"},
        {false, 4, -1, {}, "bad (vertical) io atom"},
        {false, -1, 1, {}, "basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_NUM_OF_DQS_LOCAL_CLOCK_DELAY_SETTING)"},
        {true, 2, 1, {{0, 1}}, nullptr},
        {true, 2, 2, {}, "dqs_delay_chain < MAX_NDQS_LOCAL_CLOCK_DELAY_CHAIN"},
        {true, 0, 0, {}, "dqs_delay_chain < MAX_NDQS_LOCAL_CLOCK_DELAY_CHAIN"},
        {true, -1, 0, {}, "basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_NUM_OF_NDQS_LOCAL_CLOCK_DELAY_SETTING)"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* pad = f.pad();
        CDB_ATOM_NODE* obuf = f.obuf();
        // The device's number is set before the compile is built, under entry 58 for the negative
        // clock and 57 for the other.
        if (c.settings != -1)
            f.c.device().set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(c.negative ? 58 : 57), c.settings);
        f.build(14, 14);
        f.io(0, {2}, pad);
        // The -1 marker is filtered out first, so the cast to unsigned never turns it into a huge
        // delay.
        if (c.value != -1)
            NB::set_uint_setting(pad, c.negative ? 18 : 17, static_cast<unsigned>(c.value));
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.negative ? 304 : 303);
        ASMIO_MIO_DQS_LOCAL_CLOCK_DELAY_CHAIN dqs(&group);
        ASMIO_MIO_NDQS_LOCAL_CLOCK_DELAY_CHAIN ndqs(&group);
        // Both settings are constructed from the same group, but only the chosen one is run. The
        // casts to the common base are needed because the two branches of the conditional have
        // unrelated class types.
        ASM_MODEL& setting = c.negative ? static_cast<ASM_MODEL&>(ndqs) : static_cast<ASM_MODEL&>(dqs);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {obuf, pad}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {obuf, pad}), c.expected) << c.negative << " " << c.value;
    }
}
